/*
 * Decides which direct chats the user's privacy settings keep out of sight. isHiddenByPrivacy()
 * narrows a room to a chat with a colleague through directChatPersonOf(), lets PrivacyHistory note
 * the last event, and then weighs the messages setting, that history and isAllowedContact(). A
 * room without a client or without such a partner stays visible.
 */
#include "company/privacy/privacy_rules.h"

#include "api/matrix_names.h"
#include "client/client.h"
#include "company/company_roles.h"
#include "company/contacts/contact_book.h"
#include "company/privacy/privacy_history.h"
#include "company/privacy/privacy_settings.h"
#include "room/room.h"
#include "room/room_kinds.h"
#include "room/timeline_display.h"

namespace zv {
namespace {

constexpr qint64 announcementsModeratorLevel = 50;

} // namespace

std::optional<QString> directChatPersonOf(Room &room) {
    const std::optional<QString> partner = room.directChatPartnerId();
    const std::optional<QString> ownId = room.host() ? room.host()->userID() : std::nullopt;
    if (!partner || !ownId || !matrixIdIsColleague(*partner, *ownId) ||
        room.tags().contains(roomTag::savedMessages) || room.isServiceRoom() ||
        roomLinkedSystem(room)) {
        return std::nullopt;
    }
    return partner;
}

bool isAllowedContact(const Client &client, const QString &userId) {
    if (ContactBook::ofClient(client).contains(userId)) {
        return true;
    }
    const std::shared_ptr<Room> room = announcementsRoomOf(client);
    if (!room) {
        return false;
    }
    // The creator is let through whatever power level the room gives them now; for others 50 is
    // enough and 49 is not.
    const RoomEvent *create = room->stateEvent(eventType::roomCreate);
    return (create && create->sender() == userId) ||
           room->powerLevelOf(userId) >= announcementsModeratorLevel;
}

bool isHiddenByPrivacy(Room &room) {
    Client *client = dynamic_cast<Client *>(room.host());
    if (!client) {
        return false;
    }
    const std::optional<QString> partner = directChatPersonOf(room);
    if (!partner) {
        return false;
    }
    PrivacyHistory &history = PrivacyHistory::of(*client);
    // Done before the audience is looked at, so chats written in while everyone may write are
    // already in the history if the user later turns to contacts only.
    if (const std::optional<Event> &last = room.lastEvent()) {
        history.noteMessageSent(*last);
    }
    if (PrivacySettings::ofClient(*client).messages != PrivacyAudience::contacts) {
        return false;
    }
    return !history.hasWrittenIn(room.id()) && !isAllowedContact(*client, *partner);
}

bool isHiddenByPrivacyOf(const Room &room) {
    return isHiddenByPrivacy(const_cast<Room &>(room));
}

} // namespace zv
