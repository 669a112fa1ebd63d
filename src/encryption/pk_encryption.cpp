/*
 * Wraps libolm's public-key calls for encryption with curve25519 keys and for signing with Ed25519
 * seeds, passing keys and results as unpadded base64 text. Decryption, public-key derivation and
 * signing go through PkDecryption or PkSigning, which load the secret in their constructor and
 * clear libolm's object in their destructor. Encryption has no such holder and clears its object
 * by hand. libolm reports failure through olm_error() and keeps the reason inside the object, so
 * the reason must be read before the object is cleared. Failures reach the caller as OlmError.
 */
#include "encryption/pk_encryption.h"

#include "encryption/olm_error.h"
#include "encryption/secure_random.h"

#include <memory>
#include <olm/olm.h>
#include <olm/pk.h>

namespace zv {

namespace {

// Decodes strictly: without AbortOnBase64DecodingErrors, Qt would skip invalid characters and
// return other bytes than the text stands for, which here would mean a wrong key. Missing padding
// is accepted.
QByteArray decodeUnpaddedBase64(const QString &text) {
    const auto decoded = QByteArray::fromBase64Encoding(
        text.toLatin1(), QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) {
        throw OlmError(QStringLiteral("INVALID_BASE64"));
    }
    return *decoded;
}

// A decryption object for the private key; the caller clears it.
struct PkDecryption {
    // Members are initialised in declaration order, so the buffer must stay above the pointer that
    // olm_pk_decryption() places in it. On destruction the destructor body clears the object
    // before this buffer is freed.
    std::unique_ptr<char[]> memory{new char[olm_pk_decryption_size()]};
    OlmPkDecryption *decryption = olm_pk_decryption(memory.get());
    QString publicKey;

    explicit PkDecryption(const QString &privateKey) {
        QByteArray key = decodeUnpaddedBase64(privateKey);
        QByteArray publicBuffer(olm_pk_key_length(), Qt::Uninitialized);
        const size_t result = olm_pk_key_from_private(decryption, publicBuffer.data(),
                                                      publicBuffer.size(), key.data(), key.size());
        // The decoded key is wiped before the result is checked, so the failure path leaves no
        // copy in this buffer either.
        key.fill('\0');
        if (result == olm_error()) {
            const QString failure = QString::fromLatin1(olm_pk_decryption_last_error(decryption));
            // A constructor that throws never gets its destructor run, so the object is cleared
            // here, after its error text was copied out.
            olm_clear_pk_decryption(decryption);
            throw OlmError(failure);
        }
        publicKey = QString::fromLatin1(publicBuffer);
    }
    ~PkDecryption() { olm_clear_pk_decryption(decryption); }
    PkDecryption(const PkDecryption &) = delete;
    PkDecryption &operator=(const PkDecryption &) = delete;
};

} // namespace

QJsonObject pkEncryptToPublicKey(const QString &publicKey, const QString &plaintext) {
    std::unique_ptr<char[]> memory(new char[olm_pk_encryption_size()]);
    OlmPkEncryption *encryption = olm_pk_encryption(memory.get());
    // Builds the exception for a failed libolm call. The text is copied first because clearing
    // wipes the object that holds it. It clears the object itself, so it may be used once, just
    // before throwing.
    const auto failure = [encryption]() -> OlmError {
        const QString text = QString::fromLatin1(olm_pk_encryption_last_error(encryption));
        olm_clear_pk_encryption(encryption);
        return OlmError(text);
    };
    const QByteArray key = publicKey.toLatin1();
    if (olm_pk_encryption_set_recipient_key(encryption, key.constData(), key.size()) ==
        olm_error()) {
        throw failure();
    }
    const QByteArray input = plaintext.toUtf8();
    // libolm writes into buffers of the caller, so each is sized by the library beforehand; the
    // ciphertext's size depends on the UTF-8 byte count, not on the number of characters in the
    // text.
    QByteArray ciphertext(olm_pk_ciphertext_length(encryption, input.size()), Qt::Uninitialized);
    QByteArray mac(olm_pk_mac_length(encryption), Qt::Uninitialized);
    QByteArray ephemeral(olm_pk_key_length(), Qt::Uninitialized);
    QByteArray random =
        secureRandomBytes(static_cast<qsizetype>(olm_pk_encrypt_random_length(encryption)));
    const size_t result =
        olm_pk_encrypt(encryption, input.constData(), input.size(), ciphertext.data(),
                       ciphertext.size(), mac.data(), mac.size(), ephemeral.data(),
                       ephemeral.size(), random.constData(), random.size());
    // These bytes determine the ephemeral private key of this message, so they are wiped as soon
    // as they are used, on success and failure alike.
    random.fill('\0');
    if (result == olm_error()) {
        throw failure();
    }
    olm_clear_pk_encryption(encryption);
    return {{QStringLiteral("ciphertext"), QString::fromLatin1(ciphertext)},
            {QStringLiteral("mac"), QString::fromLatin1(mac)},
            {QStringLiteral("ephemeral"), QString::fromLatin1(ephemeral)}};
}

QString pkDecryptWithPrivateKey(const QString &privateKey, const QJsonObject &encrypted) {
    const QJsonValue ciphertextValue = encrypted.value(QStringLiteral("ciphertext"));
    const QJsonValue macValue = encrypted.value(QStringLiteral("mac"));
    const QJsonValue ephemeralValue = encrypted.value(QStringLiteral("ephemeral"));
    // The three fields are checked before the private key is decoded, so an incomplete map fails
    // without the key being touched.
    if (!ciphertextValue.isString() || !macValue.isString() || !ephemeralValue.isString()) {
        throw OlmError(QStringLiteral("Encrypted data needs ciphertext, mac and ephemeral texts"));
    }
    PkDecryption pk(privateKey);
    const QByteArray ephemeral = ephemeralValue.toString().toLatin1();
    const QByteArray mac = macValue.toString().toLatin1();
    // The library decodes the ciphertext in place.
    QByteArray ciphertext = ciphertextValue.toString().toLatin1();
    QByteArray plaintext(olm_pk_max_plaintext_length(pk.decryption, ciphertext.size()),
                         Qt::Uninitialized);
    const size_t length = olm_pk_decrypt(pk.decryption, ephemeral.constData(), ephemeral.size(),
                                         mac.constData(), mac.size(), ciphertext.data(),
                                         ciphertext.size(), plaintext.data(), plaintext.size());
    if (length == olm_error()) {
        throw OlmError(QString::fromLatin1(olm_pk_decryption_last_error(pk.decryption)));
    }
    // The buffer was sized for the longest possible plaintext and left uninitialised; bytes past
    // the returned length are not text and must be cut off before the UTF-8 conversion.
    plaintext.truncate(static_cast<qsizetype>(length));
    return QString::fromUtf8(plaintext);
}

QString pkPublicKeyFromPrivateKey(const QString &privateKey) {
    return PkDecryption(privateKey).publicKey;
}

PkKeyPair generatePkKeyPair() {
    QByteArray seed = secureRandomBytes(32);
    // 32 bytes are 256 bits, at 6 bits a character 43 characters; the one trailing "=" is omitted.
    // decodeUnpaddedBase64 reads this form back when the public key is derived below.
    const QString privateKey = QString::fromLatin1(
        seed.toBase64(QByteArray::Base64Encoding | QByteArray::OmitTrailingEquals));
    seed.fill('\0');
    return {privateKey, pkPublicKeyFromPrivateKey(privateKey)};
}

} // namespace zv

namespace zv {

namespace {

// A signing object for the 32-byte seed of a cross-signing key; the caller clears it.
struct PkSigning {
    std::unique_ptr<char[]> memory{new char[olm_pk_signing_size()]};
    OlmPkSigning *signing = olm_pk_signing(memory.get());
    QString publicKey;

    explicit PkSigning(const QByteArray &seed) {
        // libolm takes a non-const seed. Calling data() detaches this copy from the caller's
        // array, so the wipe below clears only the copy and the caller's seed stays usable for
        // another call.
        QByteArray copy = seed;
        QByteArray publicBuffer(olm_pk_signing_public_key_length(), Qt::Uninitialized);
        const size_t result = olm_pk_signing_key_from_seed(
            signing, publicBuffer.data(), publicBuffer.size(), copy.data(), copy.size());
        copy.fill('\0');
        if (result == olm_error()) {
            const QString failure = QString::fromLatin1(olm_pk_signing_last_error(signing));
            // As in PkDecryption, the destructor does not run after a throw here, so the signing
            // object is cleared by hand.
            olm_clear_pk_signing(signing);
            throw OlmError(failure);
        }
        publicKey = QString::fromLatin1(publicBuffer);
    }
    ~PkSigning() { olm_clear_pk_signing(signing); }
    PkSigning(const PkSigning &) = delete;
    PkSigning &operator=(const PkSigning &) = delete;
};

} // namespace

QString pkSigningPublicKey(const QByteArray &seed) {
    return PkSigning(seed).publicKey;
}

// The signature covers exactly the bytes passed in, so a verifier needs the same byte sequence;
// any canonical form must be made before the call. The key is loaded anew for each signature and
// cleared on return or throw.
QString pkSign(const QByteArray &seed, const QByteArray &message) {
    PkSigning pk(seed);
    QByteArray signature(olm_pk_signature_length(), Qt::Uninitialized);
    if (olm_pk_sign(pk.signing, reinterpret_cast<const uint8_t *>(message.constData()),
                    message.size(), reinterpret_cast<uint8_t *>(signature.data()),
                    signature.size()) == olm_error()) {
        throw OlmError(QString::fromLatin1(olm_pk_signing_last_error(pk.signing)));
    }
    return QString::fromLatin1(signature);
}

} // namespace zv
