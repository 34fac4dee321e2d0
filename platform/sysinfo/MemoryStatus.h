#pragma once
#include <cstdint>

namespace chromvis {

// The computer's memory as the About window shows it; tests pass a fake.
class MemoryStatus {
public:
    virtual ~MemoryStatus() = default;

    // Installed physical memory in bytes, the full 64-bit number; 0 when unknown.
    virtual std::uint64_t TotalPhysicalBytes() = 0;
};

}  // namespace chromvis
