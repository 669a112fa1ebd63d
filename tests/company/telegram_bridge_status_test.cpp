/*
 * Runs the status and monitor layers for one signed-in account against a fake homeserver and a
 * fake bridge, with a clock the tests move by hand. A monitor polls through its status, the status
 * asks whoami through its api, and the result is published for the account, so that statuses made
 * later can start from it. That shared cache outlives a single status and has to be emptied around
 * each test. The monitor also follows the client's rooms and marks new Telegram chats as arriving
 * for a while. Tests wait on the event loop for a condition first and only then move the clock,
 * since a poll in flight must finish before the next is scheduled.
 */
#include "api/network_http_client.h"
#include "company/telegram/telegram_bridge_status.h"
#include "room/room.h"
#include "room/room_kinds.h"
#include "support/fake_telegram_bridge.h"
#include "support/language_scope.h"
#include "support/signed_in_client_fixture.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace zv {
namespace {

using testing::FakeTelegramBridge;
using testing::RecordedRequest;
using testing::Responder;
using testing::ScriptedResponse;

CompanyHostRule loopbackRule() {
    return {CompanyHostRule::builtIn().hosts, true, {QStringLiteral("127.0.0.1")}};
}

// A signed-in account whose session can be renewed with its refresh token.
class TelegramBridgeStatusTest : public testing::SignedInClientFixture {
protected:
    // The session is put into the database before the client exists, so init finds a stored
    // account and needs no login. The environment is filled in before makeClient for the same
    // reason.
    void SetUp() override {
        // The cache is static, so a result left by an earlier test could stand in for this test's
        // first request.
        TelegramBridgeStatus::clearCache();
        const QString userId = ownUserId();
        // Everything after the first colon is the server name, a port included: "@a:host:8448"
        // gives "host:8448". It is set before the user is added so that both agree.
        homeserver.setServerName(userId.section(QLatin1Char(':'), 1));
        homeserver.addUser(userId, QStringLiteral("pw"));
        session = homeserver.createOidcSession(userId, QStringLiteral("DEV"));
        environment.credentialStore = std::make_shared<InMemoryCredentialStore>();
        environment.notifier = std::make_shared<RecordingPlainNotifier>();
        environment.supportDirectory = dir.path();
        environment.cacheDirectory = dir.path();
        auto database = openDatabase();
        StoredClientRecord record = testing::storedSession(homeserver, session);
        // Without the refresh token in the record the client could not renew its session, and the
        // retry after a refusal could not be tested.
        record.refreshToken = session.refreshToken;
        testing::await(database->insertClient(record));
        makeClient(std::move(database));
        testing::await(client->init());
        // A sync held open at the homeserver shows that the client has got through its start and
        // is waiting for news.
        ASSERT_TRUE(testing::processEventsUntil([&] { return homeserver.heldSyncCount() >= 1; }));
        // The bridge takes the tokens the homeserver knows. A test can refuse one of them by
        // adding it to refusedTokens, while the homeserver itself goes on accepting it.
        bridge.setTokenCheck([this](const QString &token, const QString &) {
            return homeserver.session(token).has_value() && !refusedTokens.contains(token);
        });
    }
    // The shared cache is emptied before the base class takes its own parts down.
    void TearDown() override {
        TelegramBridgeStatus::clearCache();
        SignedInClientFixture::TearDown();
    }

    // Hands over the token the client holds at this moment, or an empty one. Linking the api to
    // the client, which is what allows a renewal, is left to the caller.
    std::unique_ptr<TelegramBridgeApi> makeApi() {
        return std::make_unique<TelegramBridgeApi>(
            client->bearerToken.value_or(QString()), bridge.baseUrl().toString(), ownUserId(),
            std::make_shared<NetworkHttpClient>(), clock, loopbackRule());
    }
    std::unique_ptr<TelegramBridgeStatus> makeStatus() {
        return std::make_unique<TelegramBridgeStatus>(*client, makeApi());
    }
    // Counts since the requests were last cleared, and serves as the number of polls. The cast is
    // there because requests() cannot be called on a const bridge.
    int whoamiCount() const {
        return int(
            const_cast<FakeTelegramBridge &>(bridge).requests(QStringLiteral("whoami")).size());
    }

    FakeTelegramBridge bridge;
    // Tokens the bridge turns down although their session is alive at the homeserver.
    QSet<QString> refusedTokens;
};

TEST_F(TelegramBridgeStatusTest, RefusedTokenIsRenewedOnceAndRetried) {
    auto api = makeApi();
    // The link gives the api a way to get a new token; an unlinked one reports the refusal after a
    // single request.
    api->linkClient(client.get());
    // Copied, because the renewal replaces the client's token and both are compared below.
    const QString first = *client->bearerToken;
    refusedTokens.insert(first);
    bridge.addLogin(ownUserId(), FakeTelegramBridge::Login::make(QStringLiteral("tg1")));
    const TelegramBridgeWhoami whoami = testing::await(api->whoami());
    EXPECT_EQ(whoami.logins.size(), 1);
    // The renewal may go to either path, so the two counts are added: exactly one request in
    // total.
    EXPECT_EQ(homeserver.server().requestCount(QStringLiteral("/_matrix/client/v3/refresh")) +
                  homeserver.server().requestCount(QStringLiteral("/_matrix/client/v1/refresh")),
              1);
    const QList<RecordedRequest> asked = bridge.requests(QStringLiteral("whoami"));
    ASSERT_EQ(asked.size(), 2);
    // The first try carries the old token and the second the renewed one, so the retry does not
    // simply repeat the request.
    EXPECT_EQ(asked[0].headers.value("authorization"), "Bearer " + first.toUtf8());
    EXPECT_EQ(asked[1].headers.value("authorization"), "Bearer " + client->bearerToken->toUtf8());
    EXPECT_NE(*client->bearerToken, first);

    // A bridge that refuses the renewed token too: one retry, then unauthorized.
    bridge.setTokenCheck([](const QString &, const QString &) { return false; });
    bridge.server().clearRequests();
    homeserver.server().clearRequests();
    try {
        testing::await(api->whoami());
        ADD_FAILURE() << "expected a failure";
    } catch (const TelegramBridgeApiError &e) {
        EXPECT_EQ(e.kind(), TelegramBridgeErrorKind::unauthorized);
    }
    // The first try and one retry. A second renewal here would mean a loop against a bridge that
    // refuses every token.
    EXPECT_EQ(whoamiCount(), 2);
}

TEST_F(TelegramBridgeStatusTest, ConcurrentRefreshesShareOneRequest) {
    std::optional<Responder> held;
    // Holding the answer keeps the first fetch open, so the second refresh is sure to meet it.
    bridge.server().routeDeferred(
        "GET", bridge.path(QStringLiteral("whoami")),
        [&](const RecordedRequest &, Responder responder) { held = responder; });
    auto status = makeStatus();
    QCoro::Task<void> first = status->refresh();
    // Passing true does not start a fetch of its own while one is under way; it joins that one.
    QCoro::Task<void> second = status->refresh(true);
    ASSERT_TRUE(testing::processEventsUntil([&] { return held.has_value(); }));
    EXPECT_TRUE(status->loading());
    held->respond(ScriptedResponse::json(QJsonObject()));
    // One answer has to finish both tasks. If the second had sent its own request, it would wait
    // here for a reply nobody gives.
    testing::await(std::move(first));
    testing::await(std::move(second));
    EXPECT_EQ(whoamiCount(), 1);
    EXPECT_FALSE(status->loading());
    EXPECT_TRUE(status->whoami().has_value());
}

TEST_F(TelegramBridgeStatusTest, SecondStatusWithinCacheTimeTakesTheResultErrorIncluded) {
    // One scripted 500, which the api reports as unavailable. It is used up by the first request,
    // so the later fetch gets the bridge's real answer.
    bridge.server().enqueue("GET", bridge.path(QStringLiteral("whoami")),
                            ScriptedResponse::json(QJsonObject(), 500));
    auto first = makeStatus();
    testing::await(first->refresh());
    EXPECT_EQ(first->error(), TelegramBridgeErrorKind::unavailable);
    EXPECT_FALSE(first->whoami());
    EXPECT_FALSE(PublishedWhoami::of(*client).value());

    // At 29 s the result is still young enough to be shared, and 2 s more, at 31 s, make it too
    // old.
    clock->advance(std::chrono::seconds(29));
    auto second = makeStatus();
    int told = 0;
    // Taking over a cached result must tell listeners too, even though no request goes out.
    QObject::connect(second.get(), &TelegramBridgeStatus::changed, [&] { ++told; });
    testing::await(second->refresh());
    EXPECT_EQ(whoamiCount(), 1);
    EXPECT_EQ(second->error(), TelegramBridgeErrorKind::unavailable);
    EXPECT_EQ(told, 1);

    bridge.addLogin(ownUserId(), FakeTelegramBridge::Login::make(QStringLiteral("tg1")));
    clock->advance(std::chrono::seconds(2));
    testing::await(second->refresh());
    EXPECT_EQ(whoamiCount(), 2);
    // A good answer clears the error that was taken over from the cache.
    EXPECT_FALSE(second->error());
    ASSERT_TRUE(PublishedWhoami::of(*client).value());
    EXPECT_EQ(PublishedWhoami::of(*client).value()->logins.size(), 1);
    // A new status starts from the account's cached whoami.
    EXPECT_EQ(makeStatus()->whoami(), second->whoami());
}

TEST_F(TelegramBridgeStatusTest, RefusalWhileLinksAreKnownKeepsThemWithoutError) {
    bridge.addLogin(ownUserId(), FakeTelegramBridge::Login::make(QStringLiteral("tg1")));
    auto status = makeStatus();
    testing::await(status->refresh());
    ASSERT_TRUE(status->whoami());
    // A 403 is unauthorized for the api, but a status that already knows the logins does not pass
    // it on.
    bridge.server().enqueue("GET", bridge.path(QStringLiteral("whoami")),
                            ScriptedResponse::json(QJsonObject(), 403));
    // No time has passed since the first refresh, so true is given to ask again in spite of the
    // fresh result.
    testing::await(status->refresh(true));
    EXPECT_FALSE(status->error());
    // The logins published by the first refresh stay in place; an empty value here would make the
    // account look unlinked.
    ASSERT_TRUE(PublishedWhoami::of(*client).value());
    EXPECT_EQ(PublishedWhoami::of(*client).value()->logins.size(), 1);
}

TEST_F(TelegramBridgeStatusTest, RestartDropsTheFetchUnderWay) {
    std::optional<Responder> held;
    bridge.server().routeDeferred(
        "GET", bridge.path(QStringLiteral("whoami")),
        [&](const RecordedRequest &, Responder responder) { held = responder; });
    auto status = makeStatus();
    QCoro::Task<void> running = status->refresh();
    ASSERT_TRUE(testing::processEventsUntil([&] { return held.has_value(); }));
    // Called while the bridge holds the request, so the fetch has neither a result nor a failure
    // yet.
    status->restart();
    // The task ends although the server has not replied: the restart finishes it, and it leaves
    // neither a whoami nor an error behind.
    testing::await(std::move(running));
    EXPECT_FALSE(status->whoami());
    EXPECT_FALSE(status->error());
    // The late reply has no fetch to go to any more.
    held->respond(ScriptedResponse::json(QJsonObject()));
}

// The second dispose of a monitor changes nothing: the monitor made for the account after the
// first stays its registered one, and the disposed one goes.
TEST_F(TelegramBridgeStatusTest, AMonitorDisposedTwiceDoesItsWorkOnce) {
    const auto makeBridgeApi = [this] { return makeApi(); };
    TelegramBridgeMonitor &first = TelegramBridgeMonitor::of(*client, makeBridgeApi);
    // A QPointer turns null when its object is deleted, so the end of the first monitor can be
    // seen without touching it.
    const QPointer<TelegramBridgeMonitor> firstAlive(&first);
    ASSERT_NE(first.status(), nullptr);
    first.dispose();
    EXPECT_TRUE(first.disposed());
    // Disposing a monitor closes its status as well. The object itself is still alive here,
    // because it is deleted later and not at once.
    EXPECT_TRUE(first.status()->closed());
    EXPECT_EQ(TelegramBridgeMonitor::find(*client), nullptr);
    // With the first one no longer registered, of() makes a new monitor. The addresses are sure to
    // differ, since the first has not been freed yet.
    TelegramBridgeMonitor &second = TelegramBridgeMonitor::of(*client, makeBridgeApi);
    EXPECT_NE(&second, &first);
    // Were the entry removed without checking whose it is, this call would throw out the second
    // monitor.
    first.dispose();
    EXPECT_EQ(TelegramBridgeMonitor::find(*client), &second);
    EXPECT_FALSE(second.disposed());
    EXPECT_FALSE(second.status()->closed());
    // The app's event loop deletes what was handed to deleteLater; here the test does.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // From here on the reference to the first monitor is dangling and must not be used.
    EXPECT_TRUE(firstAlive.isNull());
    EXPECT_EQ(TelegramBridgeMonitor::find(*client), &second);
}

// A monitor made while the account still reads its rooms from the store takes the Telegram
// chats found there once that ends; a monitor disposed before then takes nothing.
TEST_F(TelegramBridgeStatusTest, AMonitorDisposedBeforeTheRoomsAreLoadedTakesNoFreshCopy) {
    // The first client exists only to get the chat into the store; the second then has something
    // to read at its start.
    const QString bot = QStringLiteral("@telegrambot:localhost");
    homeserver.addUser(bot, QStringLiteral("pw"));
    const QString chatId = homeserver.createRoom(bot, {ownUserId()}, QStringLiteral("Telegram"));
    // Waits until the room is known and also recognized as a Telegram chat, which needs more than
    // the bare room to have arrived.
    ASSERT_TRUE(testing::processEventsUntil([&] {
        const std::shared_ptr<Room> room = client->getRoomById(chatId);
        return room && isTelegramChat(*room);
    }));
    // The first client is closed and gone before the database is opened a second time.
    testing::await(client->dispose());
    client.reset();
    makeClient(openDatabase());

    std::unique_ptr<TelegramBridgeMonitor> disposed;
    std::unique_ptr<TelegramBridgeMonitor> kept;
    ClientInitParameters parameters;
    // Without these two settings init would return only after the rooms are loaded, and there
    // would be no moment in between to test.
    parameters.waitUntilLoaded = false;
    parameters.waitForFirstSync = false;
    parameters.onInitStateChanged = [&](InitState state) {
        // Both monitors are made inside the callback, while the rooms are still unread. They have
        // no status and so only follow rooms.
        if (state == InitState::finished) {
            disposed = std::make_unique<TelegramBridgeMonitor>(*client, nullptr);
            kept = std::make_unique<TelegramBridgeMonitor>(*client, nullptr);
        }
    };
    testing::await(client->init(parameters));
    ASSERT_TRUE(disposed && kept);
    // Proves that the test is inside that window. Had the loading ended already, an empty list in
    // the disposed monitor would show nothing.
    ASSERT_TRUE(client->startupLoads() && !client->startupLoads()->done());
    ASSERT_TRUE(disposed->telegramChats().isEmpty()) << "made before the rooms were read";
    disposed->dispose();

    // The kept monitor is the control: once it has the chat, the disposed one would have had it
    // too if it still listened.
    ASSERT_TRUE(
        testing::processEventsUntil([&] { return kept->telegramChats().contains(chatId); }));
    ASSERT_TRUE(client->startupLoads()->done());
    EXPECT_TRUE(disposed->telegramChats().isEmpty());
}

// The monitor keeps each Telegram chat with the account's membership of it. A chat that
// becomes joined arrives again for 20 s; one that is left, declined or banned from leaves the
// list without arriving; a sync that changes no membership of a Telegram chat tells nobody.
TEST_F(TelegramBridgeStatusTest, TheMonitorSeesEachChatsMembershipChange) {
    const QString bot = QStringLiteral("@telegrambot:localhost");
    homeserver.addUser(bot, QStringLiteral("pw"));
    // Without a status the monitor never polls, so the changes counted here come from rooms alone.
    TelegramBridgeMonitor monitor(*client, nullptr);
    int told = 0;
    QObject::connect(&monitor, &TelegramBridgeMonitor::changed, [&] { ++told; });
    // No value means that the chat is not in the monitor's list, which is also how the cases write
    // a chat that must disappear.
    const auto membershipOf = [&](const QString &roomId) -> std::optional<Membership> {
        const auto found = monitor.telegramChats().constFind(roomId);
        return found == monitor.telegramChats().cend() ? std::nullopt : std::optional(*found);
    };
    // Asks about this one chat and no space, so marks from earlier cases don't mix in.
    const auto arriving = [&](const QString &roomId) {
        return monitor.hasPendingLogin(std::nullopt, QSet<QString>{roomId});
    };
    struct Case {
        const char *name;
        Membership from;
        // "join" is the account's own join; the others are the bot's change of its member.
        const char *change;
        std::optional<Membership> to;
        bool arrives;
    };
    const Case cases[] = {
        {"invite to join", Membership::invite, "join", Membership::join, true},
        {"join to leave", Membership::join, "leave", std::nullopt, false},
        {"join to ban", Membership::join, "ban", std::nullopt, false},
        {"invite to leave", Membership::invite, "leave", std::nullopt, false},
        {"invite to ban", Membership::invite, "ban", std::nullopt, false},
    };
    int number = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // For an invite the room is created without the account and the bot invites it afterwards;
        // otherwise the account is a member from the start.
        const bool invited = c.from == Membership::invite;
        const QString chat =
            homeserver.createRoom(bot, invited ? QStringList() : QStringList{ownUserId()},
                                  QStringLiteral("Telegram chat %1").arg(++number));
        if (invited) {
            homeserver.invite(chat, bot, ownUserId());
        }
        ASSERT_TRUE(testing::processEventsUntil([&] { return membershipOf(chat) == c.from; }));
        EXPECT_TRUE(arriving(chat)) << "a new chat arrives";
        // Lets the mark of the new chat run out. Otherwise a later arrival could not be told from
        // the first one.
        clock->advance(TelegramBridgeMonitor::pendingMark);
        ASSERT_FALSE(arriving(chat));

        told = 0;
        // The view compares the text; comparing the bare pointers would not.
        if (QByteArrayView(c.change) == "join") {
            const std::shared_ptr<Room> room = client->getRoomById(chat);
            ASSERT_TRUE(room);
            testing::await(room->join());
        } else {
            // A member event with the account's id as its state key, sent by the bot: "leave" is
            // then a removal or a withdrawn invite and "ban" a ban.
            homeserver.appendEvent(
                chat, bot, QStringLiteral("m.room.member"),
                QJsonObject{{QStringLiteral("membership"), QString::fromLatin1(c.change)}},
                ownUserId());
        }
        ASSERT_TRUE(testing::processEventsUntil([&] { return membershipOf(chat) == c.to; }));
        // At least one and not exactly one, since a single change may be told more than once.
        EXPECT_GE(told, 1) << "the change is told";
        EXPECT_EQ(arriving(chat), c.arrives);
        if (c.arrives) {
            clock->advance(TelegramBridgeMonitor::pendingMark);
            EXPECT_FALSE(arriving(chat)) << "20 s after the join";
        }
        if (c.to == Membership::join) {
            // A message changes nobody's membership.
            told = 0;
            const std::shared_ptr<Room> room = client->getRoomById(chat);
            const QString eventId = homeserver.sendTextMessage(chat, bot, QStringLiteral("Hi"));
            // The count is read only after the client has the message; checked sooner, 0 would
            // prove nothing.
            ASSERT_TRUE(testing::processEventsUntil(
                [&] { return room->lastEvent() && room->lastEvent()->eventId == eventId; }));
            EXPECT_EQ(told, 0);
        }
    }
}

TEST_F(TelegramBridgeStatusTest, MonitorPollsFastWhileChatsAreBeingSetUp) {
    // A login that is still CONNECTING keeps the polls fast, and its space is the one reported as
    // pending.
    bridge.addLogin(ownUserId(), FakeTelegramBridge::Login::make(QStringLiteral("tg1"),
                                                                 QStringLiteral("CONNECTING"),
                                                                 QStringLiteral("!space:x")));
    TelegramBridgeMonitor monitor(*client, makeStatus());
    // Waits for the next poll to be scheduled as well. The request count rises when the bridge is
    // asked, before the answer has been dealt with, and a clock moved then would miss the timer.
    const auto pollsAfter = [&](int count) {
        return testing::processEventsUntil(
            [&] { return whoamiCount() >= count && monitor.scheduledPoll().has_value(); });
    };
    // The first listener starts the polls; nothing is fetched before.
    monitor.addListener();
    ASSERT_TRUE(pollsAfter(1));
    EXPECT_EQ(monitor.scheduledPoll(), TelegramBridgeMonitor::fastPoll);
    EXPECT_TRUE(monitor.hasPendingLogin(QStringLiteral("!space:x")));
    EXPECT_FALSE(monitor.hasPendingLogin(QStringLiteral("!other:x")));

    bridge.setLoginState(ownUserId(), QStringLiteral("tg1"), QStringLiteral("CONNECTED"));
    // The fast poll is due after 5 s. It finds the login CONNECTED, so the pace drops to slow.
    clock->advance(std::chrono::seconds(5));
    ASSERT_TRUE(pollsAfter(2));
    EXPECT_EQ(monitor.scheduledPoll(), TelegramBridgeMonitor::slowPoll);

    // After a login the monitor polls at once, then fast for 20 s; a mark without a space
    // counts for every space.
    monitor.markFreshlyLinked(std::nullopt);
    ASSERT_TRUE(pollsAfter(3));
    EXPECT_EQ(monitor.scheduledPoll(), TelegramBridgeMonitor::fastPoll);
    EXPECT_TRUE(monitor.hasPendingLogin(QStringLiteral("!other:x")));
    // Polls 4, 5, 6 and 7 come 5, 10, 15 and 20 s after the mark. At 20 s the mark has run out, so
    // the seventh poll schedules a slow one.
    for (int poll = 4; poll <= 7; ++poll) {
        clock->advance(std::chrono::seconds(5));
        ASSERT_TRUE(pollsAfter(poll));
    }
    EXPECT_FALSE(monitor.hasPendingLogin());
    EXPECT_EQ(monitor.scheduledPoll(), TelegramBridgeMonitor::slowPoll);

    // The last listener leaving stops the polls.
    monitor.removeListener();
    EXPECT_FALSE(monitor.scheduledPoll());
    // Longer than the slow interval, so a timer left behind would have fired and raised the count
    // above 7.
    clock->advance(std::chrono::seconds(60));
    QCoreApplication::processEvents();
    EXPECT_EQ(whoamiCount(), 7);
}

TEST_F(TelegramBridgeStatusTest, TheMonitorKeepsLoadingTwentySecondsAfterTheLastChat) {
    bridge.addLogin(ownUserId(), FakeTelegramBridge::Login::make(QStringLiteral("tg1")));
    homeserver.addUser(QStringLiteral("@telegrambot:localhost"), QStringLiteral("pw"));
    TelegramBridgeMonitor monitor(*client, makeStatus());
    const auto pollsAfter = [&](int count) {
        return testing::processEventsUntil(
            [&] { return whoamiCount() >= count && monitor.scheduledPoll().has_value(); });
    };
    // Counts in the client's own room list, to be compared with what the monitor has taken in.
    const auto telegramChats = [&] {
        int count = 0;
        for (const std::shared_ptr<Room> &room : client->rooms) {
            count += isTelegramChat(*room) ? 1 : 0;
        }
        return count;
    };
    monitor.addListener();
    ASSERT_TRUE(pollsAfter(1));
    EXPECT_EQ(monitor.scheduledPoll(), TelegramBridgeMonitor::slowPoll);
    EXPECT_FALSE(monitor.hasPendingLogin());

    // Ten chats over 13.5 s: loading throughout.
    for (int i = 0; i < 10; ++i) {
        // Nine gaps of 1.5 s between ten chats make 13.5 s; the first chat arrives at time zero.
        if (i > 0) {
            clock->advance(std::chrono::milliseconds(1500));
        }
        homeserver.createRoom(QStringLiteral("@telegrambot:localhost"), {ownUserId()},
                              QStringLiteral("Telegram chat %1").arg(i));
        // The monitor has taken the chat in before the clock moves on.
        ASSERT_TRUE(testing::processEventsUntil([&] {
            return telegramChats() == i + 1 && monitor.telegramChats().size() == i + 1;
        })) << "the monitor knows "
            << monitor.telegramChats().size() << " of " << i + 1;
        ASSERT_TRUE(testing::processEventsUntil([&] { return monitor.hasPendingLogin(); }));
    }
    // The poll due at 30 s finds chats still loading: the next comes after 5 s.
    clock->advance(std::chrono::milliseconds(16500));
    // 13.5 s and 16.5 s make the 30 s of the slow interval. The last chat's mark runs until 33.5
    // s, so chats are still loading now.
    ASSERT_TRUE(pollsAfter(2));
    EXPECT_EQ(monitor.scheduledPoll(), TelegramBridgeMonitor::fastPoll);
    EXPECT_TRUE(monitor.hasPendingLogin());
    // Leads to 33.499 s, one millisecond before the last mark ends. The next step lands on 33.5 s
    // exactly, where the mark no longer counts.
    clock->advance(std::chrono::milliseconds(3499));
    EXPECT_TRUE(monitor.hasPendingLogin());
    clock->advance(std::chrono::milliseconds(1));
    EXPECT_FALSE(monitor.hasPendingLogin()) << "20 s after the last chat";

    // A failed poll still schedules the next one.
    bridge.server().setOutage(ScriptedResponse::json(QJsonObject(), 503));
    // Leads to 35 s, which is 5 s after the poll at 30 s, so the fast poll falls due during the
    // outage.
    clock->advance(std::chrono::milliseconds(1500));
    ASSERT_TRUE(pollsAfter(3));
    EXPECT_FALSE(monitor.polling());
    // No chat is arriving any more, so the failed poll is followed by a slow one; the failure
    // itself does not speed things up.
    EXPECT_EQ(monitor.scheduledPoll(), TelegramBridgeMonitor::slowPoll);
    bridge.server().setOutage(std::nullopt);

    // The last listener leaving stops the polls.
    monitor.removeListener();
    EXPECT_FALSE(monitor.scheduledPoll());
}

} // namespace
} // namespace zv
