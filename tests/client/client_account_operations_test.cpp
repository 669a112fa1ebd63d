#include "api/matrix_exception.h"
#include "support/signed_in_client_fixture.h"

#include <QJsonArray>

namespace zv::testing {
namespace {

const QString alice = QStringLiteral("@alice:localhost");
const QString bob = QStringLiteral("@bob:localhost");
const QString carol = QStringLiteral("@carol:localhost");

class ClientAccountOperationsTest : public SignedInClientFixture {
protected:
    void SetUp() override {
        SignedInClientFixture::SetUp();
        homeserver.addUser(bob, QStringLiteral("pw"), QStringLiteral("Bob"));
        homeserver.addUser(carol, QStringLiteral("pw"), QStringLiteral("Carol"));
    }

    bool holds(const QString &roomId, Membership membership) const {
        const std::shared_ptr<Room> room = client->getRoomById(roomId);
        return room && room->membership() == membership;
    }

    QList<RecordedRequest> requestsSince(qsizetype mark) const {
        const QList<RecordedRequest> all = homeserver.server().requests();
        return all.mid(mark);
    }
};

TEST_F(ClientAccountOperationsTest, IgnoringAUserLeavesTheirRoomsThenSyncsFromScratch) {
    const QString firstInvite = homeserver.createRoom(bob);
    homeserver.invite(firstInvite, bob, alice);
    const QString secondInvite = homeserver.createRoom(bob);
    homeserver.invite(secondInvite, bob, alice, true);
    const QString direct = homeserver.createDirectChat(alice, bob);
    const QString carolsInvite = homeserver.createRoom(carol);
    homeserver.invite(carolsInvite, carol, alice);
    const QString group = homeserver.createRoom(alice, {bob, carol});
    ASSERT_TRUE(eventually([&] {
        return holds(firstInvite, Membership::invite) && holds(secondInvite, Membership::invite) &&
               holds(direct, Membership::join) && holds(carolsInvite, Membership::invite) &&
               holds(group, Membership::join) && client->directChats().value(bob).contains(direct);
    }));
    const qsizetype mark = homeserver.server().requests().size();
    bool cleared = false;
    auto subscription = client->onCacheClear.listen(client.get(), [&](bool) { cleared = true; });

    await(client->ignoreUser(bob));

    QStringList left;
    int ignoreListWrite = -1;
    const QList<RecordedRequest> seen = requestsSince(mark);
    for (int i = 0; i < seen.size(); ++i) {
        const RecordedRequest &request = seen[i];
        if (request.decodedPath.endsWith(QStringLiteral("/leave"))) {
            EXPECT_EQ(ignoreListWrite, -1) << "a leave after the ignore list";
            left.append(request.params.value(QStringLiteral("roomId")));
        }
        if (request.decodedPath.endsWith(QStringLiteral("/account_data/m.ignored_user_list"))) {
            ignoreListWrite = i;
            EXPECT_EQ(request.json(), (QJsonObject{{QStringLiteral("ignored_users"),
                                                    QJsonObject{{bob, QJsonObject()}}}}));
        }
    }
    left.sort();
    QStringList expected{firstInvite, secondInvite, direct};
    expected.sort();
    EXPECT_EQ(left, expected);
    ASSERT_GE(ignoreListWrite, 0);
    EXPECT_EQ(homeserver.membership(carolsInvite, alice), QStringLiteral("invite"));
    EXPECT_EQ(homeserver.membership(group, alice), QStringLiteral("join"));
    EXPECT_TRUE(eventually([&] { return cleared; }));

    // After the clear a sync asks for everything again. One may still go out with its
    // since-token between the write and the clear: the write itself wakes the long poll.
    EXPECT_TRUE(eventually([&] {
        const QList<RecordedRequest> after = requestsSince(mark).mid(ignoreListWrite);
        return std::any_of(after.cbegin(), after.cend(), [](const RecordedRequest &r) {
            return r.decodedPath.endsWith(QStringLiteral("/sync")) &&
                   !r.query.hasQueryItem(QStringLiteral("since"));
        });
    }));
    EXPECT_TRUE(eventually([&] { return holds(group, Membership::join); }));
}

TEST_F(ClientAccountOperationsTest, UnignoringSomeoneNotIgnoredFailsWithoutARequest) {
    const qsizetype mark = homeserver.server().requests().size();
    try {
        await(client->unignoreUser(QStringLiteral("@u:s")));
        ADD_FAILURE() << "no failure";
    } catch (const std::exception &e) {
        EXPECT_STREQ(e.what(), "@u:s is not in the ignore list!");
    }
    try {
        await(client->ignoreUser(QStringLiteral("bob")));
        ADD_FAILURE() << "no failure";
    } catch (const std::exception &e) {
        EXPECT_STREQ(e.what(), "bob is not a valid mxid!");
    }
    for (const RecordedRequest &request : requestsSince(mark)) {
        EXPECT_TRUE(request.decodedPath.endsWith(QStringLiteral("/sync")))
            << request.decodedPath.toStdString();
    }
}

TEST_F(ClientAccountOperationsTest, ClearingTheCacheKeepsTheSessionAndForgetsTheSyncToken) {
    const QString group = homeserver.createRoom(alice, {bob});
    ASSERT_TRUE(eventually([&] { return holds(group, Membership::join); }));
    ASSERT_TRUE(await(client->database().getClient())->contains(QStringLiteral("prev_batch")));

    await(client->clearCache());
    const std::optional<QMap<QString, QString>> record = await(client->database().getClient());
    ASSERT_TRUE(record);
    EXPECT_EQ(record->value(QStringLiteral("token")), session.accessToken);
    EXPECT_EQ(record->value(QStringLiteral("device_id")), QStringLiteral("DEV"));
    EXPECT_FALSE(record->contains(QStringLiteral("prev_batch")));
    EXPECT_TRUE(client->isLogged());
    // The rooms come back with the full sync.
    EXPECT_TRUE(eventually([&] { return holds(group, Membership::join); }));
}

TEST_F(ClientAccountOperationsTest, TheSyncFromScratchAfterAClearGoesOutAtOnce) {
    const QString group = homeserver.createRoom(alice, {bob});
    ASSERT_TRUE(eventually(
        [&] { return holds(group, Membership::join) && homeserver.heldSyncCount(alice) >= 1; }));
    const qsizetype mark = homeserver.server().requests().size();

    // The long poll the clear cuts short failed nothing: the next round does not wait out
    // the pause that follows a failed one (the test's clock stands still).
    await(client->clearCache());
    EXPECT_TRUE(processEventsUntil([&] {
        const QList<RecordedRequest> after = requestsSince(mark);
        return std::any_of(after.cbegin(), after.cend(), [](const RecordedRequest &r) {
            return r.decodedPath.endsWith(QStringLiteral("/sync")) &&
                   !r.query.hasQueryItem(QStringLiteral("since"));
        });
    }));
    EXPECT_TRUE(processEventsUntil([&] { return holds(group, Membership::join); }));
}

TEST_F(ClientAccountOperationsTest, SigningOutEverywhereAsksTheServerBeforeTheTokenGoes) {
    const FakeSession other = homeserver.createSession(alice, QStringLiteral("OTHER"));
    std::optional<bool> loggedInAtRequest;
    QByteArray authorization;
    homeserver.routeAuthed("POST", QStringLiteral("/_matrix/client/v3/logout/all"),
                           [&](const RecordedRequest &request, const FakeSession &) {
                               loggedInAtRequest = client->isLogged();
                               authorization =
                                   request.headers.value("authorization").value_or(QByteArray());
                               for (const FakeSession &s : homeserver.sessions()) {
                                   homeserver.revokeAccessToken(s.accessToken);
                               }
                               return ScriptedResponse::json(QJsonObject());
                           });
    await(client->logoutAll());
    EXPECT_EQ(loggedInAtRequest, true);
    EXPECT_EQ(authorization, "Bearer " + session.accessToken.toUtf8());
    EXPECT_FALSE(client->isLogged());
    EXPECT_FALSE(homeserver.session(other.accessToken));
}

TEST_F(ClientAccountOperationsTest, AFailedSignOutEverywhereStillClearsTheSessionAndSaysWhy) {
    homeserver.server().enqueue(
        "POST", QStringLiteral("/_matrix/client/v3/logout/all"),
        ScriptedResponse::json(QJsonObject{{QStringLiteral("errcode"), QStringLiteral("M_UNKNOWN")},
                                           {QStringLiteral("error"), QStringLiteral("Down")}},
                               500));
    EXPECT_THROW(await(client->logoutAll()), MatrixException);
    EXPECT_FALSE(client->isLogged());
    EXPECT_EQ(client->loginState(), LoginState::loggedOut);
}

} // namespace
} // namespace zv::testing
