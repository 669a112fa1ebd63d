/*
 * Exercises Olm to-device encryption between the client under test, Alice, and a libolm peer that
 * plays Bob's device. What Alice sends goes through the test homeserver: the client claims one of
 * Bob's one-time keys, encrypts, and the peer later collects and decrypts the waiting events. What
 * Bob sends mostly bypasses the server and is handed straight to the client's to-device handler.
 * Order matters: the client has to run before its keys can be used, and Bob needs an Olm session
 * with Alice, either from a message he has read or from startSession, before he can encrypt to
 * her.
 */
#include "api/logger.h"
#include "encryption/olm_error.h"
#include "encryption/olm_session.h"
#include "encryption/pickle_key.h"
#include "encryption_fixture.h"
#include "libolm_peer.h"
#include "support/event_json.h"
#include "support/sync_fixture_builder.h"
#include "support/test_json.h"

namespace zv {
namespace {

using testing::await;

// Bob runs on libolm instead of a second copy of the client, so a mistake the client makes the
// same way in both directions still shows up as a failed decryption.
class OlmMessagesTest : public testing::EncryptionFixture {
protected:
    // Bob's device publishes its keys and one-time keys; Alice learns them.
    void publishBob(int oneTimeKeys = 5) {
        // Both uploads come before the key query, which reads what the server holds at that
        // moment. The query brings in the device keys; one-time keys stay on the server until a
        // first message claims one.
        homeserver.setDeviceKeys(bobId, bob.deviceId, bob.deviceKeys());
        homeserver.setOneTimeKeys(bobId, bob.deviceId, bob.oneTimeKeys(oneTimeKeys));
        await(encryption().updateUserDeviceKeys(QStringList{bobId}));
    }

    // Null while the client has no entry for Bob's user id or device id, so tests check it before
    // they send.
    std::shared_ptr<DeviceKeys> bobDevice() {
        return encryption().userDeviceKeys().value(bobId).deviceKeys.value(bob.deviceId);
    }

    // The parameters are taken by value because this is a coroutine: they are kept in its frame
    // and stay valid while it is suspended, where a reference to a caller's temporary could
    // dangle.
    QCoro::Task<void> sendToBob(QString type, QJsonObject content) {
        QList<std::shared_ptr<DeviceKeys>> devices{bobDevice()};
        co_await encryption().sendToDeviceEncrypted(devices, type, content);
    }

    // What Bob's device reads from the to-device messages waiting for it.
    QList<QJsonObject> bobReceives() {
        // Events are taken off the server, so a second call returns just what was sent since the
        // first. Plaintexts come back in the order of the events.
        QList<QJsonObject> plaintexts;
        const QList<QJsonObject> events = homeserver.takeToDevice(bobId, bob.deviceId);
        for (const QJsonObject &event : events) {
            EXPECT_EQ(event.value(QStringLiteral("type")).toString(),
                      QStringLiteral("m.room.encrypted"));
            const QJsonObject content = event.value(QStringLiteral("content")).toObject();
            // The sender key has to be Alice's Curve25519 identity key, since the peer picks or
            // creates its session by it.
            EXPECT_EQ(content.value(QStringLiteral("sender_key")).toString(),
                      *encryption().identityKey());
            // Olm ciphertext is a map from the recipient's Curve25519 key to a message, so Bob
            // looks up his own entry. Its type is 0 for a pre-key message, which can open a
            // session, and 1 for an ordinary one.
            const QJsonObject entry = content.value(QStringLiteral("ciphertext"))
                                          .toObject()
                                          .value(bob.curve25519)
                                          .toObject();
            plaintexts.append(bob.decrypt(content.value(QStringLiteral("sender_key")).toString(),
                                          entry.value(QStringLiteral("type")).toInt(),
                                          entry.value(QStringLiteral("body")).toString()));
        }
        // Resets the request log, so a later requestCount covers only what follows. A test that
        // wants to count the claims of a send has to do so before calling this.
        homeserver.server().clearRequests();
        return plaintexts;
    }

    // Builds a well-formed payload from Bob to Alice, naming both users and their Ed25519 keys.
    // The refusal test starts from it and spoils one field at a time.
    QJsonObject bobPlaintext(const QString &type, const QJsonObject &content) {
        return testing::olmPlaintext(type, content, {bobId, bob.ed25519},
                                     {aliceId, *encryption().fingerprintKey()});
    }

    // Returns what the client makes of a message from Bob: the inner type and content if it was
    // accepted, or an event still typed m.room.encrypted if it was refused. Bob must already have
    // a session with Alice's identity key.
    ToDeviceEvent aliceReceives(const QJsonObject &plaintext) {
        const QJsonObject content = bob.encrypt(*encryption().identityKey(), plaintext);
        const QList<BasicEventWithSender> events{
            BasicEventWithSender(QStringLiteral("m.room.encrypted"), content, bobId)};
        const QList<BasicEventWithSender> handled =
            await(encryption().handleToDeviceEvents(events, nullptr));
        EXPECT_EQ(handled.size(), 1);
        return ToDeviceEvent{
            handled.first().type, handled.first().content, handled.first().sender, {}};
    }

    // Lives in the fixture, outside the client, so Bob keeps his account, sessions and session
    // counter when a test restarts Alice.
    testing::LibolmPeer bob{QStringLiteral("@bob:localhost"), QStringLiteral("BOBDEV")};
};

TEST_F(OlmMessagesTest, AnIndependentDeviceDecryptsWhatWeSendAndWeDecryptWhatItSends) {
    startClient();
    publishBob();
    ASSERT_TRUE(bobDevice());

    const QJsonObject roomKey{
        {QStringLiteral("algorithm"), QStringLiteral("m.megolm.v1.aes-sha2")},
        {QStringLiteral("room_id"), QStringLiteral("!room:localhost")},
        {QStringLiteral("session_id"), QStringLiteral("session")},
        {QStringLiteral("session_key"), QStringLiteral("secret-session-key")}};
    // The two sends are awaited one after the other, so the session made for the first is there
    // for the second to use.
    await(sendToBob(QStringLiteral("m.room_key"), roomKey));
    await(sendToBob(QStringLiteral("com.example.custom"), QJsonObject{{QStringLiteral("n"), 2}}));
    // One claim for two messages shows that the second reused the session. This has to be read
    // before bobReceives clears the request log.
    EXPECT_EQ(requestCount(QStringLiteral("keys/claim")), 1);

    const QList<QJsonObject> received = bobReceives();
    ASSERT_EQ(received.size(), 2);
    // Seen from Bob's side as well, both messages belong to a single session.
    EXPECT_EQ(bob.inboundSessionsCreated, 1);
    const QList<std::pair<QString, QJsonObject>> expected = {
        {QStringLiteral("m.room_key"), roomKey},
        {QStringLiteral("com.example.custom"), QJsonObject{{QStringLiteral("n"), 2}}}};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const QJsonObject &plaintext = received[i];
        // The inner payload is compared in full, because type, sender and keys inside the
        // ciphertext are what tie a message to its two devices; the outer event carries just the
        // encrypted form.
        EXPECT_EQ(plaintext.value(QStringLiteral("type")).toString(), expected[i].first);
        EXPECT_EQ(plaintext.value(QStringLiteral("content")).toObject(), expected[i].second);
        EXPECT_EQ(plaintext.value(QStringLiteral("sender")).toString(), aliceId);
        EXPECT_EQ(plaintext.value(QStringLiteral("recipient")).toString(), bobId);
        EXPECT_EQ(
            plaintext.value(QStringLiteral("keys")).toObject().value(QStringLiteral("ed25519")),
            *encryption().fingerprintKey());
        EXPECT_EQ(plaintext.value(QStringLiteral("recipient_keys"))
                      .toObject()
                      .value(QStringLiteral("ed25519"))
                      .toString(),
                  bob.ed25519);
    }

    // Bob answers over the session that Alice's first message opened, so none of Alice's one-time
    // keys is needed here.
    const ToDeviceEvent answer = aliceReceives(bobPlaintext(
        QStringLiteral("com.example.answer"), QJsonObject{{QStringLiteral("ok"), true}}));
    EXPECT_EQ(answer.type, QStringLiteral("com.example.answer"));
    EXPECT_EQ(answer.content, (QJsonObject{{QStringLiteral("ok"), true}}));
}

TEST_F(OlmMessagesTest, PayloadsWithWrongOrMissingKeysAreRefused) {
    startClient();
    publishBob();
    // Sent and read just to give Bob a session. Without it, bob.encrypt would have nothing to
    // encrypt with in the cases below.
    await(sendToBob(QStringLiteral("com.example.hello"), QJsonObject()));
    bobReceives();

    struct Case {
        const char *name;
        std::function<void(QJsonObject &)> change;
    };
    // Each case changes one field of an otherwise valid payload, so a refusal can be put down to
    // that field. Removing the keys is tested beside changing them, because a missing key must
    // count as a mismatch and not as a check to skip.
    const QList<Case> cases = {
        {"wrong recipient key",
         [](QJsonObject &p) {
             p.insert(QStringLiteral("recipient_keys"),
                      QJsonObject{{QStringLiteral("ed25519"), QStringLiteral("AAAA")}});
         }},
        {"no recipient keys", [](QJsonObject &p) { p.remove(QStringLiteral("recipient_keys")); }},
        {"wrong sender key",
         [](QJsonObject &p) {
             p.insert(QStringLiteral("keys"),
                      QJsonObject{{QStringLiteral("ed25519"), QStringLiteral("BBBB")}});
         }},
        {"no sender key", [](QJsonObject &p) { p.remove(QStringLiteral("keys")); }},
        {"wrong recipient",
         [this](QJsonObject &p) { p.insert(QStringLiteral("recipient"), bobId); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Starts from zero for each case, so the wait below looks for exactly one error from this
        // case's message.
        int errors = 0;
        auto subscription = client->onEncryptionError.listen(
            client.get(), [&](const ClientErrorEvent &) { ++errors; });
        QJsonObject plaintext = bobPlaintext(QStringLiteral("com.example.forged"), QJsonObject());
        c.change(plaintext);
        // The Olm layer itself decrypts this message, as it is encrypted with the real session.
        // The refusal therefore comes from checking the payload, and the event keeps its encrypted
        // type.
        const ToDeviceEvent event = aliceReceives(plaintext);
        EXPECT_EQ(event.type, QStringLiteral("m.room.encrypted"));
        // The error event may arrive after the handler has returned, so the event loop runs until
        // it does or the time limit passes.
        EXPECT_TRUE(testing::processEventsUntil([&] { return errors == 1; }, 1000));
    }
    // The refusals cost no working session: Bob's next genuine message still reads.
    const ToDeviceEvent genuine =
        aliceReceives(bobPlaintext(QStringLiteral("com.example.genuine"), QJsonObject()));
    EXPECT_EQ(genuine.type, QStringLiteral("com.example.genuine"));
}

TEST_F(OlmMessagesTest, IdentityAndSessionsSurviveARestart) {
    // Sharing an encrypted room keeps Bob among the tracked users across the restart.
    const QString room = homeserver.createRoom(aliceId, {bobId});
    homeserver.appendEvent(
        room, aliceId, QStringLiteral("m.room.encryption"),
        QJsonObject{{QStringLiteral("algorithm"), QStringLiteral("m.megolm.v1.aes-sha2")}},
        QString());
    startClient();
    publishBob();
    await(sendToBob(QStringLiteral("com.example.first"), QJsonObject()));
    bobReceives();
    // Copied out before the restart, to be compared with what the restarted client loads from its
    // store.
    const QString identity = *encryption().identityKey();

    // Transaction ids carry the time; the restarted client must not repeat the first one's.
    clock->advance(std::chrono::seconds(1));
    restartClient();
    ASSERT_TRUE(client->encryptionEnabled());
    EXPECT_EQ(*encryption().identityKey(), identity);
    await(encryption().updateUserDeviceKeys(QStringList{bobId}));
    ASSERT_TRUE(bobDevice());
    await(sendToBob(QStringLiteral("com.example.second"), QJsonObject()));
    // The claim for the first message was wiped from the log by bobReceives, so zero here means
    // that the restarted client found its stored session instead of opening a new one.
    EXPECT_EQ(requestCount(QStringLiteral("keys/claim")), 0);
    const QList<QJsonObject> received = bobReceives();
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received.first().value(QStringLiteral("type")).toString(),
              QStringLiteral("com.example.second"));
    // Bob's count covers the whole test: the message sent after the restart was read with the
    // session made before it.
    EXPECT_EQ(bob.inboundSessionsCreated, 1);
}

TEST_F(OlmMessagesTest, SessionsPickledWithTheOldUserIdKeyAreStoredAgainUnderTheNewKey) {
    startClient();
    publishBob();
    await(sendToBob(QStringLiteral("com.example.first"), QJsonObject()));
    bobReceives();
    struct Case {
        const char *name;
        QByteArray oldKey;
    };
    // The cases run in turn on the same session. After the first one the pickle is back under the
    // current key, which is what the second needs to start from.
    const QList<Case> cases = {{"derived from the user id", pickleKeyFromUserId(aliceId)},
                               {"legacy UTF-8 user id", aliceId.toUtf8()}};
    // Reads the database directly, because the point is the form in which sessions are stored, not
    // whether the manager can use them. A missing record gives an empty list.
    const auto storedPickles = [&] {
        QStringList pickles;
        const auto stored = await(client->database().olmSessionBox().get(bob.curve25519));
        for (const QJsonValue &session : stored.value_or(QJsonObject())) {
            pickles.append(session.toObject().value(QStringLiteral("pickle")).toString());
        }
        return pickles;
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Stored as older versions stored them.
        QJsonObject stored = *await(client->database().olmSessionBox().get(bob.curve25519));
        for (auto it = stored.begin(); it != stored.end(); ++it) {
            QJsonObject session = it->toObject();
            // Needs a pickle under the current key, and throws if an earlier case left one under
            // an old key.
            const auto handle = OlmSessionHandle::unpickle(
                encryption().pickleKey(), session.value(QStringLiteral("pickle")).toString());
            // The value taken from the iterator is a copy, so the changed pickle reaches the
            // record only through the assignment back to it.
            session.insert(QStringLiteral("pickle"), handle.pickle(c.oldKey));
            *it = session;
        }
        // Has to be written before the restart, so that the new client meets the old pickle when
        // it loads its sessions.
        await(client->database().olmSessionBox().put(bob.curve25519, stored));
        clock->advance(std::chrono::seconds(1));
        restartClient();

        // Loading the sessions stores them again, before anything is sent with them.
        EXPECT_EQ(await(encryption().olmManager().getOlmSessions(bob.curve25519)).size(), 1);
        const QStringList pickles = storedPickles();
        ASSERT_EQ(pickles.size(), 1);
        // Both checks are needed: the old key must fail, which shows the pickle was replaced, and
        // the current key must work, which shows it was replaced by a usable one.
        EXPECT_THROW(OlmSessionHandle::unpickle(c.oldKey, pickles.first()), OlmError);
        EXPECT_NO_THROW(OlmSessionHandle::unpickle(encryption().pickleKey(), pickles.first()));

        await(encryption().updateUserDeviceKeys(QStringList{bobId}));
        await(sendToBob(QStringLiteral("com.example.again"), QJsonObject()));
        // Pickling again must not cost the session: no new claim is made, and Bob still reads the
        // message with the session he has had since the start.
        EXPECT_EQ(requestCount(QStringLiteral("keys/claim")), 0);
        EXPECT_EQ(bobReceives().size(), 1);
        EXPECT_EQ(bob.inboundSessionsCreated, 1);
    }
}

TEST_F(OlmMessagesTest, AMessageFromAnUnknownDeviceInASyncIsReadInThatSync) {
    startClient();
    // Bob's keys are on the server, but Alice has not asked for them yet.
    homeserver.setDeviceKeys(bobId, bob.deviceId, bob.deviceKeys());
    // Taken straight from the keys the client published at startup, in place of a claim request by
    // Bob.
    const QJsonObject claimed = homeserver.oneTimeKeys(aliceId, QStringLiteral("ALICEDEV")).first();
    // Bob opens the session here, so his first message is a pre-key message and Alice can read it
    // without having written to him.
    bob.startSession(*encryption().identityKey(), claimed.value(QStringLiteral("key")).toString());
    const QJsonObject content = bob.encrypt(*encryption().identityKey(),
                                            bobPlaintext(QStringLiteral("com.example.hello"), {}));
    testing::SyncFixtureBuilder sync(aliceId);
    sync.nextBatch(QStringLiteral("s-unknown"))
        .toDevice(testing::basicEventJson(QStringLiteral("m.room.encrypted"), content, bobId));
    // The listener is in place before the sync is applied, so an event emitted during processing
    // is not missed.
    QStringList received;
    auto subscription = client->onToDeviceEvent.listen(
        client.get(), [&](const BasicEventWithSender &event) { received.append(event.type); });
    // Processed as the sync loop does, inside one store transaction that the device-list
    // writes of the key query join.
    sync.applyTo(*client);

    EXPECT_TRUE(testing::processEventsUntil([&] { return !received.isEmpty(); }, 1000));
    EXPECT_EQ(received, QStringList{QStringLiteral("com.example.hello")});
    // The device list must also have reached the database, which shows that the key query made
    // during the sync stored its result.
    const auto stored = await(client->database().deviceKeysListBox().get(bobId));
    ASSERT_TRUE(stored);
    EXPECT_TRUE(stored->value(QStringLiteral("device_keys")).toObject().contains(bob.deviceId));
}

TEST_F(OlmMessagesTest, AOneTimeKeyStartsOneSessionOnly) {
    startClient();
    publishBob();
    // Bob claims one of Alice's one-time keys and starts a session with it, twice.
    const QJsonObject claimed = homeserver.oneTimeKeys(aliceId, QStringLiteral("ALICEDEV")).first();
    // Kept as a string so that the same key can be used for both sessions.
    const QString oneTimeKey = claimed.value(QStringLiteral("key")).toString();
    bob.startSession(*encryption().identityKey(), oneTimeKey);
    // Reading the first pre-key message uses up the one-time key on Alice's side.
    EXPECT_EQ(aliceReceives(bobPlaintext(QStringLiteral("com.example.first"), QJsonObject())).type,
              QStringLiteral("com.example.first"));
    // A new session from the spent key: Bob can still encrypt with it, but Alice can no longer
    // derive the matching session, so the event stays encrypted.
    bob.startSession(*encryption().identityKey(), oneTimeKey);
    EXPECT_EQ(aliceReceives(bobPlaintext(QStringLiteral("com.example.again"), QJsonObject())).type,
              QStringLiteral("m.room.encrypted"));
}

TEST_F(OlmMessagesTest, DecryptedContentAndKeysAreNeverLogged) {
    startClient();
    publishBob();
    // At the most detailed level, messages that are normally filtered out are checked too. The
    // logger is shared by the whole process, so the level is set back further down.
    Logger::instance().level = LogLevel::verbose;
    Logger::instance().entries.clear();
    // The same marker travels in both directions, as a room key going out and as a secret coming
    // in, so one search covers encrypting and decrypting.
    await(sendToBob(QStringLiteral("m.room_key"),
                    QJsonObject{{QStringLiteral("session_key"), QStringLiteral("TOPSECRETKEY")}}));
    bobReceives();
    aliceReceives(
        bobPlaintext(QStringLiteral("m.secret.send"),
                     QJsonObject{{QStringLiteral("secret"), QStringLiteral("TOPSECRETKEY")}}));
    Logger::instance().level = LogLevel::info;
    for (const LogEvent &entry : Logger::instance().entries) {
        EXPECT_FALSE(entry.text().contains(QStringLiteral("TOPSECRETKEY")))
            << entry.text().toStdString();
    }
}

TEST_F(OlmMessagesTest, AnUndecryptableToDeviceEventIsLoggedByTypeSenderAndSizeOnly) {
    startClient();
    Logger::instance().entries.clear();
    // The ciphertext is listed under Alice's own identity key, so the client finds an entry meant
    // for it and fails on the body, which is no Olm message.
    const QJsonObject content{
        {QStringLiteral("algorithm"), QStringLiteral("m.olm.v1.curve25519-aes-sha2")},
        {QStringLiteral("sender_key"), QStringLiteral("TOPSECRETSENDERKEY")},
        {QStringLiteral("ciphertext"),
         QJsonObject{{*encryption().identityKey(),
                      QJsonObject{{QStringLiteral("type"), 0},
                                  {QStringLiteral("body"), QStringLiteral("TOPSECRETBODY")}}}}}};
    // A failed decryption gives back the event with its encrypted type and does not throw.
    const ToDeviceEvent event = await(encryption().decryptToDeviceEvent(
        ToDeviceEvent{QStringLiteral("m.room.encrypted"), content, bobId, std::nullopt}));
    EXPECT_EQ(event.type, QStringLiteral("m.room.encrypted"));
    int named = 0;
    for (const LogEvent &entry : Logger::instance().entries) {
        // The shared prefix catches both markers, the one in the sender key and the one in the
        // body.
        EXPECT_FALSE(entry.text().contains(QStringLiteral("TOPSECRET")))
            << entry.text().toStdString();
        // Silence would not do either: exactly one warning has to give the sender, the event type
        // and a size in bytes, so that the failure can be traced.
        if (entry.level == LogLevel::warning && entry.message.contains(bobId) &&
            entry.message.contains(QStringLiteral("m.room.encrypted")) &&
            entry.message.contains(QStringLiteral("bytes"))) {
            ++named;
        }
    }
    EXPECT_EQ(named, 1);
}

} // namespace
} // namespace zv
