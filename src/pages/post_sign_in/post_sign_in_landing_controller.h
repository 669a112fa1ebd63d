#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

namespace zv {

class Client;

// What the landing page after a sign-in works with.
struct PostSignInLandingEnvironment {
    // The account that just signed in; may be null.
    std::function<std::shared_ptr<Client>()> activeClient;
    // Sets up or checks the account's encryption identity.
    std::function<void(Client &)> ensureCryptoIdentity;
    // The name every new device gets at sign-in, and the one it takes afterwards.
    QString defaultDeviceName;
    QString deviceName;
    std::function<void(const QString &)> go;
};

// The page shown between a sign-in and the chat list: once it has been drawn it readies the
// new account (encryption identity, the device's name on the server, the chat list's
// previews) and moves on to the chat list. The slow steps go on in the background.
class PostSignInLandingController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by ChatApp.createPostSignInLandingPage")
    Q_PROPERTY(bool started READ started NOTIFY startedChanged)

public:
    static inline const QString nextLocation = QStringLiteral("/rooms");

    explicit PostSignInLandingController(PostSignInLandingEnvironment environment,
                                         QObject *parent = nullptr);

    bool started() const { return started_; }
    // The view calls this after its first frame; later calls do nothing.
    Q_INVOKABLE void start();

signals:
    void startedChanged();

private:
    PostSignInLandingEnvironment environment_;
    bool started_ = false;
};

} // namespace zv
