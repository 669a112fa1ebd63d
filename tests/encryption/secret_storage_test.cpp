/*
 * Tests secret storage from the bottom up: the text form of recovery keys, the encryption and key
 * check compared with Node's results, the parsing of key descriptions, and last the storage as a
 * client uses it. In the client tests the account data is the shared state: a test sets it on the
 * homeserver, waits until sync has brought it to the client, and only then opens a key, unlocks
 * it, and reads or stores secrets. Time limits are tested by moving a clock by hand while a
 * background task waits.
 */
#include "api/async.h"
#include "api/format_exception.h"
#include "api/matrix_names.h"
#include "encryption/attachment_cipher.h"
#include "encryption/encryption_fixture.h"
#include "encryption/interop_peer.h"
#include "encryption/secret_storage.h"
#include "encryption/secret_storage_keys.h"
#include "support/gate.h"

#include <QJsonArray>
#include <QMessageAuthenticationCode>

#include <gtest/gtest.h>

namespace zv {
namespace {

using testing::await;
using testing::processEventsUntil;

// Makes 32 consecutive byte values, so keyBytes(7) holds 7 to 38. The same start gives the same
// key again and different starts give different keys, which is what the tests for a wrong key rely
// on.
QByteArray keyBytes(int start = 0) {
    QByteArray key(32, '\0');
    for (int i = 0; i < 32; ++i) {
        key[i] = char(start + i);
    }
    return key;
}

template <typename T>
std::exception_ptr failureOf(QCoro::Task<T> task) {
    // Waits for the task and drops its result. A null pointer means it succeeded, and
    // std::rethrow_exception must not be given one.
    try {
        await(std::move(task));
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

QString b64(const QByteArray &bytes) {
    // Keeps the '=' padding; tests that want the unpadded form remove it themselves.
    return QString::fromLatin1(bytes.toBase64());
}

// Runs a task in the background and keeps how it ended.
struct Background {
    bool finished = false;
    std::exception_ptr failure;
    QCoro::Task<void> task;

    // The callable is kept as a member because a coroutine lambda reads its captures from the
    // lambda object, which must live as long as the coroutine runs. The running coroutine also
    // holds this object's address, so a Background must stay where it is until it has finished.
    explicit Background(std::function<QCoro::Task<void>()> start)
        : starter(std::move(start)) {
        // Started in the body and not in the initializer list: members are initialized in the
        // order they are declared, so task comes before starter, and run() would otherwise call an
        // empty function.
        task = run();
    }
    // Rethrows to get at the message. Empty text means that the task succeeded or is still
    // running, so check finished first. An exception not derived from std::exception would leave
    // this method.
    QString failureText() const {
        try {
            if (failure) {
                std::rethrow_exception(failure);
            }
        } catch (const std::exception &e) {
            return QString::fromUtf8(e.what());
        }
        return {};
    }

private:
    QCoro::Task<void> run() {
        try {
            co_await starter();
        } catch (...) {
            failure = std::current_exception();
        }
        // Set last, after any failure has been stored, so a test that sees finished can read
        // failure straight away. It is set on success and failure alike.
        finished = true;
    }
    std::function<QCoro::Task<void>()> starter;
};

// ---- Recovery keys --------------------------------------------------------------------------

TEST(RecoveryKey, RoundTripsWhateverTheWhitespace) {
    const QByteArray key = keyBytes(7);
    const QString text = encodeRecoveryKey(key);
    // The 35 bytes (2 of prefix, 32 of key, 1 of parity) make 48 base58 digits. Written in 12
    // groups of four with 11 spaces between them, that is 48 + 11 = 59 characters.
    ASSERT_EQ(text.size(), 59);
    EXPECT_TRUE(text.startsWith(QStringLiteral("Es")));
    EXPECT_EQ(text.split(QLatin1Char(' ')).size(), 12);
    QString compact = text;
    compact.remove(QLatin1Char(' '));
    QString tabbed = text;
    tabbed.replace(QLatin1Char(' '), QLatin1Char('\t'));
    QString broken = text;
    broken.replace(QLatin1Char(' '), QStringLiteral(" \r\n "));
    // Here the break falls inside a group, after the fifth digit, so the decoder cannot rely on
    // whitespace standing only between groups.
    const QString scattered = compact.left(5) + QStringLiteral("\n\t ") + compact.mid(5);
    for (const QString &form : {text, compact, tabbed, broken, scattered}) {
        SCOPED_TRACE(form.toStdString());
        EXPECT_TRUE(looksLikeRecoveryKey(form));
        EXPECT_EQ(decodeRecoveryKey(form), key);
    }
    for (const QByteArray &edge : {QByteArray(32, '\0'), QByteArray(32, char(0xFF))}) {
        EXPECT_EQ(decodeRecoveryKey(encodeRecoveryKey(edge)), edge);
    }
}

QString base58Of(QByteArray bytes) {
    // The prefix and parity are put by the caller; this only re-encodes.
    const char alphabet[] = "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz";
    // Holds the number in base 58 with the lowest digit first, which is why the text is built by
    // walking it backwards.
    QList<int> digits;
    for (const char byte : bytes) {
        // The cast matters where char is signed: the prefix byte 0x8B would otherwise enter as a
        // negative number.
        int carry = quint8(byte);
        // Multiplies the number so far by 256 and adds the new byte. For the bytes 01 00, the
        // first gives the digit 1; the second gives 1 * 256 = 256, which leaves the digit 24 and
        // carries 4. The digits 4 and 24 are then written as "5R". Zero bytes at the front yield
        // no digit here, whereas base58 usually writes a '1' for each; the inputs in these tests
        // begin with 0x8B, so this does not show.
        for (int &digit : digits) {
            carry += digit * 256;
            digit = carry % 58;
            carry /= 58;
        }
        while (carry > 0) {
            digits.append(carry % 58);
            carry /= 58;
        }
    }
    QString text;
    for (auto it = digits.crbegin(); it != digits.crend(); ++it) {
        text.append(QLatin1Char(alphabet[*it]));
    }
    return text;
}

// Appends the XOR of the bytes, so that the XOR over the whole result is zero. For 8B 01 alone the
// parity would be 8A.
QByteArray withParity(QByteArray bytes) {
    char parity = 0;
    for (const char b : bytes) {
        parity = char(parity ^ b);
    }
    return bytes + parity;
}

TEST(RecoveryKey, RejectsBadParityPrefixAndLength) {
    const QByteArray prefix("\x8B\x01", 2);
    const QByteArray good = withParity(prefix + keyBytes(1));
    QByteArray badParity = good;
    // Flipping one bit of the parity byte leaves prefix, key and length as they were.
    badParity[badParity.size() - 1] = char(badParity.back() ^ 0x01);
    struct Case {
        const char *name;
        QString text;
    };
    // The prefix and length cases get a parity computed over their altered bytes, so they can be
    // refused only for the fault they are named after.
    const std::vector<Case> cases = {
        {"bad parity", base58Of(badParity)},
        {"other prefix", base58Of(withParity(QByteArray("\x8B\x02", 2) + keyBytes(1)))},
        {"too short", base58Of(withParity(prefix + keyBytes(1).left(31)))},
        {"too long", base58Of(withParity(prefix + keyBytes(1) + 'x'))},
        {"empty", QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(decodeRecoveryKey(c.text), InvalidSecretStorageKeyError);
    }
    // Wrong parity but the right shape: it looks like a key, and fails only when decoded.
    const QString shaped = encodeRecoveryKey(keyBytes(2));
    QString flipped = shaped;
    // Index 58 is the last of the 59 characters. A '2' becomes '3' and anything else becomes '2',
    // so the text changes whatever the key encodes to, and stays within the base58 alphabet.
    flipped[58] = flipped[58] == QLatin1Char('2') ? QLatin1Char('3') : QLatin1Char('2');
    EXPECT_TRUE(looksLikeRecoveryKey(flipped));
    EXPECT_THROW(decodeRecoveryKey(flipped), InvalidSecretStorageKeyError);
    // Shows that base58Of encodes correctly, so the refusals above are due to the altered bytes
    // and not to the helper.
    EXPECT_EQ(decodeRecoveryKey(base58Of(good)), keyBytes(1));
}

TEST(RecoveryKey, CharactersOutsideBase58AreAFormatError) {
    const QString text = encodeRecoveryKey(keyBytes(3));
    // These four characters are the digits and letters that base58 leaves out because they look
    // alike.
    for (const QChar bad : QStringLiteral("0OIl")) {
        SCOPED_TRACE(QString(bad).toStdString());
        QString damaged = text;
        // Each group takes five places with its space, so index 10 is the first digit of the third
        // group. A digit is replaced and not a space.
        damaged[10] = bad;
        EXPECT_THROW(decodeRecoveryKey(damaged), FormatException);
    }
    // The first text has the right start but 47 characters, one too few. The second has all 48 but
    // starts with other letters.
    EXPECT_FALSE(looksLikeRecoveryKey(QStringLiteral("Es") + QString(45, QLatin1Char('a'))));
    EXPECT_FALSE(looksLikeRecoveryKey(QStringLiteral("Et") + QString(46, QLatin1Char('a'))));
}

// ---- Known answers of Node's crypto ---------------------------------------------------------

class SecretStorageKnownAnswers : public ::testing::Test {
protected:
    void SetUp() override {
        ZV_REQUIRE_TEST_INPUT(testing::InteropPeer::missing());
        peer = std::make_unique<testing::InteropPeer>();
    }
    std::unique_ptr<testing::InteropPeer> peer;
};

TEST_F(SecretStorageKnownAnswers, MatchNodesComputations) {
    const QByteArray privateKey = keyBytes(40);
    QByteArray checkIv(16, char(0x11));
    checkIv[8] = char(0xF3); // bit 63 set by the writer
    // Byte 8 is 09, with its top bit clear already, so clearing bit 63 leaves this iv as it is and
    // both sides encrypt with the same one.
    const QByteArray secretIv = QByteArray::fromHex("0156d6dfddd44cb66065d89a7e246919");
    const QString secret = QStringLiteral("c2PbbdJ0LYNgC0u8aQBgVGbyPat4IVLdHWHjRNDiHXI=");
    const QJsonObject answer = peer->call({{"cmd", "ssssKnownAnswers"},
                                           {"privateKey", b64(privateKey)},
                                           {"checkIv", b64(checkIv)},
                                           {"secret", secret},
                                           {"secretName", "m.megolm_backup.v1"},
                                           {"secretIv", b64(secretIv)},
                                           {"passphrase", QStringLiteral("correct horse ไทย")},
                                           {"salt", "saltsaltsalt"},
                                           {"iterations", 1000}});
    ASSERT_TRUE(answer.value("ok").toBool());

    EXPECT_EQ(encodeRecoveryKey(privateKey), answer.value("recoveryKey").toString());

    // The check: Node cleared bit 63 before computing; we are handed the writer's iv with
    // it set, and the mac with or without padding.
    const QString nodeMac = answer.value("check").toObject().value("mac").toString();
    // Without this check, chop(1) could cut off a real character. A 32-byte mac gives 44 base64
    // characters, the last of them one '='.
    ASSERT_TRUE(nodeMac.endsWith(QLatin1Char('=')));
    QString unpadded = nodeMac;
    unpadded.chop(1);
    for (const QString &mac : {nodeMac, unpadded}) {
        EXPECT_TRUE(checkSecretStorageKey({privateKey, b64(checkIv), mac}));
        EXPECT_TRUE(checkSecretStorageKey({privateKey, b64(checkIv).remove('='), mac}));
    }
    EXPECT_FALSE(checkSecretStorageKey({keyBytes(41), b64(checkIv), nodeMac}));
    // The iv goes in with bit 63 still set. The mac can equal Node's only if the bit is cleared on
    // the way, turning byte 8 from 0xF3 into 0x73.
    const SecretStorageKeyCheck ours = makeSecretStorageKeyCheck(privateKey, checkIv);
    EXPECT_EQ(ours.iv, answer.value("check").toObject().value("iv").toString());
    EXPECT_EQ(ours.mac, nodeMac);

    const QJsonObject node = answer.value("secret").toObject();
    const EncryptedSecret encrypted =
        encryptSecret(secret, privateKey, QStringLiteral("m.megolm_backup.v1"), secretIv);
    EXPECT_EQ(encrypted.iv, node.value("iv").toString());
    EXPECT_EQ(encrypted.ciphertext, node.value("ciphertext").toString());
    EXPECT_EQ(encrypted.mac, node.value("mac").toString());
    // The padding is taken off both ciphertext and mac, because other writers may leave it out and
    // decryption has to accept that.
    const EncryptedSecret fromNode{node.value("iv").toString(),
                                   node.value("ciphertext").toString().remove('='),
                                   node.value("mac").toString().remove('=')};
    EXPECT_EQ(decryptSecret(fromNode, privateKey, QStringLiteral("m.megolm_backup.v1")), secret);
    // The secret's name goes into the derivation of the keys, so a secret stored under one name
    // cannot be decrypted under another, even with the right private key.
    EXPECT_THROW(decryptSecret(fromNode, privateKey, QStringLiteral("m.cross_signing.master")),
                 Exception);

    // The Thai letters make the text encoding count: if the two sides turned them into different
    // bytes, the derived keys would differ.
    PassphraseInfo info{QString(algorithm::pbkdf2), QStringLiteral("saltsaltsalt"), 1000, {}};
    const QByteArray derived = deriveKeyFromPassphrase({QStringLiteral("correct horse ไทย"), info});
    EXPECT_EQ(b64(derived), answer.value("passphraseKey").toString());
}

TEST(SecretStorageCrypto, SecretIvWithBit63SetDecryptsAsStored) {
    // Another writer may have left bit 63 set: decryption uses the iv as stored.
    const QByteArray key = keyBytes(9);
    EncryptedSecret encrypted = encryptSecret(QStringLiteral("abc"), key, QStringLiteral("t"));
    QByteArray iv = QByteArray::fromBase64(encrypted.iv.toLatin1());
    // Our own encryption clears the bit, so a foreign secret has to be put together by hand below.
    EXPECT_EQ(quint8(iv[8]) & 0x80, 0);
    iv[8] = char(quint8(iv[8]) | 0x80);
    const auto keys = deriveSecretStorageKeys(key, QStringLiteral("t"));
    const QByteArray ciphertext = *aes256Ctr("abc", keys.aesKey, iv);
    // The mac covers the ciphertext only, not the iv. If decryption cleared the bit, the mac would
    // still match and the text would come out garbled without an error, so the comparison of the
    // text is what proves the point.
    const QByteArray mac =
        QMessageAuthenticationCode::hash(ciphertext, keys.hmacKey, QCryptographicHash::Sha256);
    const EncryptedSecret foreign{b64(iv), b64(ciphertext), b64(mac)};
    EXPECT_EQ(decryptSecret(foreign, key, QStringLiteral("t")), QStringLiteral("abc"));
}

TEST(SecretStorageKeyContent, ReadsOnlyFieldsOfTheRightType) {
    const QJsonObject json{
        {"passphrase",
         QJsonObject{{"algorithm", "m.pbkdf2"}, {"salt", "s"}, {"iterations", 10}, {"bits", 512}}},
        {"iv", 5},
        {"mac", "m"},
        {"algorithm", QJsonArray()},
        {"name", "Key"}};
    const SecretStorageKeyContent content = SecretStorageKeyContent::fromJson(json);
    ASSERT_TRUE(content.passphrase);
    EXPECT_EQ(content.passphrase->bits, 512);
    // A field of the wrong type reads as absent: the number given as iv and the array given as
    // algorithm are dropped, and the rest of the description stays usable.
    EXPECT_FALSE(content.iv);
    EXPECT_EQ(content.mac, QStringLiteral("m"));
    EXPECT_FALSE(content.algorithm);
    EXPECT_EQ(content.name, QStringLiteral("Key"));
    // A dropped field must not come back when the content is written out. QJsonObject returns its
    // keys sorted, hence this order.
    EXPECT_EQ(content.toJson().keys(), (QStringList{"mac", "name", "passphrase"}));
    const auto noSalt = SecretStorageKeyContent::fromJson(
        {{"passphrase", QJsonObject{{"algorithm", "m.pbkdf2"}, {"iterations", 10}}}});
    // Nothing can be derived without the salt, so the whole passphrase block is dropped and not
    // kept in part.
    EXPECT_FALSE(noSalt.passphrase);
}

// ---- Secret storage over the client ---------------------------------------------------------

// The native implementations the test controls: the passphrase derivation waits for the
// gate when one is set.
class GatedNative : public NativeImplementationsInPlace {
public:
    // The arguments are taken by value because the coroutine may be suspended at the gate long
    // after the caller's own copy is gone.
    QCoro::Task<QByteArray> keyFromPassphrase(KeyFromPassphraseArgs args) override {
        // Counted before the gate, so a test can see that a derivation has begun while it is still
        // held up.
        ++derivations;
        if (gate) {
            co_await gate->wait();
        }
        co_return deriveKeyFromPassphrase(args);
    }
    std::shared_ptr<testing::Gate> gate;
    int derivations = 0;
};

class SecretStorageTest : public testing::EncryptionFixture {
protected:
    void SetUp() override {
        EncryptionFixture::SetUp();
        startClient();
    }

    SecretStorage &ssss() { return encryption().ssss(); }

    void setAccountData(const QString &type, const QJsonObject &content) {
        homeserver.setAccountData(aliceId, type, content);
        // Waits for the content itself and not just for the type, because a test may replace an
        // entry that the client already has. A failed ASSERT leaves only this helper, and the test
        // goes on.
        ASSERT_TRUE(processEventsUntil([&] {
            return client->accountData().contains(type) &&
                   client->accountData().value(type).content == content;
        }));
    }

    // A key description with its check; with a passphrase when salt is given.
    QJsonObject keyDescription(const QByteArray &privateKey,
                               std::optional<PassphraseInfo> info = {},
                               QString algorithmName = secretStorageAlgorithm) {
        // The check is made from the key alone, whatever algorithm name is given. A description
        // with a foreign algorithm thus still has a matching check, and only its name can rule it
        // out.
        const SecretStorageKeyCheck check = makeSecretStorageKeyCheck(privateKey);
        SecretStorageKeyContent content;
        content.algorithm = algorithmName;
        content.iv = check.iv;
        content.mac = check.mac;
        // This only describes how the key is derived. The caller has to pass a private key derived
        // with the same info, or the right passphrase will not unlock it.
        content.passphrase = info;
        return content.toJson();
    }

    // Encrypts the same secret once for each key id. The type takes part in the encryption, so it
    // must be the account data type that the result is stored under.
    QJsonObject encryptedFor(const QMap<QString, QByteArray> &keys, const QString &type,
                             const QString &secret) {
        QJsonObject entries;
        for (auto it = keys.cbegin(); it != keys.cend(); ++it) {
            const EncryptedSecret e = encryptSecret(secret, it.value(), type);
            entries.insert(it.key(),
                           QJsonObject{{"iv", e.iv}, {"ciphertext", e.ciphertext}, {"mac", e.mac}});
        }
        return {{"encrypted", entries}};
    }

    const QByteArray key = keyBytes(100);
    const QByteArray otherKey = keyBytes(150);
};

TEST_F(SecretStorageTest, OpensTheKeyOfASecretTheDefaultPreferred) {
    try {
        ssss().open();
        ADD_FAILURE() << "opened without a default key";
    } catch (const Exception &e) {
        EXPECT_STREQ(e.what(), "Dont know what to open");
    }
    setAccountData(secretStorageKeyType("A"), keyDescription(key));
    setAccountData(secretStorageKeyType("B"), keyDescription(otherKey));
    setAccountData(secretType::masterKey,
                   encryptedFor({{"A", key}, {"B", otherKey}}, secretType::masterKey, "m"));
    // There is no default key yet, so the first of the secret's key ids is taken, A before B.
    EXPECT_EQ(ssss().open(secretType::masterKey)->keyId(), QStringLiteral("A"));
    setAccountData(secretStorageDefaultKeyType, {{"key", "B"}});
    EXPECT_EQ(ssss().defaultKeyId(), QStringLiteral("B"));
    // B is now the default and among the secret's keys, so it wins although A comes first.
    EXPECT_EQ(ssss().open(secretType::masterKey)->keyId(), QStringLiteral("B"));
    // Without an argument the default key is opened. The next line shows that a key id is accepted
    // as well as a secret's type, and that it overrides the default.
    EXPECT_EQ(ssss().open()->keyId(), QStringLiteral("B"));
    EXPECT_EQ(ssss().open("A")->keyId(), QStringLiteral("A"));
    try {
        ssss().open("C");
        ADD_FAILURE() << "opened an unknown key";
    } catch (const Exception &e) {
        EXPECT_STREQ(e.what(), "Unknown key to open");
    }
}

TEST_F(SecretStorageTest, UnlockTable) {
    PassphraseInfo info{QString(algorithm::pbkdf2), QStringLiteral("NaCl"), 10, {}};
    const QByteArray passphraseKey = deriveKeyFromPassphrase({QStringLiteral("open sesame"), info});
    setAccountData(secretStorageKeyType("R"), keyDescription(key));
    setAccountData(secretStorageKeyType("P"), keyDescription(passphraseKey, info));
    // The private key is the same as R's, so a refusal can come only from the algorithm.
    setAccountData(secretStorageKeyType("X"), keyDescription(key, {}, "m.other"));
    // There is no iv or mac to compare with, so a wrong key cannot be noticed here: the last case
    // expects otherKey to be taken.
    setAccountData(secretStorageKeyType("N"), {{"algorithm", secretStorageAlgorithm}});
    const QString wrongRecoveryKey = encodeRecoveryKey(otherKey);

    struct Case {
        const char *name;
        QString keyId;
        OpenSecretStorageKey::UnlockArgs args;
        std::optional<QByteArray> unlockedWith; // none: InvalidSecretStorageKeyError
    };
    const auto recovery = [](QString t) {
        OpenSecretStorageKey::UnlockArgs a;
        a.recoveryKey = t;
        return a;
    };
    const auto passphrase = [](QString t) {
        OpenSecretStorageKey::UnlockArgs a;
        a.passphrase = t;
        return a;
    };
    // With this field unlock has to find out for itself which of the two the text is. The cases
    // cover a recovery key, a passphrase, and a text in the shape of a recovery key that is
    // neither the right key nor the right passphrase.
    const auto either = [](QString t) {
        OpenSecretStorageKey::UnlockArgs a;
        a.keyOrPassphrase = t;
        return a;
    };
    const std::vector<Case> cases = {
        {"right recovery key", "R", recovery(encodeRecoveryKey(key)), key},
        {"wrong recovery key", "R", recovery(wrongRecoveryKey), std::nullopt},
        {"right recovery key as either", "R", either(encodeRecoveryKey(key)), key},
        {"wrong Es text, no passphrase", "R", either(wrongRecoveryKey), std::nullopt},
        {"passphrase to a key without one", "R", passphrase("open sesame"), std::nullopt},
        {"right passphrase", "P", passphrase("open sesame"), passphraseKey},
        {"wrong passphrase", "P", passphrase("open sesam"), std::nullopt},
        {"Es text falls back to the passphrase", "P", either(wrongRecoveryKey), std::nullopt},
        {"passphrase as either", "P", either("open sesame"), passphraseKey},
        {"other algorithm", "X", recovery(encodeRecoveryKey(key)), std::nullopt},
        {"nothing to check against", "N", recovery(wrongRecoveryKey), otherKey},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Opened anew for each case, so that a key set by one case cannot make the next look
        // unlocked.
        auto open = ssss().open(c.keyId);
        std::exception_ptr failure = failureOf(open->unlock(c.args));
        if (c.unlockedWith) {
            EXPECT_FALSE(failure);
            EXPECT_EQ(open->privateKey(), c.unlockedWith);
        } else {
            EXPECT_TRUE(failure);
            EXPECT_THROW(std::rethrow_exception(failure), InvalidSecretStorageKeyError);
            EXPECT_FALSE(open->isUnlocked());
        }
    }
    // A failed unlock clears a key that an earlier one had set.
    auto open = ssss().open("R");
    // The same object is used for both calls, unlike in the table, so the second one starts out
    // unlocked.
    await(open->unlock(recovery(encodeRecoveryKey(key))));
    std::exception_ptr failure = failureOf(open->unlock(recovery(wrongRecoveryKey)));
    EXPECT_TRUE(failure);
    EXPECT_FALSE(open->isUnlocked());
}

TEST_F(SecretStorageTest, PassphraseDerivationOver120SecondsTimesOut) {
    // The native implementations are handed over when a client is made, so the one from SetUp has
    // to go. It is disposed of before the database of the same name is opened again.
    await(client->dispose());
    client.reset();
    auto native = std::make_shared<GatedNative>();
    native->gate = std::make_shared<testing::Gate>();
    auto database = await(openClientDatabase(QStringLiteral("alice"), environment));
    ClientOptions options;
    options.httpClient = std::make_shared<NetworkHttpClient>();
    options.clock = clock;
    options.nativeImplementations = native;
    options.createEncryption = encryptionFactory(credentials);
    client = std::make_unique<Client>(QStringLiteral("alice"), std::move(database), options);
    await(client->init());

    PassphraseInfo info{QString(algorithm::pbkdf2), QStringLiteral("NaCl"), 10, {}};
    // The key is derived by a direct call that does not pass through the native object, so the
    // count stays at zero until unlock starts its own derivation. The passphrase is the right one,
    // which leaves the time limit as the only cause of failure.
    setAccountData(secretStorageKeyType("P"),
                   keyDescription(deriveKeyFromPassphrase({QStringLiteral("pw"), info}), info));
    auto open = ssss().open("P");
    OpenSecretStorageKey::UnlockArgs args;
    args.passphrase = QStringLiteral("pw");
    Background unlocking([&] { return open->unlock(args); });
    // The clock may move only once the derivation is waiting at the gate; moved earlier, the time
    // would pass before the limit had begun to run.
    ASSERT_TRUE(processEventsUntil([&] { return native->derivations == 1; }));
    clock->advance(std::chrono::seconds(119));
    EXPECT_FALSE(unlocking.finished);
    // 119 + 1 seconds reach the limit of 120 exactly.
    clock->advance(std::chrono::seconds(1));
    ASSERT_TRUE(processEventsUntil([&] { return unlocking.finished; }));
    EXPECT_THROW(std::rethrow_exception(unlocking.failure), TimeoutException);
    EXPECT_FALSE(open->isUnlocked());
    // Lets the held derivation run to its end, although its caller has already given up on it.
    native->gate->open();
}

TEST_F(SecretStorageTest, SecretTestsTable) {
    setAccountData(secretStorageKeyType("good"), keyDescription(key));
    setAccountData(secretStorageKeyType("other"), keyDescription(otherKey, {}, "m.other"));
    // One secret with a usable and an unusable key: both ids are listed, only "good" counts as
    // valid, and the entry of "other" makes the secret count as having bad entries.
    setAccountData("two.keys", encryptedFor({{"good", key}, {"other", otherKey}}, "two.keys", "s"));
    setAccountData("empty.map", {{"encrypted", QJsonObject()}});
    setAccountData("not.encrypted", {{"encrypted", "text"}});
    // The ciphertext is missing and the mac is a number. The key id is still listed, because
    // listing goes by the names in the map, but the entry is not valid.
    setAccountData("bad.entry",
                   {{"encrypted", QJsonObject{{"good", QJsonObject{{"iv", "a"}, {"mac", 1}}}}}});

    struct Case {
        QString type;
        bool isSecret;
        std::optional<QStringList> keyIds;
        QSet<QString> valid;
        bool bad;
    };
    const std::vector<Case> cases = {
        {"two.keys", true, QStringList{"good", "other"}, {"good"}, true},
        {"empty.map", true, QStringList{}, {}, false},
        {"not.encrypted", false, std::nullopt, {}, false},
        {"bad.entry", true, QStringList{"good"}, {}, true},
        {"absent", false, std::nullopt, {}, false},
    };
    const auto valid = ssss().validKeyIdsBySecret();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type.toStdString());
        EXPECT_EQ(ssss().isSecret(c.type), c.isSecret);
        EXPECT_EQ(ssss().keyIdsForSecret(c.type), c.keyIds);
        EXPECT_EQ(valid.value(c.type), c.valid);
        // value() returns an empty set for a missing type too, so this checks that types without a
        // valid key are left out of the map.
        EXPECT_EQ(valid.contains(c.type), !c.valid.isEmpty());
        EXPECT_EQ(ssss().hasBadEntries(c.type), c.bad);
    }
    EXPECT_TRUE(ssss().isKeyValid("good"));
    EXPECT_FALSE(ssss().isKeyValid("other"));
    EXPECT_FALSE(ssss().isKeyValid("missing"));
}

TEST_F(SecretStorageTest, GetStoredFailuresAndCache) {
    setAccountData(secretStorageKeyType("K"), keyDescription(key));
    setAccountData(secretType::masterKey, encryptedFor({{"K", key}}, secretType::masterKey, "M"));
    setAccountData(secretType::megolmBackup,
                   encryptedFor({{"K", key}}, secretType::megolmBackup, "B"));
    setAccountData("plain", {{"x", 1}});
    setAccountData(
        "bad.types",
        {{"encrypted", QJsonObject{{"K", QJsonObject{{"iv", "a"}, {"ciphertext", 1}}}}}});
    // The entry stands under K but was encrypted with the other key. It has the right form, so the
    // fault shows only when the mac is checked.
    setAccountData("wrong.key", encryptedFor({{"K", otherKey}}, "wrong.key", "W"));

    struct Case {
        QString type;
        QString keyId;
        QString failure;
    };
    const std::vector<Case> cases = {
        {"absent", "K", "Not found"},
        {"plain", "K", "Content is not encrypted"},
        {secretType::masterKey, "L", "Wrong / unknown key: m.cross_signing.master, L"},
        {"bad.types", "K", "Wrong types for encrypted content or missing keys."},
        {"wrong.key", "K", "Bad MAC"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type.toStdString());
        std::exception_ptr failure = failureOf(ssss().getStored(c.type, c.keyId, key));
        ASSERT_TRUE(failure);
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception &e) {
            EXPECT_EQ(QString::fromUtf8(e.what()), c.failure);
        }
    }

    auto locked = ssss().open("K");
    // Opening a key does not unlock it. Without a private key, reading has to fail before the
    // secret is looked at.
    std::exception_ptr failure = failureOf(locked->getStored(secretType::masterKey));
    ASSERT_TRUE(failure);
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception &e) {
        EXPECT_STREQ(e.what(), "SSSS not unlocked");
    }

    // The master key is read but never cached; the backup key is.
    EXPECT_EQ(await(ssss().getStored(secretType::masterKey, "K", key)), QStringLiteral("M"));
    // Both the database and getCached are asked, so a copy kept in either place would be noticed.
    EXPECT_FALSE(await(encryption().client().database().ssssCacheBox().get(secretType::masterKey)));
    EXPECT_FALSE(await(ssss().getCached(secretType::masterKey)));
    EXPECT_EQ(await(ssss().getStored(secretType::megolmBackup, "K", key)), QStringLiteral("B"));
    EXPECT_EQ(await(ssss().getCached(secretType::megolmBackup)), QStringLiteral("B"));

    // Re-encrypted elsewhere under the same key: the cached copy is stale and not used.
    setAccountData(secretType::megolmBackup,
                   encryptedFor({{"K", key}}, secretType::megolmBackup, "B2"));
    EXPECT_FALSE(await(ssss().getCached(secretType::megolmBackup)));
    // Unlocking caches it again; nothing is cached of the master key.
    auto open = ssss().open("K");
    // postUnlock keeps its default here, unlike in the store test, and this is what fills the
    // cache during unlock.
    OpenSecretStorageKey::UnlockArgs args;
    args.recoveryKey = encodeRecoveryKey(key);
    await(open->unlock(args));
    EXPECT_EQ(await(ssss().getCached(secretType::megolmBackup)), QStringLiteral("B2"));
    EXPECT_FALSE(await(ssss().getCached(secretType::masterKey)));

    // The copy in the store serves a restarted client while it matches.
    restartClient();
    // The restarted client has nothing in memory, so this value can come only from the database.
    // The self-signing key was never stored in this test and stays absent.
    EXPECT_EQ(await(ssss().getCached(secretType::megolmBackup)), QStringLiteral("B2"));
    EXPECT_FALSE(await(ssss().getCached(secretType::selfSigningKey)));
}

TEST_F(SecretStorageTest, StoreReplacesOtherKeysAndWaitsForTheEcho) {
    setAccountData(secretStorageKeyType("K"), keyDescription(key));
    setAccountData(secretStorageKeyType("L"), keyDescription(otherKey));
    setAccountData(secretType::selfSigningKey,
                   encryptedFor({{"K", key}, {"L", otherKey}}, secretType::selfSigningKey, "old"));
    auto open = ssss().open("K");
    OpenSecretStorageKey::UnlockArgs args;
    args.recoveryKey = encodeRecoveryKey(key);
    // Keeps unlock from caching the old value, so the cached "new" found below is the work of
    // store.
    args.postUnlock = false;
    await(open->unlock(args));
    await(open->store(secretType::selfSigningKey, QStringLiteral("new")));
    // Sync brought it back before store finished.
    EXPECT_EQ(ssss().keyIdsForSecret(secretType::selfSigningKey), QStringList{"K"});
    EXPECT_EQ(homeserver.accountData(aliceId, secretType::selfSigningKey)
                  .value("encrypted")
                  .toObject()
                  .keys(),
              QStringList{"K"});
    EXPECT_EQ(await(open->getStored(secretType::selfSigningKey)), QStringLiteral("new"));
    EXPECT_EQ(await(ssss().getCached(secretType::selfSigningKey)), QStringLiteral("new"));

    // Writing what the client already has returns without waiting for a sync.
    const QString path = QStringLiteral("/_matrix/client/v3/user/%1/account_data/%2")
                             .arg(aliceId, secretType::selfSigningKey);
    const int puts = homeserver.server().requestCount(path);
    const QJsonObject same = client->accountData().value(secretType::selfSigningKey).content;
    await(ssss().setAccountDataAndWait(secretType::selfSigningKey, same));
    // The write is still sent, once. Only the wait is skipped, since the client already holds this
    // content and the sync might bring nothing new.
    EXPECT_EQ(homeserver.server().requestCount(path), puts + 1);
}

TEST_F(SecretStorageTest, AnUnechoedWriteFailsAfterSixtySeconds) {
    const QString path =
        QStringLiteral("/_matrix/client/v3/user/%1/account_data/m.test").arg(aliceId);
    // This scripted answer takes the place of the homeserver's own handling of the PUT. The write
    // succeeds but is not stored, so no sync will bring it back.
    homeserver.server().enqueue("PUT", path, testing::ScriptedResponse::json(QJsonObject()));
    const QJsonObject content{{"a", 1}};
    Background writing([&] { return ssss().setAccountDataAndWait("m.test", content); });
    // Answered, and listening for the echo.
    ASSERT_TRUE(processEventsUntil([&] { return client->onAccountData.hasListeners(); }));
    EXPECT_EQ(homeserver.server().requestCount(path), 1);
    clock->advance(std::chrono::seconds(59));
    EXPECT_FALSE(writing.finished);
    clock->advance(std::chrono::seconds(1));
    ASSERT_TRUE(processEventsUntil([&] { return writing.finished; }));
    EXPECT_EQ(writing.failureText(), QStringLiteral("Timed out waiting for account data "
                                                    "\"m.test\" from sync after setAccountData."));
    // Giving up must also remove the listener, or each write that failed this way would leave one
    // behind.
    EXPECT_FALSE(client->onAccountData.hasListeners());
}

TEST_F(SecretStorageTest, AStoredSecretThatNeverMatchesFailsAfterSixtySeconds) {
    // Another device keeps its own value there: the re-check gives up with a clear error
    // instead of waiting for ever.
    setAccountData(secretStorageKeyType("K"), keyDescription(key));
    // The entry is sound and K opens it, but it reads "theirs" where the wait below expects
    // "ours", so each check decrypts it and finds no match.
    setAccountData(secretType::userSigningKey,
                   encryptedFor({{"K", key}}, secretType::userSigningKey, "theirs"));
    Background waiting(
        [&] { return ssss().waitForStoredSecret(secretType::userSigningKey, "ours", "K", key); });
    // Each sync round is checked again.
    homeserver.setAccountData(aliceId, "m.other", {{"b", 1}});
    ASSERT_TRUE(processEventsUntil([&] { return client->accountData().contains("m.other"); }));
    EXPECT_FALSE(waiting.finished);
    clock->advance(std::chrono::seconds(60));
    ASSERT_TRUE(processEventsUntil([&] { return waiting.finished; }));
    EXPECT_TRUE(waiting.failureText().startsWith(
        QStringLiteral("Timed out waiting for the secret of m.cross_signing.user_signing")));
}

} // namespace
} // namespace zv
