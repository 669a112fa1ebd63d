// The administrators' employee list of a company with 5,000 employees: the answer of
// "admin/users" parsed into the administration model (from its bytes, no network), a search
// answer merged into it, then one search through the fake company server over loopback.
// Aim: under 50 ms each, the merge under 16 ms.

#include "api/matrix_api.h"
#include "api/network_http_client.h"
#include "company/api/company_api.h"
#include "pages/admin/admin_console_model.h"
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

    AdminConsoleModel model(api);
    QElapsedTimer timer;
    timer.start();
    const QJsonObject answer = QJsonDocument::fromJson(bytes).object();
    QList<Employee> employees;
    for (const QJsonObject &user : adminObjectList(answer, QStringLiteral("users"))) {
        employees.append(Employee::fromJson(user));
    }
    model.mergeEmployees(employees);
    const double parseMs = double(timer.nsecsElapsed()) / 1e6;
    timer.restart();
    model.mergeEmployees(employees);
    const double mergeMs = double(timer.nsecsElapsed()) / 1e6;

    // The token and the connection first, as on a page already open.
    co_await api->listEmployees(false, QStringLiteral("Employee 1"));
    timer.restart();
    const QList<Employee> found =
        co_await api->listEmployees(false, QStringLiteral("Employee 4999"));
    model.mergeEmployees(found);
    const double searchMs = double(timer.nsecsElapsed()) / 1e6;

    std::printf("employees: %d (%.1f KiB answer)\n", employeeCount, double(bytes.size()) / 1024);
    std::printf("parse into the model: %.1f ms\n", parseMs);
    std::printf("merge of the whole list again: %.1f ms\n", mergeMs);
    std::printf("one search over loopback: %.1f ms (%lld found)\n", searchMs, qint64(found.size()));
    result = parseMs < 50 && mergeMs < 16 && searchMs < 50 ? 0 : 2;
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
