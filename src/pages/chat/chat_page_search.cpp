// The chat page's in-chat search: the stored messages of the room, newest first.

#include "api/matrix_names.h"
#include "client/client.h"
#include "pages/chat/chat_page_controller.h"
#include "room/event_texts.h"
#include "room/room.h"

namespace zv {

namespace {

// Stored events read per page of the search.
constexpr int searchPageSize = 100;

bool isSearchable(const Event &event) {
    if ((event.type != eventType::roomMessage && event.type != eventType::sticker) ||
        event.isRedacted()) {
        return false;
    }
    // An edit is found through the message it changes.
    const QJsonObject relation = event.content.value(contentKey::relatesTo).toObject();
    return relation.value(QStringLiteral("rel_type")).toString() != relType::replace;
}

QCoro::Task<ChatSearchPage> searchStoredMessages(std::shared_ptr<Client> client, QString roomId,
                                                 QString query, QString senderId, int start) {
    ChatSearchPage page;
    const std::shared_ptr<Room> room = client ? client->getRoomById(roomId) : nullptr;
    if (!room) {
        co_return page;
    }
    QList<Event> events =
        co_await client->database().getEventList(room.get(), start, false, searchPageSize);
    if (ClientEncryption *encryption = client->encryption()) {
        for (Event &event : events) {
            if (event.type == eventType::roomEncrypted) {
                event = co_await encryption->decryptRoomEvent(event);
            }
        }
    }
    const QString wanted = query.trimmed().toLower();
    for (const Event &event : std::as_const(events)) {
        if (!isSearchable(event) || (!senderId.isEmpty() && event.sender != senderId)) {
            continue;
        }
        if (wanted.isEmpty() || bodyText(event, {.hideReply = true}).toLower().contains(wanted)) {
            page.eventIds.append(event.eventId);
        }
    }
    page.next = start + searchPageSize;
    page.more = events.size() >= searchPageSize;
    co_return page;
}

} // namespace

ChatSearchController *ChatPageController::search() {
    if (!search_) {
        ChatSearchSource source = [client = environment_.client,
                                   roomId = roomId_](QString query, QString senderId, int start) {
            return searchStoredMessages(client, roomId, std::move(query), std::move(senderId),
                                        start);
        };
        search_ = new ChatSearchController(
            environment_.clock, std::move(source),
            [this](const QString &eventId) { scrollToEventId(eventId); }, this);
    }
    return search_;
}

void ChatPageController::openSearch() {
    if (!hasLeftRoom()) {
        search()->openSearch();
    }
}

bool ChatPageController::closeSearch() {
    if (!search_ || !search_->close()) {
        return false;
    }
    emit composerFocusRequested();
    return true;
}

} // namespace zv
