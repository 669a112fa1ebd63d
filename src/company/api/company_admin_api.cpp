/*
 * Carries the administration calls of CompanyApi: each builds a JSON body, posts it to a path
 * under "admin/" and turns the answer into records, a plain value or nothing. Calls with a result
 * give a reader function to a common template, and calls without one drop the answer. The employee
 * list goes its own way so that long lists can be read on another thread. The two report calls
 * also update the open report count of the API object, after the server has answered.
 */
#include "api/on_thread_pool.h"
#include "company/api/company_api.h"

#include <QJsonArray>

namespace zv {

namespace {

// Posts and reads the answer; a malformed answer becomes "unavailable".
template <typename T, typename Read>
QCoro::Task<T> postAndRead(std::shared_ptr<CompanyApi> api, QString path, QJsonObject body,
                           Read read) {
    // The lambda captures nothing and takes its values as parameters, because a coroutine copies
    // parameters into its frame while captures stay in the closure object. Reading the answer
    // inside it puts a reader's exception under runCompanyCall together with those of the post.
    auto call = [](std::shared_ptr<CompanyApi> api, QString path, QJsonObject body,
                   Read read) -> QCoro::Task<T> {
        const QJsonObject answer = co_await api->post(std::move(path), std::move(body));
        co_return read(answer);
    };
    QCoro::Task<T> running = runCompanyCall(call(api, std::move(path), std::move(body), read));
    co_return co_await std::move(running);
}

// The answer must still be a JSON object with a 2xx status, or post() throws, but its content is
// not looked at.
QCoro::Task<void> postOnly(std::shared_ptr<CompanyApi> api, QString path, QJsonObject body) {
    QCoro::Task<QJsonObject> running = runCompanyCall(api->post(std::move(path), std::move(body)));
    co_await std::move(running);
}

QString requiredText(const QJsonObject &answer, const QString &key) {
    const QJsonValue value = answer.value(key);
    if (!value.isString()) {
        throw CompanyApiError::unavailable();
    }
    return value.toString();
}

// From this many records on, an employee list is read on the pool.
constexpr qsizetype employeesReadOnPoolFrom = 500;

} // namespace

QCoro::Task<QList<Employee>> CompanyApi::listEmployees(bool includeDeactivated, QString query) {
    QJsonObject body{{QStringLiteral("include_deactivated"), includeDeactivated}};
    // An empty query is left out of the body; one of blanks only is sent, as nothing is trimmed
    // here.
    if (!query.isEmpty()) {
        body.insert(QStringLiteral("query"), query);
    }
    auto call = [](std::shared_ptr<CompanyApi> api,
                   QJsonObject body) -> QCoro::Task<QList<Employee>> {
        const QJsonObject answer =
            co_await api->post(QStringLiteral("admin/users"), std::move(body));
        // Holds its own copy of the answer and touches no member of the API, so it can run on
        // either thread.
        auto read = [answer] {
            QList<Employee> employees;
            const QList<QJsonObject> users = adminObjectList(answer, QStringLiteral("users"));
            employees.reserve(users.size());
            for (const QJsonObject &user : users) {
                employees.append(Employee::fromJson(user));
            }
            return employees;
        };
        // A whole company's list is read into records on the pool.
        if (answer.value(QStringLiteral("users")).toArray().size() >= employeesReadOnPoolFrom) {
            // A list of 500 goes to the pool and one of 499 is read on the current thread. A value
            // that is no array counts as size 0, so it is the direct read below that rejects it.
            co_return co_await onThreadPool(std::move(read));
        }
        co_return read();
    };
    QCoro::Task<QList<Employee>> running =
        runCompanyCall(call(shared_from_this(), std::move(body)));
    co_return co_await std::move(running);
}

// The names are trimmed and the phone goes out unchanged. A user name of blanks only adds no key,
// while an empty display name is still sent.
QCoro::Task<QString> CompanyApi::createEmployee(QString displayName, QString phone,
                                                QSet<EmployeeRole> roles, QString userName) {
    QJsonObject body{{QStringLiteral("display_name"), displayName.trimmed()},
                     {QStringLiteral("phone"), phone},
                     {QStringLiteral("roles"), employeeRoleNames(roles)}};
    if (!userName.trimmed().isEmpty()) {
        body.insert(QStringLiteral("username"), userName.trimmed());
    }
    const auto read = [](const QJsonObject &answer) {
        return requiredText(answer, QStringLiteral("user_id"));
    };
    co_return co_await postAndRead<QString>(shared_from_this(),
                                            QStringLiteral("admin/users/create"), body, read);
}

QCoro::Task<void> CompanyApi::deactivateEmployee(QString userId) {
    const QJsonObject body{{QStringLiteral("user_id"), userId}};
    co_await postOnly(shared_from_this(), QStringLiteral("admin/users/deactivate"), body);
}

QCoro::Task<QString> CompanyApi::issueLoginCode(QString userId) {
    const QJsonObject body{{QStringLiteral("user_id"), userId}};
    const auto read = [](const QJsonObject &answer) {
        return requiredText(answer, QStringLiteral("code"));
    };
    co_return co_await postAndRead<QString>(shared_from_this(),
                                            QStringLiteral("admin/users/login-code"), body, read);
}

QCoro::Task<IssuedLoginCode> CompanyApi::resetLoginCode(QString userId) {
    const QJsonObject body{{QStringLiteral("user_id"), userId}};
    const auto read = [](const QJsonObject &answer) { return IssuedLoginCode::fromJson(answer); };
    co_return co_await postAndRead<IssuedLoginCode>(
        shared_from_this(), QStringLiteral("admin/users/reset-code"), body, read);
}

// Here a blank display name is left out of the body, unlike in createEmployee().
QCoro::Task<IssuedLoginCode> CompanyApi::generateLoginId(bool admin, QString displayName,
                                                         QSet<EmployeeRole> roles) {
    QJsonObject body{{QStringLiteral("roles"), employeeRoleNames(roles)},
                     {QStringLiteral("admin"), admin}};
    if (!displayName.trimmed().isEmpty()) {
        body.insert(QStringLiteral("display_name"), displayName.trimmed());
    }
    const auto read = [](const QJsonObject &answer) { return IssuedLoginCode::fromJson(answer); };
    co_return co_await postAndRead<IssuedLoginCode>(
        shared_from_this(), QStringLiteral("admin/users/generate"), body, read);
}

// Switches one role and returns the whole set named in the answer, so the caller need not work out
// the result of the change.
QCoro::Task<QSet<EmployeeRole>> CompanyApi::setEmployeeRole(QString userId, EmployeeRole role,
                                                            bool enabled) {
    const QJsonObject body{{QStringLiteral("user_id"), userId},
                           {QStringLiteral("role"), employeeRoleName(role)},
                           {QStringLiteral("enabled"), enabled}};
    const auto read = [](const QJsonObject &answer) {
        // An empty array is a valid answer, an employee with no roles; a missing one must not pass
        // for it.
        if (!answer.value(QStringLiteral("roles")).isArray()) {
            throw CompanyApiError::unavailable();
        }
        return parseEmployeeRoles(answer.value(QStringLiteral("roles")));
    };
    co_return co_await postAndRead<QSet<EmployeeRole>>(
        shared_from_this(), QStringLiteral("admin/roles/set"), body, read);
}

QCoro::Task<bool> CompanyApi::setEmployeeAdmin(QString userId, bool admin) {
    const QJsonObject body{{QStringLiteral("user_id"), userId}, {QStringLiteral("admin"), admin}};
    const auto read = [](const QJsonObject &answer) {
        const QJsonValue value = answer.value(QStringLiteral("admin"));
        // toBool() gives false for other types, so without this check a malformed answer would
        // read as an employee who is no administrator.
        if (!value.isBool()) {
            throw CompanyApiError::unavailable();
        }
        return value.toBool();
    };
    co_return co_await postAndRead<bool>(shared_from_this(),
                                         QStringLiteral("admin/users/set-admin"), body, read);
}

QCoro::Task<QList<EmployeeDevice>> CompanyApi::listEmployeeDevices(QString userId) {
    const QJsonObject body{{QStringLiteral("user_id"), userId}};
    const auto read = [](const QJsonObject &answer) {
        QList<EmployeeDevice> devices;
        for (const QJsonObject &device : adminObjectList(answer, QStringLiteral("devices"))) {
            devices.append(EmployeeDevice::fromJson(device));
        }
        return devices;
    };
    co_return co_await postAndRead<QList<EmployeeDevice>>(
        shared_from_this(), QStringLiteral("admin/users/devices"), body, read);
}

QCoro::Task<void> CompanyApi::logoutEmployee(QString userId, std::optional<QStringList> deviceIds) {
    QJsonObject body{{QStringLiteral("user_id"), userId}};
    // No value and an empty list differ: the first sends no device_ids key, the second sends an
    // empty array.
    if (deviceIds) {
        body.insert(QStringLiteral("device_ids"), QJsonArray::fromStringList(*deviceIds));
    }
    co_await postOnly(shared_from_this(), QStringLiteral("admin/users/logout"), body);
}

// The reader returns the total next to the records, so the count is set only after every report
// has been read; a malformed one leaves the count as it was. The number comes from "total", not
// from the length of the list.
QCoro::Task<QList<CaseReportItem>> CompanyApi::listReports() {
    auto self = shared_from_this();
    const QJsonObject body;
    const auto read = [](const QJsonObject &answer) {
        const std::optional<qint64> total = jsonInteger(answer.value(QStringLiteral("total")));
        if (!total) {
            throw CompanyApiError::unavailable();
        }
        QList<CaseReportItem> reports;
        for (const QJsonObject &report : adminObjectList(answer, QStringLiteral("reports"))) {
            reports.append(CaseReportItem::fromJson(report));
        }
        return std::pair<QList<CaseReportItem>, qint64>(reports, *total);
    };
    const auto [reports, total] = co_await postAndRead<std::pair<QList<CaseReportItem>, qint64>>(
        self, QStringLiteral("admin/reports"), body, read);
    setOpenReportCount(int(total));
    co_return reports;
}

// A failed post throws before the count is touched. The count is read after the wait, so a value
// set meanwhile is the one lowered: 3 becomes 2, and 0 stays 0 instead of going negative.
QCoro::Task<void> CompanyApi::handleReport(qint64 reportId) {
    auto self = shared_from_this();
    const QJsonObject body{{QStringLiteral("report_id"), reportId}};
    co_await postOnly(self, QStringLiteral("admin/reports/handle"), body);
    if (openReportCount() > 0) {
        setOpenReportCount(openReportCount() - 1);
    }
}

// The body starts empty; post() adds the OpenID token, the one key that is sent.
QCoro::Task<void> CompanyApi::clearDeveloperChat() {
    const QJsonObject body;
    co_await postOnly(shared_from_this(), QStringLiteral("admin/developers/clear"), body);
}

} // namespace zv
