// The chat page's jumps: to a day, to the next unread mention, and newer events loaded under
// the one being read.

#include "api/async.h"
#include "api/clock.h"
#include "api/logger.h"
#include "api/matrix_exception.h"
#include "api/matrix_id.h"
#include "api/matrix_names.h"
#include "client/client.h"
#include "pages/chat/chat_page_controller.h"
#include "pages/chat/jump_targets.h"
#include "room/room.h"
#include "room/timeline.h"
#include "room/timeline_display.h"
#include "services/l10n.h"

#include <QDateTime>
#include <QTimer>

#include <algorithm>
#include <chrono>

namespace zv {

namespace {

// Moves the chat page to events that may not be loaded yet, by paging the current timeline or by
// replacing it with one loaded around the target. The date jump runs from jumpToDate through the
// dialog to jumpToDatePicked or jumpToDateCancelled, with jumpToDateRunning_ set all the way. The
// mention jump pages in both directions within a shared limit of requests. Since the page can be
// closed or its timeline replaced during any wait, the coroutines hold a QPointer to the page and
// check it, closed_ and often the timeline again before they go on.
constexpr int mentionPagingLimit = 10;
constexpr int storedMentionSearchLimit = 500;
constexpr std::chrono::milliseconds highlightDuration{1200};

// An event without a valid time gives 0; the search for the first day accepts only values above 0.
qint64 originMs(const Event &event) {
    return event.originServerTs.isValid() ? event.originServerTs.toMSecsSinceEpoch() : 0;
}

} // namespace

qint64 ChatPageController::startOfDayMs(qint64 ms) const {
    // Days are those of the local time zone: 15:20 gives 00:00 of the same day, or the day's first
    // valid moment where a clock change skips midnight.
    return QDateTime::fromMSecsSinceEpoch(ms).toLocalTime().date().startOfDay().toMSecsSinceEpoch();
}

// ---- Jump to a date ----

void ChatPageController::jumpToDate(qint64 presetMs) {
    // One date jump at a time: the flag falls only when the dialog is cancelled or the jump to the
    // picked day has ended.
    if (jumpToDateRunning_ || closed_) {
        return;
    }
    jumpToDateRunning_ = true;
    emit stateChanged();
    runDetached(offerJumpToDate(presetMs));
}

QCoro::Task<void> ChatPageController::offerJumpToDate(qint64 presetMs) {
    const QPointer<ChatPageController> self(this);
    const qint64 first = co_await firstJumpDay();
    if (!self || self->closed_) {
        co_return;
    }
    const qint64 today = startOfDayMs(environment_.clock->nowMs());
    // A negative preset means none was given, and the picker starts at today. std::clamp needs its
    // lower bound not to exceed the upper, which holds because firstJumpDay never returns a day
    // after today. With day 10 as the first and day 40 as today, a preset on day 3 opens the
    // picker at day 10.
    const qint64 initial = std::clamp(presetMs >= 0 ? startOfDayMs(presetMs) : today, first, today);
    // Kept for jumpToDatePicked, which holds the answer to the same bounds the dialog was given.
    jumpToDateFirstDayMs_ = first;
    jumpToDateLastDayMs_ = today;
    jumpToDateDialogOpen_ = true;
    emit jumpToDateDialogRequested(first, initial, today);
}

QCoro::Task<qint64> ChatPageController::firstJumpDay() {
    const QPointer<ChatPageController> self(this);
    const qint64 today = startOfDayMs(environment_.clock->nowMs());
    // The day is looked up once per page. Tried in order are the room's create event, the server's
    // first event from time 0 on, and the loaded events; today is the last resort.
    if (firstJumpDayMs_) {
        co_return std::min(*firstJumpDayMs_, today);
    }
    std::optional<qint64> first;
    const std::shared_ptr<Room> current = room();
    if (current) {
        if (const RoomEvent *create = current->stateEvent(eventType::roomCreate)) {
            if (const Event *full = create->full(); full && originMs(*full) > 0) {
                first = originMs(*full);
            }
        }
    }
    const std::shared_ptr<Client> client = environment_.client;
    if (!first && client) {
        try {
            const TimestampToEventResult found = co_await client->timestampToEvent(roomId_, 0);
            if (found.originServerTs > 0) {
                first = found.originServerTs;
            }
        } catch (const std::exception &e) {
            Logger::instance().warning(QStringLiteral("Unable to find the first event of the room"),
                                       e.what());
        }
    }
    // The page may have gone during the request, so the answer is the local value and no member is
    // touched.
    if (!self) {
        co_return today;
    }
    if (!first && self->timeline_) {
        const QList<Event> &events = self->timeline_->chunk.events;
        // Walked from the back of the list, stopping at the first event that has a usable time.
        for (auto event = events.crbegin(); event != events.crend() && !first; ++event) {
            if (originMs(*event) > 0) {
                first = originMs(*event);
            }
        }
    }
    const qint64 day = first ? std::min(startOfDayMs(*first), today) : today;
    self->firstJumpDayMs_ = day;
    co_return day;
}

void ChatPageController::jumpToDatePicked(qint64 dayMs) {
    // Makes a second pick, or one after a cancel, do nothing.
    if (!jumpToDateDialogOpen_ || closed_) {
        return;
    }
    // Only the dialog's flag falls here; jumpToDateRunning_ stays set until jumpToPickedDay is
    // done.
    jumpToDateDialogOpen_ = false;
    // The picker keeps to its bounds; a day outside them is taken as the nearest bound.
    const qint64 day = std::clamp(startOfDayMs(dayMs), jumpToDateFirstDayMs_, jumpToDateLastDayMs_);
    runDetached(jumpToPickedDay(day));
}

void ChatPageController::jumpToDateCancelled() {
    if (!jumpToDateDialogOpen_) {
        return;
    }
    jumpToDateDialogOpen_ = false;
    // No jump follows a cancel, so the running flag has to be released here.
    jumpToDateRunning_ = false;
    emit stateChanged();
}

QCoro::Task<void> ChatPageController::jumpToPickedDay(qint64 dayStartMs) {
    const QPointer<ChatPageController> self(this);
    const std::shared_ptr<Client> client = environment_.client;
    const QString roomId = roomId_;
    QString failure;
    try {
        if (!client) {
            // Thrown so that a missing client ends in the same log line and message as any other
            // failure.
            throw Exception(QStringLiteral("The page has no client"));
        }
        const TimestampToEventResult found = co_await client->timestampToEvent(roomId, dayStartMs);
        // An event already loaded keeps the timeline as it is; otherwise the timeline is replaced
        // by one around the event.
        if (self && !self->closed_ && !self->findEvent(found.eventId)) {
            const QString label = QStringLiteral("Unable to load timeline after jump to date");
            co_await self->reloadTimelineAround(found.eventId, label);
        }
        // Checked anew, since the reload may have waited and may have left no timeline.
        if (self && !self->closed_ && self->timeline_) {
            self->scrollToEventId(dayJumpEventId(*self->displayIndex(), dayStartMs, found.eventId));
        }
    } catch (const MatrixException &e) {
        Logger::instance().warning(QStringLiteral("Unable to jump to date"), e.what());
        // M_NOT_FOUND is the server saying that it has no event from that day on, which gets a
        // message of its own. This handler must stand before the one for std::exception, which
        // would otherwise take such errors as well.
        failure = e.errcode() == QLatin1String("M_NOT_FOUND") ? qtTrId("chatNoMessagesFromDate")
                                                              : qtTrId("chatJumpToDateFailed");
    } catch (const std::exception &e) {
        Logger::instance().warning(QStringLiteral("Unable to jump to date"), e.what());
        failure = qtTrId("chatJumpToDateFailed");
    }
    if (!self) {
        co_return;
    }
    // Released after success and failure alike, and before the signals, so that a slot answering
    // them can already start a new jump.
    self->jumpToDateRunning_ = false;
    if (!failure.isEmpty()) {
        emit self->errorReported(failure);
    }
    emit self->stateChanged();
}

QCoro::Task<void> ChatPageController::reloadTimelineAround(QString eventId, QString failureLabel) {
    // Event IDs begin with a dollar sign; a valid ID of another kind, such as a room's, leaves the
    // present timeline untouched.
    if (!isValidMatrixId(eventId) || !eventId.startsWith(QLatin1Char('$')) || closed_) {
        co_return;
    }
    if (timeline_) {
        // A paging coroutine may still share the old timeline and keep it alive after the reset,
        // so its subscriptions are ended explicitly.
        timeline_->cancelSubscriptions();
        timeline_.reset();
    }
    loadEnded_ = false;
    awayFromLatest_ = false;
    // Set before the load starts, so that the page already counts as opened at this event while it
    // waits.
    openEventId_ = eventId;
    model_.clear();
    emit stateChanged();
    co_await loadTimeline(eventId, failureLabel);
}

void ChatPageController::jumpToLatest() {
    if (closed_) {
        return;
    }
    notFoundEventId_.clear();
    // With the live end loaded, or no timeline to replace, scrolling is enough; only a timeline
    // that stops short of it is reloaded.
    if (!timeline_ || reachesLiveEnd()) {
        emit scrollToNewestRequested();
        return;
    }
    runDetached(reloadAtLatest());
}

QCoro::Task<void> ChatPageController::reloadAtLatest() {
    const QPointer<ChatPageController> self(this);
    // Relies on jumpToLatest having checked that there is a timeline. The fields are reset in the
    // same way as in reloadTimelineAround, but with no event to open at.
    timeline_->cancelSubscriptions();
    timeline_.reset();
    loadEnded_ = false;
    awayFromLatest_ = false;
    openEventId_.clear();
    model_.clear();
    emit stateChanged();
    const QString label = QStringLiteral("Unable to load timeline after scroll down");
    co_await loadTimeline(std::nullopt, label, false);
    // The scroll is asked for only once the new timeline is in place, as the model was emptied
    // before the load.
    if (self && !self->closed_ && self->timeline_) {
        emit self->scrollToNewestRequested();
    }
}

QCoro::Task<void> ChatPageController::reloadAndScrollTo(QString eventId) {
    const QPointer<ChatPageController> self(this);
    const QString label = QStringLiteral("Unable to load timeline after scroll to ID");
    co_await reloadTimelineAround(eventId, label);
    if (!self || self->closed_ || !self->timeline_) {
        co_return;
    }
    // The load already asked the view to scroll to it.
    if (self->model_.rowOfEvent(eventId) >= 0) {
        self->highlightEvent(eventId);
    } else if (self->unloadableEventId_ != eventId) {
        // Also after a load that fell back to the newest messages.
        emit self->errorReported(qtTrId("chatNothingFound"));
    }
}

void ChatPageController::jumpToLastRead() {
    if (unloadableEventId_.isEmpty() || closed_) {
        return;
    }
    // Copied, because the field is cleared below while the jump still needs the ID.
    const QString target = unloadableEventId_;
    // Offered again when it fails again.
    lastReadRetryId_ = target;
    scrollToEventId(target);
    // Cleared after the jump has started: a load that fails again offers it again.
    unloadableEventId_.clear();
    emit stateChanged();
}

void ChatPageController::closeLastReadJump() {
    if (unloadableEventId_.isEmpty() || closed_) {
        return;
    }
    unloadableEventId_.clear();
    emit stateChanged();
    // Dismissing the offer gives up the old place, so the read marker may now move on.
    setReadMarker();
}

void ChatPageController::highlightEvent(const QString &eventId) {
    highlightedEventId_ = eventId;
    model_.setHighlightedEventId(eventId);
    const QPointer<ChatPageController> self(this);
    highlightTimer_.handle = environment_.clock->callAfter(highlightDuration, [self, eventId] {
        // A callback for an earlier event must not end a later highlight: with A lit at 0 ms and B
        // at 500 ms, one for A at 1200 ms finds B and does nothing, and B ends at 1700 ms.
        if (self && self->highlightedEventId_ == eventId) {
            self->highlightTimer_.cancel();
            self->highlightedEventId_.clear();
            self->model_.setHighlightedEventId({});
        }
    });
}

// ---- Newer events ----

QCoro::Task<void> ChatPageController::requestFutureKeepingPlace() {
    // A timeline that takes new events live has nothing newer to page for, and a request already
    // running must not be doubled.
    if (!timeline_ || timeline_->allowNewEvents || timeline_->isRequestingFuture) {
        co_return;
    }
    const QPointer<ChatPageController> self(this);
    const std::shared_ptr<Timeline> current = timeline_;
    Logger::instance().verbose(QStringLiteral("Requesting future..."));
    // Taken before the request, while the first event of the index is still the newest one the
    // reader had.
    std::optional<QString> newest;
    if (const auto index = displayIndex(); !index->events.isEmpty()) {
        newest = index->events.first().eventId;
    }
    try {
        co_await current->requestFuture();
    } catch (const std::exception &e) {
        Logger::instance().warning(QStringLiteral("Unable to load newer messages"), e.what());
    }
    // A jump may have put another timeline in place during the wait; these events then no longer
    // concern the page.
    if (!self || self->closed_ || self->timeline_ != current) {
        co_return;
    }
    self->applyTimelineUpdate();
    emit self->model_.pagingChanged();
    if (!newest) {
        co_return;
    }
    // The marker goes to the event that was newest before the load, not to the events just added,
    // which nobody has seen yet.
    self->setReadMarker(*newest);
    // Once the rows of the new events are laid out, the one read before goes back to the edge.
    QTimer::singleShot(0, self, [self, id = *newest] {
        if (!self || self->closed_) {
            return;
        }
        // Looked up by ID again, since the new rows shift the numbers; the event may also have no
        // row any more, which gives a negative number.
        const int row = self->model_.rowOfEvent(id);
        if (row >= 0) {
            self->scrollToRowAtStartHeld(row);
        }
    });
}

void ChatPageController::scrollToRowAtStartHeld(int row) {
    // The hold is in place before the signal, as a view connected directly may scroll while the
    // signal is still being emitted.
    ++readMarkerHolds_;
    startReadMarkerHoldGuard();
    emit scrollToRowAtStartRequested(row);
}

// ---- Unread mentions ----

QCoro::Task<void> ChatPageController::findUnreadMentionsFurtherDown() {
    const QPointer<ChatPageController> self(this);
    const std::shared_ptr<Room> current = room();
    const std::shared_ptr<Client> client = environment_.client;
    if (unreadMarkerAtOpen_.isEmpty() || closed_ || !current || !client) {
        co_return;
    }
    // Compared after the waits: if the marker the page opened with has changed, the result belongs
    // to an outdated question and is dropped.
    const QString markerAtOpen = unreadMarkerAtOpen_;
    try {
        // Reads at most 500 events from the local database, so no paging of the timeline is
        // needed.
        QList<Event> events = co_await client->database().getEventList(current.get(), 0, false,
                                                                       storedMentionSearchLimit);
        if (ClientEncryption *encryption = client->encryption()) {
            for (Event &event : events) {
                if (event.type == eventType::roomEncrypted) {
                    // Replaced in the list, so that the filters below see the content and type of
                    // the decrypted event.
                    event = co_await encryption->decryptRoomEvent(event);
                }
            }
        }
        if (!self || self->closed_ || self->unreadMarkerAtOpen_ != markerAtOpen) {
            co_return;
        }
        const TimelineDisplaySettings settings = self->displaySettings();
        std::optional<qint64> boundary = self->unreads_.markerTime();
        // Without a time for the marker, the first event in the list that the timeline would show
        // sets the boundary.
        if (!boundary) {
            for (const Event &event : std::as_const(events)) {
                if (isShownInTimeline(event, settings)) {
                    boundary = originMs(event);
                    break;
                }
            }
        }
        QList<Event> found;
        for (const Event &event : self->unreadMentionsAfter(events, boundary)) {
            if (isShownInTimeline(event, settings)) {
                found.append(event);
            }
        }
        // Stored even when empty, so that the result of an earlier search does not linger.
        self->unreads_.setStoredMentions(found);
        if (!found.isEmpty() && self->timeline_) {
            self->recomputeUnread();
        }
    } catch (const std::exception &e) {
        Logger::instance().warning(QStringLiteral("Unable to look for mentions further down"),
                                   e.what());
    }
}

// Works in two stages: back until the read marker is loaded, then forward until some unread
// mention is. Both draw on one counter with a limit of 10, so 7 requests back leave 3 forward. The
// counter is a member and is not reset here, so requests made in earlier runs count as well.
QCoro::Task<void> ChatPageController::jumpToNextUnreadMention() {
    if (!timeline_ || mentionSearchRunning_ || closed_) {
        co_return;
    }
    const QPointer<ChatPageController> self(this);
    const std::shared_ptr<Timeline> current = timeline_;
    // Refuses a second search until this one ends. From here on every way out with the page still
    // alive must reach the release at the bottom.
    mentionSearchRunning_ = true;
    startReadMarkerHoldGuard();
    publishJumpButtons();
    const auto sameTimeline = [self, current] {
        return self && !self->closed_ && self->timeline_ == current;
    };
    const auto markerLoaded = [self] {
        // With no marker there is nothing to walk back to, and the first stage is skipped.
        return self->unreads_.marker().isEmpty() || self->findEvent(self->unreads_.marker());
    };
    const auto mentionLoaded = [self] {
        return std::any_of(self->unreads_.unreadMentions().cbegin(),
                           self->unreads_.unreadMentions().cend(),
                           [&](const Event &event) { return self->findEvent(event.eventId); });
    };
    // The page's own update callback rebuilds on the next turn of the event loop; the checks
    // below need the new events now.
    const auto refresh = [self] {
        self->updatePending_ = true;
        self->applyTimelineUpdate();
    };
    std::exception_ptr failure;
    try {
        // Back to the read marker, so that every mention after it is loaded.
        while (sameTimeline() && !markerLoaded()) {
            if (current->isRequestingHistory) {
                // A paging of the page's own runs: the walk goes on from where it ends.
                co_await current->waitForPaging(Direction::b);
                if (sameTimeline()) {
                    refresh();
                }
                // Goes back to the loop's conditions without using up a request, as the paging was
                // not started here.
                continue;
            }
            if (!self->model_.canRequestHistory() ||
                self->mentionPagingRequests_ >= mentionPagingLimit) {
                break;
            }
            ++self->mentionPagingRequests_;
            const qsizetype before = current->chunk.events.size();
            co_await current->requestHistory();
            if (sameTimeline()) {
                refresh();
            }
            // A request that added nothing, say 40 events before and 40 after, would only repeat
            // itself, so the walk stops.
            if (current->chunk.events.size() <= before) {
                break;
            }
        }
        // Then towards the live end until a mention is loaded.
        while (sameTimeline() && !mentionLoaded()) {
            if (current->isRequestingFuture) {
                co_await current->waitForPaging(Direction::f);
                if (sameTimeline()) {
                    refresh();
                }
                continue;
            }
            // Once the timeline takes new events live, it has reached the newest end and there is
            // nothing further to request.
            if (current->allowNewEvents || self->mentionPagingRequests_ >= mentionPagingLimit) {
                break;
            }
            ++self->mentionPagingRequests_;
            const qsizetype before = current->chunk.events.size();
            co_await current->requestFuture();
            if (sameTimeline()) {
                refresh();
            }
            if (current->chunk.events.size() <= before) {
                break;
            }
        }
        if (sameTimeline()) {
            if (!self->unreads_.unreadMentions().isEmpty()) {
                // The first unread mention is the target even if the limit stopped the paging
                // before it was loaded; scrollToEventId is given its ID either way.
                self->scrollToEventId(self->unreads_.unreadMentions().first().eventId);
            } else {
                // Recorded so that the page knows this search came up empty.
                self->unreads_.setMentionsExhausted(true);
                emit self->errorReported(qtTrId("chatNothingFound"));
            }
        }
    } catch (...) {
        // Kept rather than handled here, so that a failed search runs through the same cleanup as
        // a finished one.
        failure = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    if (failure) {
        self->reportFailure(QStringLiteral("Unable to find unread mention"), failure,
                            qtTrId("actionFailed"));
    }
    // Done also when the page was closed or its timeline replaced meanwhile; otherwise the search
    // would stay blocked and the read marker held. Only the buttons need an open page.
    self->mentionSearchRunning_ = false;
    self->releaseReadMarkerHold();
    if (!self->closed_) {
        self->publishJumpButtons();
    }
}

} // namespace zv
