#include "pages/settings/settings_page_factory.h"

#include "app/app_lock_state.h"
#include "app/app_router.h"
#include "app/app_settings_builder.h"
#include "app/chat_app.h"
#include "app/clients_controller.h"
#include "app/save_recovery_key_prompt.h"
#include "app/update_prompts.h"
#include "client/client.h"
#include "company/api/company_api.h"
#include "company/crypto_identity/key_escrow_service.h"
#include "company/linked_systems_data.h"
#include "pages/settings/app_lock_screen_controller.h"
#include "pages/settings/blocked_users_controller.h"
#include "pages/settings/bridge_telegram_devices_status.h"
#include "pages/settings/devices_controller.h"
#include "pages/settings/edit_profile_controller.h"
#include "pages/settings/general_settings_controller.h"
#include "pages/settings/linked_systems_controller.h"
#include "pages/settings/notification_settings_controller.h"
#include "pages/settings/privacy_security_controller.h"
#include "pages/settings/settings_home_controller.h"
#include "pages/settings/telegram_accounts_controller.h"
#include "pages/settings/telegram_link_flow.h"
#include "services/app_setting.h"

#include <QClipboard>
#include <QGuiApplication>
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
    SettingsStore *store = app.settingsStore();
    environment.telegramBridgeUrl = [store] {
        return getSetting<QString>(AppSetting::telegramBridgeUrl, store);
    };
    QPointer<ChatApp> linkShell(&app);
    environment.openTelegramLinkSheet = [linkShell](Client &client,
                                                    std::function<void()> onLinked) {
        return linkShell &&
               linkShell->openTelegramLinkSheet(client, std::nullopt, std::move(onLinked));
    };
    environment.storeChatFilter = [store](QString filter) -> QCoro::Task<void> {
        const QVariant value(filter);
        co_await setSetting(AppSetting::chatFilter, value, store);
    };
    environment.versionText = QStringLiteral(ZV_APP_VERSION " (" ZV_APP_BUILD_NUMBER ")");
    environment.dialogs = &app.dialogs();
    QPointer<ChatApp> shell(&app);
    // Set once the page is made: the linked systems entry follows the account's links.
    auto home = std::make_shared<QPointer<SettingsHomeController>>();
    environment.accountShown = [shell, home](std::shared_ptr<Client> client) {
        if (shell && shell->saveRecoveryKeyPrompt()) {
            runDetached(shell->saveRecoveryKeyPrompt()->maybePrompt(shell->dialogs(), client));
        }
        if (*home && client && client->userID()) {
            LinkedSystemsData *data = LinkedSystemsData::of(*client);
            QObject::connect(data, &LinkedSystemsData::changed, home->data(),
                             &SettingsHomeController::changed, Qt::UniqueConnection);
            data->load(client);
        }
    };
    QPointer<UpdatePrompts> updates = app.updates();
    environment.updateAvailable = [updates] {
        return updates && updates->aboutUpdate().has_value();
    };
    environment.linkedSystemSites = [](const Client &client) {
        const LinkedSystemsData *data = LinkedSystemsData::existing(client);
        return data ? data->siteNames() : QStringList();
    };
    environment.companyApiOf = [](Client &client) { return CompanyApi::of(client); };
    environment.escrow = app.keyEscrow();
    auto *page = new SettingsHomeController(std::move(environment), parent);
    *home = page;
    if (auto *gui = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        // The administration entry refreshes only while the app is in front.
        page->onLifecycleChanged(gui->applicationState());
        QObject::connect(gui, &QGuiApplication::applicationStateChanged, page,
                         &SettingsHomeController::onLifecycleChanged);
    }
    if (updates) {
        // The About row's dot follows every check.
        QObject::connect(updates, &UpdatePrompts::promptsChanged, page,
                         &SettingsHomeController::changed);
        QObject::connect(updates, &UpdatePrompts::bannerChanged, page,
                         &SettingsHomeController::changed);
    }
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

PrivacySecurityController *createPrivacySecurityController(ChatApp &app, QObject *parent) {
    QPointer<AppRouter> router = app.router();
    auto go = [router](const QString &location) {
        if (router) {
            router->go(location);
        }
    };
    auto *page = new PrivacySecurityController(app.appLock(), &app.dialogs(), go, parent);
    DeviceSecurityEnvironment security;
    security.escrow = app.keyEscrow();
    QPointer<ChatApp> shell(&app);
    security.verifyDevice = [shell](Client &client) {
        if (shell) {
            shell->openVerifyDevicePage(client);
        }
    };
    security.showRecoveryKey = [shell](std::shared_ptr<Client> client) {
        if (shell) {
            shell->showRecoveryKeyFlow(std::move(client));
        }
    };
    page->setDeviceSecurity(std::move(security));
    followActiveClient(app, page);
    return page;
}

AppLockScreenController *createAppLockScreenController(ChatApp &app, QObject *parent) {
    return new AppLockScreenController(app.appLock(), app.clock(), parent);
}

DevicesController *createDevicesController(ChatApp &app, QObject *parent) {
    DevicesEnvironment environment;
    environment.dialogs = &app.dialogs();
    environment.clock = app.clock();
    QPointer<AppRouter> router = app.router();
    environment.go = [router](const QString &location) {
        if (router) {
            router->go(location);
        }
    };
    environment.deleteDevices = [](std::shared_ptr<Client> client,
                                   QStringList deviceIds) -> QCoro::Task<void> {
        const std::shared_ptr<CompanyApi> api = CompanyApi::of(*client);
        co_await api->deleteDevices(std::move(deviceIds));
    };
    environment.telegramBridgeUrl =
        getSetting<QString>(AppSetting::telegramBridgeUrl, app.settingsStore());
    // The page asks the bridge again each time it is opened for an account.
    environment.telegramStatus =
        [url = environment.telegramBridgeUrl](
            std::shared_ptr<Client> client) -> std::shared_ptr<TelegramDevicesStatus> {
        return std::make_shared<BridgeTelegramDevicesStatus>(std::make_unique<TelegramBridgeStatus>(
            *client, TelegramBridgeApi::forClient(*client, url)));
    };
#if defined(Q_OS_WIN)
    environment.platform = DevicePlatform::windows;
#elif defined(Q_OS_MACOS)
    environment.platform = DevicePlatform::macos;
#elif defined(Q_OS_IOS)
    environment.platform = DevicePlatform::ios;
#elif defined(Q_OS_ANDROID)
    environment.platform = DevicePlatform::android;
#elif defined(Q_OS_LINUX)
    environment.platform = DevicePlatform::linuxDesktop;
#endif
    auto *page = new DevicesController(std::move(environment), parent);
    followActiveClient(app, page);
    return page;
}

TelegramAccountsController *createTelegramAccountsController(ChatApp &app, QObject *parent) {
    TelegramAccountsEnvironment environment;
    environment.dialogs = &app.dialogs();
    SettingsStore *store = app.settingsStore();
    environment.bridgeUrl = [store] {
        return getSetting<QString>(AppSetting::telegramBridgeUrl, store);
    };
    QPointer<AppRouter> router = app.router();
    environment.go = [router](const QString &location) {
        if (router) {
            router->go(location);
        }
    };
    environment.monitor = [store](Client &client) { return telegramMonitorOf(client, store); };
    auto *page = new TelegramAccountsController(std::move(environment), parent);
    followActiveClient(app, page);
    return page;
}

TelegramLinkFlow *createTelegramLinkFlow(ChatApp &app, QObject *parent) {
    TelegramLinkEnvironment environment;
    SettingsStore *store = app.settingsStore();
    environment.bridgeUrl = [store] {
        return getSetting<QString>(AppSetting::telegramBridgeUrl, store);
    };
    environment.monitor = [store](Client &client) { return telegramMonitorOf(client, store); };
    QPointer<ChatApp> shell(&app);
    environment.show = [shell](TelegramLoginController *sheet) {
        if (shell) {
            emit shell->telegramLinkSheetShown(sheet);
        }
    };
    environment.showMessage = [shell](const QString &text, int durationMs) {
        if (shell) {
            emit shell->appMessageShown(text, durationMs);
        }
    };
    return new TelegramLinkFlow(std::move(environment), parent);
}

LinkedSystemsController *createLinkedSystemsController(ChatApp &app, QObject *parent) {
    auto *page = new LinkedSystemsController(Clock::system(), parent);
    followActiveClient(app, page);
    return page;
}

EditProfileController *createEditProfileController(ChatApp &app, QObject *parent) {
    EditProfileEnvironment environment;
    environment.dialogs = &app.dialogs();
    environment.clock = app.clock();
    QPointer<AppRouter> router = app.router();
    environment.go = [router](const QString &location) {
        if (router) {
            router->go(location);
        }
    };
    environment.copyText = [](const QString &text) {
        if (QClipboard *clipboard = QGuiApplication::clipboard()) {
            clipboard->setText(text);
        }
    };
    auto *page = new EditProfileController(std::move(environment), parent);
    followActiveClient(app, page);
    return page;
}

} // namespace zv
