/*
 * Exercises the client's profile cache: which fetches reach the homeserver, when a cached profile
 * counts as outdated, and what is returned when the server fails. The fake homeserver holds Bob's
 * profile, and requests to his profile path are counted to separate cached answers from fetched
 * ones. Member events arriving through sync mark an entry outdated, so the tests wait for the
 * update signal before they fetch again. The name shown for the signed-in user is covered at the
 * end.
 */
#include "support/signed_in_client_fixture.h"

namespace zv::testing {
namespace {

const QString alice = QStringLiteral("@alice:localhost");
const QString bob = QStringLiteral("@bob:localhost");
const QString profilePath = QStringLiteral("/_matrix/client/v3/profile/");

// The profile cache, on the test's clock.
class ClientProfilesTest : public SignedInClientFixture {
protected:
    void SetUp() override {
        SignedInClientFixture::SetUp();
        homeserver.addUser(FakeUser{bob, QStringLiteral("pw"), QStringLiteral("Bob"),
                                    QStringLiteral("mxc://localhost/bob")});
    }

    // The count covers the whole test so far, so the expected numbers below grow from step to
    // step.
    int profileRequests(const QString &userId) const {
        return homeserver.server().requestCount(profilePath + userId);
    }
};

TEST_F(ClientProfilesTest, OverlappingFetchesShareOneRequestAndAMemberEventAsksAgain) {
    // Both fetches are started before either is awaited. The second finds the first one's request
    // still running and has to join it, so two callers cause one request.
    QCoro::Task<StoredProfile> first = client->fetchProfile(bob);
    QCoro::Task<StoredProfile> second = client->fetchProfile(bob);
    EXPECT_EQ(await(std::move(first)).displayname, QStringLiteral("Bob"));
    EXPECT_EQ(await(std::move(second)).displayname, QStringLiteral("Bob"));
    EXPECT_EQ(profileRequests(bob), 1);

    // Cached for a day.
    EXPECT_EQ(await(client->fetchProfile(bob)).displayname, QStringLiteral("Bob"));
    EXPECT_EQ(profileRequests(bob), 1);

    // Bob's member event marks the profile outdated.
    const QString roomId = homeserver.createRoom(alice, {bob});
    bool updated = false;
    // The flag latches: updates for other users leave it as it is, so only one for Bob can set it
    // and none can clear it.
    auto subscription = client->onUserProfileUpdate.listen(
        client.get(), [&](const QString &id) { updated |= id == bob; });
    ASSERT_TRUE(eventually([&] { return client->getRoomById(roomId) && updated; }));
    // Adding Bob again replaces his profile on the server. The cache still holds "Bob", so getting
    // "Robert" proves that the member event led to a new request.
    homeserver.addUser(FakeUser{bob, QStringLiteral("pw"), QStringLiteral("Robert"), {}});
    EXPECT_EQ(await(client->fetchProfile(bob)).displayname, QStringLiteral("Robert"));
    EXPECT_EQ(profileRequests(bob), 2);

    // With the server away, the outdated profile is the answer.
    homeserver.appendEvent(roomId, bob, QStringLiteral("m.room.member"),
                           {{QStringLiteral("membership"), QStringLiteral("join")},
                            {QStringLiteral("displayname"), QStringLiteral("Rob")}},
                           bob);
    // Cleared so that the wait below needs a further update, the one caused by the "Rob" event.
    updated = false;
    ASSERT_TRUE(eventually([&] { return updated; }));
    homeserver.setAway(FakeHomeserver::Away::connectionRefused);
    // The answer is "Robert", the name last fetched, and not "Rob" from the member event: the
    // event only marks the entry outdated and does not change the name in it.
    EXPECT_EQ(await(client->fetchProfile(bob)).displayname, QStringLiteral("Robert"));
    // Nothing is cached for Carol, so there is no outdated profile to fall back on.
    // getProfileOrEmpty then gives a profile with just the user id, while fetchProfile below
    // passes the failure on.
    const Profile unknown = await(client->getProfileOrEmpty(QStringLiteral("@carol:localhost")));
    EXPECT_EQ(unknown.userId, QStringLiteral("@carol:localhost"));
    EXPECT_FALSE(unknown.displayName);
    EXPECT_FALSE(unknown.avatarUrl);
    EXPECT_THROW(await(client->fetchProfile(QStringLiteral("@carol:localhost"))), std::exception);
    homeserver.setAway(FakeHomeserver::Away::none);
}

TEST_F(ClientProfilesTest, AServerSilentForThirtySecondsIsAFailure) {
    std::optional<Responder> held;
    homeserver.server().routeDeferred(
        "GET", profilePath + QStringLiteral("{userId}"),
        [&](const RecordedRequest &, Responder responder) { held = responder; });
    bool failed = false;
    // The client and the flag are parameters and not captures: a coroutine keeps its parameters in
    // its own frame, whereas captures live in the lambda object and are gone if that is destroyed
    // while the coroutine is suspended.
    auto fetch = [](Client &c, bool &failure) -> QCoro::Task<void> {
        try {
            co_await c.fetchProfile(QStringLiteral("@bob:localhost"));
        } catch (const std::exception &) {
            failure = true;
        }
    };
    // Started without being awaited, because awaiting it here would block the test before it could
    // move the clock.
    runDetached(fetch(*client, failed));
    // Waits until the server has the request, so that the clock is moved while the client is
    // waiting for an answer.
    ASSERT_TRUE(processEventsUntil([&] { return held.has_value(); }));
    EXPECT_FALSE(failed);
    // The limit runs on the test's clock, so moving it by 30 seconds is enough and no real time
    // has to pass.
    clock->advance(std::chrono::seconds(30));
    EXPECT_TRUE(processEventsUntil([&] { return failed; }));
}

TEST_F(ClientProfilesTest, TheOwnNameFallsBackToTheLocalpart) {
    struct Case {
        const char *name;
        std::optional<QString> displayName;
        QString expected;
    };
    // Spaces count only when deciding whether there is a name at all. "   " falls back to the
    // localpart, but " Al " is returned with its spaces untouched.
    for (const Case &c :
         {Case{"no profile name", std::nullopt, QStringLiteral("alice")},
          Case{"only spaces", QStringLiteral("   "), QStringLiteral("alice")},
          Case{"a name with spaces around", QStringLiteral(" Al "), QStringLiteral(" Al ")}}) {
        SCOPED_TRACE(c.name);
        Profile profile;
        profile.userId = alice;
        profile.displayName = c.displayName;
        EXPECT_EQ(client->ownDisplayName(profile), c.expected);
    }
    // Without an argument the client's own profile is used. Alice has no usable name there, so the
    // localpart of @alice:localhost is the answer.
    EXPECT_EQ(client->ownDisplayName(), QStringLiteral("alice"));
    EXPECT_EQ(client->ownLocalpart(), QStringLiteral("alice"));
    EXPECT_EQ(await(client->fetchOwnProfile()).userId, alice);
}

} // namespace
} // namespace zv::testing
