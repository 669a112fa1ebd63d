#pragma once

#include "calls/call_membership.h"
#include "room/call_summary.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>

namespace zv {

// What a ring notification ("org.matrix.msc4075.rtc.notification") says.
struct CallNotificationRequest {
    QString callSessionId;
    CallIntent intent = CallIntent::voice;
    // The record of a direct call that was given up before it rang.
    bool cancelled = false;
    // The room has no direct-chat partner; sending takes it from the room.
    bool group = false;
    // A group call started to ring every member rather than quietly.
    bool ringEveryone = false;
    // The call's first notification, for a later ring of one more person in a running call.
    std::optional<QString> startEventId;
    // The one user the ring is aimed at (a direct call's partner).
    std::optional<QString> mentionedUserId;
};

// The content as sent at `now`. A direct call, a ring to everyone and a ring aimed at one
// person ring; a quiet group call only notifies.
QJsonObject buildCallNotificationContent(const CallNotificationRequest &request,
                                         const QDateTime &now);

// "com.zavivari.call.decline": only the reference to the refused ring.
QJsonObject buildCallDeclineContent(const QString &notificationEventId);

// What a call summary ("com.zavivari.call.summary") says.
struct CallSummaryRequest {
    bool answered = false;
    std::chrono::milliseconds duration{0};
    CallOutcome outcome = CallOutcome::ended;
    QString notificationEventId;
    bool video = false;
    // The room has no direct-chat partner; sending takes it from the room.
    bool group = false;
    // Group summaries carry the session; direct-call summaries do not.
    std::optional<QString> callSessionId;
};

QJsonObject buildCallSummaryContent(const CallSummaryRequest &request);

QString callOutcomeName(CallOutcome outcome);

// Sending them into the room like messages (encrypted where the room is). Each gives the
// server's event id, or none when the send failed; send errors reach the caller.
// The room decides the group flag; the ring is aimed at the direct-chat partner unless the
// request names someone.
QCoro::Task<std::optional<QString>> sendCallNotification(std::shared_ptr<Room> room,
                                                         CallNotificationRequest request);
QCoro::Task<std::optional<QString>> sendCallSummary(std::shared_ptr<Room> room,
                                                    CallSummaryRequest request);
// The decline of a ring, into the ring's room.
QCoro::Task<std::optional<QString>> sendCallDecline(Event ring);

} // namespace zv
