/*
 * Checks how Alice's client encrypts room messages, when it shares or replaces a room's Megolm
 * session, and how it answers and makes room key requests. The other devices are libolm objects:
 * their keys are placed on the fake homeserver, the client finds them there, and the tests open
 * what it sent with libolm. In most tests start() encrypts the room, publishes Bob's device,
 * starts the client and then stops its sync loop, so later changes reach the client only when a
 * test hands them over. Send requests and to-device queues on the server are the evidence, and
 * reading a queue empties it, so tests drain queues before counting what comes next. The second
 * fixture builds on the first and adds Olm messages from the peers to Alice.
 */
#include "api/encryption_unavailable_exception.h"
#include "encryption_fixture.h"
#include "libolm_group_receiver.h"
#include "libolm_megolm.h"
#include "libolm_peer.h"
#include "room/room.h"
#include "support/event_json.h"
#include "support/sync_fixture_builder.h"

#include <QJsonArray>

#include <functional>

namespace zv {
namespace {

using testing::await;

const QString megolm = QStringLiteral("m.megolm.v1.aes-sha2");
const QString encryptedType = QStringLiteral("m.room.encrypted");

// Alice's client writing into an encrypted room whose other members' devices are made
// straight on libolm; they read what reached the homeserver with libolm's own Megolm.
class MegolmOutboundTest : public testing::EncryptionFixture {
protected:
    // The room is neither encrypted nor is a client started here, because tests first choose the
    // room settings and publish devices. Carol has an account but is no member until
    // changeMembership() brings her in.
    void SetUp() override {
        EncryptionFixture::SetUp();
        homeserver.addUser(carolId, QStringLiteral("pw"));
        roomId = homeserver.createRoom(aliceId, {bobId});
    }

    // The algorithm is inserted last, so it wins over one in the settings, while other entries
    // such as rotation_period_msgs pass through unchanged.
    void encryptRoom(QJsonObject settings = {}) {
        settings.insert(QStringLiteral("algorithm"), megolm);
        homeserver.appendEvent(roomId, aliceId, QStringLiteral("m.room.encryption"), settings,
                               QString());
    }

    // The device's keys and one-time keys on the server, where Alice's client finds them.
    void publish(testing::LibolmPeer &peer) {
        // Both parts are needed: the device keys let the client list the device, and a one-time
        // key lets it open an Olm session to send the room key through.
        homeserver.setDeviceKeys(peer.userId, peer.deviceId, peer.deviceKeys());
        homeserver.setOneTimeKeys(peer.userId, peer.deviceId, peer.oneTimeKeys(5));
    }

    // The room's encryption and Bob's device are on the server before the client starts, so its
    // first sync and key query can see both. Tests that need roomSettings set them before calling
    // this.
    void start() {
        encryptRoom(roomSettings);
        publish(bob);
        startClient();
        ASSERT_TRUE(room());
        ASSERT_TRUE(room()->encryptionAlgorithm());
        // The test hands the client what it should see; no round of its own interferes.
        await(client->abortSync());
    }

    std::shared_ptr<Room> room() { return client->getRoomById(roomId); }

    // The server's change of the user's membership, handed to the client as its next sync.
    void changeMembership(const QString &userId, const QString &membership) {
        // The user is both sender and state key, as when someone joins or leaves by themselves.
        // The event just appended is the last of the room, which is how it is picked up again
        // below.
        homeserver.appendEvent(roomId, userId, QStringLiteral("m.room.member"),
                               QJsonObject{{QStringLiteral("membership"), membership}}, userId);
        testing::SyncFixtureBuilder sync(aliceId);
        sync.nextBatch(QStringLiteral("s-member"))
            .joined(roomId)
            .rawTimelineEvent(homeserver.roomEvents(roomId).last());
        // Awaited, so the new membership is in place before the next send decides who gets the
        // session.
        await(client->handleSync(sync.build()));
    }

    // Sends a text and gives the content the server received for it.
    QJsonObject send(const QString &text) {
        // The server's record covers earlier sends too, so the count before the call is what
        // isolates this one.
        const int before = sentRequests().size();
        const std::optional<QString> eventId = await(room()->sendTextMessage(text));
        EXPECT_TRUE(eventId);
        const QList<testing::RecordedRequest> sent = sentRequests();
        // ASSERT cannot be used in a function that returns a value, so the failure is recorded and
        // an empty object returned; a caller then reads an empty session_id.
        if (sent.size() != before + 1) {
            ADD_FAILURE() << "expected one send request, got " << sent.size() - before;
            return {};
        }
        return sent.last().json();
    }

    // Matches on the path up to /send/, before the event type, so a message that went out
    // unencrypted is counted as well.
    QList<testing::RecordedRequest> sentRequests() {
        return homeserver.server().requests(QStringLiteral("/_matrix/client/v3/rooms/") + roomId +
                                            QStringLiteral("/send/"));
    }

    // What reached the device since it last looked: Olm messages as their plaintext
    // ({type, content, sender, ...}), others as they came.
    QList<QJsonObject> toDeviceOf(testing::LibolmPeer &peer) {
        QList<QJsonObject> received;
        // Taking the events removes them from the server's queue, so a second call returns only
        // what came in between.
        for (const QJsonObject &event : homeserver.takeToDevice(peer.userId, peer.deviceId)) {
            const QJsonObject content = event.value(QStringLiteral("content")).toObject();
            if (event.value(QStringLiteral("type")).toString() != encryptedType) {
                received.append(event);
                continue;
            }
            // An Olm event's ciphertext is a map from the recipient's Curve25519 key to a message,
            // so each device picks out its own entry. The entry's type tells whether the message
            // opens a new Olm session or continues one.
            const QJsonObject entry = content.value(QStringLiteral("ciphertext"))
                                          .toObject()
                                          .value(peer.curve25519)
                                          .toObject();
            received.append(peer.decrypt(content.value(QStringLiteral("sender_key")).toString(),
                                         entry.value(QStringLiteral("type")).toInt(),
                                         entry.value(QStringLiteral("body")).toString()));
        }
        return received;
    }

    // The room keys (m.room_key contents) that reached the device since it last looked.
    QList<QJsonObject> roomKeysOf(testing::LibolmPeer &peer) {
        QList<QJsonObject> keys;
        for (const QJsonObject &plaintext : toDeviceOf(peer)) {
            // Everything the device received must be a room key. toDeviceOf() also passes on
            // events sent in the clear, so an unexpected one of those fails here too.
            EXPECT_EQ(plaintext.value(QStringLiteral("type")).toString(),
                      QStringLiteral("m.room_key"));
            keys.append(plaintext.value(QStringLiteral("content")).toObject());
        }
        return keys;
    }

    // Gives the client's own object, not a copy, so setting blocked or verified on it takes effect
    // in the client at once. The pointer is null while the client does not know the device.
    std::shared_ptr<DeviceKeys> deviceOf(const testing::LibolmPeer &peer) {
        return encryption().userDeviceKeys().value(peer.userId).deviceKeys.value(peer.deviceId);
    }

    const QString carolId = QStringLiteral("@carol:localhost");
    QString roomId;
    // Read by start() when it encrypts the room; changing it afterwards has no effect on a room
    // already set up.
    QJsonObject roomSettings;
    testing::LibolmPeer bob{QStringLiteral("@bob:localhost"), QStringLiteral("BOBDEV")};
    testing::LibolmPeer carol{QStringLiteral("@carol:localhost"), QStringLiteral("CAROLDEV")};
};

TEST_F(MegolmOutboundTest, AMessageGoesOutEncryptedAndEveryMemberDeviceReadsIt) {
    start();
    QJsonObject edit = room()->textMessageContent(QStringLiteral("fixed"), {});
    // An edit is used because its relation has to stay outside the ciphertext, which shows both
    // the hidden and the visible part of a message.
    edit.insert(QStringLiteral("m.relates_to"),
                QJsonObject{{QStringLiteral("rel_type"), QStringLiteral("m.replace")},
                            {QStringLiteral("event_id"), QStringLiteral("$original")}});
    const std::optional<QString> eventId = await(room()->sendEvent(edit));
    ASSERT_TRUE(eventId);

    const QList<testing::RecordedRequest> sent = sentRequests();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_TRUE(sent.first().decodedPath.contains(QStringLiteral("/send/m.room.encrypted/")));
    const QJsonObject content = sent.first().json();
    // QJsonObject::keys() returns sorted keys, so this compares the complete set and one extra
    // field in the clear would fail it.
    EXPECT_EQ(content.keys(),
              (QStringList{QStringLiteral("algorithm"), QStringLiteral("ciphertext"),
                           QStringLiteral("device_id"), QStringLiteral("m.relates_to"),
                           QStringLiteral("sender_key"), QStringLiteral("session_id")}))
        << "nothing of the message is readable to the server but its relation";
    EXPECT_EQ(content.value(QStringLiteral("algorithm")).toString(), megolm);
    EXPECT_EQ(content.value(QStringLiteral("device_id")).toString(), QStringLiteral("ALICEDEV"));
    EXPECT_EQ(content.value(QStringLiteral("sender_key")).toString(), *encryption().identityKey());
    EXPECT_EQ(content.value(QStringLiteral("m.relates_to")),
              edit.value(QStringLiteral("m.relates_to")));

    // The key was already in Bob's queue when the send returned, so no waiting is needed.
    const QList<QJsonObject> keys = roomKeysOf(bob);
    ASSERT_EQ(keys.size(), 1);
    EXPECT_EQ(keys.first().value(QStringLiteral("room_id")).toString(), roomId);
    EXPECT_EQ(keys.first().value(QStringLiteral("algorithm")).toString(), megolm);
    EXPECT_EQ(keys.first().value(QStringLiteral("session_id")),
              content.value(QStringLiteral("session_id")));
    // From here only what Bob received is used: his copy of the session must have the id named in
    // the event and must open its ciphertext.
    testing::LibolmGroupReceiver receiver(
        keys.first().value(QStringLiteral("session_key")).toString());
    EXPECT_EQ(receiver.sessionId(), content.value(QStringLiteral("session_id")).toString());
    // Starts at a value that cannot be right, so the check for 0 below proves that decrypt() wrote
    // the index.
    std::uint32_t index = 99;
    const QJsonObject payload =
        receiver.decrypt(content.value(QStringLiteral("ciphertext")).toString(), &index);
    EXPECT_EQ(index, 0u);
    EXPECT_EQ(payload.value(QStringLiteral("type")).toString(), QStringLiteral("m.room.message"));
    EXPECT_EQ(payload.value(QStringLiteral("room_id")).toString(), roomId);
    // The relation travels beside the ciphertext and is left out of the encrypted content, so the
    // expected payload is the edit without it.
    QJsonObject inner = edit;
    inner.remove(QStringLiteral("m.relates_to"));
    EXPECT_EQ(payload.value(QStringLiteral("content")).toObject(), inner);

    // Our own copy reads back from the server's event with the session kept for it.
    const Event own = await(encryption().decryptRoomEvent(
        Event::fromJson(homeserver.roomEvents(roomId).last(), room().get())));
    EXPECT_EQ(own.type, QStringLiteral("m.room.message"));
    EXPECT_EQ(own.content.value(QStringLiteral("body")).toString(), QStringLiteral("fixed"));
}

TEST_F(MegolmOutboundTest, AReactionAloneStaysARelationInTheClear) {
    start();
    // The content has nothing but the relation, which would stay readable next to the ciphertext
    // anyway.
    const QJsonObject reaction{
        {QStringLiteral("m.relates_to"),
         QJsonObject{{QStringLiteral("rel_type"), QStringLiteral("m.annotation")},
                     {QStringLiteral("event_id"), QStringLiteral("$target")},
                     {QStringLiteral("key"), QStringLiteral("+1")}}}};
    SendEventOptions options;
    options.type = QStringLiteral("m.reaction");
    ASSERT_TRUE(await(room()->sendEvent(reaction, options)));
    const QList<testing::RecordedRequest> sent = sentRequests();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_TRUE(sent.first().decodedPath.contains(QStringLiteral("/send/m.reaction/")));
    // The body must arrive exactly as given, under its own type in the path.
    EXPECT_EQ(sent.first().json(), reaction);
    // No session was needed, so none was shared either.
    EXPECT_TRUE(roomKeysOf(bob).isEmpty());
}

// Each case starts a new client in a new room, sends some messages, makes one change and sends
// once more. Whether the last message has another session id than those before it tells if the
// session was rotated.
TEST_F(MegolmOutboundTest, SessionsRotateWhenTheyMustAndOnlyThen) {
    enum class Change { none, weekPassed, memberLeft, memberJoined, deviceBlocked };
    struct Case {
        const char *name;
        // When empty, rotation_period_msgs is left out of the room's settings and the client's
        // default applies.
        std::optional<int> rotationMessages;
        // Messages sent before the change.
        int before;
        Change change;
        bool newSession;
    };
    // The limit counts messages per session. With 2 allowed and 2 sent, the next is the third and
    // needs a new session; with 1 sent, the next is the second and still fits. The cases without a
    // setting do the same around the default of 100: after 99 the next is the 100th, after 100 it
    // is the 101st.
    const Case cases[] = {
        {"two messages allowed: the third is a new session", 2, 2, Change::none, true},
        {"two messages allowed: the second is the same", 2, 1, Change::none, false},
        {"no setting: the 100th is the same", std::nullopt, 99, Change::none, false},
        {"no setting: the 101st is a new session", std::nullopt, 100, Change::none, true},
        {"a week old: a new session", std::nullopt, 1, Change::weekPassed, true},
        {"a member left: a new session", std::nullopt, 1, Change::memberLeft, true},
        {"a member joined: the same session", std::nullopt, 3, Change::memberJoined, false},
        {"a device blocked: a new session", std::nullopt, 1, Change::deviceBlocked, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case's client is shut down by hand, since all cases share one test.
        // TearDown() therefore has to work before a client was started, on the first pass, and
        // once more when the framework calls it at the end.
        TearDown();
        client.reset();
        // Transaction ids of a new client count from its start time again.
        clock->advance(std::chrono::seconds(1));
        homeserver.server().clearRequests();
        // A new room keeps the session and the membership changes of earlier cases out of this
        // one.
        roomId = homeserver.createRoom(aliceId, {bobId});
        roomSettings = {};
        if (c.rotationMessages) {
            roomSettings.insert(QStringLiteral("rotation_period_msgs"), *c.rotationMessages);
        }
        start();
        QString sessionId;
        for (int i = 0; i < c.before; ++i) {
            sessionId = send(QStringLiteral("message ") + QString::number(i))
                            .value(QStringLiteral("session_id"))
                            .toString();
        }
        // This also empties Bob's queue, so what is read after the change can only come from the
        // last message.
        const QList<QJsonObject> bobKeys = roomKeysOf(bob);
        ASSERT_EQ(bobKeys.size(), 1) << "one key however many messages";
        switch (c.change) {
        case Change::none:
            break;
        case Change::weekPassed:
            // One millisecond past seven days, so the case does not depend on how the exact limit
            // is treated.
            clock->advance(std::chrono::days(7) + std::chrono::milliseconds(1));
            break;
        case Change::memberLeft:
            // Bob is the only other member, so the new session's key should go to nobody but must
            // still be a new one: he holds the old key and could read on with it.
            changeMembership(bobId, QStringLiteral("leave"));
            break;
        case Change::memberJoined:
            // Carol's keys are published before she joins, so the client finds her device when it
            // looks up the new member.
            publish(carol);
            changeMembership(carolId, QStringLiteral("join"));
            break;
        case Change::deviceBlocked:
            // Set directly on the client's device object. No sync or key query follows, so the
            // next send has to notice the change by itself.
            deviceOf(bob)->blocked = true;
            break;
        }
        const QJsonObject next = send(QStringLiteral("after"));
        const QString nextSession = next.value(QStringLiteral("session_id")).toString();
        EXPECT_EQ(nextSession != sessionId, c.newSession);

        const QList<QJsonObject> bobNow = roomKeysOf(bob);
        // A new session means one more key for Bob unless he is the one being shut out. After a
        // week he gets 1; after he left or was blocked the session is new but he gets 0; after
        // Carol joined the session is kept and he gets 0.
        const bool bobMayRead = c.change != Change::memberLeft && c.change != Change::deviceBlocked;
        EXPECT_EQ(bobNow.size(), c.newSession && bobMayRead ? 1 : 0);
        if (c.change == Change::memberJoined) {
            // The newcomer reads from the point it joined at, not what came before.
            const QList<QJsonObject> carolKeys = roomKeysOf(carol);
            ASSERT_EQ(carolKeys.size(), 1);
            testing::LibolmGroupReceiver receiver(
                carolKeys.first().value(QStringLiteral("session_key")).toString());
            EXPECT_EQ(receiver.sessionId(), sessionId);
            // Indexes count from 0, so the 3 earlier messages used 0, 1 and 2. Carol's key starts
            // at 3, the index of the message sent after she joined, and the ratchet cannot be
            // turned back to the earlier ones.
            EXPECT_EQ(receiver.firstKnownIndex(), std::uint32_t(c.before));
            std::uint32_t index = 0;
            EXPECT_EQ(receiver.decrypt(next.value(QStringLiteral("ciphertext")).toString(), &index)
                          .value(QStringLiteral("content"))
                          .toObject()
                          .value(QStringLiteral("body"))
                          .toString(),
                      QStringLiteral("after"));
            EXPECT_EQ(index, std::uint32_t(c.before));
            const auto inbound =
                await(encryption().keyManager().loadInboundGroupSession(roomId, sessionId));
            ASSERT_TRUE(inbound);
            // The client records for each device the index it was given the session from: 3 for
            // Carol, 0 for Bob. Answers to later key requests rely on this, as the request tests
            // below show.
            EXPECT_EQ(inbound->allowedAtIndex.value(carolId).value(carol.curve25519), c.before);
            EXPECT_EQ(inbound->allowedAtIndex.value(bobId).value(bob.curve25519), 0);
        }
    }
}

TEST_F(MegolmOutboundTest, AfterARestartTheSessionGoesOnAndOldMessagesStillDecrypt) {
    start();
    const QJsonObject first = send(QStringLiteral("before the restart"));
    const QString sessionId = first.value(QStringLiteral("session_id")).toString();
    const QList<QJsonObject> keys = roomKeysOf(bob);
    ASSERT_EQ(keys.size(), 1);
    // Kept as the server holds it, so that it can be decrypted again by the restarted client.
    const QJsonObject firstEvent = homeserver.roomEvents(roomId).last();

    // A new client counts its transaction ids from its start time, so it must not start at the
    // same moment as the first.
    clock->advance(std::chrono::seconds(1));
    restartClient();
    const QJsonObject second = send(QStringLiteral("after the restart"));
    EXPECT_EQ(second.value(QStringLiteral("session_id")).toString(), sessionId);
    // The list of devices that have the session must survive along with the session, or Bob would
    // be sent the key a second time.
    EXPECT_TRUE(roomKeysOf(bob).isEmpty()) << "the stored session was shared already";
    // Built from the key Bob got before the restart, the only one he has.
    testing::LibolmGroupReceiver receiver(
        keys.first().value(QStringLiteral("session_key")).toString());
    std::uint32_t index = 0;
    EXPECT_EQ(receiver.decrypt(second.value(QStringLiteral("ciphertext")).toString(), &index)
                  .value(QStringLiteral("content"))
                  .toObject()
                  .value(QStringLiteral("body"))
                  .toString(),
              QStringLiteral("after the restart"));
    // The first message used index 0, so 1 shows that the advanced state was stored. Starting
    // again at 0 would encrypt two messages with the same key.
    EXPECT_EQ(index, 1u);

    // Decrypting our own earlier message needs the inbound copy of the session, which the new
    // client has to load from the store.
    const Event decrypted =
        await(encryption().decryptRoomEvent(Event::fromJson(firstEvent, room().get())));
    EXPECT_EQ(decrypted.content.value(QStringLiteral("body")).toString(),
              QStringLiteral("before the restart"));
}

TEST_F(MegolmOutboundTest, AStoredSessionThatDoesNotReadIsReplacedByANewOne) {
    start();
    const QJsonObject first = send(QStringLiteral("first"));
    const QString sessionId = first.value(QStringLiteral("session_id")).toString();
    // The row as the client wrote it. Each case damages one field of a fresh copy, so the rest
    // stays readable and only that field can be the cause.
    const QJsonObject stored = *await(client->database().outboundGroupSessionBox().get(roomId));
    struct Case {
        const char *name;
        QString field;
        QJsonValue value;
    };
    // device_ids is stored as JSON text. In the first case it parses, but the user's entry is a
    // list where a map of devices belongs; in the second the text is no pickled session at all.
    const Case cases[] = {
        {"devices not a map of maps", QStringLiteral("device_ids"),
         QStringLiteral("{\"@bob:localhost\":[]}")},
        {"a pickle that does not open", QStringLiteral("pickle"), QStringLiteral("not a pickle")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QJsonObject damaged = stored;
        damaged.insert(c.field, c.value);
        // Written before the restart, because the running client has the session in memory and
        // only a new one reads the row.
        await(client->database().outboundGroupSessionBox().put(roomId, damaged));
        clock->advance(std::chrono::seconds(1));
        restartClient();
        await(client->abortSync());
        // Drops the key of the first session, if still waiting, so the count below is for the
        // replacement alone.
        roomKeysOf(bob);
        const QJsonObject next = send(QStringLiteral("after"));
        // Every case is compared with the very first session, since every case puts that session's
        // row back in damaged form.
        EXPECT_NE(next.value(QStringLiteral("session_id")).toString(), sessionId);
        EXPECT_EQ(roomKeysOf(bob).size(), 1) << "the new session's key goes out";
    }
}

// Work on a room's session that is still reading it from the store when the client's
// encryption goes ends without touching it: the preparation quietly, the encryption with an
// error, and nothing goes out.
TEST_F(MegolmOutboundTest, WorkStillReadingTheStoredSessionEndsOnceTheEncryptionIsGone) {
    start();
    send(QStringLiteral("the session is stored"));
    roomKeysOf(bob);
    // The new client has not loaded the session yet, so the work started below has to go to the
    // store for it.
    restartClient();
    await(client->abortSync());
    const int sentBefore = sentRequests().size();

    // A QCoro task starts running when it is called and goes on until it first has to wait. Both
    // calls are therefore under way, without being awaited, when dispose() takes the encryption
    // away.
    QCoro::Task<void> preparing = encryption().prepareOutboundGroupSession(roomId);
    const QJsonObject content{{QStringLiteral("body"), QStringLiteral("late")}};
    QCoro::Task<QJsonObject> encrypting =
        encryption().encryptGroupMessagePayload(roomId, content, QStringLiteral("m.room.message"));
    await(client->dispose());
    ASSERT_FALSE(client->encryption());

    // Preparing is only a head start for a later message, so it may end without an error. The
    // caller of the encryption expects a payload, so that one has to throw.
    await(std::move(preparing));
    EXPECT_THROW(await(std::move(encrypting)), Exception);
    EXPECT_EQ(sentRequests().size(), sentBefore);
    EXPECT_TRUE(roomKeysOf(bob).isEmpty());
    client.reset();
}

TEST_F(MegolmOutboundTest, WithoutAnOlmAccountNothingGoesOutInTheClear) {
    // The device's keys never reach the server, so no Olm account is kept.
    homeserver.server().route("POST", QStringLiteral("/_matrix/client/v3/keys/upload"),
                              [](const testing::RecordedRequest &) {
                                  return testing::ScriptedResponse::matrixError(
                                      500, QStringLiteral("M_UNKNOWN"), QStringLiteral("down"));
                              });
    encryptRoom();
    startClient();
    ASSERT_TRUE(room());
    // Confirms the precondition: the failed upload must have left the client without an account,
    // or the errors below would prove nothing.
    ASSERT_FALSE(encryption().olmAccountReady());

    EXPECT_THROW(await(room()->sendTextMessage(QStringLiteral("secret"))),
                 EncryptionUnavailableException);
    // Tried a second time below the room's send, so the refusal does not depend on a check made in
    // Room alone.
    EXPECT_THROW(await(encryption().encryptGroupMessagePayload(
                     roomId, QJsonObject{{QStringLiteral("body"), QStringLiteral("secret")}},
                     QStringLiteral("m.room.message"))),
                 EncryptionUnavailableException);
    EXPECT_TRUE(sentRequests().isEmpty());
    // Searches the whole event as text, so the body would be found in any field it might have
    // slipped into.
    for (const QJsonObject &event : homeserver.roomEvents(roomId)) {
        EXPECT_FALSE(QJsonDocument(event).toJson().contains("secret"));
    }
}

// The room counts as encrypted although the client cannot encrypt for it, so a send has to fail
// rather than fall back to plain text.
TEST_F(MegolmOutboundTest, AnUnknownAlgorithmFailsTheSend) {
    homeserver.appendEvent(roomId, aliceId, QStringLiteral("m.room.encryption"),
                           QJsonObject{{QStringLiteral("algorithm"), QStringLiteral("m.other")}},
                           QString());
    startClient();
    ASSERT_TRUE(room());
    EXPECT_THROW(await(room()->sendTextMessage(QStringLiteral("secret"))),
                 EncryptionUnavailableException);
    EXPECT_TRUE(sentRequests().isEmpty());
}

TEST_F(MegolmOutboundTest, ManyDevicesGetTheKeyInChunksAfterTheFirstTwenty) {
    std::vector<std::unique_ptr<testing::LibolmPeer>> devices;
    // Makes BOB00 to BOB44, padded to two digits. With the BOBDEV that start() publishes, Bob has
    // 46 devices.
    for (int i = 0; i < 45; ++i) {
        devices.push_back(std::make_unique<testing::LibolmPeer>(
            bobId, QStringLiteral("BOB%1").arg(i, 2, 10, QLatin1Char('0'))));
        publish(*devices.back());
    }
    start();
    const QString path = QStringLiteral("/_matrix/client/v3/sendToDevice/m.room.encrypted/");
    // Counts devices, not requests: each request body maps the user to one entry per device, so a
    // chunk of 20 adds 20.
    auto keysSentTo = [&] {
        int count = 0;
        for (const auto &request : homeserver.server().requests(path)) {
            const QJsonObject messages =
                request.json().value(QStringLiteral("messages")).toObject().value(bobId).toObject();
            count += int(messages.size());
        }
        return count;
    };
    send(QStringLiteral("to many"));
    // The first 20 are awaited with the message; the rest wait for their pauses.
    EXPECT_EQ(keysSentTo(), OutboundGroupSessions::chunkSize);
    // The pauses run on the test clock, which stands still here, so 200 ms of real event
    // processing must not bring the count above the first chunk.
    EXPECT_FALSE(testing::processEventsUntil([&] { return keysSentTo() > 20; }, 200));
    // The chunk sender's pause is the one sleeper more than the client otherwise has.
    const int others = clock->sleepers() - 1;
    ASSERT_TRUE(testing::processEventsUntil([&] {
        // The clock is moved only while the chunk sender is really asleep. Moved earlier, the time
        // would pass before its pause had begun, and that pause would not end.
        if (clock->sleepers() > others) {
            clock->advance(OutboundGroupSessions::chunkPause);
        }
        return keysSentTo() == 46;
    })) << keysSentTo();
    int requests = 0;
    for (const auto &request : homeserver.server().requests(path)) {
        requests += request.json().value(QStringLiteral("messages")).toObject().contains(bobId);
    }
    // The 46 devices go out as 20, 20 and 6.
    EXPECT_EQ(requests, 3);
    // The counts above look only at the envelope. Opening one device's message shows that a real
    // room key is inside.
    EXPECT_EQ(roomKeysOf(*devices.back()).size(), 1);
}

// Alice's client answering other devices' requests for room keys and asking for its own.
class RoomKeyRequestsTest : public MegolmOutboundTest {
protected:
    // A request as a device sends it, in the clear as usual.
    void requestFrom(testing::LibolmPeer &peer, const QString &sessionId,
                     const QString &requestId) {
        // Asks for a session of Alice's own making, as the sender_key is her identity key. The
        // device id in the content, together with the sender, tells the client which device wants
        // the answer.
        const QJsonObject content{
            {QStringLiteral("action"), QStringLiteral("request")},
            {QStringLiteral("body"),
             QJsonObject{{QStringLiteral("algorithm"), megolm},
                         {QStringLiteral("room_id"), roomId},
                         {QStringLiteral("session_id"), sessionId},
                         {QStringLiteral("sender_key"), *encryption().identityKey()}}},
            {QStringLiteral("request_id"), requestId},
            {QStringLiteral("requesting_device_id"), peer.deviceId}};
        const QList<BasicEventWithSender> events{
            BasicEventWithSender(QStringLiteral("m.room_key_request"), content, peer.userId)};
        // Passed straight to the client's handler because its sync loop is stopped. The answer
        // goes out through the server, where the peer's queue shows it.
        await(encryption().handleToDeviceEvents(events, nullptr));
    }

    // An Olm-encrypted to-device event from the peer to Alice's device, as a sync brings it.
    BasicEventWithSender olmFrom(testing::LibolmPeer &peer, const QString &type,
                                 const QJsonObject &content) {
        // The Olm plaintext names the sender and the recipient along with their Ed25519 keys, by
        // which a receiver can tell that the message was meant for it and who made it.
        const QJsonObject plaintext = testing::olmPlaintext(
            type, content, {peer.userId, peer.ed25519}, {aliceId, *encryption().fingerprintKey()});
        return BasicEventWithSender(
            encryptedType, peer.encrypt(*encryption().identityKey(), plaintext), peer.userId);
    }

    // The peer starts an Olm session with Alice's device on one of her one-time keys.
    void meet(testing::LibolmPeer &peer) {
        // Has to run before olmFrom() is used for a peer that shares no Olm session with Alice
        // yet, as there is nothing to encrypt with until then.
        const auto keys = homeserver.oneTimeKeys(aliceId, QStringLiteral("ALICEDEV"));
        ASSERT_FALSE(keys.isEmpty());
        peer.startSession(*encryption().identityKey(),
                          keys.last().value(QStringLiteral("key")).toString());
        // The key was taken without a claim request, so it is removed from the server by hand. A
        // one-time key works for one session only, and the next peer to call this would otherwise
        // pick the same last key.
        homeserver.setOneTimeKeys(aliceId, QStringLiteral("ALICEDEV"), [&] {
            auto rest = keys;
            rest.remove(rest.lastKey());
            return rest;
        }());
    }

    // The forwarded keys that reached the device since it last looked.
    QList<QJsonObject> forwardedKeysOf(testing::LibolmPeer &peer) {
        QList<QJsonObject> keys;
        for (const QJsonObject &plaintext : toDeviceOf(peer)) {
            // Other to-device messages are skipped here, not reported as they are in roomKeysOf(),
            // but they are taken from the queue all the same.
            if (plaintext.value(QStringLiteral("type")).toString() ==
                QStringLiteral("m.forwarded_room_key")) {
                keys.append(plaintext.value(QStringLiteral("content")).toObject());
            }
        }
        return keys;
    }

    testing::LibolmPeer ownDevice{QStringLiteral("@alice:localhost"), QStringLiteral("ALICE2")};
    testing::LibolmPeer bobLater{QStringLiteral("@bob:localhost"), QStringLiteral("BOBLATER")};
};

TEST_F(RoomKeyRequestsTest, RequestsAreAnsweredForOwnVerifiedDevicesAndFromWhereOthersWereGiven) {
    start();
    QString sessionId;
    // Uses indexes 0 to 2, so the session is first shared with Carol at index 3 when the next
    // message goes out.
    for (int i = 0; i < 3; ++i) {
        sessionId = send(QStringLiteral("early ") + QString::number(i))
                        .value(QStringLiteral("session_id"))
                        .toString();
    }
    publish(carol);
    changeMembership(carolId, QStringLiteral("join"));
    send(QStringLiteral("with carol"));
    // Alice's and Bob's later devices were never given the session.
    publish(ownDevice);
    publish(bobLater);
    // The sync loop is stopped, so the client has to be told to fetch the new devices. Their
    // requests should be judged as coming from known devices that merely lack the session.
    await(encryption().updateUserDeviceKeys(QStringList{aliceId, bobId}));
    ASSERT_TRUE(deviceOf(ownDevice));
    ASSERT_TRUE(deviceOf(bobLater));
    // Empties the queues of room keys from the sends above, so that each case starts with nothing
    // waiting.
    for (testing::LibolmPeer *peer : {&ownDevice, &bob, &carol, &bobLater}) {
        toDeviceOf(*peer);
    }
    QList<RoomKeyRequest> published;
    auto subscription = encryption().roomKeyRequests().onRoomKeyRequest.listen(
        client.get(), [&](const RoomKeyRequest &request) { published.append(request); });

    struct Case {
        const char *name;
        testing::LibolmPeer *requester;
        bool verified;
        QString requestId;
        // The index the forwarded key starts at; none when nothing is forwarded.
        std::optional<std::uint32_t> forwardedAt;
        bool publishedToApp;
    };
    // The cases run in order against one client, which remembers the request ids it has seen. That
    // is why the own device asks again as r2 once it is verified, while Carol's second r3 must
    // bring no answer.
    const Case cases[] = {
        {"an own unverified device: the app decides", &ownDevice, false, QStringLiteral("r1"),
         std::nullopt, true},
        {"an own verified device: from the first index", &ownDevice, true, QStringLiteral("r2"), 0u,
         false},
        {"a member given it at index 3: from 3", &carol, false, QStringLiteral("r3"), 3u, false},
        {"the same request id again: ignored", &carol, false, QStringLiteral("r3"), std::nullopt,
         false},
        {"a member device never given it: the app decides", &bobLater, false, QStringLiteral("r4"),
         std::nullopt, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        published.clear();
        // Only the own device's trust is varied. For a member's device it is the recorded index
        // that decides, not verification.
        if (c.requester == &ownDevice) {
            deviceOf(ownDevice)->verified = c.verified;
        }
        requestFrom(*c.requester, sessionId, c.requestId);
        QList<QJsonObject> forwarded;
        // The answer is sent in the background. A case that expects one stops polling as soon as
        // it arrives, within 3 seconds; the others wait the full 300 ms to show that none comes.
        // Results are added up because each look empties the queue.
        testing::processEventsUntil(
            [&] {
                forwarded += forwardedKeysOf(*c.requester);
                return !forwarded.isEmpty();
            },
            c.forwardedAt ? 3000 : 300);
        ASSERT_EQ(forwarded.size(), c.forwardedAt ? 1 : 0);
        EXPECT_EQ(published.size(), c.publishedToApp ? 1 : 0);
        if (!c.forwardedAt) {
            continue;
        }
        const QJsonObject &key = forwarded.first();
        EXPECT_EQ(key.value(QStringLiteral("room_id")).toString(), roomId);
        EXPECT_EQ(key.value(QStringLiteral("session_id")).toString(), sessionId);
        // Alice made the session, so both sender keys are hers and the forwarding chain is empty.
        EXPECT_EQ(key.value(QStringLiteral("sender_key")).toString(), *encryption().identityKey());
        EXPECT_EQ(key.value(QStringLiteral("sender_claimed_ed25519_key")).toString(),
                  *encryption().fingerprintKey());
        EXPECT_EQ(key.value(QStringLiteral("forwarding_curve25519_key_chain")), QJsonArray());
        // A forwarded key is in Megolm's export format, not the signed format of m.room_key, so
        // the receiver is told to import it.
        testing::LibolmGroupReceiver receiver(key.value(QStringLiteral("session_key")).toString(),
                                              true);
        EXPECT_EQ(receiver.sessionId(), sessionId);
        // The verified own device may read from index 0. Carol gets the session from 3 again, so
        // asking does not open the messages from before she joined.
        EXPECT_EQ(receiver.firstKnownIndex(), *c.forwardedAt);
    }
}

TEST_F(RoomKeyRequestsTest, OurRequestGoesToTheMembersAndOnlyTheSessionsSenderClosesIt) {
    // Published before start(), so that the client's requests and cancellations have other devices
    // to name besides BOBDEV.
    publish(ownDevice);
    publish(bobLater);
    start();
    await(encryption().updateUserDeviceKeys(QStringList{bobId}));
    // Both of Bob's devices will send Olm messages to Alice, so each needs its own session with
    // her.
    meet(bob);
    meet(bobLater);
    // A Megolm session made by Bob's device whose key is never sent as m.room_key, so the client
    // cannot know it.
    testing::LibolmGroupSender bobSession;
    homeserver.server().clearRequests();

    // The key as a device holding the session from its start would forward it.
    QJsonObject forwarded = bobSession.roomKey(roomId);
    // Replaces the session_key from roomKey() with the exported form that a forwarded key carries.
    // The sender fields name BOBDEV as the session's maker whichever device sends this.
    forwarded.insert(QStringLiteral("session_key"), bobSession.exportedKey());
    forwarded.insert(QStringLiteral("sender_key"), bob.curve25519);
    forwarded.insert(QStringLiteral("sender_claimed_ed25519_key"), bob.ed25519);
    forwarded.insert(QStringLiteral("forwarding_curve25519_key_chain"), QJsonArray());
    // Without a key backup an automatic request for an undecryptable message asks no device.
    const QJsonObject unreadable = bobSession.encryptedContent(
        roomId, QStringLiteral("m.room.message"),
        QJsonObject{{QStringLiteral("body"), QStringLiteral("hi")}}, bob.curve25519, bob.deviceId);
    Event event(unreadable, encryptedType, QStringLiteral("$unreadable"), bobId, clock->now(),
                room().get());
    // A message that cannot be decrypted comes back as an event and not as an exception. Its
    // content carries what requestKey() needs, including the mark that its session can be asked
    // for.
    const Event failed = await(encryption().decryptRoomEvent(event));
    EXPECT_TRUE(failed.content.value(QStringLiteral("can_request_session")).toBool());
    const QString requestPath =
        QStringLiteral("/_matrix/client/v3/sendToDevice/m.room_key_request/");
    EXPECT_FALSE(testing::processEventsUntil(
        [&] { return !homeserver.server().requests(requestPath).isEmpty(); }, 200));

    // The user asks for the message's key; other events have none to ask for.
    for (const Event &notRequestable :
         {event, Event(QJsonObject{{QStringLiteral("body"), QStringLiteral("plain")}},
                       QStringLiteral("m.room.message"), QStringLiteral("$plain"), bobId,
                       clock->now(), room().get())}) {
        try {
            await(notRequestable.requestKey());
            ADD_FAILURE() << "no failure";
        } catch (const Exception &e) {
            EXPECT_EQ(e.message(), QStringLiteral("Session key not requestable"));
        }
    }
    // Keeps the mark but loses the sender_key, so it passes the first check and must fail with the
    // other message.
    QJsonObject unnamed = failed.content;
    unnamed.remove(QStringLiteral("sender_key"));
    try {
        await(Event(unnamed, encryptedType, QStringLiteral("$unnamed"), bobId, clock->now(),
                    room().get())
                  .requestKey());
        ADD_FAILURE() << "no failure";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Unknown session_id or sender_key"));
    }
    await(failed.requestKey());
    const QList<testing::RecordedRequest> asked = homeserver.server().requests(requestPath);
    ASSERT_EQ(asked.size(), 1);
    const QJsonObject messages = asked.first().json().value(QStringLiteral("messages")).toObject();
    // The request goes to Alice's own other devices as well as to the other member's.
    EXPECT_EQ(messages.keys(), (QStringList{aliceId, bobId}));
    // The device key is "*", which addresses all of the user's devices at once.
    const QJsonObject request =
        messages.value(bobId).toObject().value(QStringLiteral("*")).toObject();
    EXPECT_EQ(request.value(QStringLiteral("action")).toString(), QStringLiteral("request"));
    EXPECT_EQ(request.value(QStringLiteral("requesting_device_id")).toString(),
              QStringLiteral("ALICEDEV"));
    EXPECT_EQ(request.value(QStringLiteral("body")).toObject(),
              (QJsonObject{{QStringLiteral("algorithm"), megolm},
                           {QStringLiteral("room_id"), roomId},
                           {QStringLiteral("session_id"), bobSession.sessionId},
                           {QStringLiteral("sender_key"), bob.curve25519}}));
    // The request stays on record after it was sent, since an answer is only accepted and closed
    // against it.
    ASSERT_EQ(encryption().roomKeyRequests().outgoingRequests().size(), 1);

    // Sends the same key content from either device. Only the Olm session it comes through
    // differs, so the result depends on who sent it.
    auto answer = [&](testing::LibolmPeer &from) {
        const QList<BasicEventWithSender> events{
            olmFrom(from, QStringLiteral("m.forwarded_room_key"), forwarded)};
        await(encryption().handleToDeviceEvents(events, nullptr));
    };

    // An asked device that did not make the session cannot hand us one in its name.
    answer(bobLater);
    EXPECT_FALSE(testing::processEventsUntil(
        [&] {
            return encryption().keyManager().getInboundGroupSession(roomId, bobSession.sessionId) !=
                   nullptr;
        },
        300));
    // The refused answer must leave the request open, or the real one below would find nothing to
    // match.
    EXPECT_EQ(encryption().roomKeyRequests().outgoingRequests().size(), 1);

    // After this, the first request on the path is the cancellation and not the question from
    // before.
    homeserver.server().clearRequests();
    answer(bob);
    // Accepting the key and telling the others both happen in the background, so both are waited
    // for.
    ASSERT_TRUE(testing::processEventsUntil([&] {
        return encryption().roomKeyRequests().outgoingRequests().isEmpty() &&
               !homeserver.server().requests(requestPath).isEmpty();
    }));
    const auto record =
        encryption().keyManager().getInboundGroupSession(roomId, bobSession.sessionId);
    ASSERT_TRUE(record);
    // The key arrived with an empty chain, and the client added the device that forwarded it.
    EXPECT_EQ(record->forwardingChain(), QStringList{bob.curve25519});
    // Decrypts the original event again, now that its session is known.
    const Event read = await(encryption().decryptRoomEvent(event));
    EXPECT_EQ(read.content.value(QStringLiteral("body")).toString(), QStringLiteral("hi"))
        << QJsonDocument(read.content).toJson().toStdString();
    // Everyone else asked hears the request is over.
    const QJsonObject cancelled = homeserver.server()
                                      .requests(requestPath)
                                      .first()
                                      .json()
                                      .value(QStringLiteral("messages"))
                                      .toObject();
    QStringList devices;
    // Flattens the user and device maps to "user|device", so one sorted list can be compared.
    // Unlike the request, the cancellation names its devices one by one.
    for (auto user = cancelled.constBegin(); user != cancelled.constEnd(); ++user) {
        const QJsonObject userDevices = user->toObject();
        for (auto device = userDevices.constBegin(); device != userDevices.constEnd(); ++device) {
            devices.append(user.key() + u'|' + device.key());
            EXPECT_EQ(device->toObject().value(QStringLiteral("action")).toString(),
                      QStringLiteral("request_cancellation"));
        }
    }
    devices.sort();
    // BOBDEV is missing because it gave the answer, and ALICEDEV because it is the asking device
    // itself.
    EXPECT_EQ(devices, (QStringList{aliceId + QStringLiteral("|ALICE2"),
                                    bobId + QStringLiteral("|BOBLATER")}));
}

} // namespace
} // namespace zv
