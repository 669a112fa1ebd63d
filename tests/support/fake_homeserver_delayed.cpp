/*
 * Holds events to be sent after a delay, and lets their sender list, restart, cancel or send them
 * early. delayedEvents_ is the shared queue: an event joins it through addDelayedEvent and leaves
 * it for the room when it falls due or is sent by request. No timer runs here, so due events go
 * out when sendDueDelayedEvents is called. Updates can also be held unanswered until
 * releaseDelayedEventUpdates.
 */
#include "fake_homeserver.h"
#include "fake_homeserver_detail.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <utility>

namespace zv::testing {

using namespace fake_homeserver_detail;

namespace {

const QString delayedEventsPath =
    QStringLiteral("/_matrix/client/unstable/org.matrix.msc4140/delayed_events");

QJsonObject delayedEventJson(const FakeHomeserver::DelayedEvent &delayed) {
    return QJsonObject{{"delay_id", delayed.delayId}, {"room_id", delayed.roomId},
                       {"type", delayed.type},        {"state_key", delayed.stateKey},
                       {"delay", delayed.delay},      {"running_since", delayed.runningSince},
                       {"content", delayed.content}};
}

} // namespace

// The counter is raised before use, so ids run "syd_1", "syd_2" and so on. The sender and access
// token are kept with the event because sending it later may happen outside any request of that
// user.
QString FakeHomeserver::addDelayedEvent(const FakeSession &session, const QString &roomId,
                                        const QString &type, const QString &stateKey, qint64 delay,
                                        const QJsonObject &content) {
    DelayedEvent delayed;
    delayed.delayId = QStringLiteral("syd_") + QString::number(++delayedEventCounter_);
    delayed.roomId = roomId;
    delayed.sender = session.userId;
    delayed.accessToken = session.accessToken;
    delayed.type = type;
    delayed.stateKey = stateKey;
    delayed.delay = delay;
    delayed.runningSince = QDateTime::currentMSecsSinceEpoch();
    delayed.content = content;
    delayedEvents_.append(delayed);
    return delayed.delayId;
}

// Leaves the queue alone, so callers remove the event themselves, which keeps it from being sent
// twice.
void FakeHomeserver::sendDelayedEvent(const DelayedEvent &delayed) {
    appendStored(delayed.roomId, delayed.sender, delayed.type, delayed.content, delayed.stateKey,
                 std::nullopt, delayed.accessToken, {});
}

// nowMs is compared with runningSince, so it has to be in milliseconds since the epoch. An event
// started at 1000 with a delay of 500 stays at 1499 and goes out at 1500.
void FakeHomeserver::sendDueDelayedEvents(qint64 nowMs) {
    QList<DelayedEvent> due;
    // Due events leave the queue before the first one is sent, so the queue is not being walked
    // while events are stored. They go out in queue order, not sorted by due time.
    delayedEvents_.removeIf([&](const DelayedEvent &delayed) {
        if (delayed.runningSince + delayed.delay > nowMs) {
            return false;
        }
        due.append(delayed);
        return true;
    });
    for (const DelayedEvent &delayed : std::as_const(due)) {
        sendDelayedEvent(delayed);
    }
}

void FakeHomeserver::installDelayedEventRoutes() {
    const auto list = [this](const RecordedRequest &request, const FakeSession &session) {
        if (!delayedEventsServed_) {
            return error(404, "M_UNRECOGNIZED", "Unrecognized request");
        }
        QList<DelayedEvent> own;
        for (const DelayedEvent &delayed : std::as_const(delayedEvents_)) {
            if (delayed.sender == session.userId) {
                own.append(delayed);
            }
        }
        // An index into the user's own events, not into the whole queue. A negative value is
        // raised to 0, and one past the end gives an empty page.
        const int from = std::max(0, request.queryValue(QStringLiteral("from")).toInt());
        const int size = delayedEventsPageSize_ > 0 ? delayedEventsPageSize_ : int(own.size());
        QJsonArray page;
        for (int i = from; i < own.size() && page.size() < size; ++i) {
            page.append(delayedEventJson(own.at(i)));
        }
        QJsonObject answer{{"delayed_events", page}};
        if (delayedEventsPageSize_ > 0) {
            // With 5 own events and a page size of 2, from=2 returns indexes 2 and 3 and
            // next_batch "4". Then from=4 returns the last one and an empty next_batch. Without a
            // page size the field is left out.
            const int next = from + int(page.size());
            answer.insert("next_batch", next < own.size() ? QString::number(next) : QString());
        }
        return ScriptedResponse::json(answer);
    };
    routeAuthed("GET", delayedEventsPath, list);
    routeAuthedDeferred(
        "POST", delayedEventsPath + QStringLiteral("/{delayId}"),
        [this](const RecordedRequest &request, const FakeSession &session, Responder responder) {
            // A held update has no effect yet. Its event can still fall due in the meantime, and
            // the release then answers 404.
            if (delayedEventUpdatesHeld_) {
                heldDelayedEventUpdates_.append({request, session, responder});
            } else {
                responder.respond(updateDelayedEvent(request, session));
            }
        });
}

ScriptedResponse FakeHomeserver::updateDelayedEvent(const RecordedRequest &request,
                                                    const FakeSession &session) {
    // Tested when the update runs, so a held one follows the flag as it stands at release.
    if (!delayedEventsServed_) {
        return error(404, "M_UNRECOGNIZED", "Unrecognized request");
    }
    const QString delayId = request.params.value(QStringLiteral("delayId"));
    const QString action = request.json().value(QStringLiteral("action")).toString();
    // Matching the sender as well makes another user's delay id look unknown.
    const auto found =
        std::find_if(delayedEvents_.begin(), delayedEvents_.end(), [&](const DelayedEvent &d) {
            return d.delayId == delayId && d.sender == session.userId;
        });
    if (found == delayedEvents_.end()) {
        return error(404, "M_NOT_FOUND", "Delayed event not found");
    }
    if (action == QLatin1String("restart")) {
        // The full delay counts again from now, and the event keeps its id and its place in the
        // queue.
        found->runningSince = QDateTime::currentMSecsSinceEpoch();
    } else if (action == QLatin1String("cancel")) {
        delayedEvents_.erase(found);
    } else if (action == QLatin1String("send")) {
        // Copied first, because erase() invalidates the iterator.
        const DelayedEvent delayed = *found;
        delayedEvents_.erase(found);
        sendDelayedEvent(delayed);
    } else {
        return error(400, "M_INVALID_PARAM", "Unknown action");
    }
    return ScriptedResponse::json(QJsonObject());
}

void FakeHomeserver::releaseDelayedEventUpdates() {
    // The list is emptied before the first answer, so an update held meanwhile joins the new list
    // and not the one being walked. The hold flag is not changed here, so while it is set later
    // updates are held again.
    for (const HeldDelayedEventUpdate &held : std::exchange(heldDelayedEventUpdates_, {})) {
        held.responder.respond(updateDelayedEvent(held.request, held.session));
    }
}

} // namespace zv::testing
