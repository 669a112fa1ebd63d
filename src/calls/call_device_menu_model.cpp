#include "calls/call_device_menu_model.h"

#include "api/async.h"
#include "calls/call_view_state.h"
#include "calls/group_call_controller.h"

#include <algorithm>

namespace zv {

QPointF callDeviceMenuPosition(QSizeF window, QRectF control, QSizeF menu) {
    const qreal spaceBelow = window.height() - control.bottom();
    const bool above = spaceBelow < menu.height() && control.top() >= menu.height();
    const qreal y = above ? control.top() - menu.height() : control.bottom();
    const qreal x = control.right() - menu.width();
    return {std::clamp(x, qreal(0), std::max(qreal(0), window.width() - menu.width())),
            std::clamp(y, qreal(0), std::max(qreal(0), window.height() - menu.height()))};
}

CallDeviceMenuModel::CallDeviceMenuModel(QObject *parent)
    : QObject(parent) {}

CallDeviceMenuModel::~CallDeviceMenuModel() {
    disposing_ = true;
    answer_.cancel();
}

void CallDeviceMenuModel::setController(GroupCallController *controller) {
    if (controller_ != controller) {
        answer_.cancel();
        controller_ = controller;
        emit changed();
    }
}

void CallDeviceMenuModel::setKind(const QString &kind) {
    if (kind_ != kind) {
        answer_.cancel();
        kind_ = kind;
        emit changed();
    }
}

void CallDeviceMenuModel::open() {
    runDetached(pick());
}

void CallDeviceMenuModel::choose(int index) {
    if (answer_.open() && index >= 0 && index < entries_.size() && entries_[index].enabled) {
        answer_.answer(index);
    }
}

void CallDeviceMenuModel::dismiss() {
    answer_.cancel();
}

QCoro::Task<void> CallDeviceMenuModel::pick() {
    // A menu that shows takes its own taps; one that was just answered may still be setting
    // its device, which does not hold up the next.
    if (!controller_ || answer_.open()) {
        co_return;
    }
    const QPointer<CallDeviceMenuModel> self(this);
    const QPointer<GroupCallController> controller = controller_;
    const QString kind = kind_;
    GroupCallController::DeviceMenu menu = [self](QList<CallMediaDevice> devices,
                                                  QString selectedId) {
        return ask(self, std::move(devices), std::move(selectedId));
    };
    const QPointer<QObject> control(this);
    co_await controller->pickDevice(kind, control, std::move(menu));
}

QCoro::Task<std::optional<CallMediaDevice>>
CallDeviceMenuModel::ask(QPointer<CallDeviceMenuModel> self, QList<CallMediaDevice> devices,
                         QString selectedId) {
    if (!self || self->disposing_) {
        co_return std::nullopt;
    }
    self->devices_ = devices;
    self->entries_.clear();
    for (const CallDeviceMenuEntry &entry : callDeviceMenuEntries(devices, selectedId)) {
        self->entries_.append({entry.deviceId, entry.label, entry.selected, entry.enabled});
    }
    // The wait opens the question; the view learns of it right after.
    QCoro::Task<std::optional<int>> waiting = self->answer_.wait();
    emit self->changed();
    const std::optional<int> chosen = co_await std::move(waiting);
    if (!self || self->disposing_) {
        co_return std::nullopt;
    }
    emit self->changed();
    if (!chosen || *chosen < 0 || *chosen >= devices.size()) {
        co_return std::nullopt;
    }
    co_return devices.at(*chosen);
}

} // namespace zv
