/*
 * Answers queries for a few facts about the computer by reading Linux's own sources at the moment
 * of asking. OpenKey hands out a number that QueryValue and CloseKey look up in the set of open
 * keys, so a query works only between the two. QueryValue lets Fact choose the source by name, and
 * StoreText then copies the text into the caller's buffer or reports the size it needs. Nullopt
 * from a source travels up unchanged and becomes NotFound. The memory total takes a separate path
 * without keys and falls back from the system call to a text file.
 */
#include "platform/sysinfo/LinuxSystemFacts.h"

#include <sys/stat.h>
#include <sys/sysinfo.h>
#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <utility>

namespace chromvis {
namespace {

// Folds only A to Z, so the result does not depend on the locale, and bytes outside ASCII must
// match exactly.
bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Shell-style quoting as os-release(5) allows it. An unclosed quote runs to the end of
// the line rather than losing the whole name.
std::string UnquoteOsReleaseValue(std::string_view raw)
{
    while (!raw.empty() && (IsBlank(raw.back()) || raw.back() == '\r')) raw.remove_suffix(1);

    // Quotes switch the mode and are dropped, so quoted and plain stretches join up: 'a'"b"c gives
    // abc. In double quotes, "Foo \"9\" \x" gives Foo "9" \x, because only a quote, backslash,
    // dollar or backtick loses the backslash before it.
    enum class Mode { Plain, Double, Single } mode = Mode::Plain;
    std::string text;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        switch (mode) {
        case Mode::Plain:
            if (c == '\\') {
                // A backslash that ends the value has nothing to escape and is dropped.
                if (i + 1 < raw.size()) text += raw[++i];
            } else if (c == '"') {
                mode = Mode::Double;
            } else if (c == '\'') {
                mode = Mode::Single;
            } else {
                text += c;
            }
            break;
        case Mode::Double:
            if (c == '"') {
                mode = Mode::Plain;
            } else if (c == '\\' && i + 1 < raw.size() && std::strchr("\"\\$`", raw[i + 1]) != nullptr) {
                text += raw[++i];
            } else {
                text += c;  // inside double quotes any other backslash is kept, as in the shell
            }
            break;
        case Mode::Single:
            if (c == '\'')
                mode = Mode::Plain;
            else
                text += c;
            break;
        }
    }
    return text;
}

// The first `limit` bytes of the regular file at `path`; nullopt when there is none that can be
// opened. Opened without waiting, so that a pipe put in its place cannot hold the window up, and
// read only so far, so that a device that never ends (a link to /dev/zero) cannot either.
std::optional<std::string> ReadRegularFile(const std::string& path, std::size_t limit)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat status {};
    std::optional<std::string> content;
    // The check is made on the open descriptor, not on the path, so the file tested is the very
    // one read even if the path is replaced meanwhile.
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
        content.emplace(limit, '\0');
        std::size_t got = 0;
        // One read may deliver less than asked, so reading goes on until the limit or the end of
        // the file. An error partway also ends the loop, and the bytes read up to then are kept.
        while (got < limit) {
            const ssize_t n = ::read(fd, content->data() + got, limit - got);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        content->resize(got);
    }
    ::close(fd);
    return content;
}

// Stores `text` by the QueryValue contract.
FactsStatus StoreText(const std::string& text, std::uint32_t& type, std::uint8_t* buffer, std::uint32_t& size)
{
    type = kTextValue;
    const std::uint64_t needed = static_cast<std::uint64_t>(text.size()) + 1;
    // A null buffer counts as zero bytes offered. Since even an empty text needs one byte for its
    // NUL, such a call ends in MoreData and learns the size. With 256 bytes offered, a text of 255
    // fits and one of 256 does not.
    const std::uint64_t offered = buffer != nullptr ? size : 0;
    if (needed > offered) {
        size = static_cast<std::uint32_t>(std::min<std::uint64_t>(needed, std::numeric_limits<std::uint32_t>::max()));
        return FactsStatus::MoreData;
    }
    std::memcpy(buffer, text.data(), text.size());
    buffer[text.size()] = 0;
    size = static_cast<std::uint32_t>(needed);
    return FactsStatus::Success;
}

}  // namespace

LinuxSystemFactsStore::LinuxSystemFactsStore() : LinuxSystemFactsStore(LinuxFactSources{}) {}

LinuxSystemFactsStore::LinuxSystemFactsStore(LinuxFactSources sources) : m_sources(std::move(sources))
{
    // An empty function would throw when called, so both sources are filled in here and Fact can
    // call them unchecked.
    if (!m_sources.owner) m_sources.owner = [] { return AccountOwnerName(::getuid()); };
    if (!m_sources.organization) m_sources.organization = OrganizationFromEnvironment;
}

FactsStatus LinuxSystemFactsStore::OpenKey(FactsRoot root, std::string_view path, std::uint32_t /*options*/,
                                           FactsAccess /*access*/, FactsKey& key)
{
    if (root != FactsRoot::LocalMachine || !EqualIgnoringAsciiCase(path, kCurrentVersionKeyPath))
        return FactsStatus::NotFound;
    // Keys count up from 1 and are not handed out again after closing, so a stale key stays
    // invalid instead of reaching a later opening. 0 remains free to mean no key.
    key = m_nextKey++;
    m_openKeys.insert(key);
    return FactsStatus::Success;
}

FactsStatus LinuxSystemFactsStore::QueryValue(FactsKey key, std::string_view name, std::uint32_t& type,
                                              std::uint8_t* buffer, std::uint32_t& size)
{
    if (!m_openKeys.contains(key)) return FactsStatus::InvalidHandle;
    // The fact is fetched before any output is touched, which leaves buffer, size and type as they
    // were when the answer is NotFound.
    const std::optional<std::string> fact = Fact(name);
    if (!fact) return FactsStatus::NotFound;
    return StoreText(*fact, type, buffer, size);
}

FactsStatus LinuxSystemFactsStore::CloseKey(FactsKey key)
{
    return m_openKeys.erase(key) == 1 ? FactsStatus::Success : FactsStatus::InvalidHandle;
}

// Value names, like key paths, compare without regard to case.
std::optional<std::string> LinuxSystemFactsStore::Fact(std::string_view name) const
{
    if (EqualIgnoringAsciiCase(name, kProductNameValue)) return PrettyNameFromOsRelease(m_sources.osReleasePaths);
    if (EqualIgnoringAsciiCase(name, kRegisteredOwnerValue)) return m_sources.owner();
    if (EqualIgnoringAsciiCase(name, kRegisteredOrganizationValue)) return m_sources.organization();
    return std::nullopt;
}

std::uint64_t LinuxMemoryStatus::TotalPhysicalBytes()
{
    struct sysinfo info {};
    if (::sysinfo(&info) == 0 && info.totalram > 0) {
        // The kernel reports the total in units of mem_unit bytes. A unit of 0 is taken as 1, as
        // multiplying by it would turn a known total into 0, the value for unknown.
        const std::uint64_t unit = info.mem_unit != 0 ? info.mem_unit : 1;
        std::uint64_t total = 0;
        if (__builtin_mul_overflow(static_cast<std::uint64_t>(info.totalram), unit, &total))
            return std::numeric_limits<std::uint64_t>::max();
        return total;
    }
    return MemTotalBytesFromMeminfo("/proc/meminfo").value_or(0);
}

std::optional<std::string> PrettyNameFromOsRelease(const std::vector<std::string>& paths)
{
    for (const std::string& path : paths) {
        const std::optional<std::string> content = ReadRegularFile(path, kOsReleaseReadLimit);
        // Only a file that cannot be read passes the search on to the next path. Once one has been
        // read, its answer is final, even if it holds no name.
        if (!content) continue;

        std::istringstream file(*content);
        std::optional<std::string> prettyName;
        std::string line;
        while (std::getline(file, line)) {
            std::string_view rest(line);
            while (!rest.empty() && IsBlank(rest.front())) rest.remove_prefix(1);
            constexpr std::string_view kKey = "PRETTY_NAME=";
            if (rest.starts_with(kKey))
                prettyName = UnquoteOsReleaseValue(rest.substr(kKey.size()));  // the last one counts
        }
        return prettyName;
    }
    return std::nullopt;
}

std::string OwnerFromAccount(std::string_view gecos, std::string_view login)
{
    // Without a comma, find gives npos and substr takes the whole field. "Full Name,Room 4" gives
    // "Full Name", while ",Room 4" gives an empty part and so the login.
    const std::string_view fullName = gecos.substr(0, gecos.find(','));
    return std::string(fullName.empty() ? login : fullName);
}

std::optional<std::string> AccountOwnerName(uid_t uid)
{
    const long hint = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf answers -1 when the system states no size, hence the starting guess of 1024.
    std::vector<char> scratch(hint > 0 ? static_cast<std::size_t>(hint) : 1024);
    passwd entry{};
    passwd* found = nullptr;
    int rc;
    // ERANGE means the entry did not fit, so the buffer doubles and the lookup is repeated. From
    // 1024 it grows to 2048, 4096 and so on up to 1048576; if that is still too small, the loop
    // ends with ERANGE and the owner counts as unknown.
    while ((rc = ::getpwuid_r(uid, &entry, scratch.data(), scratch.size(), &found)) == ERANGE &&
           scratch.size() < (1u << 20))
        scratch.resize(scratch.size() * 2);
    // A missing account is not an error to getpwuid_r: it returns 0 and leaves the result pointer
    // null, so both must be tested.
    if (rc != 0 || found == nullptr) return std::nullopt;

    // The entry's strings lie inside scratch, so the name is copied out before that buffer is
    // destroyed.
    std::string owner = OwnerFromAccount(entry.pw_gecos != nullptr ? entry.pw_gecos : "",
                                         entry.pw_name != nullptr ? entry.pw_name : "");
    if (owner.empty()) return std::nullopt;
    return owner;
}

std::optional<std::string> OrganizationFromEnvironment()
{
    const char* organization = std::getenv("ORGANIZATION");
    if (organization == nullptr) return std::nullopt;
    return std::string(organization);
}

std::optional<std::uint64_t> MemTotalBytesFromMeminfo(const std::string& path)
{
    std::ifstream file(path);
    std::string line;
    while (std::getline(file, line)) {
        constexpr std::string_view kKey = "MemTotal:";
        std::string_view rest(line);
        if (!rest.starts_with(kKey)) continue;
        rest.remove_prefix(kKey.size());
        while (!rest.empty() && IsBlank(rest.front())) rest.remove_prefix(1);

        std::uint64_t kibibytes = 0;
        // Parsing stops at the first character that is not a digit, so the unit after the number
        // does no harm: "16384 kB" gives 16384, and 16777216 bytes below. A number too large for
        // 64 bits is reported as an error and gives nullopt.
        const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), kibibytes);
        if (error != std::errc() || end == rest.data()) return std::nullopt;
        std::uint64_t bytes = 0;  // the kernel's "kB" are units of 1024 bytes
        // A product beyond 64 bits is held at the maximum, since a wrapped one would show as a
        // small, plausible total.
        if (__builtin_mul_overflow(kibibytes, std::uint64_t{1024}, &bytes))
            return std::numeric_limits<std::uint64_t>::max();
        return bytes;
    }
    return std::nullopt;
}

}  // namespace chromvis
