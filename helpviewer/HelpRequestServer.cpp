#include "helpviewer/HelpRequestServer.h"

#include <QFile>
#include <QLocalSocket>
#include <QTimer>

namespace chromvis {
namespace {

void Drop(QLocalSocket* socket)
{
    socket->abort();
    socket->deleteLater();
}

}  // namespace

HelpRequestServer::HelpRequestServer(Handler handler, QObject* parent) : QObject(parent), m_handler(std::move(handler))
{
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, &HelpRequestServer::OnNewConnection);
}

bool HelpRequestServer::Listen(const QString& socketPath)
{
    if (socketPath.isEmpty()) return false;
    m_reachable = std::make_unique<ReachableSocketPath>(QFile::encodeName(socketPath).toStdString());
    const QString path = QFile::decodeName(m_reachable->Path().c_str());
    if (path.isEmpty()) return false;
    if (m_server.listen(path)) return true;
    if (m_server.serverError() != QAbstractSocket::AddressInUseError) return false;
    QLocalServer::removeServer(path);
    return m_server.listen(path);
}

void HelpRequestServer::OnNewConnection()
{
    while (QLocalSocket* socket = m_server.nextPendingConnection()) {
        if (m_clients >= kMaxClients || !PeerIsThisUser(int(socket->socketDescriptor()))) {
            Drop(socket);
            continue;
        }
        ++m_clients;
        socket->setReadBufferSize(qint64(kMaxHelpMessageBytes) + 1);
        connect(socket, &QObject::destroyed, this, [this] { --m_clients; });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // A timer of the socket's own, so that it goes with the socket: a single-shot timer with the
        // socket as context stays for its whole time after the socket is gone, and a burst of
        // popups kept hundreds of them.
        auto* timeout = new QTimer(socket);
        timeout->setSingleShot(true);
        connect(timeout, &QTimer::timeout, socket, [socket] { Drop(socket); });
        timeout->start(kClientTimeoutMs);
        connect(socket, &QLocalSocket::readyRead, socket, [this, socket] { ReadRequest(socket); });
    }
}

// The request is read only once it is complete; its bytes stay in the socket until then.
void HelpRequestServer::ReadRequest(QLocalSocket* socket)
{
    const QByteArray pending = socket->peek(qint64(kMaxHelpMessageBytes) + 1);
    const std::size_t length = HelpMessageLength(std::string_view(pending.constData(), size_t(pending.size())));
    if (length == 0) {
        if (std::size_t(pending.size()) > kMaxHelpMessageBytes) Drop(socket);
        return;
    }
    const QByteArray message = socket->read(qint64(length));
    QObject::disconnect(socket, &QLocalSocket::readyRead, nullptr, nullptr);
    const auto arguments = DecodeHelpMessage(std::string_view(message.constData(), size_t(message.size())));
    const std::optional<HelpRequest> request = arguments ? ParseHelpRequest(*arguments) : std::nullopt;
    if (!request) {
        Drop(socket);
        return;
    }
    // Answer first: the sender waits for this, the showing can take longer.
    socket->write(kHelpReplyAccepted.data(), qint64(kHelpReplyAccepted.size()));
    socket->flush();
    socket->disconnectFromServer();
    m_handler(*request);
}

}  // namespace chromvis
