#include "pages/chat_list/chat_list_page_factory.h"

#include "api/async.h"
#include "app/app_router.h"
#include "app/back_navigation_scope.h"
#include "app/chat_app.h"
#include "app/clients_controller.h"
#include "app/push_helper_crash_report.h"
#include "company/contacts/contact_book.h"
#include "company/privacy/privacy_rules.h"
#include "company/telegram/telegram_bridge_status.h"
#include "pages/chat_list/chat_list_controller.h"
#include "pages/chat_list/new_chat_controller.h"
#include "pages/chat_list/new_group_controller.h"
#include "pages/settings/settings_page_factory.h"
#include "pages/settings/telegram_link_flow.h"
#include "services/app_setting.h"
#include "services/l10n.h"

#include <QPointer>

namespace zv {

ChatListController *createChatListPageController(ChatApp &app, QObject *parent) {
    AppSettingsBuilder *appSettings = app.settings();
    ChatListEnvironment environment;
    environment.store = app.settingsStore();
    environment.dialogs = &app.dialogs();
    QPointer<AppRouter> router = app.router();
    environment.go = [router](const QString &location) {
        if (router) {
            router->go(location);
        }
    };
    QPointer<ChatApp> shownBy(&app);
    environment.showMessage = [shownBy](const QString &text) {
        if (shownBy) {
            shownBy->showAppMessage(text);
        }
    };
    environment.isHiddenByPrivacy = [](const Room &room) { return isHiddenByPrivacyOf(room); };
    static const AccountContactBooks contacts;
    environment.contacts = &contacts;
    SettingsStore *store = app.settingsStore();
    environment.telegramMonitor = [store](Client &client) {
        return telegramMonitorOf(client, store);
    };
    auto *page = new ChatListController(std::move(environment), parent);
    if (ClientsController *accounts = app.clientsController()) {
        page->setClient(accounts->activeClient());
        QObject::connect(accounts, &ClientsController::activeClientChanged, page,
                         [page, accounts] { page->setClient(accounts->activeClient()); });
    }
    // The back action leaves the archive or the search before it leaves the page.
    if (BackNavigationScope *back = app.backNavigation()) {
        const auto onBack = [page] { return !page->handleBack(); };
        page->holdSubscription(back->addHandler(
            BackHandler{[router] { return router && router->page() == QLatin1String("rooms"); },
                        onBack, onBack}));
    }
    QObject::connect(appSettings, &AppSettingsBuilder::localeChanged, page,
                     &ChatListController::rebuild);
    if (SettingsStore *store = app.settingsStore()) {
        runDetached(showPushHelperCrashReport(*store, app.dialogs()));
    }
    // Every new list checks for updates after its first frame (later ones only when the
    // feed's hours are up).
    page->afterFrame([shownBy] {
        if (shownBy) {
            runDetached(shownBy->runStartupUpdateStep());
        }
    });
    return page;
}

namespace {

ContactPickerEnvironment contactPickerEnvironment(ChatApp &app) {
    static const AccountContactBooks contacts;
    ContactPickerEnvironment environment;
    environment.clock = Clock::system();
    environment.contacts = &contacts;
    SettingsStore *store = app.settingsStore();
    environment.makeApi = [store](Client &client) -> std::unique_ptr<TelegramBridgeApi> {
        const QString url = getSetting<QString>(AppSetting::telegramBridgeUrl, store);
        return url.isEmpty() ? nullptr : TelegramBridgeApi::forClient(client, url);
    };
    return environment;
}

} // namespace

NewChatController *createNewChatPageController(ChatApp &app, QObject *parent) {
    ContactPickerEnvironment environment = contactPickerEnvironment(app);
    QPointer<ChatApp> shownBy(&app);
    environment.openTelegramLink = [shownBy] {
        if (shownBy) {
            shownBy->openTelegramLinkSheet();
        }
    };
    auto *page = new NewChatController(std::move(environment), parent);
    followActiveClient(app, page);
    return page;
}

NewGroupController *createNewGroupPageController(ChatApp &app, QObject *parent) {
    auto *page = new NewGroupController(contactPickerEnvironment(app), parent);
    followActiveClient(app, page);
    // The back action steps back from the details and waits while the group is made; on the
    // members step it leaves the page.
    if (BackNavigationScope *back = app.backNavigation()) {
        QPointer<AppRouter> router = app.router();
        const auto onBack = [page] { return page->stepBack(); };
        page->holdSubscription(back->addHandler(
            BackHandler{[router] { return router && router->page() == QLatin1String("newGroup"); },
                        onBack, onBack}));
    }
    return page;
}

} // namespace zv
