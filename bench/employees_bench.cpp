// The administrators' employee list of a company with 5,000 employees: the answer of
// "admin/users" parsed into the employees model (from its bytes, no network), then one search
// through the fake company server over loopback. Aim: under 50 ms each.

#include "api/matrix_api.h"
#include "api/network_http_client.h"
#include "company/admin/admin_models.h"
#include "company/api/company_api.h"
#include "support/fake_company_server.h"
#include "support/fake_homeserver.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <qcorotask.h>

#include <cstdio>

using namespace zv;

namespace {

constexpr int employeeCount = 5'000;
const QString alice = QStringLiteral("@alice:localhost");

QJsonObject employee(int i) {
    return QJsonObject{{QStringLiteral("user_id"), QStringLiteral("@user%1:localhost").arg(i)},
                       {QStringLiteral("display_name"), QStringLiteral("Employee %1").arg(i)},
                       {QStringLiteral("phone"), QStringLiteral("08%1").arg(10'000'000 + i)},
                       {QStringLiteral("login_id"), QStringLiteral("id%1").arg(i)},
                       {QStringLiteral("has_phone"), true},
                       {QStringLiteral("has_id_code"), i % 2 == 0},
                       {QStringLiteral("admin"), i % 100 == 0},
                       {QStringLiteral("owner"), i == 0},
                       {QStringLiteral("deactivated"), false},
                       {QStringLiteral("roles"), QJsonArray{QStringLiteral("developer")}},
                       {QStringLiteral("last_seen_ts"), qint64(1'700'000'000'000) + i},
                       {QStringLiteral("devices"), i % 3}};
}

QCoro::Task<void> run(testing::FakeCompanyServer &company, std::shared_ptr<CompanyApi> api,
                      int &result) {
    QJsonArray users;
    for (int i = 0; i < employeeCount; ++i) {
        users.append(employee(i));
        company.addAdminEmployee(employee(i));
    }
    const QByteArray bytes =
        QJsonDocument(QJsonObject{{QStringLiteral("users"), users}}).toJson(QJsonDocument::Compact);

    EmployeesModel model(api);
    QElapsedTimer timer;
    timer.start();
    const QJsonObject answer = QJsonDocument::fromJson(bytes).object();
    QList<Employee> employees;
    for (const QJsonObject &user : adminObjectList(answer, QStringLiteral("users"))) {
        employees.append(Employee::fromJson(user));
    }
    model.setEmployees(std::move(employees));
    const double parseMs = double(timer.nsecsElapsed()) / 1e6;

    EmployeeSearch search(api, model);
    // The token and the connection first, as on a page already open.
    co_await search.run(QStringLiteral("Employee 1"), false);
    timer.restart();
    co_await search.run(QStringLiteral("Employee 4999"), false);
    const double searchMs = double(timer.nsecsElapsed()) / 1e6;

    std::printf("employees: %d (%.1f KiB answer)\n", employeeCount, double(bytes.size()) / 1024);
    std::printf("parse into the model: %.1f ms\n", parseMs);
    std::printf("one search over loopback: %.1f ms (%lld found)\n", searchMs,
                qint64(model.employees().size()));
    result = parseMs < 50 && searchMs < 50 ? 0 : 2;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    testing::FakeHomeserver homeserver;
    testing::FakeCompanyServer company;
    homeserver.addUser(alice, QStringLiteral("pw"));
    auto http = std::make_shared<NetworkHttpClient>();
    auto matrix = std::make_shared<MatrixApi>(http, homeserver.baseUrl(),
                                              homeserver.createSession(alice).accessToken);
    company.setOpenIdVerifier(
        [&homeserver](const QString &token) { return homeserver.openIdUserId(token); });
    company.setCompanyRoles(alice, true, false);
    auto api = std::make_shared<CompanyApi>(
        company.baseUrl().toString(), http, [matrix](AbortTrigger abort) {
            return matrix->requestOpenIdToken(alice, {}, std::move(abort));
        });
    int result = 1;
    QCoro::connect(run(company, api, result), &app, [&] { app.quit(); });
    app.exec();
    return result;
}
