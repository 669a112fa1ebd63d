/*
 * Drives Alice's client and a peer on a separate Matrix implementation through one encrypted room
 * and checks that Megolm messages decrypt in both directions. The fixture encrypts the room,
 * starts Alice's client, then hands the peer a session of Bob's and has the client learn Bob's
 * device keys, so both sides know each other before a test begins. The peer takes JSON commands
 * through call() and answers in JSON, while Alice's side is used through Room and the encryption
 * object. Two tests send from Bob, one over the running sync loop and one with the key and message
 * packed into a single sync answer. The last sends from Alice and asks the peer what it could
 * read.
 */
#include "encryption_fixture.h"
#include "interop_peer.h"
#include "room/room.h"
#include "store/tuple_key.h"
#include "support/sync_fixture_builder.h"

#include <QJsonArray>

namespace zv {
namespace {

using testing::await;
using testing::processEventsUntil;

// Alice's client and Bob's device on an independent Matrix implementation in one encrypted
// room, through the fake homeserver.
class MegolmInteropTest : public testing::EncryptionFixture {
protected:
    void SetUp() override {
        // The peer is asked about before the base fixture builds anything, since every test here
        // needs it.
        ZV_REQUIRE_TEST_INPUT(testing::InteropPeer::missing());
        EncryptionFixture::SetUp();
        bobSession = homeserver.createSession(bobId, QStringLiteral("BOBPEER"));
        roomId = homeserver.createRoom(aliceId, {bobId});
        // Appended before startClient(), so the client's first sync already shows an encrypted
        // room.
        homeserver.appendEvent(
            roomId, aliceId, QStringLiteral("m.room.encryption"),
            QJsonObject{{QStringLiteral("algorithm"), QStringLiteral("m.megolm.v1.aes-sha2")}},
            QString());
        peer = std::make_unique<testing::InteropPeer>();
        startClient();
        // The peer does not log in by itself. It is given the device id and access token of the
        // session made above, so the homeserver sees it as Bob's BOBPEER device.
        peer->call({{QStringLiteral("cmd"), QStringLiteral("init")},
                    {QStringLiteral("baseUrl"), homeserver.baseUrl().toString()},
                    {QStringLiteral("userId"), bobId},
                    {QStringLiteral("deviceId"), bobSession.deviceId},
                    {QStringLiteral("accessToken"), bobSession.accessToken}});
        // Runs after init, once the peer has taken up Bob's device. Awaiting it means the tests
        // can find that device in userDeviceKeys() without waiting for a sync.
        await(encryption().updateUserDeviceKeys(QStringList{bobId}));
    }

    std::shared_ptr<Room> room() { return client->getRoomById(roomId); }

    // What the peer reads of the room's encrypted events in its next sync.
    QList<QJsonObject> bobReadsRoom() {
        // The answer's "rooms" array is flat: each entry is one event with its own roomId, next to
        // "decrypted", "error" and "senderCurve25519Key". Entries for other rooms are dropped and
        // the peer's order is kept.
        const QJsonObject answer = peer->call({{QStringLiteral("cmd"), QStringLiteral("sync")}});
        QList<QJsonObject> events;
        for (const QJsonValue &item : answer.value(QStringLiteral("rooms")).toArray()) {
            if (item.toObject().value(QStringLiteral("roomId")).toString() == roomId) {
                events.append(item.toObject());
            }
        }
        return events;
    }

    QJsonObject bobSends(const QString &body) {
        // The answer carries the eventId and sessionId under which the tests look for the message
        // and its session on Alice's side.
        return peer->call({{QStringLiteral("cmd"), QStringLiteral("sendRoom")},
                           {QStringLiteral("roomId"), roomId},
                           {QStringLiteral("users"), QJsonArray{aliceId, bobId}},
                           {QStringLiteral("type"), QStringLiteral("m.room.message")},
                           {QStringLiteral("content"),
                            QJsonObject{{QStringLiteral("msgtype"), QStringLiteral("m.text")},
                                        {QStringLiteral("body"), body}}}});
    }

    testing::FakeSession bobSession;
    QString roomId;
    std::unique_ptr<testing::InteropPeer> peer;
};

TEST_F(MegolmInteropTest, ThePeersRoomMessageDecryptsHere) {
    const QJsonObject sent = bobSends(QStringLiteral("hello from the peer"));
    const QString eventId = sent.value(QStringLiteral("eventId")).toString();
    ASSERT_FALSE(eventId.isEmpty());
    // Alice's own sync loop brings the room key and the message (in one answer or two, as the
    // server's long poll wakes).
    clock->advance(Client::syncThrottle);
    // Waits for the event id alone and not for the type, so a message that arrived but stayed
    // encrypted fails at the type check below instead of running into the timeout.
    ASSERT_TRUE(processEventsUntil(
        [&] { return room()->lastEvent() && room()->lastEvent()->eventId == eventId; }));
    const Event &shown = *room()->lastEvent();
    EXPECT_EQ(shown.type, QStringLiteral("m.room.message"));
    EXPECT_EQ(shown.sender, bobId);
    EXPECT_EQ(shown.content.value(QStringLiteral("body")).toString(),
              QStringLiteral("hello from the peer"));
    // The store must hold the decrypted form too: the row under (room, event id) has the inner
    // type, not m.room.encrypted.
    const auto stored = await(client->database().eventsBox().get(TupleKey(roomId, eventId)));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->value(QStringLiteral("type")).toString(), QStringLiteral("m.room.message"));
    EXPECT_TRUE(client->undecryptedEvents.isEmpty());

    // Its session is Bob's device's, with the signing key the peer claims.
    const auto record = encryption().keyManager().getInboundGroupSession(
        roomId, sent.value(QStringLiteral("sessionId")).toString());
    ASSERT_TRUE(record);
    const auto device =
        encryption().userDeviceKeys().value(bobId).deviceKeys.value(bobSession.deviceId);
    ASSERT_TRUE(device);
    // The Curve25519 key ties the session to the Olm channel its room key came through, and the
    // claimed Ed25519 key ties it to the device's signing identity. Both must match the device
    // list fetched in SetUp().
    EXPECT_EQ(record->senderKey, device->curve25519Key());
    EXPECT_EQ(record->senderClaimedEd25519Key(), device->ed25519Key());
}

TEST_F(MegolmInteropTest, ThePeersKeyAndMessageInOneSyncDecryptInThatSync) {
    // Alice's loop is stopped and its open long poll answered, so what Bob sends waits on the
    // server until the test hands it over as one sync answer.
    await(client->abortSync());
    // Any change for Alice makes the server answer a waiting long poll, and account data does so
    // without touching the room or the to-device queue.
    homeserver.setAccountData(aliceId, QStringLiteral("com.example.poke"), QJsonObject());
    ASSERT_TRUE(processEventsUntil([&] { return homeserver.heldSyncCount(aliceId) == 0; }));
    const QString eventId = bobSends(QStringLiteral("key and message together"))
                                .value(QStringLiteral("eventId"))
                                .toString();
    // Taking the events empties the device's queue on the server, so the room key can reach the
    // client only through the sync built below.
    const QList<QJsonObject> toDevice =
        homeserver.takeToDevice(aliceId, QStringLiteral("ALICEDEV"));
    ASSERT_EQ(toDevice.size(), 1);
    testing::SyncFixtureBuilder sync(aliceId);
    sync.nextBatch(QStringLiteral("s-together"));
    int sent = 0;
    for (const QJsonObject &event : homeserver.roomEvents(roomId)) {
        if (event.value(QStringLiteral("event_id")).toString() == eventId) {
            sync.joined(roomId).rawTimelineEvent(event);
            ++sent;
        }
    }
    // Without this check a sync lacking the message would show up only as a confusing lastEvent()
    // mismatch further down.
    ASSERT_EQ(sent, 1);
    // A sync answer keeps to-device events and room timelines in separate sections, so adding the
    // key after the message here does not make it arrive later.
    for (const QJsonObject &event : toDevice) {
        sync.toDevice(event);
    }
    // Processed as the sync loop does, inside one store transaction.
    sync.applyTo(*client);

    // There is no polling here, unlike in the test above: once applyTo() returns, the message must
    // already be readable.
    ASSERT_TRUE(room()->lastEvent());
    EXPECT_EQ(room()->lastEvent()->eventId, eventId);
    EXPECT_EQ(room()->lastEvent()->type, QStringLiteral("m.room.message"));
    EXPECT_EQ(room()->lastEvent()->content.value(QStringLiteral("body")).toString(),
              QStringLiteral("key and message together"));
    const auto stored = await(client->database().eventsBox().get(TupleKey(roomId, eventId)));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->value(QStringLiteral("type")).toString(), QStringLiteral("m.room.message"));
    EXPECT_TRUE(client->undecryptedEvents.isEmpty());
}

TEST_F(MegolmInteropTest, OurMessagesDecryptAtThePeer) {
    const QStringList bodies{QStringLiteral("first from Alice"),
                             QStringLiteral("second from Alice")};
    // Each send is awaited before the next, which fixes the order that bodies[i] is compared in
    // later.
    for (const QString &body : bodies) {
        await(room()->sendTextMessage(body));
    }
    ASSERT_TRUE(processEventsUntil([&] {
        int ours = 0;
        for (const QJsonObject &event : homeserver.roomEvents(roomId)) {
            // Adds 1 for each match. The room's m.room.encryption event is also Alice's, so the
            // type has to be compared as well as the sender.
            ours +=
                event.value(QStringLiteral("sender")).toString() == aliceId &&
                event.value(QStringLiteral("type")).toString() == QLatin1String("m.room.encrypted");
        }
        return ours == 2;
    }));
    // Nothing of ours reached the server in clear.
    for (const QJsonObject &event : homeserver.roomEvents(roomId)) {
        EXPECT_NE(event.value(QStringLiteral("type")).toString(), QStringLiteral("m.room.message"));
    }

    const QList<QJsonObject> read = bobReadsRoom();
    ASSERT_EQ(read.size(), 2);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        // An entry that failed to decrypt has no useful event to compare, so the test stops here
        // and prints the peer's own error.
        ASSERT_TRUE(read[i].value(QStringLiteral("decrypted")).toBool())
            << read[i].value(QStringLiteral("error")).toString().toStdString();
        const QJsonObject event = read[i].value(QStringLiteral("event")).toObject();
        EXPECT_EQ(event.value(QStringLiteral("type")).toString(), QStringLiteral("m.room.message"));
        EXPECT_EQ(event.value(QStringLiteral("content")).toObject().value(QStringLiteral("body")),
                  bodies[i]);
        // The peer names the device key it attributes the message to, which must be the identity
        // key of Alice's client.
        EXPECT_EQ(read[i].value(QStringLiteral("senderCurve25519Key")).toString(),
                  *encryption().identityKey());
    }
}

} // namespace
} // namespace zv
