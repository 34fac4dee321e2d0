#pragma once
// The running viewer's end of the socket: takes one request per connection, answers "OK" to
// a valid one and drops anything else. Only the same user can connect.
#include "platform/help/HelpRequest.h"

#include <QLocalServer>
#include <QObject>

#include <functional>
#include <memory>

class QLocalSocket;

namespace chromvis {

class HelpRequestServer : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(const HelpRequest&)>;

    // A client that has not sent its request by then is dropped.
    static constexpr int kClientTimeoutMs = 2000;
    // More clients at once than this are refused; one user never needs more.
    static constexpr int kMaxClients = 8;

    explicit HelpRequestServer(Handler handler, QObject* parent = nullptr);

    // Takes over a socket left behind by a viewer that died; call it only after checking
    // that no viewer answers on that path.
    bool Listen(const QString& socketPath);

private:
    void OnNewConnection();
    void ReadRequest(QLocalSocket* socket);

    Handler m_handler;
    int m_clients = 0;  // before m_server, which takes the open sockets with it
    // The directory's descriptor through which a long path is listened on, for as long as the
    // server may remove its socket file.
    std::unique_ptr<ReachableSocketPath> m_reachable;
    QLocalServer m_server;
};

}  // namespace chromvis
