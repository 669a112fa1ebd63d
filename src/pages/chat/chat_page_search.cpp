// The chat page's in-chat search: the room's stored history, then the server's, newest first.

#include "client/client.h"
#include "pages/chat/chat_page_controller.h"
#include "room/room.h"
#include "services/message_search_engine.h"

namespace zv {

ChatSearchController *ChatPageController::search() {
    if (!search_) {
        // The account that sends when a search starts: an edit may have switched it since.
        ChatSearchSourceFactory sources =
            [this](std::optional<QString> senderId) -> std::shared_ptr<MessageSearchSource> {
            const std::shared_ptr<Client> client = environment_.client;
            std::shared_ptr<Room> room = client ? client->getRoomById(roomId_) : nullptr;
            if (!room) {
                return nullptr;
            }
            return std::make_shared<RoomMessageSearchSource>(client, std::move(room),
                                                             std::move(senderId));
        };
        search_ = new ChatSearchController(
            environment_.clock, std::move(sources),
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
