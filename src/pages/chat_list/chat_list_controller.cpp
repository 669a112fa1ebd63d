/*
 * Turns the rooms of the active client into the rows of model_ and the chips in folders_, and
 * carries out what the user does with them. Sync updates, room updates and finished joins mark
 * rooms dirty and go through scheduleRebuild, which spaces rebuilds out; user actions change
 * state_ and call rebuild at once. A rebuild takes facts from currentFacts, picks chats by state_,
 * turns them into rows through cachedRow and rowWithDraft, then hands them to the model and
 * recounts the chips. Facts and rows are cached per room, so a change must mark its room dirty or
 * call invalidateAll before the rebuild, or the old row stays. Coroutines started here can outlive
 * the controller or its client and check both after waiting.
 */
#include "pages/chat_list/chat_list_controller.h"

#include "api/async.h"
#include "api/matrix_names.h"
#include "app/exception_to_user_text.h"
#include "client/archived_chats_watcher.h"
#include "client/client.h"
#include "client/hidden_events.h"
#include "company/telegram/telegram_bridge_status.h"
#include "pages/chat/chat_drafts.h"
#include "pages/chat/chat_read_state.h"
#include "pages/chat_list/chat_list_texts.h"
#include "pages/chat_list/chat_unread_badge.h"
#include "room/event_texts.h"
#include "room/room.h"
#include "room/room_kinds.h"
#include "services/app_setting.h"
#include "services/event_date_texts.h"
#include "services/l10n.h"
#include "services/message_search_engine.h"
#include "services/settings_store.h"

#include <QJsonArray>
#include <QVariantMap>

#include <cmath>

namespace zv {

namespace {

// Room tags arrive as account data of a joined room, so only the join section is searched. A room
// without account data counts as one with an empty list.
bool carriesTagChange(const SyncUpdate &update) {
    if (!update.rooms || !update.rooms->join) {
        return false;
    }
    for (const JoinedRoomUpdate &room : *update.rooms->join) {
        for (const BasicEvent &event : room.accountData.value_or(QList<BasicEvent>())) {
            if (event.type == eventType::tag) {
                return true;
            }
        }
    }
    return false;
}

// Global account data a row shows something of.
bool carriesRowAccountData(const SyncUpdate &update) {
    return update.accountData &&
           std::any_of(
               update.accountData->cbegin(), update.accountData->cend(),
               [](const BasicEvent &event) { return accountDataDrawsChatRows(event.type); });
}

// Global account data a row shows something of, to-device events, or any joined, invited or
// left room.
bool redrawsList(const SyncUpdate &update) {
    if (carriesRowAccountData(update) || (update.toDevice && !update.toDevice->isEmpty())) {
        return true;
    }
    if (!update.rooms) {
        return false;
    }
    return (update.rooms->join && !update.rooms->join->isEmpty()) ||
           (update.rooms->invite && !update.rooms->invite->isEmpty()) ||
           (update.rooms->leave && !update.rooms->leave->isEmpty());
}

// Matches the exact event id, first in the global receipts and then in those of the main thread,
// if there are any. The user's own receipt is skipped, since it does not show that somebody else
// has read the message.
bool readByOthers(const Room &room, const QString &eventId, const QString &ownId) {
    const auto named = [&](const ReceiptsOfThread &receipts) {
        for (auto it = receipts.others.cbegin(); it != receipts.others.cend(); ++it) {
            if (it.key() != ownId && it->eventId == eventId) {
                return true;
            }
        }
        return false;
    };
    return named(room.receiptState().global) ||
           (room.receiptState().mainThread && named(*room.receiptState().mainThread));
}

// User-defined tags carry the prefix "u.", which is cut from the label: "u.work" is shown as
// "work". A tag without the prefix is shown whole.
QString tagFolderName(const QString &tag) {
    return tag.startsWith(QLatin1String("u.")) ? tag.mid(2) : tag;
}

} // namespace

ChatListController::ChatListController(ChatListEnvironment environment, QObject *parent)
    : PageState(parent)
    , environment_(std::move(environment))
    , messageSearch_(new MessageSearchEngine(MessageSearchTuning(), this))
    , contacts_(environment_.contacts) {
    holdTimer(pause_);
    holdTimer(messageSearchTimer_);
    holdTimer(userSearchTimer_);
    model_.setOnSenderDrawn([this](const QString &roomId, const QString &userId) {
        lookUpDrawnSender(roomId, userId);
    });
    // The loading line shows in the Telegram folder only.
    connect(this, &ChatListController::folderChanged, this, &ChatListController::telegramChanged);
    // Message results are rows of the list, so they need a rebuild, but only while search mode
    // shows them.
    connect(messageSearch_, &MessageSearchEngine::changed, this, [this] {
        emit messageSearchChanged();
        if (state_.searchActive) {
            rebuild();
        }
    });
    // A draft typed in a chat shows in its row while the list stays open.
    connect(&DraftChanges::instance(), &DraftChanges::draftChanged, this,
            [this](const QString &userId, const QString &roomId) {
                if (client_ && client_->userID() == userId) {
                    // Only the cached draft text is out of date. The room need not be marked
                    // dirty, because rowWithDraft lays the draft over a copy of the cached row.
                    draftPreviews_.remove(roomId);
                    scheduleRebuild();
                }
            });
}

ChatListController::~ChatListController() {
    dispose();
}

void ChatListController::release() {
    // The pointer is emptied before close() runs, so that whatever close() sets off finds no open
    // actions here.
    if (ChatListItemActions *open = openItemActions_) {
        openItemActions_.clear();
        open->close();
    }
    syncSubscription_.cancel();
    statusSubscription_.cancel();
    loginSubscription_.cancel();
    disconnect(joiningConnection_);
    disconnect(hiddenEventsConnection_);
    watcher_.clear();
    followTelegramMonitor(nullptr);
    roomWatches_.clear();
    held_.clear();
    resetMessageSearch();
    messageSearch_->dispose();
}

ChatListItemActions *ChatListController::createItemActions(const QString &roomId, QObject *view) {
    auto *actions = new ChatListItemActions(*this, roomId, view ? view : this);
    actions->init();
    return actions;
}

// Keeps at most one set of actions open: opening another closes the one before it. A null argument
// only forgets the current one and does not close it, which suits actions that report their own
// closing.
void ChatListController::setOpenItemActions(ChatListItemActions *actions) {
    if (openItemActions_ == actions) {
        return;
    }
    if (ChatListItemActions *previous = openItemActions_; previous && actions) {
        previous->close();
    }
    openItemActions_ = actions;
}

// Detaches everything tied to the old client, empties what was remembered per room, then attaches
// to the new client and rebuilds. The client is taken from activeClient(), not from the argument.
// Without a client the same path ends in an empty list.
void ChatListController::onActiveClientChanged(const std::shared_ptr<Client> &) {
    std::shared_ptr<Client> client = activeClient();
    syncSubscription_.cancel();
    statusSubscription_.cancel();
    loginSubscription_.cancel();
    disconnect(joiningConnection_);
    disconnect(hiddenEventsConnection_);
    watcher_.clear();
    followTelegramMonitor(nullptr);
    // The pause was started on the old client's clock, and a rebuild that was due concerned the
    // old rooms. Left in place, the pause would hold back the first rebuilds for the new client.
    pause_.reset();
    rebuildDue_ = false;
    firstAnswerApplied_ = false;
    client_ = std::move(client);
    roomWatches_.clear();
    // These are keyed by room id, and two accounts can be in the same room. What was already asked
    // or read for one of them must not count as done for the other.
    heroesKeys_.clear();
    senderLookups_.clear();
    pendingSenderLookups_.clear();
    draftPreviews_.clear();
    invalidateAll();
    lastStatus_.reset();
    if (client_) {
        client_->setSortRoomsBy(&chatListRoomOrder);
        // Colleagues' invitations are joined while the list of the account is shown.
        watcher_ = &ArchivedChatsWatcher::forClient(*client_);
        joiningConnection_ = connect(watcher_, &ArchivedChatsWatcher::joiningChanged, this,
                                     &ChatListController::onJoiningChanged);
        // A message deleted for oneself, here or on another device, leaves its row's preview.
        hiddenEventsConnection_ = connect(&HiddenEvents::of(*client_), &HiddenEvents::changed, this,
                                          [this](const QStringList &roomIds) {
                                              for (const QString &id : roomIds) {
                                                  dirtyRooms_.insert(id);
                                              }
                                              scheduleRebuild();
                                          });
        followTelegramMonitor(environment_.telegramMonitor ? environment_.telegramMonitor(*client_)
                                                           : nullptr);
        // The latest status is read once here because the listener below reports later changes;
        // title() and syncLine() work from this copy.
        lastStatus_ = client_->onSyncStatus.latest();
        syncSubscription_ = client_->onSync.listen(
            this, [this](const SyncUpdate &update) { onSyncUpdate(update); });
        // A start shows the window before the rooms are read from the store: they are
        // listed as soon as they are in, long before the server's first answer.
        loginSubscription_ = client_->onLoginState.listen(this, [this](const LoginState &state) {
            if (state == LoginState::loggedIn) {
                rebuildWhenLoaded();
            }
        });
        // Called directly as well as from the login listener, for a client that had already logged
        // in before the listener was added.
        rebuildWhenLoaded();
        statusSubscription_ =
            client_->onSyncStatus.listen(this, [this](const SyncStatusUpdate &status) {
                lastStatus_ = status;
                emit syncStateChanged();
                // The first sync's update reaches the list before its since-token is stored,
                // so those rows were placeholders; without this the rooms would wait for the
                // next update, which a quiet account sends only when the long poll ends.
                if (status.status == SyncStatus::finished && !rowsSynced_ && client_->prevBatch()) {
                    invalidateAll();
                    rebuild();
                }
            });
    }
    // Done once in the life of the controller. A later change of account keeps the folder the user
    // is in, and rebuild falls back to all chats if its tag does not exist there.
    if (!restored_) {
        restored_ = true;
        restoreFolder();
    }
    emit syncStateChanged();
    rebuild();
}

// Keeps addListener and removeListener paired: the early return stops the same monitor from being
// counted twice, and the old one is released before the new one is taken. Passing null just lets
// go.
void ChatListController::followTelegramMonitor(TelegramBridgeMonitor *monitor) {
    if (telegramMonitor_ == monitor) {
        return;
    }
    disconnect(telegramConnection_);
    if (telegramMonitor_) {
        telegramMonitor_->removeListener();
    }
    telegramMonitor_ = monitor;
    if (monitor) {
        // Connected before addListener(), so that a change which that call sets off is not missed.
        telegramConnection_ = connect(monitor, &TelegramBridgeMonitor::changed, this, [this] {
            emit telegramChanged();
            rebuild();
        });
        monitor->addListener();
    }
    emit telegramChanged();
}

namespace {

// The Telegram chats whose messages are still coming in: a chat in a login's folder (the
// children of its bridge space) while that login loads, one in no folder while anything does.
QSet<QString> loadingTelegramChats(Client &client, const TelegramBridgeMonitor &monitor) {
    QSet<QString> loading;
    if (!monitor.hasPendingLogin()) {
        return loading;
    }
    QHash<QString, QSet<QString>> folders;
    QHash<QString, QStringList> spacesOf;
    for (const std::shared_ptr<Room> &room : client.rooms) {
        if (room->membership() != Membership::join || !isTelegramBridgeSpace(*room)) {
            continue;
        }
        const auto children = room->states().constFind(QStringLiteral("m.space.child"));
        if (children == room->states().constEnd()) {
            continue;
        }
        QSet<QString> &folder = folders[room->id()];
        for (auto it = children->constBegin(); it != children->constEnd(); ++it) {
            // A space child is taken out by emptying its state event, which stays in the room
            // state. Only an entry with a non-empty "via" list is a current child.
            if (!it.value().content().value(QStringLiteral("via")).toArray().isEmpty()) {
                folder.insert(it.key());
                spacesOf[it.key()].append(room->id());
            }
        }
    }
    for (const std::shared_ptr<Room> &room : client.rooms) {
        if (!isTelegramChat(*room)) {
            continue;
        }
        const auto spaces = spacesOf.constFind(room->id());
        // True at once for a chat in no space, since some login is known to be pending here.
        // Otherwise one loading space is enough: a chat in spaces A and B, of which only B is
        // loading, counts as loading.
        bool pending = spaces == spacesOf.constEnd();
        if (!pending) {
            for (const QString &space : *spaces) {
                if (monitor.hasPendingLogin(space, folders.value(space))) {
                    pending = true;
                    break;
                }
            }
        }
        if (pending) {
            loading.insert(room->id());
        }
    }
    return loading;
}

} // namespace

TelegramBridgeMonitor *ChatListController::telegramMonitor() const {
    return telegramMonitor_.data();
}

// Waits for the client's startup loads and then rebuilds from nothing cached, because facts and
// rows made before the loads were in describe half-read rooms. With no loads, or finished ones,
// there is nothing to wait for.
void ChatListController::rebuildWhenLoaded() {
    std::shared_ptr<SharedOperation> loads = client_ ? client_->startupLoads() : nullptr;
    if (!loads || loads->done()) {
        return;
    }
    // The lambda captures nothing and takes all it needs as parameters. Parameters live in the
    // coroutine's own frame, while captures would die with the temporary lambda as soon as the
    // coroutine first suspends.
    runDetached([](QPointer<ChatListController> self, std::shared_ptr<Client> client,
                   std::shared_ptr<SharedOperation> loads) -> QCoro::Task<void> {
        try {
            // A failed load ends the wait just as a finished one does: the rebuild then shows
            // whatever did arrive.
            co_await loads->wait();
        } catch (...) {
        }
        // During the wait the page may have been destroyed or moved to another account, whose list
        // must not be rebuilt on behalf of this one.
        if (self && self->client_ == client) {
            self->invalidateAll();
            self->rebuild();
        }
    }(this, client_, std::move(loads)));
}

// Counts the tags before reading the stored choice, because restoreChatFilter is given both. The
// facts gathered here serve only that count and do not enter factsCache_.
void ChatListController::restoreFolder() {
    const QList<ChatListRoomFacts> facts =
        client_ ? chatListFactsOf(*client_, environment_.isHiddenByPrivacy)
                : QList<ChatListRoomFacts>();
    tagCounts_ = countFolderTags(facts);
    const QString stored = getSetting<QString>(AppSetting::chatFilter, environment_.store);
    state_ = restoreChatFilter(stored, tagCounts_);
    emit folderChanged();
}

// The write runs on its own and nobody waits for it. Without a store the choice lasts only as long
// as the controller.
void ChatListController::storeFolder() {
    if (environment_.store) {
        runDetached(
            setSetting(AppSetting::chatFilter, storedChatFilter(state_), environment_.store));
    }
}

// Sorts an update into three cases: the first server answer makes every room dirty, an update that
// changes no row is dropped, and the others mark the rooms they name. Rows are not touched here;
// the marks are used up by currentFacts in the next rebuild.
void ChatListController::onSyncUpdate(const SyncUpdate &update) {
    // Only a server's answer has a next batch; the client's own updates (history, a failed
    // send) have none. The rooms hold all of the first one once it is handed on.
    if (client_ && !client_->prevBatch() && !update.nextBatch.isEmpty() && !firstAnswerApplied_) {
        firstAnswerApplied_ = true;
        invalidateAll();
        // At once, not after a pause a placeholder rebuild began.
        pause_.reset();
        rebuildDue_ = false;
        scheduleRebuild();
        return;
    }
    if (!carriesTagChange(update) && !redrawsList(update)) {
        return;
    }
    // Global account data ("m.direct", push rules) and to-device keys can change any row.
    if (carriesRowAccountData(update) || (update.toDevice && !update.toDevice->isEmpty())) {
        allDirty_ = true;
    }
    for (const QString &roomId : changedRoomIds(update)) {
        dirtyRooms_.insert(roomId);
    }
    scheduleRebuild();
}

// The first request rebuilds at once and starts a pause; requests during the pause only set
// rebuildDue_. Three requests within one pause thus cost two rebuilds, one immediately and one
// when the pause ends. Without a client there is no clock, so no pause starts and each request
// rebuilds directly.
void ChatListController::scheduleRebuild() {
    if (pause_) {
        rebuildDue_ = true;
        return;
    }
    rebuild();
    if (client_) {
        pause_ = client_->clock().callAfter(rebuildPause, [this] { onPauseEnded(); });
    }
}

// Keeps one subscription per Room object. If a room comes back as a new object under the same id,
// the weak pointer no longer matches and the assignment replaces the old subscription. The handler
// takes the id and not the room, so a watch does not keep a room alive.
void ChatListController::watchRoom(const std::shared_ptr<Room> &room) {
    const auto found = roomWatches_.find(room->id());
    if (found != roomWatches_.end() && found->second.room.lock() == room) {
        return;
    }
    const QString id = room->id();
    roomWatches_[id] = RoomWatch{
        room, room->onUpdate.listen(this, [this, id](const QString &) { onRoomUpdate(id); })};
}

// Compares what the cached row shows with what the room would show now, and marks the room only
// when they differ. This keeps the many updates that change nothing visible from rebuilding the
// list.
void ChatListController::onRoomUpdate(const QString &roomId) {
    // A room already marked will be read afresh by the next rebuild, so comparing it would be
    // wasted work.
    if (!client_ || allDirty_ || dirtyRooms_.contains(roomId)) {
        return;
    }
    const auto row = rowCache_.constFind(roomId);
    const auto facts = factsCache_.constFind(roomId);
    // Without a cached row there is nothing to compare; the row will be made from the room's
    // current state when it is next built.
    if (row == rowCache_.constEnd() || facts == factsCache_.constEnd() || !facts->room) {
        return;
    }
    // Typing that ends, and a member record that arrives after the row was built from a
    // placeholder (the partner's name and picture, as the chat shows them, or the name in the
    // preview); everything else that changes a row comes with a sync update.
    Room &room = *facts->room;
    std::optional<QUrl> avatar = room.avatarUrl();
    const auto samePreview = [&] {
        // chatRow leaves the preview empty while someone types, so comparing it would report a
        // difference on each update. The end of typing is caught by the comparison of the typing
        // text.
        if (!row->typing.isEmpty()) {
            return true;
        }
        const ChatPreview preview = chatPreview(room);
        return preview.text == row->preview && preview.senderName == row->senderName;
    };
    if (typingIndicatorText(room) == row->typing && rowName(*facts) == row->name &&
        (avatar ? avatar->toString() : QString()) == row->avatarUrl && samePreview()) {
        return;
    }
    dirtyRooms_.insert(roomId);
    scheduleRebuild();
}

// A rebuild that was due starts another pause, so a steady stream of updates gives one rebuild per
// pause. A pause without requests ends the chain, and the next request is again served at once.
void ChatListController::onPauseEnded() {
    pause_.reset();
    if (!rebuildDue_) {
        return;
    }
    rebuildDue_ = false;
    rebuild();
    if (client_) {
        pause_ = client_->clock().callAfter(rebuildPause, [this] { onPauseEnded(); });
    }
}

// Offsets of 0 and below count as the top, so pulling the list past its start, say to -12, does
// not switch the state. NaN, from a view without a position yet, does not count as the top.
void ChatListController::setScrollOffset(double offset) {
    const bool top = !std::isnan(offset) && offset <= 0;
    if (top != atTop_) {
        atTop_ = top;
        emit atTopChanged();
    }
}

void ChatListController::setOpenRoomId(const QString &roomId) {
    if (roomId == openRoomId_) {
        return;
    }
    openRoomId_ = roomId;
    emit openRoomIdChanged();
}

// Both checks come before the first assignment, so a call that throws leaves the folder as it was.
// The tag and the linked system are emptied for filters that do not use them, and choosing a
// folder also leaves the archive.
void ChatListController::setActiveFilter(ActiveFilter filter, const QString &tag,
                                         const LinkedSystem *linkedSystem,
                                         std::optional<QString> folderId) {
    if (filter == ActiveFilter::tag && tag.isEmpty()) {
        throw Exception(QStringLiteral("Must set a tag when setting filter to tags!"));
    }
    if (filter == ActiveFilter::bridge && !linkedSystem) {
        throw Exception(QStringLiteral("Must set a bridge when setting filter to bridges!"));
    }
    state_.tag = filter == ActiveFilter::tag ? tag : QString();
    state_.bridgeFolderId = folderId;
    state_.filter = filter;
    state_.showArchived = false;
    state_.bridgeSystem = filter == ActiveFilter::bridge ? linkedSystem : nullptr;
    storeFolder();
    emit folderChanged();
    // The results on screen were found for the folder just left, so they are dropped and the
    // search starts over in the new one.
    if (state_.searchActive) {
        resetMessageSearch();
        scheduleMessageSearch();
    }
    rebuild();
}

void ChatListController::selectFolder(int index) {
    if (index < 0 || index >= folders_.size()) {
        return;
    }
    // A copy, not a reference: setActiveFilter rebuilds the list, and buildFolders may replace
    // folders_ while the tag passed from this entry is still in use.
    const ChatListFolder entry = folders_.at(index);
    switch (entry.filter) {
    case ActiveFilter::tag:
        setActiveFilter(ActiveFilter::tag, entry.tag);
        break;
    case ActiveFilter::bridge:
        // A chip that belongs to one login narrows the folder to that login's id; the general chip
        // passes no id.
        setActiveFilter(ActiveFilter::bridge, {}, &telegramLinkedSystem(),
                        entry.isLogin() ? std::optional<QString>(entry.folderId) : std::nullopt);
        break;
    case ActiveFilter::groups:
    case ActiveFilter::messages:
        setActiveFilter(entry.filter);
        break;
    case ActiveFilter::allChats:
    case ActiveFilter::unread:
        setActiveFilter(ActiveFilter::allChats);
        break;
    }
}

// The filter is kept, so closing the archive returns to the same folder. The choice is not stored,
// so a new start does not open the archive.
void ChatListController::openArchive() {
    state_.showArchived = true;
    emit folderChanged();
    // title() depends on showArchived as well as on the sync state, so its readers have to be told
    // too.
    emit syncStateChanged();
    if (state_.searchActive) {
        // The archived chats are searched now.
        resetMessageSearch();
        scheduleMessageSearch();
    }
    rebuild();
}

// Leaves search mode together with the archive, so the user comes back to the plain folder and not
// to a search begun among archived chats.
void ChatListController::closeArchive() {
    resetMessageSearch();
    clearPeopleSearch();
    state_.showArchived = false;
    state_.searchActive = false;
    searchText_.clear();
    emit folderChanged();
    emit searchChanged();
    emit syncStateChanged();
    rebuild();
}

// Each change of the text drops the earlier people and message results and schedules new searches,
// while chats are filtered by name in the rebuild straight away. searchText_ keeps the text as
// typed; rebuild trims and lowers it for comparing.
void ChatListController::search(const QString &text) {
    clearPeopleSearch();
    if (text.trimmed().isEmpty()) {
        resetMessageSearch();
        // Leaves search mode; the field keeps its focus.
        const bool changed = state_.searchActive || !searchText_.isEmpty();
        state_.searchActive = false;
        searchText_.clear();
        if (changed) {
            emit searchChanged();
            rebuild();
        }
        return;
    }
    state_.searchActive = true;
    searchText_ = text;
    resetMessageSearch();
    scheduleMessageSearch();
    schedulePeopleSearch();
    emit searchChanged();
    rebuild();
}

// Enters search mode before anything is typed: with an empty query rebuild filters out no chat and
// only adds the section header.
void ChatListController::startSearch() {
    state_.searchActive = true;
    emit searchChanged();
    rebuild();
}

void ChatListController::cancelSearch() {
    resetMessageSearch();
    clearPeopleSearch();
    state_.searchActive = false;
    searchText_.clear();
    emit searchChanged();
    rebuild();
}

// Returns true when there is nothing to close here and the caller may handle the step back. The
// archive is tested first, and since closeArchive also ends a search, one step back leaves both.
bool ChatListController::handleBack() {
    if (state_.showArchived) {
        closeArchive();
        return false;
    }
    if (state_.searchActive) {
        cancelSearch();
        return false;
    }
    return true;
}

void ChatListController::activateRow(int row) {
    if (row < 0 || row >= model_.rows().size()) {
        return;
    }
    const ChatListRow &entry = model_.rows().at(row);
    switch (entry.kind) {
    case ChatListRow::Kind::chat:
        openChat(entry.roomId);
        break;
    case ChatListRow::Kind::archivedChats:
        openArchive();
        break;
    case ChatListRow::Kind::savedMessages:
        openSavedMessages();
        break;
    case ChatListRow::Kind::messageResult:
        openMessageResult(entry.roomId, entry.eventId);
        break;
    case ChatListRow::Kind::person:
        runDetached(openPerson(entry.partnerId));
        break;
    case ChatListRow::Kind::userLookup:
        emit contactSheetRequested(entry.name);
        break;
    // Section headers, placeholders and the empty-list row do nothing when activated.
    default:
        break;
    }
}

// Looks the room up again by id, because the tapped row may be older than the room's state. Hidden
// service rooms, spaces and rooms already left are ignored without a word, an invitation is joined
// first, and a ban is explained to the user.
void ChatListController::openChat(const QString &roomId) {
    if (!client_) {
        return;
    }
    std::shared_ptr<Room> room = client_->getRoomById(roomId);
    if (!room || room->isHiddenServiceRoom() || isSpace(*room) ||
        room->membership() == Membership::leave) {
        return;
    }
    if (room->membership() == Membership::invite) {
        runDetached(joinAndOpen(room));
        return;
    }
    if (room->membership() == Membership::ban) {
        if (environment_.showMessage) {
            environment_.showMessage(qtTrId("chatListBanned"));
        }
        return;
    }
    if (environment_.go) {
        environment_.go(QStringLiteral("/rooms/") + roomId);
    }
}

// Goes through openChat so that an invitation joined in the meantime, for instance by the watcher,
// simply opens.
void ChatListController::acceptInvite(const QString &roomId) {
    openChat(roomId);
}

void ChatListController::declineInvite(const QString &roomId) {
    std::shared_ptr<Room> room = client_ ? client_->getRoomById(roomId) : nullptr;
    // decline() calls leave(). Without this check, a late tap on a row whose invitation has since
    // been accepted would take the user out of the chat.
    if (room && room->membership() == Membership::invite) {
        runDetached(decline(std::move(room)));
    }
}

QCoro::Task<void> ChatListController::decline(std::shared_ptr<Room> room) {
    QPointer<ChatListController> self(this);
    bool declined = false;
    try {
        co_await room->leave();
        declined = true;
    } catch (const std::exception &e) {
        Logger::instance().warning(QStringLiteral("Unable to decline the invitation"), e);
    }
    // The controller may be gone after the wait, so self is tested before environment_, a member,
    // is read.
    if (self && !declined && environment_.showMessage) {
        environment_.showMessage(qtTrId("actionFailed"));
    }
}

// The row's joining mark comes from the watcher and not from the room, so a sync update cannot be
// relied on to refresh it. The room is marked here instead.
void ChatListController::onJoiningChanged(const QString &roomId) {
    dirtyRooms_.insert(roomId);
    scheduleRebuild();
}

// Joins an invitation and opens the chat once the room is joined. A colleague's invitation goes
// through the watcher, others through the room itself. Both ways end in one place, which shows the
// failure or navigates.
QCoro::Task<void> ChatListController::joinAndOpen(std::shared_ptr<Room> room) {
    QPointer<ChatListController> self(this);
    // client_ can change while this waits; the copy keeps the client that owns the invitation
    // alive and in use to the end.
    std::shared_ptr<Client> client = client_;
    const QString roomId = room->id();
    std::exception_ptr failure;
    try {
        if (isColleagueInvite(*room)) {
            // Shares the join the watcher may have running already. That one began before the
            // user asked, so its refusal may be out of date: it then gets one attempt of its own.
            ArchivedChatsWatcher &watcher = ArchivedChatsWatcher::forClient(*client);
            const bool sharedEarlierJoin = watcher.isJoining(roomId);
            bool sharedJoinFailed = false;
            try {
                co_await watcher.joinInvite(room);
            } catch (const std::exception &) {
                // Only a failed join that was already running earns a second attempt, and only
                // while the invitation still stands. A failure of the user's own attempt goes on
                // to the outer handler and is shown.
                if (!sharedEarlierJoin || room->membership() != Membership::invite) {
                    throw;
                }
                // C++ does not allow co_await inside a catch block, so the failure is noted here
                // and the second attempt is made after it.
                sharedJoinFailed = true;
            }
            if (sharedJoinFailed) {
                if (!self || watcher.disposed()) {
                    co_return;
                }
                co_await watcher.joinInvite(room);
            }
        } else {
            // Begun before join() is sent, so that a sync update bringing the joined room cannot
            // slip past between the two. It is awaited only if the room does not count as joined
            // yet when join() returns.
            auto waitForJoin = client->waitForRoomInSync(roomId, true);
            co_await room->join();
            if (room->membership() != Membership::join) {
                co_await std::move(waitForJoin);
            }
        }
    } catch (const std::exception &e) {
        Logger::instance().warning(QStringLiteral("Unable to join chat"), e);
        failure = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    if (failure) {
        // The invitation stays unless the server refused it for good; the user learns why.
        if (environment_.showMessage) {
            environment_.showMessage(exceptionToUserText(failure, ExceptionContext::joinRoom));
        }
        co_return;
    }
    if (environment_.go) {
        environment_.go(QStringLiteral("/rooms/") + roomId);
    }
}

// Makes the chips in a fixed order (all chats, Telegram, direct, groups, then tags) with their
// unread counts. Tag chips come from tagCounts_, so rebuild refreshes that first.
void ChatListController::buildFolders(const QList<ChatListRoomFacts> &facts) {
    QList<ChatListFolder> entries;
    const auto entry = [&](const QString &label, ActiveFilter filter, const QString &tag,
                           bool selected,
                           const std::function<bool(const ChatListRoomFacts &)> &admits) {
        // While the archive is open no chip is shown as selected, although state_ still holds the
        // folder to return to.
        ChatListFolder folder{filter, tag, label, selected && !state_.showArchived};
        for (const ChatListRoomFacts &room : facts) {
            // Counts chats, not messages: a chat with 5 notifications adds 1, as does one marked
            // unread by hand or an open invitation.
            if (!room.hiddenService && !room.space &&
                (room.notificationCount > 0 || room.markedUnread || room.invite) && admits(room)) {
                ++folder.unread;
                // Can only turn from true to false here: a single counted chat that notifies, or
                // one without its room at hand, makes the whole badge loud. Two muted chats and
                // one that notifies give false.
                folder.unreadQuiet = folder.unreadQuiet && room.room &&
                                     room.room->pushRuleState() != PushRuleState::notify;
            }
        }
        // A chip with nothing unread passes through the loop unchanged, so quiet is switched off
        // for it here.
        folder.unreadQuiet = folder.unreadQuiet && folder.unread > 0;
        entries.append(folder);
    };
    // Tests rooms against a copy of the state that is turned to the chip's own filter and out of
    // search. Otherwise a chip would count by the folder or search now on screen.
    const auto fixed = [this](ActiveFilter filter) {
        return [this, filter](const ChatListRoomFacts &room) {
            ChatListFolderState folder = state_;
            folder.filter = filter;
            folder.searchActive = false;
            return folderAdmits(folder, filter, room);
        };
    };
    entry(qtTrId("chatListAllChats"), ActiveFilter::allChats, {},
          state_.filter == ActiveFilter::allChats, fixed(ActiveFilter::allChats));
    appendTelegramFolders(entries, facts);
    entry(qtTrId("chatListDirect"), ActiveFilter::messages, {},
          state_.filter == ActiveFilter::messages, fixed(ActiveFilter::messages));
    entry(qtTrId("chatListGroups"), ActiveFilter::groups, {}, state_.filter == ActiveFilter::groups,
          fixed(ActiveFilter::groups));
    for (const QString &tag : tagCounts_.order) {
        entry(tagFolderName(tag), ActiveFilter::tag, tag,
              state_.filter == ActiveFilter::tag && state_.tag == tag,
              [tag](const ChatListRoomFacts &room) {
                  return room.tags.contains(tag) &&
                         isVisibleInChatList(room, ChatListLocation::folder);
              });
    }
    // Compared first, so that a rebuild which leaves the chips alike does not make the view lay
    // them out again.
    if (entries != folders_) {
        folders_ = entries;
        emit foldersChanged();
    }
}

QString ChatListController::title() const {
    if (state_.showArchived) {
        return qtTrId("chatListArchivedChats");
    }
    // Once a sync has been stored the plain title stays, and ordinary syncing no longer shows in
    // it; only an error brings the sync line back. Before that, the title changes as soon as a
    // first status is known.
    if (client_ && client_->prevBatch() && !syncError()) {
        return qtTrId("chatListTitle");
    }
    if (!lastStatus_) {
        return qtTrId("chatListTitle");
    }
    return syncLine();
}

QString ChatListController::syncLine() const {
    const SyncStatusUpdate status = lastStatus_.value_or(SyncStatusUpdate());
    switch (status.status) {
    case SyncStatus::waitingForResponse:
        return qtTrId("chatListWaitingForServer");
    case SyncStatus::error: {
        std::exception_ptr error = status.error ? status.error->exception : std::exception_ptr();
        // A status may report an error without an exception. An empty one takes its place, so that
        // exceptionToUserText still has something to turn into text.
        if (!error) {
            error = std::make_exception_ptr(Exception(QString()));
        }
        return exceptionToUserText(error);
    }
    case SyncStatus::processing:
    case SyncStatus::cleaningUp:
    case SyncStatus::finished:
        if (status.progress) {
            // Progress is a fraction shown as a rounded percentage: 0.426 gives 42.6 and is shown
            // as 43.
            return qtTrId("chatListSynchronizingProgress")
                .arg(QString::number(std::lround(*status.progress * 100)));
        }
        return qtTrId("chatListSynchronizing");
    }
    return {};
}

bool ChatListController::syncError() const {
    return lastStatus_ && lastStatus_->status == SyncStatus::error;
}

bool ChatListController::syncLineVisible() const {
    // What the store holds from an earlier sync is ready to show: the line is up only while
    // there is nothing to show yet or the server cannot be reached.
    return !client_ || !client_->prevBatch() || syncError();
}

// A value of -1 tells the view that no progress is known, which differs from a progress of 0.
double ChatListController::syncProgress() const {
    return lastStatus_ && lastStatus_->progress ? *lastStatus_->progress : -1.0;
}

// Shared by chatRow and onRoomUpdate, so that the cached and the current name are made in the same
// way and differ only when the name really changed. The facts must hold a room unless they are
// those of the saved messages.
QString ChatListController::rowName(const ChatListRoomFacts &facts) {
    return facts.savedMessages ? qtTrId("chatListSavedMessages")
                               : facts.room->displayName(AppEventLocalizations());
}

// Builds the row from the room alone, without the draft, which rowWithDraft adds later on a copy.
// The result goes into rowCache_, so whatever is read here must mark the room dirty when it
// changes.
ChatListRow ChatListController::chatRow(const ChatListRoomFacts &facts) const {
    Room &room = *facts.room;
    ChatListRow row;
    row.kind = ChatListRow::Kind::chat;
    row.key = QStringLiteral("chat_list_item_") + facts.id;
    row.roomId = facts.id;
    row.savedMessages = facts.savedMessages;
    row.developers = facts.developers;
    row.service = room.isServiceRoom();
    // The saved messages can have a partner too, but they are not shown as a conversation with a
    // person.
    row.direct = facts.hasPartner && !facts.savedMessages;
    row.invite = facts.invite;
    row.joining = facts.invite && watcher_ && watcher_->isJoining(facts.id);
    row.linked = facts.linkedSystem != nullptr;
    row.channel = facts.linkedSystem == &telegramLinkedSystem() &&
                  facts.bridgedKind == BridgeRoomKind::channel;
    row.name = rowName(facts);
    if (const std::optional<QUrl> avatar = room.avatarUrl()) {
        row.avatarUrl = avatar->toString();
    }
    if (row.direct) {
        row.partnerId = room.directChatPartnerId().value_or(QString());
    }
    if (const std::optional<ActiveCallSummary> call = activeCallSummary(room, client_.get())) {
        // A call that is found counts at least one participant, even when the summary still says
        // 0.
        row.callParticipants = std::max(1, call->participants);
        row.callVideo = call->video;
    }
    const ChatUnreadBadge badge = chatUnreadBadgeOf(room);
    row.muted = badge.muted;
    row.typing = typingIndicatorText(room);
    const QString ownId = client_ && client_->userID() ? *client_->userID() : QString();
    const QDateTime now = client_ ? client_->clock().now() : QDateTime::currentDateTimeUtc();
    // The tick and the time follow the event the preview shows, not a last event that the
    // timeline hides (a profile change, a message the user deleted for himself).
    const std::optional<Event> shown = lastDisplayableEvent(room);
    // An invitation gets neither tick nor time.
    if (!facts.invite) {
        if (shown && shown->sender == ownId) {
            switch (shown->status) {
            case EventStatus::error:
                row.tick = ChatListRow::Tick::error;
                break;
            case EventStatus::sending:
                row.tick = ChatListRow::Tick::sending;
                break;
            default:
                row.tick = readByOthers(room, shown->eventId, ownId) ? ChatListRow::Tick::double_
                                                                     : ChatListRow::Tick::single;
            }
        }
        // There are three outcomes: the time of the event shown; the room's latest time when it
        // has no last event at all; and no time when there is a last event but the timeline hides
        // it.
        if (shown) {
            row.time = formatEventDate(shown->originServerTs, now);
        } else if (!room.lastEvent()) {
            row.time = formatEventDate(room.latestEventTime(), now);
        }
    }
    // While someone types, the preview fields keep their defaults; onRoomUpdate relies on this
    // when it skips comparing them.
    if (row.typing.isEmpty()) {
        const ChatPreview preview = chatPreview(room, shown);
        row.preview = preview.text;
        row.previewEmpty = preview.empty;
        row.senderName = preview.senderName;
        row.senderToLookUp = preview.missingSender;
        row.previewRedacted = preview.redacted;
        row.thread = preview.thread;
    }
    row.unreadCount = badge.count;
    row.unreadMark = badge.dot;
    row.mention = room.highlightCount() > 0;
    // The pin of a favourite gives way to an unread badge, while the developers' chat keeps its
    // pin in any case.
    row.pinnedMark = facts.developers || (facts.favourite && !badge.shown());
    return row;
}

// Only sets the mark; the caches are emptied by currentFacts, so a rebuild has to follow. Marks on
// single rooms are dropped because the general one covers them.
void ChatListController::invalidateAll() {
    allDirty_ = true;
    dirtyRooms_.clear();
}

// Brings the caches up to date and returns the facts of all rooms in the order of client_->rooms.
// It needs a client. Of the rows it only discards those that are out of date; cachedRow makes the
// new ones when asked.
QList<ChatListRoomFacts> ChatListController::currentFacts() {
    const QDate today = client_->clock().now().toLocalTime().date();
    const QString locale = L10n::instance().localeName();
    if (today != cacheDay_ || locale != cacheLocale_) {
        // Every row's texts change: none of the old ones may stand in.
        staleRows_.clear();
        rowCache_.clear();
    }
    if (allDirty_ || today != cacheDay_ || locale != cacheLocale_) {
        factsCache_.clear();
        // The old rows move to staleRows_, where cachedRow may show them until their turn to be
        // rebuilt comes. After a change of day or language rowCache_ is already empty at this
        // point, so nothing outdated is kept.
        staleRows_.insert(rowCache_);
        rowCache_.clear();
        dirtyRooms_.clear();
        allDirty_ = false;
        cacheDay_ = today;
        cacheLocale_ = locale;
    }
    for (const QString &id : std::as_const(dirtyRooms_)) {
        factsCache_.remove(id);
        const auto row = rowCache_.constFind(id);
        if (row != rowCache_.constEnd()) {
            staleRows_.insert(id, *row);
            rowCache_.erase(row);
        }
    }
    dirtyRooms_.clear();
    // The rooms no update touched keep their facts; the others leave a place to fill.
    QList<ChatListRoomFacts> facts;
    facts.reserve(client_->rooms.size());
    QList<std::shared_ptr<Room>> missing;
    QList<qsizetype> missingAt;
    for (const std::shared_ptr<Room> &room : client_->rooms) {
        const auto cached = factsCache_.constFind(room->id());
        // The pointer is compared as well as the id: a room can return as a new object, and facts
        // that point to the old one would describe a room no longer in use.
        if (cached == factsCache_.constEnd() || cached->room != room) {
            missing.append(room);
            missingAt.append(facts.size());
            facts.append(ChatListRoomFacts());
        } else {
            facts.append(*cached);
        }
    }
    for (const std::shared_ptr<Room> &room : std::as_const(missing)) {
        // Rows of dirty rooms are gone by now; this also removes the row of a room whose object
        // was replaced without a mark.
        rowCache_.remove(room->id());
        watchRoom(room);
    }
    // With 10 rooms, 6 missing ones take the single pass and 5 are read one by one. The single
    // pass replaces the whole list, so the empty places left above need no filling.
    if (missing.size() > client_->rooms.size() / 2) {
        // Most rooms are new: one pass with the shared "m.direct" lookup.
        facts = chatListFactsOf(*client_, environment_.isHiddenByPrivacy);
        for (const ChatListRoomFacts &fresh : std::as_const(facts)) {
            factsCache_.insert(fresh.id, fresh);
        }
    } else {
        for (qsizetype i = 0; i < missing.size(); ++i) {
            ChatListRoomFacts fresh =
                chatListFactsOf(missing.at(i), environment_.isHiddenByPrivacy);
            factsCache_.insert(fresh.id, fresh);
            // Each fresh entry goes into the place kept for it, which preserves the order of the
            // client's rooms.
            facts[missingAt.at(i)] = std::move(fresh);
        }
    }
    for (ChatListRoomFacts &room : facts) {
        // A colleague's invitation that could not be joined by itself waits for the user.
        if (room.colleagueInvite && watcher_ && watcher_->joinFailed(room.id)) {
            room.colleagueInvite = false;
        }
    }
    // Each listed room has one watch, so a surplus means that rooms have gone. Comparing sizes
    // first saves building the id set in the usual case.
    if (roomWatches_.size() > static_cast<size_t>(client_->rooms.size())) {
        QSet<QString> ids;
        for (const std::shared_ptr<Room> &room : client_->rooms) {
            ids.insert(room->id());
        }
        std::erase_if(roomWatches_,
                      [&ids](const auto &entry) { return !ids.contains(entry.first); });
        staleRows_.removeIf([&ids](const auto &entry) { return !ids.contains(entry.key()); });
    }
    return facts;
}

// Gives the cached row, or builds it within the budget of this rebuild. With a budget of 2 and
// five stale rows, the first two asked for are rebuilt, three are shown as they were, and later
// frames catch up. A room without an old row is built regardless, so the budget can fall below 0.
// The reference points into a hash and must be copied before the next call.
const ChatListRow &ChatListController::cachedRow(const ChatListRoomFacts &facts) {
    auto it = rowCache_.find(facts.id);
    if (it != rowCache_.end()) {
        return *it;
    }
    const auto stale = staleRows_.constFind(facts.id);
    if (stale != staleRows_.constEnd()) {
        if (freshRowBudget_ <= 0) {
            // Tells continueWithStaleRows that another rebuild is needed to replace what is shown
            // now.
            staleRowsShown_ = true;
            return *stale;
        }
        staleRows_.erase(stale);
    }
    --freshRowBudget_;
    loadHeroesWhenDue(facts);
    it = rowCache_.insert(facts.id, chatRow(facts));
    return *it;
}

// Asks for one more rebuild after the frame, which repeats until no stale row was shown. Spreading
// the work keeps a large list from blocking the view, and continuationDue_ stops several requests
// from piling up.
void ChatListController::continueWithStaleRows() {
    if (!staleRowsShown_ || continuationDue_) {
        return;
    }
    continuationDue_ = true;
    afterFrame([this] {
        continuationDue_ = false;
        rebuild();
    });
}

// Loads the members that give an unnamed room its display name, and does so again only when
// something in the key has changed. Without the key, the rebuild after each load would start the
// next load and never come to rest.
void ChatListController::loadHeroesWhenDue(const ChatListRoomFacts &facts) {
    Room &room = *facts.room;
    const QString key =
        QString::number(quintptr(facts.room.get())) + QLatin1Char('|') + room.name() +
        QLatin1Char('|') + toText(room.membership()) + QLatin1Char('|') +
        QString::number(room.summary().heroes ? room.summary().heroes->size() : -1) +
        QLatin1Char('|') + room.directChatPartnerId().value_or(QString());
    if (heroesKeys_.value(facts.id) == key) {
        return;
    }
    heroesKeys_.insert(facts.id, key);
    // A room with a name of its own does not need its members for a title.
    if (room.name().isEmpty()) {
        runDetached(loadHeroes(facts.room));
    }
}

void ChatListController::lookUpDrawnSender(const QString &roomId, const QString &userId) {
    // Once per room and sender: a row drawn again, or one whose sender has no member
    // anywhere, asks nothing more.
    const QString key = roomId + QLatin1Char('|') + userId;
    if (!client_ || senderLookups_.contains(key)) {
        return;
    }
    senderLookups_.insert(key);
    pendingSenderLookups_.append({roomId, userId});
    // Only the first entry queues the call; those added before it runs join the same batch.
    if (pendingSenderLookups_.size() == 1) {
        // Out of the view's read, which must not start work that changes the rows.
        QMetaObject::invokeMethod(this, &ChatListController::startSenderLookups,
                                  Qt::QueuedConnection);
    }
}

void ChatListController::startSenderLookups() {
    // The list is emptied before the loop, so a look-up added while it runs counts as the first of
    // a new batch and queues its own call.
    const QList<std::pair<QString, QString>> pending = std::exchange(pendingSenderLookups_, {});
    for (const auto &[roomId, userId] : pending) {
        if (std::shared_ptr<Room> room = client_ ? client_->getRoomById(roomId) : nullptr) {
            // The member's arrival updates the room, which redraws the row (onRoomUpdate).
            runDetached([](std::shared_ptr<Room> room, QString userId) -> QCoro::Task<void> {
                co_await room->requestMember(userId, true);
            }(std::move(room), userId));
        }
    }
}

QCoro::Task<void> ChatListController::loadHeroes(std::shared_ptr<Room> room) {
    QPointer<ChatListController> self(this);
    co_await room->loadHeroes();
    // The names the members brought show in the room's next row, when they change it.
    if (self && client_ && client_->getRoomById(room->id()) == room) {
        onRoomUpdate(room->id());
    }
}

// Remembers the absence of a draft as well, so a room without one is not read from the store at
// each rebuild. It needs a client for the user id, and the reference holds only until
// draftPreviews_ changes again.
const std::optional<QString> &ChatListController::draftPreview(const QString &roomId) {
    const quint64 generation = environment_.store ? environment_.store->generation() : 0;
    if (generation != draftsGeneration_) {
        // Something else wrote to the settings (a draft of an older version, say).
        draftPreviews_.clear();
        draftsGeneration_ = generation;
    }
    auto found = draftPreviews_.find(roomId);
    if (found == draftPreviews_.end()) {
        found = draftPreviews_.insert(
            roomId,
            readDraftPreview(environment_.store, client_->userID().value_or(QString()), roomId));
    }
    return *found;
}

// Works on a copy, so the cached row keeps its real preview and tick, and a draft can appear or
// vanish without the row being rebuilt.
ChatListRow ChatListController::rowWithDraft(const ChatListRoomFacts &facts) {
    ChatListRow row = cachedRow(facts);
    if (row.previewEmpty && telegramLoadingChats_.contains(facts.id)) {
        // The bridge is still bringing in this chat's messages.
        row.preview = qtTrId("loading");
    }
    const std::optional<QString> &draft = draftPreview(facts.id);
    if (draft) {
        // A draft hides the send status and the preview; someone typing covers the draft.
        row.tick = facts.invite ? row.tick : ChatListRow::Tick::none;
        if (row.typing.isEmpty()) {
            row.draft = *draft;
            row.preview.clear();
            row.senderName.clear();
            // With the draft on show no sender is drawn, so there is none whose name has to be
            // looked up.
            row.senderToLookUp.clear();
            row.previewRedacted = false;
        }
    }
    return row;
}

// Rebuilds rows and chips in one pass. The order of appending is the order on screen: developers,
// archive, saved messages, search header, empty notice, favourites, other chats, people and
// message results. Without a client it empties all of them.
void ChatListController::rebuild() {
    QList<ChatListRow> rows;
    telegramLoadingChats_ = client_ && telegramMonitor_
                                ? loadingTelegramChats(*client_, *telegramMonitor_)
                                : QSet<QString>();
    if (!client_) {
        // The model and the chips are emptied explicitly, or the rooms of an account just signed
        // out would stay on screen.
        refreshTelegramState({});
        buildTelegramChips({});
        model_.setRows(rows);
        buildFolders({});
        emit rebuilt();
        return;
    }
    freshRowBudget_ = freshRowsPerRebuild;
    staleRowsShown_ = false;
    // A continuation dropped with an older generation of the page must not block the next.
    continuationDue_ = false;
    const QList<ChatListRoomFacts> facts = currentFacts();
    refreshTelegramState(facts);
    buildTelegramChips(facts);
    const FolderTagCounts tags = countFolderTags(facts);
    tagCounts_ = tags;
    if (state_.filter == ActiveFilter::tag && !tagCounts_.contains(state_.tag)) {
        // The folder's last room lost the tag; the stored choice stays for later.
        state_.filter = ActiveFilter::allChats;
        state_.tag.clear();
        emit folderChanged();
    }
    if (client_->prevBatch()) {
        // Stored: a session cleared later starts from placeholders again.
        firstAnswerApplied_ = false;
    }
    // Until the first answer is in, the rooms cannot be told apart from an empty account, so
    // placeholders are shown instead of chats or an empty notice.
    const bool synced = client_->prevBatch().has_value() || firstAnswerApplied_;
    rowsSynced_ = synced;
    const QString query = searchText_.trimmed().toLower();
    ChatListRooms chats;
    for (const ChatListRoomFacts *room : visibleChats(state_, facts)) {
        // Goes through cachedRow, so the first chats in the order of visibleChats are the first to
        // use the budget for fresh rows. The name is compared in lower case: a query of " Ann " is
        // cut to "ann" and finds "Joanna".
        const QString name = cachedRow(*room).name;
        if (query.isEmpty() || name.toLower().contains(query)) {
            chats.append(room);
        }
    }
    const ChatListRooms archived =
        offersArchivedRow(state_) ? archivedChats(state_, facts) : ChatListRooms();
    bool savedInChats = false;
    for (const ChatListRoomFacts *room : chats) {
        savedInChats = savedInChats || room->savedMessages;
    }
    // Stands in for the saved messages until that chat exists, on the main list of all chats only.
    // Waiting for the sync avoids offering it just before the real chat arrives.
    const bool savedDue = offersArchivedRow(state_) && state_.filter == ActiveFilter::allChats &&
                          synced && !savedInChats;

    if (synced) {
        for (const ChatListRoomFacts *room : chats) {
            if (room->developers) {
                rows.append(rowWithDraft(*room));
            }
        }
    }
    if (!archived.isEmpty()) {
        ChatListRow row;
        row.kind = ChatListRow::Kind::archivedChats;
        row.key = QStringLiteral("archived_chats_row");
        row.name = qtTrId("chatListArchivedChats");
        QStringList names;
        int unread = 0;
        for (const ChatListRoomFacts *room : archived) {
            names.append(cachedRow(*room).name);
            // Adds up messages, unlike the chips, which count chats: one chat with 3 notifications
            // and another only marked unread make 4.
            unread += room->notificationCount > 0 ? room->notificationCount
                                                  : (room->markedUnread ? 1 : 0);
        }
        row.subtitle = names.join(QStringLiteral(", "));
        row.unreadCount = unread;
        rows.append(row);
    }
    if (savedDue) {
        ChatListRow row;
        row.kind = ChatListRow::Kind::savedMessages;
        row.key = QStringLiteral("saved_messages_row");
        row.name = qtTrId("chatListSavedMessages");
        row.subtitle = qtTrId("chatListNoMessagesYet");
        row.savedMessages = true;
        rows.append(row);
    }
    if (state_.searchActive) {
        ChatListRow row;
        row.kind = ChatListRow::Kind::sectionHeader;
        row.key = QStringLiteral("chats_section_header");
        row.name = qtTrId("chatListTitle");
        rows.append(row);
    }
    // The notice appears only when nothing else would, so an archive row or the saved messages row
    // is enough to leave it out.
    if (synced && chats.isEmpty() && !state_.searchActive && !savedDue && archived.isEmpty()) {
        bool anyChat = false;
        for (const ChatListRoomFacts &room : facts) {
            anyChat = anyChat || !room.hiddenService;
        }
        ChatListRow row;
        row.kind = ChatListRow::Kind::empty;
        // Loading is tested before the plain Telegram case, because a folder still being filled
        // should not be described as empty.
        if (telegramLoading()) {
            // The folder's chats are still on their way from the bridge.
            row.key = QStringLiteral("telegram_loading_empty");
            row.busy = true;
            row.name = qtTrId("chatListTelegramLoading");
            row.subtitle = telegramChatsFound();
        } else if (telegramFolderActive()) {
            // The Telegram folder's own icon and text, without the hint to message a colleague.
            row.key = QStringLiteral("chat_list_empty");
            row.linked = true;
            row.name = state_.bridgeSystem->emptyFolderText();
        } else {
            row.key = QStringLiteral("chat_list_empty");
            row.name = anyChat ? qtTrId("chatListNoChatsInFolder") : qtTrId("chatListNewChat");
            row.subtitle = qtTrId("chatListMessageAColleague");
        }
        rows.append(row);
    }
    if (!synced) {
        for (int i = 0; i < 4; ++i) {
            ChatListRow row;
            row.kind = ChatListRow::Kind::skeleton;
            row.key = QStringLiteral("chat_list_skeleton_") + QString::number(i);
            // The four placeholders fade downwards with opacities of 1, 0.75, 0.5 and 0.25.
            row.opacity = (4.0 - i) / 4.0;
            rows.append(row);
        }
    } else {
        // The pinned section first, then the others.
        // Dragged to a new place only on the main list.
        const bool reorderable = !state_.searchActive && !state_.showArchived;
        for (const ChatListRoomFacts *room : chats) {
            if (!room->developers && room->favourite && !room->space &&
                (room->join || room->invite)) {
                rows.append(rowWithDraft(*room));
                rows.last().reorderable = reorderable;
            }
        }
        for (const ChatListRoomFacts *room : chats) {
            // The exact opposite of the condition in the loop above, apart from the developers'
            // chat, which was added at the top. Both must change together, or a chat would appear
            // twice or not at all.
            if (!room->developers &&
                !(room->favourite && !room->space && (room->join || room->invite))) {
                rows.append(rowWithDraft(*room));
            }
        }
    }
    appendPeopleRows(rows);
    appendMessageResultRows(rows, !chats.isEmpty());
    model_.setRows(std::move(rows));
    buildFolders(facts);
    // Comes after all calls of cachedRow, since only then is it known whether a stale row was
    // shown.
    continueWithStaleRows();
    emit rebuilt();
}

} // namespace zv
