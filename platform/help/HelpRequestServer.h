#pragma once
// The running viewer's end of the socket: takes one request line per connection, answers
// "OK" to a valid one and drops anything else. Only the same user can connect.
#include "platform/help/HelpProtocol.h"

#include <QLocalServer>
#include <QObject>

#include <functional>

namespace chromvis {

class HelpRequestServer : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(const HelpRequest&)>;

    // A client that has not sent its line by then is dropped.
    static constexpr int kClientTimeoutMs = 2000;
    // More clients at once than this are refused; one user never needs more.
    static constexpr int kMaxClients = 8;

    explicit HelpRequestServer(Handler handler, QObject* parent = nullptr);

    // Takes over a socket left behind by a viewer that died; call it only after checking
    // that no viewer answers on that name.
    bool Listen(const QString& serverName);
    QString FullServerName() const { return server_.fullServerName(); }

private:
    void OnNewConnection();

    Handler handler_;
    int clients_ = 0;  // before server_, which takes the open sockets with it
    QLocalServer server_;
};

}  // namespace chromvis
