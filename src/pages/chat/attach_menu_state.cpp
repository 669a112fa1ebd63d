#include "pages/chat/attach_menu_state.h"

namespace zv {

AttachMenuState::AttachMenuState(QObject *parent)
    : PageState(parent) {}

AttachMenuState::~AttachMenuState() {
    dispose();
}

void AttachMenuState::setShown(bool shown) {
    if (disposed() || shown == shown_) {
        return;
    }
    shown_ = shown;
    emit shownChanged();
}

void AttachMenuState::release() {
    if (shown_) {
        shown_ = false;
        emit shownChanged();
    }
    emit focusReleased();
}

} // namespace zv
