#pragma once

#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QUrl>

#include <optional>

namespace zv {

struct BasicEvent;
class Client;

// The account-data type of the account's appearance, and the one older versions wrote.
inline const QString accountConfigType = QStringLiteral("im.zavivari.account_config");
inline const QString legacyAccountConfigType = QStringLiteral("im.dolbexchat.account_config");

// The chat wallpaper an account carries in its account data, so the same background follows
// the user to every device.
struct AccountConfig {
    std::optional<QUrl> wallpaperUrl;
    // 0.0 to 1.0; anything else stored reads as 1.0.
    double wallpaperOpacity = 1.0;
    std::optional<double> wallpaperBlur;

    // The config of the account data: the current type, else the older one; never fails.
    static AccountConfig fromAccountData(const QMap<QString, BasicEvent> &accountData);
    static AccountConfig forClient(const Client &client);
    static AccountConfig fromJson(const QJsonObject &content);
    // All three keys, null for a missing URL or blur.
    QJsonObject toJson() const;

    bool operator==(const AccountConfig &) const = default;
};

// Whether the chat page body is too narrow for the full in-chat search bar: below 430 pixels
// plus 70 grown by the reader's text scale (500 at the normal size).
bool isCompactChatWidth(double width, double textScale = 1.0);

} // namespace zv
