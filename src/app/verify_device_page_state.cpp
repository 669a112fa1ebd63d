#include "app/verify_device_page_state.h"

#include "api/async.h"
#include "api/logger.h"
#include "app/alert_dialog.h"
#include "app/locked_history_banner.h"
#include "app/run_with_loading_dialog.h"
#include "client/client.h"
#include "company/crypto_identity/crypto_identity_coordinator.h"
#include "company/crypto_identity/key_escrow_service.h"
#include "encryption/encryption.h"

namespace zv {

VerifyDevicePageState::VerifyDevicePageState(Environment environment, QObject *parent)
    : QObject(parent)
    , env_(std::move(environment))
    , keyRestore_(std::make_unique<KeyRestoreBannerState>(env_.escrow)) {
    keyRestore_->setClient(env_.client);
    if (env_.escrow) {
        connect(env_.escrow, &KeyEscrowServices::changed, this,
                &VerifyDevicePageState::onEscrowChanged);
        onEscrowChanged();
    }
}

void VerifyDevicePageState::onEscrowChanged() {
    if (closed_ || !env_.client || !env_.escrow) {
        return;
    }
    const KeyEscrowService *escrow = env_.escrow->find(*env_.client);
    const QString text = escrow ? escrowProgressText(*escrow) : QString();
    const bool restored =
        escrow && escrow->unlockState() == EscrowUnlockState::restored && identityReady();
    if (text == escrowText_ && (!restored || verified_)) {
        return;
    }
    escrowText_ = text;
    verified_ = verified_ || restored;
    emit changed();
}

VerifyDevicePageState::~VerifyDevicePageState() {
    close();
}

void VerifyDevicePageState::close() {
    closed_ = true;
    // The view's end cancels an unfinished verification with "m.user".
    verification_.reset();
}

void VerifyDevicePageState::setRecoveryKey(const QString &text) {
    if (text != recoveryKey_) {
        recoveryKey_ = text;
        emit changed();
    }
}

void VerifyDevicePageState::verifyWithOtherDevice() {
    if (busy_ || closed_ || verification_) {
        return;
    }
    Client *client = env_.client.data();
    if (!client || !client->userID() || !dynamic_cast<Encryption *>(client->encryption())) {
        failed_ = true;
        emit changed();
        return;
    }
    std::shared_ptr<KeyVerification> request;
    if (env_.makeVerification) {
        request = env_.makeVerification(*client);
    } else {
        request =
            std::make_shared<KeyVerification>(*dynamic_cast<Encryption *>(client->encryption()),
                                              *client->userID(), QStringLiteral("*"));
    }
    const QPointer<VerifyDevicePageState> self(this);
    const QPointer<Client> weakClient = env_.client;
    CryptoIdentityCoordinator *coordinator = env_.coordinator;
    VerificationDialogState::FollowUp restore = [weakClient, coordinator]() -> QCoro::Task<void> {
        if (!weakClient || !coordinator) {
            throw Exception(QStringLiteral("Identity is not connected"));
        }
        return coordinator->runJobAfterVerification(*weakClient);
    };
    std::function<void()> finished = [self] {
        if (self && !self->closed_) {
            self->verified_ = true;
            emit self->changed();
        }
    };
    verification_ = std::make_unique<VerificationDialogState>(
        std::move(request), true, std::move(restore), std::move(finished));
    failed_ = false;
    emit changed();
}

void VerifyDevicePageState::tryAgain() {
    if (busy_ || closed_) {
        return;
    }
    dropVerification();
}

void VerifyDevicePageState::dropVerification() {
    if (verification_) {
        verification_.reset();
        emit changed();
    }
}

QCoro::Task<void> VerifyDevicePageState::cancelVerification() {
    if (!verification_) {
        co_return;
    }
    const std::shared_ptr<KeyVerification> request = verification_->request();
    if (!request->isDone()) {
        co_await request->cancel(QStringLiteral("m.user"));
    }
}

void VerifyDevicePageState::enterRecoveryKey() {
    const QPointer<VerifyDevicePageState> self(this);
    runBusy([self]() -> QCoro::Task<void> {
        if (!self) {
            co_return;
        }
        co_await self->cancelVerification();
        if (!self || !self->env_.client || !self->env_.coordinator) {
            throw Exception(QStringLiteral("Identity is not connected"));
        }
        const QString key = self->recoveryKey_.trimmed();
        Client &client = *self->env_.client;
        co_await self->env_.coordinator->runJobWithRecoveryKey(client, key);
        if (self) {
            self->setRecoveryKey(QString());
        }
    });
}

void VerifyDevicePageState::startOver() {
    if (busy_ || closed_) {
        return;
    }
    runDetached(confirmStartOver());
}

QCoro::Task<void> VerifyDevicePageState::confirmStartOver() {
    const QPointer<VerifyDevicePageState> self(this);
    if (!env_.dialogs) {
        co_return;
    }
    AlertDialog::Options question;
    question.title = qtTrId("startOver");
    question.message = qtTrId("startOverText");
    question.cancelLabel = qtTrId("cancel");
    question.okLabel = qtTrId("startOver");
    const std::optional<OkCancelResult> answer =
        co_await showOkCancelAlertDialog(*env_.dialogs, question);
    if (!self || self->closed_ || answer != OkCancelResult::ok) {
        co_return;
    }
    Action replace = [self]() -> QCoro::Task<void> {
        if (!self) {
            co_return;
        }
        co_await self->cancelVerification();
        if (!self || !self->env_.client || !self->env_.coordinator) {
            throw Exception(QStringLiteral("Identity is not connected"));
        }
        Client &client = *self->env_.client;
        co_await self->env_.coordinator->startOver(client);
    };
    co_await self->runBusyTask(std::move(replace));
}

void VerifyDevicePageState::runBusy(Action action) {
    if (busy_ || closed_) {
        return;
    }
    runDetached(runBusyTask(std::move(action)));
}

QCoro::Task<void> VerifyDevicePageState::runBusyTask(Action action) {
    if (busy_ || closed_) {
        co_return;
    }
    const QPointer<VerifyDevicePageState> self(this);
    busy_ = true;
    failed_ = false;
    wrongKey_ = false;
    emit changed();
    bool wrongKey = false;
    bool failed = false;
    try {
        co_await action();
    } catch (const InvalidRecoveryKeyError &) {
        wrongKey = true;
    } catch (const std::exception &error) {
        Logger::instance().warning(QStringLiteral("Verifying this device failed"), error);
        failed = true;
    }
    if (!self || self->closed_) {
        co_return;
    }
    self->wrongKey_ = wrongKey;
    self->failed_ = failed;
    self->busy_ = false;
    // A key that unlocked the identity, or a new identity, leaves this device verified.
    if (!wrongKey && !failed && self->identityReady()) {
        self->verified_ = true;
    }
    emit self->changed();
}

bool VerifyDevicePageState::identityReady() const {
    return env_.client && env_.coordinator &&
           env_.coordinator->stateOf(cryptoAccountKey(*env_.client)) == CryptoIdentityState::ready;
}

} // namespace zv
