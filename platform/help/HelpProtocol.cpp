/*
 * Turns help requests into program arguments or a one-line socket message and back, and delivers
 * that line to a viewer that is already running. Both parsers first read strictly spelled fields
 * into a candidate and then put it through IsValidHelpRequest, so a request obeys the same rules
 * whichever way it came. Sending starts with that check as well; then it connects, confirms the
 * peer's user, writes the line and waits for the answer, in that order. No state is kept between
 * calls, and failure shows as an empty optional or false.
 */
#include "platform/help/HelpProtocol.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace chromvis {
namespace {

constexpr char kMagic[] = "CHROMVIS-HELP/1";

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Digits only, no leading zero, 1 to kMaxContextNumber: one spelling per number.
std::optional<int> ParseContextNumber(QByteArrayView text)
{
    // The length limit comes before the arithmetic: five digits give at most 99999, so `value`
    // cannot overflow. Refusing a leading '0' also refuses "0" itself. "12" runs through 1 to 1 *
    // 10 + 2 = 12.
    if (text.isEmpty() || text.size() > 5 || text[0] == '0') return std::nullopt;
    int value = 0;
    for (const char c : text) {
        if (!IsDigit(c)) return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value > kMaxContextNumber) return std::nullopt;
    return value;
}

// An optional minus, digits without leading zero, within kMaxHelpCoordinate.
std::optional<int> ParseCoordinate(QByteArrayView text)
{
    const bool negative = text.startsWith('-');
    if (negative) text = text.sliced(1);
    // Catches a lone "-" too, which is empty by now. Seven digits are enough for the limit of
    // 1000000 and still fit an int; "0" passes, "007" does not.
    if (text.isEmpty() || text.size() > 7 || (text[0] == '0' && text.size() > 1)) return std::nullopt;
    // "-0" would be a second spelling of 0.
    if (negative && text == "0") return std::nullopt;
    int value = 0;
    for (const char c : text) {
        if (!IsDigit(c)) return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value > kMaxHelpCoordinate) return std::nullopt;
    return negative ? -value : value;
}

bool IsValidPath(const QString& path)
{
    // A relative path would depend on the working directory of whichever process opens it, and a
    // NUL would end the name early in a system call.
    if (path.isEmpty() || !QDir::isAbsolutePath(path) || path.contains(QChar(u'\0'))) return false;
    // The limit counts UTF-8 bytes, not QString's UTF-16 units: "ä" is one unit but two bytes.
    return path.toUtf8().size() <= kMaxHelpPathBytes;
}

bool IsHexDigit(char c) { return IsDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

// Strict: only what EncodeHelpRequest writes, and the bytes must be UTF-8.
std::optional<QString> DecodePath(QByteArrayView encoded)
{
    // Checked before decoding, because fromPercentEncoding reports no error for a malformed
    // escape.
    for (qsizetype i = 0; i < encoded.size(); ++i) {
        const char c = encoded[i];
        if (c == '%') {
            if (i + 2 >= encoded.size() || !IsHexDigit(encoded[i + 1]) || !IsHexDigit(encoded[i + 2])) {
                return std::nullopt;
            }
            // Skips the two hex digits; the loop's own step then leaves the escape. For "%C3" at
            // index 0, i becomes 2 and then 3.
            i += 2;
        } else if (!(IsDigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-' || c == '.' ||
                     c == '_' || c == '~' || c == '/')) {
            return std::nullopt;
        }
    }
    const QByteArray bytes = QByteArray::fromPercentEncoding(encoded.toByteArray());
    const QString path = QString::fromUtf8(bytes);
    // fromUtf8 replaces invalid bytes with U+FFFD, so encoding again gives other bytes: a single
    // FF comes back as EF BF BD.
    if (path.toUtf8() != bytes) return std::nullopt;  // not UTF-8
    return path;
}

}  // namespace

bool IsValidHelpRequest(const HelpRequest& request)
{
    // Fields that a kind does not use must keep their defaults; neither the arguments nor the
    // message line carries them, so other values would be lost on the way.
    if (!IsValidPath(request.file)) return false;
    switch (request.kind) {
    case HelpRequest::Kind::Contents: return request.number == 0 && request.at.isNull();
    case HelpRequest::Kind::Topic:
        return request.number >= 1 && request.number <= kMaxContextNumber && request.at.isNull();
    case HelpRequest::Kind::Popup:
        return request.number >= 1 && request.number <= kMaxContextNumber &&
               std::abs(request.at.x()) <= kMaxHelpCoordinate && std::abs(request.at.y()) <= kMaxHelpCoordinate;
    }
    // Reached when `kind` holds a value outside the enumerators.
    return false;
}

QStringList HelpViewerArguments(const HelpRequest& request)
{
    switch (request.kind) {
    case HelpRequest::Kind::Contents: return {request.file};
    case HelpRequest::Kind::Topic: return {QStringLiteral("--topic"), QString::number(request.number), request.file};
    case HelpRequest::Kind::Popup:
        return {QStringLiteral("--popup"), QString::number(request.number), QStringLiteral("--at"),
                QStringLiteral("%1,%2").arg(request.at.x()).arg(request.at.y()), request.file};
    }
    return {};
}

std::optional<HelpRequest> HelpRequestFromArguments(const QStringList& arguments)
{
    std::optional<HelpRequest> request;
    if (arguments.size() == 1) {
        // A lone option such as "--topic" also lands here as a file name; the final check refuses
        // it because it is not an absolute path.
        request = HelpRequest::Contents(arguments[0]);
    } else if (arguments.size() == 3 && arguments[0] == u"--topic") {
        // toLatin1 puts '?' in place of characters it cannot represent, and the digit check then
        // refuses them.
        if (const auto number = ParseContextNumber(arguments[1].toLatin1())) {
            request = HelpRequest::Topic(arguments[2], *number);
        }
    } else if (arguments.size() == 5 && arguments[0] == u"--popup" && arguments[2] == u"--at") {
        const auto number = ParseContextNumber(arguments[1].toLatin1());
        // Empty parts are kept, so "5," yields an empty y, which ParseCoordinate refuses, and
        // "1,,2" yields three parts.
        const QStringList xy = arguments[3].split(u',');
        if (number && xy.size() == 2) {
            const auto x = ParseCoordinate(xy[0].toLatin1());
            const auto y = ParseCoordinate(xy[1].toLatin1());
            if (x && y) request = HelpRequest::Popup(arguments[4], *number, QPoint(*x, *y));
        }
    }
    if (request && !IsValidHelpRequest(*request)) request.reset();
    return request;
}

QByteArray EncodeHelpRequest(const HelpRequest& request)
{
    QByteArray line = kMagic;
    switch (request.kind) {
    case HelpRequest::Kind::Contents: line += " CONTENTS "; break;
    case HelpRequest::Kind::Topic: line += " TOPIC " + QByteArray::number(request.number) + ' '; break;
    case HelpRequest::Kind::Popup:
        line += " POPUP " + QByteArray::number(request.number) + ' ' + QByteArray::number(request.at.x()) + ' ' +
                QByteArray::number(request.at.y()) + ' ';
        break;
    }
    // Spaces and newlines in the path are escaped, so they cannot be taken for a field separator
    // or the end of the line: "/a b" becomes "/a%20b". Slashes stay readable.
    line += request.file.toUtf8().toPercentEncoding("/");
    line += '\n';
    return line;
}

std::optional<HelpRequest> DecodeHelpRequest(const QByteArray& line)
{
    if (line.size() > kMaxHelpMessageBytes || !line.endsWith('\n')) return std::nullopt;
    // Each single space separates, so a doubled one creates an empty field and the field count or
    // a field's parser refuses the line.
    const QList<QByteArray> fields = line.chopped(1).split(' ');
    if (fields.size() < 3 || fields[0] != kMagic) return std::nullopt;

    std::optional<HelpRequest> request;
    const QByteArray& command = fields[1];
    if (command == "CONTENTS" && fields.size() == 3) {
        if (const auto path = DecodePath(fields[2])) request = HelpRequest::Contents(*path);
    } else if (command == "TOPIC" && fields.size() == 4) {
        const auto number = ParseContextNumber(fields[2]);
        const auto path = DecodePath(fields[3]);
        if (number && path) request = HelpRequest::Topic(*path, *number);
    } else if (command == "POPUP" && fields.size() == 6) {
        const auto number = ParseContextNumber(fields[2]);
        const auto x = ParseCoordinate(fields[3]);
        const auto y = ParseCoordinate(fields[4]);
        const auto path = DecodePath(fields[5]);
        if (number && x && y && path) request = HelpRequest::Popup(*path, *number, QPoint(*x, *y));
    }
    if (request && !IsValidHelpRequest(*request)) request.reset();
    return request;
}

QString HelpServerName()
{
    const QString override = qEnvironmentVariable("CHROMVIS_HELP_SOCKET");
    // Used as it stands, even if it is a bare name; SendToRunningViewer looks for such a name in
    // the temporary directory.
    if (!override.isEmpty()) return override;
    QString directory = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (directory.isEmpty() || !QDir::isAbsolutePath(directory) || !QFileInfo(directory).isDir()) {
        directory = QDir::tempPath();
    }
    // The user id keeps the names of different users apart when the directory is the shared
    // temporary one.
    return directory + QStringLiteral("/chromvis-help-") + QString::number(::getuid());
}

bool PeerIsThisUser(int fd)
{
    ucred peer{};
    socklen_t size = sizeof peer;
    // The kernel supplies these credentials, not the peer's own messages.
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && size == sizeof peer && peer.uid == ::getuid();
}

// Built from the server name, so CHROMVIS_HELP_SOCKET moves the lock file along with the socket.
QString HelpLockFilePath() { return HelpServerName() + QStringLiteral(".lock"); }

// A plain Unix stream socket rather than QLocalSocket: this one connection is all the program
// needs of a network library, and leaving Qt Network out spares every start of the program
// loading it and the libraries behind it. The viewer's end is a QLocalServer on the same path.
bool SendToRunningViewer(const QString& serverName, const HelpRequest& request, int connectMs, int replyMs)
{
    if (!IsValidHelpRequest(request) || serverName.isEmpty()) return false;
    // Where QLocalSocket looks for a name that is not a path.
    const QString path = serverName.startsWith(u'/') ? serverName : QDir::tempPath() + u'/' + serverName;
    const QByteArray encodedPath = QFile::encodeName(path);
    sockaddr_un address{};
    // `>=` keeps one byte for the terminating NUL, which the zeroed address already holds.
    if (size_t(encodedPath.size()) >= sizeof address.sun_path) return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, encodedPath.constData(), size_t(encodedPath.size()));

    // Non-blocking, so that calls return EAGAIN instead of waiting and the deadlines below decide
    // how long to wait.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return false;
    const auto closeSocket = qScopeGuard([fd] { ::close(fd); });

    // A listening viewer takes the connection at once; EAGAIN means its queue is full for now.
    const QDeadlineTimer connectDeadline(connectMs);
    while (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        if (errno == EINTR) continue;
        // Other errors, such as a missing socket file or a refused connection, end the attempt at
        // once without using up connectMs.
        if (errno != EAGAIN || connectDeadline.hasExpired()) return false;
        ::poll(nullptr, 0, 1);
    }

    // Must come before the first send, so that no request reaches another user's process.
    if (!PeerIsThisUser(fd)) return false;

    // One deadline covers both sending and the answer, so replyMs limits their sum.
    const QDeadlineTimer deadline(replyMs);
    // Waits until the socket is ready for `events`; false once the deadline has passed.
    const auto waitFor = [fd, &deadline](short events) {
        for (;;) {
            pollfd ready{fd, events, 0};
            const int result = ::poll(&ready, 1, int(deadline.remainingTime()));
            if (result > 0) return true;
            if (result == 0 || errno != EINTR) return false;
        }
    };

    const QByteArray line = EncodeHelpRequest(request);
    for (qsizetype sent = 0; sent < line.size();) {
        // A send may take only part of the line, hence the offset. MSG_NOSIGNAL turns a closed
        // peer into an error return; otherwise SIGPIPE could end the program.
        const ssize_t n = ::send(fd, line.constData() + sent, size_t(line.size() - sent), MSG_NOSIGNAL);
        if (n > 0) {
            sent += n;
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EAGAIN) {
            if (!waitFor(POLLOUT)) return false;
        } else {
            return false;
        }
    }

    // The answer is one short line; anything longer, or no line by the deadline, is no answer.
    constexpr qsizetype kMaxReplyBytes = 16;
    QByteArray reply;
    while (!reply.contains('\n')) {
        if (reply.size() >= kMaxReplyBytes) return false;
        char buffer[kMaxReplyBytes];
        // Asks only for the room that is left, so `reply` never grows beyond kMaxReplyBytes.
        const ssize_t n = ::recv(fd, buffer, size_t(kMaxReplyBytes - reply.size()), 0);
        if (n > 0) {
            reply.append(buffer, n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EAGAIN) {
            if (!waitFor(POLLIN)) return false;
        } else {
            return false;  // closed without a line, or failed
        }
    }
    // Compares up to and including the first newline; bytes that arrived behind it do not count.
    return reply.left(reply.indexOf('\n') + 1) == kHelpReplyAccepted;
}

}  // namespace chromvis
