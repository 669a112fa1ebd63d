#pragma once

#include "api/cached_stream_controller.h"
#include "app/account_config.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace zv {

class Client;

// The account's wallpaper behind the chat, as the chat page draws it: read from the account
// data anew whenever either config type changes. Only a picture of the homeserver's media
// repository is shown; a web address gives none, as the app fetches nothing from outside
// the company's servers.
class ChatWallpaper : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The chat page's wallpaper")
    // The picture's source, "" for none.
    Q_PROPERTY(QString source READ source NOTIFY changed)
    Q_PROPERTY(double opacity READ opacity NOTIFY changed)
    // The blur radius in pixels, 0 for none.
    Q_PROPERTY(double blur READ blur NOTIFY changed)

public:
    explicit ChatWallpaper(Client *client, QObject *parent = nullptr);

    const AccountConfig &config() const { return config_; }
    QString source() const;
    double opacity() const { return config_.wallpaperOpacity; }
    double blur() const;

signals:
    void changed();

private:
    void refresh();

    QPointer<Client> client_;
    AccountConfig config_;
    Subscription accountDataSubscription_;
};

} // namespace zv
