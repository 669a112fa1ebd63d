#pragma once

#include "pages/settings/telegram_devices_status.h"

#include <memory>

namespace zv {

class TelegramBridgeStatus;

// The devices page's view of an account's Telegram bridge status: the logins of the last
// whoami with their state, and the bridge's error while no whoami is known. The status ends
// with this object, so a late answer changes nothing.
class BridgeTelegramDevicesStatus : public TelegramDevicesStatus {
public:
    explicit BridgeTelegramDevicesStatus(std::unique_ptr<TelegramBridgeStatus> status);
    ~BridgeTelegramDevicesStatus() override;

    bool loading() const override;
    bool failed() const override;
    QString failureText() const override;
    QList<TelegramLogin> logins() const override;
    void refresh() override;

    TelegramBridgeStatus &status() { return *status_; }

private:
    std::unique_ptr<TelegramBridgeStatus> status_;
};

} // namespace zv
