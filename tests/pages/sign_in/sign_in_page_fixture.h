/*
 * Runs a real sign-in page controller against a fake company server and a fake homeserver on
 * loopback, so tests can drive it and look at what it hands back. SetUp registers one employee
 * with both servers, gives the target a way to build clients, and makes the page last. The target
 * lends the page a client to log in with, then records the clients, routes and users that come
 * back. The page and the clients share one fake clock, so a test moves time for both at once.
 */
#pragma once

#include "api/network_http_client.h"
#include "app/clients_controller.h"
#include "app/sign_in_target.h"
#include "client/client.h"
#include "client/in_memory_credential_store.h"
#include "client/open_client_database.h"
#include "client/recording_plain_notifier.h"
#include "company/http/company_only_http_client.h"
#include "pages/sign_in/qr_login_controller.h"
#include "pages/sign_in/sign_in_page_controller.h"
#include "services/l10n.h"
#include "support/coro.h"
#include "support/fake_clock.h"
#include "support/fake_company_server.h"
#include "support/fake_homeserver.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zv::testing {

inline const QString phone = QStringLiteral("0812345678");
inline const QString alice = QStringLiteral("@alice:localhost");
inline const QString bob = QStringLiteral("@bob:localhost");
inline const QString loginPath = QStringLiteral("/_matrix/client/v3/login");

// The multi-account controller and router as the sign-in page sees them: it makes real
// clients over loopback and records what the page hands back.
class RecordingSignInTarget : public SignInTarget {
public:
    // Must be set before loginClient runs, because calling an empty std::function throws
    // std::bad_function_call.
    std::function<QCoro::Task<std::shared_ptr<Client>>()> makeClient;
    bool limitReached = false;
    int loginClientCalls = 0;
    QList<std::shared_ptr<Client>> added;
    // Keeps the clients built here whether or not they were added, because TearDown disposes them
    // from this list.
    QList<std::shared_ptr<Client>> made;
    QStringList routes;

    QCoro::Task<std::shared_ptr<Client>> loginClient() override {
        // Counted before the limit is checked, so a refused call counts too.
        ++loginClientCalls;
        if (limitReached) {
            throw AccountLimitReachedException();
        }
        // A client stays pending until addClient takes it: two calls in a row without addClient
        // leave loginClientCalls at 2 but one entry in made.
        if (!pending_) {
            pending_ = co_await makeClient();
            made.append(pending_);
        }
        std::shared_ptr<Client> client = pending_;
        co_return client;
    }
    QCoro::Task<std::shared_ptr<Client>> addClient(std::shared_ptr<Client> client) override {
        added.append(client);
        pending_.reset();
        co_return client;
    }
    void goToRoute(const QString &path) override { routes.append(path); }
    void onSignedIn(std::shared_ptr<Client>, QString userId) override {
        signedInUsers.append(userId);
    }
    // The users of the sign-ins that added a new account.
    QStringList signedInUsers;

private:
    std::shared_ptr<Client> pending_;
};

// A sign-in page over the fake company server and homeserver on loopback, on the phone
// method, with a fake clock.
class SignInPageControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        environment.credentialStore = std::make_shared<InMemoryCredentialStore>();
        environment.notifier = std::make_shared<RecordingPlainNotifier>();
        environment.supportDirectory = dir.path();
        environment.cacheDirectory = dir.path();
        homeserver.addUser(alice, QStringLiteral("pw"), QStringLiteral("Alice"));
        company.addEmployee(phone, alice);
        // This lambda is a coroutine, and its captures live in the lambda object, not in the
        // coroutine frame. Target keeps that object alive while the task is suspended.
        target.makeClient = [this]() -> QCoro::Task<std::shared_ptr<Client>> {
            // Gives zavivari-1, then zavivari-2: the clients of one test share a directory, so
            // their names keep them apart.
            const QString name = QStringLiteral("zavivari-%1").arg(++clientCounter);
            std::unique_ptr<ClientDatabase> database =
                co_await openClientDatabase(name, environment);
            ClientOptions options;
            options.httpClient = std::make_shared<CompanyOnlyHttpClient>(
                std::make_shared<NetworkHttpClient>(), CompanyHostRule{{}, true, {}});
            options.clock = clock;
            co_return std::make_shared<Client>(name, std::move(database), options);
        };
        page = std::make_unique<SignInPageController>(makeEnvironment());
        page->selectMethod(SignInPageController::Method::phone);
    }

    void TearDown() override {
        // The page goes first, so that it can no longer use a client that is being disposed.
        page.reset();
        for (const std::shared_ptr<Client> &client : target.made) {
            await(client->dispose());
        }
    }

    SignInEnvironment makeEnvironment() {
        SignInEnvironment signIn;
        signIn.target = &target;
        signIn.otpServiceUrl = company.baseUrl().toString();
        signIn.homeserver = homeserver.baseUrl().toString();
        signIn.deviceName = QStringLiteral("ZaviVari desk (windows)");
        signIn.applicationName = QStringLiteral("ZaviVari");
        signIn.clock = clock;
        // The language is set on a shared instance, and tests compare the page's texts with
        // English literals.
        L10n::instance().setLanguage(Language::english);
        return signIn;
    }

    QString text(const char *id) const { return qtTrId(id); }
    int requests(const QString &endpoint) const { return company.requestCount(endpoint); }
    // Compares the whole list, so a second route after /backup makes this false as well.
    bool signedIn() const { return target.routes == QStringList{QStringLiteral("/backup")}; }
    void waitIdle() {
        ASSERT_TRUE(processEventsUntil([&] { return !page->busy(); }));
    }
    static void settle() {
        // The predicate never holds, so events are processed for the whole limit, which gives an
        // unwanted effect time to show up.
        processEventsUntil([] { return false; }, 60);
    }
    void requestCodeFor(const QString &typed) {
        page->editPhone(typed);
        await(page->requestCodeTask());
    }

    // Members are destroyed in reverse order, so the directory outlives everything that keeps
    // files in it, and page, declared last, goes before the target it points to.
    QTemporaryDir dir;
    ClientDatabaseEnvironment environment;
    FakeHomeserver homeserver;
    FakeCompanyServer company;
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    RecordingSignInTarget target;
    int clientCounter = 0;
    std::unique_ptr<SignInPageController> page;
};

} // namespace zv::testing
