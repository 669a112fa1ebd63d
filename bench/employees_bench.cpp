// The administrators' employee list of a company with 5,000 employees: the answer of
// "admin/users" parsed into the administration model (from its bytes, no network), a search
// answer merged into it, then one search and the whole list through the fake company server
// over loopback, the servers on a thread of their own; the whole list again with the
// employees page, then with the roles page, open. Then, for an account with 1,000 rooms, the
// protected accounts read from the rooms and one keystroke in the role picker over the 5,000
// employees.
// Aim: parse and search under 50 ms each; merge, protected accounts and keystroke under 16 ms;
// the longest UI-thread stall of each reload at most 16 ms.

#include "api/matrix_api.h"
#include "api/matrix_names.h"
#include "api/network_http_client.h"
#include "bench_support.h"
#include "company/api/company_api.h"
#include "pages/admin/admin_console_model.h"
#include "pages/admin/employees_page_controller.h"
#include "pages/admin/roles_page_controller.h"
#include "server_thread.h"
#include "services/l10n.h"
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
constexpr int roomCount = 1'000;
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

QJsonObject stateEvent(const QString &type, const QString &eventId, const QString &sender,
                       const QJsonObject &content, const QString &stateKey = QString()) {
    return QJsonObject{{QStringLiteral("type"), type},
                       {QStringLiteral("event_id"), eventId},
                       {QStringLiteral("sender"), sender},
                       {QStringLiteral("state_key"), stateKey},
                       {QStringLiteral("origin_server_ts"), qint64(1'700'000'000'000)},
                       {QStringLiteral("content"), content}};
}

// 1,000 joined rooms: every tenth one managed by an employee, and the announcements room
// whose company roles the founder set.
SyncUpdate thousandRooms() {
    QJsonObject join;
    for (int i = 0; i < roomCount; ++i) {
        const QString id = QStringLiteral("$%1").arg(i);
        QJsonArray state{
            stateEvent(QStringLiteral("m.room.member"), id + QStringLiteral("m"), alice,
                       QJsonObject{{QStringLiteral("membership"), QStringLiteral("join")}}, alice)};
        if (i % 10 == 0) {
            state.append(stateEvent(QStringLiteral("com.zavivari.managed_room"),
                                    id + QStringLiteral("o"), QStringLiteral("@bot:localhost"),
                                    QJsonObject{{QStringLiteral("owner"),
                                                 QStringLiteral("@user%1:localhost").arg(i)}}));
        }
        if (i == 0) {
            state.append(stateEvent(QStringLiteral("m.room.canonical_alias"),
                                    id + QStringLiteral("a"), alice,
                                    QJsonObject{{QStringLiteral("alias"),
                                                 QStringLiteral("#announcements:localhost")}}));
            state.append(stateEvent(eventType::companyRoles, id + QStringLiteral("r"),
                                    QStringLiteral("@founder:localhost"), QJsonObject()));
        }
        join.insert(
            QStringLiteral("!room%1:localhost").arg(i),
            QJsonObject{{QStringLiteral("state"), QJsonObject{{QStringLiteral("events"), state}}}});
    }
    return SyncUpdate::fromJson(
        QJsonObject{{QStringLiteral("next_batch"), QStringLiteral("s1")},
                    {QStringLiteral("rooms"), QJsonObject{{QStringLiteral("join"), join}}}});
}

QCoro::Task<void> run(std::shared_ptr<CompanyApi> api, int &result) {
    QJsonArray users;
    for (int i = 0; i < employeeCount; ++i) {
        users.append(employee(i));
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

    // The whole list again over loopback, as the page's reload asks for it, with the servers
    // on their own thread: what holds this thread is the app's own work.
    bench::StallMeter reloadStall;
    reloadStall.start();
    timer.restart();
    const QList<Employee> reloaded = co_await api->listEmployees(false, QString());
    model.mergeEmployees(reloaded);
    const double reloadMs = double(timer.nsecsElapsed()) / 1e6;
    const double reloadStallMs = reloadStall.stop();

    // The same with a page open, each change read as its view reads it: on the employees page
    // the area's reload of everybody, deactivated ones too, then the page's own load; on the
    // roles page the area's reload.
    CompanyWhoami owner;
    owner.userId = alice;
    owner.isAdmin = true;
    owner.isOwner = true;
    model.setWhoami(owner);
    double employeesPageStallMs = 0;
    {
        EmployeesPageController page(&model, EmployeesPageEnvironment{});
        auto readRows = [&page] { (void)page.rows(); };
        QObject::connect(&page, &EmployeesPageController::changed, readRows);
        bench::StallMeter stall;
        stall.start();
        co_await model.reloadEmployees();
        co_await page.loadTask();
        employeesPageStallMs = stall.stop();
        page.dispose();
    }
    RolesPageController roles(&model, Clock::system(), {});
    double rolesPageStallMs = 0;
    {
        auto readGroups = [&roles] { (void)roles.groups(); };
        const QMetaObject::Connection reading =
            QObject::connect(&roles, &RolesPageController::changed, readGroups);
        bench::StallMeter stall;
        stall.start();
        co_await model.reloadEmployees();
        rolesPageStallMs = stall.stop();
        QObject::disconnect(reading);
    }

    // The account's rooms, as sync brought them.
    QTemporaryDir dir;
    ClientOptions options;
    options.httpClient = std::make_shared<NetworkHttpClient>();
    options.importantStateEvents = {eventType::companyRoles,
                                    QStringLiteral("com.zavivari.managed_room")};
    auto client = std::make_unique<Client>(
        QStringLiteral("bench"),
        co_await openClientDatabase(QStringLiteral("bench"), bench::storeEnvironment(dir)),
        options);
    {
        const SyncUpdate update = thousandRooms();
        Client *owner = client.get();
        auto store = [owner, &update](StoreTransaction &t) -> QCoro::Task<void> {
            co_await owner->handleSync(update, std::nullopt, &t);
        };
        co_await client->database().transaction(std::move(store));
    }
    timer.restart();
    const QSet<QString> protectedIds = protectedUserIds(*client);
    const double protectedMs = double(timer.nsecsElapsed()) / 1e6;

    // One keystroke in the role picker: the candidates for the approver role matching it.
    timer.restart();
    const QList<EmployeeRow> candidates =
        roles.candidates(QStringLiteral("login_approver"), QStringLiteral("employee 49"));
    const double keystrokeMs = double(timer.nsecsElapsed()) / 1e6;
    roles.dispose();
    co_await client->dispose();

    std::printf("employees: %d (%.1f KiB answer)\n", employeeCount, double(bytes.size()) / 1024);
    std::printf("parse into the model (its bytes, on one thread): %.1f ms\n", parseMs);
    std::printf("reload of all %lld over loopback: %.1f ms, longest UI-thread stall %.1f ms\n",
                qint64(reloaded.size()), reloadMs, reloadStallMs);
    std::printf("longest UI-thread stall of a reload with the employees page open: %.1f ms, "
                "with the roles page open: %.1f ms\n",
                employeesPageStallMs, rolesPageStallMs);
    std::printf("merge of the whole list again: %.1f ms\n", mergeMs);
    std::printf("one search over loopback: %.1f ms (%lld found)\n", searchMs, qint64(found.size()));
    std::printf("protected accounts over %d rooms: %.1f ms (%lld)\n", roomCount, protectedMs,
                qint64(protectedIds.size()));
    std::printf("one role picker keystroke: %.1f ms (%lld candidates)\n", keystrokeMs,
                qint64(candidates.size()));
    const bool stallsMet =
        reloadStallMs <= 16 && employeesPageStallMs <= 16 && rolesPageStallMs <= 16;
    result = parseMs < 50 && mergeMs < 16 && searchMs < 50 && protectedMs < 16 &&
                     keystrokeMs < 16 && stallsMet
                 ? 0
                 : 2;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    L10n::instance().setLanguage(Language::english);
    // The servers answer from a thread of their own: the stalls measured are the app's.
    bench::ServerThread servers;
    std::unique_ptr<testing::FakeHomeserver> homeserver = servers.make<testing::FakeHomeserver>();
    std::unique_ptr<testing::FakeCompanyServer> company =
        servers.make<testing::FakeCompanyServer>();
    QUrl homeserverUrl;
    QUrl companyUrl;
    QString accessToken;
    testing::FakeHomeserver *matrixServer = homeserver.get();
    testing::FakeCompanyServer *companyServer = company.get();
    auto setUp = [&homeserverUrl, &companyUrl, &accessToken, matrixServer, companyServer] {
        matrixServer->addUser(alice, QStringLiteral("pw"));
        accessToken = matrixServer->createSession(alice).accessToken;
        homeserverUrl = matrixServer->baseUrl();
        companyServer->setOpenIdVerifier(
            [matrixServer](const QString &token) { return matrixServer->openIdUserId(token); });
        companyServer->setCompanyRoles(alice, true, false);
        for (int i = 0; i < employeeCount; ++i) {
            companyServer->addAdminEmployee(employee(i));
        }
        companyUrl = companyServer->baseUrl();
    };
    servers.run(setUp);
    auto http = std::make_shared<NetworkHttpClient>();
    auto matrix = std::make_shared<MatrixApi>(http, homeserverUrl, accessToken);
    auto api =
        std::make_shared<CompanyApi>(companyUrl.toString(), http, [matrix](AbortTrigger abort) {
            return matrix->requestOpenIdToken(alice, {}, std::move(abort));
        });
    int result = 1;
    QCoro::connect(run(api, result), &app, [&] { app.quit(); });
    app.exec();
    servers.destroy(company);
    servers.destroy(homeserver);
    return result;
}
