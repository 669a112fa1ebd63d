#pragma once

#include "company/telegram/telegram_bridge_records.h"

#include <QList>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>

namespace zv {

class Room;

// One Telegram login's folder: the chats of its bridge space.
struct TelegramLoginFolder {
    // The room id of the login's bridge space.
    QString id;
    QString label;
    // The space's children that the bridge still lists (a non-empty "via").
    QSet<QString> roomIds;

    bool operator==(const TelegramLoginFolder &) const = default;
};

// The label of a bridge space: its login's label; else the account name inside
// "Telegram (...)" of the space's name, or after "Your Telegram bridged chats - " of its topic,
// trimmed; none without any.
std::optional<QString> telegramFolderLabel(Room &space, const TelegramBridgeLogin *login);

// The Telegram spaces the account is in, as folders sorted by space room id.
QList<TelegramLoginFolder> buildTelegramLoginFolders(const QList<std::shared_ptr<Room>> &rooms,
                                                     const QList<TelegramBridgeLogin> &logins);

} // namespace zv
