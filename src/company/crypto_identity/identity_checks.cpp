#include "company/crypto_identity/identity_checks.h"

#include "api/format_exception.h"
#include "api/key_backup_data.h"
#include "api/matrix_exception.h"
#include "api/time_slice.h"
#include "client/client.h"
#include "company/crypto_identity/escrow_client.h"
#include "encryption/cross_signing.h"
#include "encryption/encryption.h"
#include "encryption/key_manager.h"
#include "encryption/online_key_backup.h"
#include "encryption/secret_storage.h"
#include "encryption/secure_random.h"

#include <QJsonDocument>
#include <QPointer>

#include <stdexcept>

namespace zv {

namespace {

Exception closedError() {
    return Exception(QStringLiteral("The encryption was closed"));
}

} // namespace

const QString deviceOnlyKeyName = QStringLiteral("ZaviVari device-only");

QCoro::Task<std::optional<QJsonObject>> serverAccountDataOrNone(Client &client, QString userId,
                                                                QString type) {
    std::exception_ptr failure;
    try {
        const QJsonObject content = co_await client.getAccountData(userId, type);
        co_return content;
    } catch (const MatrixException &e) {
        if (e.errcode() == QStringLiteral("M_NOT_FOUND")) {
            co_return std::nullopt;
        }
        failure = std::current_exception();
    }
    std::rethrow_exception(failure);
}

QJsonObject jsonObjectFromText(const QString &text) {
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    return document.isObject() ? document.object() : QJsonObject();
}

QString compactJsonText(const QJsonObject &object) {
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

Encryption &encryptionOf(Client &client) {
    auto *encryption = dynamic_cast<Encryption *>(client.encryption());
    if (!encryption) {
        throw Exception(QStringLiteral("End to end encryption not available!"));
    }
    return *encryption;
}

// A new secret-storage key that only this device knows, unlocked.
QCoro::Task<std::shared_ptr<OpenSecretStorageKey>>
createDeviceOnlySecretStorageKey(Encryption &encryption) {
    SecretStorage &ssss = encryption.ssss();
    const std::weak_ptr<int> alive = encryption.lifetime();
    const QByteArray privateKey = secureRandomBytes(32);
    const SecretStorageKeyCheck check = makeSecretStorageKeyCheck(privateKey);
    SecretStorageKeyContent description;
    description.iv = check.iv;
    description.mac = check.mac;
    description.algorithm = secretStorageAlgorithm;
    description.name = deviceOnlyKeyName;
    QString keyId = newSecretStorageKeyId();
    while (ssss.client().accountData().contains(secretStorageKeyType(keyId))) {
        keyId = newSecretStorageKeyId();
    }
    const QJsonObject content = description.toJson();
    co_await ssss.setAccountDataAndWait(secretStorageKeyType(keyId), content);
    if (alive.expired()) {
        throw Exception(QStringLiteral("The encryption was closed"));
    }
    const bool fits = co_await ssss.checkKey(privateKey, description);
    if (alive.expired()) {
        throw Exception(QStringLiteral("The encryption was closed"));
    }
    if (!fits) {
        throw Exception(QStringLiteral("Invalid key"));
    }
    std::shared_ptr<OpenSecretStorageKey> key = ssss.open(keyId);
    key->setPrivateKey(privateKey);
    co_return key;
}

QCoro::Task<IdentityCheck> checkIdentity(Client &client) {
    IdentityCheck check;
    Encryption *encryption = dynamic_cast<Encryption *>(client.encryption());
    if (!encryption) {
        co_return check;
    }
    const QPointer<Client> weak(&client);
    const QString userId = client.userID().value_or(QString());
    const std::weak_ptr<int> alive = encryption->lifetime();
    const std::shared_ptr<SharedOperation> loads = client.startupLoads();
    if (loads) {
        co_await loads->wait();
    }
    if (!weak) {
        throw closedError();
    }
    if (!weak || alive.expired()) {
        throw closedError();
    }
    // A secret the local account data lacks is asked of the server: an identity must not
    // look missing, and be replaced, only because sync has not brought it here yet.
    const QStringList secrets{secretType::megolmBackup, secretType::selfSigningKey,
                              secretType::userSigningKey, secretType::masterKey};
    for (const QString &type : secrets) {
        if (weak->accountData().contains(type)) {
            continue;
        }
        const std::optional<QJsonObject> fetched =
            co_await serverAccountDataOrNone(*weak, userId, type);
        if (!weak || alive.expired()) {
            throw closedError();
        }
        if (fetched && !weak->accountData().contains(type)) {
            weak->applyAccountData(BasicEvent(type, *fetched));
        }
    }
    SecretStorage &ssss = encryption->ssss();
    check.backupSecretExists = ssss.isSecret(secretType::megolmBackup);
    check.crossSigningSecretsExist = encryption->crossSigning().enabled();
    check.initialized = check.backupSecretExists && check.crossSigningSecretsExist;
    const std::optional<QString> defaultKey = ssss.defaultKeyId();
    check.defaultKeyValid = defaultKey && ssss.isKeyValid(*defaultKey);
    const bool usable = co_await encryption->onlineKeyBackup().isBackupUsable();
    if (alive.expired()) {
        throw closedError();
    }
    check.connected = usable && co_await encryption->crossSigning().isCached();
    co_return check;
}

QCoro::Task<bool> unlockWithKey(Client &client, QString keyText) {
    Encryption &encryption = encryptionOf(client);
    SecretStorage &ssss = encryption.ssss();
    const std::optional<QString> defaultKey = ssss.defaultKeyId();
    if (!defaultKey || !ssss.isKeyValid(*defaultKey)) {
        co_return false;
    }
    const std::shared_ptr<OpenSecretStorageKey> key = ssss.open(*defaultKey);
    OpenSecretStorageKey::UnlockArgs args;
    args.keyOrPassphrase = keyText;
    args.postUnlock = false;
    try {
        co_await key->unlock(std::move(args));
    } catch (const InvalidSecretStorageKeyError &) {
        co_return false;
    } catch (const FormatException &) {
        co_return false;
    } catch (const std::invalid_argument &) {
        co_return false;
    } catch (const std::out_of_range &) {
        co_return false;
    }
    co_return true;
}

bool isDeviceOnlyIdentityComplete(Client &client, std::optional<QString> keyId) {
    SecretStorage &ssss = encryptionOf(client).ssss();
    const std::optional<QString> id = keyId ? keyId : ssss.defaultKeyId();
    if (!id) {
        return false;
    }
    if (!keyId) {
        const std::optional<SecretStorageKeyContent> description = ssss.getKey(*id);
        if (!description || description->name != deviceOnlyKeyName) {
            return false;
        }
    }
    const QStringList types{secretType::masterKey, secretType::selfSigningKey,
                            secretType::userSigningKey, secretType::megolmBackup};
    for (const QString &type : types) {
        const std::optional<QStringList> ids = ssss.keyIdsForSecret(type);
        if (!ids || !ids->contains(*id)) {
            return false;
        }
    }
    return true;
}

QCoro::Task<void> checkHistoryBackup(Client &client) {
    Encryption &encryption = encryptionOf(client);
    const QPointer<Client> weak(&client);
    const std::weak_ptr<int> alive = encryption.lifetime();
    const KeyBackupVersionInfo info = co_await encryption.keyManager().getRoomKeysBackupInfo(false);
    if (alive.expired()) {
        throw closedError();
    }
    co_await encryption.onlineKeyBackup().loadAllKeys();
    if (alive.expired() || !weak) {
        throw closedError();
    }
    const KeyBackupData listing = co_await weak->getRoomKeys(info.version);
    if (alive.expired()) {
        throw closedError();
    }
    // Sessions held in memory answer at once: tens of thousands of them would hold the UI
    // thread for long, so the walk pauses now and then.
    TimeSlice slice;
    for (auto room = listing.rooms.cbegin(); room != listing.rooms.cend(); ++room) {
        for (auto session = room->sessions.cbegin(); session != room->sessions.cend(); ++session) {
            if (slice.due()) {
                co_await slice.pause();
                if (alive.expired()) {
                    throw closedError();
                }
            }
            const std::shared_ptr<InboundGroupSessionRecord> local =
                co_await encryption.keyManager().loadInboundGroupSession(room.key(), session.key());
            if (alive.expired()) {
                throw closedError();
            }
            if (!local || qint64(local->firstKnownIndex()) > session->firstMessageIndex) {
                throw CryptoIdentityStateError(QStringLiteral("History backup incomplete"));
            }
        }
    }
    // A preview whose session was here before the restore is not retried by it.
    co_await encryption.keyManager().retryUndecryptedLastEvents();
}

} // namespace zv
