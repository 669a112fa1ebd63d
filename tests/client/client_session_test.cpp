/*
 * Runs a client through its session life: server discovery, sign-in, restore from disk, failed
 * start and retry, token refresh and logout. A test opens a database in a temporary directory,
 * optionally fills it, and hands it to a client wired to a loopback server and a fake clock. It
 * then drives the client and compares what the server recorded, what the store holds and which
 * login states were announced. Timers move when the test advances the clock, while network answers
 * arrive as the real event loop runs. Table-driven tests that store a session share one fixture,
 * so they drop the client and its database files at the end of a case.
 */
#include "api/matrix_exception.h"
#include "api/network_http_client.h"
#include "client/bad_server_login_types_exception.h"
#include "client/client.h"
#include "client/in_memory_credential_store.h"
#include "client/jwt_sign_in.h"
#include "client/open_client_database.h"
#include "client/recording_plain_notifier.h"
#include "room/room.h"
#include "support/coro.h"
#include "support/fake_clock.h"
#include "support/fake_homeserver.h"
#include "support/passive_client_encryption.h"
#include "support/stored_session.h"

#include <QDir>
#include <QSysInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zv {
namespace {

using namespace std::chrono_literals;
using testing::await;
using testing::processEventsUntil;
using testing::RecordedRequest;
using testing::ScriptedResponse;

const QString alice = QStringLiteral("@alice:localhost");

// Stands in for TLS in front of the fake servers: an https address goes to the same
// host and port over http, one without a port to the discovery server.
class PlainForHttps : public HttpClient {
public:
    explicit PlainForHttps(quint16 portlessPort)
        : portlessPort_(portlessPort) {}

    QCoro::Task<HttpResponse> send(HttpRequest request) override {
        if (request.url.scheme() == QLatin1String("https")) {
            request.url.setScheme(QStringLiteral("http"));
            // QUrl reports -1 when the address names no port and does not fill in 443, so this
            // tells a bare host from an explicit port.
            if (request.url.port() == -1) {
                request.url.setPort(portlessPort_);
            }
        }
        // The local copy lives in the coroutine frame, so the network client outlasts the
        // suspended request even if this wrapper is destroyed before the answer arrives.
        const std::shared_ptr<HttpClient> inner = inner_;
        co_return co_await inner->send(std::move(request));
    }

private:
    quint16 portlessPort_;
    std::shared_ptr<HttpClient> inner_ = std::make_shared<NetworkHttpClient>();
};

// An encryption manager whose only behaviour is the room-key backup upload.
class BackupOnlyEncryption : public testing::PassiveClientEncryption {
public:
    explicit BackupOnlyEncryption(bool uploadFails)
        : PassiveClientEncryption(false)
        , uploadFails_(uploadFails) {}

    // Because the body contains co_return this is a coroutine: the exception is kept in the task
    // and surfaces where the caller awaits it, not at the call itself.
    QCoro::Task<void> uploadPendingRoomKeys() override {
        if (uploadFails_) {
            throw HttpException(QStringLiteral("Connection refused"));
        }
        co_return;
    }

private:
    bool uploadFails_;
};

// Counts entries since the log was last cleared, each match adding 1 through the bool. The retry
// test needs the number, because a second failure writes the same text as the first.
int failuresLogged() {
    int count = 0;
    for (const LogEvent &entry : Logger::instance().entries) {
        count += entry.message == "Client initialization failed";
    }
    return count;
}

// Compares the whole message, so a text with details appended does not match, and a changed
// wording in the client makes a wait on it run out.
bool logged(const QString &message) {
    for (const LogEvent &entry : Logger::instance().entries) {
        if (entry.message == message) {
            return true;
        }
    }
    return false;
}

// A client over a real store file, against the fake homeserver over loopback HTTP,
// on a clock the test moves.
class ClientSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The logger is one instance for the whole process, so entries of an earlier test would
        // otherwise satisfy or spoil the log checks of this one.
        Logger::instance().entries.clear();
        homeserver.addUser(alice, QStringLiteral("pw"));
        homeserver.setJwtSecret("company-secret");
        environment.credentialStore = std::make_shared<InMemoryCredentialStore>();
        environment.notifier = std::make_shared<RecordingPlainNotifier>();
        // Both directories point at the temporary one, which is where dropClientAndStore looks for
        // the database files.
        environment.supportDirectory = dir.path();
        environment.cacheDirectory = dir.path();
    }

    // Also runs after a failed ASSERT has left the test early. A test that ended with
    // dropClientAndStore has reset the pointer, so nothing is disposed twice.
    void TearDown() override {
        if (client) {
            await(client->dispose());
        }
    }

    // The name is fixed, so a second call reaches the same files. A case that needs an empty store
    // depends on the previous one having removed them.
    std::unique_ptr<ClientDatabase> openDatabase() {
        return await(openClientDatabase(QStringLiteral("alice"), environment));
    }

    // Takes ownership of the database and overwrites the HTTP client and the clock in the options,
    // whatever the caller put there. It does not start the session: the tests call init or a login
    // themselves.
    void makeClient(std::unique_ptr<ClientDatabase> database, ClientOptions options = {}) {
        options.httpClient = std::make_shared<PlainForHttps>(discovery.server().port());
        options.clock = clock;
        client = std::make_unique<Client>(QStringLiteral("alice"), std::move(database), options);
        // Listening begins before a test can call init, so the first state change is recorded too.
        // The list is not emptied here; tests that reuse the fixture and look at the states of a
        // single case clear it themselves.
        loginSubscription = client->onLoginState.listen(
            client.get(), [this](const LoginState &s) { loginStates.append(s); });
    }

    // A store holding a signed-in session, an inbound group session and a sync position.
    void storeSession(const testing::FakeSession &session, bool withDeviceId = true,
                      std::optional<QDateTime> expiresAt = {},
                      std::optional<QString> refreshToken = {}) {
        // The rows go in before the client exists, because makeClient moves the database into it.
        // When init runs later, it finds the store as a previous run of the application would have
        // left it.
        auto database = openDatabase();
        StoredClientRecord record = storedSession(homeserver, session);
        record.tokenExpiresAt = expiresAt;
        record.refreshToken = refreshToken;
        if (!withDeviceId) {
            // Without a device id, init has to ask the server's whoami endpoint who the token
            // belongs to. Tests use this to bring a network request into the restore.
            record.deviceId.reset();
        }
        // The first sync after a restore has to send this value as its since parameter, and
        // expectStoreIntact looks for the same text.
        record.prevBatch = QStringLiteral("s_stored");
        await(database->insertClient(std::move(record)));
        // The key joins the room id and the session id with a bar. expectStoreIntact reads the
        // entry back under this key, so the two must change together.
        await(database->inboundGroupSessionBox().put(
            QStringLiteral("!room:localhost|session"),
            QJsonObject{{QStringLiteral("pickle"), QStringLiteral("megolm")}}));
        makeClient(std::move(database));
    }

    // The parts of the store an init failure must never lose.
    void expectStoreIntact(const testing::FakeSession &session) {
        // A failed ASSERT in here returns from this helper alone, not from the calling test. It
        // still keeps the lines below from reading an empty optional.
        const auto record = await(client->database().getClient());
        ASSERT_TRUE(record.has_value());
        EXPECT_EQ(record->value(QStringLiteral("token")), session.accessToken);
        EXPECT_EQ(record->value(QStringLiteral("prev_batch")), "s_stored");
        EXPECT_TRUE(await(client->database().inboundGroupSessionBox().get(
                              QStringLiteral("!room:localhost|session")))
                        .has_value());
    }

    void dropClientAndStore() {
        // A round under way would outlive the client: wait until it is waiting on
        // its held long poll.
        processEventsUntil(
            [&] {
                // A client that is not signed in has no long poll to wait for, so the wait ends at
                // once.
                if (!client->isLogged()) {
                    return true;
                }
                const auto requests = syncRequests();
                // Both the token and the timeout have to match. Earlier clients on the same server
                // sent long polls with other tokens, and the first round of a session asks with
                // timeout zero. The outcome of the wait is not checked, so teardown goes on when
                // the limit runs out.
                return !requests.isEmpty() &&
                       requests.last().accessToken() == *client->bearerToken &&
                       requests.last().queryValue(QStringLiteral("timeout")) == "30000";
            },
            2000);
        // The order matters: dispose finishes while the client still exists, then the client goes
        // and with it the database it owns, and after that the files are deleted.
        await(client->dispose());
        client.reset();
        const QDir store(dir.path());
        // The trailing star covers the files SQLite keeps beside a database, such as
        // alice.sqlite-wal and alice.sqlite-shm, which belong to the old database and must not
        // meet a new one of the same name.
        for (const QString &file : store.entryList({QStringLiteral("alice.sqlite*")})) {
            QFile::remove(store.filePath(file));
        }
    }

    // Covers the requests of whichever clients have used the server since its record was last
    // cleared, not just the current one. Checks on index 0 therefore need a cleared record or a
    // fresh fixture.
    QList<RecordedRequest> syncRequests() {
        return homeserver.server().requests(QStringLiteral("/_matrix/client/v3/sync"));
    }

    // Members are destroyed in reverse order, so the subscription and the client go before the
    // clock and the servers they use, and the directory with the database goes last.
    QTemporaryDir dir;
    testing::FakeHomeserver homeserver;
    // Serves only the discovery document, which names `homeserver`.
    testing::FakeHomeserver discovery;
    std::shared_ptr<testing::FakeClock> clock = std::make_shared<testing::FakeClock>();
    ClientDatabaseEnvironment environment;
    std::unique_ptr<Client> client;
    QList<LoginState> loginStates;
    Subscription loginSubscription;
};

// Follows one sign-in from typed address to first sync. The address is resolved and the login
// types are fetched, then the token is exchanged for a session, which must agree between the
// answer, the store, the server and the running client.
TEST_F(ClientSessionTest, TokenSignInDiscoversTheServerAndStartsTheSession) {
    discovery.server().route(
        "GET", QStringLiteral("/.well-known/matrix/client"), [this](const RecordedRequest &) {
            // The slash at the end is deliberate: the check below expects the address without it,
            // so the client has to strip it. Kept, it would give a double slash once a path is
            // appended.
            const QJsonObject base{{QStringLiteral("base_url"),
                                    QString(homeserver.baseUrl().toString() + QLatin1Char('/'))}};
            return ScriptedResponse::json(QJsonObject{{QStringLiteral("m.homeserver"), base}});
        });
    ClientOptions options;
    // Having this handler makes the login ask for a refresh token. The handler answers a soft
    // logout by using that token.
    options.onSoftLogout = [](Client &c) { return c.refreshAccessToken(); };
    homeserver.setAccessTokenLifetime(3'600'000);
    makeClient(openDatabase(), options);

    // No scheme: "https://" goes in front, which PlainForHttps carries to the
    // discovery server; its document sends everything else to the homeserver.
    const QString text = QStringLiteral("127.0.0.1:%1/").arg(discovery.server().port());
    await(prepareJwtSignIn(*client, {}, text));
    EXPECT_EQ(client->homeserver, homeserver.baseUrl());
    EXPECT_TRUE(client->supportedLoginTypes().contains("org.matrix.login.jwt"));
    EXPECT_EQ(discovery.server().requestCount(QStringLiteral("/.well-known/matrix/client")), 1);
    // The discovery server hands out the document and nothing more; the version and login-type
    // requests must already go to the address named in it.
    EXPECT_EQ(discovery.server().requestCount(QStringLiteral("/_matrix")), 0);
    EXPECT_EQ(homeserver.server().requestCount(QStringLiteral("/_matrix/client/versions")), 1);
    const auto flowRequests =
        homeserver.server().requests(QStringLiteral("/_matrix/client/v3/login"));
    // This path serves two purposes: GET lists the login types and POST signs in. The list holds
    // one entry now and two after the login. The ASSERT protects the index on the next line.
    ASSERT_EQ(flowRequests.size(), 1);
    EXPECT_EQ(flowRequests[0].method, "GET");

    const QString name = deviceDisplayName(QStringLiteral("ZaviVari"));
    // The host name and platform differ between machines, so the expected text is built from the
    // same sources: the application name, the host, then the platform in brackets.
    EXPECT_EQ(name, QStringLiteral("ZaviVari ") + QSysInfo::machineHostName() + " (" +
                        platformValue() + ")");
    const QString jwt = homeserver.issueJwt(alice);
    const LoginResponse response = await(client->loginWithJwt(name, jwt));

    const auto loginRequests =
        homeserver.server().requests(QStringLiteral("/_matrix/client/v3/login"));
    ASSERT_EQ(loginRequests.size(), 2);
    const RecordedRequest &login = loginRequests[1];
    EXPECT_EQ(login.method, "POST");
    // The body is compared as a whole, so an additional key fails the test just as a missing one
    // does. Key order plays no part in comparing JSON objects.
    const QJsonObject expectedBody{
        {QStringLiteral("initial_device_display_name"), name},
        {QStringLiteral("refresh_token"), true},
        {QStringLiteral("token"), jwt},
        {QStringLiteral("type"), QStringLiteral("org.matrix.login.jwt")}};
    EXPECT_EQ(login.json(), expectedBody);
    EXPECT_FALSE(login.headers.contains("Authorization"));

    const auto record = await(client->database().getClient());
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->value(QStringLiteral("token")), response.accessToken);
    EXPECT_EQ(record->value(QStringLiteral("user_id")), alice);
    EXPECT_EQ(record->value(QStringLiteral("device_id")), response.deviceId);
    EXPECT_EQ(record->value(QStringLiteral("device_name")), name);
    EXPECT_EQ(record->value(QStringLiteral("refresh_token")), *response.refreshToken);
    EXPECT_EQ(record->value(QStringLiteral("homeserver_url")), homeserver.baseUrl().toString());
    // The lifetime of 3,600,000 ms is one hour. The test has not advanced the clock, so now still
    // equals the moment of login and the sum can be compared exactly.
    EXPECT_EQ(client->accessTokenExpiresAt(), clock->now().addMSecs(3'600'000));
    EXPECT_EQ(homeserver.session(response.accessToken)->deviceDisplayName, name);
    EXPECT_EQ(client->loginState(), LoginState::loggedIn);
    ASSERT_FALSE(syncRequests().isEmpty());
    EXPECT_EQ(syncRequests()[0].accessToken(), response.accessToken);
}

TEST_F(ClientSessionTest, TokenLoginNeedsAHomeserverAndReportsARefusedToken) {
    makeClient(openDatabase());
    // The try form is used where the message matters, since EXPECT_THROW checks the type alone.
    // FAIL leaves the test if the call returns normally.
    try {
        await(client->loginWithJwt(QStringLiteral("Device"), homeserver.issueJwt(alice)));
        FAIL() << "login without a homeserver";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), "No homeserver specified!");
    }
    // The missing homeserver has to be noticed before a request goes out.
    EXPECT_EQ(homeserver.server().requestCount(QStringLiteral("/_matrix")), 0);

    client->homeserver = homeserver.baseUrl();
    // A refused login reaches the caller and leaves the client without a session.
    EXPECT_THROW(await(client->loginWithJwt(QStringLiteral("Device"), QStringLiteral("forged"))),
                 MatrixException);
    EXPECT_FALSE(client->isLogged());
    EXPECT_EQ(await(client->database().getClient()), std::nullopt);

    const LoginResponse response =
        await(client->loginWithJwt(QStringLiteral("Device"), homeserver.issueJwt(alice)));
    const auto logins = homeserver.server().requests(QStringLiteral("/_matrix/client/v3/login"));
    // Three attempts make two requests: the one without a homeserver sent none, the forged token
    // is index 0 and the accepted login is index 1.
    ASSERT_EQ(logins.size(), 2);
    // Without a soft-logout handler no refresh token is asked for.
    EXPECT_EQ(logins[1].json().value(QStringLiteral("refresh_token")), QJsonValue(false));
    // With no device id given, the key has to be left out rather than sent empty, so that the
    // server assigns a new device.
    EXPECT_FALSE(logins[1].json().contains(QStringLiteral("device_id")));
    EXPECT_FALSE(response.refreshToken.has_value());
    // No token lifetime was set on the server in this test, and the client has to treat that as
    // unknown expiry rather than as already expired.
    EXPECT_EQ(client->accessTokenExpiresAt(), std::nullopt);
    EXPECT_EQ(client->loginState(), LoginState::loggedIn);
}

// Covers three wrong calls: a token without a homeserver, a second init while the first still
// runs, and an init on a signed-in client. The stored session has to come through the lot.
TEST_F(ClientSessionTest, WrongUseOfInitFailsWithoutTouchingTheStore) {
    const auto session = homeserver.createSession(alice, QStringLiteral("DEV"));
    storeSession(session);
    ClientInitParameters withToken;
    withToken.token = QStringLiteral("syt_other");
    withToken.userId = alice;
    withToken.deviceId = QStringLiteral("DEV2");
    try {
        // The stored record does name a homeserver, but a call that brings its own token must not
        // fall back on it. Had the new token been written before the check, expectStoreIntact
        // would find it below.
        await(client->init(withToken));
        FAIL() << "init with a token and no homeserver";
    } catch (const ClientInitPreconditionError &e) {
        // The full text carries the kind of error in front of the sentence, while the message
        // compared further down is the sentence alone.
        EXPECT_EQ(exceptionText(e), "Client Init Precondition Error: init() can not be performed "
                                    "with an access token when no homeserver was specified.");
    }

    ClientInitParameters restore;
    restore.waitForFirstSync = false;
    // A QCoro task starts running when it is called, so this init is already under way, though not
    // awaited, when the second call arrives.
    auto first = client->init(restore);
    EXPECT_THROW(await(client->init(restore)), ClientInitPreconditionError);
    // Awaiting the first call after the second was rejected shows that the rejection did not
    // disturb the init in progress.
    await(std::move(first));
    EXPECT_EQ(client->loginState(), LoginState::loggedIn);
    try {
        await(client->init(restore));
        FAIL() << "init while logged in";
    } catch (const ClientInitPreconditionError &e) {
        EXPECT_EQ(e.message(), "User is already logged in! Call [logout()] first!");
    }
    expectStoreIntact(session);
    dropClientAndStore();
}

TEST_F(ClientSessionTest, InitWithATokenKeepsTheHomeserverSetBefore) {
    const auto session = homeserver.createSession(alice, QStringLiteral("DEV"));
    makeClient(openDatabase());
    // The parameters below leave the homeserver out, so this property is its one source. Without
    // it, the same call fails as in the test before.
    client->homeserver = homeserver.baseUrl();
    ClientInitParameters parameters;
    parameters.token = session.accessToken;
    parameters.userId = alice;
    parameters.deviceId = session.deviceId;
    await(client->init(parameters));
    EXPECT_EQ(client->homeserver, homeserver.baseUrl());
    // The address has to reach the store as well, because a restart has nothing else to tell it
    // which server the token belongs to.
    EXPECT_EQ(await(client->database().getClient())->value(QStringLiteral("homeserver_url")),
              homeserver.baseUrl().toString());
    dropClientAndStore();
}

TEST_F(ClientSessionTest, HomeserverCheckAcceptsOnlyServersWithAUsableLoginType) {
    struct Case {
        const char *name;
        ScriptedResponse flowsAnswer;
        bool passes;
    };
    const auto flows = [](QStringList types) {
        QJsonArray list;
        for (const QString &type : types) {
            list.append(QJsonObject{{QStringLiteral("type"), type}});
        }
        return ScriptedResponse::json(QJsonObject{{QStringLiteral("flows"), list}});
    };
    // The check fails when the server names login types and none is supported. An empty list, a
    // missing key or a refused request says nothing against the server and passes. For example,
    // m.login.sso with m.login.token shares nothing with m.login.password and is rejected.
    const QList<Case> cases = {
        {"empty flow list", flows({}), true},
        {"password only", flows({QStringLiteral("m.login.password")}), true},
        {"no flows key", ScriptedResponse::json(QJsonObject()), true},
        {"flows refused with a Matrix error",
         ScriptedResponse::matrixError(403, QStringLiteral("M_FORBIDDEN"), QStringLiteral("no")),
         true},
        {"only unsupported types",
         flows({QStringLiteral("m.login.sso"), QStringLiteral("m.login.token")}), false},
    };
    discovery.server().route("GET", QStringLiteral("/.well-known/matrix/client"),
                             [](const RecordedRequest &) { return ScriptedResponse::empty(404); });
    makeClient(openDatabase());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        homeserver.server().enqueue("GET", QStringLiteral("/_matrix/client/v3/login"),
                                    c.flowsAnswer);
        // The discovery document is missing here: the given server stays.
        const QUrl given = QUrl(homeserver.baseUrl().toString() + QLatin1Char('/'));
        if (c.passes) {
            const HomeserverCheckResult result = await(client->checkHomeserver(given));
            EXPECT_EQ(client->homeserver, homeserver.baseUrl());
            EXPECT_FALSE(result.wellKnown.has_value());
            EXPECT_FALSE(result.versions.versions.isEmpty());
            continue;
        }
        try {
            await(client->checkHomeserver(given));
            FAIL() << "check passed";
        } catch (const BadServerLoginTypesException &e) {
            // Comparing the text needs the names in a fixed order, which a QSet does not give by
            // itself. The set comparison below does not depend on order.
            EXPECT_EQ(e.message(), "Server supports the Login Types: {m.login.sso, m.login.token} "
                                   "but this application is only compatible with "
                                   "{m.login.password}.");
            EXPECT_EQ(e.serverLoginTypes(), QSet<QString>({QStringLiteral("m.login.sso"),
                                                           QStringLiteral("m.login.token")}));
        }
        // The four cases before this one set the homeserver on the same client, so the check
        // proves that a failed attempt clears the old value, not merely that none was set.
        EXPECT_EQ(client->homeserver, std::nullopt);
    }
}

TEST_F(ClientSessionTest, RestartRestoresTheStoredSessionAndItsSincePosition) {
    struct Case {
        const char *name;
        bool withDeviceId;
        int whoamiRequests;
    };
    // A complete record is restored without asking the server who the user is. A missing device id
    // costs exactly one whoami request, after which the rest runs alike.
    const QList<Case> cases = {
        {"complete record", true, 0},
        {"record without a device id", false, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto session = homeserver.createSession(alice, QStringLiteral("DEV"));
        // The servers live through both cases. Without clearing, the whoami count and the sync at
        // index 0 could belong to the case before.
        homeserver.server().clearRequests();
        storeSession(session, c.withDeviceId);
        // The default parameters carry no token, so the session has to come from the store.
        await(client->init());
        EXPECT_EQ(client->loginState(), LoginState::loggedIn);
        EXPECT_EQ(client->userID(), alice);
        EXPECT_EQ(client->deviceID(), "DEV");
        EXPECT_EQ(
            homeserver.server().requestCount(QStringLiteral("/_matrix/client/v3/account/whoami")),
            c.whoamiRequests);
        ASSERT_FALSE(syncRequests().isEmpty());
        EXPECT_EQ(syncRequests()[0].queryValue("since"), "s_stored");
        EXPECT_EQ(syncRequests()[0].accessToken(), session.accessToken);
        dropClientAndStore();
    }
}

// A failure that says nothing about the session, such as a lost connection or an unreadable table,
// keeps the store and is retried. Just the server's answer that the token is unknown ends the
// session and wipes its record.
TEST_F(ClientSessionTest, InitFailuresKeepTheStoreUnlessTheServerSaysTheSessionIsGone) {
    enum class Failure { whoamiUnreachable, storeUnreadable, tokenUnknown };
    struct Case {
        const char *name;
        Failure failure;
        bool storeKept;
    };
    const QList<Case> cases = {
        {"whoami unreachable", Failure::whoamiUnreachable, true},
        {"store read error", Failure::storeUnreadable, true},
        {"whoami says the token is unknown", Failure::tokenUnknown, false},
    };
    bool whoamiDown = false;
    // Captures by reference, so a case can switch the failure on and off while the client is
    // running and retrying.
    homeserver.server().route("GET", QStringLiteral("/_matrix/client/v3/account/whoami"),
                              [&](const RecordedRequest &request) {
                                  if (whoamiDown) {
                                      return ScriptedResponse::drop();
                                  }
                                  // Looks the token up among the live sessions, so revoking it is
                                  // enough to turn the answer into a 401. A dropped connection
                                  // gives no verdict on the token at all.
                                  const auto found = homeserver.session(request.accessToken());
                                  if (!found) {
                                      return ScriptedResponse::matrixError(
                                          401, QStringLiteral("M_UNKNOWN_TOKEN"),
                                          QStringLiteral("Unknown token"));
                                  }
                                  return ScriptedResponse::json(
                                      QJsonObject{{QStringLiteral("user_id"), found->userId},
                                                  {QStringLiteral("device_id"), found->deviceId}});
                              });
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Logger::instance().entries.clear();
        loginStates.clear();
        const auto session = homeserver.createSession(alice, QStringLiteral("DEV"));
        // A complete record would send no whoami request, and two of the three failures could then
        // not occur.
        storeSession(session, /*withDeviceId=*/false);
        whoamiDown = c.failure == Failure::whoamiUnreachable;
        if (c.failure == Failure::tokenUnknown) {
            homeserver.revokeAccessToken(session.accessToken);
        }
        if (c.failure == Failure::storeUnreadable) {
            // Renaming the table makes the read fail with a real SQL error while the rows survive.
            // The name has to be put back before expectStoreIntact reads the record.
            await(client->database().database().execute(
                QStringLiteral("ALTER TABLE box_client RENAME TO box_client_away")));
        }
        bool errorReported = false;
        // The listener from makeClient takes values only; this one adds an error handler, since a
        // failed start is reported on the stream as well as thrown to the caller.
        auto errors = client->onLoginState.listen(
            client.get(), [](const LoginState &) {},
            [&](const std::exception_ptr &) { errorReported = true; });

        EXPECT_THROW(await(client->init()), ClientInitException);
        EXPECT_TRUE(processEventsUntil([&] { return errorReported; }));
        EXPECT_FALSE(client->isLogged());
        // The cause stays in the log for the error report, unless the session and with it
        // the account's log are gone.
        EXPECT_EQ(logged(QStringLiteral("Client initialization failed")), c.storeKept);
        if (c.failure == Failure::storeUnreadable) {
            await(client->database().database().execute(
                QStringLiteral("ALTER TABLE box_client_away RENAME TO box_client")));
        }
        if (c.storeKept) {
            expectStoreIntact(session);
            // Announcing a logout here would tell listeners that the session is over, although it
            // is still stored and about to be retried.
            EXPECT_FALSE(loginStates.contains(LoginState::loggedOut));
            if (c.failure == Failure::whoamiUnreachable) {
                // A retry that fails again waits twice as long before the next one.
                clock->advance(Client::initRetryDelay);
                // The failed init wrote one entry and the failed retry the second. Waiting for the
                // empty state as well makes sure the client has finished handling that failure
                // before the clock moves again.
                ASSERT_TRUE(processEventsUntil(
                    [&] { return failuresLogged() == 2 && !client->loginState().has_value(); }));
                // The server is reachable again from here, so a retry that came too early would
                // succeed and show up as a sign-in.
                whoamiDown = false;
                clock->advance(Client::initRetryDelay);
                // The condition is never true, so this simply runs the event loop for the given
                // time and lets an early retry do its work before the check.
                processEventsUntil([] { return false; }, 50);
                EXPECT_NE(client->loginState(), LoginState::loggedIn);
            }
            // Once the cause is gone the client signs in again by itself.
            whoamiDown = false;
            // After one failure a single delay is due, and this advance covers it. In the whoami
            // case the wait has doubled: the advance above gave the first delay, this one gives
            // the second, and the retry starts.
            clock->advance(Client::initRetryDelay);
            ASSERT_TRUE(
                processEventsUntil([&] { return client->loginState() == LoginState::loggedIn; }));
            EXPECT_EQ(client->deviceID(), "DEV");
        } else {
            // Here the token is dead, so the record is gone and the client announces loggedOut
            // instead of planning a retry.
            EXPECT_EQ(await(client->database().getClient()), std::nullopt);
            EXPECT_EQ(client->loginState(), LoginState::loggedOut);
        }
        dropClientAndStore();
    }
}

// Crosses two reasons to refresh with four outcomes. A refusal logs out and empties the store,
// while a network failure leaves the client softLoggedOut with its record kept, because the server
// has not rejected the refresh token.
TEST_F(ClientSessionTest, TokenRefreshRenewsTheSessionOrEndsItOnlyWhenRefused) {
    enum class Trigger { expiresIn50s, softLogoutAnswer };
    enum class Refresh { server, withoutRefreshToken, refused, networkFailure };
    struct Case {
        const char *name;
        Trigger trigger;
        Refresh refresh;
        std::optional<LoginState> stateAfter;
        bool storeEmptied;
    };
    const QList<Case> cases = {
        {"expiring token refreshed", Trigger::expiresIn50s, Refresh::server, LoginState::loggedIn,
         false},
        {"answer without a refresh token", Trigger::expiresIn50s, Refresh::withoutRefreshToken,
         LoginState::loggedIn, false},
        {"soft logout refreshed", Trigger::softLogoutAnswer, Refresh::server, LoginState::loggedIn,
         false},
        {"expiring token, refresh refused", Trigger::expiresIn50s, Refresh::refused,
         LoginState::loggedOut, true},
        {"soft logout, refresh refused", Trigger::softLogoutAnswer, Refresh::refused,
         LoginState::loggedOut, true},
        {"network failure during refresh", Trigger::expiresIn50s, Refresh::networkFailure,
         LoginState::softLoggedOut, false},
    };
    homeserver.setAccessTokenLifetime(3'600'000);
    // Signs in beside the client under test, so a server session with a refresh token exists
    // before the client is built and can be put in its store.
    MatrixApi api(std::make_shared<NetworkHttpClient>(), homeserver.baseUrl());
    int round = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A user of its own per case: long polls of the cases before stay held.
        const QString user = QStringLiteral("@refresh%1:localhost").arg(++round);
        loginStates.clear();
        Logger::instance().entries.clear();
        const LoginResponse login = await(api.login(
            QStringLiteral("Device"), true, homeserver.issueJwt(user), QStringLiteral("DEV")));
        // Keeps a copy of the session with its first token, which is compared with the renewed one
        // later on.
        testing::FakeSession session = *homeserver.session(login.accessToken);
        bool networkDown = c.refresh == Refresh::networkFailure;
        // Registered again in each case, because the handler refers to this round's user and
        // network flag. The outcome is copied in, while networkDown stays a reference so it can be
        // cleared later in the case.
        homeserver.server().route(
            "POST", QStringLiteral("/_matrix/client/v3/refresh"),
            [&, refresh = c.refresh](const RecordedRequest &) {
                if (refresh == Refresh::refused) {
                    return ScriptedResponse::matrixError(401, QStringLiteral("M_UNKNOWN_TOKEN"),
                                                         QStringLiteral("Refresh token revoked"));
                }
                if (networkDown) {
                    return ScriptedResponse::drop();
                }
                // Creates a real session on the server, so the sync that follows with the new
                // token is accepted.
                const auto renewed = homeserver.createSession(user, QStringLiteral("DEV"));
                QJsonObject answer{{QStringLiteral("access_token"), renewed.accessToken},
                                   {QStringLiteral("expires_in_ms"), 3'600'000}};
                // A server may leave the refresh token out of its answer. The old one then stays
                // valid and has to remain in the store.
                if (refresh != Refresh::withoutRefreshToken) {
                    answer.insert(QStringLiteral("refresh_token"), QStringLiteral("syr_renewed"));
                }
                return ScriptedResponse::json(answer);
            });
        // Removes the login above and the traffic of earlier cases, so the count of two sync
        // requests and the position of the refresh further down refer to this case alone.
        homeserver.server().clearRequests();
        if (c.trigger == Trigger::softLogoutAnswer) {
            // No expiry is stored, so the client has no reason to refresh ahead of time. The 401
            // queued next, with its soft_logout flag, is what sets off the refresh.
            storeSession(session, true, {}, login.refreshToken);
            homeserver.server().enqueue(
                "GET", QStringLiteral("/_matrix/client/v3/sync"),
                ScriptedResponse::json(
                    QJsonObject{{QStringLiteral("errcode"), QStringLiteral("M_UNKNOWN_TOKEN")},
                                {QStringLiteral("error"), QStringLiteral("Expired")},
                                {QStringLiteral("soft_logout"), true}},
                    401));
        } else {
            // The token has 50 s left. The first round needs it for 0 s and goes out with it; the
            // long poll needs 60 s, and as 50 is less than 60 the refresh comes first.
            storeSession(session, true, clock->now().addSecs(50), login.refreshToken);
        }
        // A refused refresh during the first round ends that round, and init with it.
        const bool initFails =
            c.trigger == Trigger::softLogoutAnswer && c.refresh == Refresh::refused;
        bool initFailed = false;
        try {
            await(client->init());
        } catch (const ClientInitException &) {
            initFailed = true;
        }
        // An expiring token that is refused does not fail init: the refresh happens before the
        // second round, when init has already returned.
        EXPECT_EQ(initFailed, initFails);

        // The first round asks with timeout zero; the long poll after it looks 60 s ahead.
        const auto refreshed = [&] {
            // Seeing the request is not enough, since the answer may still be on its way. The
            // client leaves softLoggedOut once the answer has been handled, whichever way it went.
            return homeserver.server().requestCount(QStringLiteral("/_matrix/client/v3/refresh")) >
                       0 &&
                   client->loginState() != LoginState::softLoggedOut;
        };
        if (c.refresh == Refresh::networkFailure) {
            // After a network failure the state stays softLoggedOut, so the condition above would
            // not come true. The log message marks the end of the failed attempt instead.
            ASSERT_TRUE(processEventsUntil([&] {
                return logged(QStringLiteral("Unable to refresh session after soft "
                                             "logout. Try again..."));
            }));
        } else {
            ASSERT_TRUE(processEventsUntil(refreshed));
        }
        EXPECT_EQ(client->loginState(), c.stateAfter);
        // Listeners have to see softLoggedOut in each case, including those that end signed in
        // again or logged out.
        EXPECT_TRUE(
            processEventsUntil([&] { return loginStates.contains(LoginState::softLoggedOut); }));
        const auto record = await(client->database().getClient());
        if (c.storeEmptied) {
            EXPECT_EQ(record, std::nullopt);
            EXPECT_FALSE(client->isLogged());
        } else {
            ASSERT_TRUE(record.has_value());
            // The new refresh token is expected just where the server sent one. With an answer
            // that lacked it, or with no answer, the one from the login is still stored.
            const QString expectedRefresh =
                c.refresh == Refresh::server ? QStringLiteral("syr_renewed") : *login.refreshToken;
            EXPECT_EQ(record->value(QStringLiteral("refresh_token")), expectedRefresh);
        }
        if (c.refresh == Refresh::server || c.refresh == Refresh::withoutRefreshToken) {
            // The store and the running client must hold the same token, or a restart would come
            // up with the replaced one.
            EXPECT_EQ(record->value(QStringLiteral("token")), *client->bearerToken);
            EXPECT_NE(*client->bearerToken, session.accessToken);
            // The next sync request goes out with the new token, after the pause that
            // follows a refused round.
            clock->advance(Client::syncThrottle);
            ASSERT_TRUE(processEventsUntil([&] {
                return !syncRequests().isEmpty() &&
                       syncRequests().last().accessToken() == *client->bearerToken;
            }));
            if (c.trigger == Trigger::expiresIn50s) {
                // The refresh came before that sync, not after a failed one.
                const auto all = homeserver.server().requests();
                qsizetype refreshAt = -1;
                for (qsizetype i = 0; i < all.size(); ++i) {
                    if (all[i].path.endsWith("/refresh")) {
                        refreshAt = i;
                    }
                }
                // Guards the index below: at -1 no refresh was found, and the entry after it would
                // be the first request of the case.
                ASSERT_GE(refreshAt, 0);
                // One round with the old token and one long poll with the new one make two. Had
                // the poll gone out first and been refused, there would be a third.
                EXPECT_EQ(syncRequests().size(), 2);
                EXPECT_EQ(all[refreshAt + 1].path, "/_matrix/client/v3/sync");
            }
        }
        if (c.refresh == Refresh::networkFailure) {
            // The token still holds, so the sync goes on; the first round after the refresh's
            // pause tries again.
            networkDown = false;
            // The round has to be waiting at the server before the clock moves. The push then ends
            // that round, and the next one starts with the retry delay already passed, so it tries
            // the refresh again.
            ASSERT_TRUE(processEventsUntil([&] { return homeserver.heldSyncCount(user) == 1; }));
            clock->advance(Client::firstRefreshRetryDelay);
            homeserver.pushSync(
                QJsonObject{{QStringLiteral("next_batch"), QStringLiteral("s_next")}}, user);
            ASSERT_TRUE(
                processEventsUntil([&] { return client->loginState() == LoginState::loggedIn; }));
            // This time the handler answers, and it includes a refresh token, so the stored one is
            // replaced after all.
            EXPECT_EQ(await(client->database().getClient())->value(QStringLiteral("refresh_token")),
                      "syr_renewed");
        }
        dropClientAndStore();
    }
}

TEST_F(ClientSessionTest, LogoutKeepsEverythingWhileRoomKeysCouldNotBeBackedUp) {
    enum class Encryption { none, uploadSucceeds, uploadFails };
    struct Case {
        const char *name;
        Encryption encryption;
        bool serverLogoutFails;
        bool throws;
        bool cleared;
    };
    // The backup comes first: if it fails, logout stops before asking the server, since clearing
    // the store would lose room keys that exist nowhere else. If the server call fails, the caller
    // gets the error but the local session is cleared all the same.
    const QList<Case> cases = {
        {"no encryption", Encryption::none, false, false, true},
        {"keys backed up", Encryption::uploadSucceeds, false, false, true},
        {"backup upload failed", Encryption::uploadFails, false, true, false},
        {"server logout failed", Encryption::uploadSucceeds, true, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto session = homeserver.createSession(alice, QStringLiteral("DEV"));
        // Fills the store here instead of through storeSession, which builds the client with
        // default options and would leave no way to pass in createEncryption.
        auto database = openDatabase();
        StoredClientRecord record = storedSession(homeserver, session);
        record.userId = alice;
        record.prevBatch = QStringLiteral("s_stored");
        await(database->insertClient(std::move(record)));
        await(database->inboundGroupSessionBox().put(
            QStringLiteral("!room:localhost|session"),
            QJsonObject{{QStringLiteral("pickle"), QStringLiteral("megolm")}}));
        ClientOptions options;
        if (c.encryption != Encryption::none) {
            const bool fails = c.encryption == Encryption::uploadFails;
            options.createEncryption = [fails](Client &) {
                return std::make_unique<BackupOnlyEncryption>(fails);
            };
        }
        makeClient(std::move(database), options);
        await(client->init());
        // From here on the record shows what logout itself sends.
        homeserver.server().clearRequests();
        if (c.serverLogoutFails) {
            homeserver.server().enqueue("POST", QStringLiteral("/_matrix/client/v3/logout"),
                                        ScriptedResponse::json(QJsonObject(), 500));
        }

        bool threw = false;
        try {
            await(client->logout());
        } catch (const std::exception &) {
            // The failures differ in type, one from the upload and one from the server's 500
            // answer, so the common base is caught and just the fact of throwing is compared.
            threw = true;
        }
        EXPECT_EQ(threw, c.throws);
        const bool askedServer =
            homeserver.server().requestCount(QStringLiteral("/_matrix/client/v3/logout")) > 0;
        EXPECT_EQ(askedServer, c.encryption != Encryption::uploadFails);
        if (c.cleared) {
            EXPECT_EQ(await(client->database().getClient()), std::nullopt);
            EXPECT_EQ(client->loginState(), LoginState::loggedOut);
        } else {
            expectStoreIntact(session);
            EXPECT_EQ(client->loginState(), LoginState::loggedIn);
            // The server must not have ended the session either, or the client would stay signed
            // in with a dead token.
            EXPECT_TRUE(homeserver.session(session.accessToken).has_value());
        }
        dropClientAndStore();
    }
}

// Fills the client's caches for one account, logs out, checks that they are empty, and signs a
// second account in on the same client object. Data left in memory would otherwise appear under
// the wrong user.
TEST_F(ClientSessionTest, AClearedSessionLeavesNothingOfTheAccountForTheNextOne) {
    const QString bob = QStringLiteral("@bob:localhost");
    const QString carol = QStringLiteral("@carol:localhost");
    homeserver.addUser(bob, QStringLiteral("pw"));
    homeserver.addUser(carol, QStringLiteral("pw"));
    const QString oldRoom = homeserver.createRoom(alice, {bob}, QStringLiteral("Old room"));
    // The event names a Megolm session whose key the client does not have, so it cannot be
    // decrypted and has to be kept aside for later.
    homeserver.appendEvent(
        oldRoom, bob, QStringLiteral("m.room.encrypted"),
        QJsonObject{{QStringLiteral("algorithm"), QStringLiteral("m.megolm.v1.aes-sha2")},
                    {QStringLiteral("ciphertext"), QStringLiteral("AwgAEnAC")},
                    {QStringLiteral("session_id"), QStringLiteral("unknown-session")}});
    homeserver.setAccountData(alice, QStringLiteral("m.direct"),
                              QJsonObject{{bob, QJsonArray{oldRoom}}});
    homeserver.setAccountData(
        alice, QStringLiteral("m.ignored_user_list"),
        QJsonObject{{QStringLiteral("ignored_users"), QJsonObject{{bob, QJsonObject()}}}});
    ClientOptions options;
    // Ready, and never able to decrypt: Bob's message waits among the undecrypted events.
    options.createEncryption = [](Client &) {
        return std::make_unique<testing::PassiveClientEncryption>();
    };
    makeClient(openDatabase(), options);
    // Gives init a complete set of parameters, so nothing depends on the store or on a homeserver
    // set earlier. It serves both accounts.
    const auto signIn = [&](const QString &userId, const QString &deviceId) {
        const auto session = homeserver.createSession(userId, deviceId);
        ClientInitParameters parameters;
        parameters.token = session.accessToken;
        parameters.homeserver = homeserver.baseUrl();
        parameters.userId = userId;
        parameters.deviceId = deviceId;
        // With both waits off, init returns before the first sync has been handled, and the test
        // decides what to wait for.
        parameters.waitUntilLoaded = false;
        parameters.waitForFirstSync = false;
        await(client->init(parameters));
    };
    signIn(alice, QStringLiteral("DEV"));
    // The first round has ended once the next one waits as a long poll.
    ASSERT_TRUE(processEventsUntil([&] { return homeserver.heldSyncCount(alice) == 1; }));
    // These checks are needed for the ones after logout to mean something: a cache that had never
    // been filled would be empty in any case.
    ASSERT_FALSE(client->undecryptedEvents.isEmpty());
    ASSERT_TRUE(client->getRoomById(oldRoom));
    ASSERT_FALSE(client->directChats().isEmpty());
    ASSERT_EQ(client->ignoredUsers(), QStringList{bob});
    // As the encryption manager keeps them for the device-list updates.
    client->trackedUsersCache = QSet<QString>{alice, bob};

    await(client->logout());
    EXPECT_TRUE(client->rooms.isEmpty());
    EXPECT_FALSE(client->getRoomById(oldRoom));
    EXPECT_TRUE(client->undecryptedEvents.isEmpty());
    EXPECT_FALSE(client->trackedUsersCache.has_value());
    EXPECT_TRUE(client->directChats().isEmpty());
    EXPECT_TRUE(client->ignoredUsers().isEmpty());
    EXPECT_TRUE(client->accountData().isEmpty());
    // A stream remembers its last value, so one left in place would hand the old account's data to
    // whoever asks for it next.
    EXPECT_FALSE(client->onSync.latest().has_value());
    EXPECT_FALSE(client->onAccountData.latest().has_value());
    EXPECT_FALSE(client->onRoomStateEvent.latest().has_value());
    EXPECT_FALSE(client->onTimelineEvent.latest().has_value());
    EXPECT_FALSE(logged(QStringLiteral("Successfully connected as alice with ") +
                        homeserver.baseUrl().toString()))
        << "the account's log goes with it";

    // Another account on the same client sees only its own rooms, from the start on.
    const QString newRoom = homeserver.createRoom(carol, {}, QStringLiteral("New room"));
    signIn(carol, QStringLiteral("CAROLDEV"));
    // Checked before the new account's first sync has been waited for, so a room that survived in
    // memory cannot hide behind later data.
    EXPECT_FALSE(client->getRoomById(oldRoom));
    // The first round waits out the pause the last round of the old session began.
    clock->advance(Client::syncThrottle);
    ASSERT_TRUE(processEventsUntil([&] { return client->getRoomById(newRoom) != nullptr; }));
    // The ASSERT protects first() below and shows that the old room did not come back along with
    // the new one.
    ASSERT_EQ(client->rooms.size(), 1);
    EXPECT_EQ(client->rooms.first()->id(), newRoom);
    EXPECT_TRUE(client->directChats().isEmpty());
    EXPECT_TRUE(client->ignoredUsers().isEmpty());
    dropClientAndStore();
}

} // namespace
} // namespace zv
