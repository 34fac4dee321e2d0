#include "platform/help/HelpRequest.h"

#include "platform/help/Utf8.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace chromvis {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Digits without a leading zero, at most `limit`: one spelling per number.
std::optional<int> ParseBounded(std::string_view text, int limit)
{
    if (text.empty() || text.size() > 7 || (text[0] == '0' && text.size() > 1)) return std::nullopt;
    int value = 0;
    for (const char c : text) {
        if (!IsDigit(c)) return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value > limit) return std::nullopt;
    return value;
}

std::optional<int> ParseContextNumber(std::string_view text)
{
    const std::optional<int> number = ParseBounded(text, kMaxContextNumber);
    if (!number || *number < 1) return std::nullopt;
    return number;
}

// UTF-8 and no NUL.
bool IsUtf8(std::string_view text)
{
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = text[i] == '\0' ? 0 : Utf8CharacterLength(text, i);
        if (length == 0) return false;
        i += length;
    }
    return true;
}

bool IsValidPath(std::string_view path)
{
    return !path.empty() && path[0] == '/' && path.size() <= kMaxHelpPathBytes && IsUtf8(path);
}

}  // namespace

std::vector<std::string> HelpRequestArguments(const HelpRequest& request)
{
    switch (request.kind) {
    case HelpRequest::Kind::Contents: return {request.file};
    case HelpRequest::Kind::Topic: return {"--topic", std::to_string(request.number), request.file};
    }
    return {};
}

std::optional<HelpRequest> ParseHelpRequest(const std::vector<std::string>& arguments)
{
    if (arguments.empty() || !IsValidPath(arguments.back())) return std::nullopt;
    HelpRequest request;
    request.file = arguments.back();
    if (arguments.size() == 1) return request;

    if (arguments.size() == 3 && arguments[0] == "--topic") {
        const std::optional<int> number = ParseContextNumber(arguments[1]);
        if (!number) return std::nullopt;
        request.kind = HelpRequest::Kind::Topic;
        request.number = *number;
        return request;
    }
    return std::nullopt;
}

std::string EncodeHelpMessage(const std::vector<std::string>& arguments)
{
    std::string message;
    for (const std::string& argument : arguments) {
        message += argument;
        message += '\0';
    }
    message += '\0';
    return message;
}

std::size_t HelpMessageLength(std::string_view bytes)
{
    // The end is the first empty argument: a NUL at the start or right after another NUL.
    if (!bytes.empty() && bytes[0] == '\0') return 1;
    const std::size_t end = bytes.find(std::string_view("\0\0", 2));
    return end == std::string_view::npos ? 0 : end + 2;
}

std::optional<std::vector<std::string>> DecodeHelpMessage(std::string_view bytes)
{
    if (bytes.size() > kMaxHelpMessageBytes || bytes.empty() || HelpMessageLength(bytes) != bytes.size()) {
        return std::nullopt;
    }
    std::vector<std::string> arguments;
    bytes.remove_suffix(1);  // the closing empty argument
    while (!bytes.empty()) {
        const std::size_t nul = bytes.find('\0');
        arguments.emplace_back(bytes.substr(0, nul));
        bytes.remove_prefix(nul + 1);
    }
    return arguments;
}

std::string HelpSocketPath(const std::string& runtimeDirectory, std::string_view display)
{
    if (runtimeDirectory.empty() || runtimeDirectory[0] != '/') return {};
    // Letters, digits and "._:-" stand for themselves, every other byte as %XX: no "/", no
    // control character, and no two displays share a name.
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string name = "chromvis-help-";
    for (const char c : display) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || IsDigit(c) || c == '.' || c == '_' ||
            c == ':' || c == '-') {
            name += c;
        } else {
            name += '%';
            name += kHex[byte >> 4];
            name += kHex[byte & 0xF];
        }
    }
    // Room for the lock file's suffix too, inside sockaddr_un's 108 bytes.
    constexpr std::size_t kMaxSocketPath = sizeof(sockaddr_un{}.sun_path) - 1 - std::string_view(".lock").size();
    if (runtimeDirectory.size() + 1 + name.size() > kMaxSocketPath) {
        // FNV-1a: "~" never appears in a spelled-out name, so a hash cannot take another's place.
        std::uint64_t hash = 14695981039346656037u;
        for (const char c : display) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211u;
        name = "chromvis-help-~";
        for (int shift = 60; shift >= 0; shift -= 4) name += kHex[(hash >> shift) & 0xF];
    }
    return runtimeDirectory + '/' + name;
}

std::string HelpLockFilePath(const std::string& socketPath) { return socketPath + ".lock"; }

ReachableSocketPath::ReachableSocketPath(const std::string& path)
{
    if (path.size() < sizeof(sockaddr_un{}.sun_path)) {
        m_path = path;
        return;
    }
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash == 0) return;
    m_directory = ::open(path.substr(0, slash).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (m_directory < 0) return;
    std::string reached = "/proc/self/fd/" + std::to_string(m_directory) + path.substr(slash);
    if (reached.size() < sizeof(sockaddr_un{}.sun_path)) m_path = std::move(reached);
}

ReachableSocketPath::~ReachableSocketPath()
{
    if (m_directory >= 0) ::close(m_directory);
}

bool PeerIsThisUser(int fd)
{
    ucred peer{};
    socklen_t size = sizeof peer;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && size == sizeof peer &&
           peer.uid == ::getuid();
}

// A plain Unix stream socket: this one connection is all the program needs of a network
// library, and leaving Qt Network out spares every start of the program loading it.
bool SendHelpRequest(const std::string& socketPath, const HelpRequest& request, int connectMs, int replyMs)
{
    const std::vector<std::string> arguments = HelpRequestArguments(request);
    if (!ParseHelpRequest(arguments)) return false;
    const ReachableSocketPath reachable(socketPath);
    const std::string& path = reachable.Path();
    sockaddr_un address{};
    if (path.empty() || path.size() >= sizeof address.sun_path) return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.data(), path.size());

    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return false;
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};

    using Clock = std::chrono::steady_clock;
    // A listening viewer takes the connection at once; EAGAIN means its queue is full for now.
    const Clock::time_point connectDeadline = Clock::now() + std::chrono::milliseconds(connectMs);
    while (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        if (errno == EINTR) continue;
        if (errno != EAGAIN || Clock::now() >= connectDeadline) return false;
        ::poll(nullptr, 0, 1);
    }
    if (!PeerIsThisUser(fd)) return false;

    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(replyMs);
    // Waits until the socket is ready for `events`; false once the deadline has passed.
    const auto waitFor = [fd, &deadline](short events) {
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) return false;
            pollfd ready{fd, events, 0};
            const int result = ::poll(&ready, 1, int(left));
            if (result > 0) return true;
            if (result == 0 || errno != EINTR) return false;
        }
    };

    const std::string message = EncodeHelpMessage(arguments);
    for (std::size_t sent = 0; sent < message.size();) {
        const ssize_t n = ::send(fd, message.data() + sent, message.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += std::size_t(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EAGAIN) {
            if (!waitFor(POLLOUT)) return false;
        } else {
            return false;
        }
    }

    // The answer is one short line; anything else, or no line by the deadline, is no answer.
    std::string reply;
    while (reply.find('\n') == std::string::npos) {
        if (reply.size() >= kHelpReplyAccepted.size()) return false;
        char buffer[8];
        const ssize_t n = ::recv(fd, buffer, kHelpReplyAccepted.size() - reply.size(), 0);
        if (n > 0) {
            reply.append(buffer, std::size_t(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EAGAIN) {
            if (!waitFor(POLLIN)) return false;
        } else {
            return false;  // closed without a line, or failed
        }
    }
    return reply == kHelpReplyAccepted;
}

}  // namespace chromvis
