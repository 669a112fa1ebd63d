/*
 * Builds the administration records from the company server's JSON. Small readers check one key
 * each and throw a FormatException naming it when the value has the wrong type, so a fromJson
 * either returns a whole record or throws. The optional readers take a missing key and null alike
 * as none. Role names are converted both ways through employeeRoleName, which holds the only
 * spelling of each.
 */
#include "company/admin/admin_records.h"

#include "api/format_exception.h"
#include "company/admin/sign_in_requests.h"
#include "company/api/company_json.h"

namespace zv {

namespace {

// Marked noreturn because the readers count on it: integer, for one, dereferences its value right
// after the check.
[[noreturn]] void broken(const QString &key) {
    throw FormatException(QStringLiteral("Invalid administration record: ") + key);
}

QString text(const QJsonObject &json, const QString &key) {
    const QJsonValue value = json.value(key);
    if (!value.isString()) {
        broken(key);
    }
    return value.toString();
}

// Only a missing key or null gives none. An empty string is returned as it is, and a number or
// object under the key throws.
std::optional<QString> optionalText(const QJsonObject &json, const QString &key) {
    const QJsonValue value = json.value(key);
    if (value.isString()) {
        return value.toString();
    }
    if (!value.isUndefined() && !value.isNull()) {
        broken(key);
    }
    return std::nullopt;
}

// There is no default: a missing flag throws instead of passing for false, and so do 1 and "true".
bool flag(const QJsonObject &json, const QString &key) {
    const QJsonValue value = json.value(key);
    if (!value.isBool()) {
        broken(key);
    }
    return value.toBool();
}

qint64 integer(const QJsonObject &json, const QString &key) {
    const std::optional<qint64> value = jsonInteger(json.value(key));
    if (!value) {
        broken(key);
    }
    return *value;
}

// The widest span of times a server's clock may name: 100,000,000 days either side of 1970.
constexpr qint64 maxEpochMs = 8'640'000'000'000'000;

std::optional<QDateTime> optionalMs(const QJsonObject &json, const QString &key) {
    const QJsonValue value = json.value(key);
    if (value.isUndefined() || value.isNull()) {
        return std::nullopt;
    }
    const std::optional<qint64> ms = jsonInteger(value);
    // Both limits are themselves allowed. Each is 100,000,000 days times 86,400,000 ms.
    if (!ms || *ms > maxEpochMs || *ms < -maxEpochMs) {
        broken(key);
    }
    // Held in UTC: every "Last seen" of a whole company's list is worked out from it, and a
    // local time would ask the C library for the zone each time.
    return QDateTime::fromMSecsSinceEpoch(*ms, Qt::UTC);
}

} // namespace

QString employeeRoleName(EmployeeRole role) {
    switch (role) {
    case EmployeeRole::developer:
        return QStringLiteral("developer");
    case EmployeeRole::caseReporter:
        return QStringLiteral("case_reporter");
    case EmployeeRole::loginApprover:
        return QStringLiteral("login_approver");
    }
    return {};
}

// Lenient where the other readers are strict: unknown names and elements that are not strings are
// passed over, and a value that is no array gives an empty set. For example, developer, x,
// developer gives just developer. A new role has to be added to this list, to the one in
// employeeRoleNames and to the switch above.
QSet<EmployeeRole> parseEmployeeRoles(const QJsonValue &names) {
    QSet<EmployeeRole> roles;
    for (const QJsonValue &name : names.toArray()) {
        for (const EmployeeRole role :
             {EmployeeRole::developer, EmployeeRole::caseReporter, EmployeeRole::loginApprover}) {
            if (name.toString() == employeeRoleName(role)) {
                roles.insert(role);
            }
        }
    }
    return roles;
}

// Walks a fixed list because the order of a QSet is not defined; equal sets thus give equal
// arrays. loginApprover and developer come out as developer, login_approver.
QJsonArray employeeRoleNames(const QSet<EmployeeRole> &roles) {
    QJsonArray names;
    for (const EmployeeRole role :
         {EmployeeRole::developer, EmployeeRole::caseReporter, EmployeeRole::loginApprover}) {
        if (roles.contains(role)) {
            names.append(employeeRoleName(role));
        }
    }
    return names;
}

Employee Employee::fromJson(const QJsonObject &json) {
    Employee employee;
    employee.userId = text(json, QStringLiteral("user_id"));
    // Needs userId read first, as it stands in for a missing name. An empty name from the server
    // stays empty.
    employee.displayName =
        optionalText(json, QStringLiteral("display_name")).value_or(employee.userId);
    employee.phone = optionalText(json, QStringLiteral("phone"));
    employee.loginId = text(json, QStringLiteral("login_id"));
    employee.hasPhone = flag(json, QStringLiteral("has_phone"));
    employee.hasIdCode = flag(json, QStringLiteral("has_id_code"));
    employee.admin = flag(json, QStringLiteral("admin"));
    employee.owner = flag(json, QStringLiteral("owner"));
    employee.deactivated = flag(json, QStringLiteral("deactivated"));
    const QJsonValue roles = json.value(QStringLiteral("roles"));
    // Checked here because parseEmployeeRoles would take a missing array for a user without roles.
    if (!roles.isArray()) {
        broken(QStringLiteral("roles"));
    }
    employee.roles = parseEmployeeRoles(roles);
    employee.lastSeen = optionalMs(json, QStringLiteral("last_seen_ts"));
    employee.devices = integer(json, QStringLiteral("devices"));
    return employee;
}

QString EmployeeDevice::shownName() const {
    // Unlike the employee's name, an empty device name also falls back to the ID.
    return displayName && !displayName->isEmpty() ? *displayName : deviceId;
}

EmployeeDevice EmployeeDevice::fromJson(const QJsonObject &json) {
    EmployeeDevice device;
    device.deviceId = text(json, QStringLiteral("device_id"));
    device.displayName = optionalText(json, QStringLiteral("display_name"));
    device.lastSeen = optionalMs(json, QStringLiteral("last_seen_ts"));
    device.lastSeenIp = optionalText(json, QStringLiteral("last_seen_ip"));
    return device;
}

IssuedLoginCode IssuedLoginCode::fromJson(const QJsonObject &json) {
    IssuedLoginCode issued;
    issued.userId = optionalText(json, QStringLiteral("user_id"));
    issued.loginId = text(json, QStringLiteral("login_id"));
    issued.code = text(json, QStringLiteral("code"));
    // A missing roles or admin entry is accepted here and means no roles and no administrator,
    // whereas login_id and code are required.
    issued.roles = parseEmployeeRoles(json.value(QStringLiteral("roles")));
    issued.admin = json.value(QStringLiteral("admin")).toBool(false);
    return issued;
}

CaseReportItem CaseReportItem::fromJson(const QJsonObject &json) {
    CaseReportItem item;
    item.reportId = integer(json, QStringLiteral("report_id"));
    item.receivedAt = parseCompanyTimestamp(json.value(QStringLiteral("received_ts")));
    item.roomId = text(json, QStringLiteral("room_id"));
    item.roomName = optionalText(json, QStringLiteral("room_name"));
    item.eventId = text(json, QStringLiteral("event_id"));
    item.reporterId = text(json, QStringLiteral("reporter_id"));
    item.reporterName =
        optionalText(json, QStringLiteral("reporter_name")).value_or(item.reporterId);
    // The sender may be unknown, the reporter may not. The sender's name falls back to the ID and,
    // without one, to an empty string, so senderId has to be read first.
    item.senderId = optionalText(json, QStringLiteral("sender_id"));
    item.senderName = optionalText(json, QStringLiteral("sender_name"))
                          .value_or(item.senderId.value_or(QString()));
    item.reason = optionalText(json, QStringLiteral("reason")).value_or(QString());
    return item;
}

// One element that is not an object fails the whole answer, so the caller never gets a list with
// entries silently left out. A missing key throws as well; an empty array gives an empty list.
QList<QJsonObject> adminObjectList(const QJsonObject &answer, const QString &key) {
    const QJsonValue list = answer.value(key);
    if (!list.isArray()) {
        broken(key);
    }
    QList<QJsonObject> objects;
    const QJsonArray array = list.toArray();
    objects.reserve(array.size());
    for (const QJsonValue &element : array) {
        if (!element.isObject()) {
            broken(key);
        }
        objects.append(element.toObject());
    }
    return objects;
}

} // namespace zv
