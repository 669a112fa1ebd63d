#include "pages/settings/bridge_telegram_devices_status.h"

#include "api/async.h"
#include "company/telegram/telegram_bridge_status.h"
#include "pages/settings/telegram_accounts_controller.h"

namespace zv {

BridgeTelegramDevicesStatus::BridgeTelegramDevicesStatus(
    std::unique_ptr<TelegramBridgeStatus> status)
    : status_(std::move(status)) {
    QObject::connect(status_.get(), &TelegramBridgeStatus::changed, status_.get(), [this] {
        if (onChanged) {
            onChanged();
        }
    });
}

BridgeTelegramDevicesStatus::~BridgeTelegramDevicesStatus() {
    status_->restart();
}

bool BridgeTelegramDevicesStatus::loading() const {
    return status_->loading();
}

bool BridgeTelegramDevicesStatus::failed() const {
    return !status_->whoami() && status_->error();
}

QString BridgeTelegramDevicesStatus::failureText() const {
    if (!failed()) {
        return {};
    }
    return telegramStatusChip(TelegramBridgeLoginSummary::notConnected, status_->error()).text;
}

QList<TelegramLogin> BridgeTelegramDevicesStatus::logins() const {
    QList<TelegramLogin> list;
    if (!status_->whoami()) {
        return list;
    }
    for (const TelegramBridgeLogin &login : status_->whoami()->logins) {
        TelegramLogin row;
        row.id = login.id;
        row.name = bridgeAccountLabel(login);
        const QString username = login.username.value_or(QString());
        row.subtitle =
            username.isEmpty() ? login.phone.value_or(QString()) : QStringLiteral("@") + username;
        const TelegramStatusChip chip =
            telegramStatusChip(telegramLoginSummary(login.state), status_->error());
        row.status = chip.text;
        row.statusRole = chip.role;
        row.statusDot = chip.dot;
        list.append(row);
    }
    return list;
}

void BridgeTelegramDevicesStatus::refresh() {
    runDetached(status_->refresh());
}

} // namespace zv
