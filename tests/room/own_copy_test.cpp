/*
 * Checks deep copies of events by comparing text addresses as well as values. QString copies share
 * one buffer until one of them is written to, so equal constData() pointers mean shared storage
 * and unequal ones mean separate storage. The tests copy the event from memberEvent() directly,
 * then read it back from a Room, and last run the exchange of keptEvents(), ownCopy() and
 * replaceKeptEvents(). In that exchange the room is changed between the snapshot and the
 * replacement, because the replacement is judged against the snapshot.
 */
#include "room/own_copy.h"
#include "room/room.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace zv {
namespace {

const QString roomId = QStringLiteral("!r:localhost");

// QStringLiteral text sits in static storage, so repeated calls return equal events whose texts
// have the same addresses. A check for separate storage therefore needs a real copy, not a second
// call.
Event memberEvent() {
    const QJsonObject content{
        {QStringLiteral("membership"), QStringLiteral("join")},
        {QStringLiteral("displayname"), QStringLiteral("Alice")},
        {QStringLiteral("nested"), QJsonObject{{QStringLiteral("list"), QJsonArray{1, "two"}}}}};
    Event event(content, QStringLiteral("m.room.member"), QStringLiteral("$e:localhost"),
                QStringLiteral("@alice:localhost"), QDateTime::fromMSecsSinceEpoch(5, Qt::UTC),
                nullptr, EventStatus::synced, QJsonObject{{QStringLiteral("age"), 3}},
                QStringLiteral("@alice:localhost"));
    event.roomId = roomId;
    return event;
}

// Each text of the copy has storage of its own, and the copy reads as the original.
TEST(OwnCopyTest, AnEventCopyEqualsItsSourceAndSharesNoText) {
    const Event original = memberEvent();
    const Event copy = ownCopy(original);
    EXPECT_EQ(copy.toJson(), original.toJson());
    EXPECT_NE(copy.type.constData(), original.type.constData());
    EXPECT_NE(copy.sender.constData(), original.sender.constData());
    EXPECT_NE(copy.eventId.constData(), original.eventId.constData());
    EXPECT_NE(copy.stateKey->constData(), original.stateKey->constData());
    EXPECT_NE(copy.roomId->constData(), original.roomId->constData());

    // A RoomEvent can also be made from a stripped event, built here from just type, content,
    // sender and state key, so that form is copied as well.
    const StrippedStateEvent stripped(original.type, original.content, original.sender,
                                      original.stateKey);
    const RoomEvent strippedCopy = ownCopy(RoomEvent(stripped));
    EXPECT_EQ(strippedCopy.toJson(), RoomEvent(stripped).toJson());
    // Qt tells a null string from an empty one, and the copy has to stay null.
    EXPECT_EQ(ownCopy(QString()).isNull(), true);
}

TEST(OwnCopyTest, ARoomKeepsItsOwnCopiesOfStateAndItsId) {
    const QString id = roomId;
    Room room(nullptr, id);
    EXPECT_NE(room.id().constData(), id.constData());
    const Event event = memberEvent();
    room.storeStateEvent(RoomEvent(event));
    const RoomEvent *kept = room.stateEvent(event.type, *event.stateKey);
    // stateEvent() returns a pointer, so the test stops here on null instead of reading through it
    // below.
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->content(), event.content);
    EXPECT_NE(kept->type().constData(), event.type.constData());
    EXPECT_NE(kept->sender().constData(), event.sender.constData());
}

// What a room keeps is swapped for a copy made elsewhere only where it did not change since.
TEST(OwnCopyTest, ARoomTakesACopyOfWhatItKeepsExceptWhatChangedSince) {
    // At most one flag is set per case. The checks at the end look at all three parts each time,
    // so a change in one part must not stop the other two from being swapped.
    struct Case {
        const char *name;
        bool stateChanged;
        bool accountDataChanged;
        bool lastEventChanged;
    };
    const QList<Case> cases{{"nothing changed", false, false, false},
                            {"a state event stored since", true, false, false},
                            {"account data given since", false, true, false},
                            {"a newer last event since", false, false, true}};
    const BasicEvent tag(QStringLiteral("m.tag"),
                         QJsonObject{{QStringLiteral("tags"), QJsonObject{}}});
    const BasicEvent later(QStringLiteral("m.fully_read"),
                           QJsonObject{{QStringLiteral("event_id"), QStringLiteral("$x")}});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Room room(nullptr, roomId);
        room.storeStateEvent(RoomEvent(memberEvent()));
        room.applyRoomAccountData(tag);
        room.setLastEvent(memberEvent());
        const Room::KeptEvents original = room.keptEvents();
        Room::KeptEvents copy = original.ownCopy();

        // Serves as the newer state event or as the newer last event. Its id $n:localhost differs
        // from the member event's $e:localhost, which tells the two apart at the end.
        Event name(QJsonObject{{QStringLiteral("name"), QStringLiteral("Team")}},
                   QStringLiteral("m.room.name"), QStringLiteral("$n:localhost"),
                   QStringLiteral("@alice:localhost"), QDateTime::fromMSecsSinceEpoch(9, Qt::UTC),
                   nullptr, EventStatus::synced, std::nullopt, QString());
        name.roomId = roomId;
        if (c.stateChanged) {
            room.storeStateEvent(RoomEvent(name));
        }
        if (c.accountDataChanged) {
            room.applyRoomAccountData(later);
        }
        if (c.lastEventChanged) {
            room.setLastEvent(name);
        }
        // The addresses are read before copy is moved from. They are only compared later, never
        // read through, because text the room does not take over may be gone by then. The snapshot
        // holds a single state event, so first().first() is the member event.
        const QChar *copiedText = copy.states.first().first().type().constData();
        const QChar *copiedTagText = copy.roomAccountData.first().type.constData();
        const QChar *originalText = original.states.first().first().type().constData();
        const QChar *copiedLastText = copy.lastEvent->eventId.constData();
        room.replaceKeptEvents(original, std::move(copy));

        const RoomEvent *member =
            room.stateEvent(QStringLiteral("m.room.member"), QStringLiteral("@alice:localhost"));
        ASSERT_TRUE(member);
        EXPECT_EQ(member->toJson(), RoomEvent(memberEvent()).toJson());
        // In the stateChanged case the member event itself did not change, yet it keeps its
        // original text: one newer state event holds back the copy of the states as a whole.
        EXPECT_EQ(room.name(), c.stateChanged ? QStringLiteral("Team") : QString());
        // The room reads from the copy, or from what it had when that changed since.
        EXPECT_EQ(member->type().constData(), c.stateChanged ? originalText : copiedText);
        EXPECT_EQ(room.roomAccountData().contains(later.type), c.accountDataChanged);
        EXPECT_EQ(room.roomAccountData().value(tag.type).content, tag.content);
        // Account data is also kept or swapped as a whole: adding m.fully_read leaves the
        // untouched m.tag on its old text.
        EXPECT_EQ(room.roomAccountData().value(tag.type).type.constData() == copiedTagText,
                  !c.accountDataChanged);
        ASSERT_TRUE(room.lastEvent());
        EXPECT_EQ(room.lastEvent()->eventId,
                  c.lastEventChanged ? name.eventId : memberEvent().eventId);
        EXPECT_EQ(room.lastEvent()->eventId.constData() == copiedLastText, !c.lastEventChanged);
    }
}

} // namespace
} // namespace zv
