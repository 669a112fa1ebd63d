#include "pages/settings/telegram_link_flow.h"

#include "client/client.h"
#include "company/telegram/telegram_bridge_status.h"
#include "pages/settings/telegram_login_controller.h"
#include "services/app_setting.h"
#include "services/l10n.h"

namespace zv {

TelegramBridgeMonitor *telegramMonitorOf(Client &client, SettingsStore *store) {
    const QString url = getSetting<QString>(AppSetting::telegramBridgeUrl, store);
    return url.isEmpty() ? nullptr : &TelegramBridgeMonitor::of(client, url);
}

TelegramLinkFlow::TelegramLinkFlow(TelegramLinkEnvironment environment, QObject *parent)
    : QObject(parent)
    , env_(std::move(environment)) {}

TelegramLinkFlow::~TelegramLinkFlow() {
    cancel();
}

TelegramLoginController *TelegramLinkFlow::current() const {
    return open_.data();
}

void TelegramLinkFlow::cancel() {
    if (TelegramLoginController *open = open_) {
        open->cancel();
    }
}

TelegramLoginController *TelegramLinkFlow::open(Client &client,
                                                std::optional<TelegramBridgeLogin> existing,
                                                std::function<void()> onLinked) {
    const QString url = env_.bridgeUrl ? env_.bridgeUrl() : QString();
    if (open_ || url.isEmpty() || !client.userID()) {
        return nullptr;
    }
    std::unique_ptr<TelegramBridgeApi> api =
        env_.makeApi ? env_.makeApi(client, url) : TelegramBridgeApi::forClient(client, url);
    api->linkClient(&client);
    const std::optional<QString> spaceRoom =
        existing && existing->spaceRoom && !existing->spaceRoom->isEmpty() ? existing->spaceRoom
                                                                           : std::nullopt;
    auto *controller = new TelegramLoginController(std::move(api), std::move(existing), this);
    open_ = controller;
    const QPointer<Client> account(&client);
    connect(controller, &TelegramLoginController::finished, this,
            [this, controller, account, spaceRoom, onLinked = std::move(onLinked)](bool linked) {
                open_.clear();
                controller->deleteLater();
                if (linked && account) {
                    if (TelegramBridgeMonitor *monitor =
                            env_.monitor ? env_.monitor(*account) : nullptr) {
                        monitor->markFreshlyLinked(spaceRoom);
                    }
                    if (onLinked) {
                        onLinked();
                    }
                    if (env_.showMessage) {
                        env_.showMessage(qtTrId("telegramSyncing"), messageDurationMs);
                    }
                }
                emit finished(linked);
            });
    if (env_.show) {
        env_.show(controller);
    }
    controller->startFlow(QStringLiteral("qr"));
    return controller;
}

} // namespace zv
