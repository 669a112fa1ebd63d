#include "client/hidden_events.h"
#include "pages/chat/chat_page_test_fixture.h"
#include "pages/chat/chat_read_state.h"
#include "pages/chat_list/chat_unread_badge.h"
#include "room/room.h"

#include <QJsonArray>

#include <functional>
#include <gtest/gtest.h>

namespace zv::testing {
namespace {

const QString bob = QStringLiteral("@bob:localhost");

class ChatReadStateTest : public ChatPageFixture {
protected:
    bool dotOf(const QString &roomId) const {
        const std::shared_ptr<Room> room = client->getRoomById(roomId);
        return room && chatUnreadBadgeOf(*room).dot;
    }

    QList<RecordedRequest> readMarkers(const QString &roomId) const {
        return requests(roomId + QStringLiteral("/read_markers"), "POST");
    }
};

// Alice has read Bob's message; then comes what the case adds. Only a message of someone else
// that the chat shows can be unread: the chat list's dot and the chat page's read marker
// follow the same rule. Opening the chat marks what is unread and nothing else; once the
// server reports the receipt the dot goes, and a newer message of Bob brings it back.
TEST_F(ChatReadStateTest, OnlyAMessageTheChatShowsIsUnreadAfterTheReceipt) {
    struct Case {
        const char *name;
        std::function<void(RoomSyncBuilder &)> after;
        // The newest event goes into the user's own hidden events.
        bool hide;
        bool unread;
    };
    const auto deleted = [](RoomSyncBuilder &room) {
        room.message(bob, QStringLiteral("sorry, wrong chat"));
        room.event(QStringLiteral("m.room.redaction"), bob,
                   QJsonObject{{QStringLiteral("redacts"), room.lastEventId()}});
    };
    const auto hiddenByAlice = [](RoomSyncBuilder &room) {
        room.message(bob, QStringLiteral("a message Alice deletes for herself"));
    };
    const Case cases[] = {
        {"Bob's call membership of the older calls, a chat update",
         [](RoomSyncBuilder &room) {
             room.timelineState(QStringLiteral("com.tamrisk.call.member"), bob,
                                QJsonObject{{QStringLiteral("memberships"), QJsonArray()}}, bob);
         },
         false, false},
        {"Bob's hang-up",
         [](RoomSyncBuilder &room) {
             room.event(QStringLiteral("m.call.hangup"), bob,
                        QJsonObject{{QStringLiteral("call_id"), QStringLiteral("c1")},
                                    {QStringLiteral("version"), 1}});
         },
         false, false},
        {"Bob's rename of the chat",
         [](RoomSyncBuilder &room) {
             room.timelineState(QStringLiteral("m.room.name"), QString(),
                                QJsonObject{{QStringLiteral("name"), QStringLiteral("Plans")}},
                                bob);
         },
         false, false},
        {"Bob's newer message, deleted", deleted, false, false},
        {"Bob's newer message that Alice hid for herself", hiddenByAlice, true, false},
        {"Bob's newer message",
         [](RoomSyncBuilder &room) { room.message(bob, QStringLiteral("and one more")); }, false,
         true},
    };
    int number = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString roomId = QStringLiteral("!read%1:localhost").arg(++number);
        RoomSyncBuilder &room = sync.joined(roomId);
        room.member(sync.ownUserId(), QStringLiteral("join"), QStringLiteral("Alice"))
            .member(bob, QStringLiteral("join"), QStringLiteral("Bob"))
            .message(bob, QStringLiteral("see you at ten"));
        const QString read = room.lastEventId();
        room.receipt(read, sync.ownUserId(), sync.nextTimestamp());
        sync.applyTo(*client);
        ASSERT_FALSE(dotOf(roomId)) << "the receipt covers Bob's message";

        RoomSyncBuilder &later = sync.joined(roomId);
        c.after(later);
        const QString newest = later.lastEventId();
        if (c.hide) {
            sync.accountData(hiddenEventsAccountDataType,
                             QJsonObject{{roomId, QJsonArray{newest}}});
        }
        sync.applyTo(*client);
        EXPECT_EQ(dotOf(roomId), c.unread);

        openPage(roomId);
        page->reportVisibleRows({0});
        EXPECT_EQ(page->readMarkerInFlight(), c.unread) << "the page marks only what is unread";
        if (c.unread) {
            ASSERT_TRUE(settle([&] { return readMarkers(roomId).size() == 1; }));
            EXPECT_EQ(
                readMarkers(roomId).first().json().value(QStringLiteral("m.fully_read")).toString(),
                newest);
            // The server hands the receipt back, as it does after every read marker.
            sync.joined(roomId).receipt(newest, sync.ownUserId(), sync.nextTimestamp());
            sync.applyTo(*client);
            EXPECT_TRUE(settle([&] { return !dotOf(roomId); })) << "read once opened";
        }
        EXPECT_TRUE(readMarkers(roomId).size() == (c.unread ? 1 : 0));
        closePage();

        sync.joined(roomId).message(bob, QStringLiteral("are you coming?"));
        sync.applyTo(*client);
        EXPECT_TRUE(dotOf(roomId)) << "a newer message of Bob is unread";
    }
}

// Through the server and the client's sync: Bob's message is counted; opening the chat and
// seeing it sends the read marker, and the receipt the server hands back takes the badge. A
// chat update of Bob's after it brings nothing back.
TEST_F(ChatReadStateTest, TheReceiptTheServerHandsBackLeavesTheOpenedChatRead) {
    homeserver.setCountsUnread(true);
    homeserver.addUser(bob, QStringLiteral("pw"), QStringLiteral("Bob"));
    const QString roomId = homeserver.createRoom(bob, {sync.ownUserId()}, QStringLiteral("Plans"));
    const QString message =
        homeserver.sendTextMessage(roomId, bob, QStringLiteral("see you at ten"));
    const auto badge = [&] {
        const std::shared_ptr<Room> room = client->getRoomById(roomId);
        return room ? chatUnreadBadgeOf(*room) : ChatUnreadBadge();
    };
    ASSERT_TRUE(settle([&] { return badge().count == 1; }));

    openPage(roomId);
    page->reportVisibleRows({0});
    ASSERT_TRUE(settle([&] { return readMarkers(roomId).size() == 1; }));
    EXPECT_EQ(readMarkers(roomId).first().json().value(QStringLiteral("m.read")).toString(),
              message);
    EXPECT_TRUE(settle([&] { return !badge().shown(); })) << "read once opened";
    closePage();

    const QString update =
        homeserver.appendEvent(roomId, bob, QStringLiteral("com.tamrisk.call.member"),
                               QJsonObject{{QStringLiteral("memberships"), QJsonArray()}}, bob);
    ASSERT_TRUE(settle([&] {
        const std::shared_ptr<Room> room = client->getRoomById(roomId);
        return room && room->lastEvent() && room->lastEvent()->eventId == update;
    }));
    EXPECT_FALSE(badge().shown());
}

} // namespace
} // namespace zv::testing
