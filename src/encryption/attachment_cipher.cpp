/*
 * Encrypts and decrypts attachments with AES-256 in counter mode and converts their key material
 * to and from JSON and base64. Encryption makes a fresh key and counter block, runs the cipher and
 * then hashes the ciphertext; decryption checks that hash before it runs the same cipher again.
 * The blob functions are the same two operations with the key material as base64 text, and the
 * decrypting one goes through the JSON parser so that both inputs meet the same checks.
 */
#include "encryption/attachment_cipher.h"

#include "api/exception.h"
#include "encryption/secure_random.h"

#include <QCryptographicHash>
#include <QJsonArray>

#include <memory>
#include <openssl/evp.h>

namespace zv {

namespace {

// Sizes in bytes: a 256-bit key, one AES block for the counter and a SHA-256 digest.
constexpr qsizetype keySize = 32;
constexpr qsizetype ivSize = 16;
constexpr qsizetype hashSize = 32;

std::optional<QByteArray> decodeBase64(const QJsonValue &value,
                                       QByteArray::Base64Options alphabet) {
    if (!value.isString()) {
        return std::nullopt;
    }
    // With the abort option a character outside the alphabet makes the whole value fail; without
    // it such characters would be skipped and a damaged key could decode to other bytes.
    const QByteArray::FromBase64Result decoded = QByteArray::fromBase64Encoding(
        value.toString().toLatin1(), alphabet | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) {
        return std::nullopt;
    }
    return decoded.decoded;
}

// Leaves the padding off: 32 bytes become 43 characters instead of 44, and 16 bytes become 22
// instead of 24.
QString encodeBase64(const QByteArray &bytes, QByteArray::Base64Options alphabet) {
    return QString::fromLatin1(bytes.toBase64(alphabet | QByteArray::OmitTrailingEquals));
}

} // namespace

std::optional<QByteArray> aes256Ctr(const QByteArray &input, const QByteArray &key,
                                    const QByteArray &iv) {
    // OpenSSL gets bare pointers and reads 32 and 16 bytes from them, so a shorter array would be
    // read past its end.
    if (key.size() != keySize || iv.size() != ivSize) {
        return std::nullopt;
    }
    // The deleter frees the context on each of the returns below.
    const std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(
        EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    if (!context ||
        EVP_EncryptInit_ex(context.get(), EVP_aes_256_ctr(), nullptr,
                           reinterpret_cast<const unsigned char *>(key.constData()),
                           reinterpret_cast<const unsigned char *>(iv.constData())) != 1) {
        return std::nullopt;
    }
    // Counter mode gives as many bytes as it takes; the extra block is only headroom, cut off by
    // the truncate() at the end. Empty input skips the loop and gives an empty result, not none.
    QByteArray output(input.size() + ivSize, Qt::Uninitialized);
    int written = 0;
    int total = 0;
    // EVP lengths are int: large files go through in slices.
    constexpr qsizetype slice = 1 << 24;
    // A slice is 16 MiB, so 40 MiB go through as 16, 16 and 8. The context carries the counter on
    // between slices, which makes the result the same as that of one call.
    for (qsizetype offset = 0; offset < input.size(); offset += slice) {
        const int length = int(std::min(slice, input.size() - offset));
        if (EVP_EncryptUpdate(
                context.get(), reinterpret_cast<unsigned char *>(output.data()) + total, &written,
                reinterpret_cast<const unsigned char *>(input.constData()) + offset, length) != 1) {
            return std::nullopt;
        }
        total += written;
    }
    if (EVP_EncryptFinal_ex(context.get(), reinterpret_cast<unsigned char *>(output.data()) + total,
                            &written) != 1) {
        return std::nullopt;
    }
    output.truncate(total + written);
    return output;
}

std::optional<AttachmentKey> AttachmentKey::fromFileJson(const QJsonObject &file) {
    const QJsonObject jwk = file.value(QStringLiteral("key")).toObject();
    const QJsonValue algorithm = jwk.value(QStringLiteral("alg"));
    // A missing "alg" is accepted, and decryptFileBlob() relies on that because it passes only
    // "k"; a value that is present must match.
    if (!algorithm.isUndefined() && algorithm.toString() != QLatin1String("A256CTR")) {
        return std::nullopt;
    }
    // The key uses the URL-safe alphabet, while the counter block and the hash use the standard
    // one; mixing them up would refuse values with "-", "_", "+" or "/".
    const std::optional<QByteArray> key =
        decodeBase64(jwk.value(QStringLiteral("k")), QByteArray::Base64UrlEncoding);
    const std::optional<QByteArray> iv =
        decodeBase64(file.value(QStringLiteral("iv")), QByteArray::Base64Encoding);
    const std::optional<QByteArray> hash = decodeBase64(
        file.value(QStringLiteral("hashes")).toObject().value(QStringLiteral("sha256")),
        QByteArray::Base64Encoding);
    if (!key || key->size() != keySize || !iv || iv->size() != ivSize || !hash ||
        hash->size() != hashSize) {
        return std::nullopt;
    }
    return AttachmentKey{*key, *iv, *hash};
}

// Writes what fromFileJson() reads, plus the fields the Matrix format for encrypted files asks
// for. The key, counter block and hash are taken as they are, without a size check.
QJsonObject AttachmentKey::toFileJson(const QString &url) const {
    return {
        {QStringLiteral("url"), url},
        {QStringLiteral("key"),
         QJsonObject{{QStringLiteral("kty"), QStringLiteral("oct")},
                     {QStringLiteral("key_ops"),
                      QJsonArray{QStringLiteral("encrypt"), QStringLiteral("decrypt")}},
                     {QStringLiteral("alg"), QStringLiteral("A256CTR")},
                     {QStringLiteral("k"), encodeBase64(key, QByteArray::Base64UrlEncoding)},
                     {QStringLiteral("ext"), true}}},
        {QStringLiteral("iv"), encodeBase64(iv, QByteArray::Base64Encoding)},
        {QStringLiteral("hashes"),
         QJsonObject{{QStringLiteral("sha256"), encodeBase64(sha256, QByteArray::Base64Encoding)}}},
        {QStringLiteral("v"), QStringLiteral("v2")},
    };
}

std::optional<QByteArray> decryptAttachment(const QByteArray &ciphertext,
                                            const AttachmentKey &key) {
    // The hash is checked first because counter mode detects no change itself: a flipped bit in
    // the ciphertext would just flip the same bit of the plaintext.
    if (key.key.size() != keySize || key.iv.size() != ivSize ||
        QCryptographicHash::hash(ciphertext, QCryptographicHash::Sha256) != key.sha256) {
        return std::nullopt;
    }
    return aes256Ctr(ciphertext, key.key, key.iv);
}

EncryptedAttachment encryptAttachment(const QByteArray &plaintext) {
    EncryptedAttachment encrypted;
    // A new key for each attachment: using a key and counter block twice would give both files the
    // same key stream.
    encrypted.key.key = secureRandomBytes(keySize);
    // The low half of the counter block starts at zero so the counter never wraps into it.
    encrypted.key.iv = secureRandomBytes(ivSize / 2) + QByteArray(ivSize / 2, '\0');
    std::optional<QByteArray> ciphertext =
        aes256Ctr(plaintext, encrypted.key.key, encrypted.key.iv);
    if (!ciphertext) {
        throw Exception(QStringLiteral("The attachment could not be encrypted"));
    }
    encrypted.ciphertext = std::move(*ciphertext);
    // The hash covers the ciphertext, not the plaintext, so it can only be taken after encryption;
    // decryptAttachment() compares the same bytes.
    encrypted.key.sha256 =
        QCryptographicHash::hash(encrypted.ciphertext, QCryptographicHash::Sha256);
    return encrypted;
}

std::optional<QByteArray> decryptFileBlob(const EncryptedFileBlob &blob) {
    const std::optional<AttachmentKey> key = AttachmentKey::fromFileJson({
        {QStringLiteral("key"), QJsonObject{{QStringLiteral("k"), blob.k}}},
        {QStringLiteral("iv"), blob.iv},
        {QStringLiteral("hashes"), QJsonObject{{QStringLiteral("sha256"), blob.sha256}}},
    });
    // Bad base64 or a wrong size ends here, a hash that does not match in decryptAttachment(); the
    // caller sees none for both.
    if (!key) {
        return std::nullopt;
    }
    return decryptAttachment(blob.data, *key);
}

EncryptedFileBlob encryptFileBlob(const QByteArray &bytes) {
    EncryptedAttachment encrypted = encryptAttachment(bytes);
    EncryptedFileBlob blob;
    blob.k = encodeBase64(encrypted.key.key, QByteArray::Base64UrlEncoding);
    blob.iv = encodeBase64(encrypted.key.iv, QByteArray::Base64Encoding);
    blob.sha256 = encodeBase64(encrypted.key.sha256, QByteArray::Base64Encoding);
    blob.data = std::move(encrypted.ciphertext);
    return blob;
}

} // namespace zv
