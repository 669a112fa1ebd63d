#include "encryption/device_keys.h"

#include "api/exception.h"
#include "api/format_exception.h"
#include "api/json_fields.h"
#include "api/json_text.h"
#include "api/logger.h"
#include "api/matrix_names.h"
#include "encryption/ed25519.h"

#include <QJsonArray>

namespace zv {

namespace {

std::optional<QDateTime> timeFromMs(const QJsonObject &json, const QString &key) {
    const QJsonValue value = json.value(key);
    if (!value.isDouble()) {
        return std::nullopt;
    }
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(value.toDouble()));
}

} // namespace

std::optional<QString> SignableKey::ed25519Key() const {
    const std::optional<QString> id = identifier();
    if (!id) {
        return std::nullopt;
    }
    const auto found = key.keys.constFind(keyId(algorithm::ed25519, *id));
    if (found == key.keys.constEnd()) {
        return std::nullopt;
    }
    return *found;
}

QByteArray SignableKey::signingContent() const {
    return key.signingText();
}

bool SignableKey::checkSignature(const SignableKey &keyObject, const QString &ed25519Key,
                                 const QString &signature) {
    try {
        verifyEd25519(ed25519Key, keyObject.signingContent(), signature);
        return true;
    } catch (const std::exception &e) {
        Logger::instance().debug(QStringLiteral("Invalid Ed25519 signature"), e);
        return false;
    }
}

bool SignableKey::hasValidSignatureChain(bool verifiedOnly, bool verifiedByTheirMasterKey) {
    QSet<QString> visited;
    return hasValidSignatureChain(verifiedOnly, verifiedByTheirMasterKey, visited);
}

bool SignableKey::hasValidSignatureChain(bool verifiedOnly, bool verifiedByTheirMasterKey,
                                         QSet<QString> &visited) {
    if (!directory || !directory->hasOlmAccount()) {
        return false;
    }
    const QString mark = userId() + u';' + identifier().value_or(QString());
    if (visited.contains(mark)) {
        return false;
    }
    visited.insert(mark);
    const QMap<QString, DeviceKeysList> &lists = directory->userDeviceKeys();
    const QString ownUser = directory->ownUserId();
    for (auto signer = key.signatures.constBegin(); signer != key.signatures.constEnd(); ++signer) {
        const auto list = lists.constFind(signer.key());
        if (list == lists.constEnd()) {
            continue;
        }
        if (signer.key() != userId() && signer.key() != ownUser) {
            continue;
        }
        for (auto entry = signer->constBegin(); entry != signer->constEnd(); ++entry) {
            const QString fullKeyId = entry.key();
            const QString keyId = fullKeyId.section(QLatin1Char(':'), 1);
            if (signer.key() == userId() && keyId == identifier()) {
                continue;
            }
            std::shared_ptr<SignableKey> signingKey = list->deviceKeys.value(keyId);
            if (!signingKey) {
                signingKey = list->crossSigningKeys.value(keyId);
            }
            if (!signingKey || signingKey->isBlockedKey()) {
                continue;
            }
            bool valid = false;
            const auto cachedSigner = validSignatures.constFind(signer.key());
            if (cachedSigner != validSignatures.constEnd() && cachedSigner->contains(fullKeyId)) {
                valid = cachedSigner->value(fullKeyId);
            } else if (const std::optional<QString> signerKey = signingKey->ed25519Key()) {
                valid = checkSignature(*this, *signerKey, entry.value());
                validSignatures[signer.key()].insert(fullKeyId, valid);
            }
            if (!valid) {
                continue;
            }
            if (verifiedOnly && signingKey->verified.value_or(false)) {
                return true;
            }
            if (const auto *crossSigning = dynamic_cast<const CrossSigningKey *>(signingKey.get());
                crossSigning && crossSigning->usage.contains(QStringLiteral("master"))) {
                if (verifiedByTheirMasterKey) {
                    return true;
                }
                if (crossSigning->verified.value_or(false) && crossSigning->userId() == ownUser) {
                    return true;
                }
            }
            if (signingKey->hasValidSignatureChain(verifiedOnly, verifiedByTheirMasterKey,
                                                   visited)) {
                return true;
            }
        }
    }
    return false;
}

bool SignableKey::isVerified() {
    if (!identifier()) {
        return false;
    }
    bool isBlocked = false;
    if (auto *device = dynamic_cast<DeviceKeys *>(this)) {
        isBlocked = device->isBlocked();
    } else {
        isBlocked = blocked.value_or(false);
    }
    return (verified.value_or(false) || hasValidSignatureChain()) && !isBlocked;
}

QCoro::Task<void> SignableKey::saveDeviceKeysList() {
    const QString owner = userId();
    DeviceKeysDirectory *const keys = directory;
    if (!keys || !keys->userDeviceKeys().contains(owner)) {
        throw Exception(QStringLiteral("Unable to update device keys list of ") + owner +
                        QStringLiteral(" in database because client.userDeviceKeys[\"") + owner +
                        QStringLiteral("\"] is null!"));
    }
    co_await keys->storeUserDeviceKeys(keys->userDeviceKeys().value(owner));
}

std::shared_ptr<DeviceKeys> DeviceKeys::fromMatrixDeviceKeys(const DeviceKeysRecord &record,
                                                             DeviceKeysDirectory *directory,
                                                             std::optional<QDateTime> lastActive,
                                                             QDateTime now) {
    auto device = std::make_shared<DeviceKeys>();
    device->directory = directory;
    device->key.sourceJson = record.toJson();
    device->key.userId = record.userId;
    device->key.keys = record.keys;
    device->key.signatures = record.signatures;
    device->key.unsignedData = record.unsignedData;
    device->verified = false;
    device->blocked = false;
    device->deviceId = record.deviceId;
    device->lastActive = lastActive.value_or(now);
    return device;
}

std::shared_ptr<DeviceKeys> DeviceKeys::fromDatabaseJson(const QJsonObject &json,
                                                         DeviceKeysDirectory *directory) {
    const QJsonObject content =
        decodeJsonObject(requireField<QString>(json, QStringLiteral("content")));
    const DeviceKeysRecord record = DeviceKeysRecord::fromJson(content);
    auto device = fromMatrixDeviceKeys(
        record, directory,
        timeFromMs(json, QStringLiteral("last_active")).value_or(QDateTime::fromMSecsSinceEpoch(0)),
        {});
    device->verified = optionalField<bool>(json, QStringLiteral("verified"));
    device->blocked = optionalField<bool>(json, QStringLiteral("blocked"));
    return device;
}

QJsonObject DeviceKeys::toDatabaseJson() const {
    return {
        {QStringLiteral("user_id"), userId()},
        {QStringLiteral("device_id"), deviceId},
        {QStringLiteral("content"), QString::fromUtf8(encodeJson(key.copyJsonWithoutLocalFlags()))},
        {QStringLiteral("verified"), verified.value_or(false)},
        {QStringLiteral("blocked"), blocked.value_or(false)},
        {QStringLiteral("last_active"), lastActive.toMSecsSinceEpoch()}};
}

std::optional<QString> DeviceKeys::curve25519Key() const {
    const auto found = key.keys.constFind(keyId(algorithm::curve25519, deviceId));
    if (found == key.keys.constEnd()) {
        return std::nullopt;
    }
    return *found;
}

bool DeviceKeys::hasValidSelfSignature() {
    if (validSelfSignature_) {
        return *validSelfSignature_;
    }
    bool valid = false;
    const auto own = key.signatures.constFind(userId());
    if (!deviceId.isEmpty() && own != key.signatures.constEnd()) {
        const auto signature = own->constFind(keyId(algorithm::ed25519, deviceId));
        const std::optional<QString> ownKey = ed25519Key();
        if (signature != own->constEnd() && ownKey) {
            valid = checkSignature(*this, *ownKey, *signature);
        }
    }
    validSelfSignature_ = valid;
    return valid;
}

bool DeviceKeys::isBlocked() {
    return blocked.value_or(false) || !hasValidSelfSignature();
}

bool DeviceKeys::isBlockedKey() const {
    return const_cast<DeviceKeys *>(this)->isBlocked();
}

bool DeviceKeys::isValid() {
    return !deviceId.isEmpty() && !key.keys.isEmpty() && curve25519Key() && ed25519Key() &&
           hasValidSelfSignature();
}

std::shared_ptr<CrossSigningKey>
CrossSigningKey::fromMatrixCrossSigningKey(const CrossSigningKeyRecord &record,
                                           DeviceKeysDirectory *directory) {
    auto key = std::make_shared<CrossSigningKey>();
    key->directory = directory;
    key->key.sourceJson = record.toJson();
    key->key.userId = record.userId;
    key->key.keys = record.keys;
    key->key.signatures = record.signatures;
    key->key.unsignedData = record.unsignedData;
    key->verified = false;
    key->blocked = false;
    if (!record.keys.isEmpty()) {
        key->publicKey = record.keys.first();
    }
    key->usage = record.usage;
    key->tofu = timeFromMs(record.sourceJson, QStringLiteral("tofu"));
    return key;
}

std::shared_ptr<CrossSigningKey> CrossSigningKey::fromDatabaseJson(const QJsonObject &json,
                                                                   DeviceKeysDirectory *directory) {
    const QJsonObject content =
        decodeJsonObject(requireField<QString>(json, QStringLiteral("content")));
    auto key = fromMatrixCrossSigningKey(CrossSigningKeyRecord::fromJson(content), directory);
    key->verified = optionalField<bool>(json, QStringLiteral("verified"));
    key->blocked = optionalField<bool>(json, QStringLiteral("blocked"));
    key->tofu = timeFromMs(json, QStringLiteral("tofu"));
    return key;
}

QJsonObject CrossSigningKey::toDatabaseJson() const {
    QJsonObject json{
        {QStringLiteral("user_id"), userId()},
        {QStringLiteral("public_key"), publicKey.value_or(QString())},
        {QStringLiteral("content"), QString::fromUtf8(encodeJson(key.copyJsonWithoutLocalFlags()))},
        {QStringLiteral("verified"), verified.value_or(false)},
        {QStringLiteral("blocked"), blocked.value_or(false)}};
    if (tofu) {
        json.insert(QStringLiteral("tofu"), tofu->toMSecsSinceEpoch());
    }
    return json;
}

QCoro::Task<void> CrossSigningKey::setTofu(std::optional<QDateTime> time, bool save) {
    tofu = time ? *time : (directory ? directory->currentTime() : QDateTime::currentDateTimeUtc());
    if (save) {
        co_await saveDeviceKeysList();
    }
}

bool CrossSigningKey::isValid() const {
    return !userId().isEmpty() && publicKey && !key.keys.isEmpty() && ed25519Key();
}

QJsonObject DeviceKeysList::toJson() const {
    QJsonObject devices;
    for (auto it = deviceKeys.constBegin(); it != deviceKeys.constEnd(); ++it) {
        devices.insert(it.key(), (*it)->toDatabaseJson());
    }
    QJsonObject crossSigning;
    for (auto it = crossSigningKeys.constBegin(); it != crossSigningKeys.constEnd(); ++it) {
        crossSigning.insert(it.key(), (*it)->toDatabaseJson());
    }
    return {{QStringLiteral("user_id"), userId},
            {QStringLiteral("outdated"), outdated},
            {QStringLiteral("device_keys"), devices},
            {QStringLiteral("cross_signing_keys"), crossSigning}};
}

DeviceKeysList DeviceKeysList::fromJson(const QJsonObject &json, DeviceKeysDirectory *directory) {
    DeviceKeysList list;
    list.userId = json.value(QStringLiteral("user_id")).toString();
    list.outdated = json.value(QStringLiteral("outdated")).toBool(true);
    const QJsonObject devices = json.value(QStringLiteral("device_keys")).toObject();
    for (auto it = devices.constBegin(); it != devices.constEnd(); ++it) {
        try {
            list.deviceKeys.insert(it.key(),
                                   DeviceKeys::fromDatabaseJson(it->toObject(), directory));
        } catch (const std::exception &e) {
            Logger::instance().warning(QStringLiteral("Skipping invalid user device key"), e);
            list.outdated = true;
        }
    }
    const QJsonObject crossSigning = json.value(QStringLiteral("cross_signing_keys")).toObject();
    for (auto it = crossSigning.constBegin(); it != crossSigning.constEnd(); ++it) {
        try {
            list.crossSigningKeys.insert(
                it.key(), CrossSigningKey::fromDatabaseJson(it->toObject(), directory));
        } catch (const std::exception &e) {
            Logger::instance().warning(QStringLiteral("Skipping invalid user device key"), e);
            list.outdated = true;
        }
    }
    return list;
}

} // namespace zv
