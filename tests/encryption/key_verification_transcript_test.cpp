/*
 * Plays the other device of an emoji verification by hand and checks every answer of the client
 * against values worked out separately. A test message goes in through deliver, and the client's
 * reply is read back with stepsToOther. The OlmSas object theirs holds the other side's key pair
 * and computes the emoji bytes and MACs that the client must match. The steps follow a fixed
 * order, since each builds on the last: request and ready, start and accept, the two keys, the
 * MACs, and done.
 */
#include "api/canonical_json.h"
#include "encryption/olm_sas.h"
#include "encryption/sas_emoji.h"
#include "verification_fixture.h"

#include <QCryptographicHash>
#include <QJsonArray>

namespace zv {
namespace {

using testing::await;

// ALICE2 of an older client starts SAS with the first forms of the key agreement and of
// the MAC; this device answers, both compare the emoji and exchange MACs, step by step.
class KeyVerificationTranscriptTest : public testing::VerificationFixture {
protected:
    // The test counts on each call giving just the messages sent since the call before; that is
    // why every step expects exactly one.
    QList<QJsonObject> stepsToOther() { return receivedBy(other); }

    // Matrix writes Base64 without padding. A SHA-256 hash of 32 bytes gives 44 characters ending
    // in one "=", so 43 remain.
    static QString unpaddedBase64(const QByteArray &bytes) {
        QString text = QString::fromLatin1(bytes.toBase64());
        while (text.endsWith(u'=')) {
            text.chop(1);
        }
        return text;
    }
};

// One pair of method names to offer in the start message.
struct TranscriptCase {
    const char *keyAgreement;
    const char *mac;
};

TEST_F(KeyVerificationTranscriptTest, OlderKeyAgreementAndMacFormsVerifyBothSides) {
    // Both cases share the old MAC form and differ in key agreement, which decides how the info
    // string for the emoji is built.
    const QList<TranscriptCase> cases{
        {"curve25519", "hkdf-hmac-sha256"},
        {"curve25519-hkdf-sha256", "hkdf-hmac-sha256"},
    };
    const QString ownDevice = *client->deviceID();
    for (const TranscriptCase &c : cases) {
        SCOPED_TRACE(std::string(c.keyAgreement) + " / " + c.mac);
        const QString keyAgreement = QString::fromLatin1(c.keyAgreement);
        const QString macMethod = QString::fromLatin1(c.mac);
        // Each case gets its own transaction id, such as "txn-curve25519", so messages of one
        // round cannot be taken for the other's.
        const QString txn = QStringLiteral("txn-") + keyAgreement;
        // The first round leaves ALICE2 verified. Without this reset the last check of the second
        // round would pass even if that round verified nothing.
        encryption().mutableUserDeviceKeys()[aliceId].deviceKeys.value("ALICE2")->verified = false;
        QJsonObject asked = request(nowMs());
        asked.insert("transaction_id", txn);
        deliver("m.key.verification.request", asked);
        const std::shared_ptr<KeyVerification> ours = open(txn);
        ASSERT_TRUE(ours);
        await(ours->acceptVerification());
        QList<QJsonObject> steps = stepsToOther();
        ASSERT_EQ(steps.size(), 1);
        EXPECT_EQ(steps.first().value("type").toString(), "m.key.verification.ready");

        // Kept as an object because its canonical JSON goes into the commitment below, so it must
        // be exactly what is delivered. One key agreement and one MAC are offered, which leaves
        // the client no other choice for these two.
        const QJsonObject start{{"from_device", "ALICE2"},
                                {"method", "m.sas.v1"},
                                {"key_agreement_protocols", QJsonArray{keyAgreement}},
                                {"hashes", QJsonArray{"sha256"}},
                                {"message_authentication_codes", QJsonArray{macMethod}},
                                {"short_authentication_string", QJsonArray{"emoji", "decimal"}},
                                {"transaction_id", txn}};
        deliver("m.key.verification.start", start);
        steps = stepsToOther();
        ASSERT_EQ(steps.size(), 1);
        // Kept for its commitment, which can be checked only after the client has revealed its
        // key.
        const QJsonObject accept = steps.first().value("content").toObject();
        EXPECT_EQ(steps.first().value("type").toString(), "m.key.verification.accept");
        EXPECT_EQ(accept.value("key_agreement_protocol").toString(), keyAgreement);
        EXPECT_EQ(accept.value("message_authentication_code").toString(), macMethod);
        EXPECT_TRUE(accept.value("short_authentication_string").toArray().contains("emoji"));

        // A fresh key pair for each round. The client answers this key with its own.
        OlmSas theirs;
        deliver("m.key.verification.key", {{"key", theirs.publicKey()}, {"transaction_id", txn}});
        steps = stepsToOther();
        ASSERT_EQ(steps.size(), 1);
        const QString ourKey = steps.first().value("content").toObject().value("key").toString();
        // The accept committed to the key it then sent.
        EXPECT_EQ(
            accept.value("commitment").toString(),
            unpaddedBase64(QCryptographicHash::hash(
                QByteArray(ourKey.toUtf8() + canonicalJson(start)), QCryptographicHash::Sha256)));
        // The shared secret needs both keys, so this must come before any bytes or MACs are taken
        // from theirs.
        theirs.setTheirKey(ourKey);
        ASSERT_EQ(ours->state, KeyVerificationState::askSas);

        // The starter's side first, then the accepter's.
        const QString info = keyAgreement == "curve25519"
                                 ? QString("MATRIX_KEY_VERIFICATION_SAS" + aliceId + "ALICE2" +
                                           aliceId + ownDevice + txn)
                                 : QString("MATRIX_KEY_VERIFICATION_SAS|" + aliceId + "|ALICE2|" +
                                           theirs.publicKey() + "|" + aliceId + "|" + ownDevice +
                                           "|" + ourKey + "|" + txn);
        // Both sides must build the info string alike to the last character. The older form runs
        // users, devices and transaction together; the newer one puts "|" between the parts and
        // adds each side's public key after its device. Six bytes are enough for seven emoji.
        const QByteArray theirBytes = theirs.generateBytes(info, 6);
        QStringList theirEmoji, ourEmoji;
        for (const SasEmoji &emoji : sasEmojis(theirBytes)) {
            theirEmoji.append(emoji.emoji);
        }
        for (const SasEmoji &emoji : ours->method->emojis()) {
            ourEmoji.append(emoji.emoji);
        }
        EXPECT_EQ(ourEmoji.size(), 7);
        EXPECT_EQ(ourEmoji, theirEmoji);

        await(ours->method->acceptSas());
        steps = stepsToOther();
        ASSERT_EQ(steps.size(), 1);
        EXPECT_EQ(steps.first().value("type").toString(), "m.key.verification.mac");
        const QJsonObject ourMac = steps.first().value("content").toObject();
        // The sender of the MAC comes first: our user and device, then theirs. The id of the key
        // being covered is added at the end, so a MAC made for one key does not fit another.
        const QString toThem =
            "MATRIX_KEY_VERIFICATION_MAC" + aliceId + ownDevice + aliceId + "ALICE2" + txn;
        const QString deviceKeyId = "ed25519:" + ownDevice;
        EXPECT_EQ(
            ourMac.value("mac").toObject().value(deviceKeyId).toString(),
            theirs.calculateMacOldBase64(*encryption().fingerprintKey(), toThem + deviceKeyId));
        // The ids are taken from the message itself, since it may cover more than the device key.
        // The second MAC covers the sorted ids joined by commas, so an id added or left out
        // changes it.
        QStringList ourKeyIds = ourMac.value("mac").toObject().keys();
        ourKeyIds.sort();
        EXPECT_EQ(ourMac.value("keys").toString(),
                  theirs.calculateMacOldBase64(ourKeyIds.join(','), toThem + "KEY_IDS"));

        // The same text with the two sides swapped, because this MAC travels the other way.
        const QString toUs =
            "MATRIX_KEY_VERIFICATION_MAC" + aliceId + "ALICE2" + aliceId + ownDevice + txn;
        // With a single key there is no comma to join: the list covered by "keys" is just
        // "ed25519:ALICE2".
        const QJsonObject theirMac{
            {"mac", QJsonObject{{"ed25519:ALICE2", theirs.calculateMacOldBase64(
                                                       other.ed25519, toUs + "ed25519:ALICE2")}}},
            {"keys", theirs.calculateMacOldBase64("ed25519:ALICE2", toUs + "KEY_IDS")},
            {"transaction_id", txn}};
        deliver("m.key.verification.mac", theirMac);
        steps = stepsToOther();
        ASSERT_EQ(steps.size(), 1);
        EXPECT_EQ(steps.first().value("type").toString(), "m.key.verification.done");
        // The client has sent its own done by now; its final state is checked after the other
        // side's done has arrived as well.
        deliver("m.key.verification.done", {{"transaction_id", txn}});
        EXPECT_EQ(ours->state, KeyVerificationState::done);
        EXPECT_TRUE(encryption()
                        .userDeviceKeys()
                        .value(aliceId)
                        .deviceKeys.value("ALICE2")
                        ->verified.value_or(false));
        // Closes this round's verification before the next case opens its own.
        ours->dispose();
    }
}

} // namespace
} // namespace zv
