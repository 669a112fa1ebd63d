// The chat list's message search: in search mode, the messages of the listed chats that hold
// the text, found 400 ms after the last change, forty at a time.

#include "api/async.h"
#include "client/client.h"
#include "pages/chat_list/chat_list_controller.h"
#include "room/event_texts.h"
#include "room/room.h"
#include "room/room_kinds.h"
#include "services/event_date_texts.h"
#include "services/message_search_engine.h"

#include <QUrl>

namespace zv {

bool ChatListController::messageSearchBusy() const {
    return bool(messageSearchTimer_) || messageSearch_->isBusy();
}

bool ChatListController::messageSearchHasMore() const {
    return messageSearch_->hasMore();
}

void ChatListController::resetMessageSearch() {
    messageSearchTimer_.reset();
    messageSearch_->reset();
}

void ChatListController::scheduleMessageSearch() {
    messageSearchTimer_.reset();
    if (!client_ || searchText_.trimmed().size() < messageSearch_->tuning().minQueryLength) {
        return;
    }
    messageSearchTimer_ = client_->clock().callAfter(messageSearchDelay, [this] {
        messageSearchTimer_.reset();
        if (state_.searchActive) {
            startMessageSearch();
        }
    });
    emit messageSearchChanged();
}

void ChatListController::startMessageSearch() {
    runDetached(messageSearch_->search(searchText_, messageSearchSources()));
}

QList<std::shared_ptr<MessageSearchSource>> ChatListController::messageSearchSources() {
    QList<std::shared_ptr<MessageSearchSource>> sources;
    if (!client_) {
        return sources;
    }
    const QList<ChatListRoomFacts> facts = currentFacts();
    for (const ChatListRoomFacts *room : visibleChats(state_, facts)) {
        const bool bridgeSpace = room->space && room->linkedSystem;
        const bool telegramChat = room->linkedSystem == &telegramLinkedSystem();
        const std::optional<QString> partner =
            room->hasPartner ? room->room->directChatPartnerId() : std::nullopt;
        const bool botPartner = partner && linkedSystemOfBot(*partner);
        if (room->join && !bridgeSpace && !telegramChat && !botPartner) {
            sources.append(std::make_shared<RoomMessageSearchSource>(client_, room->room));
        }
    }
    return sources;
}

void ChatListController::searchMoreMessages() {
    if (!messageSearch_->isBusy() && messageSearch_->hasMore()) {
        runDetached(messageSearch_->searchMore());
    }
}

void ChatListController::openMessageResult(const QString &roomId, const QString &eventId) {
    if (environment_.go && !roomId.isEmpty()) {
        environment_.go(
            QStringLiteral("/rooms/") + QString::fromUtf8(QUrl::toPercentEncoding(roomId)) +
            QStringLiteral("?event=") + QString::fromUtf8(QUrl::toPercentEncoding(eventId)));
    }
}

void ChatListController::appendMessageResultRows(QList<ChatListRow> &rows, bool chatsFound) {
    if (!state_.searchActive || searchText_.trimmed().size() < 2) {
        return;
    }
    const bool busy = messageSearchBusy();
    ChatListRow header;
    header.kind = ChatListRow::Kind::sectionHeader;
    header.key = QStringLiteral("messages_section_header");
    header.name = qtTrId("chatListMessagesSection");
    header.busy = busy;
    rows.append(header);
    const QList<MessageSearchResult> results = messageSearch_->sortedResults();
    const QDateTime now = client_ ? client_->clock().now() : QDateTime::currentDateTimeUtc();
    for (const MessageSearchResult &result : results) {
        const std::shared_ptr<Room> room = client_ ? client_->getRoomById(result.roomId) : nullptr;
        if (!room) {
            continue;
        }
        const ChatListRoomFacts facts = chatListFactsOf(room);
        ChatListRow row;
        row.kind = ChatListRow::Kind::messageResult;
        row.key = QStringLiteral("message_search_") + result.roomId + QLatin1Char('_') +
                  result.event.eventId;
        row.roomId = result.roomId;
        row.eventId = result.event.eventId;
        row.savedMessages = facts.savedMessages;
        row.direct = facts.hasPartner && !facts.savedMessages;
        row.name = rowName(facts);
        if (const std::optional<QUrl> avatar = room->avatarUrl()) {
            row.avatarUrl = avatar->toString();
        }
        row.time = formatEventDate(result.event.originServerTs, now);
        if (!row.direct) {
            row.senderName = displayName(room->memberOrPlaceholder(result.event.sender),
                                         AppEventLocalizations());
        }
        row.snippetBefore = result.snippet.before;
        row.snippetMatch = result.snippet.match;
        row.snippetAfter = result.snippet.after;
        rows.append(row);
    }
    // The people found count as found too, and a people search still running may find some.
    const bool peopleFound = userSearchResults_ && !userSearchResults_->isEmpty();
    const bool nothingFound = !chatsFound && !peopleFound && !userSearchLoading_ &&
                              results.isEmpty() && !busy && !messageSearch_->query().isEmpty();
    const bool more = !busy && messageSearch_->hasMore();
    if (nothingFound || more) {
        ChatListRow end;
        end.kind = ChatListRow::Kind::messageResultsEnd;
        end.key = QStringLiteral("message_search_end");
        // "Nothing found" and, when more can be found, the "Search more" button.
        end.name = nothingFound ? qtTrId("chatListNothingFound") : QString();
        end.subtitle = more ? qtTrId("chatListSearchMore") : QString();
        end.moreAvailable = more;
        rows.append(end);
    }
}

} // namespace zv
