#pragma once
// A FIFO in place of a help file, for readers that must not wait on it. A reader that opens it
// as a plain file blocks until a writer comes, for ever; here the writer comes after a few
// seconds, opens the other end and closes it at once, which lets the reader go on with an empty
// file, and the test learns that it had to (Released()) instead of hanging.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Not in chromvis::testing, which would hide GoogleTest's ::testing from tests in chromvis.
namespace chromvis {

class FifoWatch {
public:
    explicit FifoWatch(std::filesystem::path path, std::chrono::milliseconds patience = std::chrono::seconds(5))
        : m_path(std::move(path))
    {
        std::error_code ignored;
        std::filesystem::remove(m_path, ignored);
        m_made = mkfifo(m_path.c_str(), 0600) == 0;
        if (m_made) m_thread = std::thread([this, patience] { Watch(patience); });
    }

    ~FifoWatch()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        if (m_thread.joinable()) m_thread.join();
        if (m_made) unlink(m_path.c_str());
    }

    FifoWatch(const FifoWatch&) = delete;
    FifoWatch& operator=(const FifoWatch&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    bool Made() const { return m_made; }
    // Whether a reader waited so long that the watch had to let it go.
    bool Released() const { return m_released; }

private:
    void Watch(std::chrono::milliseconds patience)
    {
        std::unique_lock lock(m_mutex);
        if (m_wake.wait_for(lock, patience, [this] { return m_stop; })) return;
        // Reading and writing, the open never waits; every reader blocked in its own open goes on.
        // Again and again, for a reader that opens the file more than once.
        do {
            const int fd = open(m_path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) close(fd);
            m_released = true;
        } while (!m_wake.wait_for(lock, std::chrono::milliseconds(100), [this] { return m_stop; }));
    }

    std::filesystem::path m_path;
    bool m_made = false;
    std::atomic<bool> m_released{false};
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    std::thread m_thread;
};

}  // namespace chromvis
