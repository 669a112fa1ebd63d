#include "app/app_router.h"
#include "app/clients_controller.h"
#include "app/interactive_auth.h"
#include "client/client.h"
#include "client/uia_request.h"
#include "company/client_factory.h"
#include "services/settings_store.h"
#include "support/coro.h"
#include "support/factory_accounts.h"
#include "support/fake_clock.h"
#include "support/fake_homeserver.h"
#include "support/language_scope.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <qcorosignal.h>

#include <gtest/gtest.h>

namespace zv {
namespace {

using testing::await;
using testing::FakeHomeserver;
using testing::processEventsUntil;

// Plays the user: types the scripted password, or opens the web page or not; the app comes
// back to the foreground when the test says so.
class ScriptedAuthHost : public InteractiveAuthHost, public DialogHost {
public:
    DialogHost &dialogs() override { return *this; }
    void openExternally(const QString &address) override { opened.append(address); }
    QCoro::Task<void> nextResume() override {
        ++resumeWaits;
        co_await qCoro(&resume, &detail::CompletionSignal::completed);
    }

    bool isMounted() const override { return true; }
    QCoro::Task<void> showLoadingDialog(LoadingDialog &) override { co_return; }
    QCoro::Task<void> showAlertDialog(AlertDialog &dialog) override {
        titles.append(dialog.title());
        if (dialog.textInput()) {
            obscured = dialog.obscureText();
            if (password) {
                dialog.accept(*password);
            } else {
                dialog.cancel();
            }
        } else if (openPage) {
            dialog.accept();
        } else {
            dialog.cancel();
        }
        co_return;
    }

    std::optional<QString> password;
    bool openPage = true;
    bool obscured = false;
    QStringList titles;
    QStringList opened;
    int resumeWaits = 0;
    detail::CompletionSignal resume;
};

struct Outcome {
    bool done = false;
    std::optional<QJsonObject> result;
    QString error;
};

// Signs the device "OLD" out behind interactive authentication.
QCoro::Task<void> deleteOldDevice(std::shared_ptr<Client> client, std::shared_ptr<Outcome> out) {
    TypedUiaRequest<QJsonObject>::Call call =
        [client](std::optional<QJsonObject> auth) -> QCoro::Task<QJsonObject> {
        QJsonObject body{{QStringLiteral("devices"), QJsonArray{QStringLiteral("OLD")}}};
        if (auth) {
            body.insert(QStringLiteral("auth"), *auth);
        }
        const RequestData data(body);
        co_return co_await client->request(RequestType::POST,
                                           QStringLiteral("/client/v3/delete_devices"), data);
    };
    try {
        out->result = co_await client->uiaRequestBackground<QJsonObject>(std::move(call));
    } catch (const std::exception &e) {
        out->error = exceptionText(e);
    }
    out->done = true;
}

class InteractiveAuthTest : public ::testing::Test {
protected:
    void SetUp() override {
        store = await(SettingsStore::open(dir.filePath(QStringLiteral("settings.json"))));
        environment = testing::loopbackFactoryEnvironment(dir.path(), clock);
        controller = std::make_unique<ClientsController>(
            clients, *store,
            [](QString) -> QCoro::Task<std::shared_ptr<Client>> {
                throw Exception(QStringLiteral("No sign-in here"));
                co_return std::shared_ptr<Client>();
            },
            clock);
        router = std::make_unique<AppRouter>(*controller);
        controller->setRouter(router.get());
        controller->setInteractiveAuthHost(&host);
    }

    void TearDown() override {
        controller.reset();
        for (const auto &client : *clients) {
            if (!client->isStopped()) {
                await(client->dispose());
            }
        }
    }

    std::shared_ptr<Client> addAccount(FakeHomeserver &server, const QString &name,
                                       const QString &userId) {
        server.addUser(userId, QStringLiteral("pw"));
        server.createSession(userId, QStringLiteral("OLD"));
        std::shared_ptr<Client> client = await(createMatrixClient(name, environment));
        testing::signInAt(server, *client, userId);
        clients->append(client);
        return client;
    }

    std::shared_ptr<Outcome> start(const std::shared_ptr<Client> &client) {
        auto outcome = std::make_shared<Outcome>();
        runDetached(deleteOldDevice(client, outcome));
        return outcome;
    }

    static QList<QJsonObject> authsSent(const FakeHomeserver &server) {
        QList<QJsonObject> auths;
        for (const auto &request :
             server.server().requests(QStringLiteral("/_matrix/client/v3/delete_devices"))) {
            auths.append(request.json().value(QStringLiteral("auth")).toObject());
        }
        return auths;
    }

    static bool hasDevice(const FakeHomeserver &server, const QString &userId,
                          const QString &deviceId) {
        for (const auto &session : server.sessions()) {
            if (session.userId == userId && session.deviceId == deviceId) {
                return true;
            }
        }
        return false;
    }

    const testing::LanguageScope english{Language::english};
    QTemporaryDir dir;
    FakeHomeserver homeserver;
    std::shared_ptr<testing::FakeClock> clock = std::make_shared<testing::FakeClock>();
    std::unique_ptr<SettingsStore> store;
    ClientFactoryEnvironment environment;
    std::shared_ptr<ClientList> clients = std::make_shared<ClientList>();
    ScriptedAuthHost host;
    std::unique_ptr<ClientsController> controller;
    std::unique_ptr<AppRouter> router;
};

TEST_F(InteractiveAuthTest, Stages) {
    const QString alice = QStringLiteral("@alice:localhost");
    const std::shared_ptr<Client> client = addAccount(homeserver, QStringLiteral("a"), alice);
    controller->start();
    const QString fallback = homeserver.baseUrl().toString() +
                             QStringLiteral("/_matrix/client/v3/auth/org.example.web/fallback/"
                                            "web?session=A");

    struct Case {
        const char *name;
        QList<QStringList> flows;
        QJsonObject params;
        std::optional<QString> password;
        bool openPage;
        // The auth object of the retry; none: no retry.
        std::optional<QJsonObject> retry;
        QString opened;
        QString error;
    };
    const QJsonObject passwordRetry{
        {QStringLiteral("type"), QStringLiteral("m.login.password")},
        {QStringLiteral("session"), QStringLiteral("A")},
        {QStringLiteral("identifier"),
         QJsonObject{{QStringLiteral("type"), QStringLiteral("m.id.user")},
                     {QStringLiteral("user"), alice}}},
        {QStringLiteral("password"), QStringLiteral("pw")}};
    const QJsonObject webParams{
        {QStringLiteral("org.example.web"),
         QJsonObject{{QStringLiteral("url"), QStringLiteral("https://auth.example/terms?x=1")}}}};
    const Case cases[] = {
        {"password", {{"m.login.password"}}, {}, QStringLiteral("pw"), true, passwordRetry, {}, {}},
        {"empty password",
         {{"m.login.password"}},
         {},
         QString(),
         true,
         std::nullopt,
         {},
         QStringLiteral("Request has been canceled")},
        {"password dialog cancelled",
         {{"m.login.password"}},
         {},
         std::nullopt,
         true,
         std::nullopt,
         {},
         QStringLiteral("Request has been canceled")},
        {"dummy",
         {{"m.login.dummy"}},
         {},
         std::nullopt,
         true,
         QJsonObject{{QStringLiteral("type"), QStringLiteral("m.login.dummy")},
                     {QStringLiteral("session"), QStringLiteral("A")}},
         {},
         {}},
        {"web stage with its own page",
         {{"org.example.web"}},
         webParams,
         std::nullopt,
         true,
         QJsonObject{{QStringLiteral("type"), QStringLiteral("org.example.web")},
                     {QStringLiteral("session"), QStringLiteral("A")}},
         QStringLiteral("https://auth.example/terms?x=1"),
         {}},
        {"web stage on the fallback page",
         {{"org.example.web"}},
         {},
         std::nullopt,
         true,
         QJsonObject{{QStringLiteral("session"), QStringLiteral("A")}},
         fallback,
         {}},
        {"web stage not opened",
         {{"org.example.web"}},
         {},
         std::nullopt,
         false,
         std::nullopt,
         {},
         QStringLiteral("Request has been canceled")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        homeserver.createSession(alice, QStringLiteral("OLD"));
        homeserver.server().clearRequests();
        homeserver.setUiaFlows(c.flows, c.params);
        homeserver.setNextUiaSession(QStringLiteral("A"));
        host.password = c.password;
        host.openPage = c.openPage;
        host.titles.clear();
        host.opened.clear();
        host.resumeWaits = 0;

        const std::shared_ptr<Outcome> outcome = start(client);
        if (!c.opened.isEmpty()) {
            ASSERT_TRUE(processEventsUntil([&] { return !host.opened.isEmpty(); }));
            EXPECT_EQ(host.opened, QStringList{c.opened});
            // Nothing goes on while the browser has the page.
            EXPECT_EQ(authsSent(homeserver).size(), 1);
            homeserver.completeUiaStage(QStringLiteral("A"), QStringLiteral("org.example.web"));
            emit host.resume.completed();
        }
        ASSERT_TRUE(processEventsUntil([&] { return outcome->done; }));
        EXPECT_EQ(outcome->error, c.error);
        const QList<QJsonObject> auths = authsSent(homeserver);
        ASSERT_EQ(auths.size(), c.retry ? 2 : 1);
        EXPECT_TRUE(auths[0].isEmpty());
        if (c.retry) {
            EXPECT_EQ(auths[1], *c.retry);
            EXPECT_FALSE(hasDevice(homeserver, alice, QStringLiteral("OLD")));
        } else {
            EXPECT_TRUE(hasDevice(homeserver, alice, QStringLiteral("OLD")));
        }
        if (c.flows.first().first() == QLatin1String("m.login.password")) {
            EXPECT_EQ(host.titles, QStringList{QStringLiteral("Please enter your password")});
            EXPECT_TRUE(host.obscured);
        } else if (c.flows.first().first() == QLatin1String("m.login.dummy")) {
            EXPECT_TRUE(host.titles.isEmpty());
        } else {
            EXPECT_EQ(host.titles,
                      QStringList{QStringLiteral(
                          "Please follow the instructions on the website and tap on next.")});
        }
    }
}

TEST_F(InteractiveAuthTest, AnAccountThatIsNotActiveAnswersAsItself) {
    FakeHomeserver otherServer;
    const QString alice = QStringLiteral("@alice:localhost");
    const QString bob = QStringLiteral("@bob:localhost");
    addAccount(homeserver, QStringLiteral("a"), alice);
    const std::shared_ptr<Client> second = addAccount(otherServer, QStringLiteral("b"), bob);
    controller->start();
    ASSERT_EQ(controller->activeClientName(), QStringLiteral("a"));
    host.password = QStringLiteral("pw");
    otherServer.setNextUiaSession(QStringLiteral("A"));

    const std::shared_ptr<Outcome> outcome = start(second);
    ASSERT_TRUE(processEventsUntil([&] { return outcome->done; }));
    EXPECT_EQ(outcome->error, QString());
    const QList<QJsonObject> auths = authsSent(otherServer);
    ASSERT_EQ(auths.size(), 2);
    EXPECT_EQ(auths[1].value(QStringLiteral("identifier")).toObject().value(QStringLiteral("user")),
              bob);
    EXPECT_FALSE(hasDevice(otherServer, bob, QStringLiteral("OLD")));
    EXPECT_TRUE(authsSent(homeserver).isEmpty());
}

TEST_F(InteractiveAuthTest, ARequestNotWaitingForTheUserIsLeftAlone) {
    const std::shared_ptr<Client> client =
        addAccount(homeserver, QStringLiteral("a"), QStringLiteral("@alice:localhost"));
    int calls = 0;
    auto request = TypedUiaRequest<int>::create(
        [&calls](std::optional<QJsonObject>) -> QCoro::Task<int> {
            ++calls;
            co_return 1;
        },
        {});
    await(handleInteractiveAuth(host, client, request));
    EXPECT_EQ(request->state(), UiaRequestState::loading);
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(host.titles.isEmpty());
}

} // namespace
} // namespace zv
