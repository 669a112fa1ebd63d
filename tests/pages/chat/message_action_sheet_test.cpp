#include "pages/chat/chat_page_test_fixture.h"
#include "pages/chat/message_action_sheet.h"
#include "pages/chat/timeline_item_flags.h"
#include "room/room.h"
#include "room/timeline.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace zv::testing {
namespace {

using Groups = QList<QList<MessageAction::Value>>;
using namespace MessageAction;

const QString groupId = QStringLiteral("!group:localhost");
const QString directId = QStringLiteral("!direct:localhost");
const QString bob = QStringLiteral("@bob:localhost");
const QString carol = QStringLiteral("@carol:localhost");
const QString dave = QStringLiteral("@dave:localhost");
const QString erin = QStringLiteral("@erin:localhost");
const QString frank = QStringLiteral("@frank:localhost");

class MessageActionSheetTest : public ChatPageFixture {
protected:
    std::shared_ptr<Room> groupRoom() {
        RoomSyncBuilder &room = sync.joined(groupId);
        room.member(sync.ownUserId(), QStringLiteral("join"), QStringLiteral("Alice"));
        for (const QString &user : {bob, carol, dave, erin, frank}) {
            room.member(user, QStringLiteral("join"));
        }
        sync.applyTo(*client);
        const std::shared_ptr<Room> shared = client->getRoomById(groupId);
        await(shared->loadRemainingStates());
        return shared;
    }

    Event event(Room *room, const QString &sender, const QString &type, QJsonObject content,
                EventStatus status, bool redacted = false,
                std::optional<QString> stateKey = std::nullopt) {
        QJsonObject json{{"type", type},
                         {"event_id", "$e"},
                         {"sender", sender},
                         {"origin_server_ts", 1000},
                         {"content", redacted ? QJsonObject() : content}};
        if (stateKey) {
            json.insert(QStringLiteral("state_key"), *stateKey);
        }
        if (redacted) {
            json.insert(QStringLiteral("unsigned"),
                        QJsonObject{{"redacted_because", QJsonObject{{"type", "m.room.redaction"},
                                                                     {"event_id", "$r"},
                                                                     {"sender", sender},
                                                                     {"origin_server_ts", 2000},
                                                                     {"content", QJsonObject()}}}});
        }
        return Event::fromMatrixEvent(MatrixEvent::fromJson(json), room, status);
    }
};

TEST_F(MessageActionSheetTest, ActionGroupsPerEvent) {
    const std::shared_ptr<Room> room = groupRoom();
    const QString alice = sync.ownUserId();
    const QJsonObject text{{"msgtype", "m.text"}, {"body", "hi"}};
    const QString messageType = QStringLiteral("m.room.message");
    struct Case {
        const char *name;
        Event event;
        bool hasReaders;
        Groups expected;
        bool quickRow;
    };
    const Case cases[] = {
        {"redacted and sent",
         event(room.get(), bob, messageType, text, EventStatus::synced, true),
         true,
         {{select}},
         false},
        {"redacted and still sending",
         event(room.get(), alice, messageType, text, EventStatus::sending, true),
         false,
         {{select}, {delete_}},
         false},
        {"redacted and failed",
         event(room.get(), alice, messageType, text, EventStatus::error, true),
         false,
         {{select}, {retry}, {delete_}},
         false},
        {"a state event",
         event(room.get(), bob, QStringLiteral("m.room.topic"), {{"topic", "t"}},
               EventStatus::synced, false, QString()),
         true,
         {{select}, {delete_}},
         false},
        {"a failed text",
         event(room.get(), alice, messageType, text, EventStatus::error),
         false,
         {{copy}, {select}, {retry}, {delete_}},
         false},
        {"an own text is not reported",
         event(room.get(), alice, messageType, text, EventStatus::synced),
         false,
         {{reply, copy}, {edit, pin, forward, select}, {delete_}},
         true},
        {"another's text, seen",
         event(room.get(), bob, messageType, text, EventStatus::synced),
         true,
         {{reply, copy}, {pin, forward, select}, {seenBy}, {report, delete_}},
         true},
        {"another's sticker",
         event(room.get(), bob, QStringLiteral("m.sticker"), {{"body", "st"}, {"url", "mxc://s/1"}},
               EventStatus::synced),
         false,
         {{reply}, {pin, forward, save, select}, {report, delete_}},
         true},
        {"another's poll",
         event(room.get(), bob, QStringLiteral("org.matrix.msc3381.poll.start"), {},
               EventStatus::synced),
         false,
         {{reply}, {pin, select}, {report, delete_}},
         true},
        {"an undecryptable message is not reported",
         event(room.get(), bob, messageType, {{"msgtype", "m.bad.encrypted"}, {"body", "?"}},
               EventStatus::synced),
         false,
         {{reply}, {pin, select}, {delete_}},
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const TimelineItemFlags flags =
            TimelineItemFlags::forEvent(c.event, *room, false, QStringList{alice});
        EXPECT_EQ(messageActionsFor(c.event, c.event, flags, c.hasReaders, alice), c.expected);
        EXPECT_EQ(isInteractiveMessage(c.event) && isSent(c.event.status) && flags.canSend,
                  c.quickRow);
    }
}

TEST(MessageActionSheetLayout, StaysInsideTheArea) {
    const QSizeF area(400, 600);
    const QSizeF popup(240, 300);
    struct Case {
        const char *name;
        MessageActionSheetLayout layout;
        QPointF expected;
    };
    const Case cases[] = {
        {"a secondary click near the bottom moves up",
         {QPointF(100, 550), QRectF(0, 500, 300, 60), false},
         QPointF(100, 300)},
        {"a secondary click near the right edge moves left",
         {QPointF(350, 10), QRectF(0, 0, 300, 60), false},
         QPointF(160, 10)},
        {"a long press on an own message aligns the right edges below it",
         {std::nullopt, QRectF(200, 100, 180, 50), true},
         QPointF(140, 158)},
        {"no room below: above the message",
         {std::nullopt, QRectF(200, 400, 180, 60), true},
         QPointF(140, 92)},
        {"another's message starts at its left edge",
         {std::nullopt, QRectF(20, 100, 180, 50), false},
         QPointF(20, 158)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.layout.place(area, popup), c.expected);
    }
}

TEST(MessageActionSheetLayout, SeenAvatarsShowAtMostThree) {
    EXPECT_EQ(seenByAvatarBoxWidth(1), 20);
    EXPECT_EQ(seenByAvatarBoxWidth(3), 48);
    EXPECT_EQ(seenByAvatarCount(5), 3);
    EXPECT_EQ(seenByAvatarBoxWidth(5), 48);
}

TEST_F(MessageActionSheetTest, ReadersFromReceiptsAndLaterMessages) {
    const qint64 t0 = 1'700'000'100'000;
    RoomSyncBuilder &room = sync.joined(groupId);
    room.member(sync.ownUserId(), QStringLiteral("join"), QStringLiteral("Alice"));
    for (const QString &user : {bob, carol, dave, erin, frank}) {
        room.member(user, QStringLiteral("join"));
    }
    room.message(frank, QStringLiteral("before"), t0 - 10'000);
    const QString before = room.lastEventId();
    room.message(bob, QStringLiteral("hello"), t0);
    const QString shown = room.lastEventId();
    room.message(carol, QStringLiteral("later"), t0 + 5000);
    room.message(sync.ownUserId(), QStringLiteral("mine"), t0 + 6000);
    const QString mine = room.lastEventId();
    room.receipt(shown, carol, t0 + 1000)
        .receipt(shown, dave, t0 + 2000)
        .receipt(mine, erin, t0 + 7000)
        .receipt(shown, bob, t0 + 500)
        .receipt(before, frank, t0 - 5000);
    sync.applyTo(*client);
    openPage(groupId);
    const Timeline &timeline = *page->timeline();
    std::optional<Event> event;
    for (const Event &candidate : timeline.chunk.events) {
        if (candidate.eventId == shown) {
            event = candidate;
        }
    }
    ASSERT_TRUE(event);

    const auto at = [](qint64 ms) { return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC); };
    const QList<std::pair<QString, QDateTime>> expected{{carol, at(t0 + 1000)},
                                                        {dave, at(t0 + 2000)},
                                                        {erin, at(t0 + 7000)},
                                                        {sync.ownUserId(), at(t0 + 6000)}};
    EXPECT_EQ(readTimesByUser(*event, timeline), expected);
    const QList<SeenByEntry> entries = seenByMembers(*event, timeline);
    ASSERT_EQ(entries.size(), 4);
    EXPECT_EQ(entries[0].member.userId(), carol);

    const TimelineItemFlags flags = page->itemFlags(shown);
    const Groups groups =
        messageActionsFor(*event, *event, flags, !entries.isEmpty(), sync.ownUserId());
    EXPECT_TRUE(groups.contains(QList<MessageAction::Value>{seenBy}));

    Event missing = *event;
    missing.eventId = QStringLiteral("$not-loaded");
    EXPECT_TRUE(readTimesByUser(missing, timeline).isEmpty());
}

TEST_F(MessageActionSheetTest, NoReadersInADirectChat) {
    RoomSyncBuilder &room = sync.joined(directId);
    room.member(sync.ownUserId(), QStringLiteral("join"), QStringLiteral("Alice"))
        .member(bob, QStringLiteral("join"), QStringLiteral("Bob"))
        .message(sync.ownUserId(), QStringLiteral("hi"));
    const QString shown = room.lastEventId();
    room.message(bob, QStringLiteral("hello back")).receipt(shown, bob);
    sync.direct(bob, directId);
    sync.applyTo(*client);
    openPage(directId);
    const Timeline &timeline = *page->timeline();
    for (const Event &candidate : timeline.chunk.events) {
        if (candidate.eventId == shown) {
            EXPECT_TRUE(readTimesByUser(candidate, timeline).isEmpty());
            return;
        }
    }
    FAIL() << "the message is not in the timeline";
}

} // namespace
} // namespace zv::testing
