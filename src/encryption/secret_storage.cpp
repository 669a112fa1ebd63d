/*
 * Keeps secrets encrypted in the user's account data, caches some of them in plain form, and
 * exchanges them with the user's other devices. Opening a key finds its description in the account
 * data; unlocking derives or decodes the private key and checks it, and reads and writes then go
 * back through the storage with that key. A cached secret counts only while the ciphertext it was
 * taken from is still the one in the account data. Secrets asked of other devices enter the same
 * cache once the answer matches a pending request. Code that resumes after a wait tests a lifetime
 * token before it touches members again.
 */
#include "encryption/secret_storage.h"

#include "api/async.h"
#include "api/json_reads.h"
#include "api/logger.h"
#include "api/matrix_names.h"
#include "client/client.h"
#include "encryption/encryption.h"

#include <QJsonArray>

namespace zv {

namespace {

// Shared by a waiting coroutine, an account data listener and a timer. The callbacks hold it
// weakly, so one that fires after the coroutine has ended finds nothing to do.
struct EchoWait {
    detail::CompletionSignal signal;
    bool done = false;
    bool timedOut = false;

    // The first caller wins and later calls emit nothing. The flag is set before the signal
    // because the emit may resume the waiter at once.
    void finish() {
        if (!done) {
            done = true;
            emit signal.completed();
        }
    }
};

// Checks only the shape: three strings, possibly empty. Whether they decrypt shows only in
// getStored.
bool isGoodEntry(const QJsonValue &entry) {
    if (!entry.isObject()) {
        return false;
    }
    const QJsonObject object = entry.toObject();
    return object.value(QStringLiteral("iv")).isString() &&
           object.value(QStringLiteral("ciphertext")).isString() &&
           object.value(QStringLiteral("mac")).isString();
}

} // namespace

// These are the types whose plaintext getStored and store put in the cache. cacheAllFor and
// maybeRequestAll walk them in this order.
const QStringList SecretStorage::cachedSecretTypes = {
    secretType::selfSigningKey, secretType::userSigningKey, secretType::megolmBackup};

SecretStorageCacheEntry SecretStorageCacheEntry::fromJson(const QJsonObject &json) {
    SecretStorageCacheEntry entry;
    entry.type = tryGetValue<QString>(json, QStringLiteral("type"));
    entry.keyId = tryGetValue<QString>(json, QStringLiteral("key_id"));
    entry.ciphertext = tryGetValue<QString>(json, QStringLiteral("ciphertext"));
    entry.content = tryGetValue<QString>(json, QStringLiteral("content"));
    return entry;
}

// Unset fields are left out instead of being written as null or empty text.
QJsonObject SecretStorageCacheEntry::toJson() const {
    QJsonObject json;
    const auto put = [&json](const char *key, const std::optional<QString> &value) {
        if (value) {
            json.insert(QLatin1String(key), *value);
        }
    };
    put("type", type);
    put("key_id", keyId);
    put("ciphertext", ciphertext);
    put("content", content);
    return json;
}

SecretStorage::SecretStorage(Client &client)
    : client_(client) {}

// Gives an empty object for an absent type, so chained lookups end in an undefined value instead
// of failing. Callers that must tell absent from empty test accountData().contains first.
QJsonObject SecretStorage::accountDataContent(const QString &type) const {
    const auto found = client_.accountData().constFind(type);
    return found == client_.accountData().constEnd() ? QJsonObject() : found->content;
}

std::optional<QString> SecretStorage::defaultKeyId() const {
    if (!client_.accountData().contains(secretStorageDefaultKeyType)) {
        return std::nullopt;
    }
    return tryGetValue<QString>(accountDataContent(secretStorageDefaultKeyType),
                                QStringLiteral("key"), TypeMismatchPolicy::required);
}

std::optional<SecretStorageKeyContent> SecretStorage::getKey(const QString &keyId) const {
    const QString type = secretStorageKeyType(keyId);
    if (!client_.accountData().contains(type)) {
        return std::nullopt;
    }
    return SecretStorageKeyContent::fromJson(accountDataContent(type));
}

// Says only that the key is described in the account data with the supported algorithm, not that
// anyone holds its private part.
bool SecretStorage::isKeyValid(const QString &keyId) const {
    const std::optional<SecretStorageKeyContent> key = getKey(keyId);
    return key && key->algorithm == secretStorageAlgorithm;
}

// An empty "encrypted" object still counts, so a secret can exist with no key ids at all.
bool SecretStorage::isSecret(const QString &type) const {
    return client_.accountData().contains(type) &&
           accountDataContent(type).value(QStringLiteral("encrypted")).isObject();
}

// No value means the type is not an encrypted secret; an empty list means it is one without
// entries.
std::optional<QStringList> SecretStorage::keyIdsForSecret(const QString &type) const {
    if (!isSecret(type)) {
        return std::nullopt;
    }
    return accountDataContent(type).value(QStringLiteral("encrypted")).toObject().keys();
}

// Prefers the default key if the secret is encrypted under it, else takes the first id in the
// sorted order of the JSON keys. With entries under A and B, default B gives B, while default C
// gives A.
std::optional<QString> SecretStorage::keyIdForSecret(const QString &type) const {
    const std::optional<QStringList> keyIds = keyIdsForSecret(type);
    if (!keyIds || keyIds->isEmpty()) {
        return std::nullopt;
    }
    if (const std::optional<QString> defaultKey = defaultKeyId();
        defaultKey && keyIds->contains(*defaultKey)) {
        return defaultKey;
    }
    return keyIds->first();
}

// An entry counts if its shape is good and its key is valid. Secrets left with no such entry are
// missing from the map instead of having an empty set.
QMap<QString, QSet<QString>> SecretStorage::validKeyIdsBySecret() const {
    QMap<QString, QSet<QString>> result;
    for (auto it = client_.accountData().cbegin(); it != client_.accountData().cend(); ++it) {
        const QJsonValue encrypted = it->content.value(QStringLiteral("encrypted"));
        if (!encrypted.isObject()) {
            continue;
        }
        const QJsonObject entries = encrypted.toObject();
        QSet<QString> valid;
        for (auto entry = entries.constBegin(); entry != entries.constEnd(); ++entry) {
            if (isGoodEntry(entry.value()) && isKeyValid(entry.key())) {
                valid.insert(entry.key());
            }
        }
        if (!valid.isEmpty()) {
            result.insert(it.key(), valid);
        }
    }
    return result;
}

// One bad entry is enough, even beside good ones. With a complete entry under K1 and one lacking
// "mac" under K2, this is true while validKeyIdsBySecret can still list K1. Absent or unencrypted
// data has no entries and gives false.
bool SecretStorage::hasBadEntries(const QString &type) const {
    const QJsonValue encrypted = accountDataContent(type).value(QStringLiteral("encrypted"));
    if (!encrypted.isObject()) {
        return false;
    }
    const QJsonObject entries = encrypted.toObject();
    for (auto entry = entries.constBegin(); entry != entries.constEnd(); ++entry) {
        if (!isGoodEntry(entry.value()) || !isKeyValid(entry.key())) {
            return true;
        }
    }
    return false;
}

// Ties a cached plaintext to the exact ciphertext it came from. As soon as the account data holds
// another ciphertext under that key, or none, the entry is stale; no separate invalidation is
// needed.
bool SecretStorage::isCacheEntryCurrent(const SecretStorageCacheEntry &entry,
                                        const QStringList &currentKeyIds) const {
    if (!entry.keyId || !entry.ciphertext || !entry.type || !currentKeyIds.contains(*entry.keyId)) {
        return false;
    }
    // A missing level yields an empty object, so the chain ends in a value that fails isString.
    const QJsonValue stored = accountDataContent(*entry.type)
                                  .value(QStringLiteral("encrypted"))
                                  .toObject()
                                  .value(*entry.keyId)
                                  .toObject()
                                  .value(QStringLiteral("ciphertext"));
    return stored.isString() && stored.toString() == *entry.ciphertext;
}

// Takes a key id, a secret type, or nothing for the default key. The result is still locked: its
// getStored, store and cacheAll throw until unlock has succeeded.
std::shared_ptr<OpenSecretStorageKey> SecretStorage::open(std::optional<QString> keyIdOrType) {
    const std::optional<QString> id = keyIdOrType ? keyIdOrType : defaultKeyId();
    if (!id) {
        throw Exception(QStringLiteral("Dont know what to open"));
    }
    // The text is first read as a secret type and resolved to one of that secret's keys. If no
    // such secret exists it is taken as a key id itself, and getKey decides whether that is known.
    const QString keyId = keyIdForSecret(*id).value_or(*id);
    std::optional<SecretStorageKeyContent> description = getKey(keyId);
    if (!description) {
        throw Exception(QStringLiteral("Unknown key to open"));
    }
    return std::make_shared<OpenSecretStorageKey>(*this, keyId, std::move(*description));
}

// Tests a private key against the check values in its description. Another algorithm throws,
// whereas a key that does not fit gives false.
QCoro::Task<bool> SecretStorage::checkKey(QByteArray privateKey,
                                          SecretStorageKeyContent description) {
    if (description.algorithm != secretStorageAlgorithm) {
        throw InvalidSecretStorageKeyError();
    }
    // Without both check values there is nothing to compare with, so true then means only that the
    // key was not refuted. A wrong one shows up later, when a secret is decrypted.
    if (!description.iv || !description.mac) {
        co_return true;
    }
    CheckSecretStorageKeyArgs input{std::move(privateKey), *description.iv, *description.mac};
    // The local shared pointer keeps the implementation alive while the computation is awaited.
    const std::shared_ptr<NativeImplementations> native = client_.options().nativeImplementations;
    if (!native || !native->computations().checkSecretStorageKey) {
        // One HMAC over 32 bytes: cheap enough where no implementation was configured.
        co_return checkSecretStorageKey(input);
    }
    co_return co_await native->checkSecretStorageKey(std::move(input));
}

// Decrypts the entry of one key and throws for each way it can be absent or malformed. For the
// cached types a successful read also refreshes the cache, which cacheAllFor relies on.
QCoro::Task<QString> SecretStorage::getStored(QString type, QString keyId, QByteArray privateKey) {
    if (!client_.accountData().contains(type)) {
        throw Exception(QStringLiteral("Not found"));
    }
    const QJsonValue encrypted = accountDataContent(type).value(QStringLiteral("encrypted"));
    if (!encrypted.isObject()) {
        throw Exception(QStringLiteral("Content is not encrypted"));
    }
    const QJsonValue entry = encrypted.toObject().value(keyId);
    if (!entry.isObject()) {
        throw Exception(QStringLiteral("Wrong / unknown key: ") + type + QStringLiteral(", ") +
                        keyId);
    }
    if (!isGoodEntry(entry)) {
        throw Exception(QStringLiteral("Wrong types for encrypted content or missing keys."));
    }
    const QJsonObject parts = entry.toObject();
    const EncryptedSecret secret{parts.value(QStringLiteral("iv")).toString(),
                                 parts.value(QStringLiteral("ciphertext")).toString(),
                                 parts.value(QStringLiteral("mac")).toString()};
    QString plaintext = decryptSecret(secret, privateKey, type);
    if (cachedSecretTypes.contains(type)) {
        // The entry records the ciphertext that was decrypted here, not whatever the account data
        // holds later, so a change during the write makes it stale instead of wrong.
        co_await putCacheEntry(type, keyId, secret.ciphertext, plaintext);
    }
    co_return plaintext;
}

// Writes the secret under this key alone: the new content has a single entry, so entries under
// other keys are replaced.
QCoro::Task<void> SecretStorage::store(QString type, QString secret, QString keyId,
                                       QByteArray privateKey) {
    const EncryptedSecret encrypted = encryptSecret(secret, privateKey, type);
    const QJsonObject entry{{QStringLiteral("iv"), encrypted.iv},
                            {QStringLiteral("ciphertext"), encrypted.ciphertext},
                            {QStringLiteral("mac"), encrypted.mac}};
    const QJsonObject content{{QStringLiteral("encrypted"), QJsonObject{{keyId, entry}}}};
    // The cache is written only after the new content is visible locally. Before that,
    // isCacheEntryCurrent would compare the entry with the old ciphertext and reject it. If this
    // wait throws, nothing is cached.
    co_await setAccountDataAndWait(type, content);
    if (cachedSecretTypes.contains(type)) {
        co_await putCacheEntry(type, keyId, encrypted.ciphertext, secret);
    }
}

// The local account data changes through sync, not through the request itself, so returning after
// the request alone could let the caller read old content.
QCoro::Task<void> SecretStorage::setAccountDataAndWait(QString type, QJsonObject content) {
    const std::optional<QString> userId = client_.userID();
    if (!userId) {
        throw Exception(QStringLiteral("Not logged in"));
    }
    co_await client_.setAccountData(*userId, type, content);
    co_await waitForAccountData(type, content);
}

QCoro::Task<void> SecretStorage::waitForAccountData(QString type, QJsonObject expected) {
    // Compares the whole content, not just the type, so an older or foreign event of the same type
    // does not end the wait.
    const auto arrived = [this, type, expected] {
        return client_.accountData().contains(type) && accountDataContent(type) == expected;
    };
    if (arrived()) {
        co_return;
    }
    auto wait = std::make_shared<EchoWait>();
    Subscription subscription = client_.onAccountData.listen(
        &wait->signal, [wait = std::weak_ptr<EchoWait>(wait), type, arrived](const BasicEvent &e) {
            if (auto state = wait.lock(); state && e.type == type && arrived()) {
                state->finish();
            }
        });
    // Looks again now that the listener is in place, since content that arrived before it would
    // not trigger it.
    if (arrived()) {
        co_return;
    }
    std::shared_ptr<void> timer =
        client_.clock().callAfter(accountDataEchoTimeout, [wait = std::weak_ptr<EchoWait>(wait)] {
            if (auto state = wait.lock(); state && !state->done) {
                // Set before finish, because the waiter may resume inside that call and reads this
                // flag to choose between returning and throwing.
                state->timedOut = true;
                state->finish();
            }
        });
    // The signal is emitted only once, so awaiting it after it has fired would never resume.
    if (!wait->done) {
        co_await qCoro(&wait->signal, &detail::CompletionSignal::completed);
    }
    timer.reset();
    subscription.cancel();
    if (wait->timedOut) {
        throw TimeoutException(QStringLiteral("Timed out waiting for account data \"") + type +
                               QStringLiteral("\" from sync after setAccountData."));
    }
}

// Waits until the account data decrypts to the given secret under the given key, looking again
// after each sync. It compares plaintext, so a different ciphertext of the same secret is
// accepted.
QCoro::Task<void> SecretStorage::waitForStoredSecret(QString type, QString secret, QString keyId,
                                                     QByteArray privateKey) {
    // One deadline covers the whole loop.
    const QDateTime deadline = client_.clock().now().addSecs(storedSecretMatchTimeout.count());
    const QString timeoutText = QStringLiteral("Timed out waiting for the secret of ") + type +
                                QStringLiteral(" to match in account data: another device may "
                                               "have replaced it");
    while (true) {
        bool matches = false;
        if (keyIdsForSecret(type).value_or(QStringList()).contains(keyId)) {
            // An entry that cannot be decrypted counts as not matching yet, since a later sync may
            // still bring the right one.
            try {
                matches = (co_await getStored(type, keyId, privateKey)) == secret;
            } catch (const std::exception &) {
                matches = false;
            }
        }
        if (matches) {
            co_return;
        }
        Logger::instance().debug(QStringLiteral("Wait for secret of ") + type +
                                 QStringLiteral(" to match in accountdata"));
        // Each wait gets only what remains: with 10 s in total and 4 s gone, 6000 ms are left.
        // Frequent syncs therefore cannot stretch the total.
        const qint64 left = client_.clock().now().msecsTo(deadline);
        if (left <= 0) {
            throw TimeoutException(timeoutText);
        }
        QCoro::Task<SyncUpdate> nextSync = client_.onSync.next();
        co_await withTimeout(std::move(nextSync), client_.clock(), std::chrono::milliseconds(left),
                             timeoutText);
    }
}

// Fills the gaps in the cache with the plaintexts this key can decrypt. A failure for one type
// does not stop the others.
QCoro::Task<void> SecretStorage::cacheAllFor(QString keyId, QByteArray privateKey) {
    for (const QString &type : cachedSecretTypes) {
        if (co_await getCached(type)) {
            continue;
        }
        try {
            // The returned plaintext is dropped; the call is made for the cache entry that
            // getStored writes.
            co_await getStored(type, keyId, privateKey);
        } catch (const std::exception &) {
            // Absent, encrypted under other keys or damaged: nothing to cache.
        }
    }
}

// Asks memory first, then the database, and holds both against the current account data. A type
// that is no longer an encrypted secret gives no value even if an old entry is still stored.
QCoro::Task<std::optional<QString>> SecretStorage::getCached(QString type) {
    const std::optional<QStringList> keyIds = keyIdsForSecret(type);
    if (!keyIds) {
        co_return std::nullopt;
    }
    // A stale entry is not an answer but does not end the search either: the database may hold a
    // newer one, which then replaces it.
    if (const auto found = cache_.constFind(type);
        found != cache_.constEnd() && isCacheEntryCurrent(*found, *keyIds)) {
        co_return found->content;
    }
    const std::optional<QJsonObject> stored = co_await client_.database().ssssCacheBox().get(type);
    if (!stored) {
        co_return std::nullopt;
    }
    SecretStorageCacheEntry entry = SecretStorageCacheEntry::fromJson(*stored);
    // An entry stored before its type was written: the box key names it.
    if (!entry.type) {
        entry.type = type;
    }
    // The account data may have moved on while the store answered.
    const std::optional<QStringList> current = keyIdsForSecret(type);
    if (!current || !isCacheEntryCurrent(entry, *current)) {
        co_return std::nullopt;
    }
    // Only an entry that passed the check is taken into memory, which spares the next call the
    // database read.
    cache_.insert(type, entry);
    co_return entry.content;
}

// Memory is updated first, so getCached can answer while the database write is still running.
// Listeners and the callback for the type follow only after that write; if it throws, they are not
// told, but the memory entry stays.
QCoro::Task<void> SecretStorage::putCacheEntry(QString type, QString keyId, QString ciphertext,
                                               QString content) {
    SecretStorageCacheEntry entry{type, keyId, ciphertext, content};
    cache_.insert(type, entry);
    // A weak pointer to the member token expires with this object. After the wait it tells whether
    // the members below may still be touched.
    const std::weak_ptr<int> alive = lifetime_;
    co_await client_.database().ssssCacheBox().put(type, entry.toJson());
    if (alive.expired()) {
        co_return;
    }
    onSecretCached.add(keyId);
    if (const auto callback = cacheCallbacks_.constFind(type); callback != cacheCallbacks_.cend()) {
        (*callback)(content);
    }
}

// Null if the client has no encryption or one of another class, so callers test the result before
// use.
Encryption *SecretStorage::encryption() const {
    return dynamic_cast<Encryption *>(client_.encryption());
}

// Secrets are asked only of the user's own other devices that are verified, not blocked and
// properly self-signed.
bool SecretStorage::isRequestTarget(DeviceKeys &device) const {
    const Encryption *manager = encryption();
    return manager && device.userId() == manager->ownUserId() && device.isVerified() &&
           !device.isBlocked() && device.hasValidSelfSignature() &&
           device.deviceId != manager->ourDeviceId();
}

QCoro::Task<void> SecretStorage::handleToDeviceEvent(ToDeviceEvent event) {
    if (event.type == QLatin1String("m.secret.request")) {
        co_await handleRequest(std::move(event));
    } else if (event.type == QLatin1String("m.secret.send")) {
        co_await handleSend(std::move(event));
    }
}

// Answers another device of the same user that asks for a secret. Any failed check ends in a log
// line without a reply, so the asking device gets no error.
QCoro::Task<void> SecretStorage::handleRequest(ToDeviceEvent event) {
    Logger &log = Logger::instance();
    log.info(QStringLiteral("[SSSS] Received sharing request..."));
    Encryption *manager = encryption();
    if (!manager || event.sender != manager->ownUserId() ||
        !manager->userDeviceKeys().contains(event.sender)) {
        log.info(QStringLiteral("[SSSS] Not sent by us"));
        co_return;
    }
    // Any other or missing action is treated as a cancellation. Nothing has to be undone, as
    // requests are answered at once and not queued.
    if (event.content.value(QStringLiteral("action")).toString() != QLatin1String("request")) {
        log.info(QStringLiteral("[SSSS] it is actually a cancelation"));
        co_return;
    }
    const QString deviceId = event.content.value(QStringLiteral("requesting_device_id")).toString();
    // An unknown device id gives a null pointer, which the check below rejects.
    const std::shared_ptr<DeviceKeys> device =
        manager->userDeviceKeys().value(event.sender).deviceKeys.value(deviceId);
    // An encrypted request must come from the device it names.
    const bool fromThatDevice =
        !event.encryptedContent ||
        (device && device->curve25519Key() ==
                       event.encryptedContent->value(QStringLiteral("sender_key")).toString());
    if (!device || !fromThatDevice || deviceId == manager->ourDeviceId() || !device->isVerified() ||
        device->isBlocked() || !device->hasValidSelfSignature()) {
        log.info(QStringLiteral("[SSSS] Unknown / unverified devices, ignoring"));
        co_return;
    }
    const QJsonValue name = event.content.value(QStringLiteral("name"));
    if (!name.isString()) {
        log.info(QStringLiteral("[SSSS] Wrong data type for type param, ignoring"));
        co_return;
    }
    const QString type = name.toString();
    const std::weak_ptr<int> alive = lifetime_;
    // Only the cache is asked. A secret that would first need an unlocked key counts as one this
    // device does not have.
    const std::optional<QString> secret = co_await getCached(type);
    if (alive.expired()) {
        co_return;
    }
    if (!secret) {
        log.info(QStringLiteral("[SSSS] We don't have the secret for ") + type +
                 QStringLiteral(" ourself, ignoring"));
        co_return;
    }
    // Fetched again, because the pointer taken before the wait may no longer be the client's
    // encryption.
    manager = encryption();
    if (!manager) {
        co_return;
    }
    log.info(QStringLiteral("[SSSS] Replying with secret for ") + type);
    // Only the asking device gets the secret. The request id is copied from the request so that
    // the receiver can match the answer to its own pending entry.
    QList<std::shared_ptr<DeviceKeys>> recipients{device};
    const QJsonObject answer{
        {QStringLiteral("request_id"), event.content.value(QStringLiteral("request_id"))},
        {QStringLiteral("secret"), *secret}};
    co_await manager->sendToDeviceEncrypted(recipients, QStringLiteral("m.secret.send"), answer);
}

// Accepts a secret only as the encrypted answer to a request this object made, from a device that
// was asked. It then runs the validator for the type, if one is set, and caches the secret against
// the current ciphertext.
QCoro::Task<void> SecretStorage::handleSend(ToDeviceEvent event) {
    Logger &log = Logger::instance();
    log.info(QStringLiteral("[SSSS] Received shared secret..."));
    Encryption *manager = encryption();
    const QString requestId = event.content.value(QStringLiteral("request_id")).toString();
    const auto found = pending_.constFind(requestId);
    if (!manager || event.sender != manager->ownUserId() || found == pending_.constEnd() ||
        !event.encryptedContent) {
        log.info(QStringLiteral("[SSSS] Not by us or unknown request"));
        co_return;
    }
    // Copied out of the map, since the entry may be removed or moved while the validator is
    // awaited.
    const PendingSecretRequest request = *found;
    const QString senderKey =
        event.encryptedContent->value(QStringLiteral("sender_key")).toString();
    // The sender key of the encrypted event must belong to one of the devices the request went to;
    // being another device of the same user is not enough.
    const bool asked = std::any_of(request.devices.begin(), request.devices.end(),
                                   [&](const std::shared_ptr<DeviceKeys> &device) {
                                       return device->userId() == event.sender &&
                                              device->curve25519Key() == senderKey;
                                   });
    if (!asked) {
        log.info(QStringLiteral("[SSSS] Someone else replied?"));
        co_return;
    }
    const QJsonValue secretValue = event.content.value(QStringLiteral("secret"));
    if (!secretValue.isString()) {
        log.info(QStringLiteral("[SSSS] Secret wasn't a string"));
        co_return;
    }
    const QString secret = secretValue.toString();
    const std::weak_ptr<int> alive = lifetime_;
    if (const auto validator = validators_.constFind(request.type);
        validator != validators_.constEnd()) {
        // Copied for the same reason: the map may change while the check runs.
        const Validator check = *validator;
        const bool valid = co_await check(secret);
        if (alive.expired()) {
            co_return;
        }
        if (!valid) {
            // The request stays pending here, so another asked device can still deliver a valid
            // secret.
            log.info(QStringLiteral("[SSSS] The received secret was invalid"));
            co_return;
        }
    }
    // The first valid answer uses up the request, even if it turns out to be too old below. Later
    // answers are then logged as unknown.
    pending_.remove(requestId);
    const std::chrono::milliseconds lifetime = secretRequestLifetime;
    // An answer exactly as old as the lifetime is still accepted.
    if (request.start.msecsTo(client_.clock().now()) > lifetime.count()) {
        log.info(QStringLiteral("[SSSS] Request is too far in the past"));
        co_return;
    }
    log.info(QStringLiteral("[SSSS] Secret for type ") + request.type +
             QStringLiteral(" is ok, storing it"));
    // The answer carries no ciphertext, but a cache entry needs one to be judged current. It is
    // taken from the account data, under the key that keyIdForSecret prefers; without it the
    // secret is dropped.
    const std::optional<QString> keyId = keyIdForSecret(request.type);
    if (!keyId) {
        co_return;
    }
    const QJsonValue ciphertext = accountDataContent(request.type)
                                      .value(QStringLiteral("encrypted"))
                                      .toObject()
                                      .value(*keyId)
                                      .toObject()
                                      .value(QStringLiteral("ciphertext"));
    if (!ciphertext.isString() || ciphertext.toString().isEmpty()) {
        log.info(QStringLiteral("[SSSS] Ciphertext is empty or not a String"));
        co_return;
    }
    co_await putCacheEntry(request.type, *keyId, ciphertext.toString(), secret);
}

// Sends a request to the given devices, or to all the user's devices if the list is absent or
// empty. The return marks the sending only; the answer arrives later through handleSend.
QCoro::Task<void>
SecretStorage::request(QString type, std::optional<QList<std::shared_ptr<DeviceKeys>>> devices) {
    Logger &log = Logger::instance();
    log.info(QStringLiteral("[SSSS] Requesting type ") + type + QStringLiteral("..."));
    Encryption *manager = encryption();
    if (!manager) {
        co_return;
    }
    QList<std::shared_ptr<DeviceKeys>> targets =
        devices.value_or(QList<std::shared_ptr<DeviceKeys>>());
    if (targets.isEmpty()) {
        const auto list = manager->userDeviceKeys().constFind(manager->ownUserId());
        if (list == manager->userDeviceKeys().constEnd()) {
            log.warning(QStringLiteral("[SSSS] User does not have any devices"));
            co_return;
        }
        targets = list->deviceKeys.values();
    }
    // Applies to a list from the caller as well, so passing a device does not bypass the rules of
    // isRequestTarget. Null pointers are dropped before they are dereferenced.
    targets.removeIf([this](const std::shared_ptr<DeviceKeys> &device) {
        return !device || !isRequestTarget(*device);
    });
    if (targets.isEmpty()) {
        log.warning(QStringLiteral("[SSSS] No devices"));
        co_return;
    }
    const QString requestId = client_.generateUniqueTransactionId();
    // Registered before sending, so that even a very quick answer finds its request. The filtered
    // targets are kept as the devices allowed to answer.
    pending_.insert(requestId,
                    PendingSecretRequest{requestId, type, targets, client_.clock().now()});
    const QJsonObject content{{QStringLiteral("action"), QStringLiteral("request")},
                              {QStringLiteral("requesting_device_id"), manager->ourDeviceId()},
                              {QStringLiteral("request_id"), requestId},
                              {QStringLiteral("name"), type}};
    co_await manager->sendToDeviceEncrypted(targets, QStringLiteral("m.secret.request"), content);
}

// Asks for each cacheable secret that exists in the account data but is not in the cache. A type
// without encrypted data is skipped, because handleSend could not cache its answer.
QCoro::Task<void>
SecretStorage::maybeRequestAll(std::optional<QList<std::shared_ptr<DeviceKeys>>> devices) {
    const std::weak_ptr<int> alive = lifetime_;
    for (const QString &type : cachedSecretTypes) {
        if (!isSecret(type)) {
            continue;
        }
        const std::optional<QString> cached = co_await getCached(type);
        if (alive.expired()) {
            co_return;
        }
        if (!cached) {
            co_await request(type, devices);
            if (alive.expired()) {
                co_return;
            }
        }
    }
}

// Meant to be called often: it returns at once while a run is going on, before the interval has
// passed, or while the own device is unsigned.
QCoro::Task<void> SecretStorage::periodicallyRequestMissingCache() {
    if (requestRunInProgress_) {
        co_return;
    }
    const QDateTime now = client_.clock().now();
    const std::chrono::milliseconds interval = missingCacheRequestInterval;
    if (lastRequestRun_ && lastRequestRun_->msecsTo(now) < interval.count()) {
        co_return;
    }
    const Encryption *manager = encryption();
    if (!manager || manager->isOwnDeviceUnsigned()) {
        co_return;
    }
    // Noted before the run, so a failing run also waits out the interval. The returns above leave
    // it alone, so an unsigned device can ask as soon as it is signed.
    lastRequestRun_ = now;
    requestRunInProgress_ = true;
    const std::weak_ptr<int> alive = lifetime_;
    std::exception_ptr failure;
    try {
        co_await maybeRequestAll();
    } catch (...) {
        // Held back so that the flag below is cleared before the error goes on. If it stayed set,
        // every later call would return at the top.
        failure = std::current_exception();
    }
    if (alive.expired()) {
        co_return;
    }
    requestRunInProgress_ = false;
    if (failure) {
        std::rethrow_exception(failure);
    }
}

OpenSecretStorageKey::OpenSecretStorageKey(SecretStorage &ssss, QString keyId,
                                           SecretStorageKeyContent keyData)
    : ssss_(ssss)
    , keyId_(std::move(keyId))
    , keyData_(std::move(keyData)) {}

const QByteArray &OpenSecretStorageKey::unlockedKey() const {
    if (!privateKey_) {
        throw Exception(QStringLiteral("SSSS not unlocked"));
    }
    return *privateKey_;
}

// Accepts a passphrase, a recovery key, or a text that may be either, which it resolves by calling
// itself with one of the two. The key is kept only if checkKey accepts it; a failed check leaves
// the object locked, even if it was unlocked before.
QCoro::Task<void> OpenSecretStorageKey::unlock(UnlockArgs args) {
    if (args.keyOrPassphrase) {
        const QString text = *args.keyOrPassphrase;
        if (looksLikeRecoveryKey(text)) {
            std::exception_ptr asRecoveryKey;
            try {
                UnlockArgs recovery;
                recovery.recoveryKey = text;
                recovery.postUnlock = args.postUnlock;
                co_await unlock(std::move(recovery));
                co_return;
            } catch (...) {
                // Remembered instead of handled here, because a coroutine cannot await inside a
                // catch block. If the description allows a passphrase, the same text is tried as
                // one next; otherwise this error is the one the caller sees.
                asRecoveryKey = std::current_exception();
            }
            if (!keyData_.passphrase) {
                std::rethrow_exception(asRecoveryKey);
            }
        }
        if (!keyData_.passphrase) {
            throw InvalidSecretStorageKeyError();
        }
        UnlockArgs passphrase;
        passphrase.passphrase = text;
        passphrase.postUnlock = args.postUnlock;
        co_await unlock(std::move(passphrase));
        co_return;
    }
    QByteArray key;
    // If both a passphrase and a recovery key are given, the passphrase is used.
    if (args.passphrase) {
        if (!keyData_.passphrase || keyData_.passphrase->algorithm != algorithm::pbkdf2) {
            throw InvalidSecretStorageKeyError();
        }
        KeyFromPassphraseArgs derivation{*args.passphrase, *keyData_.passphrase};
        Client &client = ssss_.client();
        QCoro::Task<QByteArray> derived =
            client.options().nativeImplementations->keyFromPassphrase(std::move(derivation));
        const QString timeoutText = QStringLiteral("Deriving the key from the passphrase took "
                                                   "longer than 120 s");
        key = co_await withTimeout(std::move(derived), client.clock(),
                                   SecretStorage::passphraseDerivationTimeout, timeoutText);
    } else if (args.recoveryKey) {
        key = decodeRecoveryKey(*args.recoveryKey);
    } else {
        throw InvalidSecretStorageKeyError();
    }
    privateKey_ = key;
    bool fits = false;
    try {
        fits = co_await ssss_.checkKey(key, keyData_);
    } catch (...) {
        privateKey_.reset();
        throw;
    }
    if (!fits) {
        privateKey_.reset();
        throw InvalidSecretStorageKeyError();
    }
    // The key has already been accepted, so an error in the follow-up work is logged and does not
    // undo the unlock.
    if (args.postUnlock) {
        try {
            co_await postUnlock();
        } catch (const std::exception &e) {
            Logger::instance().error(QStringLiteral("Error during post unlock"), e);
        }
    }
}

// Caching comes first, so the afterUnlock hook can already find the cached secrets. An error from
// the hook is logged and goes no further.
QCoro::Task<void> OpenSecretStorageKey::postUnlock() {
    co_await cacheAll();
    if (ssss_.afterUnlock) {
        try {
            co_await ssss_.afterUnlock(*this);
        } catch (const std::exception &e) {
            Logger::instance().error(QStringLiteral("[SSSS] Failed to self-sign"), e);
        }
    }
}

QCoro::Task<QString> OpenSecretStorageKey::getStored(QString type) {
    // A copy, not the reference: a failing unlock could clear the member while this coroutine is
    // suspended.
    const QByteArray key = unlockedKey();
    co_return co_await ssss_.getStored(std::move(type), keyId_, key);
}

// Returns only after two waits: the first for the written content to arrive, the second until the
// account data decrypts to this very secret. Another device replacing it in between thus ends in a
// timeout instead of a silent loss.
QCoro::Task<void> OpenSecretStorageKey::store(QString type, QString secret) {
    const QByteArray key = unlockedKey();
    co_await ssss_.store(type, secret, keyId_, key);
    co_await ssss_.waitForStoredSecret(type, secret, keyId_, key);
}

QCoro::Task<void> OpenSecretStorageKey::cacheAll() {
    const QByteArray key = unlockedKey();
    co_await ssss_.cacheAllFor(keyId_, key);
}

} // namespace zv
