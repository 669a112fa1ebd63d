#include "pages/chat_list/chat_list_rules.h"

#include "api/matrix_id.h"
#include "api/matrix_names.h"
#include "client/client.h"
#include "room/room.h"
#include "room/room_kinds.h"
#include "room/timeline_display.h"

#include <QJsonArray>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace zv {

namespace {

// The canonical alias without its sigil, up to the first ":".
QString aliasLocalpartOf(const Room &room) {
    const QString alias = room.canonicalAlias();
    if (alias.isEmpty()) {
        return {};
    }
    return alias.mid(1).section(QLatin1Char(':'), 0, 0);
}

// The rooms that "m.direct" lists, to skip the partner lookup for every other room.
QSet<QString> directRoomIds(const Client &client) {
    QSet<QString> ids;
    const auto direct = client.accountData().constFind(eventType::direct);
    if (direct == client.accountData().constEnd()) {
        return ids;
    }
    for (auto it = direct->content.constBegin(); it != direct->content.constEnd(); ++it) {
        for (const QJsonValue &id : it.value().toArray()) {
            ids.insert(id.toString());
        }
    }
    return ids;
}

std::optional<double> validOrder(const std::optional<double> &order) {
    if (order && std::isfinite(*order) && *order >= 0 && *order <= 1) {
        return order;
    }
    return std::nullopt;
}

ChatListRoomFacts factsOf(const std::shared_ptr<Room> &room, const QSet<QString> *directIds,
                          const std::function<bool(const Room &)> &isHiddenByPrivacy) {
    ChatListRoomFacts facts;
    facts.room = room;
    facts.id = room->id();
    facts.space = isSpace(*room);
    facts.linkedSystem = roomLinkedSystem(*room);
    if (facts.linkedSystem == &telegramLinkedSystem()) {
        facts.bridgedKind = bridgedChatKindOf(*room);
    }
    const QMap<QString, Tag> tags = room->tags();
    facts.favourite = tags.contains(roomTag::favourite);
    if (facts.favourite) {
        facts.order = validOrder(tags.value(roomTag::favourite).order);
    }
    facts.archived = tags.contains(roomTag::archived);
    facts.savedMessages = tags.contains(roomTag::savedMessages);
    facts.tags = tags.keys();
    facts.aliasLocalpart = aliasLocalpartOf(*room);
    facts.developers = isDevelopersRoom(*room);
    facts.hiddenService = room->isHiddenServiceRoom();
    facts.join = room->membership() == Membership::join;
    facts.invite = room->membership() == Membership::invite;
    if (!directIds || facts.invite || directIds->contains(room->id())) {
        facts.hasPartner = room->directChatPartnerId().has_value();
    }
    facts.hasLastEvent = room->lastEvent().has_value();
    facts.notificationCount = room->notificationCount();
    facts.markedUnread = room->isMarkedUnread();
    facts.colleagueInvite = facts.invite && isColleagueInvite(*room);
    facts.hiddenByPrivacy = isHiddenByPrivacy && isHiddenByPrivacy(*room);
    return facts;
}

} // namespace

bool isBridgeSpace(const ChatListRoomFacts &room) {
    return room.space || room.bridgedKind == BridgeRoomKind::space;
}

bool accountDataDrawsChatRows(const QString &type) {
    static const QStringList keyPrefixes{QStringLiteral("m.secret_storage."),
                                         QStringLiteral("m.cross_signing."),
                                         QStringLiteral("m.megolm_backup.")};
    static const QSet<QString> keyTypes{QStringLiteral("com.zavivari.company_key"),
                                        QStringLiteral("com.zavivari.key_escrow"),
                                        QStringLiteral("com.zavivari.escrow_retired")};
    return !keyTypes.contains(type) &&
           std::none_of(keyPrefixes.cbegin(), keyPrefixes.cend(),
                        [&type](const QString &prefix) { return type.startsWith(prefix); });
}

QString activeFilterName(ActiveFilter filter) {
    switch (filter) {
    case ActiveFilter::allChats:
        return QStringLiteral("allChats");
    case ActiveFilter::bridge:
        return QStringLiteral("bridge");
    case ActiveFilter::unread:
        return QStringLiteral("unread");
    case ActiveFilter::groups:
        return QStringLiteral("groups");
    case ActiveFilter::messages:
        return QStringLiteral("messages");
    case ActiveFilter::tag:
        return QStringLiteral("tag");
    }
    return {};
}

QString folderIconName(ActiveFilter filter) {
    switch (filter) {
    case ActiveFilter::allChats:
        return QStringLiteral("forum");
    case ActiveFilter::bridge:
        return QStringLiteral("telegram");
    case ActiveFilter::unread:
        return QStringLiteral("mark_chat_unread");
    case ActiveFilter::groups:
        return QStringLiteral("group");
    case ActiveFilter::messages:
        return QStringLiteral("person");
    case ActiveFilter::tag:
        break;
    }
    return QStringLiteral("folder");
}

bool isPlainDirectChat(const ChatListRoomFacts &facts) {
    // An invitation carries no events until it is joined; hiding it would hide every
    // new chat request.
    return facts.hasPartner && !facts.invite && !facts.hasLastEvent && !facts.favourite &&
           !facts.savedMessages && !facts.linkedSystem;
}

std::optional<double> validFavouriteOrder(const Room &room) {
    const QMap<QString, Tag> tags = room.tags();
    const auto it = tags.constFind(roomTag::favourite);
    return it == tags.constEnd() ? std::nullopt : validOrder(it->order);
}

QList<ChatListRoomFacts> chatListFactsOf(Client &client,
                                         const std::function<bool(const Room &)> &hidden) {
    const QSet<QString> directIds = directRoomIds(client);
    QList<ChatListRoomFacts> facts;
    facts.reserve(client.rooms.size());
    for (const std::shared_ptr<Room> &room : client.rooms) {
        facts.append(factsOf(room, &directIds, hidden));
    }
    return facts;
}

ChatListRoomFacts chatListFactsOf(const std::shared_ptr<Room> &room,
                                  const std::function<bool(const Room &)> &hidden) {
    return factsOf(room, nullptr, hidden);
}

bool isVisibleInChatList(const ChatListRoomFacts &room, ChatListLocation location) {
    if (room.hiddenService || isPlainDirectChat(room) || room.hiddenByPrivacy) {
        return false;
    }
    if (room.developers) {
        return location != ChatListLocation::archivedChats;
    }
    switch (location) {
    case ChatListLocation::archivedChats:
        return room.archived;
    case ChatListLocation::allChats:
        return !room.archived;
    case ChatListLocation::folder:
        return !room.archived && !room.savedMessages;
    }
    return false;
}

bool filterAdmits(const ChatListFolderState &state, ActiveFilter filter,
                  const ChatListRoomFacts &room) {
    switch (filter) {
    case ActiveFilter::allChats:
        return !room.linkedSystem;
    case ActiveFilter::bridge:
        return state.bridgeSystem && !isBridgeSpace(room) &&
               room.linkedSystem == state.bridgeSystem &&
               (!state.telegramFolderRooms || state.telegramFolderRooms->contains(room.id));
    case ActiveFilter::unread:
        return !room.linkedSystem &&
               (room.notificationCount > 0 || room.markedUnread || room.invite);
    case ActiveFilter::groups:
        return !isBridgeSpace(room) && !room.linkedSystem && !room.hasPartner;
    case ActiveFilter::messages:
        return !isBridgeSpace(room) && !room.linkedSystem && room.hasPartner;
    case ActiveFilter::tag:
        return room.tags.contains(state.tag);
    }
    return false;
}

bool folderAdmits(const ChatListFolderState &state, ActiveFilter filter,
                  const ChatListRoomFacts &room, bool searchVariant) {
    // A colleague's invitation is joined by itself; while that runs, or after it failed,
    // it is listed so that the user can accept or decline it.
    if (isBridgeSpace(room) || !(room.join || room.invite)) {
        return false;
    }
    const ChatListLocation location =
        filter == ActiveFilter::allChats ? ChatListLocation::allChats : ChatListLocation::folder;
    if (!isVisibleInChatList(room, location)) {
        return false;
    }
    if (searchVariant && filter != ActiveFilter::bridge) {
        return true;
    }
    return filterAdmits(state, filter, room);
}

ChatListRooms orderChatList(ChatListRooms rooms) {
    ChatListRooms favourites;
    ChatListRooms rest;
    for (const ChatListRoomFacts *room : rooms) {
        (room->favourite ? favourites : rest).append(room);
    }
    std::stable_sort(favourites.begin(), favourites.end(),
                     [](const ChatListRoomFacts *a, const ChatListRoomFacts *b) {
                         if (a->order && b->order && *a->order != *b->order) {
                             return *a->order < *b->order;
                         }
                         if (a->order.has_value() != b->order.has_value()) {
                             return a->order.has_value();
                         }
                         return a->id < b->id;
                     });
    ChatListRooms ordered;
    ordered.reserve(rooms.size());
    for (const ChatListRoomFacts *room : favourites) {
        if (room->developers) {
            ordered.append(room);
        }
    }
    for (const ChatListRoomFacts *room : rest) {
        if (room->developers) {
            ordered.append(room);
        }
    }
    for (const ChatListRoomFacts *room : favourites) {
        if (!room->developers) {
            ordered.append(room);
        }
    }
    for (const ChatListRoomFacts *room : rest) {
        if (!room->developers) {
            ordered.append(room);
        }
    }
    return ordered;
}

ChatListRooms archivedChats(const ChatListFolderState &state,
                            const QList<ChatListRoomFacts> &rooms) {
    ChatListRooms result;
    for (const ChatListRoomFacts &room : rooms) {
        if (!isBridgeSpace(room) && room.join &&
            isVisibleInChatList(room, ChatListLocation::archivedChats) &&
            filterAdmits(state, state.filter, room)) {
            result.append(&room);
        }
    }
    return orderChatList(result);
}

ChatListRooms visibleChats(const ChatListFolderState &state,
                           const QList<ChatListRoomFacts> &rooms) {
    if (state.showArchived) {
        return archivedChats(state, rooms);
    }
    ChatListRooms announcements;
    ChatListRooms developers;
    ChatListRooms others;
    // A Telegram folder's chip narrows it to one kind of chat.
    const bool narrowed = telegramFolderActive(state) && state.telegramKind.has_value();
    const BridgeRoomKind kind = narrowed ? *state.telegramKind : BridgeRoomKind::space;
    for (const ChatListRoomFacts &room : rooms) {
        if (narrowed && room.bridgedKind != kind) {
            continue;
        }
        if (!folderAdmits(state, state.filter, room, state.searchActive)) {
            continue;
        }
        if (room.aliasLocalpart == QLatin1String("announcements")) {
            announcements.append(&room);
        } else if (room.aliasLocalpart == QLatin1String("developers")) {
            developers.append(&room);
        } else {
            others.append(&room);
        }
    }
    const ChatListRooms preordered = announcements + developers + others;
    ChatListRooms saved;
    ChatListRooms rest;
    for (const ChatListRoomFacts *room : preordered) {
        (room->savedMessages ? saved : rest).append(room);
    }
    return orderChatList(saved + rest);
}

bool telegramFolderActive(const ChatListFolderState &state) {
    return !state.showArchived && state.filter == ActiveFilter::bridge &&
           state.bridgeSystem == &telegramLinkedSystem();
}

bool offersArchivedRow(const ChatListFolderState &state) {
    return !state.showArchived && !state.searchActive &&
           (state.filter == ActiveFilter::allChats || state.filter == ActiveFilter::bridge);
}

int chatListRoomOrder(const Room &a, const Room &b) {
    const bool aInvite = a.membership() == Membership::invite;
    const bool bInvite = b.membership() == Membership::invite;
    if (a.membership() != b.membership() && (aInvite || bInvite)) {
        return aInvite ? -1 : 1;
    }
    const bool aFavourite = a.isFavourite();
    if (aFavourite == b.isFavourite()) {
        const qint64 aTime = a.latestEventTime().toMSecsSinceEpoch();
        const qint64 bTime = b.latestEventTime().toMSecsSinceEpoch();
        if (aTime == bTime) {
            return 0;
        }
        return aTime > bTime ? -1 : 1;
    }
    return aFavourite ? -1 : 1;
}

FolderTagCounts countFolderTags(const QList<ChatListRoomFacts> &rooms) {
    FolderTagCounts result;
    for (const ChatListRoomFacts &room : rooms) {
        if (room.space || room.hiddenService) {
            continue;
        }
        for (const QString &tag : room.tags) {
            if (!tag.startsWith(QLatin1String("u."))) {
                continue;
            }
            if (!result.counts.contains(tag)) {
                result.order.append(tag);
            }
            ++result.counts[tag];
        }
    }
    return result;
}

ChatListFolderState restoreChatFilter(const QString &stored, const FolderTagCounts &tags) {
    static const QString telegramPrefix = QStringLiteral("bridge.telegram.");
    std::optional<QString> folderId;
    if (stored.startsWith(telegramPrefix) && stored.size() > telegramPrefix.size()) {
        folderId = stored.mid(telegramPrefix.size());
    }
    const LinkedSystem *system = nullptr;
    for (const LinkedSystem &row : linkedSystems()) {
        if (stored == QStringLiteral("bridge.") + row.id || folderId) {
            system = &row;
            break;
        }
    }
    ChatListFolderState state;
    if (system) {
        state.filter = ActiveFilter::bridge;
        state.bridgeSystem = system;
        state.bridgeFolderId = folderId;
        return state;
    }
    if (tags.contains(stored)) {
        state.filter = ActiveFilter::tag;
        state.tag = stored;
        return state;
    }
    // A tag folder needs its tag: a bare "tag" opens All chats like any unknown text.
    for (ActiveFilter filter : {ActiveFilter::allChats, ActiveFilter::unread, ActiveFilter::groups,
                                ActiveFilter::messages}) {
        if (activeFilterName(filter) == stored) {
            state.filter = filter;
        }
    }
    return state;
}

QString storedChatFilter(const ChatListFolderState &state) {
    switch (state.filter) {
    case ActiveFilter::tag:
        return state.tag;
    case ActiveFilter::bridge: {
        QString text =
            QStringLiteral("bridge.") + (state.bridgeSystem ? state.bridgeSystem->id : QString());
        if (state.bridgeFolderId) {
            text += QLatin1Char('.') + *state.bridgeFolderId;
        }
        return text;
    }
    default:
        return activeFilterName(state.filter);
    }
}

} // namespace zv
