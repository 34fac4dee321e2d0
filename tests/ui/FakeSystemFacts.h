#pragma once
// A facts store and a memory status that answer what a test put in them.
#include "platform/sysinfo/MemoryStatus.h"
#include "platform/sysinfo/SystemFactsStore.h"

#include <cstring>
#include <map>
#include <string>

namespace chromvis::testing {

// Keeps its facts by value name and answers by the store's contract: the bytes and their
// NUL, or "more data" with the buffer untouched.
class FakeFactsStore final : public SystemFactsStore {
public:
    std::map<std::string, std::string, std::less<>> values = {
        {"ProductName", "Debian GNU/Linux 12 (bookworm)"},
        {"RegisteredOwner", "Ada Lovelace"},
        {"RegisteredOrganization", "Analytical Engines"},
    };

    FactsStatus OpenKey(FactsRoot, std::string_view path, std::uint32_t, FactsAccess, FactsKey& key) override
    {
        if (path != kCurrentVersionKeyPath) return FactsStatus::NotFound;
        key = kKey;
        return FactsStatus::Success;
    }
    FactsStatus QueryValue(FactsKey key, std::string_view name, std::uint32_t& type, std::uint8_t* buffer,
                           std::uint32_t& size) override
    {
        if (key != kKey) return FactsStatus::InvalidHandle;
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
    FactsStatus CloseKey(FactsKey key) override { return key == kKey ? FactsStatus::Success : FactsStatus::InvalidHandle; }

private:
    static constexpr FactsKey kKey = 7;
};

class FakeMemory final : public MemoryStatus {
public:
    std::uint64_t bytes = std::uint64_t{8} << 30;
    std::uint64_t TotalPhysicalBytes() override { return bytes; }
};

}  // namespace chromvis::testing
