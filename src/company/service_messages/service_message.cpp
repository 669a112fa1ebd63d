/*
 * Reads messages of the company bot into typed service messages: login codes, security notices and
 * login approvals. parseServiceMessage() filters by the original event, then reads the content of
 * its display version, and gives none unless the fields of one kind are complete.
 * LoginApprovalRequest works out its state from its expiry and a time the caller supplies, so no
 * timer runs here. The key functions near the end build strings that tell messages and signed-in
 * accounts apart.
 */
#include "company/service_messages/service_message.h"

#include "api/json_reads.h"
#include "api/matrix_names.h"
#include "client/client.h"
#include "room/room.h"
#include "room/timeline.h"

#include <QJsonObject>
#include <QRegularExpression>

namespace zv {

namespace {

const QString loginCodeKey = QStringLiteral("com.zavivari.login_code");
const QString securityNoticeKey = QStringLiteral("com.zavivari.security_notice");
const QString loginApprovalKey = QStringLiteral("com.zavivari.login_approval");

// Text outside these four gives none; parseServiceMessage() then refuses the message, while
// fromEvent() takes it as expired.
std::optional<LoginApprovalStatus> approvalStatusFromText(const QString &text) {
    if (text == QLatin1String("pending")) {
        return LoginApprovalStatus::pending;
    }
    if (text == QLatin1String("approved")) {
        return LoginApprovalStatus::approved;
    }
    if (text == QLatin1String("denied")) {
        return LoginApprovalStatus::denied;
    }
    if (text == QLatin1String("expired")) {
        return LoginApprovalStatus::expired;
    }
    return std::nullopt;
}

// The type of the value picks the format: a string is read only as an ISO time, so digits in a
// string are not tried as milliseconds. What cannot be read gives the fallback.
QDateTime approvalTime(const QJsonValue &value, const QDateTime &fallback) {
    if (value.isString()) {
        return tryParseIsoTime(value.toString()).value_or(fallback);
    }
    return parseTimestampMs(value).value_or(fallback);
}

QString text(const QJsonObject &object, const QString &key) {
    return tryGetValue<QString>(object, key).value_or(QString());
}

bool isNonEmptyText(const QJsonValue &value) {
    return value.isString() && !value.toString().isEmpty();
}

} // namespace

std::optional<QDateTime> tryParseIsoTime(const QString &text) {
    QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!parsed.isValid()) {
        parsed = QDateTime::fromString(text, Qt::ISODate);
    }
    if (!parsed.isValid()) {
        return std::nullopt;
    }
    return parsed;
}

LoginApprovalRequest LoginApprovalRequest::fromEvent(const Event &event) {
    // An edit event carries its replacing fields in a nested object, which wins over the outer
    // content when it is present.
    const QJsonValue newContent = event.content.value(contentKey::newContent);
    const QJsonObject map = newContent.isObject() ? newContent.toObject() : event.content;
    const QJsonObject approval = map.value(loginApprovalKey).toObject();
    LoginApprovalRequest request;
    request.requestId = text(approval, QStringLiteral("request_id"));
    request.phoneMasked = text(approval, QStringLiteral("phone_masked"));
    request.deviceName = text(approval, QStringLiteral("device_name"));
    request.ip = text(approval, QStringLiteral("ip"));
    request.displayName = tryGetValue<QString>(approval, QStringLiteral("display_name"))
                              .value_or(text(approval, QStringLiteral("user_id")));
    request.createdAt =
        approvalTime(approval.value(QStringLiteral("created_at")), event.originServerTs);
    // Without a readable expiry the request counts as expiring when its event was sent, so from
    // that time on effectiveStatus() turns a pending one into expired.
    request.expiresAt =
        approvalTime(approval.value(QStringLiteral("expires_at")), event.originServerTs);
    const auto status = tryGetValue<QString>(approval, QStringLiteral("status"));
    // A missing or unknown status becomes expired, so it cannot be taken for a request still
    // waiting for a decision.
    request.status = status ? approvalStatusFromText(*status).value_or(LoginApprovalStatus::expired)
                            : LoginApprovalStatus::expired;
    request.decidedBy = tryGetValue<QString>(approval, QStringLiteral("decided_by"));
    return request;
}

// Rounds up, so the count reaches 0 only when the time is over: 1 ms and 1000 ms left both give 1,
// and 1001 ms gives 2. From the expiry on it is 0.
int LoginApprovalRequest::secondsLeft(const QDateTime &now) const {
    const qint64 remaining = now.msecsTo(expiresAt);
    if (remaining < 1) {
        return 0;
    }
    return int((remaining + 999) / 1000);
}

// Only a pending request can lapse; an approved or denied one keeps its status after the expiry.
LoginApprovalStatus LoginApprovalRequest::effectiveStatus(const QDateTime &now) const {
    if (status == LoginApprovalStatus::pending && secondsLeft(now) == 0) {
        return LoginApprovalStatus::expired;
    }
    return status;
}

Client *ServiceMessage::client() const {
    return event.room ? Client::of(*event.room) : nullptr;
}

QString ServiceMessage::roomId() const {
    if (event.room) {
        return event.room->id();
    }
    return event.roomId.value_or(QString());
}

std::optional<ServiceMessage> parseServiceMessage(const Event &event,
                                                  const std::shared_ptr<Timeline> &timeline) {
    // An edit is no service message of its own. Its content comes in through displayVersion() of
    // the message it replaces, so letting it pass would yield the same message twice.
    if (event.type != eventType::roomMessage || event.isRedacted() ||
        event.relationType() == relType::replace || !event.isFromCompanyBot()) {
        return std::nullopt;
    }
    // Without a timeline edits cannot be looked up, so the event's own content is read.
    const Event display = timeline ? event.displayVersion(*timeline) : event;
    const QJsonObject &content = display.content;
    const QString msgtype = content.value(QStringLiteral("msgtype")).toString();
    ServiceMessage message;
    message.event = event;
    message.timeline = timeline;
    if (msgtype == msgType::text) {
        static const QRegularExpression sixDigits(QStringLiteral("^[0-9]{6}$"));
        // A missing key gives an empty object, whose fields then fail the tests below, so presence
        // needs no check of its own.
        const QJsonObject code = content.value(loginCodeKey).toObject();
        const QJsonValue codeText = code.value(QStringLiteral("code"));
        const auto expiresAt = parseTimestampMs(code.value(QStringLiteral("expires_at")));
        // The code must be text; the number 123456 is refused. Failing here does not end the
        // parse, as the security notice is still tried.
        if (codeText.isString() && sixDigits.match(codeText.toString()).hasMatch() && expiresAt) {
            message.kind = ServiceMessageKind::loginCode;
            message.code = codeText.toString();
            message.expiresAt = *expiresAt;
            return message;
        }
        const QJsonObject notice = content.value(securityNoticeKey).toObject();
        const auto at = parseTimestampMs(notice.value(QStringLiteral("at")));
        if (isNonEmptyText(notice.value(QStringLiteral("device_name"))) &&
            isNonEmptyText(notice.value(QStringLiteral("ip"))) && at) {
            message.kind = ServiceMessageKind::securityNotice;
            message.deviceName = notice.value(QStringLiteral("device_name")).toString();
            message.ip = notice.value(QStringLiteral("ip")).toString();
            message.at = *at;
            return message;
        }
        return std::nullopt;
    }
    if (msgtype == loginApprovalKey) {
        const QJsonObject approval = content.value(loginApprovalKey).toObject();
        const QJsonValue status = approval.value(QStringLiteral("status"));
        // Checked strictly here because fromEvent() fills gaps with defaults instead of refusing
        // them.
        if (!isNonEmptyText(approval.value(QStringLiteral("request_id"))) ||
            !parseTimestamp(approval.value(QStringLiteral("created_at"))) ||
            !parseTimestamp(approval.value(QStringLiteral("expires_at"))) || !status.isString() ||
            !approvalStatusFromText(status.toString())) {
            return std::nullopt;
        }
        message.kind = ServiceMessageKind::loginApproval;
        message.request = LoginApprovalRequest::fromEvent(display);
        return message;
    }
    return std::nullopt;
}

// Joins user, room and event in the same order as the overload for a message, so both give one key
// for one message. The two must change together.
QString serviceMessageKey(const Client &client, const QString &roomId, const QString &eventId) {
    return client.userID().value_or(QString()) + QLatin1Char('/') + roomId + QLatin1Char('/') +
           eventId;
}

QString serviceMessageKey(const ServiceMessage &message) {
    // An event without a room has no client, and its key then starts with a slash.
    const Client *client = message.client();
    const QString userId = client ? client->userID().value_or(QString()) : QString();
    return userId + QLatin1Char('/') + message.roomId() + QLatin1Char('/') + message.eventId();
}

// The device part keeps two sign-ins of one user apart; the client name stands in when there is no
// device id.
QString serviceAccountKey(const Client &client) {
    const QString device = client.deviceID().value_or(client.clientName());
    return client.userID().value_or(QString()) + QLatin1Char('/') + device;
}

QString serviceMessagesShownKey(const Client &client) {
    return QStringLiteral("service_messages_shown_") + serviceAccountKey(client);
}

QString serviceMessagesSignedInKey(const Client &client) {
    return QStringLiteral("service_messages_signed_in_") + serviceAccountKey(client);
}

QString serviceMessagesHistoryKey(const Client &client) {
    return QStringLiteral("service_messages_history_") + serviceAccountKey(client);
}

// Splits for reading, so "123456" becomes "123 456"; text of another length comes back unchanged.
QString formatLoginCode(const QString &code) {
    if (code.size() != 6) {
        return code;
    }
    return code.left(3) + QLatin1Char(' ') + code.mid(3);
}

} // namespace zv
