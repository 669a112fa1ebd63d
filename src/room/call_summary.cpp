/*
 * Turns a call notification or call summary event into the facts and the one line of text shown
 * for it. fromEvent gathers the summary and decline events that belong to the call, takes the
 * newest valid summary, checks the room's call memberships to see whether the call still runs, and
 * fills the fields. title and describe then work from those fields alone. Content comes from other
 * clients, so a value of the wrong type is treated as absent.
 */
#include "room/call_summary.h"

#include "api/json_reads.h"
#include "api/matrix_names.h"
#include "room/room.h"
#include "room/room_host.h"
#include "room/timeline.h"

#include <QSet>

#include <algorithm>

namespace zv {

namespace {

const QString sessionIdKey = QStringLiteral("com.zavivari.call.session_id");
const QString callDeclineType = QStringLiteral("com.zavivari.call.decline");

// JSON numbers arrive as doubles, so a value is taken only if it survives the round trip through
// qint64: 1500.0 gives 1500, while 1.5 and the string "1500" give none.
std::optional<qint64> integerOf(const QJsonObject &content, const QString &key) {
    const QJsonValue value = content.value(key);
    if (!value.isDouble()) {
        return std::nullopt;
    }
    const double number = value.toDouble();
    if (number != double(qint64(number))) {
        return std::nullopt;
    }
    return qint64(number);
}

std::optional<bool> boolOf(const QJsonObject &content, const QString &key) {
    const QJsonValue value = content.value(key);
    return value.isBool() ? std::optional(value.toBool()) : std::nullopt;
}

QString sessionIdOf(const Event &event) {
    return event.content.value(sessionIdKey).toString();
}

// None when the event has no room, the room has no host or the host knows no user.
std::optional<QString> ownUserIdOf(const Event &event) {
    return event.room && event.room->host() ? event.room->host()->userID() : std::nullopt;
}

std::optional<CallOutcome> outcomeOf(const QString &name) {
    static const std::pair<const char *, CallOutcome> outcomes[] = {
        {"ended", CallOutcome::ended},
        {"cancelled", CallOutcome::cancelled},
        {"noAnswer", CallOutcome::noAnswer},
        {"declined", CallOutcome::declined},
    };
    for (const auto &[wire, outcome] : outcomes) {
        if (name == QLatin1String(wire)) {
            return outcome;
        }
    }
    return std::nullopt;
}

} // namespace

QSet<QString> callMembersOf(const Room &room, const std::optional<QString> &sessionId,
                            const QDateTime &now) {
    // A set, so a user who joined from two devices counts once. fromEvent relies on this when it
    // asks for two members.
    QSet<QString> users;
    const auto memberships = room.states().value(eventType::callMember);
    for (auto it = memberships.cbegin(); it != memberships.cend(); ++it) {
        const Event *event = it->full();
        // A stripped state event has no full event behind it and is passed over, as is a
        // membership with empty content.
        if (!event || event->content.isEmpty() ||
            (sessionId && event->content.value(sessionIdKey).toString() != *sessionId)) {
            continue;
        }
        const QJsonObject focus = event->content.value(QStringLiteral("focus_active")).toObject();
        const std::optional<qint64> expires = integerOf(event->content, QStringLiteral("expires"));
        if (focus.value(QStringLiteral("type")).toString() != QLatin1String("livekit") ||
            !expires) {
            continue;
        }
        // Without its own creation time a membership counts from when the server received it.
        // Created at 1000 with expires 5000, it is current at 5999 and no longer at 6000.
        const qint64 createdAt = integerOf(event->content, QStringLiteral("created_at"))
                                     .value_or(event->originServerTs.toMSecsSinceEpoch());
        if (createdAt + *expires > now.toMSecsSinceEpoch()) {
            users.insert(event->sender);
        }
    }
    return users;
}

std::optional<RtcNotification> RtcNotification::of(const Event &event) {
    if (event.type != eventType::rtcNotification) {
        return std::nullopt;
    }
    const QString type = event.content.value(QStringLiteral("notification_type")).toString();
    if (type != QLatin1String("ring") && type != QLatin1String("notification")) {
        return std::nullopt;
    }
    const std::optional<qint64> senderTs = integerOf(event.content, QStringLiteral("sender_ts"));
    if (!senderTs || std::abs(*senderTs) > MatrixEvent::maxMillisecondsSinceEpoch) {
        return std::nullopt;
    }
    RtcNotification notification;
    notification.ring = type == QLatin1String("ring");
    notification.senderTs = *senderTs;
    // A missing lifetime keeps the default of 30000 ms, but one that is present and not a whole
    // number rejects the notification altogether.
    if (event.content.contains(QStringLiteral("lifetime"))) {
        const std::optional<qint64> lifetime = integerOf(event.content, QStringLiteral("lifetime"));
        if (!lifetime) {
            return std::nullopt;
        }
        notification.lifetimeMs = *lifetime;
    }
    return notification;
}

QDateTime RtcNotification::ringEnd(const Event &event) const {
    const qint64 origin = event.originServerTs.toMSecsSinceEpoch();
    // With an origin of 100000 and a lifetime of 30000, a sender time of 90000 ends the ring at
    // 120000. A sender time of 50000 is 50 s off, so the origin is used and the ring ends at
    // 130000.
    const qint64 sent = std::abs(senderTs - origin) <= 20000 ? senderTs : origin;
    return QDateTime::fromMSecsSinceEpoch(sent + std::clamp<qint64>(lifetimeMs, 0, 120000),
                                          Qt::UTC);
}

CallSummary CallSummary::fromEvent(const Event &event, const Timeline *timeline) {
    CallSummary summary;
    const std::optional<RtcNotification> notification = RtcNotification::of(event);
    // Without the key, a notification that does not ring means a group call. A summary event gives
    // no notification here and so falls back to false.
    summary.group = boolOf(event.content, QStringLiteral("group"))
                        .value_or(notification && !notification->ring);
    const QString sessionId = sessionIdOf(event);

    const QList<Event> related =
        timeline ? event.relatedEvents(*timeline, relType::reference) : QList<Event>();
    QList<Event> candidates = related;
    // In a group call a summary of the same session may relate to another event, so the loaded
    // timeline is searched by session too. One found both ways is listed twice, which changes
    // nothing because a single summary is picked.
    if (timeline && summary.group && !sessionId.isEmpty()) {
        for (const Event &loaded : timeline->chunk.events) {
            if (loaded.type == eventType::companyCallSummary && sessionIdOf(loaded) == sessionId) {
                candidates.append(loaded);
            }
        }
    }
    QList<Event> summaries;
    for (const Event &candidate : std::as_const(candidates)) {
        if (candidate.type != eventType::companyCallSummary || candidate.isRedacted() ||
            !isSent(candidate.status)) {
            continue;
        }
        // In a one-to-one call only the event's own sender can summarise it. In a group call
        // anyone can, if the summary names the same session and says it is a group call.
        const bool bySender = candidate.sender == event.sender;
        const bool ofGroupSession =
            summary.group && !sessionId.isEmpty() && sessionIdOf(candidate) == sessionId &&
            boolOf(candidate.content, QStringLiteral("group")).value_or(false);
        if (bySender || ofGroupSession) {
            summaries.append(candidate);
        }
    }
    // Newest first. The sort is stable, so at equal times a related summary stays ahead of one
    // found by session.
    std::stable_sort(summaries.begin(), summaries.end(), [](const Event &a, const Event &b) {
        return a.originServerTs > b.originServerTs;
    });
    std::optional<Event> summaryEvent;
    if (event.type == eventType::companyCallSummary) {
        summaryEvent = event;
    } else if (!summaries.isEmpty()) {
        summaryEvent = summaries.first();
    }

    const std::optional<QString> own = ownUserIdOf(event);
    summary.outgoing = own && event.sender == *own;
    bool declined = false;
    if (!summary.group) {
        // A decline counts only from the side being called: the own user for an incoming call, the
        // chat partner for an outgoing one. If that side is unknown, no decline counts.
        std::optional<QString> otherSide = own;
        if (summary.outgoing && event.room) {
            otherSide = event.room->directChatPartnerId();
        }
        for (const Event &one : related) {
            declined |= one.type == callDeclineType && !one.isRedacted() && otherSide &&
                        one.sender == *otherSide;
        }
    }
    const QJsonObject content = summaryEvent ? summaryEvent->content : event.content;

    // The order of these cases matters. No members means the call is over whatever else is known,
    // and a group call with a member is running even if a summary exists. A one-to-one call is
    // over with a summary or a decline, though a membership may not have expired yet.
    if (event.room && !sessionId.isEmpty()) {
        const QDateTime now = event.room->host() ? event.room->host()->clock().now()
                                                 : QDateTime::currentDateTimeUtc();
        const QSet<QString> members = callMembersOf(*event.room, sessionId, now);
        if (members.isEmpty()) {
            summary.ongoing = false;
        } else if (summary.group) {
            summary.ongoing = true;
        } else if (summaryEvent || declined) {
            summary.ongoing = false;
        } else if (members.size() < 2) {
            // One member alone is still waiting for an answer, so the call counts as ongoing only
            // until the ring ends.
            summary.ongoing = notification && now <= notification->ringEnd(event);
        } else {
            summary.ongoing = true;
        }
    }
    if (const std::optional<qint64> ms = integerOf(content, QStringLiteral("duration_ms"))) {
        summary.duration = std::chrono::milliseconds(*ms);
    }
    // The fallback reads the intent from the event itself, not from the summary picked for it.
    summary.video = boolOf(content, QStringLiteral("video"))
                        .value_or(event.content.value(QStringLiteral("m.call.intent")).toString() ==
                                  QLatin1String("video"));
    // A decline settles the outcome only while there is no summary; otherwise the summary's own
    // values win.
    if (declined && !summaryEvent) {
        summary.answered = false;
        summary.outcome = CallOutcome::declined;
    } else {
        summary.answered = boolOf(content, QStringLiteral("answered"));
        summary.outcome = outcomeOf(content.value(QStringLiteral("outcome")).toString());
    }
    return summary;
}

QString CallSummary::title() const {
    // qtTrId gets a variable here, so QT_TRID_NOOP marks the literal ids for the translation
    // tools.
    const auto pick = [this](const char *videoId, const char *voiceId) {
        return qtTrId(video ? videoId : voiceId);
    };
    if (group) {
        return pick(QT_TRID_NOOP("callStartedGroupVideo"), QT_TRID_NOOP("callStartedGroup"));
    }
    // Has to come before the next case, which takes the remaining unanswered outgoing calls.
    // answered is compared with false because an unset value means unknown and reads as a plain
    // incoming or outgoing call.
    if (answered == false && outgoing && outcome == CallOutcome::noAnswer) {
        return pick(QT_TRID_NOOP("callVideoNoAnswer"), QT_TRID_NOOP("callNoAnswer"));
    }
    if (answered == false && outgoing) {
        return pick(QT_TRID_NOOP("callCancelledVideo"), QT_TRID_NOOP("callCancelled"));
    }
    // Only incoming calls get here, so a declined one reads as missed too.
    if (answered == false) {
        return pick(QT_TRID_NOOP("callMissedVideo"), QT_TRID_NOOP("callMissed"));
    }
    if (outgoing) {
        return pick(QT_TRID_NOOP("callOutgoingVideo"), QT_TRID_NOOP("callOutgoing"));
    }
    return pick(QT_TRID_NOOP("callIncomingVideo"), QT_TRID_NOOP("callIncoming"));
}

QString CallSummary::describe() const {
    QString text = (video ? QStringLiteral("📹") : QStringLiteral("📞")) + QLatin1Char(' ') + title();
    if (answered == true && duration) {
        text += QStringLiteral(" · ") + durationText(*duration);
    }
    return text;
}

QString CallSummary::durationText(std::chrono::milliseconds duration) {
    // Parts of a unit are dropped: 59999 ms reads as 59 seconds, 125 s as 2 minutes and 5400 s as
    // 1 hour 30 minutes.
    const qint64 seconds = std::chrono::duration_cast<std::chrono::seconds>(duration).count();
    const qint64 minutes = seconds / 60;
    if (minutes < 1) {
        return qtTrId("callDurationSeconds").arg(seconds);
    }
    if (minutes < 60) {
        return qtTrId("callDurationMinutes").arg(minutes);
    }
    return qtTrId("callDurationHours").arg(minutes / 60).arg(minutes % 60);
}

std::optional<QString> callSummaryText(const Event &event, const Timeline *timeline) {
    if (event.type != eventType::rtcNotification && event.type != eventType::companyCallSummary) {
        return std::nullopt;
    }
    return CallSummary::fromEvent(event, timeline).describe();
}

} // namespace zv
