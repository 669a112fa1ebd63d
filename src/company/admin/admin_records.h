#pragma once

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace zv {

enum class EmployeeRole { developer, caseReporter, loginApprover };

// "developer", "case_reporter", "login_approver".
QString employeeRoleName(EmployeeRole role);
// Every name that is one of the roles; other names are left out.
QSet<EmployeeRole> parseEmployeeRoles(const QJsonValue &names);
QJsonArray employeeRoleNames(const QSet<EmployeeRole> &roles);

// One employee of "admin/users". The readers fail with a FormatException for a required key
// that is missing or of another type.
struct Employee {
    QString userId;
    QString displayName;
    std::optional<QString> phone;
    QString loginId;
    bool hasPhone = false;
    bool hasIdCode = false;
    bool admin = false;
    bool owner = false;
    bool deactivated = false;
    QSet<EmployeeRole> roles;
    // In UTC; toLocalTime() to show it as a date.
    std::optional<QDateTime> lastSeen;
    qint64 devices = 0;

    static Employee fromJson(const QJsonObject &json);
    bool operator==(const Employee &) const = default;
};

struct EmployeeDevice {
    QString deviceId;
    std::optional<QString> displayName;
    // In UTC; toLocalTime() to show it as a date.
    std::optional<QDateTime> lastSeen;
    std::optional<QString> lastSeenIp;

    // The display name when it is not empty, else the device id.
    QString shownName() const;
    static EmployeeDevice fromJson(const QJsonObject &json);
    bool operator==(const EmployeeDevice &) const = default;
};

// A login code an administrator issued ("admin/users/reset-code", "admin/users/generate").
struct IssuedLoginCode {
    std::optional<QString> userId;
    QString loginId;
    QString code;
    QSet<EmployeeRole> roles;
    bool admin = false;

    static IssuedLoginCode fromJson(const QJsonObject &json);
    bool operator==(const IssuedLoginCode &) const = default;
};

// One reported message of "admin/reports".
struct CaseReportItem {
    qint64 reportId = 0;
    QDateTime receivedAt;
    QString roomId;
    std::optional<QString> roomName;
    QString eventId;
    QString reporterId;
    QString reporterName;
    std::optional<QString> senderId;
    QString senderName;
    QString reason;

    static CaseReportItem fromJson(const QJsonObject &json);
    bool operator==(const CaseReportItem &) const = default;
};

// The objects of the list under the key; a FormatException when it is no list of objects.
QList<QJsonObject> adminObjectList(const QJsonObject &answer, const QString &key);

} // namespace zv
