/*
 * Drives a chat page against a test homeserver where Bob makes the rooms and the signed-in user is
 * a plain member. A room's state travels from the homeserver through the client's sync to the
 * page, where the tests read canSend and writeRefusal. Because that path is asynchronous, the
 * tests append events first, wait until the client holds the last one, and then open the page. One
 * test instead changes the levels under an open page and waits for the page itself to follow.
 */
#include "client/client.h"
#include "pages/chat/chat_page_test_fixture.h"
#include "room/room.h"
#include "support/signal_recorder.h"

#include <QJsonObject>

#include <gtest/gtest.h>

namespace zv::testing {
namespace {

const QString bob = QStringLiteral("@bob:localhost");

// Whether the page lets the user write, and why not, in rooms a colleague made the way a
// real homeserver makes them.
class ChatPageWritingTest : public ChatPageFixture {
protected:
    // Bob's room with Alice in it at level 0, then Bob's state events on top.
    QString colleagueRoom(const QString &name,
                          const QList<std::pair<QString, QJsonObject>> &state) {
        homeserver.addUser(bob, QStringLiteral("pw"), QStringLiteral("Bob"));
        homeserver.setPrivateChatPowerLevels(true);
        const QString id = homeserver.createRoom(bob, {sync.ownUserId()}, name);
        for (const auto &[type, content] : state) {
            homeserver.appendEvent(id, bob, type, content, QString());
        }
        // This message is a marker. It is sent after the state events, so once the client reports
        // it as the room's last event, the state before it has arrived too.
        const QString last = homeserver.sendTextMessage(id, bob, QStringLiteral("welcome"));
        // EXPECT, not ASSERT: a fatal assertion returns without a value, which does not compile in
        // a function that returns a QString. After a timeout the id is therefore still returned
        // and the calling test runs on.
        EXPECT_TRUE(settle([&] {
            const std::shared_ptr<Room> room = client->getRoomById(id);
            // The room is null until the sync has brought it, and it may exist before it has a
            // last event, so both are checked on each poll.
            return room && room->lastEvent() && room->lastEvent()->eventId == last;
        }));
        return id;
    }

    // The room's levels with some keys changed.
    QJsonObject powerLevelsWith(const QString &room, const QJsonObject &changes) {
        // A new state event replaces the old content as a whole, so the change starts from the
        // room's current levels. Sending only the changed keys would drop the others.
        QJsonObject content = homeserver.stateEvent(room, QStringLiteral("m.room.power_levels"))
                                  ->value(QStringLiteral("content"))
                                  .toObject();
        for (auto it = changes.begin(); it != changes.end(); ++it) {
            // Replaces whole top-level keys without merging: a change to "events" discards the
            // entries that object had before.
            content.insert(it.key(), it.value());
        }
        return content;
    }
};

TEST_F(ChatPageWritingTest, AMemberAtLevelZeroWritesWhereMessagesNeedNoLevel) {
    const QString id = colleagueRoom(QStringLiteral("Team"), {});
    openPage(id);
    EXPECT_TRUE(page->canSend()) << "events_default 0 lets every member write";
    EXPECT_TRUE(page->writeRefusal().isEmpty());

    page->composer().setValue(QStringLiteral("hello team"));
    await(page->sendNow());
    EXPECT_TRUE(settle([&] {
        const QList<QJsonObject> contents = sentContents();
        return !contents.isEmpty() &&
               contents.last().value(QStringLiteral("body")) == QStringLiteral("hello team");
    })) << "the server got the message";
}

TEST_F(ChatPageWritingTest, TheReasonTakesTheComposersPlace) {
    struct Case {
        const char *name;
        QJsonObject changes;
        bool canSend;
        QString refusal;
    };
    const QString onlyAdmins = QStringLiteral("Only admins can post in this chat");
    const QString eventsDefault = QStringLiteral("events_default");
    const QString events = QStringLiteral("events");
    // The user's level must reach what m.room.message needs, and an entry in "events" beats
    // events_default. In the second case 0 meets the named 0 although the default is 50; in the
    // third 0 fails the named 50 although the default is 0. In the last, users_default lifts the
    // user to 50, which equals the need and is enough.
    const Case cases[] = {
        {"messages need an admin", {{eventsDefault, 50}}, false, onlyAdmins},
        {"messages named at 0 while the default needs 50",
         {{eventsDefault, 50}, {events, QJsonObject{{QStringLiteral("m.room.message"), 0}}}},
         true,
         QString()},
        {"messages named at 50 while the default is 0",
         {{events, QJsonObject{{QStringLiteral("m.room.message"), 50}}}},
         false,
         onlyAdmins},
        {"the own level raised to the need",
         {{eventsDefault, 50}, {QStringLiteral("users_default"), 50}},
         true,
         QString()},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString id = colleagueRoom(QStringLiteral("Room %1").arg(++n), {});
        // The levels cannot go through colleagueRoom's state list, because powerLevelsWith reads
        // them from a room that must already exist.
        homeserver.appendEvent(id, bob, QStringLiteral("m.room.power_levels"),
                               powerLevelsWith(id, c.changes), QString());
        // A second marker is needed since "welcome" came before the new levels. Without this wait
        // the page could open on the old ones, and the cases that expect a refusal would fail.
        const QString last = homeserver.sendTextMessage(id, bob, QStringLiteral("rules set"));
        ASSERT_TRUE(settle([&] {
            const std::shared_ptr<Room> room = client->getRoomById(id);
            return room && room->lastEvent() && room->lastEvent()->eventId == last;
        }));
        openPage(id);
        EXPECT_EQ(page->canSend(), c.canSend);
        EXPECT_EQ(page->writeRefusal(), c.refusal);
        closePage();
    }
}

TEST_F(ChatPageWritingTest, EachRefusalSaysWhy) {
    struct Case {
        const char *name;
        QList<std::pair<QString, QJsonObject>> state;
        QString refusal;
    };
    const Case cases[] = {
        {"an encrypted room before this device has encryption",
         {{QStringLiteral("m.room.encryption"),
           QJsonObject{{QStringLiteral("algorithm"), QStringLiteral("m.megolm.v1.aes-sha2")}}}},
         QStringLiteral("Encryption is not ready on this device yet, so you cannot write in this "
                        "chat")},
        {"a replaced room",
         {{QStringLiteral("m.room.tombstone"),
           QJsonObject{{QStringLiteral("body"), QStringLiteral("moved")},
                       {QStringLiteral("replacement_room"), QStringLiteral("!new:localhost")}}}},
         QStringLiteral("This chat has been replaced and takes no more messages")},
    };
    ASSERT_FALSE(client->encryptionEnabled()) << "the test's client has no Olm account";
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        openPage(colleagueRoom(QStringLiteral("Room %1").arg(++n), c.state));
        // Neither case touches the power levels, so the refusal comes from the encryption or
        // tombstone state alone.
        EXPECT_FALSE(page->canSend());
        EXPECT_EQ(page->writeRefusal(), c.refusal);
        closePage();
    }
}

TEST_F(ChatPageWritingTest, APowerChangeWhileThePageIsOpenMovesTheComposerAndTheReason) {
    const QString id = colleagueRoom(QStringLiteral("Team"), {});
    openPage(id);
    ASSERT_TRUE(page->canSend());
    // Recording starts after the page has opened, so signals from opening do not count, and before
    // the levels change, so the announcement cannot be missed.
    const auto announced = recordSignal(page.get(), &ChatPageController::roomChanged);
    homeserver.appendEvent(id, bob, QStringLiteral("m.room.power_levels"),
                           powerLevelsWith(id, {{QStringLiteral("events_default"), 50}}),
                           QString());
    ASSERT_TRUE(settle([&] { return !page->canSend(); }));
    EXPECT_EQ(page->writeRefusal(), QStringLiteral("Only admins can post in this chat"));
    // The view hears of it (the page tells after the timeline's update, which may come a
    // moment after the room's state).
    EXPECT_TRUE(settle([&] { return !announced->isEmpty(); }));
}

} // namespace
} // namespace zv::testing
