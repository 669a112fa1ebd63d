/*
 * Checks how the client makes, stores and publishes its Olm account keys, and how sessions begin
 * from pre-key messages. The fixture tests start a client against a fake homeserver, then compare
 * what that server holds or was asked for with what the client's encryption object reports.
 * Signatures are checked through OpenSSL helpers, so an error shared by the client's signing and
 * its own verification would still show. The signing example and the session test need no client
 * and work on fixed vectors or bare accounts. In the table tests the cases run in order on state
 * that may carry over, so each measures a difference or sets up its own surroundings.
 */
#include "api/canonical_json.h"
#include "encryption/ed25519.h"
#include "encryption/olm_account.h"
#include "encryption/olm_error.h"
#include "encryption/olm_session.h"
#include "encryption/pickle_key.h"
#include "encryption_fixture.h"
#include "libolm_peer.h"
#include "support/test_json.h"

#include <openssl/evp.h>

namespace zv {
namespace {

using testing::await;

// Checks an ed25519 signature with OpenSSL, apart from the Olm library the client signs with.
bool opensslVerifies(const QString &publicKey, const QByteArray &message,
                     const QString &signature) {
    // Matrix writes keys and signatures as base64 without padding, which fromBase64 accepts. Text
    // that decodes to the wrong length is not caught here but by the OpenSSL calls below.
    const QByteArray key = QByteArray::fromBase64(publicKey.toLatin1());
    const QByteArray sig = QByteArray::fromBase64(signature.toLatin1());
    EVP_PKEY *pkey = EVP_PKEY_new_raw_public_key(
        EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char *>(key.constData()),
        key.size());
    // OpenSSL gives null when the key is not 32 bytes long, so a malformed or empty public key
    // counts as a failed check instead of ending the test run.
    if (!pkey) {
        return false;
    }
    EVP_MD_CTX *context = EVP_MD_CTX_new();
    // Ed25519 hashes internally, so the digest argument must be null and the whole message goes in
    // one call. Both results are compared with 1 because OpenSSL can report failure as 0 or as a
    // negative number, and a negative number would pass as true.
    const bool ok =
        EVP_DigestVerifyInit(context, nullptr, nullptr, nullptr, pkey) == 1 &&
        EVP_DigestVerify(context, reinterpret_cast<const unsigned char *>(sig.constData()),
                         sig.size(), reinterpret_cast<const unsigned char *>(message.constData()),
                         message.size()) == 1;
    EVP_MD_CTX_free(context);
    EVP_PKEY_free(pkey);
    return ok;
}

// Signs with the raw 32-byte private seed and returns unpadded base64. Ed25519 is deterministic,
// so the same seed and message always give the same text, which lets a caller compare it with a
// published signature.
QString opensslSign(const QByteArray &seed, const QByteArray &message) {
    EVP_PKEY *pkey = EVP_PKEY_new_raw_private_key(
        EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char *>(seed.constData()),
        seed.size());
    EVP_MD_CTX *context = EVP_MD_CTX_new();
    QByteArray signature(64, '\0');
    // In and out value: it tells OpenSSL how much room the buffer has and receives the number of
    // bytes written. An Ed25519 signature is 64 bytes, which is 86 base64 characters once the two
    // padding signs are left out.
    size_t length = 64;
    EVP_DigestSignInit(context, nullptr, nullptr, nullptr, pkey);
    EVP_DigestSign(context, reinterpret_cast<unsigned char *>(signature.data()), &length,
                   reinterpret_cast<const unsigned char *>(message.constData()), message.size());
    EVP_MD_CTX_free(context);
    EVP_PKEY_free(pkey);
    return QString::fromLatin1(signature.toBase64(QByteArray::OmitTrailingEquals));
}

// Looks up signatures, then the user id, then "ed25519:" plus the device id. A missing level
// yields an empty object or string, so an unsigned object ends as an empty signature, which fails
// verification and returns false.
bool signedBy(const QJsonObject &object, const QString &userId, const QString &deviceId,
              const QString &ed25519) {
    const QString signature = object.value(QStringLiteral("signatures"))
                                  .toObject()
                                  .value(userId)
                                  .toObject()
                                  .value(QStringLiteral("ed25519:") + deviceId)
                                  .toString();
    return opensslVerifies(ed25519, testing::LibolmPeer::canonical(object), signature);
}

class OlmAccountTest : public testing::EncryptionFixture {};

TEST_F(OlmAccountTest, FirstStartPublishesSignedDeviceKeysOneTimeKeysAndAFallbackKey) {
    startClient();
    ASSERT_TRUE(client->encryptionEnabled());
    const std::optional<QJsonObject> keys =
        homeserver.deviceKeys(aliceId, QStringLiteral("ALICEDEV"));
    // The assertion must come before the dereferences below, since it leaves the test when the
    // server holds no device keys.
    ASSERT_TRUE(keys);
    const QString ed25519 = *encryption().fingerprintKey();
    EXPECT_EQ(keys->value(QStringLiteral("user_id")).toString(), aliceId);
    EXPECT_EQ(keys->value(QStringLiteral("device_id")).toString(), QStringLiteral("ALICEDEV"));
    // Comparing the whole object also fails on an extra or missing key, not just on a wrong value.
    EXPECT_EQ(keys->value(QStringLiteral("keys")).toObject(),
              (QJsonObject{{QStringLiteral("curve25519:ALICEDEV"), *encryption().identityKey()},
                           {QStringLiteral("ed25519:ALICEDEV"), ed25519}}));
    EXPECT_TRUE(signedBy(*keys, aliceId, QStringLiteral("ALICEDEV"), ed25519));

    const auto oneTime = homeserver.oneTimeKeys(aliceId, QStringLiteral("ALICEDEV"));
    const int max = encryption().maxNumberOfOneTimeKeys();
    // The target is two thirds of what the account can hold, rounded down by integer division: a
    // maximum of 100 gives 200 / 3 = 66. The later tests rely on this same number.
    EXPECT_EQ(oneTime.size(), max * 2 / 3);
    for (const QJsonObject &key : oneTime) {
        EXPECT_TRUE(signedBy(key, aliceId, QStringLiteral("ALICEDEV"), ed25519));
    }
    const auto fallback = homeserver.fallbackKeys(aliceId, QStringLiteral("ALICEDEV"));
    ASSERT_EQ(fallback.size(), 1);
    EXPECT_TRUE(fallback.first().value(QStringLiteral("fallback")).toBool());
    EXPECT_TRUE(signedBy(fallback.first(), aliceId, QStringLiteral("ALICEDEV"), ed25519));
}

TEST_F(OlmAccountTest, TheAccountIsPickledWithARandomKeyFromTheCredentialStore) {
    startClient();
    const auto stored = await(credentials->read(pickleKeyEntryName(QStringLiteral("alice"))));
    ASSERT_TRUE(stored);
    // The store keeps text, so the key is saved as base64 and must be decoded before it can open
    // the pickle.
    const QByteArray key = QByteArray::fromBase64(stored->toLatin1());
    EXPECT_EQ(key.size(), 32);
    const auto pickle = await(client->database().clientBox().get(QStringLiteral("olm_account")));
    ASSERT_TRUE(pickle);
    EXPECT_EQ(OlmAccount::unpickle(key, *pickle).curve25519Key(), *encryption().identityKey());
    // Both keys that can be worked out from the public user id must fail, which shows that the
    // pickle really depends on the stored random key.
    EXPECT_THROW(OlmAccount::unpickle(pickleKeyFromUserId(aliceId), *pickle), OlmError);
    EXPECT_THROW(OlmAccount::unpickle(aliceId.toUtf8(), *pickle), OlmError);
}

// Starts a client from an account pickled under each older kind of key. The identity key must
// survive, and the database entry must afterwards open only with the new key and no longer with
// the old one.
TEST_F(OlmAccountTest, AnAccountPickledWithTheOldUserIdKeyIsReadAndStoredAgainUnderTheNewKey) {
    struct Case {
        const char *name;
        QByteArray oldKey;
    };
    const QList<Case> cases = {{"derived from the user id", pickleKeyFromUserId(aliceId)},
                               {"legacy UTF-8 user id", aliceId.toUtf8()}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A client still running would keep using the previous directory and credential store, so
        // it is disposed before the environment is changed.
        if (client) {
            await(client->dispose());
            client.reset();
        }
        // Each case gets an empty directory and credential store. Otherwise the second case would
        // find the account and pickle key left by the first and not exercise the migration.
        QTemporaryDir caseDir;
        environment.supportDirectory = caseDir.path();
        credentials = std::make_shared<InMemoryCredentialStore>();
        environment.credentialStore = credentials;
        const OlmAccount old = OlmAccount::create();
        startClient(old.pickle(c.oldKey));
        ASSERT_TRUE(client->encryptionEnabled());
        EXPECT_EQ(*encryption().identityKey(), old.curve25519Key());
        const auto pickle =
            await(client->database().clientBox().get(QStringLiteral("olm_account")));
        ASSERT_TRUE(pickle);
        EXPECT_THROW(OlmAccount::unpickle(c.oldKey, *pickle), OlmError);
        EXPECT_EQ(OlmAccount::unpickle(encryption().pickleKey(), *pickle).curve25519Key(),
                  old.curve25519Key());
        // The temporary directory is deleted at the end of this iteration, so the client has to
        // let go of its files first.
        await(client->dispose());
        client.reset();
    }
}

TEST(SigningTest, TheSpecificationsSigningExampleGivesItsExactSignatures) {
    // The signing key of the Matrix specification's appendix on signing JSON.
    const QByteArray seed = QByteArray::fromBase64("YJDBA9Xnr2sVqXD9Vj7XVUnmFZcZrlw8Md7kMW+3XA1");
    const QString publicKey = QStringLiteral("XGX0JRS2Af3be3knz2fBiRbApjm2Dh61gXDJA8kcJNI");
    struct Case {
        const char *json;
        const char *signature;
    };
    const QList<Case> cases = {
        {"{}",
         "K8280/U9SSy9IVtjBuVeLr+HpOB4BQFWbg+UZaADMtTdGYI7Geitb76LTrr5QV/7Xg4ahLwYGYZzuHGZKM5ZAQ"},
        {R"({"two": "Two", "one": 1, "unsigned": {"age_ts": 3}, "signatures": {"x": {}}})",
         "KqmLSbO39/Bzb0QIYE82zqLwsA+PDzYIpIRA2sRQ4sL53+sN6/fpNSoqE7BP7vBZhG6kYdD13EIMJpvhJI+6Bw"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json);
        QJsonObject object = testing::jsonObject(c.json);
        // Matrix signatures do not cover these two members, so both go before the text is made
        // canonical. The second case shrinks to {"one":1,"two":"Two"}, with sorted keys and no
        // spaces.
        object.remove(QStringLiteral("unsigned"));
        object.remove(QStringLiteral("signatures"));
        const QByteArray text = canonicalJson(object);
        // The first check ties the canonical text to the exact published bytes, and the second
        // shows that the client's own verifier accepts the same signature, as it throws on a bad
        // one.
        EXPECT_EQ(opensslSign(seed, text), QString::fromLatin1(c.signature));
        EXPECT_NO_THROW(verifyEd25519(publicKey, text, QString::fromLatin1(c.signature)));
    }
}

TEST_F(OlmAccountTest, SignJsonStripsSignaturesAndUnsignedAndKeepsOtherSignatures) {
    startClient();
    QJsonObject object = testing::jsonObject(
        R"({"key": "abc", "unsigned": {"x": 1}, "signatures": {"@other:x": {"ed25519:O": "sig"}}})");
    // signJson changes the object passed to it: both members are gone from the argument
    // afterwards, while the returned object carries them again, with the new signature beside the
    // one from the other user. A caller that still needs the original must keep a copy.
    const QJsonObject signedJson = encryption().olmManager().signJson(object);
    EXPECT_FALSE(object.contains(QStringLiteral("signatures")));
    EXPECT_FALSE(object.contains(QStringLiteral("unsigned")));
    EXPECT_EQ(signedJson.value(QStringLiteral("unsigned")).toObject(),
              testing::jsonObject(R"({"x": 1})"));
    EXPECT_EQ(
        signedJson.value(QStringLiteral("signatures")).toObject().value(QStringLiteral("@other:x")),
        testing::jsonObject(R"({"ed25519:O": "sig"})"));
    EXPECT_TRUE(
        signedBy(signedJson, aliceId, QStringLiteral("ALICEDEV"), *encryption().fingerprintKey()));
}

// Feeds server counts straight to the handler. Below half the maximum it tops up to two thirds; at
// exactly half it stays quiet. With a maximum of 100, a count of 0 sends 66 keys and a count of 50
// sends none.
TEST_F(OlmAccountTest, OneTimeKeyCountsUploadOnlyWhatIsMissing) {
    startClient();
    const int max = encryption().maxNumberOfOneTimeKeys();
    struct Case {
        const char *name;
        std::optional<QMap<QString, int>> counts;
        // No value and an empty list differ: no value means the server said nothing about fallback
        // keys and causes no upload, while an empty list means the fallback key was used and a new
        // one must be sent, even when no one-time keys are needed.
        std::optional<QStringList> unusedFallback;
        bool uploads;
        int oneTimeKeysSent;
        bool fallbackSent;
    };
    const QList<Case> cases = {
        {"count 0", QMap<QString, int>{{QStringLiteral("signed_curve25519"), 0}},
         QStringList{QStringLiteral("signed_curve25519")}, true, max * 2 / 3, false},
        {"count 0, fallback used", QMap<QString, int>{{QStringLiteral("signed_curve25519"), 0}},
         QStringList{}, true, max * 2 / 3, true},
        {"at the threshold", QMap<QString, int>{{QStringLiteral("signed_curve25519"), max / 2}},
         QStringList{QStringLiteral("signed_curve25519")}, false, 0, false},
        {"above the threshold, no fallback list",
         QMap<QString, int>{{QStringLiteral("signed_curve25519"), max * 2 / 3}}, std::nullopt,
         false, 0, false},
        {"above the threshold, fallback used",
         QMap<QString, int>{{QStringLiteral("signed_curve25519"), max * 2 / 3}}, QStringList{},
         true, 0, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The start of the client and earlier cases have already uploaded keys, so only the growth
        // in requests belongs to this case.
        const int before = requestCount(QStringLiteral("keys/upload"));
        await(encryption().olmManager().handleDeviceOneTimeKeysCount(c.counts, c.unusedFallback));
        const auto uploads =
            homeserver.server().requests(QStringLiteral("/_matrix/client/v3/keys/upload"));
        ASSERT_EQ(uploads.size() - before, c.uploads ? 1 : 0);
        if (!c.uploads) {
            // Without a new request, the last upload would be one from an earlier case, and
            // checking its body would say nothing about this one.
            continue;
        }
        const QJsonObject body = QJsonDocument::fromJson(uploads.last().body).object();
        const QJsonObject oneTime = body.value(QStringLiteral("one_time_keys")).toObject();
        EXPECT_EQ(oneTime.size(), c.oneTimeKeysSent);
        EXPECT_EQ(body.value(QStringLiteral("fallback_keys")).toObject().size(),
                  c.fallbackSent ? 1 : 0);
        for (const QJsonValue &key : oneTime) {
            EXPECT_TRUE(signedBy(key.toObject(), aliceId, QStringLiteral("ALICEDEV"),
                                 *encryption().fingerprintKey()));
        }
    }
}

TEST_F(OlmAccountTest, ATopUpWithKeysAlreadyOnTheServerIsASuccess) {
    startClient();
    const int max = encryption().maxNumberOfOneTimeKeys();
    // Others claimed all but ten of the keys.
    auto remaining = homeserver.oneTimeKeys(aliceId, QStringLiteral("ALICEDEV"));
    // Leaves ten of the keys the client published at start, so the account still holds private
    // halves for keys the server already has.
    while (remaining.size() > 10) {
        remaining.erase(remaining.begin());
    }
    homeserver.setOneTimeKeys(aliceId, QStringLiteral("ALICEDEV"), remaining);
    // Drops what the start of the client logged, so the warning check at the end sees only this
    // upload.
    Logger::instance().entries.clear();
    // The second argument is the count the server holds. With a maximum of 100, the 10 remaining
    // keys and 56 more make up the 66 expected below.
    EXPECT_TRUE(await(encryption().olmManager().uploadKeys(false, 10)));
    EXPECT_EQ(homeserver.oneTimeKeys(aliceId, QStringLiteral("ALICEDEV")).size(), max * 2 / 3);
    EXPECT_FALSE(testing::loggedMessages(LogLevel::warning)
                     .join(u'\n')
                     .contains(QStringLiteral("Key upload accepted")));
}

TEST_F(OlmAccountTest, SyncRoundsKeepTheServersOneTimeKeyCountAtTheTarget) {
    // The room exists before the client starts, so that messages sent to it later give a sync
    // round something to report.
    const QString roomId = homeserver.createRoom(aliceId, {bobId});
    startClient();
    const int target = encryption().maxNumberOfOneTimeKeys() * 2 / 3;
    const auto heldKeys = [&] {
        return homeserver.oneTimeKeys(aliceId, QStringLiteral("ALICEDEV")).size();
    };
    ASSERT_EQ(heldKeys(), target);
    int messages = 0;
    const auto news = [&] {
        homeserver.sendTextMessage(roomId, bobId, QStringLiteral("news %1").arg(++messages));
    };
    // Each round runs with a zero time-out, so that an answer with nothing new comes back at
    // once, as an idle long poll ends.
    const auto syncRound = [&] {
        // Moving the fake clock past the throttle lets the next round run at once. The count
        // handed to the handler below is already at the target and carries no fallback list, so
        // that call uploads nothing itself and cannot hide a missing top-up.
        clock->advance(Client::syncThrottle);
        await(client->startSync(std::chrono::milliseconds(0)));
        // The round hands the counts to a handler of their own; joining it waits for any
        // upload the round started.
        await(encryption().olmManager().handleDeviceOneTimeKeysCount(
            QMap<QString, int>{{QStringLiteral("signed_curve25519"), target}}, std::nullopt));
    };
    // Ends the long poll the client may have started after its first round, and leaves the
    // rounds to the test.
    const auto takeOverRounds = [&] {
        // Order matters: background sync goes off first so that no new poll follows, then a
        // message makes any waiting poll return, and only then is that round awaited. The closing
        // round of its own brings the client up to date.
        client->setBackgroundSync(false);
        news();
        await(client->waitForSyncRound());
        syncRound();
    };
    takeOverRounds();
    EXPECT_EQ(heldKeys(), target);

    // One step of a continuous history: before() prepares the server or client, then a single
    // round runs and the count must be back at the target. The steps share one account, so their
    // order is part of the test.
    struct Round {
        const char *name;
        std::function<void()> before;
    };
    const QList<Round> rounds = {
        {"an answer with nothing new and no counts", [] {}},
        {"another answer with nothing new", [] {}},
        {"an answer with news and the counts", news},
        {"others claimed all but ten keys",
         [&] {
             auto remaining = homeserver.oneTimeKeys(aliceId, QStringLiteral("ALICEDEV"));
             while (remaining.size() > 10) {
                 remaining.erase(remaining.begin());
             }
             homeserver.setOneTimeKeys(aliceId, QStringLiteral("ALICEDEV"), remaining);
             news();
         }},
        {"nothing new after the top-up", [] {}},
        // The first round after a restart has a zero time-out and nothing new.
        {"a restart with nothing new",
         [&] {
             restartClient();
             takeOverRounds();
         }},
        {"nothing new after the restart", [] {}},
    };
    for (const Round &round : rounds) {
        SCOPED_TRACE(round.name);
        round.before();
        syncRound();
        EXPECT_EQ(heldKeys(), target);
    }
}

TEST_F(OlmAccountTest, AChangedDeviceListLeadsToAKeysQuery) {
    startClient();
    // Fetches the other user's devices once, so that the next call has nothing outdated to ask for
    // and the request count stays the same.
    await(encryption().updateUserDeviceKeys(QStringList{bobId}));
    const int before = requestCount(QStringLiteral("keys/query"));
    await(encryption().updateUserDeviceKeys());
    EXPECT_EQ(requestCount(QStringLiteral("keys/query")), before);

    DeviceListsUpdate update;
    update.changed = {bobId};
    await(encryption().handleDeviceListsUpdate(update, nullptr));
    await(encryption().updateUserDeviceKeys());
    const auto queries =
        homeserver.server().requests(QStringLiteral("/_matrix/client/v3/keys/query"));
    // Exactly one more request is allowed across the update handler and the refresh together, so a
    // handler that queried on its own as well would fail here.
    ASSERT_EQ(queries.size(), before + 1);
    EXPECT_TRUE(QJsonDocument::fromJson(queries.last().body)
                    .object()
                    .value(QStringLiteral("device_keys"))
                    .toObject()
                    .contains(bobId));
}

// The pre-key message with the fields of the given tags left out: a version byte, then
// fields of a tag byte, a varint length and that many bytes.
QString withoutFields(const QString &body, const QList<char> &tags) {
    const QByteArray message = QByteArray::fromBase64(body.toLatin1());
    QByteArray out = message.left(1);
    // Starts after the version byte. An empty body gives an empty result, as the loop does not
    // run.
    qsizetype i = 1;
    while (i < message.size()) {
        const char tag = message[i];
        qsizetype length = 0;
        int shift = 0;
        qsizetype at = i + 1;
        while (at < message.size()) {
            const auto byte = static_cast<unsigned char>(message[at++]);
            // Each byte adds seven bits, lowest group first, and a set top bit means another byte
            // follows. The bytes 0xac 0x02 give 44 + (2 << 7) = 300.
            length |= qsizetype(byte & 0x7f) << shift;
            shift += 7;
            if (!(byte & 0x80)) {
                break;
            }
        }
        // The cap keeps a length that runs past the data inside the message. For a tag at 1 and
        // the length byte 0x20, the content starts at 3 and the next field at 35.
        const qsizetype end = std::min(message.size(), at + length);
        if (!tags.contains(tag)) {
            // Copies from the tag onwards, so a kept field retains its own tag and length bytes
            // unchanged.
            out += message.mid(i, end - i);
        }
        i = end;
    }
    return QString::fromLatin1(out.toBase64(QByteArray::OmitTrailingEquals));
}

TEST(OlmAccountSessionsTest, APreKeyMessageStartsASessionOnlyWithTheSendersOwnIdentityKey) {
    OlmAccount sender = OlmAccount::create();
    OlmAccount other = OlmAccount::create();
    OlmAccount receiver = OlmAccount::create();
    // The sender needs a one-time key of the receiver to open a session, and a new account has
    // none until they are generated.
    receiver.generateOneTimeKeys(1);
    OlmSessionHandle outbound =
        sender.createOutboundSession(receiver.curve25519Key(), receiver.oneTimeKeys().first());
    const OlmMessage message = outbound.encrypt("hello");
    // Type 0 is a pre-key message, the only kind that can start a session on the receiving side.
    ASSERT_EQ(message.type, 0);

    OlmSessionHandle inbound =
        receiver.createInboundSessionFrom(sender.curve25519Key(), message.body);
    EXPECT_EQ(inbound.decrypt(message), "hello");
    // The message itself is sound here; only the claimed sender differs from the identity key it
    // carries, so the refusal comes from comparing the two.
    EXPECT_THROW(receiver.createInboundSessionFrom(other.curve25519Key(), message.body), OlmError);
    // Without the identity key (tag 0x1a) the library read it through a null pointer.
    EXPECT_THROW(receiver.createInboundSessionFrom(sender.curve25519Key(),
                                                   withoutFields(message.body, {0x1a})),
                 OlmError);
    EXPECT_THROW(receiver.createInboundSessionFrom(sender.curve25519Key(),
                                                   withoutFields(message.body, {0x0a, 0x1a})),
                 OlmError);
}

} // namespace
} // namespace zv
