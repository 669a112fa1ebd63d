#include "app/key_restore_banner_state.h"

#include "client/client.h"
#include "company/crypto_identity/crypto_identity_coordinator.h"
#include "company/crypto_identity/key_escrow_service.h"

namespace zv {

KeyRestoreBannerState::KeyRestoreBannerState(QPointer<KeyEscrowServices> escrow, QObject *parent)
    : QObject(parent)
    , escrow_(std::move(escrow)) {
    if (escrow_) {
        // A service made or changed; the account's identity state, which its need to ask
        // the holder follows, also before its service was started.
        escrowConnection_ =
            connect(escrow_, &KeyEscrowServices::changed, this, [this] { rebuild(); });
        coordinatorConnection_ =
            connect(&escrow_->coordinator(), &CryptoIdentityCoordinator::stateChanged, this,
                    [this] { rebuild(); });
    }
}

KeyRestoreBannerState::~KeyRestoreBannerState() {
    QObject::disconnect(escrowConnection_);
    QObject::disconnect(coordinatorConnection_);
}

void KeyRestoreBannerState::setClient(Client *client) {
    client_ = client;
    rebuild();
}

void KeyRestoreBannerState::rebuild() {
    const KeyEscrowService *escrow = client_ && escrow_ ? escrow_->find(*client_) : nullptr;
    const bool shown = escrow && !escrow->disposed() && escrow->unlockInProgress();
    if (shown != shown_) {
        shown_ = shown;
        emit changed();
    }
}

} // namespace zv
