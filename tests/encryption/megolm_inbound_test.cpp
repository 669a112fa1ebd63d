/*
 * Checks how a client takes in Megolm sessions and uses them to read room events, with a libolm
 * peer producing the real ciphertexts. Most tests follow one path: the peer meets Alice over Olm,
 * a room key reaches her in a sync or straight through the key manager, and the outcome is read
 * from the returned event, the room preview or the store. A sending session only moves forward,
 * one index for each message, so the moment at which a key is taken decides which messages it
 * opens. Many tests run a table of cases against one client, so sessions, replay records and
 * device flags carry over from case to case.
 */
#include "api/json_text.h"
#include "encryption/pickle_key.h"
#include "encryption_fixture.h"
#include "libolm_megolm.h"
#include "libolm_peer.h"
#include "room/room.h"
#include "room/timeline.h"
#include "store/tuple_key.h"
#include "support/event_json.h"
#include "support/sync_fixture_builder.h"

#include <QJsonArray>

namespace zv {
namespace {

using testing::await;

const QString megolm = QStringLiteral("m.megolm.v1.aes-sha2");
const QString encryptedType = QStringLiteral("m.room.encrypted");

// Alice's client reading an encrypted room in which Bob's device (straight on libolm) writes.
class MegolmInboundTest : public testing::EncryptionFixture {
protected:
    // The room and its encryption setting are put on the homeserver before any client runs, so a
    // client started later finds the room already encrypted. Starting is left to each test.
    void SetUp() override {
        EncryptionFixture::SetUp();
        roomId = homeserver.createRoom(aliceId, {bobId});
        homeserver.appendEvent(roomId, aliceId, QStringLiteral("m.room.encryption"),
                               QJsonObject{{QStringLiteral("algorithm"), megolm}}, QString());
    }

    // Starts Alice, lets her learn Bob's device and Bob start an Olm session with her.
    void startAndMeet(testing::LibolmPeer &peer, int oneTimeKeyIndex = 0) {
        // A client that already runs is kept, so a test can call this again to introduce a second
        // peer to the same Alice.
        if (!client) {
            startClient();
        }
        // The device keys have to be on the homeserver before the update below, since that update
        // is how Alice comes to know the device her incoming events are checked against.
        homeserver.setDeviceKeys(peer.userId, peer.deviceId, peer.deviceKeys());
        await(encryption().updateUserDeviceKeys(QStringList{peer.userId}));
        // An Olm one-time key serves a single session. Two peers meeting the same Alice therefore
        // pass different indexes, for example 0 for Bob and 1 for Alice's second device.
        const auto keys = homeserver.oneTimeKeys(aliceId, QStringLiteral("ALICEDEV"));
        ASSERT_GT(keys.size(), oneTimeKeyIndex);
        const QString oneTimeKey =
            keys.values().at(oneTimeKeyIndex).value(QStringLiteral("key")).toString();
        // Both identity keys come from the running client, so this has to stay after the start
        // above.
        peer.startSession(*encryption().identityKey(), oneTimeKey);
    }

    // Looked up through the current client on each call, so it stays usable after a restart, when
    // a pointer kept from before would not be the room in use.
    std::shared_ptr<Room> room() { return client->getRoomById(roomId); }

    // A to-device event as the peer's device sends it to Alice over Olm.
    QJsonObject olmToDevice(testing::LibolmPeer &peer, const QString &type,
                            const QJsonObject &content) {
        // The plaintext names the sending user and signing key as well as the receiving ones,
        // which ties the Olm message to this pair of devices. Encrypting moves the peer's Olm
        // session on, so each call gives a new message.
        const QJsonObject plaintext = testing::olmPlaintext(
            type, content, {peer.userId, peer.ed25519}, {aliceId, *encryption().fingerprintKey()});
        return testing::basicEventJson(
            encryptedType, peer.encrypt(*encryption().identityKey(), plaintext), peer.userId);
    }

    // An empty sender stands for Bob and a zero timestamp for the current time of the test clock,
    // so events built after the clock is advanced carry a later time.
    QJsonObject roomEvent(const QString &eventId, const QJsonObject &content,
                          const QString &sender = {}, qint64 ts = 0) {
        return testing::roomEventJson(encryptedType, eventId, sender.isEmpty() ? bobId : sender,
                                      ts ? ts : clock->now().toMSecsSinceEpoch(), content);
    }

    // Each call encrypts and so uses up one index of the session. The order of calls fixes the
    // indexes, and a key taken after a call cannot open the message that call made.
    QJsonObject bobSays(testing::LibolmGroupSender &session, const QString &eventId,
                        const QString &body) {
        return roomEvent(eventId, session.encryptedContent(roomId, QStringLiteral("m.room.message"),
                                                           testing::textContent(body),
                                                           bob.curve25519, bob.deviceId));
    }

    // Puts both lists into one sync answer, so a key and the message it opens can arrive together.
    // The room is named in the answer only if there is a timeline event, so a call with to-device
    // events alone leaves it out.
    void sync(const QJsonArray &toDevice, const QJsonArray &timeline = {}) {
        testing::SyncFixtureBuilder answer(aliceId);
        for (const QJsonValue &event : toDevice) {
            answer.toDevice(event.toObject());
        }
        for (const QJsonValue &event : timeline) {
            answer.joined(roomId).rawTimelineEvent(event.toObject());
        }
        // Processed as the sync loop does, inside one store transaction.
        answer.applyTo(*client);
    }

    // Goes straight to the decryption call without a sync, so the test sees the returned event
    // itself. The temporary room pointer lives until the whole expression ends, which covers the
    // wait.
    Event decrypt(const QJsonObject &json) {
        return await(encryption().decryptRoomEvent(Event::fromJson(json, room().get())));
    }

    // Events are stored under the pair of room id and event id. An empty result means that nothing
    // is stored for the pair.
    std::optional<QJsonObject> storedEvent(const QString &eventId) {
        return await(client->database().eventsBox().get(TupleKey(roomId, eventId)));
    }

    // The key is taken at the session's current index, so call this before encrypting anything
    // Alice is meant to read.
    void shareKey(testing::LibolmGroupSender &session) {
        sync(QJsonArray{olmToDevice(bob, QStringLiteral("m.room_key"), session.roomKey(roomId))});
    }

    QString roomId;
    // The device keys are published under this user id while room events are sent as bobId. Both
    // have to name the same user, or his messages would fail the check of the session's sender.
    testing::LibolmPeer bob{QStringLiteral("@bob:localhost"), QStringLiteral("BOBDEV")};
};

// Covers the shortest path, where the key and its message share one sync, and then looks at each
// place that should have changed: the preview, the stored event, the stored session and the upload
// queue.
TEST_F(MegolmInboundTest, AKeyAndItsMessageInOneSyncDecryptThereAndAreStored) {
    startAndMeet(bob);
    testing::LibolmGroupSender session;
    // Taken before the message below is encrypted, so the key starts at index 0 and covers it. It
    // is kept in a variable because the log check at the end needs its session_key.
    const QJsonObject roomKey = session.roomKey(roomId);
    sync(QJsonArray{olmToDevice(bob, QStringLiteral("m.room_key"), roomKey)},
         QJsonArray{bobSays(session, QStringLiteral("$one"), QStringLiteral("hello Alice"))});

    ASSERT_TRUE(room()->lastEvent());
    EXPECT_EQ(room()->lastEvent()->type, QStringLiteral("m.room.message"));
    EXPECT_EQ(room()->lastEvent()->content.value(QStringLiteral("body")).toString(),
              QStringLiteral("hello Alice"));
    // The event is stored in decrypted form, so a later read from the store shows the text without
    // decrypting again.
    const auto stored = storedEvent(QStringLiteral("$one"));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->value(QStringLiteral("type")).toString(), QStringLiteral("m.room.message"));
    EXPECT_EQ(stored->value(QStringLiteral("content")).toObject().value(QStringLiteral("body")),
              QStringLiteral("hello Alice"));
    // A message whose key came in the same sync must not be left in the queue of events waiting
    // for a key.
    EXPECT_TRUE(client->undecryptedEvents.isEmpty());

    // The stored session names its room, sender and the sender's signing key, and waits for
    // the key backup.
    const auto record = await(client->database().inboundGroupSessionBox().get(session.sessionId));
    ASSERT_TRUE(record);
    EXPECT_EQ(record->value(QStringLiteral("room_id")).toString(), roomId);
    EXPECT_EQ(record->value(QStringLiteral("sender_key")).toString(), bob.curve25519);
    // The claimed keys are stored as JSON text inside the record, so they are decoded before the
    // comparison.
    EXPECT_EQ(
        decodeJson(record->value(QStringLiteral("sender_claimed_keys")).toString()).toObject(),
        (QJsonObject{{QStringLiteral("ed25519"), bob.ed25519}}));
    // The field is absent, not false, for a session that still has to be uploaded. The queue entry
    // checked next maps the session id to its room id.
    EXPECT_FALSE(record->contains(QStringLiteral("uploaded")));
    EXPECT_EQ(await(client->database().inboundGroupSessionsUploadQueueBox().get(session.sessionId)),
              roomId);
    // The key material never reaches the log.
    const QString sessionKey = roomKey.value(QStringLiteral("session_key")).toString();
    for (const LogEvent &entry : Logger::instance().entries) {
        EXPECT_FALSE(entry.text().contains(sessionKey)) << entry.text().toStdString();
    }
}

// Runs one shared session through the ways a decryption can end. The cases share Alice's replay
// record, so their order in the table matters.
TEST_F(MegolmInboundTest, DecryptionOutcomes) {
    startAndMeet(bob);
    testing::LibolmGroupSender session;
    // Shared before anything is encrypted, so Alice can read from index 0 on. Each failure below
    // on this session then comes from the fault built into the event and not from a key that
    // starts too late.
    shareKey(session);
    // Alice is never given this session's key.
    testing::LibolmGroupSender unshared;
    const QJsonObject first = bobSays(session, QStringLiteral("$first"), QStringLiteral("one"));
    const QJsonObject relation{{QStringLiteral("rel_type"), QStringLiteral("m.replace")},
                               {QStringLiteral("event_id"), QStringLiteral("$first")}};

    // An empty body means that the text is not compared. canRequest is looked at only where the
    // event is expected to stay encrypted.
    struct Case {
        const char *name;
        QJsonObject event;
        QString type;
        QString body;
        bool canRequest;
    };
    // The same ciphertext, and so the same message index, under a new event id. That is what a
    // replayed message looks like to the receiver.
    QJsonObject replay = first;
    replay.insert(QStringLiteral("event_id"), QStringLiteral("$replay"));
    QJsonObject otherRoom =
        roomEvent(QStringLiteral("$elsewhere"),
                  session.encryptedContent(roomId, QStringLiteral("m.room.message"),
                                           testing::textContent("moved"), bob.curve25519,
                                           bob.deviceId, QStringLiteral("!other:localhost")));
    // Only the outer sender is changed. The ciphertext still opens with Bob's session, so it is
    // the comparison of the session's owner with the event's sender that has to refuse it.
    QJsonObject carol = bobSays(session, QStringLiteral("$carol"), QStringLiteral("forged"));
    carol.insert(QStringLiteral("sender"), QStringLiteral("@carol:localhost"));
    QJsonObject unknownAlgorithm = bobSays(session, QStringLiteral("$alg"), QStringLiteral("x"));
    QJsonObject content = unknownAlgorithm.value(QStringLiteral("content")).toObject();
    content.insert(QStringLiteral("algorithm"), QStringLiteral("m.unknown"));
    unknownAlgorithm.insert(QStringLiteral("content"), content);
    // With no session id there is nothing to ask another device for, so this gives the same text
    // as a missing key but can_request_session has to be false.
    QJsonObject noSession = bobSays(session, QStringLiteral("$nosession"), QStringLiteral("x"));
    content = noSession.value(QStringLiteral("content")).toObject();
    content.remove(QStringLiteral("session_id"));
    noSession.insert(QStringLiteral("content"), content);
    // The session id stays valid and known, so the failure comes from decrypting the ciphertext
    // itself. The case leaves the body empty because it does not fix the wording of that error.
    QJsonObject garbage = bobSays(session, QStringLiteral("$garbage"), QStringLiteral("x"));
    content = garbage.value(QStringLiteral("content")).toObject();
    content.insert(QStringLiteral("ciphertext"), QStringLiteral("AwgAEhAAAAAA"));
    garbage.insert(QStringLiteral("content"), content);
    // The relation is added to the outer content, beside the ciphertext. It is not part of the
    // encrypted payload, so decryption has to copy it over.
    QJsonObject edit = bobSays(session, QStringLiteral("$edit"), QStringLiteral("two"));
    content = edit.value(QStringLiteral("content")).toObject();
    content.insert(QStringLiteral("m.relates_to"), relation);
    edit.insert(QStringLiteral("content"), content);
    // Gives the missing-key case a relation as well, which shows that the relation also survives
    // when the event cannot be opened.
    QJsonObject unknownEdit = roomEvent(
        QStringLiteral("$unknown"),
        unshared.encryptedContent(roomId, QStringLiteral("m.room.message"),
                                  testing::textContent("no key"), bob.curve25519, bob.deviceId));
    content = unknownEdit.value(QStringLiteral("content")).toObject();
    content.insert(QStringLiteral("m.relates_to"), relation);
    unknownEdit.insert(QStringLiteral("content"), content);

    // The first message has to come before its replay, because reading it is what ties index 0 to
    // $first. Reading it twice under the same event id is allowed; the same index under $replay is
    // not.
    const Case cases[] = {
        {"a message of the session", first, QStringLiteral("m.room.message"), "one", false},
        {"the same event again", first, QStringLiteral("m.room.message"), "one", false},
        {"its index under another event id", replay, encryptedType, KeyManager::corruptedText,
         false},
        {"a payload made for another room", otherRoom, encryptedType,
         QStringLiteral("The message was encrypted for another room."), false},
        {"a session that is not the sender's", carol, encryptedType,
         QStringLiteral("The session's sender is not a device of the event's sender."), false},
        {"an unknown algorithm", unknownAlgorithm, encryptedType, KeyManager::unknownAlgorithmText,
         false},
        {"no session id", noSession, encryptedType, KeyManager::missingKeyText, false},
        {"a session we were not given", unknownEdit, encryptedType, KeyManager::missingKeyText,
         true},
        {"a ciphertext the library refuses", garbage, encryptedType, QString(), true},
        {"an edit keeps its relation", edit, QStringLiteral("m.room.message"), "two", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Event result = decrypt(c.event);
        EXPECT_EQ(result.type, c.type);
        EXPECT_EQ(result.eventId, c.event.value(QStringLiteral("event_id")).toString());
        EXPECT_EQ(result.sender, c.event.value(QStringLiteral("sender")).toString());
        if (!c.body.isEmpty()) {
            EXPECT_EQ(result.content.value(QStringLiteral("body")).toString(), c.body);
        }
        // A failed event keeps its encrypted type and carries the error as its content, while a
        // decrypted one takes the inner type and holds the encrypted event as its source.
        if (c.type == encryptedType) {
            EXPECT_EQ(result.content.value(QStringLiteral("msgtype")).toString(),
                      QStringLiteral("m.bad.encrypted"));
            EXPECT_EQ(result.content.value(QStringLiteral("can_request_session")).toBool(),
                      c.canRequest);
            // What a key request needs stays with an event that a key could still open.
            EXPECT_EQ(result.content.contains(QStringLiteral("session_id")), c.canRequest);
        } else {
            ASSERT_TRUE(result.originalSource);
            EXPECT_EQ(result.originalSource->type, encryptedType);
        }
        // In a case without a relation both lookups give an undefined value, so the comparison
        // also shows that no relation was made up.
        const QJsonObject eventContent = c.event.value(QStringLiteral("content")).toObject();
        EXPECT_EQ(result.content.value(QStringLiteral("m.relates_to")),
                  eventContent.value(QStringLiteral("m.relates_to")));
    }

    // A redacted encrypted event is left as it is.
    QJsonObject redacted = bobSays(session, QStringLiteral("$gone"), QStringLiteral("x"));
    redacted.insert(QStringLiteral("unsigned"),
                    QJsonObject{{QStringLiteral("redacted_because"),
                                 roomEvent(QStringLiteral("$redaction"), QJsonObject())}});
    // Alice holds the key for this message, so without the check for redaction it would come back
    // as m.room.message. The missing body shows that no error text was put in either.
    const Event result = decrypt(redacted);
    EXPECT_EQ(result.type, encryptedType);
    EXPECT_FALSE(result.content.contains(QStringLiteral("body")));
}

// Feeds the key manager two copies of one session and checks which one stays. A lower first index
// wins, then a shorter forwarding chain, and a tie keeps the old copy. The last case sets a limit
// to this: a forwarded copy from index 0 does not displace a direct one that starts at 3.
TEST_F(MegolmInboundTest, OfTwoCopiesOfASessionTheBetterOneIsKept) {
    startClient();
    KeyManager &keys = encryption().keyManager();
    // The first message index the copy can read, and the devices it was forwarded through. An
    // empty chain means it was received directly.
    struct Copy {
        std::uint32_t index;
        QStringList chain;
    };
    struct Case {
        const char *name;
        Copy old;
        Copy fresh;
        bool freshKept;
    };
    const QString a = QStringLiteral("curveA");
    const QString b = QStringLiteral("curveB");
    const Case cases[] = {
        {"a lower first index replaces", {2, {}}, {0, {}}, true},
        {"a higher first index is ignored", {0, {}}, {2, {}}, false},
        {"the same index over fewer hops replaces", {0, {a, b}}, {0, {a}}, true},
        {"the same index over more hops is ignored", {0, {a}}, {0, {a, b}}, false},
        {"the same index over as many hops is ignored", {0, {a}}, {0, {b}}, false},
        {"a forwarded copy never replaces one received directly", {3, {}}, {0, {a}}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        testing::LibolmGroupSender session;
        // Brings the session up to the wanted index with throwaway messages and stores a copy
        // taken there. For index 2 on a new session it encrypts twice. It cannot go back, so
        // copies have to be put in rising order of index.
        const auto put = [&](const Copy &copy) {
            while (session.messageIndex() < copy.index) {
                session.encrypt("{}");
            }
            QJsonObject content = session.roomKey(roomId);
            InboundGroupSessionOptions options;
            // A forwarded copy carries the session key in its export format, and the forwarded
            // option goes with it so that the key manager is told which of the two formats it
            // gets.
            if (!copy.chain.isEmpty()) {
                content.insert(QStringLiteral("session_key"), session.exportedKey());
                content.insert(QStringLiteral("forwarding_curve25519_key_chain"),
                               QJsonArray::fromStringList(copy.chain));
                options.forwarded = true;
            }
            await(keys.setInboundGroupSession(roomId, session.sessionId, bob.curve25519, content,
                                              options));
        };
        // The old copy must be the one at the higher index when the new one is lower.
        if (c.fresh.index < c.old.index) {
            testing::LibolmGroupSender &s = session;
            // Both forms of the key are taken now, because storing the old copy moves the session
            // on. With old 2 and fresh 0, the key of index 0 is read here, two messages are
            // encrypted, and the early key is handed over last.
            const QJsonObject early = s.roomKey(roomId);
            const QString earlyExport = s.exportedKey();
            put(c.old);
            QJsonObject content = early;
            InboundGroupSessionOptions options;
            if (!c.fresh.chain.isEmpty()) {
                content.insert(QStringLiteral("session_key"), earlyExport);
                content.insert(QStringLiteral("forwarding_curve25519_key_chain"),
                               QJsonArray::fromStringList(c.fresh.chain));
                options.forwarded = true;
            }
            await(keys.setInboundGroupSession(roomId, session.sessionId, bob.curve25519, content,
                                              options));
        } else {
            put(c.old);
            put(c.fresh);
        }
        const Copy &kept = c.freshKept ? c.fresh : c.old;
        // This lookup is not awaited and gives the key manager's own copy. The store is compared
        // separately below, as the two could disagree if a refused copy were still written.
        const auto record = keys.getInboundGroupSession(roomId, session.sessionId);
        ASSERT_TRUE(record);
        EXPECT_EQ(record->firstKnownIndex(), kept.index);
        EXPECT_EQ(record->forwardingChain(), kept.chain);
        // The store holds the same copy.
        const auto stored =
            await(client->database().inboundGroupSessionBox().get(session.sessionId));
        ASSERT_TRUE(stored);
        // The chain is read out of the content kept as JSON text. For a direct copy the key may be
        // missing there, and toArray then gives the empty array that is expected.
        EXPECT_EQ(decodeJson(stored->value(QStringLiteral("content")).toString())
                      .toObject()
                      .value(QStringLiteral("forwarding_curve25519_key_chain"))
                      .toArray(),
                  QJsonArray::fromStringList(kept.chain));
    }
}

// Sends one message at minute 0 and another at minute 2, and delivers both keys at minute 6. The
// messages have then waited six and four minutes, one on each side of the limit.
TEST_F(MegolmInboundTest, AKeyArrivingWithinFiveMinutesDecryptsTheWaitingMessages) {
    startAndMeet(bob);
    testing::LibolmGroupSender late;
    testing::LibolmGroupSender recent;
    // Both keys are taken at index 0 before the messages exist, so once they arrive they could
    // open either message. Only the waiting time separates the two.
    const QJsonObject lateKey = late.roomKey(roomId);
    const QJsonObject recentKey = recent.roomKey(roomId);
    sync({}, QJsonArray{bobSays(late, QStringLiteral("$late"), QStringLiteral("too old"))});
    const auto waiting = storedEvent(QStringLiteral("$late"));
    ASSERT_TRUE(waiting);
    EXPECT_EQ(waiting->value(QStringLiteral("type")).toString(), encryptedType);
    // While it waits, the event is stored with the error content and the mark that its session can
    // be requested.
    const QJsonObject waitingContent = waiting->value(QStringLiteral("content")).toObject();
    EXPECT_EQ(waitingContent.value(QStringLiteral("msgtype")).toString(),
              QStringLiteral("m.bad.encrypted"));
    EXPECT_TRUE(waitingContent.value(QStringLiteral("can_request_session")).toBool());
    EXPECT_EQ(client->undecryptedEvents.size(), 1);

    clock->advance(std::chrono::minutes(2));
    sync({}, QJsonArray{bobSays(recent, QStringLiteral("$recent"), QStringLiteral("in time"))});
    ASSERT_TRUE(room()->lastEvent());
    EXPECT_EQ(room()->lastEvent()->type, encryptedType);
    EXPECT_EQ(client->undecryptedEvents.size(), 2);

    clock->advance(std::chrono::minutes(4));
    // Open on the newest message only, so the late one is left to the queue.
    const std::shared_ptr<Timeline> open = await(room()->openTimeline(1));
    // Gives the type under which the open timeline currently holds an event, or an empty string if
    // the timeline does not hold it.
    const auto shownType = [&](const QString &eventId) {
        for (const Event &event : open->chunk.events) {
            if (event.eventId == eventId) {
                return event.type;
            }
        }
        return QString();
    };
    // The timeline has to start out with the encrypted form, or the check further down would prove
    // nothing about the key's arrival.
    ASSERT_EQ(shownType(QStringLiteral("$recent")), encryptedType);
    // Counting starts after the earlier syncs, and the next sync does not name the room. An update
    // seen from here on therefore comes from handling the keys.
    int roomUpdates = 0;
    auto subscription =
        room()->onUpdate.listen(client.get(), [&](const QString &) { ++roomUpdates; });
    // Both keys arrive in one sync, so the late message stays closed although its key is now
    // there.
    sync(QJsonArray{olmToDevice(bob, QStringLiteral("m.room_key"), lateKey),
                    olmToDevice(bob, QStringLiteral("m.room_key"), recentKey)});

    // The message that waited four minutes is shown and stored, and becomes the preview.
    const auto decrypted = storedEvent(QStringLiteral("$recent"));
    ASSERT_TRUE(decrypted);
    EXPECT_EQ(decrypted->value(QStringLiteral("type")).toString(),
              QStringLiteral("m.room.message"));
    ASSERT_TRUE(room()->lastEvent());
    EXPECT_EQ(room()->lastEvent()->eventId, QStringLiteral("$recent"));
    EXPECT_EQ(room()->lastEvent()->content.value(QStringLiteral("body")).toString(),
              QStringLiteral("in time"));
    EXPECT_GT(roomUpdates, 0);
    // The open timeline shows it decrypted.
    EXPECT_TRUE(testing::processEventsUntil(
        [&] { return shownType(QStringLiteral("$recent")) == QLatin1String("m.room.message"); }));
    open->cancelSubscriptions();
    // It keeps its place in the stored timeline.
    EXPECT_EQ(await(client->database().timelineFragmentsBox().get(TupleKey(roomId, QString())))
                  ->first()
                  .toString(),
              QStringLiteral("$recent"));
    // The one that waited six minutes was dropped without another try.
    EXPECT_EQ(storedEvent(QStringLiteral("$late"))->value(QStringLiteral("type")).toString(),
              encryptedType);
    // One event has left the queue because it was decrypted and the other because it was too old.
    EXPECT_TRUE(client->undecryptedEvents.isEmpty());
}

// Restarts the client twice with the same store and sends no key again, so reading the message
// depends on the stored session and its replay record.
TEST_F(MegolmInboundTest, AfterARestartSessionsReloadAndOldMessagesStillDecrypt) {
    startAndMeet(bob);
    testing::LibolmGroupSender session;
    const QJsonObject roomKey = session.roomKey(roomId);
    const QJsonObject message =
        bobSays(session, QStringLiteral("$kept"), QStringLiteral("history"));
    // The message is read in this sync, which records its index as used by $kept.
    sync(QJsonArray{olmToDevice(bob, QStringLiteral("m.room_key"), roomKey)}, QJsonArray{message});
    // The replay record has to be in the store before the restart. Without this wait the replay
    // check after it could find nothing recorded.
    await(encryption().keyManager().flushIndexes());
    QJsonObject replay = message;
    replay.insert(QStringLiteral("event_id"), QStringLiteral("$replayed"));

    struct Case {
        const char *name;
        bool oldPickle;
    };
    const Case cases[] = {{"current pickle", false}, {"pickle of older versions", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Declared outside the block because the wait at the end compares the stored pickle with
        // it.
        QString oldFormat;
        if (c.oldPickle) {
            // Older versions pickled with a key made from the user id.
            auto record =
                encryption().keyManager().getInboundGroupSession(roomId, session.sessionId);
            ASSERT_TRUE(record);
            auto stored =
                *await(client->database().inboundGroupSessionBox().get(session.sessionId));
            // Replaces the pickle in the store while the client still runs. The restart that
            // follows then has to read the old form.
            oldFormat = record->session->pickle(pickleKeyFromUserId(aliceId));
            stored.insert(QStringLiteral("pickle"), oldFormat);
            await(client->database().inboundGroupSessionBox().put(session.sessionId, stored));
        }
        clock->advance(std::chrono::seconds(1));
        restartClient();
        // Nothing has been given to the new client, so it has to fetch the session from the store
        // to open this message.
        const Event again = decrypt(message);
        EXPECT_EQ(again.type, QStringLiteral("m.room.message"));
        EXPECT_EQ(again.content.value(QStringLiteral("body")).toString(),
                  QStringLiteral("history"));
        // The replay record came back with the session.
        EXPECT_EQ(decrypt(replay).content.value(QStringLiteral("body")).toString(),
                  KeyManager::corruptedText);
        // The rewrite is not finished when decrypt returns, so the store is polled until its
        // pickle differs from the old one.
        if (c.oldPickle) {
            // Taken up once, it is stored again under the current key.
            ASSERT_TRUE(testing::processEventsUntil([&] {
                const auto stored =
                    await(client->database().inboundGroupSessionBox().get(session.sessionId));
                return stored && stored->value(QStringLiteral("pickle")).toString() != oldFormat;
            }));
        }
    }
}

// After a restart the stored session has to be weighed against an arriving copy just as one in
// memory would be. In each case the result has to read from the lower of the two indexes, count as
// directly received, and still know which message was read before.
TEST_F(MegolmInboundTest, AfterARestartOnlyABetterCopyReplacesTheStoredSession) {
    testing::LibolmPeer ownDevice{aliceId, QStringLiteral("ALICE2")};
    startAndMeet(bob);
    // Index 1 takes another one-time key than the one Bob's session has used.
    startAndMeet(ownDevice, 1);
    struct Case {
        const char *name;
        // First index of the copy Bob gave directly before the restart.
        std::uint32_t storedIndex;
        std::uint32_t arrivingIndex;
        // The arriving copy comes from Alice's other device rather than from Bob.
        bool forwarded;
    };
    // In the first three cases the stored copy from index 0 has to stay. In the last one the
    // stored copy starts at 2 and the arriving one at 0, so it is replaced.
    const Case cases[] = {
        {"a direct copy at a later index", 0, 2, false},
        {"a forwarded copy at a later index", 0, 2, true},
        {"a forwarded copy at the same index", 0, 0, true},
        {"a direct copy at an earlier index", 2, 0, false},
    };
    // Per case: the key and export at each index, and Bob's messages at indexes 0, 1 and 2.
    struct Session {
        testing::LibolmGroupSender sender;
        QList<QJsonObject> keys;
        QStringList exports;
        QList<QJsonObject> messages;
    };
    std::vector<std::unique_ptr<Session>> sessions;
    for (const Case &c : cases) {
        auto session = std::make_unique<Session>();
        // The key and the export are taken before the message, because encrypting moves the
        // session on. After three rounds, keys.at(1) opens messages 1 and 2 but not 0.
        for (int index = 0; index < 3; ++index) {
            session->keys.append(session->sender.roomKey(roomId));
            session->exports.append(session->sender.exportedKey());
            session->messages.append(
                bobSays(session->sender, QStringLiteral("$%1-%2").arg(sessions.size()).arg(index),
                        QStringLiteral("message %1").arg(index)));
        }
        // Bob gives the key directly and Alice reads the message at that index.
        sync(QJsonArray{olmToDevice(bob, QStringLiteral("m.room_key"),
                                    session->keys.at(int(c.storedIndex)))},
             QJsonArray{session->messages.at(int(c.storedIndex))});
        // Added only after the messages are built, so sessions.size() above is the number of the
        // current case. The third message of the first case is named $0-2.
        sessions.push_back(std::move(session));
    }
    // Writes out which indexes were read, so that the records checked after the restart are really
    // in the store.
    await(encryption().keyManager().flushIndexes());

    restartClient();
    // Set after the restart, on the device list of the new client. Forwarded keys are taken only
    // from verified devices of one's own, so without this the forwarded cases would be refused
    // before any comparison of copies.
    encryption().mutableUserDeviceKeys()[aliceId].deviceKeys.value(ownDevice.deviceId)->verified =
        true;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case &c = cases[i];
        Session &session = *sessions.at(i);
        SCOPED_TRACE(c.name);
        const int arriving = int(c.arrivingIndex);
        if (c.forwarded) {
            // Starts from the plain room key and swaps in the export format, the original sender's
            // keys and an empty chain. Taking it in adds the forwarding device to the chain, so
            // such a copy counts one hop and loses to a direct one at the same index.
            QJsonObject forwarded = session.keys.at(arriving);
            forwarded.insert(QStringLiteral("session_key"), session.exports.at(arriving));
            forwarded.insert(QStringLiteral("sender_key"), bob.curve25519);
            forwarded.insert(QStringLiteral("sender_claimed_ed25519_key"), bob.ed25519);
            forwarded.insert(QStringLiteral("forwarding_curve25519_key_chain"), QJsonArray());
            const QJsonObject event =
                olmToDevice(ownDevice, QStringLiteral("m.forwarded_room_key"), forwarded);
            // Taken in as the to-device intake does, awaited here instead of in the background.
            const ToDeviceEvent decrypted = await(encryption().decryptToDeviceEvent(
                ToDeviceEvent{encryptedType, event.value(QStringLiteral("content")).toObject(),
                              ownDevice.userId, std::nullopt}));
            // If the Olm decryption failed, the event would not be a forwarded key, and an
            // unchanged store would then look like a pass.
            ASSERT_EQ(decrypted.type, QStringLiteral("m.forwarded_room_key"));
            await(encryption().keyManager().handleToDeviceEvent(decrypted));
        } else {
            sync(QJsonArray{
                olmToDevice(bob, QStringLiteral("m.room_key"), session.keys.at(arriving))});
        }

        // The store holds the copy that reads furthest back, received directly, with the replay
        // record of what was read before the restart.
        const auto stored =
            await(client->database().inboundGroupSessionBox().get(session.sender.sessionId));
        ASSERT_TRUE(stored);
        // Unpickling with the current key reads the index from the stored session itself. The
        // expected value is 0 in all four cases, for instance min(2, 0) in the last.
        EXPECT_EQ(InboundGroupSession::unpickle(encryption().pickleKey(),
                                                stored->value(QStringLiteral("pickle")).toString())
                      .firstKnownIndex(),
                  std::min(c.storedIndex, c.arrivingIndex));
        EXPECT_TRUE(decodeJson(stored->value(QStringLiteral("content")).toString())
                        .toObject()
                        .value(QStringLiteral("forwarding_curve25519_key_chain"))
                        .toArray()
                        .isEmpty());
        // The record is keyed by message index, so the last case looks for key-2. It has to be
        // carried over even though the session around it was replaced by an earlier copy.
        EXPECT_TRUE(decodeJson(stored->value(QStringLiteral("indexes")).toString())
                        .toObject()
                        .contains(QStringLiteral("key-%1").arg(c.storedIndex)));

        // Every message from the first known index on still reads.
        for (int index = 0; index < 3; ++index) {
            SCOPED_TRACE(index);
            // All three messages open because the kept copy starts at 0 in each case. The message
            // already read opens again too, since its event id is the recorded one.
            const Event read = decrypt(session.messages.at(index));
            EXPECT_EQ(read.type, QStringLiteral("m.room.message"));
            EXPECT_EQ(read.content.value(QStringLiteral("body")).toString(),
                      QStringLiteral("message %1").arg(index));
        }
        // The message read before the restart cannot come back under another event id.
        QJsonObject replay = session.messages.at(int(c.storedIndex));
        replay.insert(QStringLiteral("event_id"), QStringLiteral("$replayed"));
        EXPECT_EQ(decrypt(replay).content.value(QStringLiteral("body")).toString(),
                  KeyManager::corruptedText);
    }
}

// Tests the conversion between stored JSON and records directly, with no client started. What is
// read has to be written back unchanged, since records already in a store must keep their form.
TEST_F(MegolmInboundTest, StoredSessionRecordsReadAndWriteAsTheyCame) {
    const QJsonObject json{
        {QStringLiteral("room_id"), QStringLiteral("!r:localhost")},
        {QStringLiteral("session_id"), QStringLiteral("S")},
        {QStringLiteral("pickle"), QStringLiteral("P")},
        {QStringLiteral("content"), QStringLiteral(R"({"sender_claimed_ed25519_key":"ED"})")},
        {QStringLiteral("indexes"), QStringLiteral("{}")},
        {QStringLiteral("allowed_at_index"), QStringLiteral("{}")},
        {QStringLiteral("sender_key"), QStringLiteral("CURVE")},
        {QStringLiteral("sender_claimed_keys"), QStringLiteral("{}")}};
    const StoredInboundGroupSession stored = StoredInboundGroupSession::fromJson(json);
    // A missing uploaded field reads as false and is left out again when written. The second round
    // trip shows that a true value is kept.
    EXPECT_FALSE(stored.uploaded);
    EXPECT_EQ(stored.toJson(), json);

    QJsonObject uploaded = json;
    uploaded.insert(QStringLiteral("uploaded"), true);
    EXPECT_EQ(StoredInboundGroupSession::fromJson(uploaded).toJson(), uploaded);

    struct Case {
        const char *name;
        QString key;
        QJsonValue value;
    };
    // A null value in this table means that the field is removed; the other two entries put in a
    // value of the wrong type.
    const Case broken[] = {{"no room id", QStringLiteral("room_id"), QJsonValue()},
                           {"a number as pickle", QStringLiteral("pickle"), 3},
                           {"uploaded as text", QStringLiteral("uploaded"), QStringLiteral("yes")}};
    for (const Case &c : broken) {
        SCOPED_TRACE(c.name);
        QJsonObject bad = json;
        if (c.value.isUndefined() || c.value.isNull()) {
            bad.remove(c.key);
        } else {
            bad.insert(c.key, c.value);
        }
        // A damaged record has to be refused with an exception and not filled up with default
        // values.
        EXPECT_ANY_THROW(StoredInboundGroupSession::fromJson(bad));
    }

    // A record without stored claimed keys takes the signing key its content names.
    testing::LibolmGroupSender session;
    InboundGroupSession inbound = InboundGroupSession::create(session.sessionKey());
    const QByteArray pickleKey(32, 'k');
    // Keeps the empty claimed keys and the content naming ED, and replaces the session id and
    // pickle, because a real session has to be unpickled here.
    StoredInboundGroupSession real = stored;
    real.sessionId = session.sessionId;
    real.pickle = inbound.pickle(pickleKey);
    const InboundGroupSessionRecord record =
        InboundGroupSessionRecord::fromStored(real, pickleKey, aliceId);
    EXPECT_EQ(record.senderClaimedKeys,
              (QMap<QString, QString>{{QStringLiteral("ed25519"), QStringLiteral("ED")}}));
    EXPECT_TRUE(record.usable());
    // A wrong pickle key has to raise an error, so the caller cannot mistake the result for a
    // record it can use.
    EXPECT_ANY_THROW(InboundGroupSessionRecord::fromStored(real, QByteArray(32, 'x'), aliceId));
}

// Stores one session as new and one as already in the backup. Both have to be saved, but only the
// new one may enter the upload queue.
TEST_F(MegolmInboundTest, OnlySessionsNotYetInTheKeyBackupWaitForUpload) {
    startClient();
    struct Case {
        const char *name;
        bool uploaded;
    };
    const Case cases[] = {{"a room key", false}, {"a session restored from the backup", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        testing::LibolmGroupSender session;
        InboundGroupSessionOptions options;
        options.uploaded = c.uploaded;
        QJsonObject content = session.roomKey(roomId);
        // The restored session is handed over in the export format, which needs the forwarded
        // option just as a forwarded key does.
        if (c.uploaded) {
            content.insert(QStringLiteral("session_key"), session.exportedKey());
            options.forwarded = true;
        }
        await(encryption().keyManager().setInboundGroupSession(roomId, session.sessionId,
                                                               bob.curve25519, content, options));
        EXPECT_TRUE(await(client->database().inboundGroupSessionBox().get(session.sessionId)));
        EXPECT_EQ(
            await(client->database().inboundGroupSessionsUploadQueueBox().get(session.sessionId))
                .has_value(),
            !c.uploaded);
    }
}

// Call events sent to a device have to reach two listeners: the general one receives each event,
// the call listener a batch with the call events alone.
TEST_F(MegolmInboundTest, CallSignallingToDeviceEventsAlsoGoOutAsOneCallBatch) {
    startClient();
    QList<QString> toDevice;
    QList<QList<Event>> batches;
    // Both listeners are attached before the sync, as they are to catch what it delivers. They
    // fill the local lists by reference.
    auto onToDevice = client->onToDeviceEvent.listen(
        client.get(), [&](const BasicEventWithSender &event) { toDevice.append(event.type); });
    auto onCalls = client->onCallEvents.listen(
        client.get(), [&](const QList<Event> &events) { batches.append(events); });
    const auto plain = [&](const QString &type) {
        return QJsonObject{{QStringLiteral("type"), type},
                           {QStringLiteral("sender"), bobId},
                           {QStringLiteral("content"),
                            QJsonObject{{QStringLiteral("call_id"), QStringLiteral("c1")}}}};
    };
    // The unrelated event stands between the two call events, so a single batch of two shows that
    // it is left out without splitting the batch.
    sync(QJsonArray{plain(QStringLiteral("m.call.invite")),
                    plain(QStringLiteral("com.example.other")),
                    plain(QStringLiteral("org.matrix.msc3401.call.encryption_keys"))});
    // Waits for both listeners, since delivery may still be under way when the sync call returns.
    ASSERT_TRUE(
        testing::processEventsUntil([&] { return toDevice.size() == 3 && !batches.isEmpty(); }));
    EXPECT_EQ(toDevice,
              (QList<QString>{QStringLiteral("m.call.invite"), QStringLiteral("com.example.other"),
                              QStringLiteral("org.matrix.msc3401.call.encryption_keys")}));
    ASSERT_EQ(batches.size(), 1);
    ASSERT_EQ(batches.first().size(), 2);
    EXPECT_EQ(batches.first()[0].type, QStringLiteral("m.call.invite"));
    EXPECT_EQ(batches.first()[0].sender, bobId);
    EXPECT_EQ(batches.first()[0].content.value(QStringLiteral("call_id")).toString(),
              QStringLiteral("c1"));
    EXPECT_EQ(batches.first()[1].type, QStringLiteral("org.matrix.msc3401.call.encryption_keys"));
}

// Sends a forwarded key under four conditions and checks whether it is taken in. It is kept only
// if it comes encrypted from a verified device of Alice's own; no request is made here, so Bob's
// copy has nothing to answer.
TEST_F(MegolmInboundTest, ForwardedKeysComeOnlyFromOwnVerifiedDevicesOrAnsweredRequests) {
    testing::LibolmPeer ownDevice{aliceId, QStringLiteral("ALICE2")};
    startAndMeet(bob);

    struct Case {
        const char *name;
        bool fromOwn;
        bool verified;
        bool encrypted;
        bool kept;
    };
    const Case cases[] = {
        {"a foreign device we did not ask", false, false, true, false},
        {"an own device not verified", true, false, true, false},
        {"sent in clear", true, true, false, false},
        {"an own verified device", true, true, true, true},
    };
    bool ownMet = false;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        testing::LibolmPeer &forwarder = c.fromOwn ? ownDevice : bob;
        // The second device is met once, when first needed, and its Olm session then serves the
        // later cases. This has to come before the flag is set below, because the device must be
        // known to the client by then.
        if (c.fromOwn && !ownMet) {
            startAndMeet(ownDevice, 1);
            ownMet = true;
        }
        // Set anew for each case, so the flag of the previous one does not carry over.
        if (c.fromOwn) {
            encryption()
                .mutableUserDeviceKeys()[aliceId]
                .deviceKeys.value(ownDevice.deviceId)
                ->verified = c.verified;
        }
        // A new session for each case, so a key kept earlier cannot be taken for this one's
        // result.
        testing::LibolmGroupSender session;
        QJsonObject forwarded = session.roomKey(roomId);
        forwarded.insert(QStringLiteral("session_key"), session.exportedKey());
        // These values differ from the forwarder's own keys, so the checks at the end can tell the
        // original sender from the device that passed the key on.
        forwarded.insert(QStringLiteral("sender_key"), QStringLiteral("originalCurve"));
        forwarded.insert(QStringLiteral("sender_claimed_ed25519_key"),
                         QStringLiteral("originalEd"));
        forwarded.insert(QStringLiteral("forwarding_curve25519_key_chain"), QJsonArray());
        QJsonObject event =
            c.encrypted
                ? olmToDevice(forwarder, QStringLiteral("m.forwarded_room_key"), forwarded)
                : QJsonObject{{QStringLiteral("type"), QStringLiteral("m.forwarded_room_key")},
                              {QStringLiteral("sender"), forwarder.userId},
                              {QStringLiteral("content"), forwarded}};
        sync(QJsonArray{event});
        std::shared_ptr<InboundGroupSessionRecord> record;
        // Taking the key in may finish after the sync returns, so a key that should be kept gets a
        // wait of up to 2000. A refused key never appears, and its wait always runs out, so it is
        // kept to 100.
        testing::processEventsUntil(
            [&] {
                record =
                    encryption().keyManager().getInboundGroupSession(roomId, session.sessionId);
                return record != nullptr;
            },
            c.kept ? 2000 : 100);
        EXPECT_EQ(record != nullptr, c.kept);
        if (record) {
            // The key arrived with an empty chain, so the single entry is the forwarder, added on
            // receipt. The sender's keys still name the original device.
            EXPECT_EQ(record->forwardingChain(), QStringList{forwarder.curve25519});
            EXPECT_EQ(record->senderKey, QStringLiteral("originalCurve"));
            EXPECT_EQ(record->senderClaimedEd25519Key(), QStringLiteral("originalEd"));
        }
    }
}

} // namespace
} // namespace zv
