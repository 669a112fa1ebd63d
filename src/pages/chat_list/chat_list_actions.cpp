// What the chat list does with a chat from its row: the menu and swipe entries it offers and
// carrying out the chosen one.
#include "api/async.h"
#include "api/logger.h"
#include "api/matrix_names.h"
#include "client/archived_chats_watcher.h"
#include "client/client.h"
#include "pages/chat_details/group_operations.h"
#include "pages/chat_list/chat_folder_editor.h"
#include "pages/chat_list/chat_list_controller.h"
#include "pages/chat_list/pinned_chat_order.h"
#include "room/room.h"
#include "room/room_kinds.h"
#include "room/timed_mute.h"
#include "room/timeline_display.h"
#include "services/app_setting.h"

#include <QCoreApplication>
#include <QPointer>
#include <QQmlEngine>

namespace zv {

namespace {

// The folder editor's source has its own constant with the same text; the two must stay equal, or
// folders made here would not be recognised there.
const QString folderTagPrefix = QStringLiteral("u.");

} // namespace

// The pointer is cleared before close() runs, so a call back into this method finds nothing open
// and cannot close the row twice.
void ChatListController::closeSwipedItem() {
    if (ChatListItemActions *open = openItemActions_) {
        openItemActions_ = nullptr;
        open->close();
    }
}

// Null without a client. The lookup asks the client, not the visible rows, so a room hidden by the
// current filter is found as well.
std::shared_ptr<Room> ChatListController::listedRoom(const QString &roomId) const {
    return client_ ? client_->getRoomById(roomId) : nullptr;
}

// Without a watcher the automatic join counts as not failed.
ChatRowFacts ChatListController::menuFactsOf(Room &room) const {
    return chatRowFactsOf(room, watcher_ && watcher_->joinFailed(room.id()));
}

// The last argument is true only while a tag folder is open, the same condition under which
// removeTag acts in runChatContextAction.
QList<ChatRowMenuEntry> ChatListController::menuEntries(const QString &roomId, bool folderMode) {
    const std::shared_ptr<Room> room = listedRoom(roomId);
    if (!room) {
        return {};
    }
    return chatMenuEntries(menuFactsOf(*room), folderMode,
                           state_.filter == ActiveFilter::tag && !state_.tag.isEmpty());
}

// The entries are worked out from the room's present state on each call, so a row has to ask again
// after the room changes.
QList<ChatRowMenuEntry> ChatListController::swipeLeadingEntries(const QString &roomId) {
    const std::shared_ptr<Room> room = listedRoom(roomId);
    return room ? chatSwipeEntries(menuFactsOf(*room)).leading : QList<ChatRowMenuEntry>();
}

QList<ChatRowMenuEntry> ChatListController::swipeTrailingEntries(const QString &roomId) {
    const std::shared_ptr<Room> room = listedRoom(roomId);
    return room ? chatSwipeEntries(menuFactsOf(*room)).trailing : QList<ChatRowMenuEntry>();
}

// Reads the none flag rather than testing both lists for emptiness. An unknown room has no swipe
// row.
bool ChatListController::hasSwipeRow(const QString &roomId) {
    const std::shared_ptr<Room> room = listedRoom(roomId);
    return room && !chatSwipeEntries(menuFactsOf(*room)).none;
}

// An unknown action name and showMore end here without effect. Everything else runs detached, so
// the caller gets no result.
void ChatListController::performChatContextAction(const QString &roomId, const QString &action) {
    const std::optional<ChatContextAction> chosen = chatContextActionFromName(action);
    if (!chosen || *chosen == ChatContextAction::showMore) {
        return;
    }
    runDetached(runChatContextAction(roomId, *chosen));
}

// The flag is the lock shared by pinning and reordering: while it is set, a further attempt is
// dropped, not queued.
void ChatListController::setPinBusy(bool busy) {
    if (pinBusy_ != busy) {
        pinBusy_ = busy;
        emit pinBusyChanged();
    }
}

// The text in what goes to the log only; the user sees one general message for every failure.
void ChatListController::reportFailure(const char *what, const std::exception &e) {
    Logger::instance().warning(QString::fromLatin1(what), e);
    if (environment_.showMessage) {
        environment_.showMessage(qtTrId("actionFailed"));
    }
}

// Runs an action, reports its failure and rebuilds the list on success. The action is a by-value
// parameter, so it lives in this coroutine's frame, and the captures of a coroutine lambda stay
// valid until it ends. Standard exceptions stop here, so callers cannot tell failure from success.
QCoro::Task<void> ChatListController::runGuarded(std::function<QCoro::Task<void>()> action) {
    const QPointer<ChatListController> self(this);
    try {
        co_await action();
    } catch (const std::exception &e) {
        // The controller may be gone after the await, in which case there is nobody left to report
        // to.
        if (self) {
            reportFailure("ZaviVari action failed", e);
        }
        co_return;
    }
    if (self && !disposed()) {
        rebuild();
    }
}

// The id is taken by value, since this outlives the call that started it. The shared pointer to
// the room likewise keeps it alive through the awaits below.
QCoro::Task<void> ChatListController::runChatContextAction(QString roomId,
                                                           ChatContextAction action) {
    closeSwipedItem();
    std::shared_ptr<Room> room = listedRoom(roomId);
    if (!room || disposed()) {
        co_return;
    }
    switch (action) {
    case ChatContextAction::favorite:
        co_await runPin(room);
        break;
    case ChatContextAction::addTag: {
        QStringList offered;
        const QMap<QString, Tag> tags = room->tags();
        // Offers the known folders the room is not in yet, without their prefix. With "u.Work" and
        // "u.Home" known and the room in "u.Work", only "Home" is offered. If none is left, a new
        // folder name is asked for instead.
        for (const QString &tag : std::as_const(tagCounts_.order)) {
            if (tag.startsWith(folderTagPrefix) && !tags.contains(tag)) {
                offered.append(tag.mid(folderTagPrefix.size()));
            }
        }
        if (offered.isEmpty()) {
            emit folderNameRequested(roomId);
        } else {
            emit folderChoiceRequested(roomId, offered);
        }
        break;
    }
    case ChatContextAction::removeTag:
        // The folder that is open now is the one the chat leaves. Under any other filter there is
        // no tag to remove.
        if (state_.filter == ActiveFilter::tag && !state_.tag.isEmpty()) {
            co_await changeFolderTag(room, state_.tag, false);
        }
        break;
    case ChatContextAction::markUnread: {
        std::function<QCoro::Task<void>()> mark = [room] { return markChatReadOrUnread(room); };
        co_await runGuarded(std::move(mark));
        break;
    }
    case ChatContextAction::mute:
        // Only a room that notifies fully is asked for a mute duration; every other push rule
        // state is lifted at once without a question.
        if (room->pushRuleState() == PushRuleState::notify) {
            emit muteOptionsRequested(roomId);
        } else {
            std::function<QCoro::Task<void>()> unmute = [room] { return unmuteRoom(*room); };
            co_await runGuarded(std::move(unmute));
        }
        break;
    case ChatContextAction::archive:
    case ChatContextAction::unarchive:
        // The entry may have been offered under other conditions, so the developers' room is
        // turned away here too.
        if (!isDevelopersRoom(*room)) {
            co_await setArchived(room, action == ChatContextAction::archive);
        }
        break;
    case ChatContextAction::leave:
    case ChatContextAction::delete_:
    case ChatContextAction::decline: {
        // Checked again at the moment of the action, because the room can change between showing
        // the menu and choosing from it.
        if (!canLeaveRoom(*room)) {
            break;
        }
        const ChatLeaveKind kind = action == ChatContextAction::delete_   ? ChatLeaveKind::delete_
                                   : action == ChatContextAction::decline ? ChatLeaveKind::decline
                                                                          : ChatLeaveKind::leave;
        co_await leaveOrDeleteChat(room, kind);
        break;
    }
    case ChatContextAction::accept:
        openChat(roomId);
        break;
    case ChatContextAction::block:
        // Nothing is blocked yet: this only asks for confirmation, and confirmBlock does the work.
        // A room without a direct partner raises no question.
        if (room->directChatPartnerId()) {
            emit blockConfirmationRequested(roomId,
                                            qtTrId("chatMenuBlockTitle").arg(room->displayName()));
        }
        break;
    // Listed so that the switch names every action and needs no default. showMore is dropped in
    // performChatContextAction, and a folder is edited through editFolder().
    case ChatContextAction::showMore:
    case ChatContextAction::editFolder:
        break;
    }
}

// True means a reorder was started, not that the server took it. Rows that cannot be reordered are
// left out first, so start and target count positions among the reorderable rows only.
bool ChatListController::dropPinnedRow(const QString &roomId, double offset, double rowHeight) {
    QStringList shown;
    for (const ChatListRow &row : model_.rows()) {
        if (row.reorderable) {
            shown.append(row.roomId);
        }
    }
    const int start = int(shown.indexOf(roomId));
    if (start < 0) {
        return false;
    }
    const int target = pinnedDropIndex(start, offset, rowHeight, int(shown.size()));
    // Dropping a row back on its own place sends nothing.
    if (target == start) {
        return false;
    }
    reorderPinned(shown, start, target);
    return true;
}

// Only a folder made from a tag has a menu; other folders and an index out of range give an empty
// list.
QList<ChatRowMenuEntry> ChatListController::folderMenuEntries(int folderIndex) const {
    if (folderIndex < 0 || folderIndex >= folders_.size() || !folders_.at(folderIndex).isTag()) {
        return {};
    }
    ChatRowMenuEntry entry;
    entry.action = ChatContextAction::editFolder;
    entry.icon = QStringLiteral("edit");
    entry.label = qtTrId("chatListEditFolder");
    return {entry};
}

void ChatListController::editFolder(int folderIndex) {
    // Borrows the menu's own check, which also guarantees that the index is valid for the at()
    // below.
    if (folderMenuEntries(folderIndex).isEmpty()) {
        return;
    }
    closeSwipedItem();
    emit folderEditorRequested(folders_.at(folderIndex).tag);
}

// Returns null without a client or for a tag that is not a folder's. The editor belongs to the
// view, or to this controller if no view is given.
ChatFolderEditor *ChatListController::createFolderEditor(const QString &tag, QObject *view) {
    if (!client_ || !tag.startsWith(folderTagPrefix)) {
        return nullptr;
    }
    // The chats a folder may hold, those in it first, each part in the client's order.
    QList<std::shared_ptr<Room>> inFolder;
    QList<std::shared_ptr<Room>> others;
    for (const ChatListRoomFacts &facts :
         chatListFactsOf(*client_, environment_.isHiddenByPrivacy)) {
        // Leaves out rooms not joined, spaces, rooms the folder location does not show, and
        // bridged rooms of the linked system that stand for a space.
        if (!facts.join || facts.space || !isVisibleInChatList(facts, ChatListLocation::folder) ||
            (facts.linkedSystem == &telegramLinkedSystem() &&
             bridgeRoomKindOf(*facts.room) == BridgeRoomKind::space)) {
            continue;
        }
        (facts.tags.contains(tag) ? inFolder : others).append(facts.room);
    }
    // The editor's save can outlast the controller, so the rename callback holds a guarded
    // pointer.
    const QPointer<ChatListController> self(this);
    auto *editor = new ChatFolderEditor(
        client_, watcher_, environment_.dialogs, tag, inFolder + others,
        [self](const QString &oldTag, const QString &newTag) {
            if (self) {
                self->followFolderRename(oldTag, newTag);
            }
        },
        view ? view : this);
    // Keeps the QML engine from collecting the object; its parent deletes it.
    QQmlEngine::setObjectOwnership(editor, QQmlEngine::CppOwnership);
    return editor;
}

// Called in the middle of a folder save, when the kept rooms already carry the new tag. A save
// that left the name alone has nothing to follow.
void ChatListController::followFolderRename(const QString &oldTag, const QString &newTag) {
    if (oldTag == newTag) {
        return;
    }
    const QString stored = getSetting<QString>(AppSetting::chatFilter, environment_.store);
    // The stored filter is rewritten only if it names the renamed folder, so another saved choice
    // is left as it is.
    if (stored == oldTag && environment_.store) {
        runDetached(setSetting(AppSetting::chatFilter, newTag, environment_.store));
    }
    // The open folder is switched separately from the stored one, because the two can differ.
    if (!disposed() && state_.filter == ActiveFilter::tag && state_.tag == oldTag) {
        state_.tag = newTag;
        emit folderChanged();
    }
    rebuild();
}

QCoro::Task<void> ChatListController::runPin(std::shared_ptr<Room> room) {
    // A second tap during a running pin or reorder is ignored.
    if (pinBusy_ || isDevelopersRoom(*room)) {
        co_return;
    }
    // The limit applies to pinning only, so a chat can still be unpinned when the list is full.
    // With exactly maxPinnedChats pinned, the next one is refused.
    if (!room->isFavourite() && pinnedChatIds().size() >= maxPinnedChats) {
        if (environment_.showMessage) {
            environment_.showMessage(qtTrId("chatListPinLimit"));
        }
        co_return;
    }
    const QPointer<ChatListController> self(this);
    // Set only after all early returns, so none of them can leave the flag on. It is cleared below
    // on success and failure alike.
    setPinBusy(true);
    try {
        co_await togglePin(room);
    } catch (const std::exception &e) {
        if (self) {
            reportFailure("Unable to pin the chat", e);
        }
    }
    if (self) {
        setPinBusy(false);
        if (!disposed()) {
            rebuild();
        }
    }
}

// The ids of the pinned chats in their list order, counting only those visible under all chats.
// The developers' room and spaces are left out.
QStringList ChatListController::pinnedChatIds() {
    QStringList ids;
    if (!client_) {
        return ids;
    }
    // A tag set here reaches the list's sync listener only on a later turn: a pin that follows
    // at once reads the rooms' own tags, not the facts of the last rebuild.
    for (const std::shared_ptr<Room> &room : client_->rooms) {
        // Compares the cached tags and order with the room's own and marks a differing room dirty
        // before currentFacts() is asked. A room without a cached entry needs no mark.
        const auto cached = factsCache_.constFind(room->id());
        if (cached != factsCache_.constEnd() &&
            (cached->tags != room->tags().keys() || cached->order != validFavouriteOrder(*room))) {
            dirtyRooms_.insert(room->id());
        }
    }
    // The candidates are pointers into this list, so it must stay alive and unchanged until the
    // ids are read.
    const QList<ChatListRoomFacts> facts = currentFacts();
    ChatListRooms candidates;
    for (const ChatListRoomFacts &room : facts) {
        if (room.favourite && !room.developers && !room.space && (room.join || room.invite) &&
            isVisibleInChatList(room, ChatListLocation::allChats)) {
            candidates.append(&room);
        }
    }
    for (const ChatListRoomFacts *room : orderChatList(candidates)) {
        ids.append(room->id);
    }
    return ids;
}

// Throws if there is no account or a request fails; runPin turns that into a message.
QCoro::Task<void> ChatListController::togglePin(std::shared_ptr<Room> room) {
    const std::shared_ptr<Client> client = client_;
    if (!client || !client->userID()) {
        throw Exception(QStringLiteral("The chat list has no account"));
    }
    const QPointer<ChatListController> self(this);
    // Unpinning waits for the server before the local tag goes, so a refused request leaves
    // nothing to undo.
    if (room->isFavourite()) {
        co_await client->removeRoomTag(*client->userID(), room->id(), roomTag::favourite);
        if (self && watcher_) {
            watcher_->setTagLocally(*room, roomTag::favourite, std::nullopt);
        }
        co_return;
    }
    // The new chat goes to the top: pinning C onto A, B gives C, A, B with the moved index 0. The
    // comparison with room keeps it from appearing twice.
    QList<std::shared_ptr<Room>> rooms{room};
    for (const QString &id : pinnedChatIds()) {
        if (std::shared_ptr<Room> pinned = client->getRoomById(id); pinned && pinned != room) {
            rooms.append(pinned);
        }
    }
    co_await applyFavouriteOrder(std::move(rooms), 0);
}

// Gives the room at index moved its place among the others. The new tags are set locally first and
// then sent one by one, so the list shows the result without waiting; a failure puts the unsent
// part back and is thrown on to the caller.
QCoro::Task<void> ChatListController::applyFavouriteOrder(QList<std::shared_ptr<Room>> rooms,
                                                          int moved) {
    const std::shared_ptr<Client> client = client_;
    const QPointer<ArchivedChatsWatcher> watcher = watcher_;
    if (!client || !client->userID() || !watcher) {
        throw Exception(QStringLiteral("The chat list has no account"));
    }
    const QString userId = *client->userID();
    const QPointer<ChatListController> self(this);
    QList<std::optional<double>> orders;
    for (const std::shared_ptr<Room> &room : rooms) {
        // A room without a usable order contributes an empty value, so the positions still match
        // those in rooms.
        orders.append(validFavouriteOrder(*room));
    }
    // Maps an index in rooms to its new order. Only the rooms in this map are written; the others
    // keep their tags.
    const QMap<int, double> update = favouriteOrderUpdate(orders, moved);
    struct Change {
        std::shared_ptr<Room> room;
        std::optional<QJsonObject> before;
        QJsonObject after;
    };
    QList<Change> changes;
    for (auto it = update.cbegin(); it != update.cend(); ++it) {
        const std::shared_ptr<Room> &room = rooms.at(it.key());
        const QMap<QString, Tag> tags = room->tags();
        Change change{room, std::nullopt, {}};
        // before stays empty if the room was not pinned, and restoring an empty value removes the
        // tag again.
        if (tags.contains(roomTag::favourite)) {
            change.before = tags.value(roomTag::favourite).toJson();
        }
        // Starts from the existing tag content, so that any other keys beside the order survive.
        change.after = change.before.value_or(QJsonObject());
        change.after.insert(QStringLiteral("order"), it.value());
        watcher->setTagLocally(*room, roomTag::favourite, change.after);
        changes.append(std::move(change));
    }
    // Shows the new order before the first request is sent.
    if (!disposed()) {
        rebuild();
    }
    for (qsizetype i = 0; i < changes.size(); ++i) {
        const Change &change = changes.at(i);
        try {
            co_await client->setRoomTag(userId, change.room->id(), roomTag::favourite,
                                        change.after);
        } catch (...) {
            // The server holds the orders it took; the refused one and those never sent go
            // back to what they were, so the list stays as the server has it.
            if (watcher) {
                // Example with three changes: if the second is refused, i is 1, so changes 1 and 2
                // are restored and change 0 stays.
                for (qsizetype j = i; j < changes.size(); ++j) {
                    watcher->setTagLocally(*changes.at(j).room, roomTag::favourite,
                                           changes.at(j).before);
                }
            }
            if (self && !disposed()) {
                rebuild();
            }
            throw;
        }
    }
}

void ChatListController::reorderPinned(const QStringList &shownRoomIds, int oldIndex,
                                       int newIndex) {
    runDetached(reorderPinnedChats(shownRoomIds, oldIndex, newIndex));
}

// Moves one shown chat within the whole pinned order. The ids are copied, as the rows they came
// from can change while requests run.
QCoro::Task<void> ChatListController::reorderPinnedChats(QStringList shownRoomIds, int oldIndex,
                                                         int newIndex) {
    if (pinBusy_ || oldIndex == newIndex || !client_ || oldIndex < 0 ||
        oldIndex >= shownRoomIds.size()) {
        co_return;
    }
    // A single developers' room among the shown ids cancels the whole reorder, before the busy
    // flag is set.
    for (const QString &id : shownRoomIds) {
        if (const std::shared_ptr<Room> room = client_->getRoomById(id);
            room && isDevelopersRoom(*room)) {
            co_return;
        }
    }
    const QPointer<ChatListController> self(this);
    setPinBusy(true);
    closeSwipedItem();
    // The shown rows can be only part of the pinned chats, so the move is merged into the full
    // order. The moved chat is then looked up again, because its index there can differ from
    // newIndex.
    const QStringList merged =
        mergeVisibleReorder(shownRoomIds, pinnedChatIds(), oldIndex, newIndex);
    const int moved = int(merged.indexOf(shownRoomIds.at(oldIndex)));
    QList<std::shared_ptr<Room>> rooms;
    for (const QString &id : merged) {
        if (std::shared_ptr<Room> room = client_->getRoomById(id)) {
            rooms.append(std::move(room));
        }
    }
    try {
        co_await applyFavouriteOrder(std::move(rooms), moved);
    } catch (const std::exception &e) {
        // If the controller is gone, leave without touching it; otherwise report and go on to the
        // shared ending, which clears the busy flag.
        if (!self) {
            co_return;
        }
        reportFailure("Unable to reorder the pinned chats", e);
    }
    if (!self) {
        co_return;
    }
    setPinBusy(false);
    if (!disposed()) {
        rebuild();
    }
}

// Works as a toggle: a read chat is only flagged as unread, while an unread one loses the flag and
// has its read marker moved to the last event.
QCoro::Task<void> ChatListController::markChatReadOrUnread(std::shared_ptr<Room> room) {
    if (!chatCountsAsUnread(*room)) {
        co_await room->setMarkedUnread(true);
        co_return;
    }
    co_await room->setMarkedUnread(false);
    if (const std::optional<Event> &last = room->lastEvent()) {
        // Copied before the await, since lastEvent() gives a reference and a newer event may
        // replace it meanwhile.
        const QString eventId = last->eventId;
        co_await room->setReadMarker(eventId, eventId);
    }
}

// A choice without a length is passed on as -1, which muteChatFor turns back into an empty
// duration.
void ChatListController::muteChatChosen(const QString &roomId, MuteDuration::Value duration) {
    const std::optional<std::chrono::milliseconds> length = muteDurationLength(duration);
    muteChatFor(roomId, length ? length->count() : -1);
}

// Each owner has one label source, which is pointed at another room when the owner is reused. Null
// without an owner or a client.
MuteLabelSource *ChatListController::muteLabelFor(const QString &roomId, QObject *owner) {
    if (!owner || !client_) {
        return nullptr;
    }
    // Passed as a weak pointer, so the lookup here does not make the label keep the room alive.
    const std::weak_ptr<Room> room = client_->getRoomById(roomId);
    // Searches direct children only, so a source belonging to a nested item is not taken by
    // mistake.
    if (auto *source = owner->findChild<MuteLabelSource *>(QString(), Qt::FindDirectChildrenOnly)) {
        source->setRoom(room);
        return source;
    }
    auto *source = new MuteLabelSource(room, client_->sharedClock(), owner);
    // The row owns it, not the script that asked.
    QQmlEngine::setObjectOwnership(source, QQmlEngine::CppOwnership);
    return source;
}

void ChatListController::muteChatFor(const QString &roomId, qint64 durationMs) {
    std::shared_ptr<Room> room = listedRoom(roomId);
    if (!room) {
        return;
    }
    // Any negative value means no set duration; 3600000 is one hour, and 0 stays a real duration
    // of zero.
    const std::optional<std::chrono::milliseconds> duration =
        durationMs < 0 ? std::nullopt : std::optional<std::chrono::milliseconds>(durationMs);
    std::function<QCoro::Task<void>()> mute = [room, duration] {
        return muteRoomFor(*room, duration);
    };
    runDetached(runGuarded(std::move(mute)));
}

QCoro::Task<void> ChatListController::setArchived(std::shared_ptr<Room> room, bool archived) {
    const QPointer<ArchivedChatsWatcher> watcher = watcher_;
    if (!watcher) {
        co_return;
    }
    std::function<QCoro::Task<void>()> change = [watcher, room, archived]() -> QCoro::Task<void> {
        // Tested again inside, because the closure holds only a guarded pointer and does not keep
        // the watcher alive.
        if (!watcher) {
            co_return;
        }
        if (archived) {
            co_await watcher->archive(room);
        } else {
            co_await watcher->removeArchiveTag(room);
        }
    };
    co_await runGuarded(std::move(change));
}

// The result tells whether the name was acceptable, not whether the tag was set: false only for a
// blank name, true even if the room is unknown. " Work " becomes the tag "u.Work".
bool ChatListController::addChatToFolder(const QString &roomId, const QString &name) {
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty()) {
        return false;
    }
    if (std::shared_ptr<Room> room = listedRoom(roomId)) {
        runDetached(changeFolderTag(std::move(room), folderTagPrefix + trimmed, true));
    }
    return true;
}

// Adds or removes one folder tag. The server is asked first and the local tag follows only after
// success, so a failure needs no rollback.
QCoro::Task<void> ChatListController::changeFolderTag(std::shared_ptr<Room> room, QString tag,
                                                      bool add) {
    const std::shared_ptr<Client> client = client_;
    const QPointer<ArchivedChatsWatcher> watcher = watcher_;
    if (!client || !client->userID() || !watcher) {
        co_return;
    }
    const QString userId = *client->userID();
    std::function<QCoro::Task<void>()> change = [client, watcher, room, tag, add,
                                                 userId]() -> QCoro::Task<void> {
        // A chat added this way gets a tag without an order.
        const QJsonObject content;
        if (add) {
            co_await client->setRoomTag(userId, room->id(), tag, content);
        } else {
            co_await client->removeRoomTag(userId, room->id(), tag);
        }
        if (watcher) {
            watcher->setTagLocally(*room, tag,
                                   add ? std::optional<QJsonObject>(content) : std::nullopt);
        }
    };
    co_await runGuarded(std::move(change));
}

// Does nothing without a dialog host, because leaving must be confirmed there.
QCoro::Task<void> ChatListController::leaveOrDeleteChat(std::shared_ptr<Room> room,
                                                        ChatLeaveKind kind) {
    const std::shared_ptr<Client> client = client_;
    if (!environment_.dialogs || !client) {
        co_return;
    }
    const QPointer<ChatListController> self(this);
    // Read now, since room is moved into the call below and is null afterwards.
    const QString roomId = room->id();
    const bool done = co_await leaveOrDeleteChatWithConfirm(
        *environment_.dialogs, *client->sharedClock(), std::move(room), kind, ticket());
    if (!done || !self || disposed()) {
        co_return;
    }
    // If the chat just left is the one open, its page has to be closed by going to the room list;
    // otherwise refreshing the list is enough.
    if (openRoomId_ == roomId && environment_.go) {
        environment_.go(QStringLiteral("/rooms"));
    } else {
        rebuild();
    }
}

// The second half of the block action, for when the user has agreed to blockConfirmationRequested.
void ChatListController::confirmBlock(const QString &roomId) {
    if (std::shared_ptr<Room> room = listedRoom(roomId)) {
        runDetached(blockPartner(std::move(room)));
    }
}

QCoro::Task<void> ChatListController::blockPartner(std::shared_ptr<Room> room) {
    const std::shared_ptr<Client> client = client_;
    const std::optional<QString> partner = room->directChatPartnerId();
    if (!client) {
        co_return;
    }
    std::function<QCoro::Task<void>()> block = [client, partner]() -> QCoro::Task<void> {
        // Thrown inside the guarded action, so a missing partner gives the user the usual failure
        // message instead of silence.
        if (!partner) {
            throw Exception(QStringLiteral("The chat has no partner to block"));
        }
        co_await client->ignoreUser(*partner);
    };
    co_await runGuarded(std::move(block));
}

void ChatListController::openSavedMessages() {
    runDetached(openSavedMessagesTask());
}

// Opens the existing room at once if there is one; only otherwise is openOrCreateSavedMessages
// awaited.
QCoro::Task<void> ChatListController::openSavedMessagesTask() {
    const QPointer<ArchivedChatsWatcher> watcher = watcher_;
    if (!watcher || disposed()) {
        co_return;
    }
    if (const std::shared_ptr<Room> found = watcher->findSavedMessagesRoom()) {
        if (environment_.go) {
            environment_.go(QStringLiteral("/rooms/") + found->id());
        }
        co_return;
    }
    const QPointer<ChatListController> self(this);
    std::shared_ptr<Room> room;
    try {
        room = co_await watcher->openOrCreateSavedMessages(qtTrId("chatListSavedMessages"));
    } catch (const std::exception &e) {
        if (self) {
            reportFailure("Unable to open Saved Messages", e);
        }
        co_return;
    }
    // The list may have been closed during the wait, and then the user must not be pulled to
    // another page.
    if (self && !disposed() && room && environment_.go) {
        environment_.go(QStringLiteral("/rooms/") + room->id());
    }
}

} // namespace zv
