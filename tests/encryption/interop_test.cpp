/*
 * Checks that device keys, encrypted to-device messages, one-time keys and backup encryption work
 * between this client and another implementation. Both sides talk to the same fake homeserver, and
 * the test compares what each of them reports. Most tests call startClient and then startBob,
 * after which Alice's client syncs on its own while the peer acts on commands. The backup test
 * needs neither and exchanges only keys and ciphertext with the peer process.
 */
#include "encryption/pk_encryption.h"
#include "encryption_fixture.h"
#include "interop_peer.h"

#include <QJsonArray>

#include <olm/outbound_group_session.h>
#include <openssl/rand.h>

namespace zv {
namespace {

using testing::await;

// A new Megolm session made with libolm: its id and its session key.
std::pair<QString, QString> newMegolmSession() {
    // libolm builds the session inside memory the caller provides, so this buffer has to outlive
    // each use of the session pointer.
    std::unique_ptr<char[]> memory(new char[olm_outbound_group_session_size()]);
    OlmOutboundGroupSession *session = olm_outbound_group_session(memory.get());
    // libolm draws no randomness itself: it says how many bytes it needs and the caller fills them
    // in.
    QByteArray random(
        static_cast<qsizetype>(olm_init_outbound_group_session_random_length(session)), '\0');
    RAND_bytes(reinterpret_cast<unsigned char *>(random.data()), static_cast<int>(random.size()));
    olm_init_outbound_group_session(session, reinterpret_cast<uint8_t *>(random.data()),
                                    random.size());
    QByteArray id(static_cast<qsizetype>(olm_outbound_group_session_id_length(session)), '\0');
    olm_outbound_group_session_id(session, reinterpret_cast<uint8_t *>(id.data()), id.size());
    // Nothing has been encrypted with the session yet, so the exported key starts at message index
    // 0 and covers the session from its beginning.
    QByteArray key(static_cast<qsizetype>(olm_outbound_group_session_key_length(session)), '\0');
    const size_t keyLength = olm_outbound_group_session_key(
        session, reinterpret_cast<uint8_t *>(key.data()), key.size());
    // The buffer was sized before the export, so it is cut to the length libolm reports as
    // written. Both id and key are base64 text, which is why Latin-1 conversion loses nothing.
    key.truncate(static_cast<qsizetype>(keyLength));
    // Wipes the session's secrets while the buffer still exists; the unique_ptr then frees the
    // memory.
    olm_clear_outbound_group_session(session);
    return {QString::fromLatin1(id), QString::fromLatin1(key)};
}

// Alice's client against Bob's device on an independent Matrix implementation.
class InteropTest : public testing::EncryptionFixture {
protected:
    // The check for the peer comes before anything is set up or started. The base set-up must
    // precede createSession, because it is what adds Bob as a user.
    void SetUp() override {
        ZV_REQUIRE_TEST_INPUT(testing::InteropPeer::missing());
        EncryptionFixture::SetUp();
        bobSession = homeserver.createSession(bobId, QStringLiteral("BOBPEER"));
        peer = std::make_unique<testing::InteropPeer>();
    }

    // Hands the peer Bob's existing session, so it acts as the device BOBPEER. The keys it reports
    // about itself are kept to compare with what Alice's client gets from the homeserver. If the
    // call gets no answer they stay empty, and the failure is already recorded.
    void startBob() {
        const QJsonObject keys =
            peer->call({{QStringLiteral("cmd"), QStringLiteral("init")},
                        {QStringLiteral("baseUrl"), homeserver.baseUrl().toString()},
                        {QStringLiteral("userId"), bobId},
                        {QStringLiteral("deviceId"), bobSession.deviceId},
                        {QStringLiteral("accessToken"), bobSession.accessToken}});
        bobCurve25519 = keys.value(QStringLiteral("curve25519")).toString();
        bobEd25519 = keys.value(QStringLiteral("ed25519")).toString();
    }

    // An answer without events gives an empty array, so callers check the size before they index
    // into it.
    QJsonArray bobSyncs() {
        return peer->call({{QStringLiteral("cmd"), QStringLiteral("sync")}})
            .value(QStringLiteral("events"))
            .toArray();
    }

    // Null until Alice's client has fetched Bob's keys with updateUserDeviceKeys, since value()
    // gives an empty default for an unknown user or device.
    std::shared_ptr<DeviceKeys> bobDevice() {
        return encryption().userDeviceKeys().value(bobId).deviceKeys.value(bobSession.deviceId);
    }

    // Bob's device must be known by now, or the list would hold a null pointer. The parameters are
    // taken by value so that they live in the coroutine while it is suspended.
    QCoro::Task<void> sendToBob(QString type, QJsonObject content) {
        QList<std::shared_ptr<DeviceKeys>> devices{bobDevice()};
        co_await encryption().sendToDeviceEncrypted(devices, type, content);
    }

    testing::FakeSession bobSession;
    // Destroyed before the base fixture's members, so the process ends while the homeserver it
    // talks to still exists.
    std::unique_ptr<testing::InteropPeer> peer;
    QString bobCurve25519;
    QString bobEd25519;
};

TEST_F(InteropTest, ThePeerAcceptsOurDeviceAndWeAcceptIts) {
    startClient();
    startBob();
    // First direction: the peer fetches Alice's device from the homeserver, and both public keys
    // must match those the client holds.
    const QJsonObject device =
        peer->call({{QStringLiteral("cmd"), QStringLiteral("queryDevice")},
                    {QStringLiteral("userId"), aliceId},
                    {QStringLiteral("deviceId"), QStringLiteral("ALICEDEV")}});
    ASSERT_TRUE(device.value(QStringLiteral("found")).toBool());
    EXPECT_EQ(device.value(QStringLiteral("curve25519")).toString(), *encryption().identityKey());
    EXPECT_EQ(device.value(QStringLiteral("ed25519")).toString(), *encryption().fingerprintKey());

    // Second direction: the key that came by way of the homeserver must equal the one the peer
    // reported directly, and the signature the peer made must verify here.
    await(encryption().updateUserDeviceKeys(QStringList{bobId}));
    ASSERT_TRUE(bobDevice());
    EXPECT_EQ(bobDevice()->curve25519Key(), bobCurve25519);
    EXPECT_TRUE(bobDevice()->hasValidSelfSignature());
}

TEST_F(InteropTest, ToDeviceMessagesGoBothWays) {
    startClient();
    startBob();
    // The result is dropped: this sync comes before Alice sends, so that the later one can be
    // expected to hold just her two messages.
    bobSyncs();
    await(encryption().updateUserDeviceKeys(QStringList{bobId}));
    ASSERT_TRUE(bobDevice());
    peer->call({{QStringLiteral("cmd"), QStringLiteral("queryDevice")},
                {QStringLiteral("userId"), aliceId},
                {QStringLiteral("deviceId"), QStringLiteral("ALICEDEV")}});

    // A real Megolm session key, so the peer can take the room key in.
    const auto [sessionId, sessionKey] = newMegolmSession();
    const QJsonObject roomKey{{QStringLiteral("algorithm"), QStringLiteral("m.megolm.v1.aes-sha2")},
                              {QStringLiteral("room_id"), QStringLiteral("!room:localhost")},
                              {QStringLiteral("session_id"), sessionId},
                              {QStringLiteral("session_key"), sessionKey}};
    await(sendToBob(QStringLiteral("m.room_key"), roomKey));
    await(sendToBob(QStringLiteral("com.example.custom"), QJsonObject{{QStringLiteral("n"), 2}}));
    // Two messages but one claim: the first send claims a one-time key to start a session, and the
    // second must reuse that session.
    EXPECT_EQ(requestCount(QStringLiteral("keys/claim")), 1);

    const QJsonArray received = bobSyncs();
    // Fatal on a wrong count, because the loop reads entries 0 and 1. Each send was awaited before
    // the next, so the room key is expected at 0 and the custom event at 1.
    ASSERT_EQ(received.size(), 2) << QJsonDocument(received).toJson().toStdString();
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const QJsonObject item = received[i].toObject();
        ASSERT_TRUE(item.value(QStringLiteral("decrypted")).toBool());
        EXPECT_EQ(item.value(QStringLiteral("sender")).toString(), aliceId);
        EXPECT_EQ(item.value(QStringLiteral("senderCurve25519Key")).toString(),
                  *encryption().identityKey());
        const QJsonObject event = item.value(QStringLiteral("event")).toObject();
        const QJsonObject content = event.value(QStringLiteral("content")).toObject();
        if (i == 0) {
            EXPECT_EQ(event.value(QStringLiteral("type")).toString(), QStringLiteral("m.room_key"));
            EXPECT_EQ(content.value(QStringLiteral("session_id")).toString(), sessionId);
            EXPECT_EQ(content.value(QStringLiteral("room_id")).toString(),
                      QStringLiteral("!room:localhost"));
        } else {
            EXPECT_EQ(event.value(QStringLiteral("type")).toString(),
                      QStringLiteral("com.example.custom"));
            EXPECT_EQ(content.value(QStringLiteral("n")).toInt(), 2);
        }
    }

    // The peer's answer comes in through the client's own sync.
    QList<BasicEventWithSender> handled;
    auto subscription = client->onToDeviceEvent.listen(
        client.get(), [&](const BasicEventWithSender &event) { handled.append(event); });
    peer->call({{QStringLiteral("cmd"), QStringLiteral("sendTo")},
                {QStringLiteral("userId"), aliceId},
                {QStringLiteral("deviceId"), QStringLiteral("ALICEDEV")},
                {QStringLiteral("type"), QStringLiteral("com.example.answer")},
                {QStringLiteral("content"), QJsonObject{{QStringLiteral("ok"), true}}}});
    // The client runs on the fixture's fake clock, so the test moves it past the sync throttle
    // instead of waiting in real time.
    clock->advance(Client::syncThrottle);
    ASSERT_TRUE(testing::processEventsUntil([&] { return !handled.isEmpty(); }));
    EXPECT_EQ(handled.first().type, QStringLiteral("com.example.answer"));
    EXPECT_EQ(handled.first().sender, bobId);
    EXPECT_EQ(handled.first().content, (QJsonObject{{QStringLiteral("ok"), true}}));
}

TEST_F(InteropTest, ThePeerClaimsOneOfOurOneTimeKeysAndItsSignatureHolds) {
    startClient();
    startBob();
    // Counted after the client has started and before the peer sends, so the difference is the
    // peer's claim alone. If 50 keys were there, 49 must remain.
    const int before =
        static_cast<int>(homeserver.oneTimeKeys(aliceId, QStringLiteral("ALICEDEV")).size());
    // Listening first: the client's long poll may bring the message before the peer answers.
    QList<BasicEventWithSender> handled;
    auto subscription = client->onToDeviceEvent.listen(
        client.get(), [&](const BasicEventWithSender &event) { handled.append(event); });
    // The peer refuses to start a session with a key whose signature does not verify.
    const QJsonObject sent =
        peer->call({{QStringLiteral("cmd"), QStringLiteral("sendTo")},
                    {QStringLiteral("userId"), aliceId},
                    {QStringLiteral("deviceId"), QStringLiteral("ALICEDEV")},
                    {QStringLiteral("type"), QStringLiteral("com.example.hello")},
                    {QStringLiteral("content"), QJsonObject()}});
    EXPECT_TRUE(sent.value(QStringLiteral("claimed")).toBool());
    EXPECT_EQ(homeserver.oneTimeKeys(aliceId, QStringLiteral("ALICEDEV")).size(), before - 1);
    // The session it started is one we can take up.
    clock->advance(Client::syncThrottle);
    // Fatal on a timeout, since first() must not be called on an empty list.
    ASSERT_TRUE(testing::processEventsUntil([&] { return !handled.isEmpty(); }));
    EXPECT_EQ(handled.first().type, QStringLiteral("com.example.hello"));
}

TEST_F(InteropTest, OurBackupEncryptionDecryptsWithThePeersBackupKey) {
    const QJsonObject key = peer->call({{QStringLiteral("cmd"), QStringLiteral("backupKey")}});
    const QString privateKey = key.value(QStringLiteral("privateKey")).toString();
    // Both implementations must derive the same public key from one private key, or the decryption
    // below could not match.
    EXPECT_EQ(pkPublicKeyFromPrivateKey(privateKey),
              key.value(QStringLiteral("publicKey")).toString());
    const QString plaintext =
        QStringLiteral(R"({"session_key":"abc","algorithm":"m.megolm.v1.aes-sha2"})");
    const QJsonObject encrypted =
        pkEncryptToPublicKey(key.value(QStringLiteral("publicKey")).toString(), plaintext);
    const QJsonObject decrypted =
        peer->call({{QStringLiteral("cmd"), QStringLiteral("backupDecrypt")},
                    {QStringLiteral("privateKey"), privateKey},
                    {QStringLiteral("ephemeral"), encrypted.value(QStringLiteral("ephemeral"))},
                    {QStringLiteral("mac"), encrypted.value(QStringLiteral("mac"))},
                    {QStringLiteral("ciphertext"), encrypted.value(QStringLiteral("ciphertext"))}});
    EXPECT_EQ(decrypted.value(QStringLiteral("plaintext")).toString(), plaintext);
    // Decrypting here as well helps to place a failure: if only the peer's result is wrong, the
    // two sides disagree about the format, though this code can read its own output.
    EXPECT_EQ(pkDecryptWithPrivateKey(privateKey, encrypted), plaintext);
}

} // namespace
} // namespace zv
