#include "app/account_config.h"

#include "api/json_reads.h"
#include "api/matrix_event.h"
#include "client/client.h"

#include <QJsonValue>

namespace zv {

AccountConfig AccountConfig::fromAccountData(const QMap<QString, BasicEvent> &accountData) {
    auto found = accountData.constFind(accountConfigType);
    if (found == accountData.constEnd()) {
        found = accountData.constFind(legacyAccountConfigType);
    }
    return fromJson(found != accountData.constEnd() ? found->content : QJsonObject());
}

AccountConfig AccountConfig::forClient(const Client &client) {
    return fromAccountData(client.accountData());
}

AccountConfig AccountConfig::fromJson(const QJsonObject &content) {
    AccountConfig config;
    const QJsonValue url = content.value(QStringLiteral("wallpaper_url"));
    if (url.isString()) {
        const QUrl parsed(url.toString());
        if (parsed.isValid() && !parsed.isEmpty()) {
            config.wallpaperUrl = parsed;
        }
    }
    const std::optional<double> opacity =
        tryGetValue<double>(content, QStringLiteral("wallpaper_opacity"));
    if (opacity && *opacity >= 0.0 && *opacity <= 1.0) {
        config.wallpaperOpacity = *opacity;
    }
    config.wallpaperBlur = tryGetValue<double>(content, QStringLiteral("wallpaper_blur"));
    return config;
}

QJsonObject AccountConfig::toJson() const {
    return {
        {QStringLiteral("wallpaper_url"),
         wallpaperUrl ? QJsonValue(wallpaperUrl->toString()) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("wallpaper_opacity"), wallpaperOpacity},
        {QStringLiteral("wallpaper_blur"),
         wallpaperBlur ? QJsonValue(*wallpaperBlur) : QJsonValue(QJsonValue::Null)},
    };
}

bool isCompactChatWidth(double width, double textScale) {
    return width < 430.0 + 70.0 * textScale;
}

} // namespace zv
