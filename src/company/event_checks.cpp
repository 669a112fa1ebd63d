#include "company/event_checks.h"

#include "client/client.h"
#include "company/case_service.h"
#include "company/privacy/privacy_rules.h"
#include "company/privacy/privacy_settings.h"
#include "company/service_messages/service_message_center.h"
#include "room/call_summary.h"
#include "room/event.h"
#include "room/room.h"
#include "room/room_kinds.h"
#include "room/timeline_display.h"

namespace zv {

bool isKnownSecurityNotice(const Event &event, qint64 lastSignedInNoticeMs) {
    const QJsonValue notice = event.content.value(QStringLiteral("com.zavivari.security_notice"));
    if (!notice.isObject()) {
        return false;
    }
    const std::optional<QDateTime> at =
        parseTimestampMs(notice.toObject().value(QStringLiteral("at")));
    return at &&
           at->toMSecsSinceEpoch() <= lastSignedInNoticeMs + ServiceMessageCenter::signInGraceMs;
}

bool isCallFromBlockedSender(const Client &client, const Event &event) {
    if (!event.room) {
        return false;
    }
    const std::optional<QString> person = directChatPersonOf(*event.room);
    return person && *person == event.sender &&
           PrivacySettings::ofClient(client).calls == PrivacyAudience::contacts &&
           !isAllowedContact(client, event.sender);
}

bool isDeveloperRingAlert(const Client &client, const Event &event) {
    if (!event.room || !isDevelopersRoom(*event.room)) {
        return false;
    }
    // The case bot rings for the cases at ring level; the room's creator may ring too. Either
    // is the case service's to answer, never an incoming call.
    if (event.sender != caseBotUserId(*event.room) &&
        !event.room->creators().contains(event.sender)) {
        return false;
    }
    const std::optional<RtcNotification> notification = RtcNotification::of(event);
    return notification && notification->ring && CaseService::of(client);
}

bool routeDeveloperRingAlert(const Client &client, const Event &event) {
    if (!isDeveloperRingAlert(client, event)) {
        return false;
    }
    CaseService::of(client)->onEvent(event);
    return true;
}

bool isAnnouncementAck(const Event &reaction, const Event &reactedTo) {
    const QJsonValue announcement =
        reactedTo.content.value(QStringLiteral("com.zavivari.announcement"));
    const QJsonValue ack = announcement.toObject().value(QStringLiteral("ack"));
    const QJsonValue key = reaction.content.value(QStringLiteral("m.relates_to"))
                               .toObject()
                               .value(QStringLiteral("key"));
    return announcement.isObject() && ack.isBool() && ack.toBool() &&
           key.toString() == QStringLiteral("✅");
}

} // namespace zv
