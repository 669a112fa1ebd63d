#include "calls/call_event_contents.h"

#include "api/matrix_names.h"
#include "room/room.h"
#include "room/room_host.h"
#include "room/send_event_options.h"

#include <QJsonArray>

namespace zv {

namespace {

const QString callDeclineType = QStringLiteral("com.zavivari.call.decline");
const QString sessionIdKey = QStringLiteral("com.zavivari.call.session_id");

constexpr qint64 ringLifetimeMs = 45000;

QJsonObject referenceTo(const QString &eventId) {
    return QJsonObject{{QStringLiteral("rel_type"), QStringLiteral("m.reference")},
                       {QStringLiteral("event_id"), eventId}};
}

} // namespace

QString callOutcomeName(CallOutcome outcome) {
    switch (outcome) {
    case CallOutcome::ended:
        return QStringLiteral("ended");
    case CallOutcome::cancelled:
        return QStringLiteral("cancelled");
    case CallOutcome::noAnswer:
        return QStringLiteral("noAnswer");
    case CallOutcome::declined:
        return QStringLiteral("declined");
    }
    return QStringLiteral("ended");
}

QJsonObject buildCallNotificationContent(const CallNotificationRequest &request,
                                         const QDateTime &now) {
    const bool ring = !request.group || request.ringEveryone || request.mentionedUserId.has_value();
    QJsonObject content;
    content.insert(QStringLiteral("sender_ts"), now.toMSecsSinceEpoch());
    content.insert(QStringLiteral("lifetime"), request.cancelled ? 0 : ringLifetimeMs);
    content.insert(QStringLiteral("notification_type"),
                   ring ? QStringLiteral("ring") : QStringLiteral("notification"));
    if (request.cancelled) {
        content.insert(QStringLiteral("answered"), false);
        content.insert(QStringLiteral("outcome"), callOutcomeName(CallOutcome::cancelled));
        content.insert(QStringLiteral("duration_ms"), 0);
    }
    QJsonObject mentions;
    if (request.mentionedUserId) {
        mentions.insert(QStringLiteral("user_ids"), QJsonArray{*request.mentionedUserId});
    } else if (request.group) {
        mentions.insert(QStringLiteral("room"), true);
    }
    content.insert(QStringLiteral("m.mentions"), mentions);
    content.insert(QStringLiteral("m.call.intent"), callIntentName(request.intent));
    content.insert(QStringLiteral("video"), request.intent == CallIntent::video);
    content.insert(QStringLiteral("group"), request.group);
    content.insert(sessionIdKey, request.callSessionId);
    if (request.startEventId) {
        content.insert(QStringLiteral("com.zavivari.call.start_event_id"), *request.startEventId);
    }
    return content;
}

QJsonObject buildCallDeclineContent(const QString &notificationEventId) {
    return QJsonObject{{QStringLiteral("m.relates_to"), referenceTo(notificationEventId)}};
}

QJsonObject buildCallSummaryContent(const CallSummaryRequest &request) {
    QJsonObject content;
    content.insert(QStringLiteral("duration_ms"), qint64(request.duration.count()));
    content.insert(QStringLiteral("answered"), request.answered);
    content.insert(QStringLiteral("video"), request.video);
    content.insert(QStringLiteral("group"), request.group);
    content.insert(QStringLiteral("outcome"), callOutcomeName(request.outcome));
    if (request.callSessionId) {
        content.insert(sessionIdKey, *request.callSessionId);
    }
    content.insert(QStringLiteral("m.relates_to"), referenceTo(request.notificationEventId));
    return content;
}

QCoro::Task<std::optional<QString>> sendCallNotification(std::shared_ptr<Room> room,
                                                         CallNotificationRequest request) {
    const std::optional<QString> partner = room->directChatPartnerId();
    request.group = !partner.has_value();
    if (!request.mentionedUserId) {
        request.mentionedUserId = partner;
    }
    const QDateTime now =
        room->host() ? room->host()->clock().now() : QDateTime::currentDateTimeUtc();
    SendEventOptions options;
    options.type = eventType::rtcNotification;
    QJsonObject content = buildCallNotificationContent(request, now);
    co_return co_await room->sendEvent(std::move(content), std::move(options));
}

QCoro::Task<std::optional<QString>> sendCallSummary(std::shared_ptr<Room> room,
                                                    CallSummaryRequest request) {
    request.group = !room->directChatPartnerId().has_value();
    SendEventOptions options;
    options.type = eventType::companyCallSummary;
    QJsonObject content = buildCallSummaryContent(request);
    co_return co_await room->sendEvent(std::move(content), std::move(options));
}

QCoro::Task<std::optional<QString>> sendCallDecline(Event ring) {
    std::shared_ptr<Room> room = ring.room ? ring.room->shared_from_this() : nullptr;
    if (!room) {
        co_return std::nullopt;
    }
    SendEventOptions options;
    options.type = callDeclineType;
    QJsonObject content = buildCallDeclineContent(ring.eventId);
    co_return co_await room->sendEvent(std::move(content), std::move(options));
}

} // namespace zv
