#include "company/crypto_identity/key_escrow_service.h"

#include "api/async.h"
#include "api/clock.h"
#include "api/keys_query_response.h"
#include "api/logger.h"
#include "api/matrix_exception.h"
#include "api/matrix_names.h"
#include "api/sync_update.h"
#include "client/client.h"
#include "client/credential_store.h"
#include "company/api/company_api.h"
#include "company/crypto_identity/identity_checks.h"
#include "encryption/device_keys.h"
#include "encryption/encryption.h"
#include "encryption/pk_encryption.h"
#include "encryption/secret_storage.h"
#include "encryption/to_device_event.h"
#include "room/event.h"
#include "room/room.h"
#include "room/timeline_display.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QUuid>

namespace zv {

namespace {

const QString rejectedText = QStringLiteral("Key escrow request rejected");
const QString mismatchText = QStringLiteral("Key escrow request identity mismatch");
const QString noticeFailedText = QStringLiteral("Key escrow notification could not be shown");
const QString messageFailedText = QStringLiteral("Key escrow message could not be processed");
const QString secretUnavailableText = QStringLiteral("Company secret unavailable");
const QString secretChangedText = QStringLiteral("Company secret changed before publication");

// The service went, or its account changed, while a step waited.
class EscrowStopped : public std::exception {};

QString newUuid() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QJsonObject encryptedPart(const QJsonObject &content) {
    return {{QStringLiteral("ciphertext"), content.value(QStringLiteral("ciphertext"))},
            {QStringLiteral("mac"), content.value(QStringLiteral("mac"))},
            {QStringLiteral("ephemeral"), content.value(QStringLiteral("ephemeral"))}};
}

void logWarning(const QString &text, const std::exception_ptr &error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        Logger::instance().warning(text, e);
    } catch (...) {
        Logger::instance().warning(text);
    }
}

QCoro::Task<bool> companyApiOwner(Client &client) {
    const std::shared_ptr<CompanyApi> api = CompanyApi::of(client);
    const CompanyWhoami whoami = co_await api->whoami();
    co_return whoami.isOwner;
}

// Whether the private key is the private half of the public key.
bool privateKeyMatches(const std::optional<QString> &privateKey, const QString &publicKey) {
    if (!privateKey || privateKey->isEmpty()) {
        return false;
    }
    try {
        return pkPublicKeyFromPrivateKey(*privateKey) == publicKey;
    } catch (...) {
        return false;
    }
}

// Runs the step after the one before and logs its failure; the chain goes on either way.
QCoro::Task<void> chained(std::shared_ptr<SharedOperation> before,
                          std::function<QCoro::Task<void>()> step) {
    if (before) {
        try {
            co_await before->wait();
        } catch (...) {
        }
    }
    try {
        co_await step();
    } catch (...) {
        logWarning(messageFailedText, std::current_exception());
    }
}

} // namespace

bool isValidCompanyPublicKey(const QString &text) {
    static const QRegularExpression shape(QStringLiteral("^[A-Za-z0-9+/]{43}$"));
    if (!shape.match(text).hasMatch()) {
        return false;
    }
    const auto decoded = QByteArray::fromBase64Encoding(
        text.toLatin1(), QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != 32) {
        return false;
    }
    if (decoded.decoded.count('\0') == 32) {
        return false;
    }
    const QString again = QString::fromLatin1(
        decoded.decoded.toBase64(QByteArray::Base64Encoding | QByteArray::OmitTrailingEquals));
    return again == text;
}

bool hasEscrowCiphertext(const QJsonObject &content) {
    for (const char *name : {"ciphertext", "mac", "ephemeral"}) {
        const QJsonValue value = content.value(QLatin1String(name));
        if (!value.isString() || value.toString().isEmpty()) {
            return false;
        }
    }
    return true;
}

std::optional<CompanyKeyPublication> companyKeyPublication(const Client &client) {
    for (const std::shared_ptr<Room> &room : client.rooms) {
        if (!isAnnouncementsRoom(*room)) {
            continue;
        }
        const RoomEvent *state = room->stateEvent(escrowType::companyKey, QString());
        if (!state) {
            continue;
        }
        const QString sender = state->sender();
        if (room->powerLevelOf(sender) < KeyEscrowService::ownerPowerLevel) {
            continue;
        }
        const QString publicKey = state->content().value(QStringLiteral("public_key")).toString();
        if (!isValidCompanyPublicKey(publicKey)) {
            continue;
        }
        return CompanyKeyPublication{sender, publicKey, room->id()};
    }
    return std::nullopt;
}

std::optional<QString> deviceDisplayNameOf(const DeviceKeys &device) {
    if (!device.key.unsignedData) {
        return std::nullopt;
    }
    const QJsonValue name = device.key.unsignedData->value(QStringLiteral("device_display_name"));
    return name.isString() ? std::optional<QString>(name.toString()) : std::nullopt;
}

KeyEscrowService::KeyEscrowService(Client &client, CryptoIdentityCoordinator &coordinator,
                                   std::shared_ptr<CredentialStore> credentials,
                                   std::shared_ptr<EscrowClient> escrowClient,
                                   OwnerCheck isOwnerCheck)
    : client_(&client)
    , userId_(client.userID().value_or(QString()))
    , accountKey_(cryptoAccountKey(client))
    , deviceId_(client.deviceID().value_or(QString()))
    , coordinator_(&coordinator)
    , credentials_(std::move(credentials))
    , escrowClient_(std::move(escrowClient))
    , isOwnerCheck_(isOwnerCheck ? std::move(isOwnerCheck) : OwnerCheck(companyApiOwner)) {}

KeyEscrowService::~KeyEscrowService() {
    dispose();
}

void KeyEscrowService::dispose() {
    if (disposed_) {
        return;
    }
    disposed_ = true;
    retryTimer_.reset();
    unlockRetryTimer_.reset();
    QObject::disconnect(coordinatorConnection_);
    subscriptions_.clear();
    requestQueue_.clear();
    pendingUnlock_.reset();
    pendingRequestId_.reset();
    retryAtMs_.reset();
    if (auto *encryption = client_ ? dynamic_cast<Encryption *>(client_->encryption()) : nullptr) {
        SecretStorage &ssss = encryption->ssss();
        // The hooks hold this object; the storage outlives it.
        ssss.registerValidator(escrowType::companyKey,
                               [](QString) -> QCoro::Task<bool> { co_return false; });
        ssss.registerCacheCallback(escrowType::companyKey, [](const QString &) {});
    }
    // Nobody hears from a disposed service.
    disconnect(this, &KeyEscrowService::changed, nullptr, nullptr);
}

bool KeyEscrowService::isCurrent() const {
    return !disposed_ && client_ && client_->isLogged() && client_->userID() == userId_ &&
           !userId_.isEmpty();
}

QString KeyEscrowService::ownUserId() const {
    return userId_;
}

QString KeyEscrowService::companyKeyEntry() const {
    return QStringLiteral("company_key_") + accountKey_;
}

QString KeyEscrowService::pendingUnlockEntry() const {
    return QStringLiteral("key_unlock_") + accountKey_ + QLatin1Char('_') + deviceId_ +
           QStringLiteral("_pending");
}

QString KeyEscrowService::unlockRecordEntry(const QString &requestId) const {
    return QStringLiteral("key_unlock_") + accountKey_ + QLatin1Char('_') + deviceId_ +
           QLatin1Char('_') + requestId;
}

std::optional<QString> KeyEscrowService::defaultKeyId() const {
    if (!client_ || !client_->encryption()) {
        return std::nullopt;
    }
    return encryptionOf(*client_).ssss().defaultKeyId();
}

void KeyEscrowService::setUnlockState(EscrowUnlockState state) {
    unlockState_ = state;
    emit changed();
}

void KeyEscrowService::start() {
    if (started_ || disposed_ || !client_) {
        return;
    }
    started_ = true;
    if (coordinator_) {
        coordinatorConnection_ = connect(coordinator_, &CryptoIdentityCoordinator::stateChanged,
                                         this, [this](const QString &accountKey) {
                                             if (accountKey == accountKey_) {
                                                 runDetached(refresh());
                                             }
                                         });
    }
    if (auto *encryption = dynamic_cast<Encryption *>(client_->encryption())) {
        // After the encryption handled them: decrypted ones still name the device that sent
        // them, which the company key exchange rests on.
        subscriptions_.push_back(encryption->onHandledToDeviceEvent.listen(
            this, [this](const ToDeviceEvent &event) { handleToDevice(event); }));
    } else {
        subscriptions_.push_back(
            client_->onToDeviceEvent.listen(this, [this](const BasicEventWithSender &event) {
                handleToDevice(ToDeviceEvent::fromBasicEvent(event));
            }));
    }
    subscriptions_.push_back(
        client_->onRoomStateEvent.listen(this, [this](const RoomStateUpdate &update) {
            const QString type = update.event.type();
            if (type == escrowType::companyKey || type == eventType::roomPowerLevels ||
                type == eventType::roomCanonicalAlias) {
                runDetached(refresh());
            }
        }));
    // What sync brings, not the local copies a cycle itself writes: those would start the
    // next cycle, and that one the next.
    subscriptions_.push_back(client_->onSync.listen(this, [this](const SyncUpdate &update) {
        if (!update.accountData) {
            return;
        }
        for (const BasicEvent &event : *update.accountData) {
            if (event.type == escrowType::keyEscrow || event.type == escrowType::companyKey ||
                event.type == QLatin1String("m.secret_storage.default_key")) {
                runDetached(refresh());
                return;
            }
        }
    }));
    runDetached(refresh());
}

bool KeyEscrowService::refreshRunning() const {
    return runningRefresh_ && !runningRefresh_->done();
}

bool KeyEscrowService::busy() const {
    const auto running = [](const std::shared_ptr<SharedOperation> &operation) {
        return operation && !operation->done();
    };
    return running(runningRefresh_) || running(runningQueue_) || running(runningAnswer_) ||
           running(serialChain_) || running(pendingLoad_) || unlockInProgress_;
}

QCoro::Task<void> KeyEscrowService::refresh() {
    if (!isCurrent()) {
        co_return;
    }
    const bool ready =
        coordinator_ && coordinator_->stateOf(accountKey_) == CryptoIdentityState::ready;
    if (unlockState_ == EscrowUnlockState::restored && !ready) {
        setUnlockState(EscrowUnlockState::idle);
    }
    if (refreshRunning()) {
        rerunRequested_ = true;
        const std::shared_ptr<SharedOperation> running = runningRefresh_;
        co_await running->wait();
        co_return;
    }
    retryTimer_.reset();
    runningRefresh_ = SharedOperation::start(runRefresh());
    const std::shared_ptr<SharedOperation> running = runningRefresh_;
    co_await running->wait();
}

QCoro::Task<void> KeyEscrowService::runRefresh() {
    const std::weak_ptr<int> alive = lifetime_;
    ++refreshCycles_;
    bool failed = false;
    try {
        if (const std::shared_ptr<SharedOperation> loads = client_->startupLoads()) {
            co_await loads->wait();
            if (alive.expired() || !isCurrent()) {
                throw EscrowStopped();
            }
        }
        // Who may publish rests on the power levels, which a room keeps in memory only once
        // its whole state is loaded.
        QList<std::shared_ptr<Room>> partial;
        for (const std::shared_ptr<Room> &room : client_->rooms) {
            if (room->partial() && isAnnouncementsRoom(*room)) {
                partial.append(room);
            }
        }
        for (const std::shared_ptr<Room> &room : std::as_const(partial)) {
            co_await room->loadRemainingStates();
            if (alive.expired() || !isCurrent()) {
                throw EscrowStopped();
            }
        }
        if (client_->encryption()) {
            SecretStorage &ssss = encryptionOf(*client_).ssss();
            const QPointer<KeyEscrowService> self(this);
            ssss.registerValidator(
                escrowType::companyKey, [self](QString candidate) -> QCoro::Task<bool> {
                    if (!self || !self->client_) {
                        co_return false;
                    }
                    const std::optional<CompanyKeyPublication> publication =
                        companyKeyPublication(*self->client_);
                    if (!publication || publication->holder != self->ownUserId()) {
                        co_return false;
                    }
                    try {
                        co_return pkPublicKeyFromPrivateKey(candidate) == publication->publicKey;
                    } catch (...) {
                        co_return false;
                    }
                });
            ssss.registerCacheCallback(escrowType::companyKey, [self](const QString &) {
                if (self && !self->disposed_) {
                    runDetached(self->processRequestQueue());
                }
            });
        }
        co_await loadPendingUnlock();
        if (alive.expired()) {
            throw EscrowStopped();
        }
        // The service may be gone when the answer comes: nothing of it is touched before
        // that is known.
        bool owner = false;
        try {
            owner = co_await isOwner();
        } catch (...) {
            failed = true;
        }
        if (alive.expired()) {
            throw EscrowStopped();
        }
        isOwner_ = owner;
        if (isCurrent()) {
            if (coordinator_ && coordinator_->stateOf(accountKey_) == CryptoIdentityState::ready) {
                const std::optional<QString> recoveryKey =
                    co_await coordinator_->rememberedRecoveryKey(*client_);
                if (alive.expired() || !isCurrent()) {
                    throw EscrowStopped();
                }
                if (isOwner_) {
                    try {
                        co_await ensureCompanyKey(recoveryKey);
                    } catch (const EscrowStopped &) {
                        throw;
                    } catch (...) {
                        logWarning(QStringLiteral("Company key custody failed"),
                                   std::current_exception());
                        failed = true;
                    }
                    if (alive.expired() || !isCurrent()) {
                        throw EscrowStopped();
                    }
                }
                if (recoveryKey) {
                    co_await uploadEscrow(*recoveryKey);
                    if (alive.expired() || !isCurrent()) {
                        throw EscrowStopped();
                    }
                }
            }
            co_await processUnlockAnswer();
            if (alive.expired() || !isCurrent()) {
                throw EscrowStopped();
            }
            co_await sendUnlockRequest();
            if (alive.expired() || !isCurrent()) {
                throw EscrowStopped();
            }
            runDetached(processRequestQueue());
        }
    } catch (const EscrowStopped &) {
        co_return;
    } catch (...) {
        if (alive.expired()) {
            co_return;
        }
        logWarning(QStringLiteral("Key escrow refresh failed"), std::current_exception());
        failed = true;
    }
    if (alive.expired()) {
        co_return;
    }
    refreshFailed_ = failed;
    emit changed();
    if (rerunRequested_ && !disposed_) {
        rerunRequested_ = false;
        const QPointer<KeyEscrowService> self(this);
        // After this run has ended, so the new one does not join it.
        QMetaObject::invokeMethod(
            this,
            [self] {
                if (self) {
                    runDetached(self->refresh());
                }
            },
            Qt::QueuedConnection);
    } else if (failed || !requestQueue_.isEmpty() ||
               (pendingUnlock_ && pendingUnlock_->contains(QStringLiteral("answer")))) {
        scheduleRetry();
    }
}

QCoro::Task<bool> KeyEscrowService::isOwner() {
    if (!client_) {
        co_return false;
    }
    co_return co_await isOwnerCheck_(*client_);
}

void KeyEscrowService::scheduleRetry() {
    if (disposed_ || retryTimer_ || !client_) {
        return;
    }
    const QPointer<KeyEscrowService> self(this);
    retryTimer_ = client_->clock().callAfter(retryInterval, [self] {
        if (!self) {
            return;
        }
        self->retryTimer_.reset();
        runDetached(self->refresh());
    });
}

bool KeyEscrowService::needsUnlock() const {
    if (!client_ || !coordinator_ ||
        coordinator_->stateOf(accountKey_) != CryptoIdentityState::locked) {
        return false;
    }
    const std::optional<CompanyKeyPublication> publication = companyKeyPublication(*client_);
    const std::optional<QString> keyId = defaultKeyId();
    if (!publication || !keyId) {
        return false;
    }
    const QJsonObject escrow = client_->accountData().value(escrowType::keyEscrow).content;
    return escrow.value(QStringLiteral("company_key")).toString() == publication->publicKey &&
           escrow.value(QStringLiteral("key_id")).toString() == *keyId &&
           hasEscrowCiphertext(escrow);
}

bool KeyEscrowService::unlockInProgress() const {
    return needsUnlock() || unlockState_ == EscrowUnlockState::waiting ||
           unlockState_ == EscrowUnlockState::restoring;
}

QCoro::Task<void> KeyEscrowService::uploadEscrow(QString recoveryKey) {
    const std::weak_ptr<int> alive = lifetime_;
    if (!client_) {
        co_return;
    }
    const std::optional<CompanyKeyPublication> publication = companyKeyPublication(*client_);
    const std::optional<QString> keyId = defaultKeyId();
    if (!publication || !keyId) {
        co_return;
    }
    const std::optional<QJsonObject> existing =
        co_await serverAccountDataOrNone(*client_, userId_, escrowType::keyEscrow);
    if (alive.expired() || !isCurrent()) {
        co_return;
    }
    if (existing &&
        existing->value(QStringLiteral("company_key")).toString() == publication->publicKey &&
        existing->value(QStringLiteral("key_id")).toString() == *keyId) {
        co_return;
    }
    const QJsonObject plain{{QStringLiteral("user_id"), userId_},
                            {QStringLiteral("key_id"), *keyId},
                            {QStringLiteral("recovery_key"), recoveryKey}};
    QJsonObject escrow = pkEncryptToPublicKey(publication->publicKey, compactJsonText(plain));
    escrow.insert(QStringLiteral("company_key"), publication->publicKey);
    escrow.insert(QStringLiteral("key_id"), *keyId);
    if (companyKeyPublication(*client_) != publication || defaultKeyId() != keyId) {
        co_return;
    }
    const QString userId = userId_;
    co_await client_->setAccountData(userId, escrowType::keyEscrow, escrow);
    if (alive.expired() || !client_) {
        co_return;
    }
    client_->applyAccountData(BasicEvent(escrowType::keyEscrow, escrow));
}

QCoro::Task<std::optional<QString>> KeyEscrowService::companyPrivateKey() {
    const std::weak_ptr<int> alive = lifetime_;
    if (!client_ || !credentials_) {
        co_return std::nullopt;
    }
    const std::optional<CompanyKeyPublication> publication = companyKeyPublication(*client_);
    if (!publication || publication->holder != userId_) {
        co_return std::nullopt;
    }
    const auto matches = [&publication](const std::optional<QString> &key) {
        return privateKeyMatches(key, publication->publicKey);
    };
    const std::shared_ptr<CredentialStore> credentials = credentials_;
    const std::optional<QString> stored = co_await credentials->read(companyKeyEntry());
    if (alive.expired() || !client_) {
        co_return std::nullopt;
    }
    if (matches(stored)) {
        co_return stored;
    }
    if (client_->encryption()) {
        const std::optional<QString> cached =
            co_await encryptionOf(*client_).ssss().getCached(escrowType::companyKey);
        if (alive.expired() || !client_) {
            co_return std::nullopt;
        }
        if (matches(cached)) {
            co_await credentials->write(companyKeyEntry(), *cached);
            co_return cached;
        }
    }
    co_await requestCompanyKey(*publication);
    co_return std::nullopt;
}

QCoro::Task<void> KeyEscrowService::requestCompanyKey(CompanyKeyPublication publication) {
    const std::weak_ptr<int> alive = lifetime_;
    if (!isCurrent() || publication.holder != userId_) {
        co_return;
    }
    scheduleRetry();
    const qint64 now = client_->clock().nowMs();
    if (lastCompanyKeyRequestAtMs_ &&
        now - *lastCompanyKeyRequestAtMs_ <
            std::chrono::milliseconds(companyKeyRequestInterval).count()) {
        co_return;
    }
    lastCompanyKeyRequestAtMs_ = now;
    auto *encryption = dynamic_cast<Encryption *>(client_->encryption());
    if (!encryption) {
        co_return;
    }
    QList<std::shared_ptr<DeviceKeys>> trusted;
    const auto own = encryption->userDeviceKeys().constFind(userId_);
    if (own != encryption->userDeviceKeys().constEnd()) {
        for (const std::shared_ptr<DeviceKeys> &device : own->deviceKeys) {
            if (device && isTrustedOwnDevice(*device)) {
                trusted.append(device);
            }
        }
    }
    if (!trusted.isEmpty()) {
        if (!pendingCompanyKeyRequest_ ||
            pendingCompanyKeyRequest_->second != publication.publicKey) {
            pendingCompanyKeyRequest_ = std::make_pair(newUuid(), publication.publicKey);
        }
        const QJsonObject payload{{QStringLiteral("request_id"), pendingCompanyKeyRequest_->first},
                                  {QStringLiteral("public_key"), publication.publicKey}};
        co_await encryption->sendToDeviceEncrypted(trusted, escrowType::companyKeyRequest, payload,
                                                   true);
        if (alive.expired() || !isCurrent()) {
            co_return;
        }
    }
    if (client_->encryption() && encryptionOf(*client_).ssss().isSecret(escrowType::companyKey)) {
        // The owner's other devices answer from their secret cache; the validator checks
        // the answer against the publication.
        SecretStorage &ssss = encryptionOf(*client_).ssss();
        co_await ssss.request(escrowType::companyKey);
    }
}

QCoro::Task<void> KeyEscrowService::ensureCompanyKey(std::optional<QString> recoveryKey) {
    const std::weak_ptr<int> alive = lifetime_;
    if (!client_ || !credentials_ || !client_->encryption()) {
        co_return;
    }
    std::shared_ptr<Room> announcements;
    for (const std::shared_ptr<Room> &room : client_->rooms) {
        if (isAnnouncementsRoom(*room)) {
            announcements = room;
            break;
        }
    }
    if (!announcements || announcements->ownPowerLevel() < ownerPowerLevel) {
        co_return;
    }
    const std::shared_ptr<CredentialStore> credentials = credentials_;
    const std::optional<QString> storedKey = co_await credentials->read(companyKeyEntry());
    if (alive.expired() || !isCurrent()) {
        throw EscrowStopped();
    }
    std::optional<QString> localKey = storedKey;
    if (!localKey || localKey->isEmpty()) {
        localKey = co_await encryptionOf(*client_).ssss().getCached(escrowType::companyKey);
        if (alive.expired() || !isCurrent()) {
            throw EscrowStopped();
        }
    }
    if (localKey && localKey->isEmpty()) {
        localKey.reset();
    }
    if (!localKey && !recoveryKey) {
        if (const std::optional<CompanyKeyPublication> publication =
                companyKeyPublication(*client_)) {
            co_await requestCompanyKey(*publication);
            co_return;
        }
    }
    const std::optional<QJsonObject> serverSecret =
        co_await serverAccountDataOrNone(*client_, userId_, escrowType::companyKey);
    if (alive.expired() || !isCurrent()) {
        throw EscrowStopped();
    }
    if (serverSecret) {
        client_->applyAccountData(BasicEvent(escrowType::companyKey, *serverSecret));
    }
    std::shared_ptr<OpenSecretStorageKey> opened;
    std::optional<QString> decrypted;
    if (recoveryKey) {
        SecretStorage &ssss = encryptionOf(*client_).ssss();
        opened = ssss.open();
        OpenSecretStorageKey::UnlockArgs args;
        args.keyOrPassphrase = *recoveryKey;
        args.postUnlock = false;
        co_await opened->unlock(std::move(args));
        if (alive.expired() || !isCurrent()) {
            throw EscrowStopped();
        }
        const std::optional<QStringList> keyIds =
            encryptionOf(*client_).ssss().keyIdsForSecret(escrowType::companyKey);
        if (keyIds && keyIds->contains(opened->keyId())) {
            decrypted = co_await opened->getStored(escrowType::companyKey);
            if (alive.expired() || !isCurrent()) {
                throw EscrowStopped();
            }
            if (!localKey) {
                localKey = decrypted;
            }
        }
    }
    if (!localKey) {
        if (const std::optional<CompanyKeyPublication> publication =
                companyKeyPublication(*client_)) {
            co_await requestCompanyKey(*publication);
            co_return;
        }
        if (serverSecret && !serverSecret->isEmpty()) {
            throw CryptoIdentityStateError(secretUnavailableText);
        }
        localKey = generatePkKeyPair().privateKey;
    }
    const QString publicKey = pkPublicKeyFromPrivateKey(*localKey);
    if (localKey != storedKey) {
        co_await credentials->write(companyKeyEntry(), *localKey);
        if (alive.expired() || !isCurrent()) {
            throw EscrowStopped();
        }
    }
    if (opened) {
        if (decrypted != localKey) {
            co_await opened->store(escrowType::companyKey, *localKey);
            if (alive.expired() || !isCurrent()) {
                throw EscrowStopped();
            }
        }
        co_await cacheCompanyKeySecret(opened, *localKey);
        if (alive.expired() || !isCurrent()) {
            throw EscrowStopped();
        }
    }
    const std::optional<CompanyKeyPublication> publication = companyKeyPublication(*client_);
    if (publication && publication->publicKey == publicKey && publication->holder == userId_) {
        co_return;
    }
    if (opened) {
        const std::optional<QJsonObject> fresh =
            co_await serverAccountDataOrNone(*client_, userId_, escrowType::companyKey);
        if (alive.expired() || !isCurrent()) {
            throw EscrowStopped();
        }
        const auto ciphertextOf = [&opened](const QJsonObject &content) {
            return content.value(QStringLiteral("encrypted"))
                .toObject()
                .value(opened->keyId())
                .toObject()
                .value(QStringLiteral("ciphertext"));
        };
        const QJsonObject local = client_->accountData().value(escrowType::companyKey).content;
        if (!fresh || ciphertextOf(local) != ciphertextOf(*fresh)) {
            throw CryptoIdentityStateError(secretChangedText);
        }
    }
    const QString roomId = announcements->id();
    const QJsonObject content{{QStringLiteral("public_key"), publicKey}};
    const QString eventId =
        co_await client_->setRoomStateWithKey(roomId, escrowType::companyKey, QString(), content);
    if (alive.expired() || !isCurrent()) {
        throw EscrowStopped();
    }
    if (const std::shared_ptr<Room> room = client_->getRoomById(roomId)) {
        room->storeStateEvent(Event(content, escrowType::companyKey, eventId, userId_,
                                    client_->clock().now(), room.get(), EventStatus::synced,
                                    std::nullopt, QString()));
    }
}

QCoro::Task<void>
KeyEscrowService::cacheCompanyKeySecret(std::shared_ptr<OpenSecretStorageKey> opened,
                                        QString privateKey) {
    const std::weak_ptr<int> alive = lifetime_;
    if (!client_ || !client_->encryption() || !opened) {
        throw CryptoIdentityStateError(secretUnavailableText);
    }
    const QString keyId = opened->keyId();
    const QJsonValue ciphertext = client_->accountData()
                                      .value(escrowType::companyKey)
                                      .content.value(QStringLiteral("encrypted"))
                                      .toObject()
                                      .value(keyId)
                                      .toObject()
                                      .value(QStringLiteral("ciphertext"));
    if (!ciphertext.isString()) {
        throw CryptoIdentityStateError(secretUnavailableText);
    }
    SecretStorage &ssss = encryptionOf(*client_).ssss();
    co_await ssss.putCacheEntry(escrowType::companyKey, keyId, ciphertext.toString(), privateKey);
    if (alive.expired() || !isCurrent()) {
        throw EscrowStopped();
    }
    co_await opened->cacheAll();
}

bool KeyEscrowService::isTrustedOwnDevice(DeviceKeys &device) const {
    return device.userId() == userId_ && device.deviceId != deviceId_ && device.isVerified() &&
           device.hasValidSignatureChain() && !device.blocked.value_or(false) &&
           device.hasValidSelfSignature();
}

std::shared_ptr<DeviceKeys>
KeyEscrowService::trustedSenderDevice(const ToDeviceEvent &event) const {
    auto *encryption = client_ ? dynamic_cast<Encryption *>(client_->encryption()) : nullptr;
    if (!encryption || event.sender != userId_ || !event.encryptedContent ||
        event.encryptedContent->value(QStringLiteral("algorithm")).toString() !=
            QLatin1String("m.olm.v1.curve25519-aes-sha2")) {
        return nullptr;
    }
    const QJsonValue senderKey = event.encryptedContent->value(QStringLiteral("sender_key"));
    if (!senderKey.isString()) {
        return nullptr;
    }
    const auto own = encryption->userDeviceKeys().constFind(userId_);
    if (own == encryption->userDeviceKeys().constEnd()) {
        return nullptr;
    }
    for (const std::shared_ptr<DeviceKeys> &device : own->deviceKeys) {
        if (device &&
            device->key.keys.value(QStringLiteral("curve25519:") + device->deviceId) ==
                senderKey.toString() &&
            isTrustedOwnDevice(*device)) {
            return device;
        }
    }
    return nullptr;
}

QCoro::Task<void> KeyEscrowService::sendCompanyKey(ToDeviceEvent event) {
    const std::weak_ptr<int> alive = lifetime_;
    if (!isCurrent()) {
        co_return;
    }
    const std::shared_ptr<DeviceKeys> device = trustedSenderDevice(event);
    const std::optional<CompanyKeyPublication> publication = companyKeyPublication(*client_);
    const QJsonValue requestId = event.content.value(QStringLiteral("request_id"));
    if (!device || !publication || publication->holder != userId_ ||
        event.content.value(QStringLiteral("public_key")).toString() != publication->publicKey ||
        !requestId.isString() || requestId.toString().isEmpty()) {
        co_return;
    }
    const QString deviceId = device->deviceId;
    const bool owner = co_await isOwner();
    if (alive.expired() || !owner) {
        co_return;
    }
    const std::optional<QString> privateKey = co_await companyPrivateKey();
    if (alive.expired() || !privateKey || !isCurrent() ||
        companyKeyPublication(*client_) != publication) {
        co_return;
    }
    // The device list may have changed while the key was read.
    const std::shared_ptr<DeviceKeys> still = trustedSenderDevice(event);
    auto *encryption = dynamic_cast<Encryption *>(client_->encryption());
    if (!still || still->deviceId != deviceId || !encryption) {
        co_return;
    }
    QList<std::shared_ptr<DeviceKeys>> devices{still};
    const QJsonObject payload{{QStringLiteral("request_id"), requestId},
                              {QStringLiteral("public_key"), publication->publicKey},
                              {QStringLiteral("private_key"), *privateKey}};
    co_await encryption->sendToDeviceEncrypted(devices, escrowType::companyKeySend, payload, true);
}

QCoro::Task<void> KeyEscrowService::acceptCompanyKey(ToDeviceEvent event) {
    const std::weak_ptr<int> alive = lifetime_;
    if (!isCurrent() || !credentials_) {
        co_return;
    }
    const std::optional<CompanyKeyPublication> publication = companyKeyPublication(*client_);
    if (!trustedSenderDevice(event) || !pendingCompanyKeyRequest_ || !publication ||
        publication->holder != userId_) {
        co_return;
    }
    const auto [requestId, publicKey] = *pendingCompanyKeyRequest_;
    const QJsonValue privateKey = event.content.value(QStringLiteral("private_key"));
    if (event.content.value(QStringLiteral("request_id")).toString() != requestId ||
        event.content.value(QStringLiteral("public_key")).toString() != publicKey ||
        publicKey != publication->publicKey || !privateKey.isString() ||
        !privateKeyMatches(privateKey.toString(), publicKey)) {
        co_return;
    }
    const std::shared_ptr<CredentialStore> credentials = credentials_;
    co_await credentials->write(companyKeyEntry(), privateKey.toString());
    if (alive.expired()) {
        co_return;
    }
    pendingCompanyKeyRequest_.reset();
    runDetached(refresh());
    runDetached(processRequestQueue());
}

void KeyEscrowService::handleToDevice(const ToDeviceEvent &event) {
    if (!isCurrent()) {
        return;
    }
    try {
        if (event.type == escrowType::unlockRequest) {
            const QJsonValue requestId = event.content.value(QStringLiteral("request_id"));
            if (!requestId.isString() || requestId.toString().isEmpty() ||
                requestQueue_.size() >= maxQueuedRequests) {
                return;
            }
            const QString seen = event.sender + QLatin1Char('|') + requestId.toString();
            if (seenRequests_.contains(seen)) {
                return;
            }
            seenRequests_.insert(seen);
            requestQueue_.append(event.toBasicEvent());
            runDetached(processRequestQueue());
        } else if (event.type == escrowType::unlockAnswer ||
                   event.type == escrowType::companyKeySend ||
                   event.type == escrowType::companyKeyRequest) {
            // One after the other; the owner's requests join the chain too, so a request is
            // answered with the key an earlier send just brought.
            const QPointer<KeyEscrowService> self(this);
            std::function<QCoro::Task<void>()> step = [self, event]() -> QCoro::Task<void> {
                if (!self) {
                    co_return;
                }
                if (event.type == escrowType::unlockAnswer) {
                    co_await self->acceptUnlockAnswer(event.toBasicEvent());
                } else if (event.type == escrowType::companyKeySend) {
                    co_await self->acceptCompanyKey(event);
                } else {
                    co_await self->sendCompanyKey(event);
                }
            };
            serialChain_ = SharedOperation::start(chained(serialChain_, std::move(step)));
        }
    } catch (...) {
        logWarning(messageFailedText, std::current_exception());
    }
}

QCoro::Task<void> KeyEscrowService::loadPendingUnlock() {
    if (!pendingLoad_) {
        pendingLoad_ = SharedOperation::start(runLoadPendingUnlock());
    }
    const std::shared_ptr<SharedOperation> load = pendingLoad_;
    const std::weak_ptr<int> alive = lifetime_;
    try {
        co_await load->wait();
    } catch (...) {
        if (!alive.expired() && pendingLoad_ == load) {
            pendingLoad_.reset();
        }
        throw;
    }
}

QCoro::Task<void> KeyEscrowService::runLoadPendingUnlock() {
    const std::weak_ptr<int> alive = lifetime_;
    if (!credentials_) {
        co_return;
    }
    const std::shared_ptr<CredentialStore> credentials = credentials_;
    const std::optional<QString> requestId = co_await credentials->read(pendingUnlockEntry());
    if (alive.expired() || !requestId || requestId->isEmpty()) {
        co_return;
    }
    const std::optional<QString> record = co_await credentials->read(unlockRecordEntry(*requestId));
    if (alive.expired() || !record) {
        co_return;
    }
    pendingRequestId_ = *requestId;
    pendingUnlock_ = jsonObjectFromText(*record);
    const QJsonValue retryAt = pendingUnlock_->value(QStringLiteral("retry_at"));
    const qint64 now = client_ ? client_->clock().nowMs() : QDateTime::currentMSecsSinceEpoch();
    retryAtMs_ = retryAt.isDouble() ? qint64(retryAt.toDouble())
                                    : now + std::chrono::milliseconds(unlockRetryInterval).count();
    setUnlockState(EscrowUnlockState::waiting);
}

QCoro::Task<void> KeyEscrowService::sendUnlockRequest() {
    if (unlockInProgress_ || !isCurrent()) {
        co_return;
    }
    const std::weak_ptr<int> alive = lifetime_;
    unlockInProgress_ = true;
    bool sendFailed = false;
    try {
        co_await loadPendingUnlock();
        if (alive.expired()) {
            co_return;
        }
        const qint64 now = client_ ? client_->clock().nowMs() : 0;
        const bool stop = disposed_ || !client_ || !needsUnlock() ||
                          (pendingUnlock_ && pendingUnlock_->contains(QStringLiteral("answer"))) ||
                          (retryAtMs_ && *retryAtMs_ > now);
        if (!stop) {
            const std::optional<CompanyKeyPublication> publication =
                companyKeyPublication(*client_);
            if (!pendingUnlock_) {
                const PkKeyPair pair = generatePkKeyPair();
                const QString requestId = newUuid();
                const QJsonObject escrow =
                    client_->accountData().value(escrowType::keyEscrow).content;
                QString deviceName = deviceId_;
                if (Encryption *encryption = dynamic_cast<Encryption *>(client_->encryption())) {
                    const auto list = encryption->userDeviceKeys().constFind(userId_);
                    if (list != encryption->userDeviceKeys().constEnd()) {
                        if (const std::shared_ptr<DeviceKeys> own =
                                list->deviceKeys.value(deviceId_)) {
                            deviceName = deviceDisplayNameOf(*own).value_or(deviceId_);
                        }
                    }
                }
                const QJsonObject request{{QStringLiteral("request_id"), requestId},
                                          {QStringLiteral("device_id"), deviceId_},
                                          {QStringLiteral("device_name"), deviceName},
                                          {QStringLiteral("ephemeral"), pair.publicKey},
                                          {QStringLiteral("escrow"), escrow}};
                pendingUnlock_ =
                    QJsonObject{{QStringLiteral("private_key"), pair.privateKey},
                                {QStringLiteral("public_key"), pair.publicKey},
                                {QStringLiteral("holder"), publication->holder},
                                {QStringLiteral("company_key"), publication->publicKey},
                                {QStringLiteral("key_id"), escrow.value(QStringLiteral("key_id"))},
                                {QStringLiteral("request"), request}};
                pendingRequestId_ = requestId;
            }
            retryAtMs_ = now + std::chrono::milliseconds(unlockRetryInterval).count();
            pendingUnlock_->insert(QStringLiteral("retry_at"), double(*retryAtMs_));
            const QString requestId = *pendingRequestId_;
            const QJsonObject record = *pendingUnlock_;
            const std::shared_ptr<CredentialStore> credentials = credentials_;
            co_await credentials->write(unlockRecordEntry(requestId), compactJsonText(record));
            if (alive.expired()) {
                co_return;
            }
            co_await credentials->write(pendingUnlockEntry(), requestId);
            if (alive.expired()) {
                co_return;
            }
            if (isCurrent()) {
                setUnlockState(EscrowUnlockState::waiting);
                const QString holder = record.value(QStringLiteral("holder")).toString();
                QMap<QString, QMap<QString, QJsonObject>> messages;
                messages[holder][QStringLiteral("*")] =
                    record.value(QStringLiteral("request")).toObject();
                const QString txnId = newUuid();
                co_await client_->sendToDevice(escrowType::unlockRequest, txnId,
                                               std::move(messages));
                if (alive.expired()) {
                    co_return;
                }
            }
        }
    } catch (...) {
        if (alive.expired()) {
            co_return;
        }
        logWarning(QStringLiteral("Key escrow request could not be sent"),
                   std::current_exception());
        sendFailed = true;
    }
    if (sendFailed && !disposed_) {
        co_await endUnlock(EscrowUnlockState::failed);
        if (alive.expired()) {
            co_return;
        }
    }
    unlockInProgress_ = false;
    scheduleUnlockRetry();
}

void KeyEscrowService::scheduleUnlockRetry() {
    unlockRetryTimer_.reset();
    if (!isCurrent() || !needsUnlock() || !retryAtMs_) {
        return;
    }
    const qint64 wait = std::max<qint64>(0, *retryAtMs_ - client_->clock().nowMs());
    const QPointer<KeyEscrowService> self(this);
    unlockRetryTimer_ = client_->clock().callAfter(std::chrono::milliseconds(wait), [self] {
        if (!self) {
            return;
        }
        self->unlockRetryTimer_.reset();
        runDetached(self->refresh());
    });
}

QCoro::Task<void> KeyEscrowService::endUnlock(EscrowUnlockState state) {
    const std::weak_ptr<int> alive = lifetime_;
    const std::optional<QString> requestId = pendingRequestId_;
    pendingUnlock_.reset();
    pendingRequestId_.reset();
    retryAtMs_ =
        state == EscrowUnlockState::restored
            ? std::nullopt
            : std::optional<qint64>((client_ ? client_->clock().nowMs() : 0) +
                                    std::chrono::milliseconds(unlockRetryInterval).count());
    unlockState_ = state;
    if (const std::shared_ptr<CredentialStore> credentials = credentials_) {
        if (requestId) {
            co_await credentials->remove(unlockRecordEntry(*requestId));
            if (alive.expired()) {
                co_return;
            }
        }
        co_await credentials->remove(pendingUnlockEntry());
        if (alive.expired()) {
            co_return;
        }
    }
    scheduleUnlockRetry();
    emit changed();
}

QCoro::Task<void> KeyEscrowService::acceptUnlockAnswer(BasicEventWithSender event) {
    const std::weak_ptr<int> alive = lifetime_;
    co_await loadPendingUnlock();
    if (alive.expired()) {
        co_return;
    }
    if (runningAnswer_ && !runningAnswer_->done()) {
        const std::shared_ptr<SharedOperation> running = runningAnswer_;
        try {
            co_await running->wait();
        } catch (...) {
        }
        if (alive.expired()) {
            co_return;
        }
    }
    if (disposed_ || !pendingUnlock_ ||
        event.content.value(QStringLiteral("request_id")).toString() != pendingRequestId_ ||
        event.sender != pendingUnlock_->value(QStringLiteral("holder")).toString()) {
        co_return;
    }
    if (event.content.value(QStringLiteral("declined")).toBool()) {
        co_await endUnlock(EscrowUnlockState::declined);
        co_return;
    }
    if (!hasEscrowCiphertext(event.content)) {
        co_return;
    }
    pendingUnlock_->insert(QStringLiteral("answer"), event.content);
    const QJsonObject record = *pendingUnlock_;
    const QString requestId = *pendingRequestId_;
    const std::shared_ptr<CredentialStore> credentials = credentials_;
    co_await credentials->write(unlockRecordEntry(requestId), compactJsonText(record));
    if (alive.expired()) {
        co_return;
    }
    co_await processUnlockAnswer();
}

QCoro::Task<void> KeyEscrowService::processUnlockAnswer() {
    if (!runningAnswer_ || runningAnswer_->done()) {
        runningAnswer_ = SharedOperation::start(runUnlockAnswer());
    }
    const std::shared_ptr<SharedOperation> running = runningAnswer_;
    co_await running->wait();
}

QCoro::Task<void> KeyEscrowService::runUnlockAnswer() {
    const std::weak_ptr<int> alive = lifetime_;
    if (disposed_ || !pendingUnlock_ || !client_) {
        co_return;
    }
    const std::optional<CompanyKeyPublication> publication = companyKeyPublication(*client_);
    const std::optional<QString> keyId = defaultKeyId();
    if (!publication || !keyId) {
        co_return;
    }
    const QJsonObject record = *pendingUnlock_;
    if (publication->publicKey != record.value(QStringLiteral("company_key")).toString() ||
        publication->holder != record.value(QStringLiteral("holder")).toString() ||
        *keyId != record.value(QStringLiteral("key_id")).toString()) {
        co_await endUnlock(EscrowUnlockState::failed);
        co_return;
    }
    if (coordinator_ && coordinator_->stateOf(accountKey_) == CryptoIdentityState::ready) {
        co_await endUnlock(EscrowUnlockState::restored);
        co_return;
    }
    if (!record.contains(QStringLiteral("answer"))) {
        co_return;
    }
    bool restored = false;
    try {
        const QJsonObject answer = record.value(QStringLiteral("answer")).toObject();
        const QJsonObject plain = jsonObjectFromText(pkDecryptWithPrivateKey(
            record.value(QStringLiteral("private_key")).toString(), encryptedPart(answer)));
        const QJsonValue recoveryKey = plain.value(QStringLiteral("recovery_key"));
        if (plain.value(QStringLiteral("request_id")).toString() != pendingRequestId_ ||
            plain.value(QStringLiteral("user_id")).toString() != userId_ ||
            plain.value(QStringLiteral("key_id")).toString() !=
                record.value(QStringLiteral("key_id")).toString() ||
            !recoveryKey.isString()) {
            throw CryptoIdentityStateError(QStringLiteral("Key escrow answer does not match"));
        }
        setUnlockState(EscrowUnlockState::restoring);
        if (!coordinator_) {
            throw EscrowStopped();
        }
        const QString keyText = recoveryKey.toString();
        const std::shared_ptr<EscrowClient> escrowClient = escrowClient_;
        co_await coordinator_->runJobWithRecoveryKey(*client_, keyText, escrowClient);
        restored = true;
    } catch (...) {
        if (alive.expired()) {
            co_return;
        }
        logWarning(QStringLiteral("Key escrow answer could not be applied"),
                   std::current_exception());
    }
    if (alive.expired() || disposed_) {
        co_return;
    }
    co_await endUnlock(restored ? EscrowUnlockState::restored : EscrowUnlockState::failed);
}

QCoro::Task<void> KeyEscrowService::processRequestQueue() {
    if (disposed_ || requestQueue_.isEmpty()) {
        co_return;
    }
    if (!runningQueue_ || runningQueue_->done()) {
        runningQueue_ = SharedOperation::start(runRequestQueue());
    }
    const std::shared_ptr<SharedOperation> running = runningQueue_;
    co_await running->wait();
}

QCoro::Task<void> KeyEscrowService::runRequestQueue() {
    const std::weak_ptr<int> alive = lifetime_;
    try {
        const bool owner = co_await isOwner();
        if (alive.expired()) {
            co_return;
        }
        if (!owner) {
            requestQueue_.clear();
            co_return;
        }
        const std::optional<QString> privateKey = co_await companyPrivateKey();
        if (alive.expired()) {
            co_return;
        }
        if (privateKey) {
            while (!requestQueue_.isEmpty() && isCurrent()) {
                const BasicEventWithSender request = requestQueue_.first();
                bool finished = true;
                try {
                    finished = co_await answerUnlockRequest(request, *privateKey);
                } catch (...) {
                    if (alive.expired()) {
                        co_return;
                    }
                    logWarning(rejectedText, std::current_exception());
                }
                if (alive.expired()) {
                    co_return;
                }
                if (!finished) {
                    break;
                }
                if (!requestQueue_.isEmpty() && requestQueue_.first().sender == request.sender &&
                    requestQueue_.first().content == request.content) {
                    requestQueue_.removeFirst();
                }
            }
        }
    } catch (...) {
        if (alive.expired()) {
            co_return;
        }
        logWarning(rejectedText, std::current_exception());
    }
    if (!requestQueue_.isEmpty()) {
        scheduleRetry();
    }
}

QCoro::Task<bool> KeyEscrowService::answerUnlockRequest(BasicEventWithSender request,
                                                        QString privateKey) {
    const std::weak_ptr<int> alive = lifetime_;
    if (!client_) {
        co_return true;
    }
    const QJsonObject content = request.content;
    const QJsonValue escrowValue = content.value(QStringLiteral("escrow"));
    const std::optional<CompanyKeyPublication> publication = companyKeyPublication(*client_);
    const QString deviceId = content.value(QStringLiteral("device_id")).toString();
    const QString ephemeral = content.value(QStringLiteral("ephemeral")).toString();
    const QJsonObject escrow = escrowValue.toObject();
    if (!escrowValue.isObject() || !publication ||
        escrow.value(QStringLiteral("company_key")).toString() != publication->publicKey ||
        pkPublicKeyFromPrivateKey(privateKey) != publication->publicKey ||
        publication->holder != userId_ || !isValidCompanyPublicKey(ephemeral) ||
        deviceId.isEmpty()) {
        Logger::instance().warning(rejectedText, request.sender);
        co_return true;
    }
    const QJsonObject plain =
        jsonObjectFromText(pkDecryptWithPrivateKey(privateKey, encryptedPart(escrow)));
    const QJsonValue recoveryKey = plain.value(QStringLiteral("recovery_key"));
    const QString keyId = escrow.value(QStringLiteral("key_id")).toString();
    if (plain.value(QStringLiteral("user_id")).toString() != request.sender ||
        plain.value(QStringLiteral("key_id")).toString() != keyId || !recoveryKey.isString()) {
        Logger::instance().warning(mismatchText, request.sender);
        co_return true;
    }
    // The request names its device itself: the answer goes only to a device the server
    // lists for the sender right now, and never to one this device blocked.
    QMap<QString, QStringList> query;
    query.insert(request.sender, QStringList());
    const KeysQueryResponse listed = co_await client_->queryKeys(query);
    if (alive.expired() || !isCurrent()) {
        co_return true;
    }
    const bool deviceListed =
        listed.deviceKeys && listed.deviceKeys->value(request.sender).contains(deviceId);
    bool blocked = false;
    if (Encryption *encryption = dynamic_cast<Encryption *>(client_->encryption())) {
        const auto list = encryption->userDeviceKeys().constFind(request.sender);
        if (list != encryption->userDeviceKeys().constEnd()) {
            if (const std::shared_ptr<DeviceKeys> known = list->deviceKeys.value(deviceId)) {
                blocked = known->isBlocked();
            }
        }
    }
    if (!deviceListed || blocked) {
        Logger::instance().warning(rejectedText, request.sender);
        co_return true;
    }
    if (disposed_ || !isCurrent() || companyKeyPublication(*client_) != publication) {
        co_return true;
    }
    const QString requestId = content.value(QStringLiteral("request_id")).toString();
    const QJsonObject answerPlain{{QStringLiteral("request_id"), requestId},
                                  {QStringLiteral("user_id"), request.sender},
                                  {QStringLiteral("key_id"), keyId},
                                  {QStringLiteral("recovery_key"), recoveryKey.toString()}};
    QJsonObject answer = pkEncryptToPublicKey(ephemeral, compactJsonText(answerPlain));
    answer.insert(QStringLiteral("request_id"), requestId);
    QMap<QString, QMap<QString, QJsonObject>> messages;
    messages[request.sender][deviceId] = answer;
    const QString txnId = newUuid();
    try {
        co_await client_->sendToDevice(escrowType::unlockAnswer, txnId, std::move(messages));
    } catch (...) {
        if (!alive.expired()) {
            logWarning(QStringLiteral("Key escrow answer could not be sent"),
                       std::current_exception());
        }
        co_return false;
    }
    if (alive.expired()) {
        co_return true;
    }
    if (!disposed_ && noticeCallback_) {
        const QJsonValue name = content.value(QStringLiteral("device_name"));
        const NoticeCallback notice = noticeCallback_;
        const QString sender = request.sender;
        const QString deviceName = name.isString() ? name.toString() : deviceId;
        QMetaObject::invokeMethod(
            this,
            [notice, sender, deviceName] {
                try {
                    notice(sender, deviceName);
                } catch (...) {
                    logWarning(noticeFailedText, std::current_exception());
                }
            },
            Qt::QueuedConnection);
    }
    co_return true;
}

KeyEscrowServices::KeyEscrowServices(CryptoIdentityCoordinator &coordinator,
                                     std::shared_ptr<CredentialStore> credentials,
                                     KeyEscrowService::OwnerCheck isOwnerCheck, QObject *parent)
    : QObject(parent)
    , coordinator_(coordinator)
    , credentials_(std::move(credentials))
    , isOwnerCheck_(std::move(isOwnerCheck)) {}

KeyEscrowServices::~KeyEscrowServices() = default;

KeyEscrowService &KeyEscrowServices::of(Client &client) {
    for (auto it = entries_.begin(); it != entries_.end();) {
        it = it->client.isNull() ? entries_.erase(it) : std::next(it);
    }
    std::erase_if(retired_, [](const Entry &entry) { return entry.client.isNull(); });
    auto found = entries_.find(&client);
    if (found != entries_.end() && !found->service->disposed()) {
        return *found->service;
    }
    Entry entry;
    entry.client = &client;
    entry.service = std::make_shared<KeyEscrowService>(
        client, coordinator_, credentials_, coordinator_.makeEscrowClient(client), isOwnerCheck_);
    connect(entry.service.get(), &KeyEscrowService::changed, this, &KeyEscrowServices::changed);
    KeyEscrowService &service = *entry.service;
    entries_.insert(&client, std::move(entry));
    emit changed();
    return service;
}

KeyEscrowService *KeyEscrowServices::find(const Client &client) const {
    const auto found = entries_.constFind(&client);
    return found == entries_.constEnd() || found->client.isNull() ? nullptr : found->service.get();
}

bool KeyEscrowServices::verificationOffered(const Client &client) const {
    return client.encryptionEnabled() &&
           coordinator_.stateOf(cryptoAccountKey(client)) != CryptoIdentityState::ready;
}

void KeyEscrowServices::registerClient(Client &client, KeyEscrowService::NoticeCallback notice) {
    if (!client.isLogged() || !client.encryption() || !client.encryption()->olmAccountReady()) {
        return;
    }
    KeyEscrowService &service = of(client);
    service.setNoticeCallback(std::move(notice));
    service.start();
}

void KeyEscrowServices::dispose(Client &client) {
    const auto found = entries_.find(&client);
    if (found == entries_.end()) {
        return;
    }
    // Out of the registry at once; the object itself is kept until its client goes, as
    // running steps still read it and see it disposed.
    Entry entry = *found;
    entries_.erase(found);
    entry.service->dispose();
    retired_.push_back(std::move(entry));
    emit changed();
}

} // namespace zv
