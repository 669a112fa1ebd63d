#include "pages/chat/chat_wallpaper.h"

#include "api/matrix_event.h"
#include "client/client.h"
#include "message_view/mxc_media.h"

namespace zv {

ChatWallpaper::ChatWallpaper(Client *client, QObject *parent)
    : QObject(parent)
    , client_(client) {
    if (client) {
        accountDataSubscription_ =
            client->onAccountData.listen(this, [this](const BasicEvent &event) {
                if (event.type == accountConfigType || event.type == legacyAccountConfigType) {
                    refresh();
                }
            });
        config_ = AccountConfig::forClient(*client);
    }
}

void ChatWallpaper::refresh() {
    const AccountConfig config = client_ ? AccountConfig::forClient(*client_) : AccountConfig();
    if (config != config_) {
        config_ = config;
        emit changed();
    }
}

QString ChatWallpaper::source() const {
    return config_.wallpaperUrl ? wallpaperPictureSource(config_.wallpaperUrl->toString(), blur())
                                : QString();
}

double ChatWallpaper::blur() const {
    return config_.wallpaperBlur && *config_.wallpaperBlur > 0 ? *config_.wallpaperBlur : 0.0;
}

} // namespace zv
