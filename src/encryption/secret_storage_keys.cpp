/*
 * Turns a secret-storage private key into key checks, encrypted secrets and a writable recovery
 * key, and back again. Encryption, decryption and the key check all start from
 * deriveSecretStorageKeys, which splits the private key into an AES key and an HMAC key bound to a
 * name. The MAC is taken over the ciphertext, so decryptSecret can refuse a wrong key before it
 * decrypts. Recovery keys take a separate path through Base58, with a prefix and a parity byte
 * around the raw key. The functions share no mutable state.
 */
#include "encryption/secret_storage_keys.h"

#include "api/format_exception.h"
#include "api/json_reads.h"
#include "encryption/attachment_cipher.h"
#include "encryption/secret_storage.h"
#include "encryption/secure_random.h"

#include <QMessageAuthenticationCode>

#include <cstring>

namespace zv {

namespace {

constexpr qsizetype keySize = 32;
constexpr qsizetype ivSize = 16;
constexpr char base58Alphabet[] = "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz";
constexpr unsigned char recoveryKeyPrefix[] = {0x8B, 0x01};

QByteArray hmacSha256(const QByteArray &key, const QByteArray &message) {
    return QMessageAuthenticationCode::hash(message, key, QCryptographicHash::Sha256);
}

QString base64(const QByteArray &bytes) {
    return QString::fromLatin1(bytes.toBase64());
}

// MACs are compared without padding, so "abc=" and "abc" count as equal when another writer left
// it out.
QString withoutTrailingEquals(QString text) {
    while (text.endsWith(QLatin1Char('='))) {
        text.chop(1);
    }
    return text;
}

// Byte 8 holds bits 63 to 56 of the 16-byte big-endian counter block, so masking its top bit
// clears bit 63: 0xFF becomes 0x7F, 0x12 stays. Input of eight bytes or fewer comes back
// unchanged.
QByteArray clearBit63(QByteArray iv) {
    if (iv.size() > 8) {
        iv[8] = char(quint8(iv[8]) & 0x7F);
    }
    return iv;
}

// CTR mode is its own inverse, so encryptSecret and decryptSecret share this step.
QByteArray ctr(const QByteArray &input, const QByteArray &key, const QByteArray &iv) {
    std::optional<QByteArray> output = aes256Ctr(input, key, iv);
    if (!output) {
        throw Exception(QStringLiteral("The secret could not be encrypted"));
    }
    return *output;
}

// Each character multiplies the number so far by 58 and adds its digit, carrying from the last
// byte to the first. For "21", '2' is digit 1 and gives the byte 1; '1' is digit 0 and gives 58,
// the single byte 0x3A.
QByteArray base58Decode(const QString &text) {
    // Big-endian base-256 digits of the number, built one Base58 digit at a time.
    QByteArray number;
    int leadingZeros = 0;
    bool inLeadingZeros = true;
    for (const QChar c : text) {
        const char *found =
            c.unicode() < 128 ? std::strchr(base58Alphabet, char(c.unicode())) : nullptr;
        // strchr also matches the alphabet's terminating null, so U+0000 needs its own test; it
        // would otherwise pass as digit 58.
        if (!found || c.unicode() == 0) {
            throw FormatException(QStringLiteral("Invalid character in recovery key: ") + c);
        }
        const int digit = int(found - base58Alphabet);
        // Leading '1' characters add nothing to the number, so they are counted and come back as
        // zero bytes in front. After the first other digit a '1' is an ordinary zero digit.
        if (inLeadingZeros && digit == 0) {
            ++leadingZeros;
            continue;
        }
        inLeadingZeros = false;
        int carry = digit;
        for (qsizetype i = number.size() - 1; i >= 0; --i) {
            carry += 58 * quint8(number[i]);
            number[i] = char(carry & 0xFF);
            carry >>= 8;
        }
        while (carry > 0) {
            number.prepend(char(carry & 0xFF));
            carry >>= 8;
        }
    }
    return QByteArray(leadingZeros, '\0') + number;
}

// The inverse of base58Decode: the byte 0x3A gives the digits 0 and 1, lowest first, which are
// written in reverse as "21".
QString base58Encode(const QByteArray &bytes) {
    int leadingZeros = 0;
    while (leadingZeros < bytes.size() && bytes[leadingZeros] == '\0') {
        ++leadingZeros;
    }
    // Little-endian base-58 digits.
    QList<int> digits;
    for (qsizetype i = leadingZeros; i < bytes.size(); ++i) {
        int carry = quint8(bytes[i]);
        for (int &digit : digits) {
            // The carry stays at 255 or below: 57 * 256 + 255 is 14847, and dividing that by 58
            // gives 255 again.
            carry += digit * 256;
            digit = carry % 58;
            carry /= 58;
        }
        while (carry > 0) {
            digits.append(carry % 58);
            carry /= 58;
        }
    }
    QString text(leadingZeros, QLatin1Char('1'));
    for (auto it = digits.crbegin(); it != digits.crend(); ++it) {
        text.append(QLatin1Char(base58Alphabet[*it]));
    }
    return text;
}

QString withoutWhitespace(const QString &text) {
    QString result;
    result.reserve(text.size());
    for (const QChar c : text) {
        if (!c.isSpace()) {
            result.append(c);
        }
    }
    return result;
}

} // namespace

std::optional<QByteArray> decodeBase64Padded(const QString &text) {
    QByteArray bytes = text.toLatin1();
    while (bytes.size() % 4 != 0) {
        bytes.append('=');
    }
    // Without the abort flag Qt skips invalid characters, and damaged text would decode to other
    // bytes instead of failing.
    const QByteArray::FromBase64Result decoded = QByteArray::fromBase64Encoding(
        bytes, QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) {
        return std::nullopt;
    }
    return decoded.decoded;
}

std::optional<PassphraseInfo> passphraseInfoFromJson(const QJsonObject &json) {
    const auto algorithm =
        tryGetValue<QString>(json, QStringLiteral("algorithm"), TypeMismatchPolicy::required);
    const auto salt =
        tryGetValue<QString>(json, QStringLiteral("salt"), TypeMismatchPolicy::required);
    const auto iterations =
        tryGetValue<int>(json, QStringLiteral("iterations"), TypeMismatchPolicy::required);
    if (!algorithm || !salt || !iterations) {
        return std::nullopt;
    }
    PassphraseInfo info;
    info.algorithm = *algorithm;
    info.salt = *salt;
    info.iterations = *iterations;
    info.bits = tryGetValue<int>(json, QStringLiteral("bits"));
    return info;
}

QJsonObject passphraseInfoToJson(const PassphraseInfo &info) {
    QJsonObject json{{QStringLiteral("algorithm"), info.algorithm},
                     {QStringLiteral("salt"), info.salt},
                     {QStringLiteral("iterations"), info.iterations}};
    if (info.bits) {
        json.insert(QStringLiteral("bits"), *info.bits);
    }
    return json;
}

SecretStorageKeyContent SecretStorageKeyContent::fromJson(const QJsonObject &json) {
    SecretStorageKeyContent content;
    // An incomplete passphrase map leaves only this field unset; the other fields are still read.
    if (const auto passphrase = tryGetValue<QJsonObject>(json, QStringLiteral("passphrase"))) {
        content.passphrase = passphraseInfoFromJson(*passphrase);
    }
    content.iv = tryGetValue<QString>(json, QStringLiteral("iv"));
    content.mac = tryGetValue<QString>(json, QStringLiteral("mac"));
    content.algorithm = tryGetValue<QString>(json, QStringLiteral("algorithm"));
    content.name = tryGetValue<QString>(json, QStringLiteral("name"));
    return content;
}

QJsonObject SecretStorageKeyContent::toJson() const {
    QJsonObject json;
    if (passphrase) {
        json.insert(QStringLiteral("passphrase"), passphraseInfoToJson(*passphrase));
    }
    if (iv) {
        json.insert(QStringLiteral("iv"), *iv);
    }
    if (mac) {
        json.insert(QStringLiteral("mac"), *mac);
    }
    if (algorithm) {
        json.insert(QStringLiteral("algorithm"), *algorithm);
    }
    if (name) {
        json.insert(QStringLiteral("name"), *name);
    }
    return json;
}

// HKDF written out: prk is the extract step, t1 and t2 are the two expand blocks, with t2 chained
// on t1. The 64 output bytes split into 32 for AES and 32 for HMAC. The order and the counter
// bytes must stay as they are, or stored secrets no longer open. As the name goes into the info, a
// ciphertext filed under another type fails its MAC.
DerivedSecretKeys deriveSecretStorageKeys(const QByteArray &secret, const QString &name) {
    const QByteArray prk = hmacSha256(QByteArray(8, '\0'), secret);
    const QByteArray info = name.toUtf8();
    const QByteArray t1 = hmacSha256(prk, info + char(0x01));
    const QByteArray t2 = hmacSha256(prk, t1 + info + char(0x02));
    return {t1, t2};
}

// Recomputes the check with the description's own iv. An iv that does not decode to 16 bytes gives
// the same false as a wrong key.
bool checkSecretStorageKey(const CheckSecretStorageKeyArgs &input) {
    const std::optional<QByteArray> iv = decodeBase64Padded(input.iv);
    if (!iv || iv->size() != ivSize) {
        return false;
    }
    const SecretStorageKeyCheck check = makeSecretStorageKeyCheck(input.key, *iv);
    return withoutTrailingEquals(check.mac) == withoutTrailingEquals(input.mac);
}

SecretStorageKeyCheck makeSecretStorageKeyCheck(const QByteArray &privateKey,
                                                std::optional<QByteArray> iv) {
    const QByteArray counter = clearBit63(iv ? *iv : secureRandomBytes(ivSize));
    const DerivedSecretKeys keys = deriveSecretStorageKeys(privateKey, QString());
    const QByteArray ciphertext = ctr(QByteArray(32, '\0'), keys.aesKey, counter);
    return {base64(counter), base64(hmacSha256(keys.hmacKey, ciphertext))};
}

EncryptedSecret encryptSecret(const QString &secret, const QByteArray &privateKey,
                              const QString &name, std::optional<QByteArray> iv) {
    // The returned iv is this cleared counter, not the iv passed in, because decryptSecret uses
    // the stored one as it stands.
    const QByteArray counter = clearBit63(iv ? *iv : secureRandomBytes(ivSize));
    const DerivedSecretKeys keys = deriveSecretStorageKeys(privateKey, name);
    const QByteArray ciphertext = ctr(secret.toUtf8(), keys.aesKey, counter);
    return {base64(counter), base64(ciphertext), base64(hmacSha256(keys.hmacKey, ciphertext))};
}

QString decryptSecret(const EncryptedSecret &encrypted, const QByteArray &privateKey,
                      const QString &name) {
    const DerivedSecretKeys keys = deriveSecretStorageKeys(privateKey, name);
    const std::optional<QByteArray> ciphertext = decodeBase64Padded(encrypted.ciphertext);
    // The MAC comes first, so a wrong key, a wrong name or a changed ciphertext ends here instead
    // of yielding garbage text.
    if (!ciphertext || withoutTrailingEquals(base64(hmacSha256(keys.hmacKey, *ciphertext))) !=
                           withoutTrailingEquals(encrypted.mac)) {
        throw Exception(QStringLiteral("Bad MAC"));
    }
    const std::optional<QByteArray> iv = decodeBase64Padded(encrypted.iv);
    if (!iv || iv->size() != ivSize) {
        throw Exception(QStringLiteral("Bad MAC"));
    }
    // Bit 63 is not cleared here, so a secret from a writer that left it set still decrypts.
    return QString::fromUtf8(ctr(*ciphertext, keys.aesKey, *iv));
}

// The last byte makes the XOR over all bytes zero. The prefix alone gives 0x8B ^ 0x01 = 0x8A, so a
// key whose bytes XOR to 0x10 gets the parity byte 0x9A.
QString encodeRecoveryKey(const QByteArray &key) {
    QByteArray bytes(reinterpret_cast<const char *>(recoveryKeyPrefix), 2);
    bytes.append(key);
    char parity = 0;
    for (const char byte : std::as_const(bytes)) {
        parity = char(parity ^ byte);
    }
    bytes.append(parity);
    const QString encoded = base58Encode(bytes);
    QString grouped;
    for (qsizetype i = 0; i < encoded.size(); i += 4) {
        if (i > 0) {
            grouped.append(QLatin1Char(' '));
        }
        grouped.append(encoded.mid(i, 4));
    }
    return grouped;
}

QByteArray decodeRecoveryKey(const QString &text) {
    const QByteArray bytes = base58Decode(withoutWhitespace(text));
    char parity = 0;
    for (const char byte : bytes) {
        parity = char(parity ^ byte);
    }
    if (parity != 0) {
        throw InvalidSecretStorageKeyError();
    }
    // Empty text has parity 0 and gets this far, so the size is tested before the bytes are
    // indexed.
    if (bytes.size() < 2 || quint8(bytes[0]) != recoveryKeyPrefix[0] ||
        quint8(bytes[1]) != recoveryKeyPrefix[1]) {
        throw InvalidSecretStorageKeyError();
    }
    if (bytes.size() != 2 + keySize + 1) {
        throw InvalidSecretStorageKeyError();
    }
    return bytes.mid(2, keySize);
}

// Tests the shape only; a passphrase can look the same, so decodeRecoveryKey still has to decide.
// Spaces do not count towards the 48.
bool looksLikeRecoveryKey(const QString &text) {
    const QString compact = withoutWhitespace(text);
    return compact.size() == 48 && compact.startsWith(QStringLiteral("Es"));
}

QString recoveryKeyStorageKey(const QString &userId) {
    return QStringLiteral("ssss_recovery_key_") + userId;
}

QString newSecretStorageKeyId() {
    // 24 is a multiple of 3, so the id is 32 characters without padding.
    return base64(secureRandomBytes(24));
}

} // namespace zv
