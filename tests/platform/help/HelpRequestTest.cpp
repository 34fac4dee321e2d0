// The request both sides share: its argument list, the one parser of it, and how it crosses
// the socket.
#include "platform/help/HelpRequest.h"
#include "platform/help/WebAddress.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace chromvis {
namespace {

// Non-ASCII letters, spaces, a percent sign, a hash and a newline all stand in this path, so
// splitting at blanks or newlines, or unescaping it like a URL, would not give it back unchanged.
const std::string kOddPath = "/tmp/Grün und Blau/100% #1\nzwei/chromvis.hlp";
const std::string kFile = "/opt/chromvis/chromvis.hlp";

HelpRequest Topic(const std::string& file, int number) { return {HelpRequest::Kind::Topic, file, number}; }

std::vector<HelpRequest> SampleRequests()
{
    return {
        {HelpRequest::Kind::Contents, kOddPath, 0},
        Topic(kFile, kHelpTopicFaq),
        Topic(kOddPath, kMaxContextNumber),
    };
}

// The round trip shows that writer and parser agree with each other, and the spelled-out list at
// the end fixes the form itself, which a matching change on both sides would otherwise slip past.
TEST(HelpRequest, ArgumentsCarryTheRequestWithTheFileAsOneArgument)
{
    for (const HelpRequest& request : SampleRequests()) {
        const std::vector<std::string> arguments = HelpRequestArguments(request);
        // The path stands last and unaltered, with no quoting, however odd its characters are.
        EXPECT_EQ(arguments.back(), request.file);
        EXPECT_EQ(ParseHelpRequest(arguments), request) << arguments.front();
    }
    EXPECT_EQ(HelpRequestArguments(Topic(kFile, kHelpTopicCopyright)),
              (std::vector<std::string>{"--topic", std::to_string(kHelpTopicCopyright), kFile}));
}

TEST(HelpRequest, SocketCarriesTheSameArgumentList)
{
    for (const HelpRequest& request : SampleRequests()) {
        const std::vector<std::string> arguments = HelpRequestArguments(request);
        const std::string message = EncodeHelpMessage(arguments);
        // A whole message reports its own size as its length, while 0 stands for "not complete
        // yet", so a reader can go on collecting bytes until the result is no longer 0.
        EXPECT_EQ(HelpMessageLength(message), message.size());
        EXPECT_EQ(DecodeHelpMessage(message), arguments);
        // Arriving in pieces, it is complete only with its last byte.
        for (std::size_t cut = 0; cut < message.size(); ++cut) {
            // The cuts run from the empty prefix up to one byte short of the whole.
            EXPECT_EQ(HelpMessageLength(std::string_view(message).substr(0, cut)), 0u) << cut;
        }
    }
}

TEST(HelpRequest, RefusesMalformedArguments)
{
    using Arguments = std::vector<std::string>;
    // Several rows are one step away from the valid list "--topic", "4", file. "04", "+4" and " 4"
    // are numbers a lenient conversion would take, but a number has one accepted spelling. The
    // long path is a slash plus kMaxHelpPathBytes letters, one byte over that constant. The
    // explicit length 4 keeps the zero byte inside "/a\0b"; without it the row would shrink to the
    // plausible path "/a".
    const Arguments rows[] = {
        {},
        {""},
        {"chromvis.hlp"},     // relative
        {"/a/\xC3\x28.hlp"},  // not UTF-8
        {"/a/\xC0\xAF.hlp"},  // overlong
        {"/" + std::string(kMaxHelpPathBytes, 'a')},
        {std::string("/a\0b", 4)},
        {"--topic", "4"},
        {"--topic", "vier", kFile},
        {"--topic", "0", kFile},
        {"--topic", "04", kFile},
        {"--topic", "-4", kFile},
        {"--topic", "+4", kFile},
        {"--topic", "65536", kFile},
        {"--topic", "4x", kFile},
        {"--topic", " 4", kFile},
        {"--thema", "4", kFile},
        {"--topic", "4", kFile, kFile},
        {"--topic", "4", "chromvis.hlp"},
        {"--popup", "6", kFile},  // popups are the program's own now
        {"--popup", "6", "--at", "1,2", kFile},
        {kFile, kFile},
    };
    for (const Arguments& row : rows) {
        std::string shown;
        // Arguments are cut to 40 bytes here, since one of the rows holds a path of more than
        // kMaxHelpPathBytes.
        for (const std::string& argument : row) shown += argument.substr(0, 40) + ' ';
        EXPECT_FALSE(ParseHelpRequest(row)) << shown;
    }
}

TEST(HelpRequest, RefusesMessagesThatAreNotExactlyOneList)
{
    const std::string good = EncodeHelpMessage({"--topic", "4", kFile});
    // The rows below are partly built from this message, so their refusal means something only if
    // the message itself decodes.
    ASSERT_TRUE(DecodeHelpMessage(good));
    // The row with the explicit length 9 is "--topic" (7 bytes) and two zero bytes, which puts an
    // empty argument ahead of the "4".
    const std::string rows[] = {
        "",
        std::string(1, '\0'),
        good.substr(0, good.size() - 1),  // no end
        good + good,                      // two requests in one
        "--topic\n4\n" + kFile + "\n",
        std::string("--topic\0\0", 9) + "4" + std::string(1, '\0') + kFile + std::string(2, '\0'),
        EncodeHelpMessage({"/" + std::string(kMaxHelpMessageBytes, 'a')}),
    };
    for (const std::string& row : rows) {
        const auto arguments = DecodeHelpMessage(row);
        // Either stage may refuse: a row passes if it does not decode, or if it decodes to a list
        // that the parser turns down.
        EXPECT_FALSE(arguments && ParseHelpRequest(*arguments)) << row.substr(0, 40);
    }
}

// One socket per display, a plain name in the runtime directory whatever the display's name holds.
TEST(HelpRequest, SocketLivesInTheRuntimeDirectoryOncePerDisplay)
{
    const std::string run = "/run/user/1000";
    // Colons, dots and hyphens stay, while slashes, control bytes, non-ASCII bytes, "%" and "~"
    // become %XX for each byte, so "ü" gives %C3%BC. Escaping the slash keeps "../.." from leaving
    // the directory, and escaping "%" keeps a literal "%2F" apart from an escaped slash. The
    // length 12 carries the text past its zero byte.
    const std::pair<std::string_view, const char*> rows[] = {
        {"xcb::0", "/run/user/1000/chromvis-help-xcb::0"},
        {"xcb:localhost:10.0", "/run/user/1000/chromvis-help-xcb:localhost:10.0"},
        {"wayland:wayland-0", "/run/user/1000/chromvis-help-wayland:wayland-0"},
        {"wayland:/run/user/1000/wayland-1", "/run/user/1000/chromvis-help-wayland:%2Frun%2Fuser%2F1000%2Fwayland-1"},
        {"xcb:../../etc/x", "/run/user/1000/chromvis-help-xcb:..%2F..%2Fetc%2Fx"},
        {std::string_view("xcb:a\0b\n%~ü", 12), "/run/user/1000/chromvis-help-xcb:a%00b%0A%25%7E%C3%BC"},
        {"offscreen", "/run/user/1000/chromvis-help-offscreen"},
    };
    for (const auto& [display, path] : rows) EXPECT_EQ(HelpSocketPath(run, display), path) << display;
    EXPECT_NE(HelpSocketPath(run, "xcb::0"), HelpSocketPath(run, "xcb::1"));
    EXPECT_EQ(HelpLockFilePath(HelpSocketPath(run, "xcb::0")), "/run/user/1000/chromvis-help-xcb::0.lock");

    // A name too long for a socket path (108 bytes with the lock file's suffix) goes by its hash.
    const std::string longDisplay = "wayland:" + std::string(200, 'w');
    const std::string hashed = HelpSocketPath(run, longDisplay);
    // One byte of sun_path is left for the terminating zero. The lock file's path is the longer of
    // the two, so if it fits, the socket's path fits as well.
    EXPECT_LE(HelpLockFilePath(hashed).size(), sizeof(sockaddr_un{}.sun_path) - 1) << hashed;
    // A plain name has its "~" escaped as %7E, so the bare "~" after the prefix marks a hashed
    // name that no plain one can equal.
    EXPECT_EQ(hashed.rfind("/run/user/1000/chromvis-help-~", 0), 0u) << hashed;
    // The two names differ only in their last byte, which a name cut to length would lose.
    EXPECT_NE(hashed, HelpSocketPath(run, longDisplay + "x"));

    EXPECT_EQ(HelpSocketPath("", "xcb::0"), "");         // no runtime directory: no socket at all
    EXPECT_EQ(HelpSocketPath("runtime", "xcb::0"), "");  // not a place
}

TEST(HelpRequest, WebAddressesAreHttpAndHttpsWithAHost)
{
    EXPECT_TRUE(IsWebAddress("https", "example.org"));
    EXPECT_TRUE(IsWebAddress("http", "example.org"));
    for (const auto& [scheme, host] :
         {std::pair{"https", ""}, {"file", ""}, {"ftp", "example.org"}, {"javascript", ""}, {"mailto", ""}})
        EXPECT_FALSE(IsWebAddress(scheme, host)) << scheme;
}

TEST(HelpRequest, NoViewerThereMeansNotSent)
{
    // The process id in the name keeps test runs going on at the same time out of each other's
    // directory.
    const std::string directory = std::filesystem::temp_directory_path() /
                                  ("help-request-" + std::to_string(::getpid()));
    std::filesystem::create_directory(directory);
    // The directory exists but holds no socket. The empty path in the next check is what
    // HelpSocketPath gives when there is no runtime directory.
    EXPECT_FALSE(SendHelpRequest(HelpSocketPath(directory, "xcb::0"), Topic(kFile, kHelpTopicFaq), 20, 50));
    EXPECT_FALSE(SendHelpRequest("", Topic(kFile, kHelpTopicFaq), 20, 50));
    std::filesystem::remove_all(directory);
}

TEST(HelpRequest, TakesRequestsOnlyFromThisUser)
{
    // Both ends are made by this process, so the peer's user is certainly this one.
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    EXPECT_TRUE(PeerIsThisUser(pair[0]));
    ::close(pair[0]);
    ::close(pair[1]);
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    // A pipe has no peer credentials to ask for, and a failed query has to count as a refusal.
    EXPECT_FALSE(PeerIsThisUser(pipeEnds[0]));  // no socket at all
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);

    if (::getuid() != 0) GTEST_SKIP() << "connecting as another user needs root";
    char directory[] = "/tmp/help-peer-XXXXXX";
    // mkdtemp writes the final name into the array and makes the directory with mode 0700. Another
    // user could not reach the socket in it, hence the wider modes on the directory and on the
    // socket.
    ASSERT_NE(::mkdtemp(directory), nullptr);
    ::chmod(directory, 0777);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = std::string(directory) + "/s";
    // The address was zeroed above, so the copied path is followed by its terminating zero.
    std::memcpy(address.sun_path, path.data(), path.size());
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ::chmod(path.c_str(), 0777);
    // Listening starts before the fork, so the child's connect can complete against the queue
    // without an accept on this side.
    ASSERT_EQ(::listen(listener, 1), 0);
    const pid_t child = ::fork();
    // The child leaves through _exit so that it never runs on into the test framework. Its status
    // tells the parent what happened: 0 connected, 2 connect failed, 3 could not change user.
    if (child == 0) {
        // Another user knocking at the door of this user's viewer. In a user namespace that maps
        // only root (unshare -r, as package builders run) there is no other user to become.
        if (::setuid(65534) != 0) ::_exit(3);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        ::_exit(::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 ? 0 : 2);
    }
    // The connection waits in the queue after the child has gone, with the child's credentials.
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 3) {
        ::close(listener);
        // GTEST_SKIP returns from the test, so the cleanup at the end has to be done here as well.
        std::filesystem::remove_all(directory);
        GTEST_SKIP() << "root here cannot become another user (setuid fails): a user namespace";
    }
    ASSERT_EQ(WEXITSTATUS(status), 0);
    // Status 0 means that the connection is already queued, so accepting does not block.
    const int accepted = ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK);
    ASSERT_GE(accepted, 0);
    EXPECT_FALSE(PeerIsThisUser(accepted));
    ::close(accepted);
    ::close(listener);
    std::filesystem::remove_all(directory);
}

}  // namespace
}  // namespace chromvis
