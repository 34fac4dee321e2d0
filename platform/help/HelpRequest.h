#pragma once
// A request for help and how it reaches the viewer: the argument list that carries it (on the
// viewer's command line and over its socket alike), its one parser, the bytes on the socket,
// where the socket lives, and the program's end of it. Standard C++ and POSIX only, so the
// request parser builds without the toolkit for the fuzzer.
//
//   window --ShowHelpTopic(kHelpTopicFaq)--> ViewerHelpService --arguments--> socket of the running viewer
//                                                   |
//                                                   +--- none answers: arguments --> a new chromvis-help
//
// Popups do not travel: the program draws them itself (HelpPopup.h).
#include "platform/help/HelpContexts.h"  // kMaxContextNumber, the range of a request's number

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace chromvis {

// Longest help file path, in UTF-8 bytes (the system's own limit).
inline constexpr std::size_t kMaxHelpPathBytes = 4096;
// Longest request on the socket; a longer one is refused unread.
inline constexpr std::size_t kMaxHelpMessageBytes = 16 * 1024;

struct HelpRequest {
    enum class Kind { Contents, Topic };

    Kind kind = Kind::Contents;
    std::string file;  // absolute path of the help file, UTF-8
    int number = 0;    // context number; Topic only

    friend bool operator==(const HelpRequest&, const HelpRequest&) = default;
};

// chromvis-help [--topic N] FILE
std::vector<std::string> HelpRequestArguments(const HelpRequest& request);
// The one reader of that list, for the command line and the socket alike: numbers in their
// one decimal spelling and in range, the path absolute, UTF-8 and bounded.
std::optional<HelpRequest> ParseHelpRequest(const std::vector<std::string>& arguments);

// On the socket the same list: each argument followed by a NUL byte, and one more NUL (an
// empty argument, which no valid list has) at the end.
std::string EncodeHelpMessage(const std::vector<std::string>& arguments);
// The arguments of one complete message; nullopt unless `bytes` is exactly one.
std::optional<std::vector<std::string>> DecodeHelpMessage(std::string_view bytes);
// The length of the first complete message in `bytes`, or 0 while it is still incomplete.
std::size_t HelpMessageLength(std::string_view bytes);
// What the viewer answers once it has taken a request.
inline constexpr std::string_view kHelpReplyAccepted = "OK\n";

// The viewer's socket inside the user's runtime directory, one for each display, so that help
// asked for on one display shows there and not on another of the same user; empty when there
// is no runtime directory. `display` names the display in any bytes (an X display name, a
// Wayland socket name or path); they go into the socket's name in a form that stays a plain
// name inside the directory, and a long one as its hash, within the length a socket path may have.
std::string HelpSocketPath(const std::string& runtimeDirectory, std::string_view display);
// Serializes viewers that start at the same moment, so only one of them listens.
std::string HelpLockFilePath(const std::string& socketPath);

// A socket path that fits a Unix socket address, for a path that may not: a runtime directory
// longer than the address allows is reached through a descriptor of it, as
// /proc/self/fd/N/NAME, held open as long as this object lives. Empty when the directory
// cannot be opened.
class ReachableSocketPath {
public:
    explicit ReachableSocketPath(const std::string& path);
    ~ReachableSocketPath();
    ReachableSocketPath(const ReachableSocketPath&) = delete;
    ReachableSocketPath& operator=(const ReachableSocketPath&) = delete;

    const std::string& Path() const { return m_path; }

private:
    int m_directory = -1;
    std::string m_path;
};

// Hands the request to a running viewer; true once it has answered that it took it. Blocks
// for at most about connectMs + replyMs; false when no viewer of this user is there.
bool SendHelpRequest(const std::string& socketPath, const HelpRequest& request, int connectMs, int replyMs);

// True when the process at the other end of the connected Unix socket `fd` runs as this user:
// requests go to, and are taken from, this user alone.
bool PeerIsThisUser(int fd);

}  // namespace chromvis
