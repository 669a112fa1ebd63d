#include "encryption/cross_signing.h"

#include "api/logger.h"
#include "client/client.h"
#include "encryption/encryption.h"
#include "encryption/pk_encryption.h"

#include <QJsonDocument>

namespace zv {

namespace {

std::optional<QByteArray> seedOf(const std::optional<QString> &secret) {
    if (!secret) {
        return std::nullopt;
    }
    std::optional<QByteArray> seed = decodeBase64Padded(*secret);
    if (!seed || seed->isEmpty()) {
        return std::nullopt;
    }
    return seed;
}

bool hasUsage(const SignableKey &key, const QString &usage) {
    const auto *crossSigning = dynamic_cast<const CrossSigningKey *>(&key);
    return crossSigning && crossSigning->usage.contains(usage);
}

QCoro::Task<bool> settled(bool value) {
    co_return value;
}

} // namespace

CrossSigning::CrossSigning(Encryption &encryption)
    : encryption_(encryption) {
    SecretStorage &ssss = encryption_.ssss();
    ssss.registerValidator(secretType::selfSigningKey, [this](const QString &secret) {
        return settled(validateSelfSigningSecret(secret));
    });
    ssss.registerValidator(secretType::userSigningKey, [this](const QString &secret) {
        return settled(validateUserSigningSecret(secret));
    });
    ssss.afterUnlock = [this](OpenSecretStorageKey &key) { return selfSignAfterUnlock(key); };
}

bool CrossSigning::enabled() const {
    const SecretStorage &ssss = encryption_.ssss();
    return ssss.isSecret(secretType::masterKey) && ssss.isSecret(secretType::selfSigningKey) &&
           ssss.isSecret(secretType::userSigningKey);
}

QCoro::Task<bool> CrossSigning::isCached() {
    if (!enabled()) {
        co_return false;
    }
    SecretStorage &ssss = encryption_.ssss();
    const bool selfSigning = (co_await ssss.getCached(secretType::selfSigningKey)).has_value();
    const bool userSigning = (co_await ssss.getCached(secretType::userSigningKey)).has_value();
    co_return selfSigning &&userSigning;
}

std::shared_ptr<CrossSigningKey> CrossSigning::ownKeyWithUsage(const QString &usage) const {
    const auto list = encryption_.userDeviceKeys().constFind(encryption_.ownUserId());
    if (list == encryption_.userDeviceKeys().constEnd()) {
        return nullptr;
    }
    for (const auto &key : list->crossSigningKeys) {
        if (key->usage.contains(usage)) {
            return key;
        }
    }
    return nullptr;
}

bool CrossSigning::matchesOwnKey(const QString &secret, const QString &usage) const {
    try {
        const std::optional<QByteArray> seed = seedOf(secret);
        const auto key = ownKeyWithUsage(usage);
        return seed && key && key->publicKey && pkSigningPublicKey(*seed) == *key->publicKey;
    } catch (const std::exception &) {
        return false;
    }
}

bool CrossSigning::validateSelfSigningSecret(const QString &secret) const {
    return matchesOwnKey(secret, QStringLiteral("self_signing"));
}

bool CrossSigning::validateUserSigningSecret(const QString &secret) const {
    return matchesOwnKey(secret, QStringLiteral("user_signing"));
}

QCoro::Task<void> CrossSigning::selfSign(OpenSecretStorageKey &key) {
    const std::weak_ptr<int> alive = encryption_.lifetime();
    std::optional<QString> derived;
    try {
        const std::optional<QByteArray> seed =
            seedOf(co_await key.getStored(secretType::masterKey));
        if (seed) {
            derived = pkSigningPublicKey(*seed);
        }
    } catch (const std::exception &) {
        derived.reset();
    }
    if (alive.expired()) {
        co_return;
    }
    const auto list = encryption_.userDeviceKeys().constFind(encryption_.ownUserId());
    const std::shared_ptr<DeviceKeys> device =
        list == encryption_.userDeviceKeys().constEnd()
            ? nullptr
            : list->deviceKeys.value(encryption_.ourDeviceId());
    if (!derived || !device) {
        throw Exception(QStringLiteral("Master or user keys not found"));
    }
    const std::shared_ptr<CrossSigningKey> master = ownKeyWithUsage(QStringLiteral("master"));
    if (!master || master->publicKey != derived) {
        throw Exception(QStringLiteral("Master pubkey key doesn't match"));
    }
    master->verified = true;
    co_await master->saveDeviceKeysList();
    if (alive.expired()) {
        co_return;
    }
    const QList<std::shared_ptr<SignableKey>> keys{master, device};
    co_await sign(keys);
}

QCoro::Task<void> CrossSigning::selfSignAfterUnlock(OpenSecretStorageKey &key) {
    const std::shared_ptr<CrossSigningKey> master = ownKeyWithUsage(QStringLiteral("master"));
    if (!enabled() || !master ||
        !encryption_.ssss()
             .keyIdsForSecret(secretType::masterKey)
             .value_or(QStringList())
             .contains(key.keyId())) {
        co_return;
    }
    if (encryption_.isOwnDeviceUnsigned() || !master->verified.value_or(false)) {
        co_await selfSign(key);
    }
}

bool CrossSigning::signable(const QList<std::shared_ptr<SignableKey>> &keys) const {
    for (const auto &key : keys) {
        if (hasUsage(*key, QStringLiteral("master"))) {
            return true;
        }
        if (const auto *device = dynamic_cast<const DeviceKeys *>(key.get());
            device && device->userId() == encryption_.ownUserId() &&
            device->deviceId != encryption_.ourDeviceId()) {
            return true;
        }
    }
    return false;
}

QCoro::Task<void> CrossSigning::sign(QList<std::shared_ptr<SignableKey>> keys) {
    const QString ownUserId = encryption_.ownUserId();
    if (!encryption_.userDeviceKeys().contains(ownUserId)) {
        throw Exception(QStringLiteral("[sign] keys are not in cache but sign was called"));
    }
    SecretStorage &ssss = encryption_.ssss();
    std::optional<std::optional<QByteArray>> selfSigningSeed;
    std::optional<std::optional<QByteArray>> userSigningSeed;
    // User id -> key identifier -> the signed copy.
    QMap<QString, QMap<QString, QJsonObject>> upload;
    // The identifiers whose refusal fails the call.
    QSet<QString> essential;
    const std::weak_ptr<int> alive = encryption_.lifetime();
    for (const auto &key : std::as_const(keys)) {
        const std::optional<QString> identifier = key->identifier();
        if (!identifier) {
            continue;
        }
        const auto *device = dynamic_cast<const DeviceKeys *>(key.get());
        QString signerUserId = ownUserId;
        std::optional<QString> signerId;
        std::optional<QString> signature;
        const QByteArray content = key->signingContent();
        if (key->userId() == ownUserId && hasUsage(*key, QStringLiteral("master"))) {
            OlmAccount *account = encryption_.olmManager().account();
            if (account) {
                signature = account->sign(content);
                signerId = encryption_.ourDeviceId();
                essential.insert(*identifier);
            }
        } else if (key->userId() == ownUserId && device) {
            if (!selfSigningSeed) {
                selfSigningSeed = seedOf(co_await ssss.getCached(secretType::selfSigningKey));
                if (alive.expired()) {
                    co_return;
                }
            }
            const auto signer = ownKeyWithUsage(QStringLiteral("self_signing"));
            if (*selfSigningSeed && signer && signer->publicKey) {
                signature = pkSign(**selfSigningSeed, content);
                signerId = *signer->publicKey;
                if (device->deviceId == encryption_.ourDeviceId()) {
                    essential.insert(*identifier);
                }
            }
        } else if (key->userId() != ownUserId && hasUsage(*key, QStringLiteral("master"))) {
            if (!userSigningSeed) {
                userSigningSeed = seedOf(co_await ssss.getCached(secretType::userSigningKey));
                if (alive.expired()) {
                    co_return;
                }
            }
            const auto signer = ownKeyWithUsage(QStringLiteral("user_signing"));
            if (*userSigningSeed && signer && signer->publicKey) {
                signature = pkSign(**userSigningSeed, content);
                signerId = *signer->publicKey;
            }
        }
        if (!signature || !signerId) {
            continue;
        }
        QJsonObject &copy = upload[key->userId()][*identifier];
        if (copy.isEmpty()) {
            copy = key->key.copyJsonWithoutLocalFlags();
            copy.remove(QStringLiteral("signatures"));
            copy.remove(QStringLiteral("unsigned"));
        }
        QJsonObject signatures = copy.value(QStringLiteral("signatures")).toObject();
        QJsonObject bySigner = signatures.value(signerUserId).toObject();
        bySigner.insert(QStringLiteral("ed25519:") + *signerId, *signature);
        signatures.insert(signerUserId, bySigner);
        copy.insert(QStringLiteral("signatures"), signatures);
    }
    if (upload.isEmpty()) {
        co_return;
    }
    const auto failures = co_await encryption_.client().uploadCrossSigningSignatures(upload);
    if (!failures) {
        co_return;
    }
    QStringList refused;
    for (auto user = failures->constBegin(); user != failures->constEnd(); ++user) {
        for (auto it = user->constBegin(); it != user->constEnd(); ++it) {
            Logger::instance().warning(
                QStringLiteral("[sign] The server refused the signature of ") + user.key() +
                QStringLiteral(" ") + it.key() + QStringLiteral(": ") +
                QString::fromUtf8(QJsonDocument(it.value()).toJson(QJsonDocument::Compact)));
            if (user.key() == ownUserId && essential.contains(it.key())) {
                refused.append(it.key());
            }
        }
    }
    if (!refused.isEmpty()) {
        throw Exception(QStringLiteral("The server refused the cross-signing signature of ") +
                        refused.join(QStringLiteral(", ")));
    }
}

} // namespace zv
