/*
 * Checks which requests a client sends when it starts a direct chat or creates a group, and what
 * the room creation body contains. A direct chat can come from three sources: a joined chat that
 * is reused, an invitation that is joined, or a new room. The tests set up one of these on the
 * fake homeserver, wait until sync has brought it to the client, take a mark in the request log
 * and then look at the requests after it. The fixture's client has encryption, since new rooms are
 * encrypted depending on it.
 */
#include "support/passive_client_encryption.h"
#include "support/signed_in_client_fixture.h"

#include <QJsonArray>

namespace zv::testing {
namespace {

const QString alice = QStringLiteral("@alice:localhost");
const QString bob = QStringLiteral("@bob:localhost");

// Direct chats with Bob, for a client that can encrypt.
class ClientRoomCreationTest : public SignedInClientFixture {
protected:
    // Extends the base options instead of replacing them, so the rest of the fixture's setup stays
    // in force.
    ClientOptions clientOptions() override {
        ClientOptions options = SignedInClientFixture::clientOptions();
        options.createEncryption = [](Client &) {
            return std::make_unique<PassiveClientEncryption>();
        };
        return options;
    }

    void SetUp() override {
        SignedInClientFixture::SetUp();
        homeserver.addUser(bob, QStringLiteral("pw"), QStringLiteral("Bob"));
    }

    // The requests other than syncs since the mark, as "METHOD path".
    QStringList requestsSince(qsizetype mark) const {
        QStringList seen;
        const QList<RecordedRequest> all = homeserver.server().requests();
        for (qsizetype i = mark; i < all.size(); ++i) {
            // Syncs run in the background and may land anywhere in the log. Leaving them out is
            // what lets a test compare the whole list exactly.
            if (!all[i].decodedPath.endsWith(QStringLiteral("/sync"))) {
                seen.append(QString::fromLatin1(all[i].method) + QLatin1Char(' ') +
                            all[i].decodedPath);
            }
        }
        return seen;
    }

    // At least one request to the path must have been made: constLast may not be called on an
    // empty list.
    RecordedRequest lastRequestTo(const QString &path) const {
        return homeserver.server().requests(path).constLast();
    }

    // The index the next request will get. Take it right before the action under test, or requests
    // from the setup end up in requestsSince.
    qsizetype mark() const { return homeserver.server().requests().size(); }
};

// The key names join algorithm and device id, so device BOBDEV has curve25519:BOBDEV and
// ed25519:BOBDEV. The signature sits under the user id and then under the same ed25519 name.
QJsonObject deviceKeysOf(const QString &userId, const QString &deviceId) {
    return QJsonObject{
        {QStringLiteral("user_id"), userId},
        {QStringLiteral("device_id"), deviceId},
        {QStringLiteral("algorithms"), QJsonArray{QStringLiteral("m.olm.v1.curve25519-aes-sha2"),
                                                  QStringLiteral("m.megolm.v1.aes-sha2")}},
        {QStringLiteral("keys"),
         QJsonObject{{QStringLiteral("curve25519:") + deviceId, QStringLiteral("curvekey")},
                     {QStringLiteral("ed25519:") + deviceId, QStringLiteral("edkey")}}},
        {QStringLiteral("signatures"),
         QJsonObject{{userId, QJsonObject{{QStringLiteral("ed25519:") + deviceId,
                                           QStringLiteral("signature")}}}}}};
}

TEST_F(ClientRoomCreationTest, ANewDirectChatIsEncryptedExactlyWhenThePartnerHasADevice) {
    for (const bool hasDevice : {false, true}) {
        SCOPED_TRACE(hasDevice ? "Bob has a device" : "Bob has none");
        // An empty object stands for a partner without a device, which makes the first round the
        // unencrypted one.
        homeserver.setDeviceKeys(bob, QStringLiteral("BOBDEV"),
                                 hasDevice ? deviceKeysOf(bob, QStringLiteral("BOBDEV"))
                                           : QJsonObject());
        // Each round starts without a chat with Bob.
        homeserver.setAccountData(alice, QStringLiteral("m.direct"), QJsonObject());
        // The client learns of the emptied m.direct through sync. Without this wait the second
        // round could still find the first round's chat and reuse it.
        ASSERT_TRUE(eventually([&] { return client->directChats().isEmpty(); }));
        const qsizetype start = mark();
        const QString roomId = await(client->startDirectChat(bob));

        const QStringList seen = requestsSince(start);
        const QString keysQuery = QStringLiteral("POST /_matrix/client/v3/keys/query");
        const QString create = QStringLiteral("POST /_matrix/client/v3/createRoom");
        const QString direct = QStringLiteral("PUT /_matrix/client/v3/user/") + alice +
                               QStringLiteral("/account_data/m.direct");
        // The order is forced by the data: the key query decides whether the room is created
        // encrypted, and m.direct can only be written once createRoom has returned the room id.
        ASSERT_EQ(seen, (QStringList{keysQuery, create, direct}));
        const QJsonObject body =
            lastRequestTo(QStringLiteral("/_matrix/client/v3/createRoom")).json();
        EXPECT_EQ(body.value(QStringLiteral("invite")).toArray(), QJsonArray{bob});
        EXPECT_EQ(body.value(QStringLiteral("is_direct")), QJsonValue(true));
        EXPECT_EQ(body.value(QStringLiteral("preset")).toString(),
                  QStringLiteral("trusted_private_chat"));
        EXPECT_FALSE(body.contains(QStringLiteral("name")));
        const QJsonArray initialState = body.value(QStringLiteral("initial_state")).toArray();
        if (hasDevice) {
            const QJsonObject encryption{
                {QStringLiteral("type"), QStringLiteral("m.room.encryption")},
                {QStringLiteral("content"), QJsonObject{{QStringLiteral("algorithm"),
                                                         QStringLiteral("m.megolm.v1.aes-sha2")}}}};
            // Exactly one state event is expected, so encryption is on from the room's creation
            // and is not switched on by a later request.
            EXPECT_EQ(initialState, QJsonArray{encryption});
        } else {
            // Without encryption the key is missing altogether; an empty array would fail here.
            EXPECT_FALSE(body.contains(QStringLiteral("initial_state")));
        }
        // The mark is written once the room arrived through sync.
        const std::shared_ptr<Room> room = client->getRoomById(roomId);
        ASSERT_TRUE(room);
        EXPECT_EQ(room->membership(), Membership::join);
        const QJsonObject written = lastRequestTo(QStringLiteral("/_matrix/client/v3/user/") +
                                                  alice + QStringLiteral("/account_data/m.direct"))
                                        .json();
        // The list holds just the new room because m.direct was emptied at the start of the round.
        EXPECT_EQ(written.value(bob).toArray(), QJsonArray{roomId});
    }
}

TEST_F(ClientRoomCreationTest, AJoinedDirectChatIsReusedWithoutAnyRequest) {
    const QString roomId = homeserver.createDirectChat(alice, bob);
    // Reuse needs two things that both arrive through sync: the room as joined, and its entry for
    // Bob in m.direct. Starting the chat before both are there could send requests.
    ASSERT_TRUE(eventually([&] {
        const std::shared_ptr<Room> room = client->getRoomById(roomId);
        return room && room->membership() == Membership::join &&
               client->directChats().value(bob) == QStringList{roomId};
    }));
    const qsizetype start = mark();
    EXPECT_EQ(await(client->startDirectChat(bob)), roomId);
    EXPECT_EQ(requestsSince(start), QStringList());
}

TEST_F(ClientRoomCreationTest, ADirectInvitationIsJoinedInsteadOfMakingANewRoom) {
    const QString roomId = homeserver.createRoom(bob);
    // The last argument marks the invitation as one to a direct chat.
    homeserver.invite(roomId, bob, alice, true);
    ASSERT_TRUE(eventually([&] {
        const std::shared_ptr<Room> room = client->getRoomById(roomId);
        return room && room->membership() == Membership::invite;
    }));
    const qsizetype start = mark();
    EXPECT_EQ(await(client->startDirectChat(bob)), roomId);
    const QStringList seen = requestsSince(start);
    // The list is searched and not compared as a whole, so other requests are allowed. What counts
    // is exactly one join and no createRoom.
    EXPECT_EQ(seen.count(QStringLiteral("POST /_matrix/client/v3/rooms/") + roomId +
                         QStringLiteral("/join")),
              1);
    EXPECT_FALSE(seen.contains(QStringLiteral("POST /_matrix/client/v3/createRoom")));
    // No wait is needed here: the room already has to be joined by the time startDirectChat
    // returns.
    EXPECT_EQ(client->getRoomById(roomId)->membership(), Membership::join);
}

TEST_F(ClientRoomCreationTest, AGroupKeepsAGivenEncryptionEventAndCanStayOnTheServer) {
    GroupChatOptions options;
    options.groupName = QStringLiteral("Team");
    options.federated = false;
    // The client can encrypt and might add its own encryption event. As one is given already, the
    // initial state must still hold a single entry.
    options.initialState = QList<InitialStateEvent>{
        InitialStateEvent{QStringLiteral("m.room.encryption"),
                          QJsonObject{{QStringLiteral("algorithm"), QStringLiteral("custom")}}}};
    const QString roomId = await(client->createGroupChat(options));
    EXPECT_TRUE(client->getRoomById(roomId));
    const QJsonObject body = lastRequestTo(QStringLiteral("/_matrix/client/v3/createRoom")).json();
    EXPECT_EQ(body.value(QStringLiteral("initial_state")).toArray().size(), 1);
    // Setting federated to false is sent as m.federate false in the creation content; that is what
    // keeps the room on its own server.
    EXPECT_EQ(body.value(QStringLiteral("creation_content")).toObject(),
              (QJsonObject{{QStringLiteral("m.federate"), false}}));
    // A group uses private_chat, where a direct chat uses trusted_private_chat.
    EXPECT_EQ(body.value(QStringLiteral("preset")).toString(), QStringLiteral("private_chat"));
    EXPECT_EQ(body.value(QStringLiteral("name")).toString(), QStringLiteral("Team"));
}

} // namespace
} // namespace zv::testing
