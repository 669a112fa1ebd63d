#pragma once

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

namespace zv::testing {

// A listener on a second loopback address (127.0.0.2). Test rules admit only
// 127.0.0.1 among the loopback hosts (see foreignLoopbackRule), so this one
// stands for a host outside the company while all traffic stays on this machine.
class ForeignServer {
public:
    static constexpr const char *address = "127.0.0.2";

    ForeignServer() {
        if (server_.listen(QHostAddress(QString::fromLatin1(address)), 0)) {
            QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
                while (QTcpSocket *socket = server_.nextPendingConnection()) {
                    ++connectionCount_;
                    socket->deleteLater();
                }
            });
        }
    }

    bool isListening() const { return server_.isListening(); }
    int connectionCount() const { return connectionCount_; }
    QUrl url(const QString &path) const {
        return QUrl(QStringLiteral("http://%1:%2%3")
                        .arg(QString::fromLatin1(address))
                        .arg(server_.serverPort())
                        .arg(path));
    }

private:
    QTcpServer server_;
    int connectionCount_ = 0;
};

} // namespace zv::testing
