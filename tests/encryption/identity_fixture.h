/*
 * Gives encryption tests a running client whose account data, secret storage and cross-signing
 * keys can be put in place as if another device had made them. The random seeds held by the
 * fixture tie the helpers together: they sign the published keys, encrypt the stored secrets and
 * decrypt what is read back. Account data reaches the client through its sync, whereas published
 * keys take an explicit update of the device keys. After setUpIdentity the client knows the
 * identity, but only trustOwnKeys marks the master key as verified.
 */
#pragma once

#include "api/canonical_json.h"
#include "api/matrix_names.h"
#include "encryption/encryption_fixture.h"
#include "encryption/pk_encryption.h"
#include "encryption/secret_storage.h"
#include "encryption/secure_random.h"
#include "support/coro.h"

#include <QJsonArray>

namespace zv::testing {

// Standard base64 with padding: a 32-byte seed becomes 44 characters, the last of them "=".
inline QString b64(const QByteArray &bytes) {
    return QString::fromLatin1(bytes.toBase64());
}

// Alice's client started, with helpers for her secret storage (key "K") and a
// cross-signing identity published on the server.
class IdentityFixture : public EncryptionFixture {
protected:
    void SetUp() override {
        EncryptionFixture::SetUp();
        startClient();
    }

    // Writes on the server, then runs the event loop until the client's own copy equals the
    // content, so the next step of a test already sees it.
    void setAccountData(const QString &type, const QJsonObject &content) {
        homeserver.setAccountData(aliceId, type, content);
        ASSERT_TRUE(processEventsUntil(
            [&] { return client->accountData().value(type).content == content; }));
    }

    void setDefaultKey() {
        const SecretStorageKeyCheck check = makeSecretStorageKeyCheck(ssssKey);
        setAccountData(
            secretStorageKeyType("K"),
            {{"algorithm", secretStorageAlgorithm}, {"iv", check.iv}, {"mac", check.mac}});
        // The default only names K, so the description of K has to reach the client first.
        setAccountData(secretStorageDefaultKeyType, {{"key", "K"}});
    }

    // The type is an input to the encryption as well as the place of storage, so storedSecret
    // needs the same type to decrypt.
    void storeSecret(const QString &type, const QString &secret) {
        const EncryptedSecret e = encryptSecret(secret, ssssKey, type);
        setAccountData(type,
                       {{"encrypted", QJsonObject{{"K", QJsonObject{{"iv", e.iv},
                                                                    {"ciphertext", e.ciphertext},
                                                                    {"mac", e.mac}}}}}});
    }

    // Reads the client's synced copy, not the server's. Without an entry for K the three fields
    // are empty strings and still go to decryptSecret.
    QString storedSecret(const QString &type) {
        const QJsonObject entry = client->accountData()
                                      .value(type)
                                      .content.value("encrypted")
                                      .toObject()
                                      .value("K")
                                      .toObject();
        return decryptSecret({entry.value("iv").toString(), entry.value("ciphertext").toString(),
                              entry.value("mac").toString()},
                             ssssKey, type);
    }

    QJsonObject crossSigningKey(const QByteArray &seed, const QString &usage,
                                const std::optional<QByteArray> &signedBy) {
        const QString publicKey = pkSigningPublicKey(seed);
        QJsonObject key{{"user_id", aliceId},
                        {"usage", QJsonArray{usage}},
                        {"keys", QJsonObject{{"ed25519:" + publicKey, publicKey}}}};
        if (signedBy) {
            // The argument is built before insert runs, so canonicalJson sees the key without
            // signatures, which is the form Matrix signs.
            key.insert(
                "signatures",
                QJsonObject{{aliceId, QJsonObject{{"ed25519:" + pkSigningPublicKey(*signedBy),
                                                   pkSign(*signedBy, canonicalJson(key))}}}});
        }
        return key;
    }

    // The device keys with the self-signing key's signature added, as a cross-signed device
    // publishes them.
    QJsonObject withSelfSigningSignature(QJsonObject keys) {
        // Signatures already there, such as the device's own, are copied and kept beside the new
        // one.
        QJsonObject signatures = keys.value("signatures").toObject();
        QJsonObject own = signatures.value(aliceId).toObject();
        QJsonObject unsignedKeys = keys;
        // Matrix signatures cover neither member, so both leave the copy that is signed, while the
        // returned keys keep them.
        unsignedKeys.remove("signatures");
        unsignedKeys.remove("unsigned");
        own.insert("ed25519:" + pkSigningPublicKey(selfSigning),
                   pkSign(selfSigning, canonicalJson(unsignedKeys)));
        signatures.insert(aliceId, own);
        keys.insert("signatures", signatures);
        return keys;
    }

    // Alice learns the published keys (hers and the users') and trusts her own master key.
    void trustOwnKeys(const QStringList &users = {}) {
        encryption().mutableUserDeviceKeys()[aliceId].outdated = true;
        await(encryption().updateUserDeviceKeys(users));
        const auto ownMaster = encryption().crossSigning().ownKeyWithUsage("master");
        ASSERT_TRUE(ownMaster);
        ownMaster->verified = true;
    }

    // A whole identity made earlier by another device: published keys and every secret.
    void setUpIdentity(bool withBackup) {
        setDefaultKey();
        homeserver.setCrossSigningKeys(aliceId, crossSigningKey(master, "master", std::nullopt),
                                       crossSigningKey(selfSigning, "self_signing", master),
                                       crossSigningKey(userSigning, "user_signing", master));
        storeSecret(secretType::masterKey, b64(master));
        storeSecret(secretType::selfSigningKey, b64(selfSigning));
        storeSecret(secretType::userSigningKey, b64(userSigning));
        if (withBackup) {
            // No field keeps this key: a test that needs it reads it back with storedSecret.
            const QString privateKey = b64(secureRandomBytes(32));
            homeserver.createKeyBackup(aliceId, algorithm::megolmBackup,
                                       {{"public_key", pkPublicKeyFromPrivateKey(privateKey)}});
            storeSecret(secretType::megolmBackup, privateKey);
        }
        // The client was started before these keys were published, so its own entry is marked
        // outdated before the update.
        encryption().mutableUserDeviceKeys()[aliceId].outdated = true;
        await(encryption().updateUserDeviceKeys({}));
    }

    const QByteArray ssssKey = secureRandomBytes(32);
    const QByteArray master = secureRandomBytes(32);
    const QByteArray selfSigning = secureRandomBytes(32);
    const QByteArray userSigning = secureRandomBytes(32);
};

} // namespace zv::testing
