#pragma once

#include "company/signin/company_auth_api.h"
#include "room/event.h"

#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>

namespace zv {

class Client;
class Timeline;

// One sign-in request of the company bot that the user may approve or deny.
struct LoginApprovalRequest {
    QString requestId;
    QString displayName;
    QString phoneMasked;
    QString deviceName;
    QString ip;
    QDateTime createdAt;
    QDateTime expiresAt;
    LoginApprovalStatus status = LoginApprovalStatus::expired;
    std::optional<QString> decidedBy;

    // The request in the newest version of the event (pass its display version).
    static LoginApprovalRequest fromEvent(const Event &event);

    // Whole seconds until it expires, a partial second counting as one.
    int secondsLeft(const QDateTime &now) const;
    // The stored status, with a pending request whose time is up counting as expired.
    LoginApprovalStatus effectiveStatus(const QDateTime &now) const;

    bool operator==(const LoginApprovalRequest &) const = default;
};

enum class ServiceMessageKind { loginCode, securityNotice, loginApproval };

// A message of the company bot in a service room: a login code, a new sign-in notice or
// a sign-in approval request, with the event it was read from.
struct ServiceMessage {
    ServiceMessageKind kind = ServiceMessageKind::loginCode;
    Event event;

    // Login code.
    QString code;
    QDateTime expiresAt;
    // Security notice.
    QString deviceName;
    QString ip;
    QDateTime at;
    // Sign-in approval, with the timeline that holds its edits.
    std::shared_ptr<Timeline> timeline;
    LoginApprovalRequest request;

    Client *client() const;
    QString roomId() const;
    const QString &eventId() const { return event.eventId; }
    const QDateTime &originServerTs() const { return event.originServerTs; }
};

// The service message the event carries, read from its newest version in the timeline.
std::optional<ServiceMessage> parseServiceMessage(const Event &event,
                                                  const std::shared_ptr<Timeline> &timeline);
// An ISO 8601 instant; none for a format error.
std::optional<QDateTime> tryParseIsoTime(const QString &text);

QString serviceMessageKey(const ServiceMessage &message);
QString serviceMessageKey(const Client &client, const QString &roomId, const QString &eventId);
QString serviceAccountKey(const Client &client);
QString serviceMessagesShownKey(const Client &client);
QString serviceMessagesSignedInKey(const Client &client);
QString serviceMessagesHistoryKey(const Client &client);

// A six-digit login code as "123 456".
QString formatLoginCode(const QString &code);

} // namespace zv
