#pragma once

#include "company/signin/company_auth_api.h"

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>
#include <stdexcept>

namespace zv {

// The company server's timestamp: an ISO 8601 text, or a number of seconds (below 1e11 in
// magnitude) or milliseconds since the epoch; a UTC instant. Anything else fails with the
// FormatException "Invalid timestamp"; a number beyond ±8.64e15 ms with std::range_error.
QDateTime parseCompanyTimestamp(const QJsonValue &value);

// One sign-in request the approver may decide, an element of "pending".
struct PendingSignInRequest {
    bool canDecide = false;
    QString requestId;
    QString displayName;
    QString phoneMasked;
    QString deviceName;
    QString ip;
    QDateTime createdAt;
    QDateTime expiresAt;

    // Fails with a FormatException when a required key is missing or of another type.
    static PendingSignInRequest fromJson(const QJsonObject &json);
    // Whole seconds until it expires, a partial second counting as one; 0 at the expiry.
    int secondsLeft(const QDateTime &now) const;
    bool operator==(const PendingSignInRequest &) const = default;
};

// One recent decision, an element of "recent".
struct SignInDecision {
    QString displayName;
    // approved, denied or expired.
    LoginApprovalStatus decision = LoginApprovalStatus::expired;
    std::optional<QString> decidedBy;
    std::optional<QDateTime> decidedAt;

    // Fails with a FormatException ("Invalid decision" for any other decision).
    static SignInDecision fromJson(const QJsonObject &json);
    bool operator==(const SignInDecision &) const = default;
};

// The answer of "admin/approvals".
struct SignInRequestsOverview {
    QList<PendingSignInRequest> pending;
    QList<SignInDecision> recent;

    // Elements whose user_id is no text are left out; a broken element fails the whole.
    static SignInRequestsOverview fromJson(const QJsonObject &json);
    bool operator==(const SignInRequestsOverview &) const = default;
};

} // namespace zv
