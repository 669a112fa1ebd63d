#include "room/own_copy.h"
#include "room/room.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace zv {
namespace {

const QString roomId = QStringLiteral("!r:localhost");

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

    const StrippedStateEvent stripped(original.type, original.content, original.sender,
                                      original.stateKey);
    const RoomEvent strippedCopy = ownCopy(RoomEvent(stripped));
    EXPECT_EQ(strippedCopy.toJson(), RoomEvent(stripped).toJson());
    EXPECT_EQ(ownCopy(QString()).isNull(), true);
}

TEST(OwnCopyTest, ARoomKeepsItsOwnCopiesOfStateAndItsId) {
    const QString id = roomId;
    Room room(nullptr, id);
    EXPECT_NE(room.id().constData(), id.constData());
    const Event event = memberEvent();
    room.storeStateEvent(RoomEvent(event));
    const RoomEvent *kept = room.stateEvent(event.type, *event.stateKey);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->content(), event.content);
    EXPECT_NE(kept->type().constData(), event.type.constData());
    EXPECT_NE(kept->sender().constData(), event.sender.constData());
}

} // namespace
} // namespace zv
