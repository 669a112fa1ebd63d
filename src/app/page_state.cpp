/*
 * Guards a state's life with two flags that are never cleared here, so init and dispose each take
 * effect once, and init does nothing after dispose.
 */
#include "app/page_state.h"

#include "client/client.h"

#include <QMetaObject>

namespace zv {

PageState::PageState(QObject *parent)
    : QObject(parent) {}

PageState::~PageState() {
    // A state whose owner never disposed it: only the base's share is done here, as the
    // derived parts are already gone.
    disposed_ = true;
}

void PageState::init() {
    if (initialised_ || disposed_) {
        return;
    }
    // Set before onInit, so that an init call made from there returns at once.
    initialised_ = true;
    onInit();
}

void PageState::dispose() {
    if (disposed_) {
        return;
    }
    // Set first: slots of disposing and overrides of release already see the state as unmounted,
    // and a nested dispose returns.
    disposed_ = true;
    emit disposing();
    for (std::shared_ptr<void> *timer : timers_) {
        timer->reset();
    }
    release();
    ++generation_;
    activeClient_.reset();
}

void PageState::afterFrame(std::function<void()> work) {
    if (disposed_) {
        return;
    }
    const Ticket ticket = this->ticket();
    QMetaObject::invokeMethod(
        this,
        [ticket, work = std::move(work)] {
            if (ticket) {
                work();
            }
        },
        Qt::QueuedConnection);
}

void PageState::setActiveClient(std::shared_ptr<Client> client) {
    if (disposed_ || client.get() == activeClient_.get()) {
        return;
    }
    // The member holds the new client before the hook runs; the hook gets the old one, which may
    // be null.
    std::shared_ptr<Client> previous = std::exchange(activeClient_, std::move(client));
    onActiveClientChanged(previous);
}

} // namespace zv
