// The chat page's reading: unread tracking as rows come into view, the read marker it moves
// and sends, and the hold on reading while the list scrolls to a row it was asked for.

#include "api/async.h"
#include "api/clock.h"
#include "api/logger.h"
#include "api/matrix_id.h"
#include "api/matrix_names.h"
#include "client/client.h"
#include "client/push_rule_evaluator.h"
#include "pages/chat/chat_page_controller.h"
#include "pages/chat/chat_read_state.h"
#include "room/room.h"
#include "room/timeline.h"
#include "room/timeline_display.h"
#include "services/app_setting.h"

#include <QTimer>

#include <algorithm>
#include <chrono>

namespace zv {

namespace {

using namespace std::chrono_literals;

constexpr auto holdGuardDelay = 10s;
constexpr auto readMarkerTimeLimit = 30s;

qint64 originMs(const Event &event) {
    return event.originServerTs.toMSecsSinceEpoch();
}

} // namespace

// ---- Unread tracking ----

bool ChatPageController::isHighlight(const Event &event) const {
    // Push rules are costly over a long timeline; an event's answer only changes with it.
    const QString key = eventKey(event) + QLatin1Char('|') + QString::number(int(event.status));
    if (const auto cached = highlightCache_.constFind(key); cached != highlightCache_.constEnd()) {
        return *cached;
    }
    const bool highlight = evaluateHighlight(event);
    highlightCache_.insert(key, highlight);
    return highlight;
}

bool ChatPageController::evaluateHighlight(const Event &event) const {
    const std::shared_ptr<Room> current = room();
    if (!environment_.client || !current) {
        return false;
    }
    const auto evaluate = [&](const QJsonObject &json) {
        PlainPushRuleContext context;
        context.event = json;
        context.room = current->id();
        context.memberCount = current->summary().joinedMemberCount.value_or(
            int(current->members({Membership::join}).size()));
        if (const RoomEvent *own = current->stateEvent(eventType::roomMember, ownUserId())) {
            const QJsonValue name = own->content().value(QStringLiteral("displayname"));
            if (name.isString()) {
                context.displayName = name.toString();
            }
        }
        if (const RoomEvent *levels = current->stateEvent(eventType::roomPowerLevels)) {
            context.powerLevels = levels->content();
        }
        return environment_.client->pushRuleEvaluator().match(context).highlight;
    };
    if (evaluate(event.MatrixEvent::toJson())) {
        return true;
    }
    return event.originalSource && evaluate(event.originalSource->toJson());
}

bool ChatPageController::pushContextNotifies(const Event &event, const Room &room) const {
    PlainPushRuleContext context;
    context.event = event.MatrixEvent::toJson();
    context.room = room.id();
    context.memberCount =
        room.summary().joinedMemberCount.value_or(int(room.members({Membership::join}).size()));
    if (const RoomEvent *levels = room.stateEvent(eventType::roomPowerLevels)) {
        context.powerLevels = levels->content();
    }
    return environment_.client->pushRuleEvaluator().match(context).notify;
}

bool ChatPageController::readingHeld() const {
    return !holdTimedOut_ && (initialLoadRunning_ || mentionSearchRunning_ || readMarkerHolds_ > 0);
}

bool ChatPageController::reachesLiveEnd() const {
    return timeline_ && timeline_->allowNewEvents;
}

MentionChecks ChatPageController::mentionChecks() const {
    const std::shared_ptr<Room> current = room();
    return {[current](const Event &event) {
                return current && current->canDo(event.sender, QStringLiteral("room"));
            },
            [this](const Event &event) { return isHighlight(event); }};
}

QList<Event> ChatPageController::unreadMentionsAfter(const QList<Event> &events,
                                                     std::optional<qint64> markerTime) const {
    return unreads_.mentionsAfter(events, markerTime, ownUserId(), mentionChecks());
}

void ChatPageController::recomputeUnread() {
    if (!timeline_) {
        return;
    }
    unreads_.recompute(timeline_->chunk.events, *displayIndex(), model_.canRequestHistory(),
                       ownUserId(), mentionChecks());
    publishJumpButtons();
    scheduleVisibleEventsCheck();
}

void ChatPageController::moveLocalReadMarker(const QString &eventId, bool reachedNewest) {
    std::optional<qint64> time;
    if (const std::optional<Event> event = findEvent(eventId)) {
        time = originMs(*event);
    }
    if (unreads_.moveMarker(eventId, time, reachedNewest)) {
        recomputeUnread();
        return;
    }
    publishJumpButtons();
}

void ChatPageController::scheduleVisibleEventsCheck() {
    if (visibleCheckScheduled_ || closed_) {
        return;
    }
    visibleCheckScheduled_ = true;
    const QPointer<ChatPageController> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self) {
            return;
        }
        self->visibleCheckScheduled_ = false;
        if (!self->closed_ && !self->readingHeld()) {
            self->checkVisibleEvents();
        }
    });
}

void ChatPageController::reportVisibleRows(const QList<int> &rows) {
    visibleRows_ = rows;
    std::sort(visibleRows_.begin(), visibleRows_.end());
    if (!readingHeld()) {
        checkVisibleEvents();
    }
}

void ChatPageController::checkVisibleEvents() {
    if (!timeline_) {
        return;
    }
    const auto index = displayIndex();
    unreads_.see(*index, visibleRows_, reachesLiveEnd());
    newestVisibleEventId_.reset();
    for (const int row : std::as_const(visibleRows_)) {
        if (row >= 0 && row < index->groups.size()) {
            newestVisibleEventId_ = eventKey(index->groups[row].events.first());
            break;
        }
    }
    // Reading the newest message ends what a failed jump held back.
    if (!notFoundEventId_.isEmpty() && reachesLiveEnd() && visibleRows_.contains(0)) {
        notFoundEventId_.clear();
    }
    publishJumpButtons();
    setReadMarker();
}

void ChatPageController::publishJumpButtons() {
    const JumpButtonsState next = unreads_.jumpButtons(mentionSearchRunning_, awayFromLatest_,
                                                       bool(timeline_), reachesLiveEnd());
    if (next != jumpButtons_) {
        jumpButtons_ = next;
        emit jumpButtonsChanged();
    }
}

// ---- Read marker ----

void ChatPageController::scrolled(bool atNewestEnd) {
    if (closed_) {
        return;
    }
    const bool away = (timeline_ && !reachesLiveEnd()) || !atNewestEnd;
    if (!away && timeline_) {
        notFoundEventId_.clear();
    }
    if (away != awayFromLatest_) {
        awayFromLatest_ = away;
        publishJumpButtons();
        if (!away) {
            setReadMarker();
        }
    }
    scheduleVisibleEventsCheck();
}

void ChatPageController::setAppActive(bool active) {
    const bool wasActive = appActive_;
    appActive_ = active;
    if (active && !wasActive) {
        scheduleVisibleEventsCheck();
    }
}

void ChatPageController::setPageActive(bool active) {
    if (active == pageActive_) {
        return;
    }
    pageActive_ = active;
    if (active) {
        scheduleVisibleEventsCheck();
    }
}

void ChatPageController::markReadUpTo(const QString &eventId) {
    setReadMarker(eventId);
}

std::optional<QString> ChatPageController::newestEventToMark() const {
    const std::shared_ptr<Room> current = room();
    if (!timeline_ || !current) {
        return std::nullopt;
    }
    for (const Event &event : std::as_const(timeline_->chunk.events)) {
        if ((current->lastEvent() && current->lastEvent()->eventId == event.eventId) ||
            (environment_.client && pushContextNotifies(event, *current))) {
            return event.eventId;
        }
    }
    if (!lastEventIsUnreadForMe(*current) && current->notificationCount() < 1 &&
        !current->isMarkedUnread()) {
        return std::nullopt;
    }
    if (current->lastEvent()) {
        return current->lastEvent()->eventId;
    }
    if (!timeline_->chunk.events.isEmpty()) {
        return timeline_->chunk.events.first().eventId;
    }
    return std::nullopt;
}

void ChatPageController::setReadMarker(std::optional<QString> eventId) {
    if (closed_) {
        return;
    }
    const std::shared_ptr<Room> current = room();
    ReadingConditions conditions{appActive_, pageActive_, readingHeld(), false,
                                 !unloadableEventId_.isEmpty() || !notFoundEventId_.isEmpty()};
    if (!mayMoveReadMarker(conditions) || !current || !timeline_ ||
        timeline_->chunk.events.isEmpty()) {
        return;
    }
    conditions.callRingingAtNewest = hasActiveCallMembership(*current, environment_.client.get()) &&
                                     isRtcNotification(timeline_->chunk.events.first());
    if (!mayMoveReadMarker(conditions)) {
        return;
    }
    const bool automatic = !eventId;
    bool reachedNewest = false;
    if (automatic) {
        const auto index = displayIndex();
        ReadingView view;
        view.loaded = &timeline_->chunk.events;
        view.shown = index.get();
        view.newestVisibleKey = newestVisibleEventId_;
        view.reachesLiveEnd = reachesLiveEnd();
        view.marker = {unreads_.marker(), unreads_.markerTime()};
        view.newestEventToMark = [this] { return newestEventToMark(); };
        const std::optional<ReadMarkerTarget> target = readMarkerTarget(view);
        if (!target) {
            return;
        }
        eventId = target->eventId;
        reachedNewest = target->reachedNewest;
    }
    if (!isValidMatrixId(*eventId)) {
        return;
    }
    if (automatic) {
        moveLocalReadMarker(*eventId, reachedNewest);
    }
    const ReadMarkerSender::Room state{fullyReadEventId(*current),
                                       lastEventIsUnreadForMe(*current) ||
                                           current->notificationCount() > 0};
    if (!markerSender_.take(*eventId, automatic, state)) {
        return;
    }
    Logger::instance().debug(QStringLiteral("Set read marker..."), *eventId);
    runDetached(sendReadMarker(*eventId));
}

QCoro::Task<void> ChatPageController::sendReadMarker(QString eventId) {
    const QPointer<ChatPageController> self(this);
    const std::shared_ptr<Room> current = room();
    const bool publicReceipt = environment_.publicReadReceipts.value_or(
        getSetting<bool>(AppSetting::sendPublicReadReceipts, environment_.store));
    const std::shared_ptr<Clock> clock = environment_.clock;
    bool ok = true;
    QString error;
    try {
        const AbortTrigger abort;
        co_await withTimeout(current->setReadMarker(eventId, eventId, publicReceipt, abort), *clock,
                             readMarkerTimeLimit, QStringLiteral("Setting the read marker"), abort);
    } catch (const std::exception &e) {
        ok = false;
        error = QString::fromUtf8(e.what());
    }
    if (!self) {
        co_return;
    }
    self->markerSender_.finished(eventId, ok);
    if (ok) {
        self->setReadMarker();
        co_return;
    }
    Logger::instance().warning(QStringLiteral("Unable to set the read marker"), error);
}

void ChatPageController::startReadMarkerHoldGuard() {
    holdTimedOut_ = false;
    const QPointer<ChatPageController> self(this);
    holdGuardTimer_.handle = environment_.clock->callAfter(holdGuardDelay, [self] {
        if (self && !self->closed_) {
            Logger::instance().warning(
                QStringLiteral("Reading this chat was held back for too long"));
            self->holdTimedOut_ = true;
            self->scheduleVisibleEventsCheck();
        }
    });
}

void ChatPageController::scrollToRowHeld(int row) {
    ++readMarkerHolds_;
    startReadMarkerHoldGuard();
    emit scrollToRowRequested(row);
}

void ChatPageController::scrollSettled() {
    if (readMarkerHolds_ > 0) {
        --readMarkerHolds_;
    }
    releaseReadMarkerHold();
}

void ChatPageController::releaseReadMarkerHold() {
    if (!initialLoadRunning_ && !mentionSearchRunning_ && readMarkerHolds_ == 0) {
        holdGuardTimer_.cancel();
        holdTimedOut_ = false;
    }
    scheduleVisibleEventsCheck();
}

} // namespace zv
