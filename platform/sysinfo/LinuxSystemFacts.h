#pragma once
// Where Linux keeps the facts the About window asks for:
//   ProductName            PRETTY_NAME of /etc/os-release, else of /usr/lib/os-release
//   RegisteredOwner        the account's full name (GECOS up to its first comma), else its login name
//   RegisteredOrganization the ORGANIZATION environment variable, when set
//   total physical memory  sysinfo(2), else MemTotal of /proc/meminfo
// Every query reads afresh, so a changed fact shows the next time the window opens.
#include "platform/sysinfo/MemoryStatus.h"
#include "platform/sysinfo/SystemFactsStore.h"

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace chromvis {

// Each source answers nullopt when it does not know its fact. Replaceable for tests.
struct LinuxFactSources {
    // Only the first of these that is a file that can be opened is read, as os-release(5)
    // asks; a directory, a pipe or a device there counts as no file.
    std::vector<std::string> osReleasePaths{"/etc/os-release", "/usr/lib/os-release"};
    std::function<std::optional<std::string>()> owner;         // empty: AccountOwnerName(getuid())
    std::function<std::optional<std::string>()> organization;  // empty: OrganizationFromEnvironment
};

// Not thread-safe; the About window uses it from the GUI thread only.
class LinuxSystemFactsStore final : public SystemFactsStore {
public:
    LinuxSystemFactsStore();
    explicit LinuxSystemFactsStore(LinuxFactSources sources);

    // Opens only kCurrentVersionKeyPath under LocalMachine, compared without regard to
    // ASCII case; any other key is NotFound.
    FactsStatus OpenKey(FactsRoot root, std::string_view path, std::uint32_t options, FactsAccess access,
                        FactsKey& key) override;
    FactsStatus QueryValue(FactsKey key, std::string_view name, std::uint32_t& type, std::uint8_t* buffer,
                           std::uint32_t& size) override;
    FactsStatus CloseKey(FactsKey key) override;

private:
    std::optional<std::string> Fact(std::string_view name) const;

    LinuxFactSources m_sources;
    std::set<FactsKey> m_openKeys;
    FactsKey m_nextKey = 1;
};

class LinuxMemoryStatus final : public MemoryStatus {
public:
    std::uint64_t TotalPhysicalBytes() override;
};

// PRETTY_NAME of the first readable file among `paths`, its quoting undone: double or
// single quotes, backslash escapes as in the shell. nullopt when no file can be read or
// the first readable one has no PRETTY_NAME in its first kOsReleaseReadLimit bytes.
inline constexpr std::size_t kOsReleaseReadLimit = 64 * 1024;
std::optional<std::string> PrettyNameFromOsRelease(const std::vector<std::string>& paths);

// The owner's name from a password database entry: GECOS up to its first comma, or the
// login name when that part is empty.
std::string OwnerFromAccount(std::string_view gecos, std::string_view login);

// The owner name of account `uid` (getpwuid_r); nullopt without an entry. The store asks for
// the running account, getuid().
std::optional<std::string> AccountOwnerName(uid_t uid);

// ORGANIZATION when it is set, even to nothing.
std::optional<std::string> OrganizationFromEnvironment();

// MemTotal of a meminfo file, in bytes; nullopt when the file or the line is missing.
std::optional<std::uint64_t> MemTotalBytesFromMeminfo(const std::string& path);

}  // namespace chromvis
