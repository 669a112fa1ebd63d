/*
 * Follows an event from a client to a desktop notification, and a response to it back to a route,
 * a request or a call, with real clients against a fake homeserver. Events go into
 * showEventNotification or showReactionNotification, and the recording notifier keeps what was
 * shown and cancelled. Responses enter through onNotificationResponse in the running app, through
 * handleNotificationResponse with a context of their own, or through notificationTapBackground on
 * another thread. Most tests begin with startWithBoth and then choose the active account. Room
 * state arrives by sync, so they wait with processEventsUntil before relying on it.
 */
#include "app/app_lock_state.h"
#include "app/app_notifications.h"
#include "app/app_presence.h"
#include "app/app_router.h"
#include "app/clients_controller.h"
#include "app/notification_background.h"
#include "app/notification_ports.h"
#include "client/client.h"
#include "client/in_memory_credential_store.h"
#include "company/client_factory.h"
#include "company/crypto_identity/crypto_identity_coordinator.h"
#include "company/crypto_identity/key_escrow_service.h"
#include "encryption/encryption_factory.h"
#include "recording_desktop_notifier.h"
#include "recording_runner.h"
#include "room/room.h"
#include "services/settings_store.h"
#include "support/coro.h"
#include "support/factory_accounts.h"
#include "support/fake_clock.h"
#include "support/fake_homeserver.h"
#include "support/language_scope.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace zv {
namespace {

using testing::await;
using testing::processEventsUntil;

const QString alice = QStringLiteral("@alice:localhost");
const QString ann = QStringLiteral("@ann:localhost");
const QString bob = QStringLiteral("@bob:localhost");
// The name a default account gets holds spaces and brackets.
const QString secondName = QStringLiteral("ZaviVari [2]");

// Two accounts, Alice ("main") and Ann, each in a chat "Plans" with Bob; the notifications
// of the app over a recording notification service.
class AppNotificationsTest : public ::testing::Test {
protected:
    void SetUp() override {
        homeserver.addUser(testing::FakeUser{alice, "pw", "Alice", {}});
        homeserver.addUser(testing::FakeUser{ann, "pw", "Ann", {}});
        homeserver.addUser(testing::FakeUser{bob, "pw", "Bob", {}});
        aliceRoom = homeserver.createRoom(alice, {bob}, "Plans");
        annRoom = homeserver.createRoom(ann, {bob}, "Plans");
        directRoom = homeserver.createDirectChat(alice, bob);
        store = await(SettingsStore::open(dir.filePath("settings.json")));
        environment = testing::loopbackFactoryEnvironment(dir.path(), clock);
        // The order matters: the controller takes the notifications, the router takes the
        // controller, and both links back are set afterwards by setRouter and setController.
        notifications = std::make_unique<AppNotifications>(notifier, clock);
        controller = std::make_unique<ClientsController>(
            clients, *store,
            [](QString) -> QCoro::Task<std::shared_ptr<Client>> {
                // The co_return is never reached but makes the lambda a coroutine, so the
                // exception travels in the returned task instead of leaving the call itself.
                throw Exception("No sign-in here");
                co_return std::shared_ptr<Client>();
            },
            clock, notifications.get());
        router = std::make_unique<AppRouter>(*controller);
        controller->setRouter(router.get());
        notifications->setController(controller.get());
        notifications->setSettingsStore(store.get());
        notifications->setPresence(&presence);
    }

    void TearDown() override {
        // The notifications outlive the controller here, so their link to it is cut before it
        // goes.
        notifications->setController(nullptr);
        controller.reset();
        for (const auto &client : made) {
            // A test may have stopped a client itself; the others are disposed here, while the
            // notifications still exist.
            if (!client->isStopped()) {
                await(client->dispose());
            }
        }
        notifications.reset();
    }

    // Returns once the first sync has brought the given room, so a test can use getRoomById on it
    // without waiting. The client joins the shared list last, when its room is already there.
    std::shared_ptr<Client> addClient(const QString &name, const QString &userId,
                                      const QString &roomId) {
        // The environment is read at this moment: a test that sets createEncryption changes the
        // clients made after that, not the earlier ones.
        std::shared_ptr<Client> client = await(createMatrixClient(name, environment));
        // Kept apart from the shared list, so that TearDown reaches this client whatever happens
        // to that list.
        made.append(client);
        testing::signInAt(homeserver, *client, userId);
        EXPECT_TRUE(processEventsUntil([&] { return client->getRoomById(roomId) != nullptr; }));
        clients->append(client);
        return client;
    }

    // Ends with Alice's account active and the app in front. That is the state in which an open
    // chat of "main" stays silent, so tests that expect a notification from it switch to the
    // second account or leave the chat closed.
    void startWithBoth() {
        main = addClient("main", alice, aliceRoom);
        second = addClient(secondName, ann, annRoom);
        controller->start();
        controller->setActiveClient(main);
        controller->onAppLifecycleChanged(Qt::ApplicationActive);
    }

    // Builds an event from Bob that the server never sees, so the room's last event stays as it
    // was. A positive ageMs puts its time that far before the clock's. The room must be known to
    // the client, which keeps it alive behind the plain pointer.
    Event message(Client &client, const QString &roomId, const QString &id, const QString &text,
                  qint64 ageMs = 0) {
        return Event(QJsonObject{{"msgtype", "m.text"}, {"body", text}}, "m.room.message", id, bob,
                     clock->now().addMSecs(-ageMs), client.getRoomById(roomId).get(),
                     EventStatus::synced);
    }

    // A failed check ends this helper but not the calling test.
    void openChat(const QString &roomId) {
        await(router->goTo("/rooms/" + roomId));
        ASSERT_EQ(router->path(), "/rooms/" + roomId);
    }

    QTemporaryDir dir;
    testing::FakeHomeserver homeserver;
    std::shared_ptr<testing::FakeClock> clock =
        std::make_shared<testing::FakeClock>(QDateTime::currentDateTimeUtc());
    std::unique_ptr<SettingsStore> store;
    ClientFactoryEnvironment environment;
    std::shared_ptr<ClientList> clients = std::make_shared<ClientList>();
    QList<std::shared_ptr<Client>> made;
    // Its shows list records each showing in order, replacements included, while shown holds what
    // is on display now, by notification id. Two showings under one id make two entries in the
    // first and one in the second.
    testing::RecordingDesktopNotifier notifier;
    // The desktop runner, asked over its channel to show the main window.
    testing::RecordingRunner runner;
    // Takes the address of the runner, which therefore has to be declared above it.
    AppPresence presence{&runner};
    std::unique_ptr<AppNotifications> notifications;
    std::unique_ptr<ClientsController> controller;
    std::unique_ptr<AppRouter> router;
    std::shared_ptr<Client> main;
    std::shared_ptr<Client> second;
    QString aliceRoom;
    QString annRoom;
    QString directRoom;
};

TEST_F(AppNotificationsTest, TheOpenChatInFrontRaisesNothingUnlessAnotherAccountIsActive) {
    startWithBoth();
    openChat(aliceRoom);
    // All three reasons for silence hold here: the app is in front, this chat is open and its
    // account is the active one. The steps below take away one at a time.
    await(notifications->showEventNotification(*main, message(*main, aliceRoom, "$1", "hi")));
    EXPECT_TRUE(notifier.shows.isEmpty());

    // In the background the same chat notifies.
    controller->onAppLifecycleChanged(Qt::ApplicationInactive);
    await(notifications->showEventNotification(*main, message(*main, aliceRoom, "$2", "hi")));
    EXPECT_EQ(notifier.shows.size(), 1);

    controller->onAppLifecycleChanged(Qt::ApplicationActive);
    // The route still names Alice's chat, but the active account is now Ann's, so the chat no
    // longer counts as being looked at.
    controller->setActiveClient(second);
    await(notifications->showEventNotification(*main, message(*main, aliceRoom, "$3", "again")));
    ASSERT_EQ(notifier.shows.size(), 2);
    const DesktopNotification &shown = notifier.shows.last();
    // The payload is client name, room id and event id, joined by "|".
    EXPECT_EQ(shown.payload, "main|" + aliceRoom + "|$3");
    // A message has an id of its own, made from chat and event. Rings and the removal of a read
    // chat use the id made from "main_" and the room alone.
    EXPECT_EQ(shown.id, notificationIdOf("main_" + aliceRoom + "/$3"));
    EXPECT_EQ(shown.actions, (QList<NotificationAction>{NotificationAction::markAsRead,
                                                        NotificationAction::mute}));
}

TEST_F(AppNotificationsTest, TwoAccountsNameTheOwnAccountBeforeTheChat) {
    testing::LanguageScope english(Language::english);
    startWithBoth();
    // Takes Alice's account out of the foreground, so that its chat may notify.
    controller->setActiveClient(second);
    await(notifications->showEventNotification(*main, message(*main, aliceRoom, "$1", "*hi*")));
    ASSERT_EQ(notifier.shows.size(), 1);
    EXPECT_EQ(notifier.shows[0].title, QStringLiteral("Alice · Plans"));
    // In a group the sender's name comes first; markdown is taken out.
    EXPECT_EQ(notifier.shows[0].body, "Bob: hi");
    // No avatar anywhere: the drawn letters, in the download cache.
    ASSERT_TRUE(notifier.shows[0].picturePath);
    EXPECT_TRUE(notifier.shows[0].picturePath->endsWith(lettersNotificationPictureName("Plans")));
    EXPECT_TRUE(QFileInfo::exists(*notifier.shows[0].picturePath));
}

TEST_F(AppNotificationsTest, ADirectChatNamesTheSenderOnlyAfterTheOwnLastMessage) {
    testing::LanguageScope english(Language::english);
    startWithBoth();
    controller->setActiveClient(second);
    // Waits until the room's last event is the given one. The choice of the body depends on that
    // event, so going on earlier would test the state before it.
    const auto lastIs = [&](const QString &id) {
        return processEventsUntil([&] {
            const auto room = main->getRoomById(directRoom);
            return room && room->lastEvent() && room->lastEvent()->eventId == id;
        });
    };
    // With Bob's message last, his name is left out. After Alice's "yes" the next message carries
    // it again, since the line before it was not his.
    ASSERT_TRUE(lastIs(homeserver.sendTextMessage(directRoom, bob, "are you there?")));
    await(notifications->showEventNotification(*main, message(*main, directRoom, "$1", "hi")));
    ASSERT_TRUE(lastIs(homeserver.sendTextMessage(directRoom, alice, "yes")));
    await(notifications->showEventNotification(*main, message(*main, directRoom, "$2", "good")));
    ASSERT_EQ(notifier.shows.size(), 2);
    EXPECT_EQ(notifier.shows[0].body, "hi");
    EXPECT_EQ(notifier.shows[1].body, "Bob: good");
}

TEST_F(AppNotificationsTest, WhileLockedTheBodyIsNewMessageWithoutPicture) {
    testing::LanguageScope english(Language::english);
    startWithBoth();
    InMemoryCredentialStore credentials;
    AppLockState::Environment lockEnvironment;
    lockEnvironment.credentials = &credentials;
    lockEnvironment.clock = clock;
    AppLockStartState start;
    // A failed read of the PIN is enough for the lock to cover the app; no PIN has to be set for
    // this test.
    start.pinReadFailed = true;
    AppLockState lock(lockEnvironment, start);
    ASSERT_TRUE(lock.coversApp());
    // The notifications get a plain pointer to a local lock, so it is taken back at the end of the
    // test, before the lock is destroyed.
    notifications->setAppLock(&lock);
    // Even the open chat of the active account in front notifies while the lock covers it.
    openChat(aliceRoom);
    await(notifications->showEventNotification(*main, message(*main, aliceRoom, "$1", "secret")));
    ASSERT_EQ(notifier.shows.size(), 1);
    EXPECT_EQ(notifier.shows[0].body, "New message");
    // The picture is absent altogether; not even the drawn letters stand in for it, as they would
    // show something of the chat.
    EXPECT_EQ(notifier.shows[0].picturePath, std::nullopt);
    notifications->setAppLock(nullptr);
}

TEST_F(AppNotificationsTest, ANameOnlyMemberChangeRaisesNothing) {
    startWithBoth();
    controller->setActiveClient(second);
    // Bob was joined before and is joined after, as prev_content says; what differs is his display
    // name, Bob to Bobby. The last argument is the state key, which makes this a change of Bob's
    // own membership.
    const Event rename(
        QJsonObject{{"membership", "join"}, {"displayname", "Bobby"}}, "m.room.member", "$rename",
        bob, clock->now(), main->getRoomById(aliceRoom).get(), EventStatus::synced,
        QJsonObject{{"prev_content", QJsonObject{{"membership", "join"}, {"displayname", "Bob"}}}},
        bob);
    await(notifications->showEventNotification(*main, rename));
    EXPECT_TRUE(notifier.shows.isEmpty());
}

TEST_F(AppNotificationsTest, AReactionToTheOwnMessageNotifiesForTenMinutes) {
    startWithBoth();
    controller->setActiveClient(second);
    // These messages go through the server, because the reactions below are judged by the message
    // they point to: who sent it and whether it is an announcement.
    const QString own = homeserver.sendTextMessage(aliceRoom, alice, "lunch?");
    const QString announcement =
        homeserver.appendEvent(aliceRoom, alice, "m.room.message",
                               {{"msgtype", "m.text"},
                                {"body", "Office closed"},
                                {"com.zavivari.announcement", QJsonObject{{"ack", true}}}});
    const QString bobs = homeserver.sendTextMessage(aliceRoom, bob, "mine");
    // Bob's message was sent last, so once it has arrived the two before it have arrived as well.
    ASSERT_TRUE(processEventsUntil([&] {
        const auto room = main->getRoomById(aliceRoom);
        return room->lastEvent() && room->lastEvent()->eventId == bobs;
    }));
    // The age counts backwards from the clock: 9 minutes give a time 540 s ago, and -5 minutes a
    // time 300 s ahead.
    const auto reactionBy = [&](const QString &sender, const QString &id, const QString &to,
                                const QString &key, std::chrono::minutes age) {
        return Event(QJsonObject{{"m.relates_to", QJsonObject{{"rel_type", "m.annotation"},
                                                              {"event_id", to},
                                                              {"key", key}}}},
                     "m.reaction", id, sender, clock->now().addSecs(-age.count() * 60),
                     main->getRoomById(aliceRoom).get(), EventStatus::synced);
    };
    const auto reaction = [&](const QString &id, const QString &to, const QString &key,
                              std::chrono::minutes age) {
        return reactionBy(bob, id, to, key, age);
    };
    struct Case {
        const char *name;
        Event reaction;
        bool shown;
    };
    // The limit of ten minutes lies between the first two rows. A time ahead of the clock counts
    // as fresh. On an announcement the check mark is an acknowledgement and stays silent, while
    // another emoji is an ordinary reaction.
    const Case cases[] = {
        {"9 minutes old", reaction("$r1", own, "👍", std::chrono::minutes(9)), true},
        {"11 minutes old", reaction("$r2", own, "👍", std::chrono::minutes(11)), false},
        {"to another user's message", reaction("$r3", bobs, "👍", std::chrono::minutes(1)), false},
        {"acknowledging an announcement",
         reaction("$r4", announcement, "✅", std::chrono::minutes(1)), false},
        {"another emoji on an announcement",
         reaction("$r5", announcement, "🎉", std::chrono::minutes(1)), true},
        {"the viewer's own reaction on the own message",
         reactionBy(alice, "$r6", own, "👍", std::chrono::minutes(1)), false},
        {"a time ahead of the clock", reaction("$r7", own, "👍", std::chrono::minutes(-5)), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied for each row, so the count below is that row's own.
        notifier.shows.clear();
        await(notifications->showReactionNotification(*main, c.reaction));
        EXPECT_EQ(notifier.shows.size(), c.shown ? 1 : 0);
    }
}

TEST_F(AppNotificationsTest, AChatReadElsewhereLosesItsNotificationsOnce) {
    startWithBoth();
    controller->setActiveClient(second);
    // Pushes a sync for Alice that holds nothing but the unread count of her chat, then waits
    // until the room shows it.
    const auto pushUnread = [&](int count) {
        const QJsonObject unread{
            {"unread_notifications", QJsonObject{{"notification_count", count}}}};
        homeserver.pushSync(
            QJsonObject{{"rooms", QJsonObject{{"join", QJsonObject{{aliceRoom, unread}}}}}}, alice);
        ASSERT_TRUE(processEventsUntil(
            [&] { return main->getRoomById(aliceRoom)->notificationCount() == count; }));
        // Until the controller's sync subscription ran too.
        QCoreApplication::processEvents();
    };
    // The chat has to be unread first: what removes the notifications is the change from 3 to 0.
    pushUnread(3);
    await(notifications->showEventNotification(*main, message(*main, aliceRoom, "$1", "one")));
    await(notifications->showEventNotification(*second, message(*second, annRoom, "$2", "two")));
    ASSERT_EQ(notifier.shown.size(), 2);
    // This is the id of the chat as a whole. The message shown above has a different one, made
    // with its event id, so a cancel under this id comes from the removal of the chat.
    const int chatId = notificationIdOf("main_" + aliceRoom);
    ASSERT_EQ(notifier.cancels.count(chatId), 0);

    pushUnread(0);
    ASSERT_TRUE(processEventsUntil([&] { return notifier.cancels.count(chatId) == 1; }));
    // The message's own notification goes too, though its id is not the chat's; Ann's stays.
    ASSERT_TRUE(processEventsUntil([&] { return notifier.shown.size() == 1; }));
    EXPECT_EQ(notifier.shown.first().payload, secondName + "|" + annRoom + "|$2");

    // A further sync with the count still at 0 must not cancel anything again, so the number of
    // cancels is noted before it.
    const qsizetype cancels = notifier.cancels.size();
    homeserver.sendTextMessage(aliceRoom, alice, "still read");
    ASSERT_TRUE(processEventsUntil([&] {
        const std::optional<Event> &last = main->getRoomById(aliceRoom)->lastEvent();
        return last && last->content.value("body") == "still read";
    }));
    // Gives a late cancel the chance to show up before the count is compared.
    QCoreApplication::processEvents();
    EXPECT_EQ(notifier.cancels.size(), cancels);
}

TEST_F(AppNotificationsTest, ARingShowsOnceAndItsEndReplacesOrRemovesItsNotification) {
    testing::LanguageScope english(Language::english);
    startWithBoth();
    // Makes a ring together with the call it belongs to. The membership is stored in the room
    // directly, not through the server, and lasts 3600000 ms, an hour, while the ring lasts 30000
    // ms. Both carry the same session id, and their times are read from the clock when the lambda
    // runs, so a ring made later in the test is fresh again.
    const auto ringIn = [&](const QString &roomId, const QString &id) {
        const std::shared_ptr<Room> room = main->getRoomById(roomId);
        const QJsonObject member{{"focus_active", QJsonObject{{"type", "livekit"}}},
                                 {"expires", 3600000},
                                 {"created_at", clock->now().toMSecsSinceEpoch()},
                                 {"com.zavivari.call.session_id", id}};
        room->storeStateEvent(Event(member, "org.matrix.msc3401.call.member", "$m" + id, bob,
                                    clock->now(), room.get(), EventStatus::synced, std::nullopt,
                                    "_" + bob + "_DEVICE"));
        return Event(QJsonObject{{"notification_type", "ring"},
                                 {"sender_ts", clock->now().toMSecsSinceEpoch()},
                                 {"lifetime", 30000},
                                 {"m.mentions", QJsonObject{{"room", true}}},
                                 {"com.zavivari.call.session_id", id}},
                     "org.matrix.msc4075.rtc.notification", id, bob, clock->now(), room.get(),
                     EventStatus::synced);
    };
    const Event direct = ringIn(directRoom, "$directRing");
    const Event group = ringIn(aliceRoom, "$groupRing");
    // Rings notify even in the open chat of the app in front.
    openChat(aliceRoom);
    await(notifications->showEventNotification(*main, direct));
    await(notifications->showEventNotification(*main, group));
    // The same ring a second time, as it may come in twice; it must add neither a notification nor
    // a call to the runner.
    await(notifications->showEventNotification(*main, group));
    ASSERT_EQ(notifier.shows.size(), 2);
    // Each ring that rings brings the main window up; the repeated one does not.
    EXPECT_EQ(runner.callsOf("showWindow").size(), 2);
    // A ring uses the id of its chat, so what follows it replaces it instead of standing beside
    // it.
    const int directId = notificationIdOf("main_" + directRoom);
    const int groupId = notificationIdOf("main_" + aliceRoom);
    EXPECT_EQ(notifier.shows[0].id, directId);
    EXPECT_EQ(notifier.shows[1].actions, QList<NotificationAction>{NotificationAction::enterCall});
    EXPECT_EQ(notifications->rings().activeRingEvents().size(), 2);

    // Unanswered: the direct ring is a missed call, the group call still runs.
    clock->advance(std::chrono::seconds(31));
    ASSERT_TRUE(processEventsUntil([&] { return notifier.shows.size() == 4; }));
    EXPECT_EQ(notifier.shown.value(directId).title, "Missed call");
    EXPECT_EQ(notifier.shown.value(groupId).title, "Group call");
    // With two accounts signed in the body names the own account before the chat.
    EXPECT_EQ(notifier.shown.value(groupId).body, "Alice · Plans");
    EXPECT_EQ(notifier.shown.value(directId).payload, "main|" + directRoom + "|$directRing");

    // An accepted ring's notification goes.
    const Event again = ringIn(directRoom, "$secondRing");
    await(notifications->showEventNotification(*main, again));
    ASSERT_TRUE(notifications->rings().isRinging(*main, again));
    // Ended from the side of the rings, as accepting does it; the notifications have to learn of
    // it and clear the chat's id.
    notifications->rings().end(*main, "$secondRing", RingEndReason::accepted);
    ASSERT_TRUE(processEventsUntil([&] { return !notifier.shown.contains(directId); }));

    // A declined group call leaves "Group call" to join later while it runs, and nothing once
    // it has ended.
    const Event running = ringIn(aliceRoom, "$runningRing");
    await(notifications->showEventNotification(*main, running));
    notifications->rings().end(*main, "$runningRing", RingEndReason::declined);
    // The earlier, unanswered group ring left its own "Group call" under the same id, so the
    // payload is checked for this ring's event.
    ASSERT_TRUE(processEventsUntil([&] {
        return notifier.shown.contains(groupId) &&
               notifier.shown.value(groupId).payload.endsWith("|$runningRing");
    }));
    EXPECT_EQ(notifier.shown.value(groupId).title, "Group call");
    const Event over = ringIn(aliceRoom, "$overRing");
    await(notifications->showEventNotification(*main, over));
    ASSERT_TRUE(notifications->rings().isRinging(*main, over));
    const std::shared_ptr<Room> plans = main->getRoomById(aliceRoom);
    // Empty content under the same state key takes the place of Bob's membership: the call in this
    // room is over.
    plans->storeStateEvent(Event(QJsonObject(), "org.matrix.msc3401.call.member", "$left", bob,
                                 clock->now(), plans.get(), EventStatus::synced, std::nullopt,
                                 "_" + bob + "_DEVICE"));
    // Declined like the ring before. The difference is the call that no longer runs, so nothing is
    // left to join.
    notifications->rings().end(*main, "$overRing", RingEndReason::declined);
    ASSERT_TRUE(processEventsUntil([&] { return !notifier.shown.contains(groupId); }));
}

// The app's push-rule defaults go to the server when an account starts and again after every
// sync that changes the account's rules, once each; any other sync asks nothing of the rules.
TEST_F(AppNotificationsTest, PushRuleDefaultsArePutAtStartAndAfterARulesChangeOnce) {
    // The whole rule set as the server would hold it, with a single override rule whose actions
    // and switch can be chosen.
    const auto rulesWith = [](const QJsonArray &actions, bool enabled) {
        return QJsonObject{
            {"global",
             QJsonObject{{"override", QJsonArray{QJsonObject{{"rule_id", ".m.rule.member_event"},
                                                             {"actions", actions},
                                                             {"enabled", enabled},
                                                             {"default", true}}}}}}};
    };
    // Both values are contrary to what the app wants, so both have to be put. They are set before
    // the accounts start, to be there when the first sync asks.
    homeserver.setAccountData(alice, "m.push_rules", rulesWith({"notify"}, false));
    const QString prefix = "/_matrix/client/v3/pushrules/global/override/.m.rule.member_event/";
    // Reduces each request to what follows the rule's path, then its body. A put of the switch
    // reads as: enabled {"enabled":true}. The list is in the order of arrival, so two readings can
    // be compared as a whole.
    const auto pushRuleRequests = [&] {
        QStringList found;
        for (const testing::RecordedRequest &request :
             homeserver.server().requests("/_matrix/client/v3/pushrules/")) {
            found.append(
                request.decodedPath.mid(prefix.size()) + " " +
                QString::fromUtf8(QJsonDocument(request.json()).toJson(QJsonDocument::Compact)));
        }
        return found;
    };
    // Gives nothing until the client has rules with an override; the waits below then simply go
    // on.
    const auto memberEventRule = [&]() -> std::optional<PushRule> {
        const std::optional<PushRuleSet> rules = main->pushRules();
        if (!rules || !rules->override || rules->override->isEmpty()) {
            return std::nullopt;
        }
        return rules->override->first();
    };
    // A message synced after everything before it: what the rules' runs asked is in by then.
    int marks = 0;
    // The running number makes each text different, and the wait is for the exact event id, so an
    // earlier mark cannot end it.
    const auto syncAMessage = [&] {
        const QString id =
            homeserver.sendTextMessage(aliceRoom, bob, "mark " + QString::number(++marks));
        return processEventsUntil([&] {
            const auto last = main->getRoomById(aliceRoom)->lastEvent();
            return last && last->eventId == id;
        });
    };

    // The accounts scope is on screen: each account's services start with its first sync.
    controller->setShown(true);
    startWithBoth();
    ASSERT_TRUE(syncAMessage());
    const QStringList atStart{"actions {\"actions\":[]}", "enabled {\"enabled\":true}"};
    ASSERT_TRUE(processEventsUntil([&] { return pushRuleRequests().size() >= 2; }));
    // The server's rules come back in a sync of their own: as wanted now, nothing more is put.
    ASSERT_TRUE(processEventsUntil([&] {
        const std::optional<PushRule> rule = memberEventRule();
        return rule && rule->enabled && rule->actions.isEmpty();
    }));
    ASSERT_TRUE(syncAMessage());
    // The start's run and the first sync's rules may each put them (the sync can bring the
    // rules as they were before the start's puts): only the wanted values, each at least once.
    const QStringList settled = pushRuleRequests();
    // Repeats are allowed at this point but foreign values are not, so the two lists are compared
    // in both directions instead of for equality.
    for (const QString &request : settled) {
        EXPECT_TRUE(atStart.contains(request)) << request.toStdString();
    }
    for (const QString &wanted : atStart) {
        EXPECT_TRUE(settled.contains(wanted)) << wanted.toStdString();
    }
    ASSERT_TRUE(syncAMessage());
    EXPECT_EQ(pushRuleRequests(), settled) << "rules as wanted cause no request";

    // Turned off elsewhere: the sync of the change puts it back on, once.
    homeserver.setAccountData(alice, "m.push_rules", rulesWith({}, false));
    ASSERT_TRUE(processEventsUntil([&] { return pushRuleRequests().size() > settled.size(); }));
    ASSERT_TRUE(processEventsUntil([&] {
        const std::optional<PushRule> rule = memberEventRule();
        return rule && rule->enabled;
    }));
    // A full sync later a second put would have come in, so the comparison below also proves
    // "once".
    ASSERT_TRUE(syncAMessage());
    EXPECT_EQ(pushRuleRequests(), settled + QStringList{"enabled {\"enabled\":true}"});

    // A sync without the rules asks nothing of them.
    const QStringList before = pushRuleRequests();
    ASSERT_TRUE(syncAMessage());
    ASSERT_TRUE(syncAMessage());
    EXPECT_EQ(pushRuleRequests(), before);
}

// Calls only from contacts: a ring from Bob, no contact, raises nothing; it is declined once
// and kept in the privacy history, so it is not declined again when it comes back.
TEST_F(AppNotificationsTest, ARingFromABlockedCallerIsDeclinedOnceAndRecorded) {
    // Set before the accounts start. The wait further down makes sure the client has the setting
    // before the ring is handled; otherwise the ring would be judged by the defaults.
    homeserver.setAccountData(alice, QStringLiteral("com.zavivari.privacy"),
                              QJsonObject{{"calls", "contacts"}, {"messages", "everyone"}});
    startWithBoth();
    ASSERT_TRUE(processEventsUntil(
        [&] { return main->accountData().contains(QStringLiteral("com.zavivari.privacy")); }));
    const std::shared_ptr<Room> room = main->getRoomById(directRoom);
    const QJsonObject member{{"focus_active", QJsonObject{{"type", "livekit"}}},
                             {"expires", 3600000},
                             {"created_at", clock->now().toMSecsSinceEpoch()},
                             {"com.zavivari.call.session_id", "$blocked"}};
    // A call does run, with the same session id as the ring, so the ring is not kept quiet merely
    // because there is no call behind it.
    room->storeStateEvent(Event(member, "org.matrix.msc3401.call.member", "$mBlocked", bob,
                                clock->now(), room.get(), EventStatus::synced, std::nullopt,
                                "_" + bob + "_DEVICE"));
    const Event ring(QJsonObject{{"notification_type", "ring"},
                                 {"sender_ts", clock->now().toMSecsSinceEpoch()},
                                 {"lifetime", 30000},
                                 {"m.mentions", QJsonObject{{"room", true}}},
                                 {"com.zavivari.call.session_id", "$blocked"}},
                     "org.matrix.msc4075.rtc.notification", "$blocked", bob, clock->now(),
                     room.get(), EventStatus::synced);
    // Counts the requests under this path; each read asks the server's record again, so it can be
    // used before and after a step.
    const auto declines = [&] {
        return homeserver.server()
            .requests("/_matrix/client/v3/rooms/" + directRoom + "/send/com.zavivari.call.decline/")
            .size();
    };
    const auto historySaves = [&] {
        return homeserver.server()
            .requests("/_matrix/client/v3/user/" + alice +
                      "/account_data/com.zavivari.privacy_history")
            .size();
    };

    // The task may end before the decline has reached the server, so the decline is waited for
    // separately.
    await(notifications->showEventNotification(*main, ring));
    EXPECT_TRUE(notifier.shows.isEmpty()) << "a blocked call raises nothing";
    ASSERT_TRUE(processEventsUntil([&] { return declines() == 1; }));
    const QList<testing::RecordedRequest> sent = homeserver.server().requests(
        "/_matrix/client/v3/rooms/" + directRoom + "/send/com.zavivari.call.decline/");
    EXPECT_EQ(sent.first().json(),
              (QJsonObject{{"m.relates_to",
                            QJsonObject{{"rel_type", "m.reference"}, {"event_id", "$blocked"}}}}));
    // Checked without a wait of its own: by the time the decline has arrived, the save must be
    // there as well.
    ASSERT_EQ(historySaves(), 1);
    const QList<testing::RecordedRequest> saves = homeserver.server().requests(
        "/_matrix/client/v3/user/" + alice + "/account_data/com.zavivari.privacy_history");
    // An entry in the history is room id and ring event id with a slash between, which is how a
    // ring that comes back is recognised.
    EXPECT_EQ(saves.first().json().value("blocked_calls").toArray(),
              QJsonArray::fromStringList({directRoom + "/$blocked"}));
    EXPECT_FALSE(notifications->rings().isRinging(*main, ring));

    // The same ring again, as after a later sync: still silent, and neither count may grow.
    await(notifications->showEventNotification(*main, ring));
    EXPECT_TRUE(notifier.shows.isEmpty());
    EXPECT_EQ(declines(), 1) << "declined once";
    EXPECT_EQ(historySaves(), 1);
}

// Messages only from contacts: Bob, no contact, writes in his direct chat with Alice; the
// chat neither notifies nor counts as unread. Under "everyone" the same chat does both.
TEST_F(AppNotificationsTest, UnderContactsOnlyAStrangersChatIsSilentAndUncounted) {
    // Without this the room's count could stay at 0, and an unread chat count of 0 would prove
    // nothing about the setting.
    homeserver.setCountsUnread(true);
    homeserver.setAccountData(alice, QStringLiteral("com.zavivari.privacy"),
                              QJsonObject{{"calls", "everyone"}, {"messages", "contacts"}});
    startWithBoth();
    controller->setActiveClient(second);
    ASSERT_TRUE(processEventsUntil(
        [&] { return main->accountData().contains(QStringLiteral("com.zavivari.privacy")); }));
    const QString sent = homeserver.sendTextMessage(directRoom, bob, "are you there?");
    // Waits for the room's own count to rise: the server does count the message, and it is the
    // controller that leaves the chat out.
    ASSERT_TRUE(processEventsUntil([&] {
        const auto room = main->getRoomById(directRoom);
        return room && room->lastEvent() && room->lastEvent()->eventId == sent &&
               room->notificationCount() > 0;
    }));
    EXPECT_EQ(controller->unreadChatCount(*main), 0);
    await(notifications->showEventNotification(*main, message(*main, directRoom, "$1", "hi")));
    EXPECT_TRUE(notifier.shows.isEmpty());

    // Applied to the client directly, without the server. The same unread message now counts, so
    // the setting is looked at on each reading and not when the message arrives.
    main->applyAccountData(
        BasicEvent(QStringLiteral("com.zavivari.privacy"), QJsonObject{{"messages", "everyone"}}));
    EXPECT_EQ(controller->unreadChatCount(*main), 1);
    await(notifications->showEventNotification(*main, message(*main, directRoom, "$2", "hi")));
    EXPECT_EQ(notifier.shows.size(), 1);
}

// Fills in the clients and leaves the other fields at their defaults; a test that needs another
// value sets it on the result.
NotificationResponseContext contextOf(QList<std::shared_ptr<Client>> clients) {
    NotificationResponseContext context;
    context.clients = std::move(clients);
    return context;
}

// The type stays at its default, which is handled as a tap on the notification itself.
NotificationResponse tap(const QString &payload) {
    NotificationResponse response;
    response.payload = payload;
    return response;
}

// A response from one of the notification's buttons. Input is the text typed for a reply; left
// out, it is absent, which differs from a text that is empty.
NotificationResponse action(const QString &payload, const QString &id,
                            std::optional<QString> input = std::nullopt) {
    NotificationResponse response;
    response.type = NotificationResponseType::selectedNotificationAction;
    response.payload = payload;
    response.actionId = id;
    response.input = std::move(input);
    return response;
}

TEST_F(AppNotificationsTest, ATapOpensTheChatOfItsAccountAtAMention) {
    startWithBoth();
    const QString plain = homeserver.sendTextMessage(annRoom, bob, "hello");
    const QString mention =
        homeserver.appendEvent(annRoom, bob, "m.room.message",
                               {{"msgtype", "m.text"},
                                {"body", "Ann?"},
                                {"m.mentions", QJsonObject{{"user_ids", QJsonArray{ann}}}}});
    // Both messages must have arrived, as the mention is recognised from the event in the room;
    // the payload carries nothing but its id.
    ASSERT_TRUE(processEventsUntil([&] {
        const auto room = second->getRoomById(annRoom);
        return room->lastEvent() && room->lastEvent()->eventId == mention;
    }));
    // The client name is encoded for the query: the space becomes %20 and the brackets %5B and
    // %5D.
    const QString location = "/rooms/" + annRoom + "?client=ZaviVari%20%5B2%5D";

    await(notifications->onNotificationResponse(tap(secondName + "|" + annRoom + "|" + plain)));
    EXPECT_EQ(controller->activeClientName(), secondName);
    EXPECT_EQ(router->location(), location);

    // Back to Alice's account, so that the second tap has to switch again and is not helped by the
    // first.
    controller->setActiveClient(main);
    await(notifications->onNotificationResponse(tap(secondName + "|" + annRoom + "|" + mention)));
    EXPECT_EQ(controller->activeClientName(), secondName);
    // A mention adds the event to the route, so the chat opens at it; the plain message above gave
    // the route without it.
    EXPECT_EQ(router->location(), location + "&event=" + QUrl::toPercentEncoding(mention));
    // The account's summary notification goes.
    EXPECT_TRUE(notifier.cancels.contains(notificationIdOf(secondName)));
}

// Every response but a declined call brings the main window up through the desktop runner.
TEST_F(AppNotificationsTest, AResponseAsksTheRunnerForTheMainWindowUnlessItDeclinesACall) {
    startWithBoth();
    // A message the server knows, so that markAsRead has a real event to point to.
    const QString last = homeserver.sendTextMessage(aliceRoom, bob, "ping");
    ASSERT_TRUE(processEventsUntil([&] {
        return main->getRoomById(aliceRoom)->lastEvent() &&
               main->getRoomById(aliceRoom)->lastEvent()->eventId == last;
    }));
    const QString payload = "main|" + aliceRoom + "|" + last;
    const struct {
        const char *what;
        NotificationResponse response;
        qsizetype windowAsks;
    } cases[] = {
        {"tap", tap(payload), 1},
        {"open", action(payload, "open"), 1},
        {"markAsRead", action(payload, "markAsRead"), 1},
        {"declineCall", action(payload, "declineCall"), 0},
    };
    for (const auto &c : cases) {
        // Cleared for each row, so the calls of the row before do not count.
        runner.calls.clear();
        await(notifications->onNotificationResponse(c.response));
        EXPECT_EQ(runner.callsOf("showWindow").size(), c.windowAsks) << c.what;
    }
}

// "enterCall" on a ring that is no longer registered joins the room's running call, and starts
// no call where none runs.
TEST_F(AppNotificationsTest, EnterCallOnAnEndedRingJoinsOnlyARunningCall) {
    startWithBoth();
    QStringList started;
    // Stands in for starting a call: it records the room and begins nothing.
    notifications->setStartCall(
        [&started](Client &, const QString &roomId, CallIntent) { started.append(roomId); });
    // This ring was never handed to the notifications, so their rings know nothing of it, as after
    // a ring that is over.
    const NotificationResponse enter = action("main|" + aliceRoom + "|$endedRing", "enterCall");
    await(notifications->onNotificationResponse(enter));
    EXPECT_TRUE(started.isEmpty()) << "no call runs in the room";

    const std::shared_ptr<Room> room = main->getRoomById(aliceRoom);
    const QJsonObject member{{"focus_active", QJsonObject{{"type", "livekit"}}},
                             {"expires", 3600000},
                             {"created_at", clock->now().toMSecsSinceEpoch()},
                             {"com.zavivari.call.session_id", "running"}};
    // Now a call runs in the room. Its session id is not that of the ring, so the very same
    // response finds the call by its room.
    room->storeStateEvent(Event(member, "org.matrix.msc3401.call.member", "$member", bob,
                                clock->now(), room.get(), EventStatus::synced, std::nullopt,
                                "_" + bob + "_DEVICE"));
    await(notifications->onNotificationResponse(enter));
    EXPECT_EQ(started, QStringList{aliceRoom});
}

// An invitation is answered from the chat list: a tap on its notification makes the invited
// account the active one and shows that account's chat list, where the invitation waits.
TEST_F(AppNotificationsTest, ATapOnAnInvitationShowsTheInvitedAccountsChats) {
    startWithBoth();
    // What the client announces, handed to the notifications as the accounts controller does.
    std::optional<Event> announced;
    auto listening = second->onNotification.listen(second.get(), [&](const Event &event) {
        // The client may announce other events too; the invitation is a change of membership.
        if (event.type == eventType::roomMember) {
            announced = event;
        }
    });
    // Made without Ann and followed by a separate invite, so the invitation comes while the
    // listener is already in place.
    const QString party = homeserver.createRoom(bob, {}, "Party");
    homeserver.invite(party, bob, ann);
    ASSERT_TRUE(processEventsUntil([&] { return announced.has_value(); }));
    ASSERT_EQ(second->getRoomById(party)->membership(), Membership::invite);
    await(notifications->showEventNotification(*second, *announced));
    std::optional<DesktopNotification> shown;
    // Found by its room and not by its position, since the notifier records whatever else was
    // shown in between.
    for (const DesktopNotification &n : std::as_const(notifier.shows)) {
        if (NotificationPayload::parse(n.payload).roomId == party) {
            shown = n;
        }
    }
    ASSERT_TRUE(shown);
    EXPECT_EQ(NotificationPayload::parse(shown->payload).clientName, secondName);
    ASSERT_EQ(controller->activeClientName(), "main");

    await(notifications->onNotificationResponse(tap(shown->payload)));
    // The chat list and not the room itself: Ann is not a member yet, and the route carries her
    // account so that the right list opens.
    EXPECT_EQ(router->location(), "/rooms?client=ZaviVari%20%5B2%5D");
    EXPECT_EQ(controller->activeClientName(), secondName);
    // The invitation is still there to be answered.
    EXPECT_EQ(second->getRoomById(party)->membership(), Membership::invite);
}

TEST_F(AppNotificationsTest, ActionsMuteMarkReadAndReplyAsTheServerSees) {
    startWithBoth();
    const QString last = homeserver.sendTextMessage(aliceRoom, bob, "ping");
    ASSERT_TRUE(processEventsUntil([&] {
        return main->getRoomById(aliceRoom)->lastEvent() &&
               main->getRoomById(aliceRoom)->lastEvent()->eventId == last;
    }));
    QList<QJsonObject> pushRulePuts;
    // Takes over the answer for push rule puts in order to record them; the client gets an empty
    // object as success.
    homeserver.server().route("PUT", "/_matrix/client/v3/pushrules/global/{kind}/{ruleId}",
                              [&](const testing::RecordedRequest &request) {
                                  pushRulePuts.append(QJsonObject{{"path", request.decodedPath},
                                                                  {"body", request.json()}});
                                  return testing::ScriptedResponse::json(QJsonObject());
                              });
    const QString payload = "main|" + aliceRoom + "|" + last;

    // Called directly with a context of its own, so neither controller nor router takes part and
    // the requests are the action's work alone.
    await(handleNotificationResponse(action(payload, "mute"), contextOf({main})));
    ASSERT_EQ(pushRulePuts.size(), 1);
    EXPECT_EQ(pushRulePuts[0]["path"].toString(),
              "/_matrix/client/v3/pushrules/global/room/" + aliceRoom);

    NotificationResponseContext privateReceipts = contextOf({main});
    // With public receipts off, the read marker still goes to the server but as a private one. The
    // body must then lack m.read, which others in the room would see.
    privateReceipts.publicReadReceipts = false;
    await(handleNotificationResponse(action(payload, "markAsRead"), privateReceipts));
    const QList<testing::RecordedRequest> markers =
        homeserver.server().requests("/_matrix/client/v3/rooms/" + aliceRoom + "/read_markers");
    ASSERT_EQ(markers.size(), 1);
    const QJsonObject body = markers[0].json();
    EXPECT_EQ(body.value("m.fully_read").toString(), last);
    EXPECT_EQ(body.value("m.read.private").toString(), last);
    EXPECT_FALSE(body.contains("m.read"));

    // The prefix may match sends from before, so the replies are counted from here.
    const int sendsBefore =
        int(homeserver.server().requests("/_matrix/client/v3/rooms/" + aliceRoom + "/send").size());
    // The input is present but holds an empty text, and the action has to throw. That it sends
    // nothing is shown by the count below, which grows by 1 for the good reply alone.
    EXPECT_THROW(
        await(handleNotificationResponse(action(payload, "reply", QString()), contextOf({main}))),
        Exception);
    await(handleNotificationResponse(action(payload, "reply", "on my way"), contextOf({main})));
    const QList<testing::RecordedRequest> sends =
        homeserver.server().requests("/_matrix/client/v3/rooms/" + aliceRoom + "/send");
    ASSERT_EQ(sends.size(), sendsBefore + 1);
    EXPECT_EQ(sends.last().json().value("body").toString(), "on my way");
}

TEST_F(AppNotificationsTest, ActionsWithoutWhatTheyNeedFailWithTheirReason) {
    startWithBoth();
    struct Case {
        const char *name;
        NotificationResponse response;
        QString failure;
    };
    // Each row lacks one thing the action needs: a known action id, the third part of the payload,
    // or a room one of the clients knows. A payload of two parts counts as no payload at all.
    const Case cases[] = {
        {"unknown action", action("main|" + aliceRoom + "|$e", "archive"),
         "Selected notification with action but no action ID"},
        {"two-part payload", action("main|" + aliceRoom, "mute"),
         "Selected notification with action but no payload"},
        {"unknown room", action("main|!gone:localhost|$e", "mute"),
         "Selected notification with action but unknown room !gone:localhost"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            await(handleNotificationResponse(c.response, contextOf({main, second})));
            // Reached only if the call returned normally, which is the failure here.
            ADD_FAILURE() << "no failure";
        } catch (const Exception &e) {
            EXPECT_EQ(QString::fromUtf8(e.what()), c.failure);
        }
    }
}

// Runs the background entry on a thread of its own, as the notification service would.
class BackgroundWorker {
public:
    BackgroundWorker() {
        thread_.start();
        // Calls queued to this object run on the thread it belongs to; without the move they would
        // run on the test's own thread.
        context_.moveToThread(&thread_);
    }
    ~BackgroundWorker() {
        // Stops the event loop and waits for the thread to end, so the members are not destroyed
        // while it still uses them.
        thread_.quit();
        thread_.wait();
    }
    void run(NotificationResponse response, BackgroundNotificationServices services) {
        // Response and services are copied into the queued call, because run() has returned by the
        // time it is carried out.
        QMetaObject::invokeMethod(
            &context_, [this, response, services] { runDetached(runCatching(response, services)); },
            Qt::QueuedConnection);
    }
    QString failure() {
        QMutexLocker lock(&mutex_);
        return failure_;
    }
    bool finished() {
        QMutexLocker lock(&mutex_);
        return finished_;
    }

private:
    // Takes its arguments by value, as they must last across the co_await. The task runs detached
    // with nobody waiting for its result, so an exception is caught here and kept as text.
    QCoro::Task<void> runCatching(NotificationResponse response,
                                  BackgroundNotificationServices services) {
        QString failure;
        try {
            co_await notificationTapBackground(std::move(response), std::move(services));
        } catch (const std::exception &e) {
            failure = QString::fromUtf8(e.what());
        }
        // Taken after the co_await, so the mutex is not held while the coroutine is suspended.
        // Text and flag change under one lock, so whoever sees finished also gets the right
        // failure.
        QMutexLocker lock(&mutex_);
        failure_ = failure;
        finished_ = true;
    }

    QThread thread_;
    QObject context_;
    QMutex mutex_;
    QString failure_;
    bool finished_ = false;
};

TEST_F(AppNotificationsTest, ABackgroundResponseWhileTheAppRunsIsHandledByTheApp) {
    startWithBoth();
    const QString plain = homeserver.sendTextMessage(annRoom, bob, "hello");
    ASSERT_TRUE(processEventsUntil([&] {
        return second->getRoomById(annRoom)->lastEvent() &&
               second->getRoomById(annRoom)->lastEvent()->eventId == plain;
    }));
    // This registers the main port, by which the background entry finds that the app is running
    // and hands the response over to it.
    await(notifications->initDesktopNotifications());
    ASSERT_TRUE(NotificationPorts::instance().has(NotificationPorts::mainPort));
    // Atomic, as it would be raised on the worker's thread and is read on this one.
    std::atomic<int> temporaryClients = 0;
    BackgroundNotificationServices services;
    services.createClient = [&](std::optional<QString>) -> QCoro::Task<std::shared_ptr<Client>> {
        ++temporaryClients;
        co_return std::shared_ptr<Client>();
    };
    BackgroundWorker worker;
    worker.run(tap(secondName + "|" + annRoom + "|" + plain), services);
    // Room ids begin with "!", so this waits for a chat to open and is not satisfied by the chat
    // list.
    ASSERT_TRUE(processEventsUntil([&] { return router->location().startsWith("/rooms/!"); }));
    EXPECT_EQ(controller->activeClientName(), secondName);
    ASSERT_TRUE(processEventsUntil([&] { return worker.finished(); }));
    EXPECT_EQ(worker.failure(), "");
    // The app dealt with the response through its own client; a second one beside it would open
    // the same account twice.
    EXPECT_EQ(temporaryClients, 0);
}

TEST_F(AppNotificationsTest, WithoutTheAppATemporaryClientRepliesNeverSyncsAndCloses) {
    // The account as the app left it: signed in, its store closed.
    {
        std::shared_ptr<Client> stored = await(createMatrixClient("stored", environment));
        testing::signInAt(homeserver, *stored, alice);
        ASSERT_TRUE(processEventsUntil([&] { return stored->getRoomById(aliceRoom) != nullptr; }));
        await(stored->dispose());
    }
    // No main port, so there is no app to hand the response to, and the background entry has to
    // make a client itself.
    ASSERT_FALSE(NotificationPorts::instance().has(NotificationPorts::mainPort));
    // The account has synced while signing in above, so the check below is for no further sync and
    // not for none at all.
    const int syncsBefore = int(homeserver.server().requests("/_matrix/client/v3/sync").size());
    ClientFactoryEnvironment workerEnvironment = environment;
    // Nobody advances the fixture's clock while the worker runs; with the system clock the
    // temporary client's waits pass by themselves.
    workerEnvironment.clock = Clock::system();
    std::shared_ptr<Client> temporary;
    std::atomic<bool> done = false;
    BackgroundNotificationServices services;
    services.createClient =
        [&](std::optional<QString> name) -> QCoro::Task<std::shared_ptr<Client>> {
        std::shared_ptr<Client> client =
            co_await createMatrixClient(name.value_or("stored"), workerEnvironment);
        // Kept beyond the background entry's own use, so the test can see afterwards whether it
        // was stopped and its database closed.
        temporary = client;
        co_return client;
    };
    services.onDone = [&] { done = true; };
    BackgroundWorker worker;
    // The event part is empty but its separator is there, so the payload still has three parts; a
    // reply needs the account and the room.
    worker.run(action("stored|" + aliceRoom + "|", "reply", "from the toast"), services);
    // Waits for both signs, as onDone and the end of the worker's coroutine are separate events,
    // and gives them more time than the other waits.
    ASSERT_TRUE(processEventsUntil([&] { return worker.finished() && done; }, 20000));
    EXPECT_EQ(worker.failure(), "");
    const QList<QJsonObject> events = homeserver.roomEvents(aliceRoom);
    EXPECT_EQ(events.last().value("content").toObject().value("body").toString(), "from the toast");
    EXPECT_EQ(int(homeserver.server().requests("/_matrix/client/v3/sync").size()), syncsBefore);
    ASSERT_TRUE(temporary);
    EXPECT_TRUE(temporary->isStopped());
    EXPECT_FALSE(NotificationPorts::instance().has(NotificationPorts::pushPort));
    // Its store was closed, not left open beside the app's.
    try {
        // A query serves as the probe: a closed connection answers it with an exception, and an
        // answer means that the store is still open.
        await(temporary->database().database().query("SELECT 1"));
        ADD_FAILURE() << "the temporary client's database is still open";
    } catch (const Exception &e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), "The database connection is not open.");
    }
}

TEST_F(AppNotificationsTest, ABackgroundResponseForAnAccountNotSignedInFailsAndStillEnds) {
    std::atomic<bool> done = false;
    ClientFactoryEnvironment workerEnvironment = environment;
    workerEnvironment.clock = Clock::system();
    BackgroundNotificationServices services;
    services.createClient =
        [&](std::optional<QString> name) -> QCoro::Task<std::shared_ptr<Client>> {
        // A client does come back for this name, but no account was ever signed in to it, so the
        // failure has to come from the check of the login.
        co_return co_await createMatrixClient(name.value_or("nobody"), workerEnvironment);
    };
    // Must be called after a failure too, or whoever waits for the end of the background work
    // would wait for good.
    services.onDone = [&] { done = true; };
    BackgroundWorker worker;
    worker.run(action("nobody|!r:localhost|$e", "mute"), services);
    ASSERT_TRUE(processEventsUntil([&] { return worker.finished() && done; }, 20000));
    EXPECT_EQ(worker.failure(), "Notification tab in background but not logged in!");
}

// After the holder's app answered an unlock request, the holder reads for three seconds whose
// old messages it opened: the requester's display name, else the user id; never the device.
TEST_F(AppNotificationsTest, TheKeyHoldersNoticeNamesWhoseOldMessagesWereUnlocked) {
    const QString carol = QStringLiteral("@carol:localhost");
    // Carol has no display name, which leads to the row where the notice falls back to her user
    // id.
    homeserver.addUser(testing::FakeUser{carol, "pw", {}, {}});
    CryptoIdentityCoordinator coordinator(std::make_shared<InMemoryCredentialStore>(), nullptr);
    KeyEscrowServices escrow(coordinator, std::make_shared<InMemoryCredentialStore>());
    // Handed over before the accounts start, since their escrow services are made in the course of
    // that start.
    notifications->setKeyEscrow(&escrow);
    // The escrow runs for accounts with end-to-end encryption only.
    environment.createEncryption = encryptionFactory(environment.database.credentialStore);
    startWithBoth();
    KeyEscrowService *service = escrow.find(*main);
    ASSERT_NE(service, nullptr);
    // The callback has to be set by now; calling an empty one further down would throw.
    ASSERT_TRUE(service->noticeCallback());
    QList<std::pair<QString, int>> shown;
    // The notice comes out as a signal of the controller, so text and duration can be read without
    // a window.
    QObject::connect(controller.get(), &ClientsController::messageBarShown,
                     [&](const QString &text, int durationMs) {
                         shown.append({text, durationMs});
                     });

    struct Case {
        Language language;
        QString requester;
        QString expected;
    };
    const QList<Case> cases{
        {Language::english, bob, QStringLiteral("Unlocked old messages for Bob on a new device")},
        {Language::thai, bob, QStringLiteral("เปิดข้อความเก่าให้ Bob บนเครื่องใหม่แล้ว")},
        {Language::english, carol,
         QStringLiteral("Unlocked old messages for @carol:localhost on a new device")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        // The language holds for this row and ends with it, so the text has to be chosen when the
        // notice is raised and not when the callback was set up.
        testing::LanguageScope language(c.language);
        shown.clear();
        // Called as the service would after answering a request. The device name is passed along
        // here to show that it does not get into the text.
        service->noticeCallback()(c.requester, QStringLiteral("Office laptop"));
        ASSERT_TRUE(processEventsUntil([&] { return !shown.isEmpty(); }));
        EXPECT_EQ(shown.first().first, c.expected);
        EXPECT_EQ(shown.first().second, 3000);
        EXPECT_FALSE(shown.first().first.contains(QStringLiteral("Office laptop")));
    }
    // The escrow is a local: the notifications let go of it first, then both services are ended
    // while their clients still exist.
    notifications->setKeyEscrow(nullptr);
    escrow.dispose(*main);
    escrow.dispose(*second);
}

// Ending the accounts ends the key escrow of each: both services are disposed and leave the
// registry; an account without end-to-end encryption never had one, so nothing is disposed.
TEST_F(AppNotificationsTest, DisposingTheAccountsDisposesEachKeyEscrowService) {
    CryptoIdentityCoordinator coordinator(std::make_shared<InMemoryCredentialStore>(), nullptr);
    KeyEscrowServices escrow(coordinator, std::make_shared<InMemoryCredentialStore>());
    notifications->setKeyEscrow(&escrow);
    // Made before encryption is set up in the environment, so this account has none, although it
    // starts together with the other two.
    const std::shared_ptr<Client> plain = addClient("plain", bob, directRoom);
    environment.createEncryption = encryptionFactory(environment.database.credentialStore);
    startWithBoth();
    // A QPointer turns null when its object is deleted, which lets the test tell a service that is
    // disposed from one that is gone.
    const QPointer<KeyEscrowService> mainService = escrow.find(*main);
    const QPointer<KeyEscrowService> secondService = escrow.find(*second);
    ASSERT_TRUE(mainService);
    ASSERT_TRUE(secondService);
    ASSERT_EQ(escrow.find(*plain), nullptr);
    int told = 0;
    // Connected after the services were made, so their creation is not counted.
    QObject::connect(&escrow, &KeyEscrowServices::changed, [&] { ++told; });

    await(controller->dispose());
    // The registry no longer gives them out, although the objects are still there, as the checks
    // below show.
    EXPECT_EQ(escrow.find(*main), nullptr);
    EXPECT_EQ(escrow.find(*second), nullptr);
    EXPECT_EQ(escrow.find(*plain), nullptr);
    ASSERT_TRUE(mainService) << "kept while its client is there";
    ASSERT_TRUE(secondService);
    EXPECT_TRUE(mainService->disposed());
    EXPECT_TRUE(secondService->disposed());
    // Two and not three: ending the account without encryption changes nothing in the registry and
    // sends no signal.
    EXPECT_EQ(told, 2) << "one per disposed service";
    notifications->setKeyEscrow(nullptr);
}

} // namespace
} // namespace zv
