/*
 * Runs joins and leaves that the homeserver refuses or fails, and checks that the client, the
 * server and the m.direct account data agree afterwards. The fixture adds Bob, and invitedBy has
 * him create a room and invite Alice. A test then sets a join refusal or enqueues a scripted
 * answer for one request path, makes the call, and expects an exception. What remains is compared
 * on the server through membership and accountData, and in the client through getRoomById and the
 * database. The refusal or scripted answer has to be in place before the call starts.
 */
#include "api/matrix_exception.h"
#include "support/signed_in_client_fixture.h"

#include <QJsonArray>

namespace zv::testing {
namespace {

// Accepting and declining invitations that Bob sends.
class RoomMembershipTest : public SignedInClientFixture {
protected:
    void SetUp() override {
        SignedInClientFixture::SetUp();
        homeserver.addUser(bob, QStringLiteral("pw"), QStringLiteral("Bob"));
    }

    // Waits until the client itself lists the room as an invitation, since the invite is made on
    // the server. A timeout is reported as a non-fatal failure, because fatal assertions need a
    // void function. The result can then be null, so callers assert on it before using it.
    std::shared_ptr<Room> invitedBy(bool direct) {
        const QString roomId = homeserver.createRoom(bob);
        homeserver.invite(roomId, bob, alice, direct);
        std::shared_ptr<Room> room;
        EXPECT_TRUE(eventually([&] {
            room = client->getRoomById(roomId);
            return room && room->membership() == Membership::invite;
        }));
        return room;
    }

    // Matching the end of the path lets callers leave out what comes before it. The count covers
    // the requests recorded so far, including those of earlier cases, so tests compare it with a
    // baseline.
    int requestCount(const QString &pathEnd, const QByteArray &method) const {
        int count = 0;
        for (const RecordedRequest &request : homeserver.server().requests()) {
            count += request.method == method && request.decodedPath.endsWith(pathEnd);
        }
        return count;
    }

    const QString alice = QStringLiteral("@alice:localhost");
    const QString bob = QStringLiteral("@bob:localhost");
};

TEST_F(RoomMembershipTest, ARefusedJoinOfADirectInvitationUndoesTheMarkAndDeclinesOnlyWhenUnknown) {
    struct Case {
        const char *errcode;
        bool declined;
    };
    // M_FORBIDDEN keeps the invitation open, whereas M_UNKNOWN and an unfamiliar code end it with
    // a leave. The direct mark is undone in the three cases alike.
    for (const Case c :
         {Case{"M_FORBIDDEN", false}, Case{"M_UNKNOWN", true}, Case{"ORG_EXAMPLE_ODD", true}}) {
        SCOPED_TRACE(c.errcode);
        const std::shared_ptr<Room> room = invitedBy(true);
        ASSERT_TRUE(room);
        // Taken after the invitation has arrived and before the join. If 3 writes are recorded by
        // now, the refused join must bring the count to 5.
        const int directWrites = requestCount(QStringLiteral("/account_data/m.direct"), "PUT");
        homeserver.setJoinRefusal(QString::fromLatin1(c.errcode));
        EXPECT_THROW(await(room->join()), MatrixException);
        homeserver.setJoinRefusal({});
        // Marked direct before the request, unmarked after the refusal.
        EXPECT_EQ(requestCount(QStringLiteral("/account_data/m.direct"), "PUT"), directWrites + 2);
        EXPECT_FALSE(homeserver.accountData(alice, QStringLiteral("m.direct"))
                         .value(bob)
                         .toArray()
                         .contains(room->id()));
        EXPECT_EQ(homeserver.membership(room->id(), alice),
                  c.declined ? QStringLiteral("leave") : QStringLiteral("invite"));
    }
}

TEST_F(RoomMembershipTest, DecliningARoomTheServerNoLongerKnowsRemovesItHereAndStillFails) {
    const std::shared_ptr<Room> room = invitedBy(false);
    ASSERT_TRUE(room);
    homeserver.server().enqueue(
        "POST", QStringLiteral("/_matrix/client/v3/rooms/") + room->id() + QStringLiteral("/leave"),
        ScriptedResponse::json(
            QJsonObject{{QStringLiteral("errcode"), QStringLiteral("M_NOT_FOUND")},
                        {QStringLiteral("error"), QStringLiteral("No such room")}},
            404));
    EXPECT_THROW(await(room->leave()), MatrixException);
    // Two outcomes pass: the room is gone from the client, or it is still listed but as left. The
    // null check has to come first, because membership() is called through the pointer.
    const std::shared_ptr<Room> listed = client->getRoomById(room->id());
    EXPECT_TRUE(!listed || listed->membership() == Membership::leave);
}

// Takes the errcode and the HTTP status separately, so a test can pair M_UNKNOWN with 404 as well
// as with 500.
ScriptedResponse matrixError(const char *errcode, int status) {
    return ScriptedResponse::json(
        QJsonObject{{QStringLiteral("errcode"), QString::fromLatin1(errcode)},
                    {QStringLiteral("error"), QStringLiteral("Something went wrong")}},
        status);
}

TEST_F(RoomMembershipTest, AJoinFailingWithUnknownDeclinesOnlyWhenTheServerRefusedTheRequest) {
    struct Case {
        const char *name;
        int status;
        bool declined;
    };
    // The errcode is M_UNKNOWN in the four cases, so the status decides: 500, 502 and 429 leave
    // the invitation open, while 404 counts as a refusal and declines it.
    for (const Case c : {Case{"internal server error", 500, false}, Case{"bad gateway", 502, false},
                         Case{"rate limited", 429, false}, Case{"not found", 404, true}}) {
        SCOPED_TRACE(c.name);
        const std::shared_ptr<Room> room = invitedBy(true);
        ASSERT_TRUE(room);
        homeserver.server().enqueue("POST",
                                    QStringLiteral("/_matrix/client/v3/rooms/") + room->id() +
                                        QStringLiteral("/join"),
                                    matrixError("M_UNKNOWN", c.status));
        // EXPECT_THROW would not give access to the errcode and status. ADD_FAILURE covers a join
        // that returns normally, which would otherwise pass unnoticed.
        try {
            await(room->join());
            ADD_FAILURE() << "the join succeeded";
        } catch (const MatrixException &e) {
            EXPECT_EQ(e.errcode(), QStringLiteral("M_UNKNOWN"));
            EXPECT_EQ(e.statusCode(), c.status);
        }
        EXPECT_EQ(homeserver.membership(room->id(), alice),
                  c.declined ? QStringLiteral("leave") : QStringLiteral("invite"));
        EXPECT_FALSE(homeserver.accountData(alice, QStringLiteral("m.direct"))
                         .value(bob)
                         .toArray()
                         .contains(room->id()));
    }
}

TEST_F(RoomMembershipTest, ALeaveTheServerFailsWithUnknownKeepsTheRoomAndItsEvents) {
    const QString roomId = homeserver.createRoom(bob, {alice});
    const QString eventId = homeserver.sendTextMessage(roomId, bob, QStringLiteral("keep me"));
    std::shared_ptr<Room> room;
    // Waits for the message as well as the room, so the lookup further down tests whether the
    // event was kept and not whether it had arrived.
    ASSERT_TRUE(eventually([&] {
        room = client->getRoomById(roomId);
        return room && room->lastEvent() && room->lastEvent()->eventId == eventId;
    }));
    homeserver.server().enqueue(
        "POST", QStringLiteral("/_matrix/client/v3/rooms/") + roomId + QStringLiteral("/leave"),
        matrixError("M_UNKNOWN", 500));
    EXPECT_THROW(await(room->leave()), MatrixException);
    // After a 500 the client must not act as if it had left: the room stays joined and its event
    // stays readable, in contrast to the 404 answer above.
    ASSERT_TRUE(client->getRoomById(roomId));
    EXPECT_EQ(client->getRoomById(roomId)->membership(), Membership::join);
    const std::optional<Event> stored = await(client->database().getEventById(eventId, room.get()));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->content.value(QStringLiteral("body")).toString(), QStringLiteral("keep me"));
    EXPECT_EQ(homeserver.membership(roomId, alice), QStringLiteral("join"));
}

} // namespace
} // namespace zv::testing
