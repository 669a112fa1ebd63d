/*
 * Turns the JSON of the sign-in approval answer into records; the first bad required value throws,
 * so no partial result is returned. The overview reader filters each of its two lists by user_id
 * and hands the remaining objects to the reader of pending requests or of decisions. Both of those
 * rely on the same text check and timestamp parser. Nothing is kept between calls.
 */
#include "company/admin/sign_in_requests.h"

#include "api/format_exception.h"

#include <QJsonArray>

#include <cmath>

namespace zv {

namespace {

// Numbers of smaller magnitude count as seconds: 1'700'000'000 becomes 1'700'000'000'000 ms, while
// 1'700'000'000'000 is taken as milliseconds and stays as it is.
constexpr double secondsBelow = 100'000'000'000.0;
constexpr double maxMs = 8'640'000'000'000'000.0;

// A missing key gives an undefined value and so fails like a wrong type; an empty text passes.
QString requiredText(const QJsonObject &json, const char *key) {
    const QJsonValue value = json.value(QLatin1String(key));
    if (!value.isString()) {
        throw FormatException(QStringLiteral("Invalid sign-in request: ") + QLatin1String(key));
    }
    return value.toString();
}

// The elements of the list that are objects whose user_id is a text.
QList<QJsonObject> elementsWithUser(const QJsonValue &list) {
    if (!list.isArray()) {
        throw FormatException(QStringLiteral("Invalid sign-in requests"));
    }
    QList<QJsonObject> elements;
    for (const QJsonValue &element : list.toArray()) {
        if (!element.isObject()) {
            throw FormatException(QStringLiteral("Invalid sign-in requests"));
        }
        if (element.toObject().value(QStringLiteral("user_id")).isString()) {
            elements.append(element.toObject());
        }
    }
    return elements;
}

} // namespace

QDateTime parseCompanyTimestamp(const QJsonValue &value) {
    if (value.isString()) {
        QDateTime parsed = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
        if (!parsed.isValid()) {
            throw FormatException(QStringLiteral("Invalid timestamp"));
        }
        return parsed.toUTC();
    }
    if (!value.isDouble()) {
        throw FormatException(QStringLiteral("Invalid timestamp"));
    }
    const double number = value.toDouble();
    // Scaling comes before the cut to whole milliseconds, so a fraction of a second survives: 1.5
    // gives 1500 ms.
    const double ms = std::abs(number) < secondsBelow ? number * 1000 : number;
    // The range has to be checked before the cast below, because converting a double that does not
    // fit qint64 is undefined. A handler for FormatException alone does not catch this error.
    if (!std::isfinite(ms) || std::abs(ms) > maxMs) {
        throw std::range_error("Timestamp out of range");
    }
    return QDateTime::fromMSecsSinceEpoch(qint64(std::trunc(ms)), Qt::UTC);
}

PendingSignInRequest PendingSignInRequest::fromJson(const QJsonObject &json) {
    PendingSignInRequest request;
    // Only a JSON true lets the user decide; a missing key or another type gives false and does
    // not fail.
    request.canDecide = json.value(QStringLiteral("can_decide")) == QJsonValue(true);
    request.requestId = requiredText(json, "request_id");
    // Checked but not kept, as the record has no field for it.
    requiredText(json, "user_id");
    request.displayName = requiredText(json, "display_name");
    request.phoneMasked = requiredText(json, "phone_masked");
    request.deviceName = requiredText(json, "device_name");
    request.ip = requiredText(json, "ip");
    request.createdAt = parseCompanyTimestamp(json.value(QStringLiteral("created_at")));
    request.expiresAt = parseCompanyTimestamp(json.value(QStringLiteral("expires_at")));
    return request;
}

// Rounds up by adding 999 before the division: 1 ms left gives 1, 1000 gives 1 and 1001 gives 2.
// The early 0 also covers a request past its expiry, where the difference is negative.
int PendingSignInRequest::secondsLeft(const QDateTime &now) const {
    const qint64 remaining = now.msecsTo(expiresAt);
    return remaining < 1 ? 0 : int((remaining + 999) / 1000);
}

SignInDecision SignInDecision::fromJson(const QJsonObject &json) {
    SignInDecision decision;
    requiredText(json, "request_id");
    requiredText(json, "user_id");
    decision.displayName = requiredText(json, "display_name");
    const QJsonValue value = json.value(QStringLiteral("decision"));
    if (value == QJsonValue(QStringLiteral("approved"))) {
        decision.decision = LoginApprovalStatus::approved;
    } else if (value == QJsonValue(QStringLiteral("denied"))) {
        decision.decision = LoginApprovalStatus::denied;
    } else if (value == QJsonValue(QStringLiteral("expired"))) {
        decision.decision = LoginApprovalStatus::expired;
    } else {
        throw FormatException(QStringLiteral("Invalid decision"));
    }
    // Missing or null leaves the decider unset; a value of another type fails the record.
    const QJsonValue decidedBy = json.value(QStringLiteral("decided_by"));
    if (decidedBy.isString()) {
        decision.decidedBy = decidedBy.toString();
    } else if (!decidedBy.isUndefined() && !decidedBy.isNull()) {
        throw FormatException(QStringLiteral("Invalid sign-in request: decided_by"));
    }
    const QJsonValue decidedAt = json.value(QStringLiteral("decided_at"));
    if (!decidedAt.isUndefined() && !decidedAt.isNull()) {
        decision.decidedAt = parseCompanyTimestamp(decidedAt);
    }
    return decision;
}

SignInRequestsOverview SignInRequestsOverview::fromJson(const QJsonObject &json) {
    SignInRequestsOverview overview;
    for (const QJsonObject &element : elementsWithUser(json.value(QStringLiteral("pending")))) {
        overview.pending.append(PendingSignInRequest::fromJson(element));
    }
    for (const QJsonObject &element : elementsWithUser(json.value(QStringLiteral("recent")))) {
        overview.recent.append(SignInDecision::fromJson(element));
    }
    return overview;
}

} // namespace zv
