#include "app/key_restore_banner_state.h"

namespace zv {

bool isKeyRestoreInProgress(bool needsUnlock, KeyEscrowRestoreState state) {
    return needsUnlock || state == KeyEscrowRestoreState::waiting ||
           state == KeyEscrowRestoreState::restoring;
}

KeyRestoreBannerState::KeyRestoreBannerState(KeyEscrowProgress *service, QObject *parent)
    : QObject(parent)
    , service_(service) {
    if (service_) {
        subscription_ = service_->listen([this] { update(); });
    }
    update();
}

void KeyRestoreBannerState::update() {
    const bool visible =
        service_ && isKeyRestoreInProgress(service_->needsUnlock(), service_->restoreState());
    if (visible != visible_) {
        visible_ = visible;
        emit visibleChanged();
    }
}

} // namespace zv
