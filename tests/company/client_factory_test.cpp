#include "api/network_http_client.h"
#include "client/in_memory_credential_store.h"
#include "client/recording_plain_notifier.h"
#include "company/case_service.h"
#include "company/client_factory.h"
#include "company/http/company_server_only_exception.h"
#include "company/http/retrying_matrix_http_client.h"
#include "support/coro.h"
#include "support/fake_clock.h"
#include "support/fake_http_server.h"
#include "support/foreign_server.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zv {
namespace {

using namespace std::chrono_literals;
using testing::await;
using testing::FakeHttpServer;
using testing::processEventsUntil;
using testing::ScriptedResponse;

// Counts what reaches the platform transport.
class CountingHttpClient : public HttpClient {
public:
    explicit CountingHttpClient(std::shared_ptr<int> sends)
        : sends_(std::move(sends)) {}
    QCoro::Task<HttpResponse> send(HttpRequest request) override {
        ++*sends_;
        auto inner = inner_;
        co_return co_await inner->send(std::move(request));
    }

private:
    std::shared_ptr<int> sends_;
    std::shared_ptr<HttpClient> inner_ = std::make_shared<NetworkHttpClient>();
};

// Real time, but waits end at once.
class InstantClock : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTimeUtc(); }
    QCoro::Task<void> sleep(std::chrono::milliseconds) override { co_return; }
};

class ClientFactoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        environment.database.credentialStore = std::make_shared<InMemoryCredentialStore>();
        environment.database.notifier = std::make_shared<RecordingPlainNotifier>();
        environment.database.supportDirectory = dir.path();
        environment.database.cacheDirectory = dir.path();
        environment.settings = settings;
        environment.clock = clock;
        // Loopback 127.0.0.1 counts as a company host; 127.0.0.2 does not.
        environment.hostRule = {
            CompanyHostRule::builtIn().hosts, true, {QStringLiteral("127.0.0.1")}};
        environment.platformHttpClient = [sends = platformSends] {
            return std::make_shared<CountingHttpClient>(sends);
        };
        environment.refreshSessionAfterSoftLogout = [](Client &) -> QCoro::Task<void> {
            co_return;
        };
    }

    void TearDown() override {
        for (auto &client : clients) {
            await(client->dispose());
        }
    }

    Client &createClient(const QString &name) {
        clients.push_back(await(createMatrixClient(name, environment)));
        return *clients.back();
    }

    QTemporaryDir dir;
    std::shared_ptr<InMemoryKeyValueSettings> settings =
        std::make_shared<InMemoryKeyValueSettings>();
    std::shared_ptr<testing::FakeClock> clock = std::make_shared<testing::FakeClock>();
    std::shared_ptr<int> platformSends = std::make_shared<int>(0);
    ClientFactoryEnvironment environment;
    std::vector<std::unique_ptr<Client>> clients;
};

TEST_F(ClientFactoryTest, BuildsEveryStoredAccountWithTheOptionsFromTheSettings) {
    addStoredClientName(QStringLiteral("a"), *settings);
    addStoredClientName(QStringLiteral("b"), *settings);
    addStoredClientName(QStringLiteral("a"), *settings);
    EXPECT_EQ(storedClientNames(*settings),
              QStringList({QStringLiteral("a"), QStringLiteral("b")}));
    settings->setValue(settings_keys::enableSoftLogout, false);
    settings->setValue(settings_keys::sendTimelineEventTimeout, 40);

    clients = await(createStoredClients(environment));
    ASSERT_EQ(clients.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        const Client &client = *clients[i];
        const QString name = i == 0 ? QStringLiteral("a") : QStringLiteral("b");
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(client.clientName(), name);
        EXPECT_TRUE(QFileInfo::exists(dir.filePath(name + QStringLiteral(".sqlite"))));
        EXPECT_FALSE(client.isLogged());
        EXPECT_TRUE(CaseService::of(client)) << "every account has its case alerts";
        const ClientOptions &options = client.options();
        EXPECT_FALSE(options.onSoftLogout);
        EXPECT_EQ(options.sendTimeout, 40s);
        EXPECT_EQ(options.defaultRequestTimeout, 30min);
        EXPECT_EQ(options.logLevel, LogLevel::info);
        EXPECT_TRUE(options.dehydratedDevicesEnabled);
        EXPECT_EQ(options.supportedLoginTypes, QSet<QString>{QStringLiteral("m.login.password")});
        EXPECT_EQ(options.verificationMethods,
                  (QSet<KeyVerificationMethod>{KeyVerificationMethod::emoji,
                                               KeyVerificationMethod::numbers}));
        EXPECT_TRUE(client.importantStateEvents().contains(QStringLiteral("com.zavivari.case")));
        EXPECT_TRUE(client.importantStateEvents().contains(QStringLiteral("m.room.name")));
        EXPECT_TRUE(
            client.roomPreviewLastEvents().contains(QStringLiteral("com.zavivari.call.summary")));
        EXPECT_TRUE(
            dynamic_cast<NativeImplementationsInWorker *>(options.nativeImplementations.get()));
        EXPECT_TRUE(dynamic_cast<RetryingMatrixHttpClient *>(options.httpClient.get()));
    }
    // Each client has a stack of its own.
    EXPECT_NE(clients[0]->options().httpClient, clients[1]->options().httpClient);

    removeStoredClientName(QStringLiteral("a"), *settings);
    EXPECT_EQ(storedClientNames(*settings), QStringList{QStringLiteral("b")});
}

TEST_F(ClientFactoryTest, DefaultsApplyWhenNothingIsStored) {
    const ClientOptions &options = createClient(QStringLiteral("solo")).options();
    EXPECT_EQ(options.shareKeysWith, ShareKeysWith::all);
    EXPECT_TRUE(options.onSoftLogout);
    EXPECT_EQ(options.sendTimeout, 15s);
}

TEST_F(ClientFactoryTest, AStoredKeySharingPolicyChangesNothing) {
    // Where earlier versions kept the policy, which is fixed in the build now.
    const QString storedKey = QStringLiteral("chat.zavivari.share_keys_with_2");
    struct Case {
        const char *name;
        QVariant stored;
    };
    const Case cases[] = {
        {"narrower policy", QStringLiteral("crossVerified")},
        {"narrowest policy", QStringLiteral("directlyVerifiedOnly")},
        {"unknown name", QStringLiteral("everyone")},
        {"not a text", 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        settings->setValue(storedKey, c.stored);
        EXPECT_EQ(createClient(QString::fromLatin1(c.name)).options().shareKeysWith,
                  ShareKeysWith::all);
    }
}

TEST_F(ClientFactoryTest, FailingAccountIsSkippedAndOnlyAllFailingFails) {
    // A folder where the database file should be makes that account fail to open.
    environment.database.clock = std::make_shared<InstantClock>();
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("broken.sqlite/inner")));
    addStoredClientName(QStringLiteral("broken"), *settings);
    EXPECT_THROW(clients = await(createStoredClients(environment)), std::exception);
    addStoredClientName(QStringLiteral("fine"), *settings);
    clients = await(createStoredClients(environment));
    ASSERT_EQ(clients.size(), 1u);
    EXPECT_EQ(clients[0]->clientName(), QStringLiteral("fine"));
}

TEST_F(ClientFactoryTest, RetriesOnlyServiceUnavailableWithGrowingWaits) {
    struct Case {
        const char *name;
        QList<int> statuses;
        int expectedRequests;
        QList<std::chrono::milliseconds> expectedWaits;
        int finalStatus;
    };
    const Case cases[] = {
        {"two 503 then 200", {503, 503, 200}, 3, {500ms, 750ms}, 200},
        {"503 every time", {503, 503, 503, 503, 503}, 4, {500ms, 750ms, 1125ms}, 503},
        {"502 is not retried", {502, 200}, 1, {}, 502},
        {"404 is not retried", {404, 200}, 1, {}, 404},
    };
    Client &client = createClient(QStringLiteral("a"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeHttpServer server;
        for (int status : c.statuses) {
            server.enqueue("GET", QStringLiteral("/_matrix/client/versions"),
                           ScriptedResponse::json(QJsonObject{}, status));
        }
        HttpRequest request;
        request.url = server.baseUrl().resolved(QUrl(QStringLiteral("/_matrix/client/versions")));
        auto task = client.httpClient->send(request);
        for (int i = 0; i < c.expectedWaits.size(); ++i) {
            ASSERT_TRUE(processEventsUntil(
                [&] { return server.requestCount() == i + 1 && clock->sleepers() == 1; }));
            // Nothing goes out a millisecond before the wait is over.
            clock->advance(c.expectedWaits[i] - 1ms);
            processEventsUntil([] { return false; }, 20);
            EXPECT_EQ(server.requestCount(), i + 1);
            clock->advance(1ms);
        }
        const HttpResponse response = await(std::move(task));
        EXPECT_EQ(response.statusCode, c.finalStatus);
        EXPECT_EQ(server.requestCount(), c.expectedRequests);
        EXPECT_EQ(clock->sleepers(), 0);
    }
}

TEST_F(ClientFactoryTest, FailureToSendIsNotRetried) {
    Client &client = createClient(QStringLiteral("a"));
    QUrl closed;
    {
        FakeHttpServer gone;
        closed = gone.baseUrl().resolved(QUrl(QStringLiteral("/_matrix/client/versions")));
    }
    HttpRequest request;
    request.url = closed;
    EXPECT_THROW(await(client.httpClient->send(request)), HttpException);
    EXPECT_EQ(*platformSends, 1);
    EXPECT_EQ(clock->sleepers(), 0);
}

TEST_F(ClientFactoryTest, RequestToANonCompanyHostIsRefusedBeforeAnythingIsSent) {
    testing::ForeignServer foreign;
    ASSERT_TRUE(foreign.isListening());
    Client &client = createClient(QStringLiteral("a"));
    HttpRequest request;
    request.url = foreign.url(QStringLiteral("/_matrix/client/versions"));
    EXPECT_THROW(await(client.httpClient->send(request)), CompanyServerOnlyException);
    processEventsUntil([] { return false; }, 20);
    EXPECT_EQ(*platformSends, 0);
    EXPECT_EQ(foreign.connectionCount(), 0);
}

} // namespace
} // namespace zv
