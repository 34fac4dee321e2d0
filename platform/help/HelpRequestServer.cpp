#include "platform/help/HelpRequestServer.h"

#include <QLocalSocket>
#include <QTimer>

namespace chromvis {

HelpRequestServer::HelpRequestServer(Handler handler, QObject* parent)
    : QObject(parent), handler_(std::move(handler))
{
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&server_, &QLocalServer::newConnection, this, &HelpRequestServer::OnNewConnection);
}

bool HelpRequestServer::Listen(const QString& serverName)
{
    if (server_.listen(serverName)) return true;
    if (server_.serverError() != QAbstractSocket::AddressInUseError) return false;
    QLocalServer::removeServer(serverName);
    return server_.listen(serverName);
}

void HelpRequestServer::OnNewConnection()
{
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
        if (clients_ >= kMaxClients || !PeerIsThisUser(int(socket->socketDescriptor()))) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        ++clients_;
        socket->setReadBufferSize(kMaxHelpMessageBytes + 1);
        connect(socket, &QObject::destroyed, this, [this] { --clients_; });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // A timer of the socket's own, so that it goes with the socket: a single-shot timer with the
        // socket as context stays for its whole time after the socket is gone, and a burst of
        // popups kept hundreds of them.
        auto* timeout = new QTimer(socket);
        timeout->setSingleShot(true);
        connect(timeout, &QTimer::timeout, socket, [socket] { socket->abort(); socket->deleteLater(); });
        timeout->start(kClientTimeoutMs);

        connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
            if (!socket->canReadLine()) {
                if (socket->bytesAvailable() >= kMaxHelpMessageBytes) {
                    socket->abort();
                    socket->deleteLater();
                }
                return;
            }
            const std::optional<HelpRequest> request = DecodeHelpRequest(socket->readLine(kMaxHelpMessageBytes + 1));
            QObject::disconnect(socket, &QLocalSocket::readyRead, nullptr, nullptr);
            if (!request) {
                socket->abort();
                socket->deleteLater();
                return;
            }
            // Answer first: the sender waits for this, the showing can take longer.
            socket->write(kHelpReplyAccepted);
            socket->flush();
            socket->disconnectFromServer();
            handler_(*request);
        });
    }
}

}  // namespace chromvis
