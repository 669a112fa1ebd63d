// The session of a signed-in account as the app runs it (its soft-logout handler installed)
// against homeservers that differ in where and whether they renew tokens.

#include "app/soft_logout.h"
#include "support/client_test_fixture.h"
#include "support/stored_session.h"

#include <QJsonObject>

namespace zv {
namespace {

using namespace std::chrono_literals;
using testing::await;
using testing::processEventsUntil;
using testing::RecordedRequest;
using testing::ScriptedResponse;

const QString alice = QStringLiteral("@alice:localhost");
const QString refreshV3 = QStringLiteral("/_matrix/client/v3/refresh");
const QString refreshV1 = QStringLiteral("/_matrix/client/v1/refresh");
const QString syncPath = QStringLiteral("/_matrix/client/v3/sync");

// The homeserver stays the same when a test drops its client and starts another from a stored
// record, as the last test here does for each of its cases.
class SessionRefreshTest : public testing::ClientTestFixture {
protected:
    void SetUp() override {
        // The logger is one instance for the whole process. The back-off test counts entries by
        // their text, so lines left by an earlier test would spoil its count.
        Logger::instance().entries.clear();
        homeserver.addUser(alice, QStringLiteral("pw"));
        // In milliseconds: one hour, the 3600 s from which the first test works out its second
        // renewal.
        homeserver.setAccessTokenLifetime(3'600'000);
        ClientTestFixture::SetUp();
    }

    ClientOptions clientOptions() override {
        ClientOptions options = ClientTestFixture::clientOptions();
        options.onSoftLogout = [](Client &c) { return refreshSessionAfterSoftLogout(c); };
        return options;
    }

    // Signs in with a refresh token and starts a client from the stored session, whose access
    // token expires `expiresIn` from now on the client's clock (none: no expiry known).
    void startSession(std::optional<std::chrono::seconds> expiresIn, bool withRefreshToken = true) {
        MatrixApi api(std::make_shared<NetworkHttpClient>(), homeserver.baseUrl());
        const LoginResponse login = await(api.login(
            QStringLiteral("Device"), true, homeserver.issueJwt(alice), QStringLiteral("DEV")));
        StoredClientRecord record =
            testing::storedSession(homeserver, *homeserver.session(login.accessToken));
        if (expiresIn) {
            record.tokenExpiresAt = clock->now().addSecs(expiresIn->count());
        }
        if (withRefreshToken) {
            record.refreshToken = login.refreshToken;
        }
        await(client->database().insertClient(std::move(record)));
        // Listening starts before init(), because a refused sync can end the session while init()
        // is still running and that reason has to be caught too. Assigning to clears also replaces
        // the subscription to an earlier client.
        clears = client->onSessionClear.listen(
            client.get(), [this](const SessionClearReason &r) { clearReasons.append(r); });
        await(client->init());
    }

    // Every sync is refused as a server refuses a token that has expired.
    void refuseEverySync() {
        // In the Matrix protocol soft_logout tells the client that it may keep its local data and
        // only needs a new token. Tests that start without a known expiry rely on this answer to
        // get a refresh going.
        homeserver.server().route("GET", syncPath, [](const RecordedRequest &) {
            return ScriptedResponse::json(
                QJsonObject{{QStringLiteral("errcode"), QStringLiteral("M_UNKNOWN_TOKEN")},
                            {QStringLiteral("error"), QStringLiteral("Access token has expired")},
                            {QStringLiteral("soft_logout"), true}},
                401);
        });
    }

    int count(const QString &path) const { return homeserver.server().requestCount(path); }

    QList<SessionClearReason> clearReasons;
    Subscription clears;
};

TEST_F(SessionRefreshTest, AServerWithoutRefreshAtV3RenewsAtV1AndTheClientRemembersIt) {
    homeserver.setServedVersions(
        {QStringLiteral("r0.6.1"), QStringLiteral("v1.1"), QStringLiteral("v1.2")});
    homeserver.setRefreshAtV3(false);
    // 50 s before its expiry the token is already due, so the first renewal is expected without
    // advancing the clock.
    startSession(50s);
    ASSERT_TRUE(processEventsUntil(
        [&] { return count(refreshV1) == 1 && client->loginState() == LoginState::loggedIn; }));
    EXPECT_EQ(count(refreshV3), 1);
    const QString renewed = *client->bearerToken;
    // The new token must be in the database too, or a restart would begin with the replaced one.
    EXPECT_EQ(await(client->database().getClient())->value(QStringLiteral("token")), renewed);
    // Earlier syncs may still carry the old token, so only the last one counts.
    ASSERT_TRUE(processEventsUntil([&] {
        const auto syncs = homeserver.server().requests(syncPath);
        return !syncs.isEmpty() && syncs.last().accessToken() == renewed;
    }));

    // The next renewal goes straight to the path that worked.
    clock->advance(std::chrono::seconds(3600 - 30));
    // 3570 s into the one-hour token 30 s remain, fewer than the 50 s that were enough for the
    // first renewal.
    ASSERT_TRUE(processEventsUntil(
        [&] { return count(refreshV1) == 2 && client->loginState() == LoginState::loggedIn; }));
    EXPECT_EQ(count(refreshV3), 1);
    EXPECT_NE(*client->bearerToken, renewed);
    EXPECT_TRUE(clearReasons.isEmpty());
}

TEST_F(SessionRefreshTest, ARefreshThatKeepsFailingWaitsTwoSecondsDoublingToFiveMinutes) {
    QList<qint64> attemptsAt;
    homeserver.server().route("POST", refreshV3, [&](const RecordedRequest &) {
        attemptsAt.append(clock->nowMs());
        return ScriptedResponse::raw("Bad gateway", "text/plain", 502);
    });
    refuseEverySync();
    const qint64 start = clock->nowMs();
    startSession(std::nullopt);
    ASSERT_TRUE(processEventsUntil([&] { return attemptsAt.size() == 1; }));

    // The client has taken the failure of every attempt so far.
    const auto failuresHandled = [&] {
        qsizetype handled = 0;
        for (const LogEvent &entry : Logger::instance().entries) {
            handled += entry.message ==
                       QLatin1String("Unable to refresh session after soft logout. Try again...");
        }
        return handled == attemptsAt.size();
    };
    // Doubling gives 2 to 256 s; the next step would be 512 s and is held at 300 s, and the second
    // 300 shows that it stays there.
    const QList<int> gaps = {2, 4, 8, 16, 32, 64, 128, 256, 300, 300};
    for (const int gap : gaps) {
        SCOPED_TRACE(gap);
        // The server notes an attempt before the client has seen the 502. Moving the clock in
        // between could run ahead of a wait that has yet to begin, so the log has to catch up
        // first.
        ASSERT_TRUE(processEventsUntil(failuresHandled));
        const qsizetype before = attemptsAt.size();
        // Only the rest of the gap is added: with a gap of 8 s and 5 ms already gone since the
        // last attempt, the clock moves 7995 ms.
        clock->advance(std::chrono::seconds(gap) - (clock->nowMs() - attemptsAt.last()) * 1ms);
        ASSERT_TRUE(processEventsUntil([&] { return attemptsAt.size() > before; }));
        EXPECT_EQ(attemptsAt.size(), before + 1);
        // The entry at before - 1 is the attempt that preceded this gap, so the difference must
        // match it to the millisecond.
        EXPECT_EQ(attemptsAt.last() - attemptsAt[before - 1], gap * 1000);
    }
    // While the refresh waits, no sync goes out with the token the server refuses.
    EXPECT_EQ(count(syncPath), 1);
    EXPECT_EQ(attemptsAt.first(), start);
    // While attempts go on, the account still counts as signed in and its record stays stored.
    EXPECT_EQ(client->loginState(), LoginState::softLoggedOut);
    EXPECT_TRUE(client->isLogged());
    EXPECT_TRUE(await(client->database().getClient()).has_value());
    EXPECT_TRUE(clearReasons.isEmpty());
}

TEST_F(SessionRefreshTest, ARefreshThatCannotSucceedEndsTheSessionOnceAsASoftLogout) {
    enum class Server { withoutAnyRefresh, refusesTheRefreshToken, noRefreshTokenKept };
    struct Case {
        const char *name;
        Server server;
        int v3Requests;
        int v1Requests;
    };
    // An unrecognised request at v3 leads to a try at v1, hence 1 and 1. A refused token is a
    // final answer, so v1 is not asked. Without a refresh token there is nothing to send to
    // either.
    const Case cases[] = {
        {"no refresh endpoint at all", Server::withoutAnyRefresh, 1, 1},
        {"refresh token refused", Server::refusesTheRefreshToken, 1, 0},
        {"no refresh token in the store", Server::noRefreshTokenKept, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The previous client, in the first round the fixture's own, goes before the lists are
        // emptied, so nothing it does late counts for this case.
        await(client->dispose());
        client.reset();
        clearReasons.clear();
        homeserver.server().clearRequests();
        makeClient(openDatabase());
        if (c.server == Server::withoutAnyRefresh) {
            homeserver.setRefreshAtV3(false);
            homeserver.server().route("POST", refreshV1, [](const RecordedRequest &) {
                return ScriptedResponse::matrixError(400, QStringLiteral("M_UNRECOGNIZED"),
                                                     QStringLiteral("Unrecognized request"));
            });
        } else if (c.server == Server::refusesTheRefreshToken) {
            // The homeserver is shared by the cases, and the first one switched this off.
            homeserver.setRefreshAtV3(true);
            homeserver.server().route("POST", refreshV3, [](const RecordedRequest &) {
                return ScriptedResponse::matrixError(401, QStringLiteral("M_UNKNOWN_TOKEN"),
                                                     QStringLiteral("Refresh token revoked"));
            });
        }
        refuseEverySync();
        try {
            startSession(std::nullopt, c.server != Server::noRefreshTokenKept);
        } catch (const std::exception &) {
            // The refusal ends the first round and the init waiting for it.
        }
        ASSERT_TRUE(processEventsUntil([&] { return !clearReasons.isEmpty(); }));
        // Comparing the whole list also checks that the session was ended once, not several times.
        EXPECT_EQ(clearReasons, QList{SessionClearReason::softLogoutRefreshFailed});
        EXPECT_EQ(client->loginState(), LoginState::loggedOut);
        EXPECT_FALSE(client->isLogged());
        // Nothing is tried again once the session is over, however long the app runs.
        clock->advance(10min);
        EXPECT_TRUE(
            processEventsUntil([&] { return client->loginState() == LoginState::loggedOut; }));
        // Ten minutes exceed the longest back-off of five, so a retry still pending would show up
        // as an extra request in these counts.
        EXPECT_EQ(count(refreshV3), c.v3Requests);
        EXPECT_EQ(count(refreshV1), c.v1Requests);
        EXPECT_EQ(count(syncPath), 1);
    }
}

} // namespace
} // namespace zv
