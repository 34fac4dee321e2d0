#pragma once
// What the program and its help viewer share, and all they share: the context numbers, a
// request with the argument list that carries it (on the viewer's command line and over its
// socket alike), where the socket lives, and the desktop identity both show. Standard C++ and
// POSIX only, so the request parser builds without the toolkit for the fuzzer.
//
//   window --ShowHelpTopic(kHelpTopicFaq)--> ViewerHelpService --arguments--> socket of the running viewer
//                                                   |
//                                                   +--- none answers: arguments --> a new chromvis-help
//
// Popups do not travel: the program draws them itself (HelpPopup.h).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace chromvis {

// The context numbers the program asks for, and no others.
inline constexpr int kHelpTopicAboutProgram = 1;  // "Über Chromvis", About window's "Mehr"
inline constexpr int kHelpTopicCopyright = 2;     // "Copyright", About window's "Mehr"
inline constexpr int kHelpTopicFaq = 4;           // "FAQ" in the main window's help menu
inline constexpr int kHelpPopupRgbValue = 6;      // label "RBG - Wert:"
inline constexpr int kHelpPopupRed = 7;           // label "Rotwert"
inline constexpr int kHelpPopupGreen = 8;         // label "Grünwert"
inline constexpr int kHelpPopupBlue = 9;          // label "Blauwert"
inline constexpr int kHelpPopupHtmlCode = 10;     // label "HTML - Code:"
inline constexpr int kHelpPopupPreview = 11;      // the preview "Gewählte Farbe"
inline constexpr int kHelpPopupGetHtml = 12;      // button "HTML-Code"
inline constexpr int kHelpPopupGetRgb = 13;       // button "RGB-Wert"
inline constexpr int kHelpPopupExit = 14;         // button "Beenden"

// Numbers the help file and a request may use at all; the program uses only those above.
inline constexpr int kMaxContextNumber = 65535;
// Longest help file path, in UTF-8 bytes (the system's own limit).
inline constexpr std::size_t kMaxHelpPathBytes = 4096;
// Longest request on the socket; a longer one is refused unread.
inline constexpr std::size_t kMaxHelpMessageBytes = 16 * 1024;

// The window class, icon name and desktop id the program and the viewer share, so that a task
// bar shows them as one application.
inline constexpr char kApplicationName[] = "Chromvis";
inline constexpr char kDesktopFileName[] = "com.example.Chromvis";

// The length in bytes of the character that starts at `at` (< text.size()) in strict UTF-8 (no
// overlong forms, no surrogates, nothing above U+10FFFF), or 0 where no such character starts.
// The help file and the requests are read with the same rule.
std::size_t Utf8CharacterLength(std::string_view text, std::size_t at);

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

// Hands the request to a running viewer; true once it has answered that it took it. Blocks
// for at most about connectMs + replyMs; false when no viewer of this user is there.
bool SendHelpRequest(const std::string& socketPath, const HelpRequest& request, int connectMs, int replyMs);

// Web links go to a browser only as http or https addresses with a host: anything else would
// hand the desktop a file, a script or a program to run. `scheme` in lower case.
bool IsWebAddress(std::string_view scheme, std::string_view host);

// True when the process at the other end of the connected Unix socket `fd` runs as this user:
// requests go to, and are taken from, this user alone.
bool PeerIsThisUser(int fd);

}  // namespace chromvis
