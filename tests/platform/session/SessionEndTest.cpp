// The signals that end the session end the program through its event loop, with status 0; when
// that loop cannot come round (its thread is held up somewhere), a second signal ends the process
// at once, as the signal's default would have. Each case runs in a child process of its own.
#include "platform/SessionEnd.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <optional>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

namespace chromvis {
namespace {

int g_argc = 0;
char** g_argv = nullptr;

enum class Child { RunsItsEventLoop, IsHeldUp };

// A child with the handlers in place, once it says so; it never returns into the test.
pid_t StartChild(Child kind)
{
    int ready[2];
    if (pipe(ready) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        close(ready[0]);
        QApplication application(g_argc, g_argv);
        EndOnSessionSignals();
        (void)!write(ready[1], "x", 1);
        if (kind == Child::RunsItsEventLoop) _exit(application.exec());
        for (;;) pause();  // each signal's handler runs; the event loop never does
    }
    close(ready[1]);
    char byte = 0;
    const bool started = pid > 0 && read(ready[0], &byte, 1) == 1;
    close(ready[0]);
    return started ? pid : -1;
}

// The child's wait status once it has ended, or nothing after `limit`.
std::optional<int> WaitFor(pid_t pid, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    do {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) return status;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } while (std::chrono::steady_clock::now() < deadline);
    return std::nullopt;
}

// Ends a child that a failed case left running.
void Reap(pid_t pid)
{
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

const char* Name(int signal) { return sigabbrev_np(signal); }

TEST(SessionEnd, OneSignalEndsTheEventLoopWithStatusZero)
{
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        const pid_t child = StartChild(Child::RunsItsEventLoop);
        ASSERT_GT(child, 0);
        kill(child, signal);
        const std::optional<int> status = WaitFor(child, std::chrono::seconds(10));
        if (!status) {
            ADD_FAILURE() << "SIG" << Name(signal) << " did not end the event loop";
            Reap(child);
            continue;
        }
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "SIG" << Name(signal) << ": " << *status;
    }
}

TEST(SessionEnd, SecondSignalEndsAHeldUpProgramAtOnce)
{
    struct Case {
        int first;
        int second;
    };
    for (const Case& c : {Case{SIGTERM, SIGTERM}, Case{SIGHUP, SIGTERM}, Case{SIGINT, SIGINT}}) {
        const std::string name = std::string("SIG") + Name(c.first) + ", then SIG" + Name(c.second);
        const pid_t child = StartChild(Child::IsHeldUp);
        ASSERT_GT(child, 0);
        kill(child, c.first);
        // The first one only asks the event loop, which is not coming round.
        if (const std::optional<int> early = WaitFor(child, std::chrono::milliseconds(300))) {
            ADD_FAILURE() << name << ": the first signal ended the process (status " << *early << ")";
            continue;
        }
        kill(child, c.second);
        const std::optional<int> status = WaitFor(child, std::chrono::seconds(5));
        if (!status) {
            ADD_FAILURE() << name << ": the held-up process still runs";
            Reap(child);
            continue;
        }
        EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == c.second) << name << ": status " << *status;
    }
}

}  // namespace
}  // namespace chromvis

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    chromvis::g_argc = argc;
    chromvis::g_argv = argv;
    return RUN_ALL_TESTS();
}
