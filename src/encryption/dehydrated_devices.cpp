#include "encryption/dehydrated_devices.h"

#include "api/canonical_json.h"
#include "api/logger.h"
#include "api/matrix_exception.h"
#include "api/matrix_names.h"
#include "api/query_parameters.h"
#include "client/client.h"
#include "encryption/cross_signing.h"
#include "encryption/encryption.h"
#include "encryption/key_manager.h"
#include "encryption/olm_account.h"
#include "encryption/olm_session.h"
#include "encryption/online_key_backup.h"
#include "encryption/secret_storage.h"
#include "encryption/secure_random.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>

#include <vector>

namespace zv {

namespace {

const QString deviceIdAlphabet =
    QStringLiteral("AaBbCcDdEeFfGgHhIiJjKkLlMmNnOoPpQqRrSsTtUuVvWwXxYyZz1234567890");

// The dehydrated device was replaced or given up: the pass ends there.
class PassEnded : public std::exception {};

QJsonObject signedBy(const OlmAccount &account, const QString &userId, const QString &deviceId,
                     QJsonObject object) {
    QJsonObject signatures = object.take(QStringLiteral("signatures")).toObject();
    const QJsonValue unsignedValue = object.take(QStringLiteral("unsigned"));
    QJsonObject own = signatures.value(userId).toObject();
    own.insert(keyId(algorithm::ed25519, deviceId), account.sign(canonicalJson(object)));
    signatures.insert(userId, own);
    object.insert(QStringLiteral("signatures"), signatures);
    if (unsignedValue.isObject()) {
        object.insert(QStringLiteral("unsigned"), unsignedValue);
    }
    return object;
}

bool isStatus(const MatrixException &error, int status) {
    return error.statusCode() == status;
}

} // namespace

DehydratedDevices::DehydratedDevices(Encryption &encryption)
    : encryption_(encryption) {}

QString DehydratedDevices::newDeviceId() {
    QString id = QStringLiteral("QEZ");
    for (int i = 0; i < 10; ++i) {
        id.append(deviceIdAlphabet.at(
            int(QRandomGenerator::global()->bounded(quint32(deviceIdAlphabet.size())))));
    }
    return id;
}

QCoro::Task<void> DehydratedDevices::handle(OpenSecretStorageKey &key) {
    Client &client = encryption_.client();
    if (!client.options().dehydratedDevicesEnabled || !encryption_.olmAccountReady() ||
        !encryption_.crossSigning().enabled()) {
        co_return;
    }
    try {
        co_await handleDevice(key);
    } catch (const PassEnded &) {
    } catch (const std::exception &error) {
        Logger::instance().warning(QStringLiteral("Exception while handling dehydrated devices: ") +
                                   QString::fromUtf8(error.what()));
    }
}

QCoro::Task<void> DehydratedDevices::handleDevice(OpenSecretStorageKey &key) {
    Client &client = encryption_.client();
    const std::weak_ptr<int> alive = encryption_.lifetime();
    QJsonObject current;
    try {
        current = co_await client.api().request(RequestType::GET, endpoint);
    } catch (const MatrixException &error) {
        if (isStatus(error, 400)) {
            Logger::instance().info(QStringLiteral("Dehydrated devices unsupported, skipping."));
            co_return;
        }
        if (!isStatus(error, 404)) {
            // Only a missing device is replaced: a refused or throttled read keeps the one
            // that holds the keys sent while no other device was online.
            throw;
        }
        current = QJsonObject();
    }
    if (alive.expired()) {
        throw PassEnded();
    }
    const QString deviceId = current.value(QStringLiteral("device_id")).toString();
    if (deviceId.isEmpty()) {
        co_await uploadNew(key);
        co_return;
    }
    const QJsonObject data = current.value(QStringLiteral("device_data")).toObject();
    const QString dataAlgorithm = data.value(QStringLiteral("algorithm")).toString();
    if (dataAlgorithm == olderAlgorithm) {
        co_await uploadNew(key);
        co_return;
    }
    if (dataAlgorithm != algorithm) {
        co_return;
    }
    const QString userId = encryption_.ownUserId();
    std::shared_ptr<DeviceKeys> device =
        encryption_.userDeviceKeys().value(userId).deviceKeys.value(deviceId);
    if (!device || !device->hasValidSignatureChain()) {
        // A list older than the device's signatures would replace a sound device.
        encryption_.mutableUserDeviceKeys()[userId].outdated = true;
        const QStringList own{userId};
        co_await encryption_.updateUserDeviceKeys(own);
        if (alive.expired()) {
            throw PassEnded();
        }
        device = encryption_.userDeviceKeys().value(userId).deviceKeys.value(deviceId);
    }
    if (!device || !device->hasValidSignatureChain()) {
        Logger::instance().warning(QStringLiteral("Dehydrated device ") + deviceId +
                                   QStringLiteral(" is unknown or unverified, replacing it"));
        co_await uploadNew(key);
        co_return;
    }
    const QString picklePassword = co_await key.getStored(pickleKeySecret);
    if (alive.expired()) {
        throw PassEnded();
    }
    const QJsonValue pickle = data.value(QStringLiteral("device"));
    std::optional<OlmAccount> account;
    if (pickle.isString()) {
        try {
            account = OlmAccount::unpickle(picklePassword.toUtf8(), pickle.toString());
        } catch (const std::exception &error) {
            Logger::instance().warning(QStringLiteral("The dehydrated device does not restore"),
                                       error);
        }
    }
    if (!account) {
        Logger::instance().warning(QStringLiteral("Dehydrated device ") + deviceId +
                                   QStringLiteral(" is invalid, replacing it"));
        co_await uploadNew(key);
        co_return;
    }
    if (device->curve25519Key() != account->curve25519Key() ||
        device->ed25519Key() != account->ed25519Key()) {
        Logger::instance().warning(QStringLiteral("Invalid dehydrated device ") + deviceId +
                                   QStringLiteral(", replacing it"));
        co_await uploadNew(key);
        co_return;
    }
    const int keys = co_await drainEvents(deviceId, *account);
    if (alive.expired()) {
        throw PassEnded();
    }
    Logger::instance().info(
        QStringLiteral("Took %1 room keys from the dehydrated device").arg(keys));
    // The keys just taken in reach the backup before the device that held them goes.
    co_await encryption_.onlineKeyBackup().uploadBackupKeys(false);
    if (alive.expired()) {
        throw PassEnded();
    }
    co_await uploadNew(key);
}

QCoro::Task<int> DehydratedDevices::drainEvents(QString deviceId, OlmAccount &account) {
    Client &client = encryption_.client();
    const std::weak_ptr<int> alive = encryption_.lifetime();
    const QString userId = encryption_.ownUserId();
    const QString ownIdentityKey = account.curve25519Key();
    const QString ownSigningKey = account.ed25519Key();
    std::vector<std::pair<QString, OlmSessionHandle>> sessions;
    int roomKeys = 0;
    std::optional<QString> batch;
    while (true) {
        QJsonObject body;
        if (batch) {
            body.insert(QStringLiteral("next_batch"), *batch);
        }
        QueryParameters query;
        query.add(QStringLiteral("limit"), qint64(eventsPageLimit));
        const QJsonObject answer = co_await client.api().request(
            RequestType::POST,
            endpoint + QStringLiteral("/") + deviceId + QStringLiteral("/events"), body, query);
        if (alive.expired()) {
            throw PassEnded();
        }
        const QJsonArray events = answer.value(QStringLiteral("events")).toArray();
        if (events.isEmpty()) {
            break;
        }
        for (const QJsonValue &value : events) {
            const QJsonObject event = value.toObject();
            if (event.value(QStringLiteral("type")).toString() != eventType::roomEncrypted) {
                continue;
            }
            const QJsonObject content = event.value(QStringLiteral("content")).toObject();
            const QString sender = event.value(QStringLiteral("sender")).toString();
            const QString senderKey = content.value(QStringLiteral("sender_key")).toString();
            const QJsonObject message = content.value(QStringLiteral("ciphertext"))
                                            .toObject()
                                            .value(ownIdentityKey)
                                            .toObject();
            if (content.value(QStringLiteral("algorithm")).toString() != algorithm::olm ||
                senderKey.isEmpty() || !message.value(QStringLiteral("body")).isString()) {
                continue;
            }
            const OlmMessage olmMessage{message.value(QStringLiteral("type")).toInt(),
                                        message.value(QStringLiteral("body")).toString()};
            QByteArray plaintext;
            try {
                OlmSessionHandle *session = nullptr;
                for (auto &[key, known] : sessions) {
                    if (key == senderKey &&
                        (olmMessage.type != 0 ||
                         known.matchesInboundSessionFrom(senderKey, olmMessage.body))) {
                        session = &known;
                        break;
                    }
                }
                if (!session && olmMessage.type == 0) {
                    OlmSessionHandle created =
                        account.createInboundSessionFrom(senderKey, olmMessage.body);
                    account.removeOneTimeKeys(created);
                    sessions.emplace_back(senderKey, std::move(created));
                    session = &sessions.back().second;
                }
                if (!session) {
                    continue;
                }
                plaintext = session->decrypt(olmMessage);
            } catch (const std::exception &error) {
                Logger::instance().warning(
                    QStringLiteral("A message to the dehydrated device does not decrypt"), error);
                continue;
            }
            const QJsonObject decrypted = QJsonDocument::fromJson(plaintext).object();
            // Only a message meant for this device, from the user who sent it.
            if (decrypted.value(QStringLiteral("type")).toString() != eventType::roomKey ||
                decrypted.value(QStringLiteral("sender")).toString() != sender ||
                decrypted.value(QStringLiteral("recipient")).toString() != userId ||
                decrypted.value(QStringLiteral("recipient_keys"))
                        .toObject()
                        .value(algorithm::ed25519)
                        .toString() != ownSigningKey) {
                continue;
            }
            const ToDeviceEvent roomKey{eventType::roomKey,
                                        decrypted.value(QStringLiteral("content")).toObject(),
                                        sender, content};
            co_await encryption_.keyManager().handleToDeviceEvent(roomKey);
            if (alive.expired()) {
                throw PassEnded();
            }
            ++roomKeys;
        }
        const QJsonValue next = answer.value(QStringLiteral("next_batch"));
        if (!next.isString()) {
            break;
        }
        batch = next.toString();
    }
    co_return roomKeys;
}

QCoro::Task<QString> DehydratedDevices::pickleKey(OpenSecretStorageKey &key) {
    try {
        co_return co_await key.getStored(pickleKeySecret);
    } catch (const std::exception &) {
    }
    Logger::instance().info(QStringLiteral("Dehydrated device key not found, creating new one."));
    const QString made = QString::fromLatin1(secureRandomBytes(128).toBase64());
    co_await key.store(pickleKeySecret, made);
    co_return made;
}

QCoro::Task<void> DehydratedDevices::uploadNew(OpenSecretStorageKey &key) {
    Client &client = encryption_.client();
    const std::weak_ptr<int> alive = encryption_.lifetime();
    const QString picklePassword = co_await pickleKey(key);
    if (alive.expired()) {
        throw PassEnded();
    }
    const QString userId = encryption_.ownUserId();
    const QString deviceId = newDeviceId();
    OlmAccount account = OlmAccount::create();
    account.generateOneTimeKeys(oneTimeKeyCount);
    account.generateFallbackKey();
    const QJsonObject deviceKeys =
        signedBy(account, userId, deviceId,
                 QJsonObject{
                     {QStringLiteral("user_id"), userId},
                     {QStringLiteral("device_id"), deviceId},
                     {QStringLiteral("algorithms"), QJsonArray{algorithm::olm, algorithm::megolm}},
                     {QStringLiteral("keys"),
                      QJsonObject{{keyId(algorithm::curve25519, deviceId), account.curve25519Key()},
                                  {keyId(algorithm::ed25519, deviceId), account.ed25519Key()}}},
                 });
    QJsonObject oneTimeKeys;
    const QMap<QString, QString> unpublished = account.oneTimeKeys();
    for (auto it = unpublished.constBegin(); it != unpublished.constEnd(); ++it) {
        oneTimeKeys.insert(
            keyId(algorithm::signedCurve25519, it.key()),
            signedBy(account, userId, deviceId, QJsonObject{{QStringLiteral("key"), it.value()}}));
    }
    QJsonObject fallbackKeys;
    const QMap<QString, QString> fallback = account.unpublishedFallbackKey();
    for (auto it = fallback.constBegin(); it != fallback.constEnd(); ++it) {
        fallbackKeys.insert(keyId(algorithm::signedCurve25519, it.key()),
                            signedBy(account, userId, deviceId,
                                     QJsonObject{{QStringLiteral("key"), it.value()},
                                                 {QStringLiteral("fallback"), true}}));
    }
    account.markKeysAsPublished();
    const QJsonObject body{
        {QStringLiteral("device_id"), deviceId},
        {QStringLiteral("initial_device_display_name"), QStringLiteral("Dehydrated Device")},
        {QStringLiteral("device_data"),
         QJsonObject{{QStringLiteral("algorithm"), algorithm},
                     {QStringLiteral("device"), account.pickle(picklePassword.toUtf8())}}},
        {QStringLiteral("device_keys"), deviceKeys},
        {QStringLiteral("one_time_keys"), oneTimeKeys},
        {QStringLiteral("fallback_keys"), fallbackKeys},
    };
    try {
        co_await client.api().request(RequestType::PUT, endpoint, body);
    } catch (const MatrixException &) {
        Logger::instance().info(QStringLiteral("Dehydrated devices unsupported, skipping upload."));
        co_return;
    }
    if (alive.expired()) {
        throw PassEnded();
    }
    encryption_.mutableUserDeviceKeys()[userId].outdated = true;
    const QStringList own{userId};
    co_await encryption_.updateUserDeviceKeys(own);
    if (alive.expired()) {
        throw PassEnded();
    }
    const std::shared_ptr<DeviceKeys> uploaded =
        encryption_.userDeviceKeys().value(userId).deviceKeys.value(deviceId);
    if (!uploaded) {
        throw Exception(QStringLiteral("The new dehydrated device is not among the own devices"));
    }
    const QList<std::shared_ptr<SignableKey>> keys{uploaded};
    co_await encryption_.crossSigning().sign(keys);
}

} // namespace zv
