#pragma once
// How a request reaches the help viewer: as arguments of a new chromvis-help process, or as
// one line over a local socket to the viewer that is already running (docs/help-format.md,
// "The viewer"). Both ends validate, since whatever arrives is outside input.
#include "platform/help/HelpFile.h"  // kMaxContextNumber

#include <QByteArray>
#include <QPoint>
#include <QString>
#include <QStringList>

#include <optional>

namespace chromvis {

struct HelpRequest {
    enum class Kind { Contents, Topic, Popup };

    Kind kind = Kind::Contents;
    QString file;    // absolute path of the help file
    int number = 0;  // context number; Topic and Popup only
    QPoint at;       // global mouse position; Popup only

    static HelpRequest Contents(const QString& file) { return {Kind::Contents, file, 0, {}}; }
    static HelpRequest Topic(const QString& file, int number) { return {Kind::Topic, file, number, {}}; }
    static HelpRequest Popup(const QString& file, int number, QPoint at) { return {Kind::Popup, file, number, at}; }

    bool operator==(const HelpRequest&) const = default;
};

// Longest request line, newline included; a longer one is cut off and refused.
inline constexpr qsizetype kMaxHelpMessageBytes = 16 * 1024;
// Longest help file path in UTF-8 bytes (the system's own limit).
inline constexpr qsizetype kMaxHelpPathBytes = 4096;
// Screen coordinates beyond this are not a mouse position.
inline constexpr int kMaxHelpCoordinate = 1'000'000;

// Context number in range, path absolute and bounded, coordinates plausible.
bool IsValidHelpRequest(const HelpRequest& request);

// chromvis-help [--topic N | --popup N --at X,Y] FILE
QStringList HelpViewerArguments(const HelpRequest& request);
std::optional<HelpRequest> HelpRequestFromArguments(const QStringList& arguments);

// "CHROMVIS-HELP/1 TOPIC 4 /pfad/chromvis.hlp\n"; the path percent-encoded.
QByteArray EncodeHelpRequest(const HelpRequest& request);
std::optional<HelpRequest> DecodeHelpRequest(const QByteArray& line);
// What the viewer answers once it has taken a request.
inline constexpr char kHelpReplyAccepted[] = "OK\n";

// The viewer's socket: per user, in the user's private runtime directory when there is one.
// CHROMVIS_HELP_SOCKET overrides it, so tests and benchmarks run beside a real viewer.
QString HelpServerName();
// Serializes viewers that start at the same moment, so only one of them listens.
QString HelpLockFilePath();

// Hands the request to a running viewer; true once it has answered that it took it.
// Blocks for at most about connectMs + replyMs; false when no viewer is there.
bool SendToRunningViewer(const QString& serverName, const HelpRequest& request, int connectMs, int replyMs);

// True when the process at the other end of the connected Unix socket `fd` runs as this
// user. The socket may sit in the shared temporary directory, where another user could have
// put one of the same name first; requests go to, and are taken from, this user alone.
bool PeerIsThisUser(int fd);

}  // namespace chromvis
