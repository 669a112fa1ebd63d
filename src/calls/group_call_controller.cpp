#include "calls/group_call_controller.h"

#include "api/async.h"
#include "api/logger.h"
#include "api/matrix_names.h"
#include "calls/call_event_contents.h"
#include "calls/call_key_events.h"
#include "calls/call_membership_manager.h"
#include "client/client.h"
#include "company/api/company_openid.h"
#include "encryption/device_keys.h"
#include "encryption/encryption.h"
#include "encryption/outbound_group_sessions.h"
#include "room/room.h"
#include "room/timeline.h"

#include <QPointer>
#include <QRandomGenerator>

#include <utility>

namespace zv {

namespace {

const QString raisedHandKey = QString::fromUtf8("\xF0\x9F\x96\x90\xEF\xB8\x8F");
const QString callDeclineEventType = QStringLiteral("com.zavivari.call.decline");
const QString callReactionType = QStringLiteral("io.element.call.reaction");

struct LiveSet {
    QSet<GroupCallController *> controllers;
    std::function<void(bool)> wakeLock;
};

LiveSet &liveSet() {
    static LiveSet set;
    return set;
}

QString errorText(const std::exception &e) {
    return QString::fromUtf8(e.what());
}

// A membership of someone joined to the room, named "<sender>:<device>".
bool isJoinedCallParticipant(const Room &room, const CallMembership &membership) {
    if (!membership.membershipId) {
        return false;
    }
    const QString &id = *membership.membershipId;
    const int colon = id.lastIndexOf(QLatin1Char(':'));
    if (colon <= 0 || colon == id.size() - 1 || id.left(colon) != membership.sender) {
        return false;
    }
    const RoomEvent *member = room.stateEvent(QStringLiteral("m.room.member"), membership.sender);
    return member && member->content().value(QStringLiteral("membership")).toString() ==
                         QLatin1String("join");
}

std::shared_ptr<Clock> clockOf(const GroupCallSetup &setup) {
    if (setup.clock) {
        return setup.clock;
    }
    if (setup.client && setup.client->options().clock) {
        return setup.client->options().clock;
    }
    return Clock::system();
}

const QString sessionIdContentKey = QStringLiteral("com.zavivari.call.session_id");

// The group call's summary and its history row with the measured duration, once the call has
// emptied; waits for both.
QCoro::Task<void> sendGroupCallSummary(QPointer<CallHistoryStore> history,
                                       std::optional<CallHistoryEntry> entry,
                                       std::shared_ptr<Room> room, std::shared_ptr<Clock> clock,
                                       QString watchedId, QString session,
                                       std::chrono::milliseconds duration, bool answered) {
    std::shared_ptr<SharedOperation> row;
    if (history && entry) {
        CallHistoryEntry written = *entry;
        written.duration = answered ? std::chrono::duration_cast<std::chrono::seconds>(duration)
                                    : std::chrono::seconds(0);
        row = SharedOperation::start(history->add(written));
    }
    CallSummaryRequest request;
    request.answered = answered;
    request.duration = duration;
    request.outcome = CallOutcome::ended;
    request.notificationEventId = watchedId;
    request.video = entry && entry->video;
    request.callSessionId = session;
    std::exception_ptr failure;
    try {
        QCoro::Task<std::optional<QString>> sending = sendCallSummary(room, request);
        co_await withTimeout(std::move(sending), *clock, GroupCallController::stepLimit,
                             QStringLiteral("The summary was not sent"));
    } catch (...) {
        failure = std::current_exception();
    }
    if (row) {
        co_await row->wait();
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

// The scheduler's and the ring state's actions: plain calls that hand the controller on to a
// coroutine of its own, so that a run that outlasts its time limit holds no closure.
QCoro::Task<bool> shareKeysOf(QPointer<GroupCallController> self, bool force) {
    if (!self) {
        co_return true;
    }
    co_return co_await self->shareEncryptionKeys(force);
}

QCoro::Task<void> addHistoryRow(QPointer<CallHistoryStore> history, CallHistoryEntry row) {
    if (history) {
        QCoro::Task<void> adding = history->add(std::move(row));
        co_await std::move(adding);
    }
}

QCoro::Task<void> rejoinOf(QPointer<GroupCallController> self) {
    if (self) {
        co_await self->rejoin();
    }
}

} // namespace

std::optional<CallIntent> callIntentOfRoom(const Room &room, const Client &client,
                                           const QDateTime &now) {
    std::optional<CallIntent> intent;
    for (const CallMembership &membership : getCallMemberships(room, now)) {
        if (membership.isOwnDevice(client)) {
            continue;
        }
        if (membership.intent == CallIntent::video) {
            return CallIntent::video;
        }
        intent = CallIntent::voice;
    }
    return intent;
}

int distinctCallDeviceCount(const Room &room, const QDateTime &now) {
    QSet<QString> users;
    for (const CallMembership &membership : getCallMemberships(room, now)) {
        users.insert(membership.sender);
    }
    return int(users.size());
}

void GroupCallController::setScreenWakeLock(std::function<void(bool)> action) {
    liveSet().wakeLock = std::move(action);
}

int GroupCallController::liveControllerCount() {
    return int(liveSet().controllers.size());
}

namespace {

QCoro::Task<void> ringMemberOf(QPointer<GroupCallController> controller, QString userId) {
    if (controller) {
        co_await controller->ringMember(std::move(userId));
    }
}

} // namespace

GroupCallController::GroupCallController(GroupCallSetup setup, QObject *parent)
    : QObject(parent)
    , setup_(std::move(setup)) {
    setup_.clock = clockOf(setup_);
    roomId_ = setup_.room->id();
    partnerId_ = setup_.room->directChatPartnerId();
    group_ = !partnerId_.has_value();
    QPointer<GroupCallController> self(this);
    ringState_ = std::make_unique<CallRingState>(setup_.clock, group_, [self] {
        if (self) {
            self->hangUp();
        }
    });
    connect(ringState_.get(), &CallRingState::changed, this,
            &GroupCallController::onRingStateChanged);
    sounds_ = std::make_unique<CallSounds>(setup_.sounds);
    receivedKeys_ = std::make_unique<ReceivedCallKeys>(roomId_);
    keyShareScheduler_ = CallKeyShareScheduler::create(
        [self](bool force) { return shareKeysOf(self, force); }, setup_.clock,
        [self] {
            if (!self) {
                return;
            }
            for (const QString &identity : self->undecryptable_) {
                self->runTracked(self->requestCallKeys(identity));
            }
        });
    const QPointer<Client> moderationClient = setup_.client;
    const QString moderationUrl = setup_.companyServiceUrl;
    const QString moderationRoom = roomId_;
    moderation_ = std::make_unique<CallModerationState>(
        [self](QString userId) { return ringMemberOf(self, std::move(userId)); },
        [moderationClient, moderationUrl, moderationRoom](CallModerationAction action,
                                                          std::optional<QString> userId) {
            const QString base = moderationUrl.isEmpty() ? companyServiceUrl() : moderationUrl;
            return moderateCall(moderationClient, base, moderationRoom, action, std::move(userId));
        },
        setup_.clock);
    connect(moderation_.get(), &CallModerationState::changed, this, [this] { notify(); });
    initialization_ = SharedOperation::start(initialize());
    runDetached(joinWhenInitialized());
}

GroupCallController::~GroupCallController() {
    LiveSet &live = liveSet();
    if (live.controllers.remove(this) && live.controllers.isEmpty() && live.wakeLock) {
        live.wakeLock(false);
    }
    keyShareScheduler_->stop();
}

void GroupCallController::runTracked(QCoro::Task<void> task) {
    tracked_.removeIf([](const std::shared_ptr<SharedOperation> &op) { return op->done(); });
    tracked_.append(SharedOperation::start(std::move(task)));
}

QCoro::Task<void> GroupCallController::waitForTracked() {
    // Runs started meanwhile are waited for too.
    while (true) {
        tracked_.removeIf([](const std::shared_ptr<SharedOperation> &op) { return op->done(); });
        if (tracked_.isEmpty()) {
            co_return;
        }
        const std::shared_ptr<SharedOperation> next = tracked_.first();
        const std::weak_ptr<int> alive = lifetime_;
        try {
            co_await next->wait();
        } catch (const std::exception &) {
        }
        if (alive.expired()) {
            co_return;
        }
    }
}

void GroupCallController::notify() {
    if (!closed_) {
        emit changed();
    }
}

QString GroupCallController::ownIdentity() const {
    return callParticipantIdentity(setup_.client->userID().value_or(QString()),
                                   setup_.client->deviceID().value_or(QString()));
}

QCoro::Task<void> GroupCallController::initialized() {
    std::shared_ptr<SharedOperation> running = initialization_;
    co_await running->wait();
}

QCoro::Task<void> GroupCallController::initialize() {
    QPointer<GroupCallController> self(this);
    try {
        // 1-2: the keys and key requests of this call's room, from the start.
        keySubscription_ = listenToCallKeys(*setup_.client, this,
                                            [this](const ReceivedCallKey &k) { onReceivedKey(k); });
        requestSubscription_ = setup_.client->onToDeviceEvent.listen(
            this, [this](const BasicEventWithSender &event) { onToDeviceEvent(event); });
        // 3: the screen stays awake while any call runs.
        registeredLive_ = true;
        LiveSet &live = liveSet();
        const bool first = live.controllers.isEmpty();
        live.controllers.insert(this);
        if (first && live.wakeLock) {
            live.wakeLock(true);
        }
        if (closed_) {
            co_return;
        }
        // 4-7: the media room and its events.
        if (!setup_.engine) {
            throw Exception(QStringLiteral("No media engine"));
        }
        mediaRoom_ = setup_.engine->createRoom();
        listenToMediaRoom();
        // 8
        media_.cameraOn = setup_.intent == CallIntent::video;
        // 9: keys that came before the media room existed, in their order.
        receivedKeys_->attachApplier([self](const ReceivedCallKey &key) {
            if (self) {
                self->applyCallKey(key);
            }
        });
        // 10
        notify();
    } catch (const std::exception &e) {
        if (!closed_) {
            media_.lastError = errorText(e);
            Logger::instance().warning(QStringLiteral("Call operation failed"), e);
            notify();
        }
        co_return;
    }
    initializedWell_ = true;
}

QCoro::Task<void> GroupCallController::joinWhenInitialized() {
    const std::weak_ptr<int> alive = lifetime_;
    std::shared_ptr<SharedOperation> init = initialization_;
    co_await init->wait();
    if (!alive.expired() && !closed_ && initializedWell_) {
        co_await join();
    }
}

void GroupCallController::listenToMediaRoom() {
    CallMediaRoom *room = mediaRoom_.get();
    connect(room, &CallMediaRoom::participantConnected, this,
            [this](const QString &identity) { runDetached(onParticipantConnected(identity)); });
    connect(room, &CallMediaRoom::participantDisconnected, this,
            &GroupCallController::onParticipantDisconnected);
    connect(room, &CallMediaRoom::frameCryptorStateChanged, this,
            &GroupCallController::onFrameCryptorState);
    connect(room, &CallMediaRoom::disconnected, this, &GroupCallController::onRoomDisconnected);
    connect(room, &CallMediaRoom::connectionStateChanged, this,
            &GroupCallController::onConnectionState);
    connect(room, &CallMediaRoom::trackMuted, this, &GroupCallController::onTrackMuted);
    connect(room, &CallMediaRoom::trackPublished, this, [this] { notify(); });
    connect(room, &CallMediaRoom::trackUnpublished, this, [this] { notify(); });
    connect(room, &CallMediaRoom::activeSpeakersChanged, this, [this] { notify(); });
}

QCoro::Task<void> GroupCallController::join() {
    if (joinInFlight_ && !joinInFlight_->done()) {
        std::shared_ptr<SharedOperation> running = joinInFlight_;
        co_await running->wait();
        co_return;
    }
    if (closed_ ||
        (mediaRoom_ && mediaRoom_->connectionState() == CallConnectionState::connected)) {
        co_return;
    }
    joinRequested_ = true;
    const std::weak_ptr<int> alive = lifetime_;
    joinInFlight_ = SharedOperation::start(connectSequence());
    std::shared_ptr<SharedOperation> running = joinInFlight_;
    co_await running->wait();
    // A drop after the media room connected but before the rest of the join was done: the
    // join could not reconnect while it ran, so it does now.
    if (!alive.expired() && std::exchange(droppedWhileJoining_, false) && !closed_ && mediaRoom_ &&
        mediaRoom_->connectionState() != CallConnectionState::connected) {
        reconnect();
    }
}

QCoro::Task<void> GroupCallController::rejoin() {
    const std::weak_ptr<int> alive = lifetime_;
    co_await join();
    if (alive.expired()) {
        co_return;
    }
    if (!mediaRoom_ || mediaRoom_->connectionState() != CallConnectionState::connected) {
        throw Exception(QStringLiteral("Rejoin failed"));
    }
}

QCoro::Task<void> GroupCallController::connectSequence() {
    QPointer<GroupCallController> self(this);
    const std::weak_ptr<int> alive = lifetime_;
    bool connected = false;
    bool published = false;
    try {
        co_await connectSteps(connected, published);
    } catch (const std::exception &e) {
        if (!alive.expired() && !closed_) {
            Logger::instance().error(QStringLiteral("Error while connecting"), e);
            media_.lastError = errorText(e);
            if (!ringState_->rejoining()) {
                sounds_->stop();
                sounds_->playEnd(CallEndReason::failed);
            }
            Logger::instance().warning(QStringLiteral("Call operation failed"), e);
        }
    }
    if (alive.expired()) {
        co_return;
    }
    co_await finishConnect(connected, published);
}

QCoro::Task<void> GroupCallController::connectSteps(bool &connected, bool &published) {
    const std::weak_ptr<int> alive = lifetime_;
    const auto stopped = [this, &alive] { return alive.expired() || closed_ || !setup_.client; };
    Clock &clock = *setup_.clock;
    // 1-2
    media_.connecting = true;
    notify();
    std::shared_ptr<SharedOperation> init = initialization_;
    co_await init->wait();
    if (stopped()) {
        co_return;
    }
    if (std::shared_ptr<SharedOperation> toggle = cameraToggle_; toggle && !toggle->done()) {
        co_await toggle->wait();
        if (stopped()) {
            co_return;
        }
    }
    if (!mediaRoom_) {
        co_return;
    }
    // 4
    media_.lastError.reset();
    media_.failedKind.reset();
    // 5
    const QString ownUserId = setup_.client->userID().value_or(QString());
    bool ongoing = false;
    for (const CallMembership &membership : getCallMemberships(*setup_.room, clock.now())) {
        ongoing = ongoing || membership.sender != ownUserId;
    }
    if (ongoing) {
        joinedOngoing_ = true;
        if (!group_ && !ringState_->rejoining()) {
            sounds_->playConnectingLoop(group_);
        }
    }
    // 6
    const CallIntent intent =
        callIntentOfRoom(*setup_.room, *setup_.client, clock.now())
            .value_or(media_.cameraOn ? CallIntent::video : CallIntent::voice);
    // 7: the preview gives its camera to the call.
    if (previewTrack_) {
        co_await disposePreviewTrack();
        if (stopped()) {
            co_return;
        }
    }
    // 10: the history row before anything slow.
    if (!historyEntry_) {
        CallHistoryEntry entry;
        entry.roomId = roomId_;
        entry.direction = ongoing ? CallDirection::incoming : CallDirection::outgoing;
        entry.video = intent == CallIntent::video;
        entry.startedAt = setup_.ringEvent ? setup_.ringEvent->originServerTs : clock.now();
        historyEntry_ = entry;
    }
    if (setup_.history) {
        const CallHistoryEntry entry = *historyEntry_;
        co_await setup_.history->add(entry);
        if (stopped()) {
            co_return;
        }
    }
    // 11: the call room's timeline, for declines, reactions and redactions.
    {
        QPointer<GroupCallController> self(this);
        Timeline::IndexCallback onChange = [self](int index) {
            if (!self || !self->timeline_ || index < 0 ||
                index >= self->timeline_->chunk.events.size()) {
                return;
            }
            if (self->timeline_->chunk.events.at(index).type == callDeclineEventType) {
                self->onTimelineEvent(index);
            }
        };
        Timeline::IndexCallback onInsert = [self](int index) {
            if (self) {
                self->onTimelineEvent(index);
            }
        };
        std::shared_ptr<Timeline> opened =
            co_await setup_.room->openTimeline(30, std::nullopt, onChange, onInsert);
        if (stopped()) {
            if (opened) {
                opened->cancelSubscriptions();
            }
            co_return;
        }
        if (timeline_) {
            timeline_->cancelSubscriptions();
        }
        timeline_ = std::move(opened);
    }
    // 12-13
    LiveKitAuthorisationOptions options = setup_.authorisation;
    options.isClosed = [this, alive] { return alive.expired() || closed_; };
    QCoro::Task<LiveKitCredentials> fetching =
        fetchLiveKitCredentials(*setup_.client, setup_.room, options);
    const LiveKitCredentials credentials = co_await withTimeout(
        std::move(fetching), clock, connectLimit, QStringLiteral("No media-server authorisation"));
    if (stopped()) {
        co_return;
    }
    callSessionId_ = credentials.callSessionId;
    published = true;
    membershipPublished_ = true;
    // 14-15: a new join's membership replaces the earlier one under the same state key, and
    // takes over its delayed leave. Left first, the membership would be missing for a moment,
    // and a direct call's partner who synced then would take it for a hang-up.
    std::shared_ptr<CallMembershipManager> earlier = membershipManager_;
    CallMembershipOperations operations = callMembershipOperations(
        *setup_.client, roomId_, credentials.preferredFoci, credentials.callSessionId, intent);
    membershipManager_ = CallMembershipManager::create(std::move(operations), setup_.clock);
    std::shared_ptr<CallMembershipManager> manager = membershipManager_;
    co_await manager->startReplacing(std::move(earlier));
    if (stopped()) {
        co_return;
    }
    // 16
    syncSubscription_ =
        setup_.client->onSync.listen(this, [this](const SyncUpdate &) { onSyncProcessed(); });
    // 17
    std::shared_ptr<CallKeyShareScheduler> scheduler = keyShareScheduler_;
    co_await scheduler->share(true);
    if (stopped()) {
        co_return;
    }
    // 18-19
    QCoro::Task<void> connecting = mediaRoom_->connect(credentials.url, credentials.jwt);
    co_await withTimeout(std::move(connecting), clock, connectLimit,
                         QStringLiteral("The media server did not answer"));
    if (stopped()) {
        co_return;
    }
    liveKitConnected_ = true;
    connected = true;
    sounds_->clearEndSound();
    // The own key goes on the media room now that it knows the own identity.
    if (ownKey_) {
        const int index = mediaRoom_->keyIndex(ownIdentity());
        mediaRoom_->setKey(ownIdentity(), index, *ownKey_);
        mediaRoom_->useOwnKeyIndex(index);
    }
    // 20-21
    if (media_.microphoneOn) {
        try {
            co_await mediaRoom_->publish(CallTrackSource::microphone);
        } catch (const std::exception &e) {
            if (stopped()) {
                co_return;
            }
            reportMediaError(errorText(e), CallMediaKind::microphone);
        }
        if (stopped()) {
            co_return;
        }
    }
    if (media_.cameraOn) {
        try {
            co_await mediaRoom_->publish(CallTrackSource::camera);
        } catch (const std::exception &e) {
            if (stopped()) {
                co_return;
            }
            media_.cameraOn = false;
            reportMediaError(errorText(e), CallMediaKind::camera);
        }
        if (stopped()) {
            co_return;
        }
    }
    // 22
    if (hasOtherParticipants()) {
        ringState_->markAnswered();
    } else if (credentials.firstInCall && !ringState_->rejoining() && !notificationEventId_) {
        try {
            co_await ringNotification(intent, credentials);
        } catch (const std::exception &e) {
            // The call goes on without ringing; a direct call still ends unanswered.
            if (stopped()) {
                co_return;
            }
            sendingNotification_ = false;
            Logger::instance().error(QStringLiteral("Error while connecting"), e);
            Logger::instance().warning(QStringLiteral("Call operation failed"), e);
            if ((!group_ || setup_.ringMode == RingMode::ringEveryone) && !othersInCall()) {
                ringState_->startRinging(ringTimeout);
            }
        }
        if (stopped()) {
            if (!alive.expired()) {
                runTracked(sendSummaryIfNeeded());
            }
            co_return;
        }
    }
    // 23
    co_await setUpSummaryWatcher();
    if (stopped()) {
        co_return;
    }
    // 24
    if (ongoing && !group_ && !hasActiveCallMembership(*setup_.room, *setup_.client, clock.now())) {
        hangUp();
        co_return;
    }
    // 25-27
    if (ringState_->outcome()) {
        co_return;
    }
    if (ringState_->ringing() && !hasOtherParticipants()) {
        sounds_->play(CallSound::wait, true);
        co_return;
    }
    if (hasOtherParticipants()) {
        ringState_->markAnswered();
        if (group_) {
            sounds_->play(CallSound::join);
        } else {
            sounds_->stop();
        }
    }
}

QCoro::Task<void> GroupCallController::ringNotification(CallIntent intent,
                                                        LiveKitCredentials credentials) {
    const std::weak_ptr<int> alive = lifetime_;
    Clock &clock = *setup_.clock;
    ringStartedAt_ = clock.now();
    sendingNotification_ = true;
    CallNotificationRequest request;
    request.callSessionId = credentials.callSessionId;
    request.intent = intent;
    request.ringEveryone = setup_.ringMode == RingMode::ringEveryone;
    QCoro::Task<std::optional<QString>> sending = sendCallNotification(setup_.room, request);
    const std::optional<QString> eventId = co_await withTimeout(
        std::move(sending), clock, stepLimit, QStringLiteral("The ring was not sent"));
    if (alive.expired()) {
        co_return;
    }
    sendingNotification_ = false;
    summarySent_ = false;
    notificationEventId_ = eventId;
    // A decline that came before the event id was known.
    if (timeline_ && notificationEventId_) {
        for (int i = 0; i < timeline_->chunk.events.size(); ++i) {
            const Event &event = timeline_->chunk.events.at(i);
            if (event.type == callDeclineEventType &&
                event.relatesToEventId() == notificationEventId_) {
                onTimelineEvent(i);
                break;
            }
        }
    }
    if (closed_) {
        co_return;
    }
    if ((!group_ || setup_.ringMode == RingMode::ringEveryone) && !othersInCall()) {
        std::chrono::milliseconds timeout = ringTimeout;
        if (group_) {
            timeout -= std::chrono::milliseconds(ringStartedAt_.msecsTo(clock.now()));
        }
        ringState_->startRinging(std::max(timeout, std::chrono::milliseconds(0)));
    }
}

QCoro::Task<void> GroupCallController::finishConnect(bool connected, bool &published) {
    const std::weak_ptr<int> alive = lifetime_;
    if (!connected) {
        std::shared_ptr<SharedOperation> summary;
        if (!ringState_->rejoining()) {
            summary = SharedOperation::start(sendSummaryIfNeeded());
        }
        if (mediaRoom_ && liveKitConnected_ == false) {
            try {
                co_await mediaRoom_->unpublish(CallTrackSource::microphone);
                co_await mediaRoom_->unpublish(CallTrackSource::camera);
            } catch (const std::exception &) {
            }
        }
        if (alive.expired()) {
            co_return;
        }
        // While rejoining, the membership stays for the next attempt to replace; a rejoin
        // that gives up hangs up, and the teardown takes it back.
        if (published && membershipManager_ && !ringState_->rejoining()) {
            std::shared_ptr<CallMembershipManager> manager = membershipManager_;
            try {
                co_await manager->leave();
            } catch (const std::exception &e) {
                Logger::instance().warning(QStringLiteral("Unable to leave call membership"), e);
            }
            if (alive.expired()) {
                co_return;
            }
            published = false;
            membershipPublished_ = false;
        }
        if (summary) {
            try {
                co_await summary->wait();
            } catch (const std::exception &) {
            }
        }
        if (alive.expired()) {
            co_return;
        }
    }
    if (!closed_) {
        media_.connecting = false;
        notify();
    }
}

bool GroupCallController::hasOtherParticipants() const {
    if (!mediaRoom_) {
        return false;
    }
    const QList<CallMediaParticipant> remote = mediaRoom_->remoteParticipants();
    if (!group_) {
        return !remote.isEmpty();
    }
    const QString own = setup_.client->userID().value_or(QString());
    return std::any_of(remote.begin(), remote.end(), [&own](const CallMediaParticipant &p) {
        return splitCallParticipantIdentity(p.identity).first != own;
    });
}

bool GroupCallController::othersInCall() const {
    const QDateTime now = setup_.clock->now();
    if (!group_) {
        return hasActiveCallMembership(*setup_.room, *setup_.client, now);
    }
    const QString own = setup_.client->userID().value_or(QString());
    const QList<CallMembership> memberships = getCallMemberships(*setup_.room, now);
    return std::any_of(memberships.begin(), memberships.end(),
                       [&own](const CallMembership &m) { return m.sender != own; });
}

bool GroupCallController::neverRangOutgoing() const {
    return !group_ && joinRequested_ && !notificationEventId_ && !sendingNotification_ &&
           !setup_.ringEvent && !joinedOngoing_ &&
           (!historyEntry_ || historyEntry_->direction != CallDirection::incoming);
}

void GroupCallController::hangUp() {
    if (closed_) {
        return;
    }
    runDetached(close());
    QPointer<GroupCallController> self(this);
    if (setup_.onClosed) {
        setup_.onClosed();
    }
    if (self) {
        emit hungUp();
    }
}

QCoro::Task<void> GroupCallController::close() {
    if (!closing_) {
        endedAt_ = setup_.clock->now();
        if (ringState_->failed()) {
            sounds_->playEnd(CallEndReason::failed);
        } else if (!group_) {
            sounds_->playEnd(CallEndReason::ended);
        } else if (liveKitConnected_) {
            sounds_->playEnd(CallEndReason::left);
        }
        closed_ = true;
        ringState_->dispose();
        keySubscription_.cancel();
        requestSubscription_.cancel();
        syncSubscription_.cancel();
        keyShareScheduler_->stop();
        receivedKeys_->dispose();
        undecryptableTimers_.clear();
        if (timeline_) {
            timeline_->cancelSubscriptions();
        }
        sounds_->close();
        closing_ = SharedOperation::start(teardown());
    }
    std::shared_ptr<SharedOperation> closing = closing_;
    co_await closing->wait();
}

QCoro::Task<void> GroupCallController::runCleanupStep(std::function<QCoro::Task<void>()> step) {
    try {
        QCoro::Task<void> running = step();
        co_await withTimeout(std::move(running), *setup_.clock, stepLimit,
                             QStringLiteral("The step took too long"));
    } catch (const std::exception &e) {
        Logger::instance().warning(QStringLiteral("Call cleanup failed"), e);
    }
}

QCoro::Task<void> GroupCallController::leaveAndArm() {
    std::shared_ptr<CallMembershipManager> manager = membershipManager_;
    std::shared_ptr<GroupCallSummaryWatcher> watcher = summaryWatcher_;
    std::exception_ptr failure;
    if (manager) {
        try {
            co_await manager->leave();
        } catch (...) {
            failure = std::current_exception();
        }
    }
    // Armed also when the leave failed.
    if (watcher) {
        watcher->arm();
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

QCoro::Task<void> GroupCallController::setUpSummaryWatcher() {
    if (!group_ || summaryWatcher_ || !callSessionId_) {
        co_return;
    }
    const std::weak_ptr<int> alive = lifetime_;
    const QString session = *callSessionId_;
    QList<Event> notifications;
    if (timeline_) {
        for (const Event &event : timeline_->chunk.events) {
            if (event.type == eventType::rtcNotification &&
                event.content.value(sessionIdContentKey).toString() == session) {
                notifications.append(event);
            }
        }
    }
    const auto listed = [&notifications](const QString &id) {
        return std::any_of(notifications.begin(), notifications.end(),
                           [&id](const Event &e) { return e.eventId == id; });
    };
    if (setup_.ringEvent && !listed(setup_.ringEvent->eventId)) {
        notifications.append(*setup_.ringEvent);
    }
    if (notificationEventId_ && !listed(*notificationEventId_)) {
        Event own;
        own.type = eventType::rtcNotification;
        own.content = QJsonObject{{sessionIdContentKey, session}, {QStringLiteral("group"), true}};
        own.eventId = *notificationEventId_;
        own.sender = setup_.client->userID().value_or(QString());
        own.originServerTs = ringStartedAt_;
        own.room = setup_.room.get();
        own.roomId = roomId_;
        notifications.append(own);
    }
    std::stable_sort(
        notifications.begin(), notifications.end(),
        [](const Event &a, const Event &b) { return a.originServerTs < b.originServerTs; });
    if (notifications.isEmpty()) {
        co_return;
    }
    Event start = notifications.first();
    const QString startId =
        start.content.value(QStringLiteral("com.zavivari.call.start_event_id")).toString();
    if (!startId.isEmpty()) {
        std::optional<Event> found = findTimelineEvent(startId);
        if (!found) {
            std::shared_ptr<Room> room = setup_.room;
            found = co_await room->getEventById(startId);
            if (alive.expired()) {
                co_return;
            }
        }
        if (found) {
            start = *found;
        }
    }
    if (closed_ || !setup_.client) {
        co_return;
    }
    const QPointer<CallHistoryStore> history = setup_.history;
    const std::optional<CallHistoryEntry> entry = historyEntry_;
    const std::shared_ptr<Room> room = setup_.room;
    const std::shared_ptr<Clock> clock = setup_.clock;
    const QString watchedId = start.eventId;
    GroupCallSummaryWatcher::Send send = [history, entry, room, clock, watchedId, session](
                                             std::chrono::milliseconds duration, bool answered) {
        return sendGroupCallSummary(history, entry, room, clock, watchedId, session, duration,
                                    answered);
    };
    summaryWatcher_ =
        GroupCallSummaryWatcher::create(*setup_.client, setup_.room, start, send, setup_.clock);
}

QCoro::Task<void> GroupCallController::waitForRunningSteps() {
    const std::weak_ptr<int> alive = lifetime_;
    std::shared_ptr<SharedOperation> init = initialization_;
    std::shared_ptr<SharedOperation> joining = joinInFlight_;
    std::shared_ptr<SharedOperation> toggling = cameraToggle_;
    co_await init->wait();
    if (joining) {
        try {
            co_await joining->wait();
        } catch (const std::exception &) {
        }
    }
    if (toggling) {
        try {
            co_await toggling->wait();
        } catch (const std::exception &) {
        }
    }
    // Key shares, key requests and the like that are still on their way.
    if (!alive.expired()) {
        co_await waitForTracked();
    }
}

QCoro::Task<void> GroupCallController::teardown() {
    const std::weak_ptr<int> alive = lifetime_;
    // 1
    std::shared_ptr<SharedOperation> leaving = SharedOperation::start(
        runCleanupStep([this]() -> QCoro::Task<void> { return leaveAndArm(); }));
    // 2-4: the history row is written before the slow steps.
    std::optional<CallHistoryEntry> row = historyEntry_;
    if (!row && neverRangOutgoing()) {
        CallHistoryEntry entry;
        entry.roomId = roomId_;
        entry.direction = CallDirection::outgoing;
        entry.video = media_.cameraOn;
        entry.startedAt = endedAt_;
        row = entry;
    }
    std::shared_ptr<SharedOperation> summary = SharedOperation::start(sendSummaryIfNeeded());
    if (row && setup_.history) {
        CallHistoryEntry written = *row;
        const std::optional<QDateTime> answeredAt = ringState_->answeredAt();
        written.duration = answeredAt ? std::chrono::seconds(answeredAt->secsTo(endedAt_))
                                      : std::chrono::seconds(0);
        // A write that fails or hangs must not keep the media room, the tracks and the wake
        // lock from being released.
        const QPointer<CallHistoryStore> history = setup_.history;
        const auto writeRow = [history, written] { return addHistoryRow(history, written); };
        co_await runCleanupStep(writeRow);
        if (alive.expired()) {
            co_return;
        }
    }
    // 5
    co_await runCleanupStep([this] { return waitForRunningSteps(); });
    if (alive.expired()) {
        co_return;
    }
    // 6
    if (previewTrack_) {
        co_await runCleanupStep([this] { return disposePreviewTrack(); });
        if (alive.expired()) {
            co_return;
        }
    }
    // 7
    if (mediaRoom_) {
        QObject::disconnect(mediaRoom_.get(), nullptr, this, nullptr);
        co_await runCleanupStep([this]() -> QCoro::Task<void> { return mediaRoom_->disconnect(); });
        if (alive.expired()) {
            co_return;
        }
        mediaRoom_.reset();
    }
    // 10
    if (registeredLive_) {
        registeredLive_ = false;
        LiveSet &live = liveSet();
        live.controllers.remove(this);
        if (live.controllers.isEmpty() && live.wakeLock) {
            live.wakeLock(false);
        }
    }
    // 11
    try {
        co_await leaving->wait();
        co_await summary->wait();
    } catch (const std::exception &) {
    }
}

void GroupCallController::dispose() {
    if (disposed_) {
        return;
    }
    disposed_ = true;
    runDetached(close());
    disconnect(ringState_.get(), nullptr, this, nullptr);
    ringState_->dispose();
    moderation_->dispose();
    // The teardown runs on; nobody hears from a disposed controller.
    disconnect(this, &GroupCallController::changed, nullptr, nullptr);
    disconnect(this, &GroupCallController::hungUp, nullptr, nullptr);
}

QCoro::Task<void> GroupCallController::endActiveCall() {
    hangUp();
    co_await runCleanupStep([this]() -> QCoro::Task<void> { return leaveAndArm(); });
}

QCoro::Task<void> GroupCallController::sendSummaryIfNeeded() {
    if (group_ || summarySent_) {
        co_return;
    }
    const std::weak_ptr<int> alive = lifetime_;
    Clock &clock = *setup_.clock;
    if (!notificationEventId_) {
        if (!neverRangOutgoing()) {
            co_return;
        }
        summarySent_ = true;
        CallNotificationRequest request;
        request.callSessionId =
            callSessionId_.value_or(setup_.client->generateUniqueTransactionId());
        request.intent = (historyEntry_ ? historyEntry_->video : media_.cameraOn)
                             ? CallIntent::video
                             : CallIntent::voice;
        request.cancelled = true;
        try {
            QCoro::Task<std::optional<QString>> sending =
                sendCallNotification(setup_.room, request);
            const std::optional<QString> id = co_await withTimeout(
                std::move(sending), clock, stepLimit, QStringLiteral("The record was not sent"));
            if (alive.expired()) {
                co_return;
            }
            notificationEventId_ = id;
        } catch (const std::exception &e) {
            Logger::instance().warning(QStringLiteral("Unable to write down the cancelled call"),
                                       e);
            co_return;
        }
        if (!notificationEventId_) {
            co_return;
        }
    }
    summarySent_ = true;
    CallSummaryRequest summary;
    const std::optional<QDateTime> answeredAt = ringState_->answeredAt();
    summary.answered = answeredAt.has_value();
    const QDateTime end = endedAt_.isValid() ? endedAt_ : clock.now();
    summary.duration = answeredAt ? std::chrono::milliseconds(answeredAt->msecsTo(end))
                                  : std::chrono::milliseconds(0);
    summary.outcome =
        summary.answered ? CallOutcome::ended : ringState_->outcome().value_or(fallbackOutcome_);
    summary.notificationEventId = *notificationEventId_;
    summary.video = historyEntry_ && historyEntry_->video;
    try {
        QCoro::Task<std::optional<QString>> sending = sendCallSummary(setup_.room, summary);
        co_await withTimeout(std::move(sending), clock, stepLimit,
                             QStringLiteral("The summary was not sent"));
    } catch (const std::exception &e) {
        Logger::instance().warning(QStringLiteral("Unable to send call summary"), e);
    }
}

QCoro::Task<void> GroupCallController::onParticipantConnected(QString identity) {
    if (closed_ || ringState_->outcome() || identity == ownIdentity()) {
        co_return;
    }
    const bool wasRinging = ringState_->ringing();
    if (hasOtherParticipants()) {
        ringState_->markAnswered();
    }
    runTracked(keyShareScheduler_->share(true));
    if (wasRinging && !ringState_->ringing()) {
        sounds_->stop();
    }
    if (!ringState_->ringing() && group_) {
        sounds_->play(CallSound::join);
    }
    notify();
}

void GroupCallController::onParticipantDisconnected(const QString &) {
    if (closed_) {
        return;
    }
    if (!group_ && ringState_->answeredAt() && mediaRoom_ &&
        mediaRoom_->remoteParticipants().isEmpty()) {
        hangUp();
        return;
    }
    if (group_) {
        sounds_->play(CallSound::leave);
    }
    notify();
}

void GroupCallController::onFrameCryptorState(const QString &identity, FrameCryptorState state) {
    if (closed_ || identity == ownIdentity()) {
        return;
    }
    switch (state) {
    case FrameCryptorState::ok:
    case FrameCryptorState::keyRatcheted:
        undecryptableTimers_.remove(identity);
        undecryptable_.remove(identity);
        notify();
        return;
    case FrameCryptorState::fresh:
        return;
    default:
        break;
    }
    if (!undecryptableTimers_.contains(identity)) {
        QPointer<GroupCallController> self(this);
        undecryptableTimers_.insert(identity,
                                    setup_.clock->callAfter(undecryptableDelay, [self, identity] {
                                        if (!self || self->closed_) {
                                            return;
                                        }
                                        self->undecryptable_.insert(identity);
                                        self->notify();
                                        self->runTracked(self->requestCallKeys(identity));
                                    }));
    }
    runTracked(requestCallKeys(identity));
}

void GroupCallController::onRoomDisconnected(CallDisconnectReason reason) {
    if (closed_) {
        return;
    }
    if (reason == CallDisconnectReason::participantRemoved) {
        moderationNotice_ = CallModerationEvent::removed;
        ringState_->dispose();
        if (setup_.onEvent) {
            setup_.onEvent(CallModerationEvent::removed);
        }
        hangUp();
        return;
    }
    if (reason == CallDisconnectReason::clientInitiated) {
        return;
    }
    if (!historyEntry_) {
        return;
    }
    if (joinInFlight_ && !joinInFlight_->done()) {
        droppedWhileJoining_ = true;
        return;
    }
    reconnect();
}

void GroupCallController::reconnect() {
    QPointer<GroupCallController> self(this);
    runDetached(ringState_->rejoin([self] { return rejoinOf(self); }));
}

void GroupCallController::onConnectionState(CallConnectionState state) {
    if (closed_) {
        return;
    }
    notify();
    const CallConnectionState previous = std::exchange(lastConnectionState_, state);
    if (state == CallConnectionState::reconnecting) {
        if (!ringState_->outcome() && !ringState_->ringing() && !sounds_->connectingLoopPlaying()) {
            sounds_->playConnectingLoop(group_);
        }
    } else if (state == CallConnectionState::connected &&
               previous == CallConnectionState::reconnecting) {
        // Reconnected: the media server may have lost what it had.
        if (sounds_->connectingLoopPlaying() && !ringState_->rejoining()) {
            sounds_->stop();
        }
        runTracked(keyShareScheduler_->share(true));
    }
}

void GroupCallController::onTrackMuted(const QString &identity, CallTrackSource source,
                                       bool muted) {
    if (closed_) {
        return;
    }
    if (group_ && muted && identity == ownIdentity() && source == CallTrackSource::microphone &&
        !selfToggling_) {
        moderationNotice_ = CallModerationEvent::muted;
        if (setup_.onEvent) {
            setup_.onEvent(CallModerationEvent::muted);
        }
    }
    notify();
}

QCoro::Task<void> GroupCallController::toggleMicrophone() {
    if (closed_ || !mediaRoom_) {
        co_return;
    }
    const std::optional<CallMediaParticipant> local = mediaRoom_->localParticipant();
    if (!local) {
        co_return;
    }
    selfToggling_ = true;
    const bool on = local->hasSourceOn(CallTrackSource::microphone);
    const bool published = std::any_of(
        local->publications.begin(), local->publications.end(),
        [](const CallTrackPublication &p) { return p.source == CallTrackSource::microphone; });
    const std::weak_ptr<int> alive = lifetime_;
    try {
        if (published) {
            mediaRoom_->setMuted(CallTrackSource::microphone, on);
        } else {
            co_await mediaRoom_->publish(CallTrackSource::microphone);
        }
    } catch (const std::exception &e) {
        if (!alive.expired()) {
            selfToggling_ = false;
            reportMediaError(errorText(e), CallMediaKind::microphone);
        }
        co_return;
    }
    if (alive.expired()) {
        co_return;
    }
    media_.microphoneOn = !on;
    media_.lastError.reset();
    media_.failedKind.reset();
    moderationNotice_.reset();
    // The mute signal comes later; the flag stays up until it has been seen.
    QPointer<GroupCallController> self(this);
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (self) {
                self->selfToggling_ = false;
            }
        },
        Qt::QueuedConnection);
    notify();
}

void GroupCallController::onSyncProcessed() {
    if (closed_) {
        return;
    }
    const bool others = othersInCall();
    if (others) {
        joinedOngoing_ = true;
        if (ringState_->ringing()) {
            ringState_->stopRinging();
            sounds_->stop();
        }
    }
    if (!group_ && !others && (ringState_->answeredAt() || joinedOngoing_) &&
        !ringState_->rejoining()) {
        hangUp();
        return;
    }
    const QList<ReceivedCallKey> held = std::exchange(heldKeys_, {});
    for (const ReceivedCallKey &key : held) {
        // One still without its membership is kept again.
        applyCallKey(key);
    }
    carryRaisedHand();
    notify();
    runTracked(keyShareScheduler_->share(false));
}

void GroupCallController::carryRaisedHand() {
    // The own member event is written again now and then; the raised hand goes onto the new
    // one so that the others keep seeing it.
    const std::optional<Event> member = ownMemberEvent();
    if (!handRaisedOn_ || !member || member->content.isEmpty() ||
        member->eventId == *handRaisedOn_) {
        return;
    }
    handRaisedOn_ = member->eventId;
    std::shared_ptr<Room> room = setup_.room;
    const QString eventId = member->eventId;
    runTracked([](std::shared_ptr<Room> room, QString eventId) -> QCoro::Task<void> {
        co_await room->sendReaction(eventId, raisedHandKey);
    }(room, eventId));
}

void GroupCallController::onTimelineEvent(int index) {
    if (!timeline_ || closed_ || index < 0 || index >= timeline_->chunk.events.size()) {
        return;
    }
    const Event event = timeline_->chunk.events.at(index);
    if (event.type == callDeclineEventType) {
        if (notificationEventId_ && event.relatesToEventId() == notificationEventId_ &&
            partnerId_ && event.sender == *partnerId_ && !ringState_->answeredAt() &&
            !event.redactedBecause()) {
            fallbackOutcome_ = CallOutcome::declined;
            ringState_->end(CallOutcome::declined);
        }
    } else if (event.type == callReactionType) {
        Logger::instance().debug(QStringLiteral("Call reactions are not yet handled"),
                                 event.content.value(QStringLiteral("emoji")).toString());
    } else if (event.type == eventType::reaction) {
        const std::optional<QString> related = event.relatesToEventId();
        const QString key = event.content.value(QStringLiteral("m.relates_to"))
                                .toObject()
                                .value(QStringLiteral("key"))
                                .toString();
        if (!related || key != raisedHandKey) {
            return;
        }
        // The member event a hand is raised on is rewritten every 30 s: look it up among
        // the room's state as well as in the loaded events, else in the store or on the
        // server.
        if (const std::optional<Event> target = findTimelineEvent(*related)) {
            onRaisedHandReaction(event, *target);
        } else {
            runTracked(lookUpRaisedHandTarget(event, *related));
        }
    } else if (event.type == QStringLiteral("m.room.redaction")) {
        notify();
    }
}

QCoro::Task<void> GroupCallController::lookUpRaisedHandTarget(Event reaction, QString eventId) {
    const std::weak_ptr<int> alive = lifetime_;
    const std::shared_ptr<Room> room = setup_.room;
    std::optional<Event> target;
    try {
        QCoro::Task<std::optional<Event>> finding = room->getEventById(std::move(eventId));
        target = co_await std::move(finding);
    } catch (const std::exception &e) {
        Logger::instance().debug(QStringLiteral("Unable to find the event of a reaction"), e);
    }
    if (alive.expired() || closed_ || !target) {
        co_return;
    }
    onRaisedHandReaction(reaction, *target);
}

void GroupCallController::onRaisedHandReaction(const Event &reaction, const Event &target) {
    if (target.type != eventType::callMember || target.sender != reaction.sender) {
        return;
    }
    Logger::instance().debug(QStringLiteral("User raised hand!"), reaction.sender);
    sounds_->play(CallSound::attention);
    notify();
}

std::optional<Event> GroupCallController::findTimelineEvent(const QString &eventId) const {
    if (timeline_) {
        for (const Event &event : timeline_->chunk.events) {
            if (event.eventId == eventId) {
                return event;
            }
        }
    }
    for (const RoomEvent &state : setup_.room->states()[eventType::callMember]) {
        if (const Event *full = state.full(); full && full->eventId == eventId) {
            return *full;
        }
    }
    return std::nullopt;
}

void GroupCallController::onRingStateChanged() {
    if (ringState_->outcome()) {
        sounds_->stop();
        sounds_->playEnd(*ringState_->outcome() == CallOutcome::declined ? CallEndReason::busy
                                                                         : CallEndReason::ended);
    } else if (!ringState_->rejoining()) {
        if (!ringState_->ringing()) {
            sounds_->stop();
        }
    } else if (!sounds_->connectingLoopPlaying()) {
        sounds_->playConnectingLoop(group_);
    }
    notify();
}

void GroupCallController::onReceivedKey(const ReceivedCallKey &key) {
    if (closed_ || key.content.roomId != roomId_) {
        return;
    }
    receivedKeys_->receive(key);
}

bool GroupCallController::applyCallKey(const ReceivedCallKey &key) {
    if (closed_ || !mediaRoom_) {
        return true;
    }
    const QList<CallMembership> memberships = getCallMemberships(*setup_.room, setup_.clock->now());
    if (!acceptsCallKey(key.content, key.origin, memberships)) {
        if (key.origin.olmDeviceId == key.content.claimedDeviceId &&
            key.content.memberId ==
                callParticipantIdentity(key.origin.sender, key.content.claimedDeviceId)) {
            // Olm-encrypted from the device it names: its membership may come with a later
            // sync. Kept until then; the sender shares again every 30 s anyway.
            constexpr int heldLimit = 32;
            if (heldKeys_.size() >= heldLimit) {
                heldKeys_.removeFirst();
            }
            heldKeys_.append(key);
            return false;
        }
        Logger::instance().warning(QStringLiteral("Unable to apply call key"),
                                   QStringLiteral("not from a current member's device"));
        return true;
    }
    mediaRoom_->setKey(callParticipantIdentity(key.origin.sender, key.content.claimedDeviceId),
                       key.content.index, key.content.key);
    return true;
}

void GroupCallController::onToDeviceEvent(const BasicEventWithSender &event) {
    if (closed_ || event.type != callKeyRequestType ||
        event.content.value(QStringLiteral("room_id")).toString() != roomId_) {
        return;
    }
    const QString deviceId = event.content.value(QStringLiteral("device_id")).toString();
    for (const CallMembership &membership : getCallMemberships(*setup_.room, setup_.clock->now())) {
        if (membership.sender == event.sender && membership.deviceId == deviceId) {
            runTracked(keyShareScheduler_->share(true));
            return;
        }
    }
}

QCoro::Task<void> GroupCallController::shareKeys(bool force) {
    std::shared_ptr<CallKeyShareScheduler> scheduler = keyShareScheduler_;
    co_await scheduler->share(force);
}

QCoro::Task<bool> GroupCallController::shareEncryptionKeys(bool force) {
    const std::weak_ptr<int> alive = lifetime_;
    const auto stopped = [this, &alive] { return alive.expired() || closed_ || !setup_.client; };
    if (stopped() || !mediaRoom_) {
        co_return true;
    }
    auto *encryption = dynamic_cast<Encryption *>(setup_.client->encryption());
    Clock &clock = *setup_.clock;
    const QString own = ownIdentity();
    // 2
    QSet<QString> participants{own};
    for (const CallMembership &membership : getCallMemberships(*setup_.room, clock.now())) {
        if (isJoinedCallParticipant(*setup_.room, membership)) {
            participants.insert(*membership.membershipId);
        }
    }
    // 3
    if (!force && participants == sharedTo_ && !sharedTo_.isEmpty()) {
        Logger::instance().debug(
            QStringLiteral("Participant list has not changed. No need to share keys again!"));
        co_return true;
    }
    // 4
    bool somebodyLeft = false;
    for (const QString &identity : sharedTo_) {
        somebodyLeft = somebodyLeft || !participants.contains(identity);
    }
    // 5
    bool newKey = false;
    if (!ownKey_ || somebodyLeft) {
        QByteArray key(16, Qt::Uninitialized);
        for (char &byte : key) {
            byte = char(QRandomGenerator::system()->bounded(256));
        }
        const int index = nextCallKeyIndex(mediaRoom_->keyIndex(own), !ownKey_.has_value());
        mediaRoom_->setKey(own, index, key);
        ownKey_ = key;
        ownKeyAt_ = clock.now();
        mediaRoom_->useOwnKeyIndex(index);
        newKey = true;
    }
    // 6
    QSet<QString> recipients;
    if (newKey || force) {
        recipients = participants;
    } else {
        recipients = participants - sharedTo_;
    }
    if (!encryption) {
        co_return false;
    }
    // 7
    QStringList missingUsers;
    for (const QString &identity : recipients) {
        const auto [userId, deviceId] = splitCallParticipantIdentity(identity);
        if (!encryption->userDeviceKeys().value(userId).deviceKeys.contains(deviceId) &&
            !missingUsers.contains(userId)) {
            missingUsers.append(userId);
        }
    }
    if (!missingUsers.isEmpty()) {
        for (const QString &userId : missingUsers) {
            encryption->mutableUserDeviceKeys()[userId].outdated = true;
        }
        try {
            QCoro::Task<void> updating = encryption->updateUserDeviceKeys(missingUsers);
            co_await withTimeout(std::move(updating), clock, stepLimit,
                                 QStringLiteral("No device keys"));
        } catch (const std::exception &e) {
            Logger::instance().warning(QStringLiteral("No device keys found"), e);
        }
        if (stopped()) {
            co_return true;
        }
    }
    // 8
    QList<std::shared_ptr<DeviceKeys>> devices;
    QSet<QString> reached;
    const ShareKeysWith policy = setup_.client->options().shareKeysWith;
    for (const QString &identity : recipients) {
        const auto [userId, deviceId] = splitCallParticipantIdentity(identity);
        std::shared_ptr<DeviceKeys> device =
            encryption->userDeviceKeys().value(userId).deviceKeys.value(deviceId);
        if (identity == own) {
            reached.insert(identity);
            continue;
        }
        if (!device) {
            Logger::instance().warning(QStringLiteral("No device keys found for ") + identity);
            continue;
        }
        if (!isAllowedByShareKeysWith(*device, policy)) {
            continue;
        }
        devices.append(device);
        reached.insert(identity);
    }
    // 9
    if (!devices.isEmpty()) {
        CallEncryptionKeysContent content;
        content.index = mediaRoom_->keyIndex(own);
        content.key = *ownKey_;
        content.memberId = own;
        content.claimedDeviceId = setup_.client->deviceID().value_or(QString());
        content.roomId = roomId_;
        content.sentTs = clock.nowMs();
        QCoro::Task<void> sending =
            encryption->sendToDeviceEncrypted(devices, callEncryptionKeysType, content.toJson());
        co_await withTimeout(std::move(sending), clock, stepLimit,
                             QStringLiteral("The keys were not sent"));
        if (stopped()) {
            co_return true;
        }
    }
    // 10
    sharedTo_ = somebodyLeft ? reached : (sharedTo_ | reached);
    co_return (participants - sharedTo_).isEmpty();
}

QCoro::Task<void> GroupCallController::requestCallKeys(QString identity) {
    if (closed_ || pendingKeyRequests_.contains(identity)) {
        co_return;
    }
    const std::weak_ptr<int> alive = lifetime_;
    const int colon = identity.lastIndexOf(QLatin1Char(':'));
    if (colon <= 0) {
        co_return;
    }
    auto *encryption = dynamic_cast<Encryption *>(setup_.client->encryption());
    if (!encryption) {
        co_return;
    }
    pendingKeyRequests_.insert(identity);
    const auto [userId, deviceId] = splitCallParticipantIdentity(identity);
    try {
        encryption->mutableUserDeviceKeys()[userId].outdated = true;
        QStringList users{userId};
        QCoro::Task<void> updating = encryption->updateUserDeviceKeys(users);
        co_await withTimeout(std::move(updating), *setup_.clock, stepLimit,
                             QStringLiteral("No device keys"));
        if (!alive.expired() && !closed_) {
            std::shared_ptr<DeviceKeys> device =
                encryption->userDeviceKeys().value(userId).deviceKeys.value(deviceId);
            if (device &&
                isAllowedByShareKeysWith(*device, setup_.client->options().shareKeysWith)) {
                QList<std::shared_ptr<DeviceKeys>> devices{device};
                const QJsonObject content{
                    {QStringLiteral("room_id"), roomId_},
                    {QStringLiteral("device_id"), setup_.client->deviceID().value_or(QString())}};
                QCoro::Task<void> sending =
                    encryption->sendToDeviceEncrypted(devices, callKeyRequestType, content);
                co_await withTimeout(std::move(sending), *setup_.clock, stepLimit,
                                     QStringLiteral("The request was not sent"));
            }
        }
    } catch (const std::exception &e) {
        Logger::instance().warning(QStringLiteral("Unable to request call keys"), e);
    }
    if (!alive.expired()) {
        pendingKeyRequests_.remove(identity);
    }
}

bool GroupCallController::isVideoCall() const {
    const std::optional<CallIntent> intent =
        callIntentOfRoom(*setup_.room, *setup_.client, setup_.clock->now());
    return intent ? *intent == CallIntent::video : media_.cameraOn;
}

bool GroupCallController::isMicrophoneOn() const {
    if (!mediaRoom_) {
        return false;
    }
    const std::optional<CallMediaParticipant> local = mediaRoom_->localParticipant();
    return local && local->hasSourceOn(CallTrackSource::microphone);
}

ConnectionWarning GroupCallController::connectionWarning() const {
    if (ringState_->rejoining() ||
        (mediaRoom_ && mediaRoom_->connectionState() == CallConnectionState::reconnecting)) {
        return ConnectionWarning::reconnecting;
    }
    const std::optional<CallMediaParticipant> local =
        mediaRoom_ ? mediaRoom_->localParticipant() : std::nullopt;
    if (local && (local->quality == CallConnectionQuality::poor ||
                  local->quality == CallConnectionQuality::lost)) {
        return ConnectionWarning::weak;
    }
    return ConnectionWarning::none;
}

bool GroupCallController::isHandRaised(const QString &userId,
                                       const std::optional<QString> &deviceId) const {
    if (!timeline_) {
        return false;
    }
    for (const RoomEvent &state : setup_.room->states()[eventType::callMember]) {
        const Event *full = state.full();
        if (!full || full->sender != userId || full->content.isEmpty()) {
            continue;
        }
        if (deviceId && full->content.value(QStringLiteral("device_id")).toString() != *deviceId) {
            continue;
        }
        const QList<Event> reactions =
            timeline_->relations.value(full->eventId).value(QStringLiteral("m.annotation"));
        for (const Event &reaction : reactions) {
            const QString key = reaction.content.value(QStringLiteral("m.relates_to"))
                                    .toObject()
                                    .value(QStringLiteral("key"))
                                    .toString();
            if (reaction.sender == userId && key == raisedHandKey && !reaction.isRedacted()) {
                return true;
            }
        }
    }
    return false;
}

std::optional<Event> GroupCallController::ownMemberEvent() const {
    const RoomEvent *state =
        setup_.room->stateEvent(eventType::callMember, callMembershipStateKey(*setup_.client));
    if (const Event *full = state ? state->full() : nullptr) {
        return *full;
    }
    return std::nullopt;
}

QCoro::Task<std::optional<QString>> GroupCallController::raiseHand() {
    const std::optional<Event> member = ownMemberEvent();
    if (!member) {
        co_return std::nullopt;
    }
    std::shared_ptr<Room> room = setup_.room;
    handRaisedOn_ = member->eventId;
    co_return co_await room->sendReaction(member->eventId, raisedHandKey);
}

QCoro::Task<std::optional<QString>> GroupCallController::lowerHand() {
    const std::optional<Event> member = ownMemberEvent();
    if (!member) {
        co_return std::nullopt;
    }
    const QString own = setup_.client->userID().value_or(QString());
    std::optional<QString> found;
    if (timeline_) {
        for (const Event &event : timeline_->chunk.events) {
            const QString key = event.content.value(QStringLiteral("m.relates_to"))
                                    .toObject()
                                    .value(QStringLiteral("key"))
                                    .toString();
            if (event.type == eventType::reaction && event.relatesToEventId() == member->eventId &&
                event.sender == own && isSent(event.status) && key == raisedHandKey) {
                found = event.eventId;
                break;
            }
        }
    }
    if (!found) {
        throw Exception(QStringLiteral("Hand raise reaction event not found!"));
    }
    std::shared_ptr<Room> room = setup_.room;
    handRaisedOn_.reset();
    co_return co_await room->redactEvent(*found);
}

QList<CallParticipantRow> GroupCallController::participantRows() const {
    const QList<CallParticipantRow> rows =
        buildCallParticipantRows(*setup_.room, mediaRoom_.get(), setup_.clock->now(),
                                 [this](const QString &userId) { return isHandRaised(userId); });
    return sortedCallParticipantRows(
        rows, setup_.client ? setup_.client->userID().value_or(QString()) : QString());
}

QCoro::Task<void> GroupCallController::ringMember(QString userId) {
    // Without a session nothing would ring; the sheet must not show "Ringing" for it.
    if (!callSessionId_ || closed_) {
        throw Exception(QStringLiteral("The call has not started"));
    }
    CallNotificationRequest request;
    request.callSessionId = *callSessionId_;
    request.intent = historyEntry_ && historyEntry_->video ? CallIntent::video : CallIntent::voice;
    request.mentionedUserId = userId;
    if (summaryWatcher_) {
        request.startEventId = summaryWatcher_->watched().eventId;
    }
    QCoro::Task<std::optional<QString>> sending = sendCallNotification(setup_.room, request);
    co_await withTimeout(std::move(sending), *setup_.clock, stepLimit,
                         QStringLiteral("The ring was not sent"));
}

void GroupCallController::togglePreviewMicrophone() {
    media_.microphoneOn = !media_.microphoneOn;
    notify();
}

QCoro::Task<void> GroupCallController::disposePreviewTrack() {
    std::shared_ptr<CallLocalTrack> track = std::exchange(previewTrack_, {});
    if (!track) {
        co_return;
    }
    QObject::disconnect(track.get(), nullptr, this, nullptr);
    co_await track->dispose();
}

QCoro::Task<void> GroupCallController::togglePreviewCamera() {
    if (closed_ || media_.connecting || !mediaRoom_ || (cameraToggle_ && !cameraToggle_->done())) {
        co_return;
    }
    cameraToggle_ = SharedOperation::start(runPreviewCameraToggle());
    std::shared_ptr<SharedOperation> running = cameraToggle_;
    co_await running->wait();
}

QCoro::Task<void> GroupCallController::runPreviewCameraToggle() {
    const std::weak_ptr<int> alive = lifetime_;
    if (media_.cameraOn) {
        if (std::shared_ptr<CallLocalTrack> track = previewTrack_) {
            co_await track->mute();
            if (alive.expired()) {
                co_return;
            }
        }
        if (!closed_) {
            media_.cameraOn = false;
            notify();
        }
        co_return;
    }
    CallMediaEngine *engine = setup_.engine;
    std::optional<QString> failure;
    try {
        if (previewTrack_) {
            co_await disposePreviewTrack();
            if (alive.expired() || closed_) {
                co_return;
            }
        }
        std::unique_ptr<CallLocalTrack> created =
            co_await engine->createLocalTrack(CallTrackSource::camera);
        if (alive.expired() || closed_) {
            co_await created->dispose();
            co_return;
        }
        previewTrack_ = std::shared_ptr<CallLocalTrack>(std::move(created));
        media_.cameraOn = true;
        connect(previewTrack_.get(), &CallLocalTrack::changed, this, [this] { notify(); });
    } catch (const std::exception &e) {
        failure = errorText(e);
    }
    if (alive.expired()) {
        co_return;
    }
    if (failure && !closed_) {
        media_.cameraOn = false;
        reportMediaError(*failure, CallMediaKind::camera);
    }
    notify();
}

QCoro::Task<void> GroupCallController::toggleCamera() {
    if (closed_ || !mediaRoom_) {
        co_return;
    }
    const std::optional<CallMediaParticipant> local = mediaRoom_->localParticipant();
    if (!local) {
        co_return;
    }
    const bool on = local->hasSourceOn(CallTrackSource::camera);
    const bool published = std::any_of(
        local->publications.begin(), local->publications.end(),
        [](const CallTrackPublication &p) { return p.source == CallTrackSource::camera; });
    const std::weak_ptr<int> alive = lifetime_;
    std::optional<QString> failure;
    try {
        if (published) {
            mediaRoom_->setMuted(CallTrackSource::camera, on);
        } else {
            co_await mediaRoom_->publish(CallTrackSource::camera);
        }
    } catch (const std::exception &e) {
        failure = errorText(e);
    }
    if (alive.expired()) {
        co_return;
    }
    if (failure) {
        reportMediaError(*failure, CallMediaKind::camera);
        co_return;
    }
    media_.cameraOn = !on;
    media_.lastError.reset();
    media_.failedKind.reset();
    notify();
}

QCoro::Task<void> GroupCallController::toggleScreenShare(QPointer<QObject> page,
                                                         CaptureSourceChooser choose) {
    if (closed_ || !mediaRoom_) {
        co_return;
    }
    const std::optional<CallMediaParticipant> local = mediaRoom_->localParticipant();
    if (!local) {
        co_return;
    }
    const std::weak_ptr<int> alive = lifetime_;
    const auto gone = [this, &alive, &page] { return alive.expired() || closed_ || !page; };
    if (local->hasSourceOn(CallTrackSource::screenShare)) {
        co_await mediaRoom_->unpublish(CallTrackSource::screenShare);
        co_return;
    }
    std::optional<QString> failure;
    try {
        const QList<CallCaptureSource> sources = co_await setup_.engine->captureSources();
        if (gone()) {
            co_return;
        }
        if (sources.isEmpty()) {
            throw Exception(QStringLiteral("No screen capture sources"));
        }
        const std::optional<QString> chosen = co_await choose(sources);
        if (gone() || !chosen) {
            co_return;
        }
        CallScreenShareOptions options;
        options.sourceId = *chosen;
        co_await mediaRoom_->publishScreenShare(std::move(options));
        if (alive.expired()) {
            co_return;
        }
        const std::optional<CallMediaParticipant> after =
            mediaRoom_ ? mediaRoom_->localParticipant() : std::nullopt;
        if (!after || !after->hasSourceOn(CallTrackSource::screenShare)) {
            throw Exception(QStringLiteral("Screen capture failed"));
        }
    } catch (const std::exception &e) {
        failure = errorText(e);
    }
    if (alive.expired() || !failure) {
        co_return;
    }
    if (mediaRoom_) {
        try {
            co_await mediaRoom_->unpublish(CallTrackSource::screenShare);
        } catch (const std::exception &) {
        }
        if (alive.expired()) {
            co_return;
        }
    }
    reportMediaError(*failure, CallMediaKind::screen);
}

QCoro::Task<std::optional<CallMediaDevice>>
GroupCallController::pickMediaDevice(QPointer<QObject> control, QList<CallMediaDevice> devices,
                                     QString selectedId, DeviceMenu menu) {
    if (closed_ || !control || !menu) {
        co_return std::nullopt;
    }
    co_return co_await menu(std::move(devices), std::move(selectedId));
}

QCoro::Task<void> GroupCallController::pickDevice(QString kind, QPointer<QObject> control,
                                                  DeviceMenu menu) {
    if (closed_) {
        co_return;
    }
    const std::weak_ptr<int> alive = lifetime_;
    const QList<CallMediaDevice> devices = setup_.engine->mediaDevices(kind);
    if (closed_ || !control) {
        co_return;
    }
    const QString selected = mediaRoom_ ? mediaRoom_->selectedDevice(kind) : QString();
    const std::optional<CallMediaDevice> chosen =
        co_await pickMediaDevice(control, devices, selected, std::move(menu));
    if (alive.expired() || closed_ || !chosen || !mediaRoom_) {
        co_return;
    }
    mediaRoom_->setDevice(kind, chosen->id);
    notify();
}

QCoro::Task<void> GroupCallController::pickSpeaker(QPointer<QObject> control, DeviceMenu menu) {
    return pickDevice(QStringLiteral("audiooutput"), std::move(control), std::move(menu));
}

QCoro::Task<void> GroupCallController::pickMicrophone(QPointer<QObject> control, DeviceMenu menu) {
    return pickDevice(QStringLiteral("audioinput"), std::move(control), std::move(menu));
}

QCoro::Task<void> GroupCallController::pickCamera(QPointer<QObject> control, DeviceMenu menu) {
    return pickDevice(QStringLiteral("videoinput"), std::move(control), std::move(menu));
}

void GroupCallController::reportMediaError(const QString &error, CallMediaKind kind) {
    if (closed_) {
        return;
    }
    media_.lastError = error;
    if (isMediaPermissionError(error) || kind == CallMediaKind::screen) {
        media_.failedKind = kind;
    } else {
        media_.failedKind.reset();
    }
    Logger::instance().warning(QStringLiteral("Call media unavailable"), error);
    notify();
}

void GroupCallController::toggleFocus(const QString &tileKey) {
    Logger::instance().debug(QStringLiteral("Set focus on %1").arg(tileKey));
    if (media_.focusedTileKey == tileKey) {
        media_.focusedTileKey.reset();
    } else {
        media_.focusedTileKey = tileKey;
    }
    notify();
}

} // namespace zv
