#include "encryption/olm_manager.h"

#include "api/canonical_json.h"
#include "api/json_reads.h"
#include "api/json_text.h"
#include "api/logger.h"
#include "api/matrix_exception.h"
#include "api/matrix_names.h"
#include "client/client.h"
#include "encryption/ed25519.h"
#include "encryption/encryption.h"
#include "encryption/olm_error.h"
#include "encryption/pickle_key.h"

#include <QJsonArray>

#include <algorithm>
#include <cmath>

namespace zv {

namespace {

QString joinedKey(const QString &a, const QString &b) {
    return a + u'|' + b;
}

} // namespace

DecryptError::DecryptError(QString message, QString detail)
    : Exception(detail.isEmpty() ? message : message + QStringLiteral(": ") + detail)
    , detail_(std::move(detail)) {}

NoOlmSessionError::NoOlmSessionError(std::shared_ptr<DeviceKeys> device)
    : Exception(QStringLiteral("No olm session found for ") + device->userId() + u':' +
                device->deviceId)
    , device_(std::move(device)) {}

OlmManager::OlmManager(Encryption &encryption)
    : encryption_(encryption) {}

std::optional<QString> OlmManager::identityKey() const {
    return account_ ? std::optional<QString>(account_->curve25519Key()) : std::nullopt;
}

std::optional<QString> OlmManager::fingerprintKey() const {
    return account_ ? std::optional<QString>(account_->ed25519Key()) : std::nullopt;
}

int OlmManager::maxNumberOfOneTimeKeys() const {
    return account_ ? account_->maxNumberOfOneTimeKeys() : 100;
}

QCoro::Task<void> OlmManager::initAccount(QString deviceId, std::optional<QString> pickle) {
    ourDeviceId_ = deviceId;
    if (!pickle) {
        account_ = OlmAccount::create();
        const bool uploaded = co_await uploadKeys(true);
        if (!uploaded) {
            account_.reset();
            throw Exception(
                QStringLiteral("Upload of the device keys for the new olm account failed"));
        }
        co_return;
    }
    try {
        account_ = OlmAccount::unpickle(encryption_.pickleKey(), *pickle);
        co_return;
    } catch (const OlmError &) {
        Logger::instance().debug(
            QStringLiteral("Unable to unpickle account with its pickle key. Trying older keys..."));
    }
    // Pickles of older versions were keyed with what the user id gave.
    const QString userId = encryption_.ownUserId();
    try {
        account_ = OlmAccount::unpickle(pickleKeyFromUserId(userId), *pickle);
    } catch (const OlmError &) {
        account_ = OlmAccount::unpickle(userId.toUtf8(), *pickle);
    }
    co_await storeOlmAccount();
}

std::optional<QString> OlmManager::pickledAccount() const {
    if (!account_) {
        return std::nullopt;
    }
    return account_->pickle(encryption_.pickleKey());
}

QCoro::Task<void> OlmManager::storeOlmAccount() {
    ClientDatabase *database = encryption_.olmDatabase();
    const std::optional<QString> pickle = pickledAccount();
    if (database && pickle) {
        co_await database->clientBox().put(QStringLiteral("olm_account"), *pickle);
    }
}

QJsonObject OlmManager::signJson(QJsonObject &object) const {
    if (!account_) {
        throw Exception(QStringLiteral("Encryption is disabled"));
    }
    const QJsonValue signaturesValue = object.take(QStringLiteral("signatures"));
    const QJsonValue unsignedValue = object.take(QStringLiteral("unsigned"));
    QJsonObject signatures =
        signaturesValue.isObject() ? signaturesValue.toObject() : QJsonObject();
    const QString signature = account_->sign(canonicalJson(object));
    const QString userId = encryption_.ownUserId();
    QJsonObject own = signatures.value(userId).toObject();
    own.insert(keyId(algorithm::ed25519, ourDeviceId_.value_or(QString())), signature);
    signatures.insert(userId, own);
    QJsonObject result = object;
    result.insert(QStringLiteral("signatures"), signatures);
    if (unsignedValue.isObject()) {
        result.insert(QStringLiteral("unsigned"), unsignedValue);
    }
    return result;
}

QCoro::Task<bool> OlmManager::uploadKeys(bool uploadDeviceKeys, std::optional<int> oldKeyCount,
                                         bool updateDatabase, bool unusedFallbackKey) {
    if (!account_) {
        co_return true;
    }
    if (uploadInFlight_) {
        Logger::instance().warning(
            QStringLiteral("Not uploading keys: another upload is already in flight"));
        co_return false;
    }
    uploadInFlight_ = true;
    struct ClearFlag {
        std::weak_ptr<int> alive;
        bool &flag;
        ~ClearFlag() {
            if (!alive.expired()) {
                flag = false;
            }
        }
    } clearFlag{lifetime_, uploadInFlight_};
    const std::weak_ptr<int> alive = lifetime_;
    Client &client = encryption_.client();
    try {
        if (oldKeyCount) {
            const int target = account_->maxNumberOfOneTimeKeys() * 2 / 3;
            const int generate =
                target - *oldKeyCount - static_cast<int>(account_->oneTimeKeys().size());
            if (generate > 0) {
                account_->generateOneTimeKeys(generate);
            }
        }
        if (!unusedFallbackKey) {
            account_->generateFallbackKey();
        }
        if (updateDatabase) {
            co_await storeOlmAccount();
            if (alive.expired()) {
                co_return false;
            }
        }
        const QString userId = encryption_.ownUserId();
        const QString deviceId = ourDeviceId_.value_or(QString());
        QJsonObject keys;
        if (uploadDeviceKeys) {
            keys.insert(keyId(algorithm::curve25519, deviceId), account_->curve25519Key());
            keys.insert(keyId(algorithm::ed25519, deviceId), account_->ed25519Key());
        }
        QJsonObject deviceKeys{
            {QStringLiteral("user_id"), userId},
            {QStringLiteral("device_id"), deviceId},
            {QStringLiteral("algorithms"), QJsonArray{algorithm::olm, algorithm::megolm}},
            {QStringLiteral("keys"), keys}};
        if (uploadDeviceKeys) {
            deviceKeys = signJson(deviceKeys);
        }
        QJsonObject oneTimeKeys;
        const QMap<QString, QString> unpublished = account_->oneTimeKeys();
        for (auto it = unpublished.constBegin(); it != unpublished.constEnd(); ++it) {
            QJsonObject entry{{QStringLiteral("key"), *it}};
            oneTimeKeys.insert(keyId(algorithm::signedCurve25519, it.key()), signJson(entry));
        }
        QJsonObject fallbackKeys;
        const QMap<QString, QString> fallback = account_->unpublishedFallbackKey();
        for (auto it = fallback.constBegin(); it != fallback.constEnd(); ++it) {
            QJsonObject entry{{QStringLiteral("key"), *it}, {QStringLiteral("fallback"), true}};
            fallbackKeys.insert(keyId(algorithm::signedCurve25519, it.key()), signJson(entry));
        }
        if (oneTimeKeys.isEmpty() && fallbackKeys.isEmpty() && !uploadDeviceKeys) {
            co_return true;
        }
        if (!client.isLogged()) {
            co_return true;
        }
        if (ourDeviceId_ != client.deviceID()) {
            throw Exception(QStringLiteral(
                "You need to provide both the pickle key and the algorithm to use dehydrated "
                "devices!"));
        }
        std::optional<DeviceKeysRecord> record;
        if (uploadDeviceKeys) {
            record = DeviceKeysRecord::fromJson(deviceKeys);
        }
        const QMap<QString, qint64> counts =
            co_await client.uploadKeys(record, fallbackKeys, oneTimeKeys);
        if (alive.expired() || disposed_) {
            Logger::instance().warning(
                QStringLiteral("Not uploading keys: the upload was cancelled"));
            co_return false;
        }
        account_->markKeysAsPublished();
        if (updateDatabase) {
            co_await storeOlmAccount();
        }
        if (!oldKeyCount) {
            co_return true;
        }
        // The server answers with all the keys it holds, those from before included.
        const qint64 expected = *oldKeyCount + oneTimeKeys.size();
        const qint64 answered = counts.value(algorithm::signedCurve25519, 0);
        if (answered == expected) {
            co_return true;
        }
        Logger::instance().warning(QStringLiteral("Key upload accepted %1 of %2 one time keys")
                                       .arg(answered)
                                       .arg(expected));
        co_return false;
    } catch (const MatrixException &e) {
        Logger::instance().warning(QStringLiteral("Key upload was rejected by the homeserver"), e);
        co_return false;
    }
}

QCoro::Task<void>
OlmManager::handleDeviceOneTimeKeysCount(std::optional<QMap<QString, int>> counts,
                                         std::optional<QStringList> unusedFallbackKeyTypes) {
    if (!account_) {
        co_return;
    }
    if (oneTimeKeysRun_ && !oneTimeKeysRun_->done()) {
        const auto running = oneTimeKeysRun_;
        co_await running->wait();
        co_return;
    }
    oneTimeKeysRun_ = SharedOperation::start(
        runOneTimeKeysCount(std::move(counts), std::move(unusedFallbackKeyTypes)));
    const auto running = oneTimeKeysRun_;
    co_await running->wait();
}

QCoro::Task<void>
OlmManager::runOneTimeKeysCount(std::optional<QMap<QString, int>> counts,
                                std::optional<QStringList> unusedFallbackKeyTypes) {
    const std::weak_ptr<int> alive = lifetime_;
    const int keyCount = counts ? counts->value(algorithm::signedCurve25519, 0) : 0;
    const bool unusedFallbackKey =
        !unusedFallbackKeyTypes || unusedFallbackKeyTypes->contains(algorithm::signedCurve25519);
    const int max = account_->maxNumberOfOneTimeKeys();
    if (keyCount > max) {
        QMap<QString, QMap<QString, QString>> claim;
        claim[encryption_.ownUserId()].insert(ourDeviceId_.value_or(QString()),
                                              algorithm::signedCurve25519);
        co_await encryption_.client().claimKeys(claim);
        if (alive.expired()) {
            co_return;
        }
    }
    const bool belowHalf = keyCount * 2 < max;
    if (belowHalf || !unusedFallbackKey) {
        co_await uploadKeys(false, belowHalf ? std::optional<int>(keyCount) : std::nullopt, true,
                            unusedFallbackKey);
    }
}

void OlmManager::sortSessions(QList<std::shared_ptr<OlmSessionRecord>> &sessions) {
    std::sort(sessions.begin(), sessions.end(), [](const auto &a, const auto &b) {
        if (a->lastReceived != b->lastReceived) {
            return a->lastReceived > b->lastReceived;
        }
        return a->sessionId < b->sessionId;
    });
}

std::shared_ptr<OlmSessionRecord> OlmManager::sessionFromJson(const QJsonObject &json,
                                                              bool &oldKey) const {
    auto record = std::make_shared<OlmSessionRecord>();
    record->identityKey = json.value(QStringLiteral("identity_key")).toString();
    const QString pickle = json.value(QStringLiteral("pickle")).toString();
    const QString userId = encryption_.ownUserId();
    try {
        try {
            record->session = std::make_shared<OlmSessionHandle>(
                OlmSessionHandle::unpickle(encryption_.pickleKey(), pickle));
        } catch (const OlmError &) {
            Logger::instance().debug(
                QStringLiteral("Unable to unpickle Olm session. Try LibOlm format."));
            oldKey = true;
            try {
                record->session = std::make_shared<OlmSessionHandle>(
                    OlmSessionHandle::unpickle(pickleKeyFromUserId(userId), pickle));
            } catch (const OlmError &) {
                record->session = std::make_shared<OlmSessionHandle>(
                    OlmSessionHandle::unpickle(userId.toUtf8(), pickle));
            }
        }
        record->sessionId = json.value(QStringLiteral("session_id")).toString();
        record->lastReceived = QDateTime::fromMSecsSinceEpoch(
            static_cast<qint64>(json.value(QStringLiteral("last_received")).toDouble(0)));
    } catch (const std::exception &e) {
        Logger::instance().error(QStringLiteral("[Vodozemac] Could not unpickle olm session"), e);
        record->session.reset();
        record->sessionId.clear();
        record->lastReceived = {};
        oldKey = false;
    }
    return record;
}

QCoro::Task<QList<std::shared_ptr<OlmSessionRecord>>>
OlmManager::sessionsFromDatabase(QString identityKey) {
    QList<std::shared_ptr<OlmSessionRecord>> result;
    ClientDatabase *database = encryption_.olmDatabase();
    if (!database) {
        co_return result;
    }
    const std::weak_ptr<int> alive = lifetime_;
    const std::optional<QJsonObject> stored = co_await database->olmSessionBox().get(identityKey);
    if (alive.expired() || !stored) {
        co_return result;
    }
    QList<std::shared_ptr<OlmSessionRecord>> migrated;
    for (auto it = stored->constBegin(); it != stored->constEnd(); ++it) {
        bool oldKey = false;
        auto record = sessionFromJson(it->toObject(), oldKey);
        if (record->session) {
            result.append(record);
            if (oldKey) {
                migrated.append(record);
            }
        }
    }
    // Sessions stored under the key older versions used get the account's own key.
    for (const auto &record : migrated) {
        co_await storeOlmSession(record);
        if (alive.expired()) {
            co_return result;
        }
    }
    co_return result;
}

QCoro::Task<QList<std::shared_ptr<OlmSessionRecord>>>
OlmManager::getOlmSessions(QString identityKey, bool getFromDb) {
    if (getFromDb && sessions_.value(identityKey).isEmpty()) {
        const std::weak_ptr<int> alive = lifetime_;
        auto loaded = co_await sessionsFromDatabase(identityKey);
        if (alive.expired() || loaded.isEmpty()) {
            co_return loaded;
        }
        sessions_.insert(identityKey, loaded);
    }
    // Looked up only now: the read above may have changed the map.
    const auto found = sessions_.find(identityKey);
    if (found == sessions_.end()) {
        co_return {};
    }
    sortSessions(*found);
    // A copy: co_return of a named list moves from it, which would empty the cache.
    const QList<std::shared_ptr<OlmSessionRecord>> sessions = *found;
    co_return sessions;
}

QCoro::Task<void> OlmManager::loadOlmSessionsForDevices(QStringList identityKeys) {
    if (!encryption_.olmDatabase()) {
        co_return;
    }
    const std::weak_ptr<int> alive = lifetime_;
    for (const QString &key : identityKeys) {
        const std::optional<QJsonObject> stored =
            co_await encryption_.olmDatabase()->olmSessionBox().get(key);
        if (alive.expired()) {
            co_return;
        }
        if (!stored || stored->isEmpty()) {
            continue;
        }
        auto loaded = co_await sessionsFromDatabase(key);
        if (alive.expired()) {
            co_return;
        }
        // Handles already in memory carry the newest ratchet state, and sessions made while
        // the store was read are not in it yet.
        QList<std::shared_ptr<OlmSessionRecord>> merged = sessions_.value(key);
        for (const auto &record : loaded) {
            const bool held = std::any_of(merged.begin(), merged.end(), [&](const auto &r) {
                return r->sessionId == record->sessionId;
            });
            if (!held) {
                merged.append(record);
            }
        }
        sessions_.insert(key, merged);
    }
}

QCoro::Task<void> OlmManager::storeOlmSession(std::shared_ptr<OlmSessionRecord> record) {
    if (!record->session) {
        co_return;
    }
    QList<std::shared_ptr<OlmSessionRecord>> &list = sessions_[record->identityKey];
    const auto same = std::find_if(
        list.begin(), list.end(), [&](const auto &r) { return r->sessionId == record->sessionId; });
    if (same != list.end()) {
        *same = record;
    } else {
        list.append(record);
    }
    ClientDatabase *database = encryption_.olmDatabase();
    if (!database) {
        co_return;
    }
    const std::weak_ptr<int> alive = lifetime_;
    QJsonObject stored =
        (co_await database->olmSessionBox().get(record->identityKey)).value_or(QJsonObject());
    if (alive.expired()) {
        co_return;
    }
    // Every session of the key is written from memory, so that stores running side by side
    // cannot drop each other's session.
    const qint64 nowMs = encryption_.client().clock().nowMs();
    for (const auto &held : sessions_.value(record->identityKey)) {
        if (!held->session) {
            continue;
        }
        const qint64 lastReceived =
            held->lastReceived.isValid() ? held->lastReceived.toMSecsSinceEpoch() : nowMs;
        stored.insert(
            held->sessionId,
            QJsonObject{{QStringLiteral("identity_key"), held->identityKey},
                        {QStringLiteral("pickle"), held->session->pickle(encryption_.pickleKey())},
                        {QStringLiteral("session_id"), held->sessionId},
                        {QStringLiteral("last_received"), lastReceived}});
    }
    co_await database->olmSessionBox().put(record->identityKey, stored);
}

bool OlmManager::checkJsonSignature(const QString &ed25519Key, QJsonObject object,
                                    const QString &userId, const QString &deviceId) {
    const QJsonValue signatures = object.value(QStringLiteral("signatures"));
    if (!signatures.isObject() || !signatures.toObject().contains(userId)) {
        return false;
    }
    object.remove(QStringLiteral("unsigned"));
    object.remove(QStringLiteral("signatures"));
    const QJsonValue signature =
        signatures.toObject().value(userId).toObject().value(keyId(algorithm::ed25519, deviceId));
    if (!signature.isString()) {
        return false;
    }
    try {
        verifyEd25519(ed25519Key, canonicalJson(object), signature.toString());
        return true;
    } catch (const std::exception &e) {
        Logger::instance().warning(QStringLiteral("[Vodozemac] Signature check failed"), e);
        return false;
    }
}

QCoro::Task<void> OlmManager::startOutgoingOlmSessions(QList<std::shared_ptr<DeviceKeys>> devices) {
    Logger::instance().verbose(
        QStringLiteral("[OlmManager] Starting session with %1 devices...").arg(devices.size()));
    QMap<QString, QMap<QString, QString>> claim;
    for (const auto &device : devices) {
        claim[device->userId()].insert(device->deviceId, algorithm::signedCurve25519);
    }
    const std::weak_ptr<int> alive = lifetime_;
    const KeysClaimResponse answer = co_await encryption_.client().claimKeys(claim);
    if (alive.expired() || !account_) {
        co_return;
    }
    for (auto user = answer.oneTimeKeys.constBegin(); user != answer.oneTimeKeys.constEnd();
         ++user) {
        for (auto device = user->constBegin(); device != user->constEnd(); ++device) {
            for (auto keyObject = device->constBegin(); keyObject != device->constEnd();
                 ++keyObject) {
                std::shared_ptr<DeviceKeys> known;
                const auto list = encryption_.userDeviceKeys().constFind(user.key());
                if (list != encryption_.userDeviceKeys().constEnd()) {
                    known = list->deviceKeys.value(device.key());
                }
                const std::optional<QString> fingerprint =
                    known ? known->ed25519Key() : std::nullopt;
                const std::optional<QString> identity =
                    known ? known->curve25519Key() : std::nullopt;
                const QJsonValue oneTimeKey = keyObject->value(QStringLiteral("key"));
                if (!fingerprint || !identity ||
                    !checkJsonSignature(*fingerprint, *keyObject, user.key(), device.key()) ||
                    !oneTimeKey.isString()) {
                    Logger::instance().warning(QStringLiteral("Skipping invalid device key from ") +
                                                   user.key() + u':' + device.key(),
                                               QString::fromUtf8(encodeJson(*keyObject)));
                    continue;
                }
                Logger::instance().verbose(QStringLiteral("[OlmManager] Starting session with ") +
                                           user.key() + u':' + device.key());
                try {
                    auto record = std::make_shared<OlmSessionRecord>();
                    record->identityKey = *identity;
                    record->session = std::make_shared<OlmSessionHandle>(
                        account_->createOutboundSession(*identity, oneTimeKey.toString()));
                    record->sessionId = record->session->sessionId();
                    record->lastReceived = encryption_.client().clock().now();
                    co_await storeOlmSession(record);
                    if (alive.expired()) {
                        co_return;
                    }
                } catch (const OlmError &e) {
                    Logger::instance().error(
                        QStringLiteral("[Vodozemac] Could not create new outbound olm session"), e);
                }
            }
        }
    }
}

QCoro::Task<QJsonObject> OlmManager::encryptToDevice(std::shared_ptr<DeviceKeys> device,
                                                     QString type, QJsonObject payload) {
    const QString identity = device->curve25519Key().value_or(QString());
    const auto sessions = co_await getOlmSessions(identity, false);
    if (sessions.isEmpty() || !account_) {
        throw NoOlmSessionError(device);
    }
    const QJsonObject plaintext{
        {QStringLiteral("type"), type},
        {QStringLiteral("content"), payload},
        {QStringLiteral("sender"), encryption_.ownUserId()},
        {QStringLiteral("keys"), QJsonObject{{algorithm::ed25519, account_->ed25519Key()}}},
        {QStringLiteral("recipient"), device->userId()},
        {QStringLiteral("recipient_keys"),
         QJsonObject{{algorithm::ed25519, device->ed25519Key().value_or(QString())}}}};
    const std::shared_ptr<OlmSessionRecord> session = sessions.first();
    const OlmMessage message = session->session->encrypt(encodeJson(plaintext));
    const std::weak_ptr<int> alive = lifetime_;
    const QString ownIdentityKey = account_->curve25519Key();
    co_await storeOlmSession(session);
    if (alive.expired()) {
        throw Exception(QStringLiteral("Encryption is disabled"));
    }
    if (ClientDatabase *database = encryption_.olmDatabase()) {
        try {
            const QJsonObject last{{QStringLiteral("type"), type},
                                   {QStringLiteral("content"), payload}};
            co_await database->lastSentOlmMessagesBox().put(
                joinedKey(device->userId(), device->deviceId), QString::fromUtf8(encodeJson(last)));
        } catch (const std::exception &e) {
            Logger::instance().warning(QStringLiteral("Error while updating olm usage timestamp"),
                                       e);
        }
    }
    co_return QJsonObject{
        {QStringLiteral("algorithm"), algorithm::olm},
        {QStringLiteral("sender_key"), ownIdentityKey},
        {QStringLiteral("ciphertext"),
         QJsonObject{{identity, QJsonObject{{QStringLiteral("type"), message.type},
                                            {QStringLiteral("body"), message.body}}}}}};
}

QCoro::Task<EncryptedToDeviceMessages>
OlmManager::encryptToDeviceMessage(QList<std::shared_ptr<DeviceKeys>> devices, QString type,
                                   QJsonObject payload) {
    EncryptedToDeviceMessages result;
    const std::weak_ptr<int> alive = lifetime_;
    QStringList identityKeys;
    for (const auto &device : devices) {
        identityKeys.append(device->curve25519Key().value_or(QString()));
    }
    co_await loadOlmSessionsForDevices(identityKeys);
    if (alive.expired()) {
        co_return result;
    }
    QList<std::shared_ptr<DeviceKeys>> withoutSession;
    for (const auto &device : devices) {
        if (sessions_.value(device->curve25519Key().value_or(QString())).isEmpty()) {
            withoutSession.append(device);
        }
    }
    if (!withoutSession.isEmpty()) {
        co_await startOutgoingOlmSessions(withoutSession);
        if (alive.expired()) {
            co_return result;
        }
    }
    for (const auto &device : devices) {
        // Every user gets a map, also when none of their devices can be reached.
        if (!result.contains(device->userId())) {
            result.insert(device->userId(), {});
        }
        try {
            const QJsonObject encrypted = co_await encryptToDevice(device, type, payload);
            result[device->userId()].insert(device->deviceId, encrypted);
        } catch (const NoOlmSessionError &e) {
            Logger::instance().debug(QStringLiteral("[Vodozemac] Error encrypting to-device event"),
                                     e);
        } catch (const std::exception &e) {
            if (alive.expired()) {
                co_return result;
            }
            Logger::instance().wtf(QStringLiteral("[Vodozemac] Error encrypting to-device event"),
                                   e);
        }
        if (alive.expired()) {
            co_return result;
        }
    }
    co_return result;
}

QCoro::Task<ToDeviceEvent> OlmManager::decryptToDeviceEvent(ToDeviceEvent event,
                                                            StoreTransaction *transaction) {
    if (event.type != eventType::roomEncrypted) {
        co_return event;
    }
    const QString senderKey = event.content.value(QStringLiteral("sender_key")).toString();
    try {
        if (!sessions_.contains(senderKey)) {
            co_await getOlmSessions(senderKey);
        }
        ToDeviceEvent decrypted = co_await decryptToDevice(event, transaction);
        if (decrypted.type == eventType::roomEncrypted &&
            !(co_await getOlmSessions(senderKey)).isEmpty()) {
            co_return co_await decryptToDevice(decrypted, transaction);
        }
        co_return decrypted;
    } catch (...) {
        runDetached(restoreSessionWithDevice(event.sender, senderKey));
        throw;
    }
}

QCoro::Task<ToDeviceEvent> OlmManager::decryptToDevice(ToDeviceEvent event,
                                                       StoreTransaction *transaction) {
    if (event.type != eventType::roomEncrypted) {
        co_return event;
    }
    if (event.content.value(QStringLiteral("algorithm")).toString() != algorithm::olm) {
        throw DecryptError(QStringLiteral("Unknown encryption algorithm."));
    }
    const QString senderKey = event.content.value(QStringLiteral("sender_key")).toString();
    const QJsonValue ciphertext = event.content.value(QStringLiteral("ciphertext"));
    const std::optional<QString> ownKey = identityKey();
    if (!ciphertext.isObject() || !ownKey || !ciphertext.toObject().contains(*ownKey)) {
        throw DecryptError(QStringLiteral("The message isn't sent for this device"));
    }
    const QJsonObject entry = ciphertext.toObject().value(*ownKey).toObject();
    const QJsonValue typeValue = entry.value(QStringLiteral("type"));
    const int type = typeValue.isDouble() ? typeValue.toInt(-1) : -1;
    if (type != 0 && type != 1) {
        throw DecryptError(QStringLiteral("Unknown message type"));
    }
    OlmMessage message;
    message.type = type;
    message.body = entry.value(QStringLiteral("body")).toString();
    const std::weak_ptr<int> alive = lifetime_;
    std::shared_ptr<DeviceKeys> device = encryption_.deviceOf(event.sender, senderKey);

    std::optional<QByteArray> plaintext;
    const QList<std::shared_ptr<OlmSessionRecord>> known = sessions_.value(senderKey);
    for (const auto &record : known) {
        if (!record->session) {
            continue;
        }
        // A pre-key message only fits the session it started.
        if (type == 0 && !record->session->matchesInboundSessionFrom(senderKey, message.body)) {
            continue;
        }
        try {
            plaintext = record->session->decrypt(message);
        } catch (const OlmError &) {
            continue;
        }
        co_await updateTimes(record, device);
        break;
    }
    if (alive.expired()) {
        throw DecryptError(QStringLiteral("Encryption is disabled"));
    }
    if (!plaintext && type == 1) {
        throw DecryptError(QStringLiteral("Unable to decrypt with any existing OLM session"));
    }
    if (!plaintext) {
        try {
            auto record = std::make_shared<OlmSessionRecord>();
            record->identityKey = senderKey;
            record->session = std::make_shared<OlmSessionHandle>(
                account_->createInboundSessionFrom(senderKey, message.body));
            plaintext = record->session->decrypt(message);
            // The one-time key may start no second session.
            account_->removeOneTimeKeys(*record->session);
            co_await storeOlmAccount();
            if (alive.expired()) {
                throw DecryptError(QStringLiteral("Encryption is disabled"));
            }
            record->sessionId = record->session->sessionId();
            record->lastReceived = encryption_.client().clock().now();
            co_await storeOlmSession(record);
            if (alive.expired()) {
                throw DecryptError(QStringLiteral("Encryption is disabled"));
            }
            co_await updateTimes(nullptr, device);
        } catch (const DecryptError &) {
            throw;
        } catch (const std::exception &e) {
            throw DecryptError(QStringLiteral("Decryption failed"), exceptionText(e));
        }
    }

    const QJsonObject payload = decodeJsonObject(QString::fromUtf8(*plaintext));
    if (payload.value(QStringLiteral("sender")).toString() != event.sender) {
        throw DecryptError(QStringLiteral("Message was decrypted but sender doesn't match"));
    }
    if (payload.value(QStringLiteral("recipient")).toString() != encryption_.ownUserId()) {
        throw DecryptError(QStringLiteral("Message was decrypted but recipient doesn't match"));
    }
    const QJsonValue recipientKey =
        payload.value(QStringLiteral("recipient_keys")).toObject().value(algorithm::ed25519);
    if (!recipientKey.isString() || recipientKey.toString() != fingerprintKey()) {
        throw DecryptError(
            QStringLiteral("Message was decrypted but own fingerprint Key doesn't match"));
    }
    // The claimed signing key must be the one the sending device published with this
    // identity key; a device not known yet is asked for first.
    if (!device) {
        const QStringList senderOnly(event.sender);
        co_await encryption_.updateUserDeviceKeys(senderOnly, transaction);
        if (alive.expired()) {
            throw DecryptError(QStringLiteral("Encryption is disabled"));
        }
        device = encryption_.deviceOf(event.sender, senderKey);
    }
    const QJsonValue senderSigningKey =
        payload.value(QStringLiteral("keys")).toObject().value(algorithm::ed25519);
    if (!device || !senderSigningKey.isString() ||
        senderSigningKey.toString() != device->ed25519Key()) {
        throw DecryptError(
            QStringLiteral("Message was decrypted but sender fingerprint Key doesn't match"));
    }
    const QJsonValue decryptedType = payload.value(QStringLiteral("type"));
    const QJsonValue content = payload.value(QStringLiteral("content"));
    if (!decryptedType.isString() || !content.isObject()) {
        throw DecryptError(QStringLiteral("Decrypted message has no type or content"));
    }
    ToDeviceEvent decrypted{decryptedType.toString(), content.toObject(), event.sender,
                            event.content};
    co_return decrypted;
}

QCoro::Task<void> OlmManager::updateTimes(std::shared_ptr<OlmSessionRecord> session,
                                          std::shared_ptr<DeviceKeys> device) {
    try {
        const QDateTime now = encryption_.client().clock().now();
        const std::weak_ptr<int> alive = lifetime_;
        if (session) {
            session->lastReceived = now;
            co_await storeOlmSession(session);
            if (alive.expired()) {
                co_return;
            }
        }
        if (device) {
            device->lastActive = now;
            const auto list = encryption_.userDeviceKeys().constFind(device->userId());
            if (list != encryption_.userDeviceKeys().constEnd()) {
                co_await encryption_.storeUserDeviceKeys(*list);
            }
        }
    } catch (const std::exception &e) {
        Logger::instance().error(QStringLiteral("Error while updating olm session timestamp"), e);
    }
}

QCoro::Task<void> OlmManager::restoreSessionWithDevice(QString userId, QString identityKey) {
    std::shared_ptr<DeviceKeys> device = encryption_.deviceOf(userId, identityKey);
    if (!device) {
        co_return;
    }
    const QString key = userId + u';' + identityKey;
    const QDateTime now = encryption_.client().clock().now();
    const auto last = restoredSessions_.constFind(key);
    if (last != restoredSessions_.constEnd() && last->addSecs(3600) > now) {
        Logger::instance().warning(QStringLiteral(
            "[OlmManager] Skipping restore session, one was restored in the past hour"));
        co_return;
    }
    restoredSessions_.insert(key, now);
    const std::weak_ptr<int> alive = lifetime_;
    const QList<std::shared_ptr<DeviceKeys>> toRestore{device};
    co_await startOutgoingOlmSessions(toRestore);
    if (alive.expired()) {
        co_return;
    }
    QList<std::shared_ptr<DeviceKeys>> devices{device};
    co_await encryption_.sendToDeviceEncrypted(devices, eventType::dummy, QJsonObject());
}

QCoro::Task<void> OlmManager::replayLastSentMessage(ToDeviceEvent event) {
    ClientDatabase *database = encryption_.olmDatabase();
    if (event.type != eventType::dummy || !event.encryptedContent || !database) {
        co_return;
    }
    const QString senderKey =
        event.encryptedContent->value(QStringLiteral("sender_key")).toString();
    std::shared_ptr<DeviceKeys> device = encryption_.deviceByCurve25519Key(senderKey);
    if (!device) {
        co_return;
    }
    Logger::instance().verbose(
        QStringLiteral("[OlmManager] Device ") + device->userId() + u':' + device->deviceId +
        QStringLiteral(" generated a new olm session, replaying last sent message..."));
    const std::weak_ptr<int> alive = lifetime_;
    const std::optional<QString> last = co_await database->lastSentOlmMessagesBox().get(
        joinedKey(device->userId(), device->deviceId));
    if (alive.expired() || !last || last->isEmpty()) {
        co_return;
    }
    const QJsonObject message = decodeJsonObject(*last);
    const QString type = message.value(QStringLiteral("type")).toString();
    if (type == eventType::dummy) {
        co_return;
    }
    QList<std::shared_ptr<DeviceKeys>> devices{device};
    co_await encryption_.sendToDeviceEncrypted(devices, type,
                                               message.value(QStringLiteral("content")).toObject());
}

void OlmManager::dispose() {
    disposed_ = true;
}

} // namespace zv
