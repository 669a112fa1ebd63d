/*
 * Turns the account's Telegram bridge spaces into chat folders. Each space is matched to a login
 * by room id and labelled from it, or from the space's own name or topic when no login matches,
 * and its child events supply the folder's chats.
 */
#include "pages/chat_list/telegram_login_folders.h"

#include "room/room.h"
#include "room/room_kinds.h"

#include <QJsonArray>

#include <algorithm>

namespace zv {

std::optional<QString> telegramFolderLabel(Room &space, const TelegramBridgeLogin *login) {
    if (login) {
        return bridgeAccountLabel(*login);
    }
    const QString name = space.name();
    static const QString namePrefix = QStringLiteral("Telegram (");
    if (name.startsWith(namePrefix) && name.endsWith(QLatin1Char(')'))) {
        // The last 1 drops the closing bracket: "Telegram (Anna)" has 15 characters and the prefix
        // 10, so 4 are taken. Blank brackets fall through to the topic.
        const QString inside =
            name.mid(namePrefix.size(), name.size() - namePrefix.size() - 1).trimmed();
        if (!inside.isEmpty()) {
            return inside;
        }
    }
    static const QString topicPrefix = QStringLiteral("Your Telegram bridged chats - ");
    const RoomEvent *topicEvent = space.stateEvent(QStringLiteral("m.room.topic"));
    const QString topic =
        topicEvent ? topicEvent->content().value(QStringLiteral("topic")).toString() : QString();
    if (topic.startsWith(topicPrefix)) {
        const QString rest = topic.mid(topicPrefix.size()).trimmed();
        if (!rest.isEmpty()) {
            return rest;
        }
    }
    return std::nullopt;
}

QList<TelegramLoginFolder> buildTelegramLoginFolders(const QList<std::shared_ptr<Room>> &rooms,
                                                     const QList<TelegramBridgeLogin> &logins) {
    QList<TelegramLoginFolder> folders;
    for (const std::shared_ptr<Room> &room : rooms) {
        // Only leave and ban are excluded by membership, so a space with a pending invite passes
        // this test.
        if (!isSpace(*room) || room->membership() == Membership::leave ||
            room->membership() == Membership::ban ||
            roomLinkedSystem(*room) != &telegramLinkedSystem()) {
            continue;
        }
        const auto login = std::find_if(logins.cbegin(), logins.cend(),
                                        [&](const auto &l) { return l.spaceRoom == room->id(); });
        const std::optional<QString> label =
            telegramFolderLabel(*room, login == logins.cend() ? nullptr : &*login);
        // A space that yields no label gets no folder.
        if (!label) {
            continue;
        }
        TelegramLoginFolder folder{room->id(), *label, {}};
        const auto children = room->states().constFind(QStringLiteral("m.space.child"));
        if (children != room->states().cend()) {
            for (auto it = children->cbegin(); it != children->cend(); ++it) {
                // Matrix state events cannot be deleted, so a child is removed from a space by a
                // replacement without "via", and such entries remain in the map.
                if (!it.value().content().value(QStringLiteral("via")).toArray().isEmpty()) {
                    folder.roomIds.insert(it.key());
                }
            }
        }
        folders.append(folder);
    }
    // A fixed order makes the result independent of the order of the rooms, so comparing two lists
    // shows only real changes.
    std::sort(folders.begin(), folders.end(),
              [](const auto &a, const auto &b) { return a.id < b.id; });
    return folders;
}

} // namespace zv
