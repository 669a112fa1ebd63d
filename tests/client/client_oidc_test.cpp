/*
 * Runs a client whose session was issued by an OpenID Connect server and checks which endpoints it
 * calls when it refreshes its token or logs out. The fixture writes the session into the client
 * database before the client starts, so the tests begin from a stored session and not from a
 * login. A test triggers an action on the client and then compares what the fake homeserver
 * recorded with what the client, its database and the homeserver's own session list hold
 * afterwards.
 */
#include "api/oidc_auth_metadata.h"
#include "support/signed_in_client_fixture.h"

#include <QUrlQuery>

#include <gtest/gtest.h>

namespace zv {
namespace {

using namespace std::chrono_literals;
using testing::await;
using testing::RecordedRequest;
using testing::ScriptedResponse;

const QString clientId = QStringLiteral("zv-desktop");

// The body is split like a URL query, at ampersands and equals signs. QUrlQuery does not turn a
// plus sign into a space, so a value that was encoded that way would not compare equal to its
// original.
QUrlQuery formOf(const RecordedRequest &request) {
    return QUrlQuery(QString::fromUtf8(request.body));
}

// A session signed in through the homeserver's OpenID Connect server: the store holds its
// client id and refresh token.
class ClientOidcTest : public testing::SignedInClientFixture {
protected:
    // The order matters: the session has to exist before its tokens can be copied into the record,
    // and the insert is awaited before startClient so that the record is in the database by then.
    void SetUp() override {
        homeserver.addUser(ownUserId(), QStringLiteral("pw"));
        homeserver.setOidcClientId(clientId);
        session = homeserver.createOidcSession(ownUserId(), QStringLiteral("DEV"));
        environment.credentialStore = std::make_shared<InMemoryCredentialStore>();
        environment.notifier = std::make_shared<RecordingPlainNotifier>();
        environment.supportDirectory = dir.path();
        environment.cacheDirectory = dir.path();
        auto database = openDatabase();
        StoredClientRecord record = testing::storedSession(homeserver, session);
        // Both values are set on top of what storedSession fills in. The tests expect exactly
        // these two back as refresh_token and client_id in the posted forms.
        record.refreshToken = session.refreshToken;
        record.oidcClientId = clientId;
        await(database->insertClient(std::move(record)));
        startClient();
    }

    QList<RecordedRequest> requestsTo(const QString &path) const {
        return homeserver.server().requests(path);
    }
};

TEST_F(ClientOidcTest, RefreshPostsAFormToTheTokenEndpoint) {
    await(client->refreshAccessToken());

    const QList<RecordedRequest> posts = requestsTo(QStringLiteral("/oauth2/token"));
    ASSERT_EQ(posts.size(), 1);
    EXPECT_EQ(posts[0].method, "POST");
    EXPECT_EQ(posts[0].headers.value("content-type"), "application/x-www-form-urlencoded");
    // The client names itself by client_id in the form, so neither the bearer token nor any other
    // credentials may go out in a header.
    EXPECT_FALSE(posts[0].headers.contains("authorization"));
    const QUrlQuery form = formOf(posts[0]);
    EXPECT_EQ(form.queryItemValue(QStringLiteral("grant_type")), "refresh_token");
    EXPECT_EQ(form.queryItemValue(QStringLiteral("refresh_token")), session.refreshToken);
    EXPECT_EQ(form.queryItemValue(QStringLiteral("client_id")), clientId);
    // A session of this kind is renewed at the token endpoint alone; the Matrix refresh endpoint
    // must stay unused.
    EXPECT_EQ(requestsTo(QStringLiteral("/_matrix/client/v3/refresh")).size(), 0);

    // The server took the new token, and the store holds it with the new refresh token.
    ASSERT_TRUE(client->bearerToken.has_value());
    // The homeserver looks sessions up by access token. A hit for the new token shows that the
    // server issued it, and the miss for the old one below shows that the refresh retired it.
    const auto renewed = homeserver.session(*client->bearerToken);
    ASSERT_TRUE(renewed.has_value());
    EXPECT_FALSE(homeserver.session(session.accessToken).has_value());
    const auto record = await(client->database().getClient());
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->value(QStringLiteral("token")), *client->bearerToken);
    EXPECT_EQ(record->value(QStringLiteral("refresh_token")), renewed->refreshToken);
    // The expiry is kept as a decimal string of milliseconds since the epoch. A lifetime of 3600
    // seconds puts it 3,600,000 ms after the test clock's time, and the exact comparison relies on
    // that clock not having moved since the refresh.
    EXPECT_EQ(record->value(QStringLiteral("token_expires_at")),
              QString::number(clock->now().addSecs(3600).toMSecsSinceEpoch()));
}

// The counts of the two endpoints are checked side by side: two refreshes must post two tokens but
// share one metadata request, so only the metadata is served from the cache.
TEST_F(ClientOidcTest, MetadataIsAskedOnceInThreeDays) {
    // Tokens outlive the days the clock moves, so only the test refreshes.
    homeserver.setAccessTokenLifetime(std::chrono::milliseconds(std::chrono::days(10)).count());
    await(client->refreshAccessToken());
    await(client->refreshAccessToken());
    EXPECT_EQ(requestsTo(QStringLiteral("/_matrix/client/v1/auth_metadata")).size(), 1);
    EXPECT_EQ(requestsTo(QStringLiteral("/oauth2/token")).size(), 2);

    // One minute past the lifetime makes the cached metadata stale, so the third refresh has to
    // ask again and the count goes from 1 to 2.
    clock->advance(Client::cachedResponseLifetime + 1min);
    await(client->refreshAccessToken());
    EXPECT_EQ(requestsTo(QStringLiteral("/_matrix/client/v1/auth_metadata")).size(), 2);
}

TEST_F(ClientOidcTest, RefusedRefresh) {
    struct Case {
        const char *name;
        const char *error;
        bool sessionCleared;
    };
    const Case cases[] = {
        {"refresh token no longer granted", "invalid_grant", true},
        {"server trouble", "temporarily_unavailable", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Queued before handleSoftLogout runs, so that the refresh it starts meets this 400
        // instead of the homeserver's usual answer.
        homeserver.server().enqueue(
            "POST", QStringLiteral("/oauth2/token"),
            ScriptedResponse::json(QJsonObject{{QStringLiteral("error"), c.error}}, 400));
        try {
            await(client->handleSoftLogout());
        } catch (const OidcError &e) {
            EXPECT_EQ(e.error(), QString::fromLatin1(c.error));
        }
        const auto record = await(client->database().getClient());
        // For invalid_grant sessionCleared is true, so getClient must find no record and the login
        // state must be loggedOut.
        EXPECT_EQ(record.has_value(), !c.sessionCleared);
        EXPECT_EQ(client->loginState(),
                  c.sessionCleared ? LoginState::loggedOut : LoginState::softLoggedOut);
        if (!c.sessionCleared) {
            ASSERT_TRUE(record.has_value());
            EXPECT_EQ(record->value(QStringLiteral("refresh_token")), session.refreshToken);
        }
        if (c.sessionCleared) {
            break;
        }
    }
}

// Logging out has to end the session in three places: on the homeserver, in the client database
// and in the client's own login state. The last three expectations look at one each.
TEST_F(ClientOidcTest, LogoutRevokesTheTokenAtTheRevocationEndpoint) {
    await(client->logout());

    const QList<RecordedRequest> posts = requestsTo(QStringLiteral("/oauth2/revoke"));
    ASSERT_EQ(posts.size(), 1);
    EXPECT_EQ(posts[0].headers.value("content-type"), "application/x-www-form-urlencoded");
    const QUrlQuery form = formOf(posts[0]);
    // The access token is the one revoked, and token_type tells the server so. The refresh token
    // does not have to be posted, as exactly one request is expected.
    EXPECT_EQ(form.queryItemValue(QStringLiteral("token")), session.accessToken);
    EXPECT_EQ(form.queryItemValue(QStringLiteral("token_type")), "access_token");
    EXPECT_EQ(form.queryItemValue(QStringLiteral("client_id")), clientId);
    // The Matrix logout endpoint must not be called as well; the revocation takes its place.
    EXPECT_EQ(requestsTo(QStringLiteral("/_matrix/client/v3/logout")).size(), 0);
    EXPECT_FALSE(homeserver.session(session.accessToken).has_value());
    EXPECT_FALSE(await(client->database().getClient()).has_value());
    EXPECT_FALSE(client->isLogged());
}

} // namespace
} // namespace zv
