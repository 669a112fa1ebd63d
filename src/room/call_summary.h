#pragma once

#include "room/event.h"

#include <QSet>
#include <QString>

#include <chrono>
#include <optional>

namespace zv {

class Room;
class Timeline;

enum class CallOutcome { ended, cancelled, noAnswer, declined };

// A ring or call notification ("org.matrix.msc4075.rtc.notification") as its content gives it.
struct RtcNotification {
    bool ring = false;
    qint64 senderTs = 0;
    qint64 lifetimeMs = 30000;

    // None for another event or a content that breaks the rules.
    static std::optional<RtcNotification> of(const Event &event);
    // The ring runs from its sender time (its origin time when the two are more than 20 s
    // apart) for its lifetime held to 0 ... 120 s.
    QDateTime ringEnd(const Event &event) const;
};

// The one line a call event reads as: what kind of call, how it went and how long it took.
struct CallSummary {
    bool outgoing = false;
    bool video = false;
    bool group = false;
    bool ongoing = false;
    std::optional<bool> answered;
    std::optional<std::chrono::milliseconds> duration;
    std::optional<CallOutcome> outcome;

    // From a ring notification or a "com.zavivari.call.summary" event and, when a timeline is
    // given, the summaries and declines relating to it there.
    static CallSummary fromEvent(const Event &event, const Timeline *timeline = nullptr);

    QString title() const;
    // The emoji, the title and, for an answered call of known length, its duration.
    QString describe() const;
    static QString durationText(std::chrono::milliseconds duration);
};

// The users with a current call membership of the session in the room (livekit focus, not
// expired at now); with no session, of any call in the room.
QSet<QString> callMembersOf(const Room &room, const std::optional<QString> &sessionId,
                            const QDateTime &now);

// The summary line of a call event; none for any other event.
std::optional<QString> callSummaryText(const Event &event, const Timeline *timeline = nullptr);

} // namespace zv
