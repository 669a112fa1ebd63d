#include "company/crypto_identity/crypto_identity_coordinator.h"

#include "api/async.h"
#include "api/clock.h"
#include "api/format_exception.h"
#include "api/key_backup_data.h"
#include "api/logger.h"
#include "api/matrix_exception.h"
#include "client/client.h"
#include "client/credential_store.h"
#include "company/crypto_identity/identity_checks.h"
#include "encryption/bootstrap.h"
#include "encryption/cross_signing.h"
#include "encryption/encryption.h"
#include "encryption/key_manager.h"
#include "encryption/online_key_backup.h"
#include "encryption/outbound_group_sessions.h"
#include "encryption/secret_storage.h"
#include "encryption/secure_random.h"
#include "room/room.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <stdexcept>

namespace zv {

namespace {

const QString escrowRetiredType = QStringLiteral("com.zavivari.escrow_retired");
const QString changeInProgressText = QStringLiteral("Identity change in progress");
const QString setupIncompleteText = QStringLiteral("Identity setup incomplete");
const QString passwordStage = QStringLiteral("m.login.password");
const QString notConnectedText = QStringLiteral("Identity is not connected");

QSet<const Client *> &clientsUnderCreation() {
    static QSet<const Client *> clients;
    return clients;
}

// A job step found the account changed under it; the job stops without a word.
class JobStopped : public std::exception {};

void ensureLive(const CryptoIdentityJob &job) {
    if (!job.isLive()) {
        throw JobStopped();
    }
}

// The server's copy of the account data; none when it has none.
QCoro::Task<std::optional<QJsonObject>> serverAccountData(QPointer<Client> client, QString userId,
                                                          QString type) {
    if (!client) {
        throw JobStopped();
    }
    co_return co_await serverAccountDataOrNone(*client, userId, type);
}

// Ends a bootstrap drive once; a failure after that is only logged.
struct BootstrapDrive {
    bool installedKey = false;
    bool ended = false;
    std::exception_ptr failure;
    std::shared_ptr<OpenSecretStorageKey> key;
    detail::CompletionSignal signal;

    void end(std::exception_ptr error) {
        if (ended) {
            if (error) {
                Logger::instance().error(QStringLiteral("Bootstrap error after completed"),
                                         QStringLiteral("identity creation"));
            }
            return;
        }
        ended = true;
        failure = std::move(error);
        emit signal.completed();
    }
};

// Holds the request while its answer is under way.
QCoro::Task<void> answerUiaRequest(std::shared_ptr<UiaRequest> request,
                                   std::shared_ptr<const UiaAuthData> auth) {
    co_await request->run(std::move(auth));
}

QCoro::Task<void> creationStep(std::shared_ptr<BootstrapDrive> drive,
                               std::shared_ptr<Bootstrap> bootstrap, BootstrapState state) {
    try {
        switch (state) {
        case BootstrapState::loading:
            break;
        case BootstrapState::askSetupCrossSigning:
            co_await bootstrap->setupCrossSigning(true, true, true);
            break;
        case BootstrapState::askWipeOnlineKeyBackup:
            bootstrap->wipeOnlineKeyBackup(true);
            break;
        case BootstrapState::askSetupOnlineKeyBackup:
            co_await bootstrap->setupOnlineKeyBackup(true);
            break;
        case BootstrapState::done:
            drive->end(nullptr);
            break;
        default:
            throw CryptoIdentityStateError(setupIncompleteText);
        }
    } catch (...) {
        drive->end(std::make_exception_ptr(CryptoIdentityStateError(setupIncompleteText)));
    }
}

} // namespace

QString cryptoAccountKey(const Client &client) {
    return client.clientName() + QLatin1Char('|') + client.userID().value_or(QString());
}

QString cryptoCreationStorageKey(const QString &accountKey) {
    return QStringLiteral("crypto_creation_") + accountKey;
}

bool isUnderIdentityCreation(const Client &client) {
    return clientsUnderCreation().contains(&client);
}

namespace {

QCoro::Task<void> executeIfAlive(QPointer<CryptoIdentityCoordinator> coordinator,
                                 std::shared_ptr<CryptoIdentityJob> job) {
    if (coordinator) {
        co_await coordinator->executeJob(std::move(job));
    }
}

// Opens the secrets under the key on this device and signs the device with the identity.
QCoro::Task<void> unlockAndSelfSign(Client &client, QString keyText) {
    Encryption &encryption = encryptionOf(client);
    const std::weak_ptr<int> alive = encryption.lifetime();
    const std::shared_ptr<OpenSecretStorageKey> opened = encryption.ssss().open();
    OpenSecretStorageKey::UnlockArgs args;
    args.keyOrPassphrase = keyText;
    args.postUnlock = false;
    co_await opened->unlock(std::move(args));
    if (alive.expired()) {
        throw JobStopped();
    }
    co_await opened->cacheAll();
    if (alive.expired()) {
        throw JobStopped();
    }
    co_await encryption.crossSigning().selfSign(*opened);
}

} // namespace

InvalidRecoveryKeyError::InvalidRecoveryKeyError()
    : Exception(QStringLiteral("This key does not unlock the current identity")) {}

bool CryptoIdentityJob::isCurrent() const {
    return client && client->isLogged() && client->userID() == userId;
}

CryptoIdentityCoordinator::CryptoIdentityCoordinator(std::shared_ptr<CredentialStore> credentials,
                                                     EscrowClientFactory makeEscrowClient,
                                                     QObject *parent)
    : QObject(parent)
    , credentials_(std::move(credentials))
    , makeEscrowClient_(std::move(makeEscrowClient)) {}

CryptoIdentityCoordinator::~CryptoIdentityCoordinator() {
    for (const std::shared_ptr<CryptoIdentityJob> &job : std::as_const(jobs_)) {
        job->cancelled = true;
        job->retryTimer.reset();
    }
}

std::chrono::seconds CryptoIdentityCoordinator::retryDelay(int attempts) {
    const int n = std::clamp(attempts, 0, 6);
    return std::chrono::seconds(5 * (1 << n));
}

CryptoIdentityState CryptoIdentityCoordinator::stateOf(const QString &accountKey) const {
    return states_.value(accountKey, CryptoIdentityState::checking);
}

void CryptoIdentityCoordinator::setJobState(CryptoIdentityJob &job, CryptoIdentityState state) {
    if (!job.isLive()) {
        return;
    }
    const CryptoIdentityState before = stateOf(job.accountKey);
    states_.insert(job.accountKey, state);
    if (before != state) {
        emit stateChanged(job.accountKey);
    }
}

QCoro::Task<void> CryptoIdentityCoordinator::ensureCryptoIdentity(Client &client) {
    if (!client.isLogged() || !client.userID() || !client.encryption() ||
        !client.encryption()->olmAccountReady()) {
        co_return;
    }
    std::shared_ptr<EscrowClient> escrow = makeEscrowClient_ ? makeEscrowClient_(client) : nullptr;
    const QPointer<CryptoIdentityCoordinator> self(this);
    Body body = [self](std::shared_ptr<CryptoIdentityJob> job) {
        return executeIfAlive(self, std::move(job));
    };
    co_await runJob(client, std::move(escrow), std::move(body), true);
}

QCoro::Task<void> CryptoIdentityCoordinator::runJob(Client &client,
                                                    std::shared_ptr<EscrowClient> escrowClient,
                                                    Body body, bool automatic) {
    if (!client.isLogged() || !client.userID()) {
        co_return;
    }
    const QString accountKey = cryptoAccountKey(client);
    const QString deviceId = client.deviceID().value_or(QString());
    std::shared_ptr<CryptoIdentityJob> existing = jobs_.value(accountKey);
    if (existing && existing->deviceId != deviceId) {
        existing->cancelled = true;
        existing->retryTimer.reset();
    }
    if (existing && existing->operation && !existing->operation->done()) {
        const std::shared_ptr<SharedOperation> running = existing->operation;
        if (automatic && !existing->cancelled) {
            if (existing->operationAutomatic) {
                co_await running->wait();
                co_return;
            }
            try {
                co_await running->wait();
            } catch (...) {
            }
            co_return;
        }
        const QPointer<CryptoIdentityCoordinator> self(this);
        const QPointer<Client> weakClient(&client);
        try {
            co_await running->wait();
        } catch (...) {
        }
        if (!self || !weakClient) {
            co_return;
        }
        co_await self->runJob(*weakClient, std::move(escrowClient), std::move(body), automatic);
        co_return;
    }
    if (existing && existing->cancelled) {
        jobs_.remove(accountKey);
        existing.reset();
    }
    std::shared_ptr<CryptoIdentityJob> job = existing;
    if (!job) {
        job = std::make_shared<CryptoIdentityJob>();
        job->client = &client;
        job->userId = *client.userID();
        job->accountKey = accountKey;
        job->deviceId = deviceId;
        job->escrowClient = std::move(escrowClient);
        jobs_.insert(accountKey, job);
    }
    job->retryTimer.reset();
    job->automatic = automatic;
    job->operationAutomatic = automatic;
    job->operation = SharedOperation::start(runOnce(job, std::move(body)));
    const std::shared_ptr<SharedOperation> operation = job->operation;
    if (automatic) {
        // An automatic run's failure ends in the run itself.
        try {
            co_await operation->wait();
        } catch (...) {
        }
        co_return;
    }
    co_await operation->wait();
}

QCoro::Task<void> CryptoIdentityCoordinator::runOnce(std::shared_ptr<CryptoIdentityJob> job,
                                                     Body body) {
    const QPointer<CryptoIdentityCoordinator> self(this);
    std::exception_ptr failure;
    try {
        co_await body(job);
    } catch (const JobStopped &) {
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    if (!failure) {
        job->attempts = 0;
        co_return;
    }
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception &e) {
        Logger::instance().warning(QStringLiteral("Crypto identity job failed"), e);
    } catch (...) {
    }
    if (job->isLive()) {
        if (self->stateOf(job->accountKey) != CryptoIdentityState::locked) {
            self->setJobState(*job, CryptoIdentityState::retrying);
        }
        self->scheduleRetry(job);
    }
    if (!job->automatic) {
        std::rethrow_exception(failure);
    }
}

void CryptoIdentityCoordinator::scheduleRetry(const std::shared_ptr<CryptoIdentityJob> &job) {
    const std::chrono::seconds delay = retryDelay(job->attempts);
    job->attempts += 1;
    if (!(job->automatic || job->recoveryKey || job->checkHistoryBackup || job->reuploadRoomKeys) ||
        !job->client) {
        return;
    }
    const QPointer<CryptoIdentityCoordinator> self(this);
    const std::weak_ptr<CryptoIdentityJob> weakJob = job;
    job->retryTimer = job->client->clock().callAfter(delay, [self, weakJob] {
        const std::shared_ptr<CryptoIdentityJob> current = weakJob.lock();
        if (!self || !current || !current->isLive()) {
            return;
        }
        current->retryTimer.reset();
        const std::shared_ptr<EscrowClient> escrow = current->escrowClient;
        const QPointer<CryptoIdentityCoordinator> coordinator = self;
        Body body = [coordinator](std::shared_ptr<CryptoIdentityJob> j) {
            return executeIfAlive(coordinator, std::move(j));
        };
        runDetached(self->runJob(*current->client, escrow, std::move(body), true));
    });
}

void CryptoIdentityCoordinator::forget(const QString &accountKey) {
    if (const std::shared_ptr<CryptoIdentityJob> job = jobs_.value(accountKey)) {
        job->cancelled = true;
        job->retryTimer.reset();
    }
    recoveryKeys_.remove(accountKey);
    if (states_.remove(accountKey) > 0) {
        emit stateChanged(accountKey);
    }
}

QCoro::Task<void> CryptoIdentityCoordinator::rememberKey(std::shared_ptr<CryptoIdentityJob> job,
                                                         QString keyText) {
    recoveryKeys_.insert(job->accountKey, keyText);
    const std::shared_ptr<CredentialStore> credentials = credentials_;
    if (credentials) {
        co_await credentials->write(recoveryKeyStorageKey(job->userId), keyText);
    }
}

QCoro::Task<std::optional<QString>>
CryptoIdentityCoordinator::readStoredRecoveryKey(std::shared_ptr<CryptoIdentityJob> job) {
    const std::shared_ptr<CredentialStore> credentials = credentials_;
    if (!credentials) {
        co_return std::nullopt;
    }
    try {
        co_return co_await credentials->read(recoveryKeyStorageKey(job->userId));
    } catch (const std::exception &e) {
        Logger::instance().warning(QStringLiteral("Unable to read the stored recovery key"), e);
    }
    co_return std::nullopt;
}

QCoro::Task<void> CryptoIdentityCoordinator::useRecoveryKey(std::shared_ptr<CryptoIdentityJob> job,
                                                            QString keyText) {
    job->recoveryKey = keyText;
    job->connectWithKey = true;
    job->reuploadRoomKeys = true;
    job->checkHistoryBackup = true;
    co_await rememberKey(job, keyText);
    ensureLive(*job);
    const IdentityCheck check = co_await checkIdentity(*job->client);
    ensureLive(*job);
    if (!check.connected) {
        // Connects the existing identity: its storage, keys and backup are kept.
        const CryptoIdentitySetup keepAll;
        co_await initCryptoIdentity(*job->client, keyText, keepAll);
        ensureLive(*job);
    }
    co_await unlockAndSelfSign(*job->client, keyText);
    ensureLive(*job);
    job->connectWithKey = false;
}

QCoro::Task<std::optional<QString>>
CryptoIdentityCoordinator::rememberedRecoveryKey(Client &client) {
    const QPointer<Client> weak(&client);
    const QPointer<CryptoIdentityCoordinator> self(this);
    QStringList candidates;
    if (const QString remembered = recoveryKeys_.value(cryptoAccountKey(client));
        !remembered.isEmpty()) {
        candidates.append(remembered);
    }
    if (credentials_ && client.userID()) {
        const std::shared_ptr<CredentialStore> credentials = credentials_;
        const std::optional<QString> stored =
            co_await credentials->read(recoveryKeyStorageKey(*client.userID()));
        if (stored && !stored->isEmpty()) {
            candidates.append(*stored);
        }
    }
    for (const QString &candidate : std::as_const(candidates)) {
        if (!weak || !self) {
            co_return std::nullopt;
        }
        const bool opens = co_await unlockWithKey(*weak, candidate);
        if (opens) {
            co_return candidate;
        }
    }
    co_return std::nullopt;
}

QCoro::Task<void> CryptoIdentityCoordinator::runOwnJob(
    Client &client,
    std::function<QCoro::Task<void>(CryptoIdentityCoordinator &,
                                    std::shared_ptr<CryptoIdentityJob>)>
        step,
    std::shared_ptr<EscrowClient> escrowClient) {
    std::shared_ptr<EscrowClient> escrow = escrowClient        ? std::move(escrowClient)
                                           : makeEscrowClient_ ? makeEscrowClient_(client)
                                                               : nullptr;
    const QPointer<CryptoIdentityCoordinator> self(this);
    Body body = [self, step](std::shared_ptr<CryptoIdentityJob> job) -> QCoro::Task<void> {
        if (!self) {
            throw JobStopped();
        }
        return step(*self, std::move(job));
    };
    co_await runJob(client, std::move(escrow), std::move(body), false);
}

QCoro::Task<void>
CryptoIdentityCoordinator::runJobWithRecoveryKey(Client &client, QString keyText,
                                                 std::shared_ptr<EscrowClient> escrowClient) {
    return runOwnJob(
        client,
        [keyText](CryptoIdentityCoordinator &coordinator, std::shared_ptr<CryptoIdentityJob> job) {
            return coordinator.keyJob(std::move(job), keyText);
        },
        std::move(escrowClient));
}

QCoro::Task<void> CryptoIdentityCoordinator::runJobAfterVerification(Client &client) {
    return runOwnJob(
        client, [](CryptoIdentityCoordinator &coordinator, std::shared_ptr<CryptoIdentityJob> job) {
            return coordinator.afterVerificationJob(std::move(job));
        });
}

QCoro::Task<void> CryptoIdentityCoordinator::startOver(Client &client) {
    return runOwnJob(
        client, [](CryptoIdentityCoordinator &coordinator, std::shared_ptr<CryptoIdentityJob> job) {
            return coordinator.startOverJob(std::move(job));
        });
}

void CryptoIdentityCoordinator::failUnlessReady(const CryptoIdentityJob &job) const {
    if (job.isLive() && stateOf(job.accountKey) != CryptoIdentityState::ready) {
        throw CryptoIdentityStateError(notConnectedText);
    }
}

QCoro::Task<void> CryptoIdentityCoordinator::keyJob(std::shared_ptr<CryptoIdentityJob> job,
                                                    QString keyText) {
    const QPointer<CryptoIdentityCoordinator> self(this);
    ensureLive(*job);
    const bool opens = co_await unlockWithKey(*job->client, keyText);
    ensureLive(*job);
    if (!opens) {
        throw InvalidRecoveryKeyError();
    }
    if (!self) {
        throw JobStopped();
    }
    co_await self->useRecoveryKey(job, keyText);
    if (!self) {
        throw JobStopped();
    }
    co_await self->executeJob(job);
    if (!self) {
        throw JobStopped();
    }
    self->failUnlessReady(*job);
}

QCoro::Task<void>
CryptoIdentityCoordinator::afterVerificationJob(std::shared_ptr<CryptoIdentityJob> job) {
    const QPointer<CryptoIdentityCoordinator> self(this);
    ensureLive(*job);
    co_await awaitDeviceSecrets(job);
    ensureLive(*job);
    if (!self) {
        throw JobStopped();
    }
    job->reuploadRoomKeys = true;
    job->checkHistoryBackup = true;
    co_await self->executeJob(job);
    if (!self) {
        throw JobStopped();
    }
    self->failUnlessReady(*job);
}

QCoro::Task<void>
CryptoIdentityCoordinator::awaitDeviceSecrets(std::shared_ptr<CryptoIdentityJob> job) {
    const std::shared_ptr<Clock> clock = job->client->sharedClock();
    const QDateTime deadline = clock->now().addMSecs(
        std::chrono::duration_cast<std::chrono::milliseconds>(deviceSecretsTimeout).count());
    QDateTime nextRequest = QDateTime::fromMSecsSinceEpoch(0);
    while (clock->now() < deadline && job->isCurrent()) {
        Encryption &encryption = encryptionOf(*job->client);
        const std::weak_ptr<int> alive = encryption.lifetime();
        const bool cached = co_await encryption.crossSigning().isCached();
        if (alive.expired()) {
            throw JobStopped();
        }
        bool usable = false;
        if (cached) {
            usable = co_await encryption.onlineKeyBackup().isBackupUsable();
            if (alive.expired()) {
                throw JobStopped();
            }
        }
        if (cached && usable) {
            const DeviceKeysList list = encryption.userDeviceKeys().value(job->userId);
            const std::shared_ptr<DeviceKeys> device = list.deviceKeys.value(job->deviceId);
            std::shared_ptr<CrossSigningKey> master;
            for (const std::shared_ptr<CrossSigningKey> &key : list.crossSigningKeys) {
                if (key->usage.contains(QStringLiteral("master"))) {
                    master = key;
                }
            }
            if (!device || !master || !master->isVerified()) {
                throw CryptoIdentityStateError(QStringLiteral("Verification incomplete"));
            }
            const QList<std::shared_ptr<SignableKey>> keys{device};
            co_await encryption.crossSigning().sign(keys);
            co_return;
        }
        if (clock->now() > nextRequest) {
            co_await encryption.ssss().maybeRequestAll();
            if (alive.expired()) {
                throw JobStopped();
            }
            nextRequest = clock->now().addMSecs(
                std::chrono::duration_cast<std::chrono::milliseconds>(deviceSecretsRequestInterval)
                    .count());
        }
        co_await clock->sleep(deviceSecretsPollInterval);
    }
    throw CryptoIdentityStateError(QStringLiteral("Device secrets unavailable"));
}

QCoro::Task<void> CryptoIdentityCoordinator::startOverJob(std::shared_ptr<CryptoIdentityJob> job) {
    const QPointer<CryptoIdentityCoordinator> self(this);
    ensureLive(*job);
    setJobState(*job, CryptoIdentityState::checking);
    co_await prepare(job);
    ensureLive(*job);
    const IdentityCheck check = co_await checkIdentity(*job->client);
    ensureLive(*job);
    if (!self) {
        throw JobStopped();
    }
    const CreateOptions fresh;
    if (co_await self->createOrRestoreIdentity(job, check, fresh)) {
        if (!self) {
            throw JobStopped();
        }
        co_await self->finishJob(job);
    }
}

namespace {

// Ends with the client's next sync update, after the limit on the client's clock, or when the
// client goes; never fails.
QCoro::Task<void> waitForSyncUpdate(Client &client, std::chrono::milliseconds limit) {
    if (client.onSync.closedBy()) {
        co_return;
    }
    detail::CompletionSignal signal;
    bool ended = false;
    const auto end = [&] {
        if (!ended) {
            ended = true;
            emit signal.completed();
        }
    };
    auto updates = client.onSync.listen(&signal, [&](const SyncUpdate &) { end(); });
    auto closing = client.onSync.onClose([&](const std::exception_ptr &) { end(); });
    auto timer = client.clock().callAfter(limit, end);
    co_await qCoro(&signal, &detail::CompletionSignal::completed);
}

} // namespace

QCoro::Task<void> CryptoIdentityCoordinator::prepare(std::shared_ptr<CryptoIdentityJob> job) {
    ensureLive(*job);
    const QPointer<Client> client = job->client;
    if (!client->prevBatch()) {
        co_await client->waitForSyncRound();
        ensureLive(*job);
    }
    if (!job->prepared) {
        // The first run lets one more sync land, so that the identity's account data and
        // keys it brings are seen; a quiet server holds the job up no longer than the limit.
        job->waitingForSyncUpdate = true;
        co_await waitForSyncUpdate(*client, firstSyncUpdateTimeout);
        job->waitingForSyncUpdate = false;
        ensureLive(*job);
    }
    if (const std::shared_ptr<SharedOperation> loads = client->startupLoads()) {
        co_await loads->wait();
        ensureLive(*job);
    }
    job->prepared = true;
    const QJsonValue retiredAt =
        client->accountData().value(escrowRetiredType).content.value(QStringLiteral("retired_at"));
    if (retiredAt.isString()) {
        co_await rotateRoomSessionsOnce(job, retiredAt.toString());
    }
}

QCoro::Task<void>
CryptoIdentityCoordinator::rotateRoomSessionsOnce(std::shared_ptr<CryptoIdentityJob> job,
                                                  QString retiredAt) {
    if (job->lastRetiredAt == retiredAt) {
        co_return;
    }
    ensureLive(*job);
    Encryption &encryption = encryptionOf(*job->client);
    QStringList encrypted;
    for (const std::shared_ptr<Room> &room : job->client->rooms) {
        if (room->encryptionAlgorithm()) {
            encrypted.append(room->id());
        }
    }
    for (const QString &roomId : std::as_const(encrypted)) {
        OutboundGroupSessions &sessions = encryption.outboundGroupSessions();
        co_await sessions.loadOutboundGroupSession(roomId);
        ensureLive(*job);
        co_await encryptionOf(*job->client)
            .outboundGroupSessions()
            .reviewOutboundGroupSession(roomId, true, false);
        ensureLive(*job);
    }
    job->lastRetiredAt = retiredAt;
}

QCoro::Task<void> CryptoIdentityCoordinator::executeJob(std::shared_ptr<CryptoIdentityJob> job) {
    const QPointer<CryptoIdentityCoordinator> self(this);
    ensureLive(*job);
    const std::shared_ptr<Clock> clock = job->client->sharedClock();
    QCoro::Task<void> preparing = prepare(job);
    co_await withTimeout(std::move(preparing), *clock, prepareTimeout,
                         QStringLiteral("Crypto identity preparation timed out"));
    ensureLive(*job);
    if (!self) {
        throw JobStopped();
    }
    if (job->recoveryKey) {
        const QString key = *job->recoveryKey;
        co_await self->rememberKey(job, key);
        ensureLive(*job);
        if (job->connectWithKey) {
            co_await self->useRecoveryKey(job, key);
            ensureLive(*job);
        }
    }
    IdentityCheck check = co_await checkIdentity(*job->client);
    ensureLive(*job);
    const bool resuming = co_await self->loadPendingCreation(job);
    if (resuming) {
        ensureLive(*job);
        CreateOptions resume;
        resume.skipHistoryCheck = true;
        const bool resumed = co_await self->createOrRestoreIdentity(job, check, resume);
        if (resumed) {
            co_await self->finishJob(job);
        }
        co_return;
    }
    ensureLive(*job);
    QStringList candidates;
    if (const QString remembered = self->recoveryKeys_.value(job->accountKey);
        !remembered.isEmpty()) {
        candidates.append(remembered);
    }
    const std::optional<QString> stored = co_await self->readStoredRecoveryKey(job);
    if (stored && !stored->isEmpty()) {
        candidates.append(*stored);
    }
    std::optional<QString> workingKey;
    for (const QString &candidate : std::as_const(candidates)) {
        ensureLive(*job);
        const bool opens = co_await unlockWithKey(*job->client, candidate);
        if (opens) {
            workingKey = candidate;
            break;
        }
    }
    ensureLive(*job);
    if (!self) {
        throw JobStopped();
    }
    if (check.backupSecretExists || check.crossSigningSecretsExist || check.defaultKeyValid) {
        if (workingKey) {
            if (!check.initialized) {
                CreateOptions reuse;
                reuse.key = workingKey;
                co_await self->createOrRestoreIdentity(job, check, reuse);
            } else if (check.connected) {
                co_await unlockAndSelfSign(*job->client, *workingKey);
            } else {
                co_await self->useRecoveryKey(job, *workingKey);
            }
            ensureLive(*job);
            check = co_await checkIdentity(*job->client);
            ensureLive(*job);
        }
        if (!check.connected) {
            self->setJobState(*job, CryptoIdentityState::locked);
            co_return;
        }
        const std::optional<QJsonObject> retired =
            co_await serverAccountData(job->client, job->userId, escrowRetiredType);
        ensureLive(*job);
        const bool escrowRetired =
            retired && retired->value(QStringLiteral("retired_at")).isString();
        if (!escrowRetired) {
            if (isDeviceOnlyIdentityComplete(*job->client)) {
                job->reuploadRoomKeys = true;
                job->retireEscrow = true;
            } else {
                CreateOptions replace;
                replace.force = true;
                const bool replaced = co_await self->createOrRestoreIdentity(job, check, replace);
                if (!replaced) {
                    co_return;
                }
            }
        }
    } else {
        const CreateOptions create;
        const bool created = co_await self->createOrRestoreIdentity(job, check, create);
        if (!created) {
            co_return;
        }
    }
    if (job->isLive() && self) {
        co_await self->finishJob(job);
    }
}

QCoro::Task<void> CryptoIdentityCoordinator::finishJob(std::shared_ptr<CryptoIdentityJob> job) {
    const QPointer<CryptoIdentityCoordinator> self(this);
    ensureLive(*job);
    Encryption &encryption = encryptionOf(*job->client);
    const std::weak_ptr<int> alive = encryption.lifetime();
    if (job->reuploadRoomKeys) {
        co_await encryption.keyManager().markInboundGroupSessionsAsNeedingUpload();
        ensureLive(*job);
        job->reuploadRoomKeys = false;
    }
    if (job->retireEscrow) {
        const QString retiredAt = job->client->clock().now().toUTC().toString(Qt::ISODateWithMs);
        QJsonObject record{{QStringLiteral("retired_at"), retiredAt}};
        // Kept with the retirement: a device resuming an older creation compares it.
        if (const std::optional<QString> keyId = encryption.ssss().defaultKeyId()) {
            record.insert(QStringLiteral("key_id"), *keyId);
        }
        co_await rotateRoomSessionsOnce(job, retiredAt);
        const QString userId = job->userId;
        co_await job->client->setAccountData(userId, escrowRetiredType, record);
        ensureLive(*job);
        job->retireEscrow = false;
    }
    if (job->checkHistoryBackup) {
        co_await checkHistoryBackup(*job->client);
        ensureLive(*job);
        job->checkHistoryBackup = false;
    }
    if (!self) {
        throw JobStopped();
    }
    co_await self->clearPendingCreation(job);
    ensureLive(*job);
    job->recoveryKey.reset();
    self->setJobState(*job, CryptoIdentityState::ready);
}

QCoro::Task<bool>
CryptoIdentityCoordinator::claimIdentityChange(std::shared_ptr<CryptoIdentityJob> job, bool force) {
    ensureLive(*job);
    const std::optional<QJsonObject> found =
        co_await serverAccountData(job->client, job->userId, escrowRetiredType);
    ensureLive(*job);
    const QJsonObject record = found.value_or(QJsonObject());
    const QJsonValue retiredAt = record.value(QStringLiteral("retired_at"));
    if (force && retiredAt.isString()) {
        co_return false;
    }
    const std::shared_ptr<Clock> clock = job->client->sharedClock();
    const QString holder = record.value(QStringLiteral("rotating_by")).toString();
    const QJsonValue expires = record.value(QStringLiteral("expires_at"));
    if (!holder.isEmpty() && holder != job->deviceId && expires.isDouble() &&
        qint64(expires.toDouble()) > clock->nowMs()) {
        throw CryptoIdentityStateError(changeInProgressText);
    }
    // The server already holds this device's lease with time enough left: each write is one
    // more account-data update to every device of the account, and a retry while the company
    // server is unreachable would write one at each attempt.
    if (holder == job->deviceId && expires.isDouble() &&
        qint64(expires.toDouble()) - clock->nowMs() >=
            std::chrono::duration_cast<std::chrono::milliseconds>(leaseRenewalMargin).count()) {
        co_return true;
    }
    QJsonObject lease;
    if (retiredAt.isString()) {
        lease.insert(QStringLiteral("retired_at"), retiredAt);
        // The key id belongs with the retirement it names.
        if (record.value(QStringLiteral("key_id")).isString()) {
            lease.insert(QStringLiteral("key_id"), record.value(QStringLiteral("key_id")));
        }
    }
    lease.insert(QStringLiteral("rotating_by"), job->deviceId);
    const qint64 expiresAt =
        clock->nowMs() +
        std::chrono::duration_cast<std::chrono::milliseconds>(leaseDuration).count();
    lease.insert(QStringLiteral("expires_at"), expiresAt);
    const QString userId = job->userId;
    co_await job->client->setAccountData(userId, escrowRetiredType, lease);
    ensureLive(*job);
    co_await clock->sleep(leaseSettleTime);
    ensureLive(*job);
    const std::optional<QJsonObject> readBack =
        co_await serverAccountData(job->client, job->userId, escrowRetiredType);
    ensureLive(*job);
    if (readBack && readBack->value(QStringLiteral("rotating_by")).toString() == job->deviceId) {
        co_return true;
    }
    throw CryptoIdentityStateError(changeInProgressText);
}

QCoro::Task<bool>
CryptoIdentityCoordinator::loadPendingCreation(std::shared_ptr<CryptoIdentityJob> job) {
    const QPointer<CryptoIdentityCoordinator> self(this);
    if (!job->pendingCreation && credentials_) {
        const std::shared_ptr<CredentialStore> credentials = credentials_;
        const std::optional<QString> text =
            co_await credentials->read(cryptoCreationStorageKey(job->accountKey));
        ensureLive(*job);
        const QJsonObject record = jsonObjectFromText(text.value_or(QString()));
        const QString id = record.value(QStringLiteral("id")).toString();
        const QString key = record.value(QStringLiteral("key")).toString();
        if (!id.isEmpty() && !key.isEmpty()) {
            job->pendingCreation = PendingIdentityCreation{id, key};
        }
    }
    if (!job->pendingCreation) {
        co_return false;
    }
    const std::optional<QJsonObject> retired =
        co_await serverAccountData(job->client, job->userId, escrowRetiredType);
    ensureLive(*job);
    if (retired && retired->value(QStringLiteral("retired_at")).isString() &&
        retired->value(QStringLiteral("key_id")).isString() &&
        retired->value(QStringLiteral("key_id")).toString() != job->pendingCreation->id) {
        // Another device finished a newer reset.
        if (self) {
            co_await self->clearPendingCreation(job);
        }
        co_return false;
    }
    co_return true;
}

QCoro::Task<void>
CryptoIdentityCoordinator::clearPendingCreation(std::shared_ptr<CryptoIdentityJob> job) {
    if (!job->pendingCreation) {
        co_return;
    }
    const std::shared_ptr<CredentialStore> credentials = credentials_;
    if (credentials) {
        co_await credentials->remove(cryptoCreationStorageKey(job->accountKey));
    }
    job->pendingCreation.reset();
}

QCoro::Task<bool>
CryptoIdentityCoordinator::createOrRestoreIdentity(std::shared_ptr<CryptoIdentityJob> job,
                                                   IdentityCheck check, CreateOptions options) {
    const QPointer<CryptoIdentityCoordinator> self(this);
    if (!job->isLive()) {
        co_return false;
    }
    if (!options.key && !co_await claimIdentityChange(job, options.force)) {
        if (self) {
            self->setJobState(*job, CryptoIdentityState::locked);
        }
        co_return false;
    }
    if (!job->isLive()) {
        co_return false;
    }
    if (!options.skipHistoryCheck && !options.key && check.connected && check.backupSecretExists) {
        co_await checkHistoryBackup(*job->client);
        if (!job->isLive()) {
            co_return false;
        }
    }
    const std::shared_ptr<EscrowClient> escrow = job->escrowClient;
    if (!escrow) {
        throw CryptoIdentityStateError(QStringLiteral("UIA unavailable"));
    }
    const QString password = co_await escrow->fetchResetPassword();
    if (!job->isLive() || !self) {
        co_return false;
    }
    if (!options.key && !co_await self->claimIdentityChange(job, options.force)) {
        if (self) {
            self->setJobState(*job, CryptoIdentityState::locked);
        }
        co_return false;
    }
    if (!job->isLive() || !self) {
        co_return false;
    }
    const QString keyText = co_await self->initIdentity(job, options.key, password);
    if (!job->isLive() || !self) {
        co_return false;
    }
    job->recoveryKey = keyText;
    job->reuploadRoomKeys = true;
    job->checkHistoryBackup = true;
    job->retireEscrow = !options.key;
    co_await self->rememberKey(job, keyText);
    if (!job->isLive()) {
        co_return false;
    }
    co_await unlockAndSelfSign(*job->client, keyText);
    co_return job->isLive();
}

QCoro::Task<QString> CryptoIdentityCoordinator::initIdentity(std::shared_ptr<CryptoIdentityJob> job,
                                                             std::optional<QString> key,
                                                             QString password) {
    const QPointer<Client> client = job->client;
    const Client *raw = client.data();
    clientsUnderCreation().insert(raw);
    auto answered = std::make_shared<bool>(false);
    const QString userId = job->userId;
    auto subscription = client->onUiaRequest.listen(
        this, [answered, password, userId](const std::shared_ptr<UiaRequest> &request) {
            if (request->state() != UiaRequestState::waitForUser ||
                request->nextStages().isEmpty()) {
                return;
            }
            if (*answered || request->nextStages().first() != passwordStage) {
                request->cancel();
                return;
            }
            *answered = true;
            auto auth = std::make_shared<UiaPasswordAuth>();
            auth->type = passwordStage;
            auth->session = request->session();
            auth->password = password;
            auth->identifier.user = userId;
            runDetached(answerUiaRequest(request, auth));
        });
    std::exception_ptr failure;
    QString keyText;
    try {
        if (!key) {
            keyText = co_await createIdentity(job);
        } else {
            const IdentityCheck presence = co_await checkIdentity(*client);
            ensureLive(*job);
            Encryption &encryption = encryptionOf(*client);
            CryptoIdentitySetup setup;
            setup.masterKey = !encryption.ssss().isSecret(secretType::masterKey);
            setup.onlineKeyBackup = !presence.backupSecretExists;
            setup.selfSigningKey = !encryption.ssss().isSecret(secretType::selfSigningKey);
            setup.userSigningKey = !encryption.ssss().isSecret(secretType::userSigningKey);
            keyText = co_await initCryptoIdentity(*client, *key, setup);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    subscription.cancel();
    clientsUnderCreation().remove(raw);
    if (failure) {
        std::rethrow_exception(failure);
    }
    co_return keyText;
}

QCoro::Task<QString>
CryptoIdentityCoordinator::createIdentity(std::shared_ptr<CryptoIdentityJob> job) {
    const QPointer<CryptoIdentityCoordinator> self(this);
    co_await loadPendingCreation(job);
    ensureLive(*job);
    Encryption &encryption = encryptionOf(*job->client);
    const std::weak_ptr<int> alive = encryption.lifetime();
    SecretStorage &ssss = encryption.ssss();
    std::shared_ptr<OpenSecretStorageKey> key;
    if (!job->pendingCreation) {
        key = co_await createDeviceOnlySecretStorageKey(encryption);
        ensureLive(*job);
        job->pendingCreation =
            PendingIdentityCreation{key->keyId(), encodeRecoveryKey(*key->privateKey())};
    } else {
        key = ssss.open(job->pendingCreation->id);
        OpenSecretStorageKey::UnlockArgs args;
        args.keyOrPassphrase = job->pendingCreation->key;
        args.postUnlock = false;
        co_await key->unlock(std::move(args));
        ensureLive(*job);
        const IdentityCheck presence = co_await checkIdentity(*job->client);
        ensureLive(*job);
        if (presence.initialized && presence.connected &&
            ssss.defaultKeyId() == job->pendingCreation->id &&
            isDeviceOnlyIdentityComplete(*job->client, job->pendingCreation->id)) {
            co_return job->pendingCreation->key;
        }
    }
    const PendingIdentityCreation pending = *job->pendingCreation;
    if (credentials_) {
        const std::shared_ptr<CredentialStore> credentials = credentials_;
        const QJsonObject record{{QStringLiteral("id"), pending.id},
                                 {QStringLiteral("key"), pending.key}};
        co_await credentials->write(cryptoCreationStorageKey(job->accountKey),
                                    compactJsonText(record));
        ensureLive(*job);
    }
    const QJsonObject defaultKey{{QStringLiteral("key"), pending.id}};
    // A resumed creation finds its key already the default one: no write, no echo to wait for.
    if (job->client->accountData().value(secretStorageDefaultKeyType).content != defaultKey) {
        co_await ssss.setAccountDataAndWait(secretStorageDefaultKeyType, defaultKey);
        ensureLive(*job);
    }
    if (alive.expired()) {
        throw JobStopped();
    }

    auto drive = std::make_shared<BootstrapDrive>();
    drive->key = key;
    const std::weak_ptr<BootstrapDrive> weakDrive = drive;
    const std::shared_ptr<Bootstrap> bootstrap =
        Bootstrap::make(encryption, [weakDrive](Bootstrap &changed) {
            const std::shared_ptr<BootstrapDrive> current = weakDrive.lock();
            if (!current || current->ended) {
                return;
            }
            if (changed.state() == BootstrapState::loading) {
                return;
            }
            if (!current->installedKey) {
                // The new key is this bootstrap's storage; go straight to the new keys.
                current->installedKey = true;
                changed.setNewSsssKey(current->key);
                changed.setState(BootstrapState::askSetupCrossSigning);
                return;
            }
            runDetached(creationStep(current, changed.shared_from_this(), changed.state()));
        });
    if (!drive->ended) {
        co_await qCoro(&drive->signal, &detail::CompletionSignal::completed);
    }
    if (drive->failure) {
        std::rethrow_exception(drive->failure);
    }
    ensureLive(*job);
    if (alive.expired()) {
        throw JobStopped();
    }
    co_await encryption.keyManager().getRoomKeysBackupInfo(false);
    ensureLive(*job);
    co_return pending.key;
}

} // namespace zv
