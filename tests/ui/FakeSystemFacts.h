#pragma once
// A facts store and a memory status that answer what a test put in them; the window tests
// and the tests of the About window's facts share them.
#include "platform/sysinfo/MemoryStatus.h"
#include "platform/sysinfo/SystemFactsStore.h"

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace chromvis::testing {

// Keeps its facts by value name and holds to the store's contract: only the current
// version key opens; a query needs the open key and gives the bytes and their NUL, or
// "more data" with the buffer untouched. Given a log, it writes every call it gets there.
class FakeFactsStore final : public SystemFactsStore {
public:
    explicit FakeFactsStore(std::vector<std::string>* log = nullptr) : m_log(log) {}

    std::map<std::string, std::string, std::less<>> values = {
        {"ProductName", "Debian GNU/Linux 12 (bookworm)"},
        {"RegisteredOwner", "Ada Lovelace"},
        {"RegisteredOrganization", "Analytical Engines"},
    };
    bool keyExists = true;

    FactsStatus OpenKey(FactsRoot root, std::string_view path, std::uint32_t options, FactsAccess access,
                        FactsKey& key) override
    {
        Log("open " + std::string(root == FactsRoot::LocalMachine ? "LocalMachine " : "? ") + std::string(path) +
            " options " + std::to_string(options) + " access " + std::to_string(static_cast<std::uint32_t>(access)));
        if (!keyExists || path != kCurrentVersionKeyPath) return FactsStatus::NotFound;
        m_open = true;
        key = kKey;
        return FactsStatus::Success;
    }

    FactsStatus QueryValue(FactsKey key, std::string_view name, std::uint32_t& type, std::uint8_t* buffer,
                           std::uint32_t& size) override
    {
        Log("query " + std::string(name) + " type " + std::to_string(type) + " size " + std::to_string(size));
        if (!m_open || key != kKey) return FactsStatus::InvalidHandle;
        const auto value = values.find(name);
        if (value == values.end()) return FactsStatus::NotFound;
        type = kTextValue;
        const auto needed = static_cast<std::uint32_t>(value->second.size() + 1);
        if (needed > size) {
            size = needed;
            return FactsStatus::MoreData;
        }
        std::memcpy(buffer, value->second.c_str(), needed);
        size = needed;
        return FactsStatus::Success;
    }

    FactsStatus CloseKey(FactsKey key) override
    {
        Log("close " + std::to_string(key));
        if (!m_open || key != kKey) return FactsStatus::InvalidHandle;
        m_open = false;
        return FactsStatus::Success;
    }

    bool IsOpen() const { return m_open; }

private:
    static constexpr FactsKey kKey = 7;

    void Log(const std::string& entry)
    {
        if (m_log) m_log->push_back(entry);
    }

    std::vector<std::string>* m_log;
    bool m_open = false;
};

class FakeMemory final : public MemoryStatus {
public:
    std::uint64_t bytes = std::uint64_t{8} << 30;
    std::uint64_t TotalPhysicalBytes() override { return bytes; }
};

}  // namespace chromvis::testing
