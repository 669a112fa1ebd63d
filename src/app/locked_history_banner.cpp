#include "app/locked_history_banner.h"

#include "api/clock.h"
#include "client/client.h"
#include "company/crypto_identity/crypto_identity_coordinator.h"
#include "company/crypto_identity/key_escrow_service.h"

namespace zv {

QString escrowProgressText(const KeyEscrowService &escrow) {
    if (!escrow.unlockInProgress()) {
        return {};
    }
    return escrow.unlockState() == EscrowUnlockState::restoring ? qtTrId("escrowPanelRestoring")
                                                                : qtTrId("escrowPanelWaiting");
}

LockedHistoryBanner::LockedHistoryBanner(Environment environment, QObject *parent)
    : QObject(parent)
    , env_(std::move(environment))
    , keyRestore_(std::make_unique<KeyRestoreBannerState>(env_.escrow)) {
    if (env_.escrow) {
        coordinatorConnection_ =
            connect(&env_.escrow->coordinator(), &CryptoIdentityCoordinator::stateChanged, this,
                    [this] { rebuild(); });
        escrowConnection_ =
            connect(env_.escrow, &KeyEscrowServices::changed, this, [this] { rebuild(); });
    }
    rebuild();
}

LockedHistoryBanner::~LockedHistoryBanner() {
    QObject::disconnect(coordinatorConnection_);
    QObject::disconnect(escrowConnection_);
}

void LockedHistoryBanner::rebuild() {
    bool shown = false;
    bool panel = false;
    QString message;
    QString escrowText;
    const std::shared_ptr<Client> client = env_.activeClient ? env_.activeClient() : nullptr;
    accountKey_ = client ? cryptoAccountKey(*client) : QString();
    keyRestore_->setClient(client.get());
    if (client && env_.escrow) {
        const CryptoIdentityState state = env_.escrow->coordinator().stateOf(accountKey_);
        KeyEscrowService *escrow = env_.escrow->find(*client);
        if (state != CryptoIdentityState::ready && lastPromptKey_ == accountKey_) {
            lastPromptKey_.clear();
        }
        if (state == CryptoIdentityState::ready) {
            if (env_.promptToSaveRecoveryKey && lastPromptKey_ != accountKey_) {
                lastPromptKey_ = accountKey_;
                // After this build: the prompt opens a dialog.
                const QPointer<LockedHistoryBanner> self(this);
                const std::weak_ptr<Client> weak = client;
                QMetaObject::invokeMethod(
                    this,
                    [self, weak] {
                        const std::shared_ptr<Client> c = weak.lock();
                        if (self && c && self->env_.promptToSaveRecoveryKey) {
                            self->env_.promptToSaveRecoveryKey(c);
                        }
                    },
                    Qt::QueuedConnection);
            }
        } else if (client->encryption() && client->encryption()->olmAccountReady()) {
            if (escrow && escrow->unlockInProgress()) {
                panel = true;
                escrowText = escrowProgressText(*escrow);
            } else if ((state == CryptoIdentityState::locked ||
                        state == CryptoIdentityState::retrying) &&
                       dismissedAccountKey_ != accountKey_) {
                shown = true;
                message = state == CryptoIdentityState::locked ? qtTrId("lockedHistoryLocked")
                                                               : qtTrId("lockedHistoryRetrying");
            }
        }
    }
    if (shown == shown_ && panel == escrowPanelShown_ && message == message_ &&
        escrowText == escrowText_) {
        return;
    }
    shown_ = shown;
    escrowPanelShown_ = panel;
    message_ = message;
    escrowText_ = escrowText;
    emit changed();
}

void LockedHistoryBanner::dismiss() {
    if (accountKey_.isEmpty()) {
        return;
    }
    dismissedAccountKey_ = accountKey_;
    dismissTimer_.reset();
    if (env_.clock) {
        const QPointer<LockedHistoryBanner> self(this);
        dismissTimer_ = env_.clock->callAfter(dismissDuration, [self] {
            if (!self) {
                return;
            }
            self->dismissTimer_.reset();
            self->dismissedAccountKey_.reset();
            self->rebuild();
        });
    }
    rebuild();
}

void LockedHistoryBanner::verifyDevice() {
    const std::shared_ptr<Client> client = env_.activeClient ? env_.activeClient() : nullptr;
    if (client && env_.openVerifyDevicePage) {
        env_.openVerifyDevicePage(*client);
    }
}

} // namespace zv
