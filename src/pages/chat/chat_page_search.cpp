// The chat page's in-chat search: the room's stored history, then the server's, newest first.

#include "api/async.h"
#include "api/logger.h"
#include "client/client.h"
#include "pages/chat/chat_page_controller.h"
#include "room/event_texts.h"
#include "room/room.h"
#include "services/message_search_engine.h"

#include <QVariantMap>

#include <algorithm>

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

void ChatPageController::pickSearchSender() {
    const std::shared_ptr<Room> current = room();
    if (!current) {
        return;
    }
    auto load = [](QPointer<ChatPageController> self,
                   std::shared_ptr<Room> room) -> QCoro::Task<void> {
        const QSet<Membership> joined{Membership::join};
        QList<RoomMember> members;
        try {
            members = co_await room->loadMembers(joined, true);
        } catch (...) {
            Logger::instance().warning(QStringLiteral("Unable to load the members to search by"),
                                       std::current_exception());
            members = room->members(joined);
        }
        if (!self || self->closed_) {
            co_return;
        }
        std::stable_sort(members.begin(), members.end(),
                         [](const RoomMember &a, const RoomMember &b) {
                             return displayName(a).toLower() < displayName(b).toLower();
                         });
        self->searchPeople_ = std::move(members);
        emit self->searchPeopleReady();
    };
    runDetached(load(QPointer<ChatPageController>(this), current));
}

QVariantList ChatPageController::searchPeople(const QString &query) const {
    const QString typed = query.trimmed().toLower();
    QVariantList people;
    for (const RoomMember &member : searchPeople_) {
        const QString name = displayName(member);
        const QString userId = member.userId().isEmpty()
                                   ? QString::fromLatin1(RoomMember::unknownUserId)
                                   : member.userId();
        if (!typed.isEmpty() && !name.toLower().contains(typed) &&
            !userId.toLower().contains(typed)) {
            continue;
        }
        people.append(QVariantMap{
            {QStringLiteral("userId"), userId},
            {QStringLiteral("name"), name},
            {QStringLiteral("avatarUrl"), member.avatarUrl().value_or(QUrl()).toString()},
        });
    }
    return people;
}

bool ChatPageController::closeSearch() {
    if (!search_ || !search_->close()) {
        return false;
    }
    emit composerFocusRequested();
    return true;
}

} // namespace zv
