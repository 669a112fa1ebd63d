#include "pages/settings/settings_page_factory.h"

#include "app/app_router.h"
#include "app/app_settings_builder.h"
#include "app/chat_app.h"
#include "app/clients_controller.h"
#include "client/client.h"
#include "pages/settings/blocked_users_controller.h"
#include "pages/settings/general_settings_controller.h"
#include "pages/settings/notification_settings_controller.h"
#include "pages/settings/settings_home_controller.h"

#include <QPointer>

namespace zv {

// The page works for the active account, and for the next one when it changes.
void followActiveClient(ChatApp &app, PageState *page) {
    ClientsController *accounts = app.clientsController();
    if (!accounts) {
        return;
    }
    page->setActiveClient(accounts->activeClient());
    QObject::connect(accounts, &ClientsController::activeClientChanged, page,
                     [page, accounts] { page->setActiveClient(accounts->activeClient()); });
    QObject::connect(accounts, &ClientsController::clientsChanged, page,
                     [page, accounts] { page->setActiveClient(accounts->activeClient()); });
}

SettingsHomeController *createSettingsHomeController(ChatApp &app, QObject *parent) {
    SettingsHomeEnvironment environment;
    QPointer<AppRouter> router = app.router();
    environment.go = [router](const QString &location) {
        if (router) {
            router->go(location);
        }
    };
    QPointer<ClientsController> accounts = app.clientsController();
    environment.logoutActiveClient = [accounts, router]() -> QCoro::Task<void> {
        if (accounts) {
            co_await accounts->logoutActiveClient(router.data());
        }
    };
    QPointer<AppSettingsBuilder> settings = app.settings();
    environment.appLocale = [settings]() -> std::optional<QLocale> {
        return settings ? settings->appLocale() : std::nullopt;
    };
    environment.setAppLocale = [settings](std::optional<QLocale> locale) -> QCoro::Task<void> {
        if (settings) {
            co_await settings->setAppLocale(std::move(locale));
        }
    };
    environment.versionText = QStringLiteral(ZV_APP_VERSION " (" ZV_APP_BUILD_NUMBER ")");
    environment.dialogs = &app.dialogs();
    auto *page = new SettingsHomeController(std::move(environment), parent);
    if (settings) {
        QObject::connect(settings, &AppSettingsBuilder::localeChanged, page,
                         &SettingsHomeController::changed);
    }
    followActiveClient(app, page);
    return page;
}

GeneralSettingsController *createGeneralSettingsController(ChatApp &app, QObject *parent) {
#ifdef Q_OS_MACOS
    constexpr bool macOS = true;
#else
    constexpr bool macOS = false;
#endif
    return new GeneralSettingsController(app.settingsStore(), app.settings(), macOS, parent);
}

NotificationSettingsController *createNotificationSettingsController(ChatApp &app,
                                                                     QObject *parent) {
    auto *page = new NotificationSettingsController(app.settingsStore(), parent);
    followActiveClient(app, page);
    return page;
}

BlockedUsersController *createBlockedUsersController(ChatApp &app, QObject *parent) {
    auto *page = new BlockedUsersController(&app.dialogs(), Clock::system(), parent);
    followActiveClient(app, page);
    return page;
}

} // namespace zv
