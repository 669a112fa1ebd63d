/*
 * Holds the state behind one open chat: it loads a timeline, feeds it to the list model and routes
 * keys, menu entries, edits and voice messages to the objects that handle them. The constructor
 * connects these and queues loadTimeline. Timeline callbacks gather in onTimelineUpdate, and
 * applyTimelineUpdate then refreshes rows, unread state and rights together. timeline_, the
 * current client and closed_ can change while a coroutine waits, so coroutines hold a QPointer to
 * the page and test it after resuming. release() ends the waiting, drops the timeline and disposes
 * of the parts.
 */
#include "pages/chat/chat_page_controller.h"

#include "api/async.h"
#include "api/clock.h"
#include "api/logger.h"
#include "api/matrix_id.h"
#include "api/matrix_names.h"
#include "app/alert_dialog.h"
#include "app/app_colors.h"
#include "app/app_router.h"
#include "app/error_reporter.h"
#include "app/exception_to_user_text.h"
#include "app/run_with_loading_dialog.h"
#include "calls/call_view_state.h"
#include "calls/group_call_controller.h"
#include "client/client.h"
#include "client/hidden_events.h"
#include "client/push_rule_evaluator.h"
#include "company/privacy/privacy_rules.h"
#include "encryption/check_member_keys_before_send.h"
#include "media/image_bytes_cache.h"
#include "message_view/message_actions.h"
#include "pages/chat/attach_menu.h"
#include "pages/chat/chat_drafts.h"
#include "pages/chat/chat_read_state.h"
#include "pages/chat/composer_input.h"
#include "pages/chat/emoji_panel_layout.h"
#include "pages/chat/forward_chooser.h"
#include "pages/chat/jump_targets.h"
#include "pages/chat/sheet_layout.h"
#include "pages/chat/timeline_item_flags.h"
#include "room/event_texts.h"
#include "room/mention_capture_room.h"
#include "room/reply_fallback.h"
#include "room/room.h"
#include "room/room_permissions.h"
#include "room/timeline.h"
#include "room/timeline_display.h"
#include "services/app_setting.h"
#include "services/l10n.h"
#include "services/settings_store.h"

#include <QClipboard>
#include <QDateTime>
#include <QGuiApplication>
#include <QJsonArray>
#include <QStandardPaths>
#include <QTextBoundaryFinder>
#include <QTimer>
#include <qcorosignal.h>

#include <algorithm>
#include <chrono>

namespace zv {

namespace {

using namespace std::chrono_literals;

// Compared with "greater than", so a window 1330 wide is not yet extra-wide and one of 1331 is.
constexpr int extraWideWidth = 1330;

// Keeps the reporter alive while its dialog is shown.
QCoro::Task<void> reportThrough(std::shared_ptr<ErrorReporter> reporter, std::exception_ptr error) {
    co_await reporter->onError(error);
}

// The two states in which the server has accepted the message. Replies and edits refer to an event
// by its id on the server, so messages still being sent or failed are refused for both.
bool isSentOrSynced(const Event &event) {
    return event.status == EventStatus::sent || event.status == EventStatus::synced;
}

qint64 originMs(const Event &event) {
    return event.originServerTs.toMSecsSinceEpoch();
}

} // namespace

ChatPageController::ChatPageController(ChatPageEnvironment environment, QString roomId,
                                       QString eventId, QObject *parent)
    : PageState(parent)
    , environment_(std::move(environment))
    , roomId_(std::move(roomId))
    , openEventId_(std::move(eventId))
    , composer_(environment_, roomId_,
                {[this] { return room(); }, [this] { return timeline_; },
                 [this] { return waitUntilLoaded(); }})
    , selection_([this](const QString &eventId) -> std::optional<qint64> {
        // Gives the selection the time of an event by its id, or nothing when the event is not in
        // the loaded timeline. It reads timeline_ at each call and so follows a change of
        // timeline.
        const std::optional<Event> event = findEvent(eventId);
        return event ? std::optional(originMs(*event)) : std::nullopt;
    }) {
    // From here on the clock is not null, which rebuild() relies on when it asks for the time
    // without a test.
    if (!environment_.clock) {
        environment_.clock = Clock::system();
    }
    holdTimer(highlightTimer_.handle);
    holdTimer(holdGuardTimer_.handle);
    // Keeps the room for the time when the client no longer lists it, as after leaving; room()
    // falls back to this one.
    roomHolder_ = environment_.client ? environment_.client->getRoomById(roomId_) : nullptr;
    // The values the view starts with. announceRights compares against them and emits roomChanged
    // only on a difference, so they must be filled before the first timeline update.
    shownRights_ = {hasLeftRoom(), refusal()};
    shownPartnerNotSignedIn_ = partnerNotSignedIn();
    shownPartnerId_ = directChatPartnerId();
    shownName_ = roomName();
    shownAvatarUrl_ = roomAvatarUrl();
    detailsColumnShown_ =
        getSetting<bool>(AppSetting::displayChatDetailsColumn, environment_.store);
    wallpaper_ = new ChatWallpaper(environment_.client.get(), this);
    VoiceRecorder::BackendFactory voiceBackends =
        environment_.voiceRecorders
            ? environment_.voiceRecorders
            : VoiceRecorder::BackendFactory([] { return VoiceRecorder::platformBackend(); });
    // A voice message answers the message the composer replies to, and ends that reply when
    // it is still the same one once the message is sent.
    auto sendVoice = [this](QString path, qint64 durationMs, QList<int> waveform,
                            QString fileName) -> QCoro::Task<void> {
        const std::shared_ptr<Room> current = room();
        if (!current) {
            co_return;
        }
        // The page can go during any of the waits below. The locals live in the coroutine frame,
        // and members are used again only after self has been tested.
        const QPointer<ChatPageController> self(this);
        // Noted before the first wait, so the recording answers the message chosen when sending
        // began, even if the user turns to another one meanwhile.
        const std::optional<Event> replyTarget = composer_.replyTarget();
        // As for a text: identities seen for the first time are pinned before the message
        // goes out to them, and when that fails nothing is sent.
        const bool pinned = co_await pinUnverifiedIdentitiesBeforeSend(current);
        if (!self) {
            co_return;
        }
        if (!pinned) {
            emit self->errorReported(qtTrId("actionFailed"));
            co_return;
        }
        // The recording is read behind the loading dialog, which shows why when it cannot be;
        // a message that cannot go says why in the message bar. The recorder deletes the file.
        std::exception_ptr failure;
        QByteArray bytes;
        if (DialogHost *dialogs = environment_.dialogs; dialogs && environment_.clock) {
            // The dialog receives a reference to the clock, and this copy keeps it alive should
            // the page be destroyed during the wait.
            const std::shared_ptr<Clock> clock = environment_.clock;
            std::function<QCoro::Task<QByteArray>()> read = [path] {
                return readVoiceRecording(path);
            };
            const TaskResult<QByteArray> result =
                co_await runWithLoadingDialog<QByteArray>(*dialogs, *clock, std::move(read));
            if (result.isError()) {
                Logger::instance().warning(QStringLiteral("Unable to read the voice message"),
                                           result.error());
                co_return;
            }
            bytes = result.value().value_or(QByteArray());
        } else {
            try {
                bytes = co_await readVoiceRecording(path);
            } catch (...) {
                failure = std::current_exception();
            }
        }
        // An empty recording ends here without a message. If reading failed, bytes is empty too,
        // but the failure must go on to be reported below.
        if (!self || (!failure && bytes.isEmpty())) {
            co_return;
        }
        // Not entered when reading without a dialog failed, so the error reported below is then
        // the one from reading.
        if (!failure) {
            try {
                co_await sendVoiceMessage(current, std::move(bytes), durationMs,
                                          std::move(waveform), std::move(fileName), replyTarget);
            } catch (...) {
                failure = std::current_exception();
            }
        }
        if (failure) {
            Logger::instance().warning(QStringLiteral("Unable to send the voice message"),
                                       exceptionToUserText(failure));
            if (self) {
                emit self->errorReported(exceptionToUserText(failure));
            }
            co_return;
        }
        if (self && replyTarget && self->composer_.replyTarget() &&
            self->composer_.replyTarget()->eventId == replyTarget->eventId) {
            self->composer_.cancelReply();
        }
    };
    voiceRecorder_ =
        new VoiceRecorder(std::move(voiceBackends), std::move(sendVoice),
                          QStandardPaths::writableLocation(QStandardPaths::TempLocation), this);
    voiceRecorder_->setSettingsStore(environment_.store);
    connect(voiceRecorder_, &VoiceRecorder::alertRequested, this,
            &ChatPageController::showVoiceAlert);
    connect(voiceRecorder_, &VoiceRecorder::failureReported, this,
            &ChatPageController::showVoiceFailure);
    // The upload limit is known by the time the recording is sent; a failed fetch is asked
    // again then.
    connect(voiceRecorder_, &VoiceRecorder::startRequested, this, [this] {
        if (const std::shared_ptr<Client> client = environment_.client) {
            auto fetch = [](std::shared_ptr<Client> client) -> QCoro::Task<void> {
                try {
                    co_await client->getMediaConfig();
                } catch (const std::exception &e) {
                    Logger::instance().info(QStringLiteral("Media configuration not fetched"), e);
                }
            };
            runDetached(fetch(client));
        }
    });
    connect(voiceRecorder_, &VoiceRecorder::microphoneAccessRequested, this,
            &ChatPageController::showMicrophoneSettingsDialog);
    // Restored before the composer's signals are connected, so what restoring emits at once does
    // not reach the slots connected below.
    composer_.restoreDraft();
    connect(&composer_, &ChatComposer::errorReported, this, &ChatPageController::errorReported);
    composerBar_ = new ComposerBarState(environment_.store, this);
    connect(composerBar_, &ComposerBarState::emojiChanged, this,
            &ChatPageController::refreshSuggestions);
    composerBar_->init();
    connect(&composer_, &MentionTextController::changed, this,
            &ChatPageController::refreshSuggestions);
    attachMenu_ = new AttachMenuState(this);
    attachMenu_->init();
    connect(&selection_, &ChatSelection::changed, this,
            [this] { model_.setSelectedIds(selection_.eventIdSet()); });
    // A message text drawn on the pool updates its row alone.
    connect(&messageDisplay_, &MessageDisplay::itemRendered, &model_, &TimelineModel::markRendered);
    messageDisplay_.setDialogActionRunner([this](std::function<QCoro::Task<void>()> action) {
        runDetached(runWithDialogs(QPointer<ChatPageController>(this), environment_.dialogs,
                                   environment_.clock, std::move(action)));
    });
    emojiButton_ = std::make_unique<EmojiButtonState>(
        environment_.clock, EmojiButtonState::Panel{[this] { return emojiPanelShown_; },
                                                    [this](bool shown) {
                                                        // toggleEmojiPanel flips the state, so it may be
                                                        // called only when the wanted state differs;
                                                        // otherwise a request to show an open panel would
                                                        // close it.
                                                        if (shown != emojiPanelShown_) {
                                                            toggleEmojiPanel();
                                                        }
                                                    }});
    // Wherever the page hides the panel (attach menu, Escape chain), the pin goes too.
    connect(this, &ChatPageController::stateChanged, emojiButton_.get(),
            &EmojiButtonState::panelFlagChanged);
    if (const std::shared_ptr<Room> current = room()) {
        QString marker = fullyReadEventId(*current);
        // Without a fully-read marker the latest global receipt tells how far the user has read.
        // If that is missing as well, the marker stays empty.
        if (marker.isEmpty() && current->receiptState().global.latest) {
            marker = current->receiptState().global.latest->eventId;
        }
        unreads_.open(marker, current->highlightCount(), current->notificationCount());
        // The divider is meant for rooms with something unread. In a fully read room
        // unreadMarkerAtOpen_ stays empty, and loadTimeline then neither looks for the marker nor
        // scrolls to it.
        if (lastEventIsUnreadForMe(*current) || current->notificationCount() > 0 ||
            current->isMarkedUnread() || current->highlightCount() > 0) {
            unreadMarkerAtOpen_ = marker;
        }
    }
    watchHeader();
    watchAppBar();
    if (environment_.client) {
        // A message hidden here or on another device leaves the list.
        hiddenEventsConnection_ =
            connect(&HiddenEvents::of(*environment_.client), &HiddenEvents::changed, this,
                    &ChatPageController::onTimelineUpdate);
    }
    std::optional<QString> anchor;
    // Event ids in Matrix begin with "$". For another id the page opens at the newest messages
    // instead of asking the server for an event that cannot exist.
    if (!openEventId_.isEmpty() && isValidMatrixId(openEventId_) && openEventId_.startsWith('$')) {
        anchor = openEventId_;
    }
    // Started from the event loop, so whoever made the page hears its first scroll request.
    const QPointer<ChatPageController> self(this);
    QTimer::singleShot(0, this, [self, anchor] {
        // The page can be released between the constructor and this call; a closed page must not
        // open a timeline.
        if (self && !self->closed_) {
            runDetached(self->loadTimeline(anchor, QStringLiteral("Unable to load timeline")));
        }
    });
}

ChatPageController::~ChatPageController() {
    dispose();
}

// Asks the client at each call, since it may hold another Room object for this id by now. The held
// room serves when the client has none, so the result is null only if neither knows the room.
std::shared_ptr<Room> ChatPageController::room() const {
    if (environment_.client) {
        if (std::shared_ptr<Room> current = environment_.client->getRoomById(roomId_)) {
            return current;
        }
    }
    return roomHolder_;
}

QString ChatPageController::roomName() const {
    const std::shared_ptr<Room> current = room();
    return current ? current->displayName() : roomId_;
}

QString ChatPageController::roomAvatarUrl() const {
    const std::shared_ptr<Room> current = room();
    const std::optional<QUrl> picture = current ? current->avatarUrl() : std::nullopt;
    return picture ? picture->toString() : QString();
}

QString ChatPageController::directChatPartnerId() const {
    const std::shared_ptr<Room> current = room();
    return current ? current->directChatPartnerId().value_or(QString()) : QString();
}

QString ChatPageController::ownUserId() const {
    return environment_.ownUserId();
}

SendRefusal ChatPageController::refusal() const {
    const std::shared_ptr<Room> current = room();
    // A missing room counts as not joined, which makes canSend() false and gives writeRefusal() a
    // text.
    return current ? sendRefusal(*current) : SendRefusal::notJoined;
}

// Two conditions have to hold: the room lets the user post, and the direct-chat partner accepts
// messages, as last answered to loadPartnerPrivacy.
bool ChatPageController::canSend() const {
    return refusal() == SendRefusal::none && partnerAcceptsMessages_;
}

// Asks once per call whether the direct-chat partner takes messages from this user. Without a
// room, a check function or a partner it ends without asking, and partnerAcceptsMessages_ keeps
// its value.
QCoro::Task<void> ChatPageController::loadPartnerPrivacy() {
    const std::shared_ptr<Room> current = room();
    const std::function<QCoro::Task<bool>(const QString &)> check =
        environment_.partnerAcceptsMessages;
    if (!current || !check) {
        co_return;
    }
    const std::optional<QString> partner = directChatPersonOf(*current);
    if (!partner) {
        co_return;
    }
    QPointer<ChatPageController> self(this);
    const QString roomId = roomId_;
    const bool accepts = co_await check(*partner);
    // Drops the answer when the page is gone or shows another room. An answer equal to the known
    // one emits nothing, so the view is not refreshed in vain.
    if (!self || self->roomId_ != roomId || self->partnerAcceptsMessages_ == accepts) {
        co_return;
    }
    self->partnerAcceptsMessages_ = accepts;
    emit self->roomChanged();
}

bool ChatPageController::partnerNotSignedIn() const {
    // Only a direct chat: in a group, one member without devices must not silence the rest.
    const std::shared_ptr<Room> current = room();
    return current && environment_.client && partnerCannotReceive(*environment_.client, *current);
}

// An empty text means that there is nothing to tell the user. The room's own refusal comes first;
// only without one is the partner's privacy named, and after that a partner who is not signed in.
QString ChatPageController::writeRefusal() const {
    switch (refusal()) {
    case SendRefusal::none:
        if (!partnerAcceptsMessages_) {
            const std::shared_ptr<Room> current = room();
            return qtTrId("contactsOnlyMessages").arg(current ? current->displayName() : QString());
        }
        return partnerNotSignedIn() ? qtTrId("partnerNotSignedIn") : QString();
    case SendRefusal::encryptionNotReady:
        return qtTrId("chatEncryptionNotReady");
    case SendRefusal::tombstoned:
        return qtTrId("chatRoomReplaced");
    case SendRefusal::notJoined:
        return qtTrId("chatNotParticipating");
    case SendRefusal::noPower:
        return qtTrId("chatOnlyAdminsCanPost");
    }
    return {};
}

bool ChatPageController::sendOnEnter() const {
    return getSetting<bool>(AppSetting::sendOnEnter, environment_.store);
}

QString ChatPageEnvironment::ownUserId() const {
    // Empty both without a client and for a client that has no user id yet.
    return client ? client->userID().value_or(QString()) : QString();
}

// Loops because a finished load can be followed by a new one: reloadForSendingClient may clear
// loadEnded_ before a waiter resumes, which then waits for the next end. release() also ends the
// waiting, so returning does not prove that a timeline is there.
QCoro::Task<void> ChatPageController::waitUntilLoaded() {
    const QPointer<ChatPageController> self(this);
    while (self && !self->loadEnded_) {
        // Each signal object completes once, so a waiter never hears a second emission
        // after it resumed.
        const std::shared_ptr<detail::CompletionSignal> ended = self->loadEndedSignal_;
        co_await qCoro(ended.get(), &detail::CompletionSignal::completed);
    }
}

void ChatPageController::endLoadWait() {
    // Set before the signal is emitted: waiters resume inside that emission and test the flag
    // straight away.
    loadEnded_ = true;
    // The new object is in place before the old one fires. A waiter that resumes and has to wait
    // again thus picks up the new one and not the one already completed.
    const std::shared_ptr<detail::CompletionSignal> ended =
        std::exchange(loadEndedSignal_, std::make_shared<detail::CompletionSignal>());
    emit ended->completed();
}

// ---- Timeline ----

void ChatPageController::reportFailure(const QString &label, std::exception_ptr error,
                                       const QString &fallbackText) {
    // With dialogs the ErrorReporter takes over, and fallbackText is not used. Only a page without
    // dialogs emits errorReported.
    if (environment_.dialogs) {
        runDetached(
            reportThrough(std::make_shared<ErrorReporter>(*environment_.dialogs, label), error));
        return;
    }
    Logger::instance().error(label, error);
    emit errorReported(fallbackText);
}

// Opens a timeline around eventId, or at the newest messages without one, and puts it in place of
// the old. Waiting comes first: only once the page is known to be alive and open does it swap
// timeline_, rebuild the rows, place the divider and scroll. The wait for loading is ended even if
// no timeline could be opened.
QCoro::Task<void> ChatPageController::loadTimeline(std::optional<QString> eventId,
                                                   QString failureLabel, bool scrollToAnchor) {
    const QPointer<ChatPageController> self(this);
    startReadMarkerHoldGuard();
    std::shared_ptr<Room> current = room();
    std::shared_ptr<Timeline> opened;
    std::exception_ptr failure;
    if (current) {
        const TimelineCallbacks callbacks = timelineCallbacks();
        const Timeline::IndexCallback &onChange = callbacks.onChange;
        const Timeline::IndexCallback &onInsert = callbacks.onInsert;
        const Timeline::UpdateCallback &onUpdate = callbacks.onUpdate;
        try {
            opened = co_await current->openTimeline(30, eventId, onChange, onInsert, onUpdate);
        } catch (...) {
            failure = std::current_exception();
        }
        // An event the server cannot give: back to the newest messages rather than nothing.
        bool retryLive = false;
        if (!opened && eventId && self) {
            // The event the page opened at is offered again; a later jump only says it found
            // nothing, and reading waits until the newest message is read or the next jump.
            if (initialLoadRunning_ || *eventId == lastReadRetryId_) {
                unloadableEventId_ = *eventId;
            } else {
                notFoundEventId_ = *eventId;
            }
            retryLive = true;
        }
        // The retry counts once. The id is cleared whatever came of it, so a later jump to the
        // same event is treated as an ordinary one.
        if (eventId && self && *eventId == lastReadRetryId_) {
            lastReadRetryId_.clear();
        }
        // Stands outside the catch block because C++ allows no co_await in a handler. A successful
        // second opening clears the error of the first, so the user gets the notice about the
        // missing event and no failure on top of it.
        if (retryLive) {
            try {
                opened =
                    co_await current->openTimeline(30, std::nullopt, onChange, onInsert, onUpdate);
                failure = nullptr;
            } catch (...) {
                failure = std::current_exception();
            }
        }
    }
    if (!self) {
        // Nobody else holds this timeline yet, so its subscriptions have to be ended here when the
        // page no longer exists.
        if (opened) {
            opened->cancelSubscriptions();
        }
        co_return;
    }
    // release() has already let go of the page's timeline; one that arrives later must not be
    // installed again.
    if (self->closed_) {
        if (opened) {
            opened->cancelSubscriptions();
        }
        co_return;
    }
    if (failure) {
        reportFailure(failureLabel, failure, qtTrId("chatUnableToLoadTimeline"));
    }
    // Can set null when both openings failed. The blocks below test for that, and the load is
    // still brought to its end, so that waitUntilLoaded does not hang.
    timeline_ = std::move(opened);
    mentionPagingRequests_ = 0;
    unreads_.setMentionsExhausted(false);
    messageDisplay_.setTimeline(timeline_);
    startReadMarkerHoldGuard();
    if (timeline_) {
        displayCache_.invalidate();
        rebuild();
        // Applies to the first load at the newest messages only. If the read marker lies further
        // back than the loaded events, more is fetched so that the divider has a place.
        if (initialLoadRunning_ && !eventId && !unreadMarkerAtOpen_.isEmpty() &&
            !findEvent(unreadMarkerAtOpen_)) {
            const QString marker = unreadMarkerAtOpen_;
            co_await reachReadMarkerAtOpen(marker);
            if (!self || self->closed_) {
                co_return;
            }
        }
    }
    // Tested a second time because the wait above may have left another timeline, or none, in the
    // member.
    if (timeline_) {
        // The divider sits above the first displayed message after the marker.
        if (!unreadMarkerAtOpen_.isEmpty()) {
            unreadMarkerAtOpen_ =
                unreadDividerEventId(timeline_->chunk.events, *displayIndex(), unreadMarkerAtOpen_);
        }
        recomputeUnread();
        // The event the page was opened at wins over the unread divider. A row of -1 means that
        // there is neither or that it is not shown, and the view is not moved.
        const int row = !openEventId_.isEmpty()          ? model_.rowOfEvent(openEventId_)
                        : !unreadMarkerAtOpen_.isEmpty() ? model_.rowOfEvent(unreadMarkerAtOpen_)
                                                         : -1;
        if (row >= 0 && scrollToAnchor) {
            scrollToRowHeld(row);
        }
    }
    if (initialLoadRunning_ && timeline_ && !unreadMarkerAtOpen_.isEmpty()) {
        runDetached(findUnreadMentionsFurtherDown());
    }
    if (initialLoadRunning_) {
        runDetached(loadPartnerPrivacy());
    }
    // Remembered before the flag is cleared: runArrivalAction at the end postpones its work while
    // initialLoadRunning_ is set, so the flag has to be down by then.
    const bool arrived = initialLoadRunning_;
    initialLoadRunning_ = false;
    endLoadWait();
    // Opening the timeline loads the room's remaining state, its power levels among them.
    announceRights();
    releaseReadMarkerHold();
    emit stateChanged();
    setReadMarker();
    if (arrived && mediaOnArrival_) {
        runArrivalAction(QString::fromLatin1(chatMediaAction));
    }
}

// Can be called before the timeline is there. The wish is then noted in mediaOnArrival_, and
// loadTimeline calls again when the first load ends. Actions other than chatMediaAction are
// ignored.
void ChatPageController::runArrivalAction(const QString &action) {
    if (action != QLatin1String(chatMediaAction)) {
        return;
    }
    mediaOnArrival_ = true;
    if (initialLoadRunning_ || closed_) {
        return;
    }
    mediaOnArrival_ = false;
    // The media opens only if the event has a row, so an event that is hidden or was not loaded
    // leaves the page as it is.
    if (!openEventId_.isEmpty() && model_.rowOfEvent(openEventId_) >= 0) {
        messageDisplay_.openMedia(openEventId_);
    }
}

// The callbacks are held by the timeline, which may outlive the page, so each reaches the page
// through a weak pointer. The index of a change is ignored because the rows are rebuilt as a
// whole.
ChatPageController::TimelineCallbacks ChatPageController::timelineCallbacks() {
    const QPointer<ChatPageController> self(this);
    TimelineCallbacks callbacks;
    callbacks.onChange = [self](int) {
        if (self) {
            self->onTimelineUpdate();
        }
    };
    callbacks.onInsert = [self](int index) {
        if (self) {
            self->onTimelineInsert(index);
        }
    };
    callbacks.onUpdate = [self]() {
        if (self) {
            self->onTimelineUpdate();
        }
    };
    return callbacks;
}

// Tries two ways to bring the read marker into the list. First it loads one more page of history,
// which keeps the newest messages; if the marker is still missing, it opens a timeline around it
// and swaps that in. When neither works, the present timeline stays.
QCoro::Task<void> ChatPageController::reachReadMarkerAtOpen(QString markerId) {
    const QPointer<ChatPageController> self(this);
    // Also serves as a check after each wait: if timeline_ no longer equals live, something else
    // has replaced it, and this attempt gives way.
    const std::shared_ptr<Timeline> live = timeline_;
    const std::shared_ptr<Room> current = room();
    if (!live || !current) {
        co_return;
    }
    if (model_.canRequestHistory()) {
        try {
            // The view may have asked for older events already: that page counts.
            co_await live->waitForPaging(Direction::b);
            if (self && !self->closed_ && self->timeline_ == live && !self->findEvent(markerId)) {
                co_await live->requestHistory();
            }
        } catch (const std::exception &e) {
            Logger::instance().warning(QStringLiteral("Unable to load older messages"), e.what());
        }
        if (!self || self->closed_ || self->timeline_ != live) {
            co_return;
        }
        // The rebuild here already covers what the history page announced. A queued
        // applyTimelineUpdate then finds the flag cleared and does nothing.
        self->updatePending_ = false;
        self->displayCache_.invalidate();
        self->rebuild();
        if (self->findEvent(markerId)) {
            co_return;
        }
    }
    const TimelineCallbacks callbacks = timelineCallbacks();
    std::shared_ptr<Timeline> around;
    try {
        around = co_await current->openTimeline(30, markerId, callbacks.onChange,
                                                callbacks.onInsert, callbacks.onUpdate);
    } catch (const std::exception &e) {
        Logger::instance().warning(
            QStringLiteral("Unable to load timeline on event ID ") + markerId, e.what());
    }
    // A timeline that arrives too late is unsubscribed and dropped, or its callbacks would go on
    // updating a page that shows another one.
    if (!self || self->closed_ || self->timeline_ != live) {
        if (around) {
            around->cancelSubscriptions();
        }
        co_return;
    }
    if (!around) {
        // The newest messages stay; reading waits until the offer is taken or closed.
        self->unloadableEventId_ = markerId;
        co_return;
    }
    // The old timeline is silenced before it is replaced; otherwise both would report to the same
    // page.
    live->cancelSubscriptions();
    self->timeline_ = std::move(around);
    self->awayFromLatest_ = false;
    self->messageDisplay_.setTimeline(self->timeline_);
    self->updatePending_ = false;
    self->displayCache_.invalidate();
    self->rebuild();
}

TimelineDisplaySettings ChatPageController::displaySettings() const {
    TimelineDisplaySettings settings;
    settings.hideRedactedEvents =
        getSetting<bool>(AppSetting::hideRedactedEvents, environment_.store);
    settings.hideUnknownEvents =
        getSetting<bool>(AppSetting::hideUnknownEvents, environment_.store);
    if (environment_.client) {
        settings.isHidden = HiddenEvents::of(*environment_.client).hiddenTest();
    }
    return settings;
}

// Dereferences timeline_, so callers must have tested it. The index comes from a cache, which has
// to be invalidated after the events changed and before this is called.
std::shared_ptr<const VisibleEventsIndex> ChatPageController::displayIndex() {
    return displayCache_.forTimeline(*timeline_, displaySettings());
}

// Fills the model anew from the cached index. It does not invalidate the cache itself: folding a
// run changes only expandedIds_, while callers that bring new events invalidate first.
void ChatPageController::rebuild() {
    if (!timeline_) {
        return;
    }
    const auto index = displayIndex();
    // Rights and settings go in before reset(), so that the rows made there already follow them.
    model_.setFlagsContext(hasLeftRoom(), accountsInRoom());
    model_.setItemSettings(
        {doubleTapToReact(), doubleTapReaction(), swipeRightToLeftToReply(), renderHtml()});
    model_.reset(timeline_, *index, expandedIds_, ownUserId(), environment_.clock->now());
    messageDisplay_.refresh();
}

void ChatPageController::onTimelineUpdate() {
    if (closed_ || !timeline_ || updatePending_) {
        return;
    }
    // A page of history or a sync batch notifies once per event: rebuild once for all.
    updatePending_ = true;
    const QPointer<ChatPageController> self(this);
    // A zero timer fires when control is back in the event loop. Of 30 notifications in one batch,
    // the first queues this call and the other 29 return at the updatePending_ test.
    QTimer::singleShot(0, this, [self] {
        if (self) {
            self->applyTimelineUpdate();
        }
    });
}

void ChatPageController::applyTimelineUpdate() {
    // Both the timer and requestHistory call this. Whichever comes first does the work and clears
    // the flag, and the other returns here.
    if (!updatePending_) {
        return;
    }
    updatePending_ = false;
    if (closed_ || !timeline_) {
        return;
    }
    // Must come before rebuild(), which would otherwise fill the rows from the index made before
    // the change.
    displayCache_.invalidate();
    rebuild();
    recomputeUnread();
    setReadMarker();
    // A membership or power change arrives as a timeline event.
    announceRights();
    emit stateChanged();
}

// Compares five values with those last shown and emits roomChanged once, however many differ.
// Calls without a change are cheap for the view, so it can run after each timeline update.
void ChatPageController::announceRights() {
    const std::pair<bool, SendRefusal> rights{hasLeftRoom(), refusal()};
    const bool partnerOffline = partnerNotSignedIn();
    QString partnerId = directChatPartnerId();
    // A room opened as it was made gets its name and picture from a later sync, and a
    // rename or a new picture arrives the same way.
    QString name = roomName();
    QString avatar = roomAvatarUrl();
    if (rights != shownRights_ || partnerOffline != shownPartnerNotSignedIn_ ||
        partnerId != shownPartnerId_ || name != shownName_ || avatar != shownAvatarUrl_) {
        // Stored before the signal goes out, so a slot that leads back here finds no difference
        // and does not emit again.
        shownRights_ = rights;
        shownPartnerNotSignedIn_ = partnerOffline;
        shownPartnerId_ = std::move(partnerId);
        shownName_ = std::move(name);
        shownAvatarUrl_ = std::move(avatar);
        emit roomChanged();
    }
}

void ChatPageController::onTimelineInsert(int index) {
    // Index 0 is the newest end of the list, and only an insertion there counts as an arrival.
    // Events inserted further back are not marked.
    if (index != 0 || !timeline_ || timeline_->chunk.events.isEmpty()) {
        return;
    }
    const QString key = eventKey(timeline_->chunk.events.first());
    arrivingKey_ = key;
    model_.setArrivingKey(key);
    const QPointer<ChatPageController> self(this);
    QTimer::singleShot(240, this, [self, key] {
        // A later message takes over arrivingKey_, and the earlier timer must not clear it. With
        // arrivals at 0 and 100 ms, the timer at 240 ms finds another key and leaves it; the one
        // at 340 ms clears it.
        if (self && self->arrivingKey_ == key) {
            self->arrivingKey_.clear();
            self->model_.setArrivingKey({});
        }
    });
}

// Searches all loaded events, the ones not displayed included, by event id or by eventKey(). It
// returns a copy, so the caller's event stays valid when the timeline changes, but it does not
// follow later changes either.
std::optional<Event> ChatPageController::findEvent(const QString &eventId) const {
    if (!timeline_) {
        return std::nullopt;
    }
    for (const Event &event : std::as_const(timeline_->chunk.events)) {
        if (event.eventId == eventId || eventKey(event) == eventId) {
            return event;
        }
    }
    return std::nullopt;
}

void ChatPageController::jumpToNextMention() {
    runDetached(jumpToNextUnreadMention());
}

void ChatPageController::scrollToEventId(const QString &eventId) {
    notFoundEventId_.clear();
    const int row = model_.rowOfEvent(eventId);
    if (row >= 0) {
        // The highlight names the event asked for; in the nested call below that is the shown
        // neighbour.
        highlightEvent(eventId);
        scrollToRowHeld(row);
        return;
    }
    if (closed_) {
        return;
    }
    // Loaded but not shown (hidden): the next shown event after it instead.
    if (timeline_) {
        const QString shown =
            nearestShownEventId(timeline_->chunk.events, eventId,
                                [this](const QString &id) { return model_.rowOfEvent(id) >= 0; });
        if (!shown.isEmpty()) {
            // The test above accepts only ids that have a row, so the nested call ends in the
            // first branch and does not go on to a reload.
            scrollToEventId(shown);
            return;
        }
    }
    // Not in the loaded part: open the timeline around it.
    runDetached(reloadAndScrollTo(eventId));
}

void ChatPageController::requestHistory() {
    // A request already under way is not repeated, so the view may call this as often as it
    // scrolls.
    if (!timeline_ || timeline_->isRequestingHistory || !model_.canRequestHistory()) {
        return;
    }
    const std::shared_ptr<Timeline> current = timeline_;
    const QPointer<ChatPageController> self(this);
    auto page = [](std::shared_ptr<Timeline> timeline,
                   QPointer<ChatPageController> page) -> QCoro::Task<void> {
        try {
            co_await timeline->requestHistory();
        } catch (const std::exception &e) {
            Logger::instance().warning(QStringLiteral("Unable to load older messages"), e.what());
        }
        if (page) {
            // Runs after a failure as well. It applies the new events now and does not wait for
            // the queued update, so pagingChanged below finds the rows already in the model.
            page->applyTimelineUpdate();
            emit page->model_.pagingChanged();
        }
    };
    runDetached(page(current, self));
    // Announces that a request has begun, while the emission inside the coroutine tells of its
    // end.
    emit model_.pagingChanged();
}

void ChatPageController::requestFuture() {
    runDetached(requestFutureKeepingPlace());
}

// Folds or unfolds the run that begins at eventId, walking through the index until an event does
// not fold. For the order E1, E2, E3, M with eventId E1 and M a normal message, E1 to E3 change
// and M ends the walk.
void ChatPageController::toggleEventRun(const QString &eventId, bool expand) {
    if (!timeline_) {
        return;
    }
    const auto index = displayIndex();
    // Starts at the end of the list, so for an id that is not in the index the loop below does not
    // run and nothing changes.
    qsizetype start = index->events.size();
    if (const auto found = index->eventIndex.constFind(eventId);
        found != index->eventIndex.constEnd()) {
        start = *found;
    }
    for (qsizetype i = start; i < index->events.size(); ++i) {
        const Event &event = index->events[i];
        if (!foldsIntoRun(event)) {
            break;
        }
        if (expand) {
            expandedIds_.insert(event.eventId);
        } else {
            expandedIds_.remove(event.eventId);
        }
    }
    rebuild();
    emit stateChanged();
}

// ---- Selection, reply, edit ----

void ChatPageController::replyAction(const QString &eventId) {
    // An empty id stands for the selection, of which only the oldest message is answered.
    const QString target = eventId.isEmpty() ? selection_.oldest() : eventId;
    const std::optional<Event> event = findEvent(target);
    if (!event || !isSentOrSynced(*event)) {
        return;
    }
    composer_.replyTo(*event);
    selection_.clear();
    emit composerFocusRequested();
}

void ChatPageController::cancelReply() {
    composer_.cancelReply();
}

// Picks the event whose caption is edited. In an album it is the first item in display order that
// has a caption, or else the last one: for A, B, C with a caption on B it is B, and with no
// caption at all it is C. A single picture or a text is its own target.
std::optional<Event> ChatPageController::editTargetFor(const Event &event) {
    if (!timeline_ || !isMediaMessage(event)) {
        return event;
    }
    const auto index = displayIndex();
    const auto group = index->groupIndex.constFind(event.eventId);
    if (group == index->groupIndex.constEnd() || *group < 0 || *group >= index->groups.size() ||
        index->groups.at(*group).events.size() < 2) {
        return event;
    }
    const QList<Event> order = albumDisplayOrder(index->groups.at(*group));
    for (const Event &item : order) {
        if (fileCaption(item.displayVersion(*timeline_))) {
            return item;
        }
    }
    return order.last();
}

void ChatPageController::startEdit(const QString &eventId, bool clearSelection) {
    const std::optional<Event> event = findEvent(eventId);
    if (!event || !timeline_ || !isTextOrMediaMessage(*event)) {
        return;
    }
    const std::optional<Event> target = editTargetFor(*event);
    // Tested again because the target can be another item of the album than the one clicked, with
    // a state of its own.
    if (!target || !isTextOrMediaMessage(*target) || !isSentOrSynced(*target)) {
        return;
    }
    // Only the signed-in accounts' own messages are edited, each through its writer.
    std::shared_ptr<Client> writer;
    // An edit has to come from the account that sent the message. If it is another signed-in
    // account in this room, the page switches to it below; if there is none, nothing is edited.
    for (const std::shared_ptr<Client> &account : clientsInRoom()) {
        if (account->userID() == target->sender) {
            writer = account;
            break;
        }
    }
    if (!writer) {
        return;
    }
    // Filled from the loaded timeline before the switch loads it again.
    composer_.startEdit(*target);
    setSendingClient(writer);
    if (clearSelection) {
        selection_.clear();
    }
    emit composerFocusRequested();
}

void ChatPageController::setSendingClient(const std::shared_ptr<Client> &client) {
    // A switch reloads the timeline and loses the scroll place: only for another client.
    if (!client || client == environment_.client || closed_) {
        return;
    }
    // Ends the connection to the old account's hidden events first, because subscribeClientStreams
    // overwrites the member and the old connection could then no longer be cut.
    QObject::disconnect(hiddenEventsConnection_);
    // Typing was announced through the old account.
    composer_.withdrawTyping();
    environment_.client = client;
    // If the new client does not list the room, the held one stays, so room() still has something
    // to return.
    if (std::shared_ptr<Room> current = client->getRoomById(roomId_)) {
        roomHolder_ = std::move(current);
    }
    subscribeClientStreams();
    // Taken over here because roomChanged is emitted below anyway; announceRights then finds these
    // two values unchanged.
    shownPartnerNotSignedIn_ = partnerNotSignedIn();
    shownPartnerId_ = directChatPartnerId();
    runDetached(reloadForSendingClient());
    emit roomChanged();
    emit stateChanged();
}

void ChatPageController::subscribeClientStreams() {
    if (environment_.client) {
        hiddenEventsConnection_ =
            connect(&HiddenEvents::of(*environment_.client), &HiddenEvents::changed, this,
                    &ChatPageController::onTimelineUpdate);
    }
    listenHeaderStreams();
    listenPinStreams();
}

// Replaces the timeline by one opened through the current client, at the place up to which that
// account has read. Without a usable marker it opens at the newest messages.
QCoro::Task<void> ChatPageController::reloadForSendingClient() {
    const std::shared_ptr<Room> current = room();
    const QString marker = current ? fullyReadEventId(*current) : QString();
    std::optional<QString> anchor;
    if (isValidMatrixId(marker) && marker.startsWith(QLatin1Char('$'))) {
        anchor = marker;
    }
    // While the new timeline is loading the member is null, so the methods that test it do nothing
    // in that time.
    if (timeline_) {
        timeline_->cancelSubscriptions();
        timeline_.reset();
    }
    // Makes waitUntilLoaded wait again, until loadTimeline has put the new timeline in place.
    loadEnded_ = false;
    awayFromLatest_ = false;
    // loadTimeline scrolls to the row of openEventId_, which brings the view to the marker. An
    // empty marker leaves the place to the unread divider, if there is one.
    openEventId_ = marker;
    model_.clear();
    co_await loadTimeline(anchor,
                          QStringLiteral("Unable to load timeline after changing sending Client"));
}

void ChatPageController::cancelEdit() {
    composer_.cancelEdit();
}

void ChatPageController::retrySend(const QString &eventId) {
    const QString target = eventId.isEmpty() ? selection_.oldest() : eventId;
    const std::optional<Event> event = findEvent(target);
    const std::shared_ptr<Room> current = room();
    if (!event || !current || !timeline_) {
        return;
    }
    // One message can stand for several failed sends, and all of them are sent again. With none,
    // nothing is resent, but the selection still ends.
    QList<Event> failed = failedSendsOf(*event, *timeline_);
    if (!failed.isEmpty()) {
        // The room stays alive while its events are sent again.
        auto resend = [](std::shared_ptr<Room>, QList<Event> events) -> QCoro::Task<void> {
            try {
                co_await resendFailed(std::move(events));
            } catch (const std::exception &) {
                // Each failure is logged, and the message shows as failed again.
            }
        };
        runDetached(resend(current, std::move(failed)));
    }
    selection_.clear();
}

void ChatPageController::editLastOwnMessage() {
    if (!timeline_) {
        return;
    }
    const auto index = displayIndex();
    const QString own = ownUserId();
    // The index lists the newest event first, so the first match is the latest one. Only texts
    // sent by the page's current account count; pictures and messages of the other signed-in
    // accounts are passed over.
    for (const Event &event : index->events) {
        if (event.type == eventType::roomMessage && event.messageType() == msgType::text &&
            isSentOrSynced(event) && !event.isRedacted() && event.sender == own) {
            startEdit(event.eventId);
            return;
        }
    }
}

// ---- Escape chain ----

bool ChatPageController::dismissTopmost() {
    // Each call closes one layer and returns true. With the emoji panel open and a reply begun,
    // the first call closes the panel, the second ends the reply, and the third returns false, if
    // nothing else is open, so that escape() turns to the details column.
    if (emojiPanelShown_) {
        hideEmojiPanel();
        return true;
    }
    if (closeSearch()) {
        return true;
    }
    if (composer_.editing()) {
        cancelEdit();
        return true;
    }
    if (composer_.replying()) {
        cancelReply();
        return true;
    }
    if (selection_.active()) {
        selection_.clear();
        return true;
    }
    return false;
}

bool ChatPageController::isExtraWideLayout() const {
    return windowWidth_ > extraWideWidth;
}

// detailsColumnShown_ is only the user's saved wish. The column also needs an extra-wide window
// and a joined room, so the wish can be true while nothing is shown.
bool ChatPageController::detailsColumnVisible() const {
    const std::shared_ptr<Room> current = room();
    return isExtraWideLayout() && current && current->membership() == Membership::join &&
           detailsColumnShown_;
}

bool ChatPageController::closeDetailsColumn() {
    // Tests what is visible and not the saved wish, so Escape in a narrow window does not switch
    // off a column the user would see again in a wider one.
    if (detailsColumnVisible()) {
        detailsColumnShown_ = false;
        runDetached(setSetting(AppSetting::displayChatDetailsColumn, false, environment_.store));
        emit stateChanged();
        return true;
    }
    return false;
}

void ChatPageController::toggleDetailsColumn() {
    detailsColumnShown_ = !detailsColumnShown_;
    runDetached(
        setSetting(AppSetting::displayChatDetailsColumn, detailsColumnShown_, environment_.store));
    emit stateChanged();
}

void ChatPageController::setWindowWidth(int width) {
    // Both old answers are taken before the new width is stored, and signals go out only when a
    // limit is crossed. From 1300 to 1340 stateChanged is emitted, from 1340 to 1400 it is not.
    const bool wasWide = isWideLayout(windowWidth_);
    const bool wasExtraWide = isExtraWideLayout();
    windowWidth_ = width;
    // The chat menu's call entry is for narrow windows only.
    if (isWideLayout(width) != wasWide) {
        emit appBarChanged();
    }
    // The details column shows in extra-wide windows only.
    if (isExtraWideLayout() != wasExtraWide) {
        emit stateChanged();
    }
}

bool ChatPageController::escape() {
    return dismissTopmost() || closeDetailsColumn();
}

void ChatPageController::toggleEmojiPanel() {
    emojiPanelShown_ = !emojiPanelShown_;
    emit stateChanged();
}

void ChatPageController::deleteBeforeCursor() {
    composer_.deleteBeforeCursor();
}

// Joins the displayed texts of the selected messages with an empty line between them. Selected
// messages that are no longer loaded are left out.
QString ChatPageController::selectedEventsText() const {
    QString joined;
    for (const QString &id : selection_.eventIds()) {
        const std::optional<Event> event = findEvent(id);
        if (!event) {
            continue;
        }
        const QString text = body(timeline_ ? event->displayVersion(*timeline_) : *event);
        if (!joined.isEmpty()) {
            joined += QStringLiteral("\n\n");
        }
        joined += text;
    }
    return joined;
}

void ChatPageController::putOnClipboard(const QString &text) {
    if (QClipboard *clipboard = QGuiApplication::clipboard()) {
        clipboard->setText(text);
    }
}

void ChatPageController::copySelectedEvents() {
    // The text has to be gathered before the selection is dropped two lines further down.
    putOnClipboard(selectedEventsText());
    hideEmojiPanel();
    selection_.deselectAll();
}

void ChatPageController::hideEmojiPanel() {
    // Emits only when the panel was open, so other actions can call this without a test of their
    // own.
    if (emojiPanelShown_) {
        emojiPanelShown_ = false;
        emit stateChanged();
    }
}

QList<AttachMenuEntry> ChatPageController::attachEntries() const {
    const std::shared_ptr<Room> shown = room();
    // The check is optional: an empty function means that reporting a case is not offered, and it
    // must not be called then.
    const bool reportCase =
        shown && environment_.canReportCase && environment_.canReportCase(*shown);
    const bool poll = shown && canSendEventType(*shown, eventType::pollStart);
    return attachMenuEntries(reportCase, poll, environment_.offersCamera);
}

void ChatPageController::openAttachMenu() {
    hideEmojiPanel();
    attachMenu_->open();
}

void ChatPageController::toggleAttachMenu() {
    if (attachMenu_->shown()) {
        attachMenu_->close();
        return;
    }
    openAttachMenu();
}

AttachMenuPlacement ChatPageController::attachMenuGeometry(const QSizeF &window,
                                                           const QRectF &button) const {
    return attachMenuPlacement(window, button);
}

EmojiPanelPlacement ChatPageController::emojiPanelGeometry(const QSizeF &window,
                                                           const QRectF &button) const {
    return floatingEmojiPanelPlacement(window, button);
}

qreal ChatPageController::dockedEmojiPanelHeight(qreal windowHeight) const {
    return zv::dockedEmojiPanelHeight(windowHeight);
}

SheetPlacement ChatPageController::sheetGeometry(qreal windowWidth, qreal windowHeight,
                                                 qreal keyboardHeight, bool actionList) const {
    const QSizeF window(windowWidth, windowHeight);
    return actionList ? constrainedSheetPlacement(window)
                      : adaptiveSheetPlacement(window, keyboardHeight);
}

void ChatPageController::runAttachAction(AttachAction::Value action) {
    attachMenu_->close();
    // Only entries the menu offers right now run; a stale or made-up value does nothing.
    const QList<AttachMenuEntry> offered = attachEntries();
    const bool shown =
        std::any_of(offered.begin(), offered.end(),
                    [&](const AttachMenuEntry &entry) { return entry.action == action; });
    if (shown) {
        // Asked ahead so that the upload limit is known by the time files are sent.
        if (environment_.client) {
            // The client is passed as an argument and not captured: the lambda object ends with
            // this statement, while the parameter lives on in the coroutine frame until the
            // request is done.
            runDetached([](std::shared_ptr<Client> client) -> QCoro::Task<void> {
                co_await client->maxUploadSize();
            }(environment_.client));
        }
        // Goes out for each accepted action. The more specific signal for the chosen entry follows
        // below.
        emit attachActionRequested(action);
        if (action == AttachAction::media || action == AttachAction::file) {
            emit filePickerRequested(action == AttachAction::media);
        } else if (action == AttachAction::poll) {
            emit pollCreationRequested();
        } else if (action == AttachAction::reportCase) {
            emit reportCaseRequested();
        } else if (action == AttachAction::camera) {
            emit cameraRequested();
        } else if (action == AttachAction::location) {
            emit sendLocationRequested();
        }
    }
}

// Returns null without a room, so the caller must test the result. The reply target is read when
// the controller is made, and the page becomes the owner unless a parent is given.
SendLocationController *ChatPageController::createSendLocation(QObject *parent) {
    const std::shared_ptr<Room> current = room();
    if (!current) {
        return nullptr;
    }
    const QPointer<ChatPageController> self(this);
    auto cancelReplyIf = [self](const QString &eventId) {
        // Ends the reply only if it still refers to the same event, because the user may have
        // started another one while the location was being chosen.
        if (self && self->composer_.replyTarget() &&
            self->composer_.replyTarget()->eventId == eventId) {
            self->composer_.cancelReply();
        }
    };
    return new SendLocationController(current, composer_.replyTarget(), geolocation(),
                                      messageDisplay_.mapSession(), std::move(cancelReplyIf),
                                      parent ? parent : this);
}

LocationViewController *ChatPageController::createLocationView(double latitude, double longitude,
                                                               const QString &name,
                                                               QObject *parent) {
    const GeoPoint point{latitude, longitude};
    // Coordinates can come from a received message, so a point outside the valid range gives null
    // and no map page.
    if (!isValidGeoPoint(point)) {
        return nullptr;
    }
    return new LocationViewController(point, name, geolocation(), messageDisplay_.mapSession(),
                                      parent ? parent : this);
}

std::shared_ptr<GeolocationService> ChatPageController::geolocation() const {
    return environment_.geolocation ? environment_.geolocation : GeolocationService::system();
}

PollCreationController *ChatPageController::createPollCreation(QObject *parent) {
    const std::shared_ptr<Room> current = room();
    if (!current) {
        return nullptr;
    }
    return new PollCreationController(current, parent ? parent : this);
}

ReportCaseForm *ChatPageController::createReportCase(QObject *parent) {
    const std::shared_ptr<Room> current = room();
    // The form needs both the room and the account that reports; if either is missing, null is
    // returned.
    if (!current || !environment_.client) {
        return nullptr;
    }
    return new ReportCaseForm(environment_.client, current, parent ? parent : this);
}

// ---- Composer input, drafts and typing ----

void ChatPageController::composerEdited(const QString &text, int cursorPosition) {
    composer_.edited(text, cursorPosition);
}

void ChatPageController::onInputChanged(const QString &text) {
    composer_.onInputChanged(text);
}

// Returns true when the key has been dealt with here and false when the text field should handle
// it. The order of the tests decides which meaning a key has.
bool ChatPageController::composerKey(int key, int modifiers) {
    const KeyModifiers held{(modifiers & Qt::ShiftModifier) != 0,
                            (modifiers & Qt::ControlModifier) != 0,
                            (modifiers & Qt::MetaModifier) != 0};
    // Asked first, so that an open suggestion list gets its keys before Up starts an edit, Escape
    // closes something or Return sends.
    if (suggestionKey(key, held.shift)) {
        return true;
    }
    // Up starts an edit only in an empty composer with neither an edit nor a reply under way;
    // otherwise it keeps moving the cursor.
    if (key == Qt::Key_Up && !composer_.editing() && !composer_.replying() &&
        composer_.text().isEmpty()) {
        editLastOwnMessage();
        return true;
    }
    if (key == Qt::Key_Escape) {
        return escape();
    }
    // The keypad's Enter is left to the field.
    if (key != Qt::Key_Return) {
        return false;
    }
    if (enterSends(sendOnEnter(), held)) {
        send();
        return true;
    }
    // Reached for a Return that does not send. In a Markdown list the next entry is begun here;
    // with no value, the field puts in its usual line break.
    const std::optional<QString> continued =
        continueMarkdownList(composer_.text(), composer_.selectionStart());
    if (!continued) {
        return false;
    }
    composer_.typeText(*continued);
    return true;
}

// Handles keys pressed while the composer does not have the focus: a printable character is put
// into the composer, which then asks for the focus, so the first letter typed is not lost.
bool ChatPageController::pageKey(int key, int modifiers, const QString &text) {
    if (key == Qt::Key_Escape) {
        return escape();
    }
    if (!canSend() || selection_.active()) {
        return false;
    }
    // Combinations with Control or Meta are left to shortcuts. Shift is let through because
    // capital letters need it.
    if ((modifiers & (Qt::ControlModifier | Qt::MetaModifier)) != 0) {
        return false;
    }
    // The test for an empty text stands first because text[0] may not be read from an empty
    // string.
    if (text.isEmpty() || key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Tab ||
        !text[0].isPrint()) {
        return false;
    }
    composer_.insertText(text);
    emit composerFocusRequested();
    return true;
}

void ChatPageController::insertText(const QString &text) {
    composer_.insertText(text);
}

void ChatPageController::insertMention(const QString &userId) {
    runDetached(composer_.insertMentionOf(userId));
}

QCoro::Task<void> ChatPageController::insertMentionOf(QString userId) {
    return composer_.insertMentionOf(std::move(userId));
}

void ChatPageController::send() {
    runDetached(composer_.sendNow());
}

QCoro::Task<void> ChatPageController::sendNow() {
    return composer_.sendNow();
}

// ---- Shut-down ----

void ChatPageController::release() {
    // Set before anything else, so that the waiters woken by endLoadWait and the callbacks still
    // to come find a closed page and stop.
    closed_ = true;
    endLoadWait();
    if (timeline_) {
        // The subscriptions are ended before the page lets go of the timeline, as another holder
        // may keep the object alive.
        timeline_->cancelSubscriptions();
        timeline_.reset();
    }
    composer_.close();
    if (search_) {
        search_->dispose();
    }
    emojiButton_->dispose();
    attachMenu_->dispose();
    composerBar_->dispose();
    // Assigning an empty value gives up what the member held, so the sync and presence streams no
    // longer reach the closed page.
    headerSyncSubscription_ = {};
    presenceSubscription_ = {};
    backHandler_ = {};
    memberPresences_.clear();
    emit stateChanged();
    // The pictures of a closed chat leave memory; the download cache still has them.
    ImageBytesCache::instance().evictGroup(roomId_);
}

void ChatPageController::showVoiceAlert(const QString &text) {
    showVoiceInformation(QString(), text, text);
}

void ChatPageController::showVoiceFailure(const QString &details) {
    const QString oops = qtTrId("chatPageOops");
    // A dialog shows the details under a short title. Without dialogs only the short text is
    // reported, and the details do not reach the user.
    showVoiceInformation(oops, details, oops);
}

void ChatPageController::showVoiceInformation(const QString &title, const QString &message,
                                              const QString &withoutDialogs) {
    // withoutDialogs replaces title and message where there is no dialog host, since errorReported
    // carries a single text.
    if (!environment_.dialogs) {
        emit errorReported(withoutDialogs);
        return;
    }
    AlertDialog::Options options;
    options.title = title;
    options.message = message;
    options.okLabel = qtTrId("close");
    // The options move into the coroutine's own parameter, because the local variable is gone when
    // this function returns while the dialog is still open.
    auto show = [](DialogHost *host, AlertDialog::Options options) -> QCoro::Task<void> {
        co_await showOkAlertDialog(*host, std::move(options));
    };
    runDetached(show(environment_.dialogs, std::move(options)));
}

void ChatPageController::showMicrophoneSettingsDialog() {
    if (!environment_.dialogs) {
        emit errorReported(qtTrId("voiceMicrophoneAccessOff"));
        return;
    }
    AlertDialog::Options options;
    options.message = qtTrId("voiceMicrophoneAccessOff");
    options.okLabel = qtTrId("voiceOpenSettings");
    options.cancelLabel = qtTrId("cancel");
    auto ask = [](DialogHost *host, AlertDialog::Options options) -> QCoro::Task<void> {
        const std::optional<OkCancelResult> answer =
            co_await showOkCancelAlertDialog(*host, std::move(options));
        // An answer without a value compares unequal to ok, so a dialog closed without a choice
        // does not open the settings.
        if (answer == OkCancelResult::ok) {
            openPrivacySettings(CallMediaKind::microphone);
        }
    };
    runDetached(ask(environment_.dialogs, std::move(options)));
}

} // namespace zv
