#include "app/app_router.h"
#include "app/back_navigation_scope.h"
#include "app/chat_app.h"
#include "app/clients_controller.h"
#include "services/l10n.h"
#include "pages/chat_list/chat_list_controller.h"

#include <QPointer>
#include <QQmlEngine>

namespace zv {

ChatListController *ChatApp::createChatListPage(QObject *view) {
    AppSettingsBuilder *appSettings = settings();
    ChatListEnvironment environment;
    environment.store = settingsStore();
    QPointer<AppRouter> router = this->router();
    environment.go = [router](const QString &location) {
        if (router) {
            router->go(location);
        }
    };
    QPointer<ChatApp> app(this);
    environment.showMessage = [app](const QString &text) {
        if (app) {
            app->showAppMessage(text);
        }
    };
    auto *page = new ChatListController(std::move(environment), view);
    if (ClientsController *accounts = clientsController()) {
        page->setClient(accounts->activeClient());
        QObject::connect(accounts, &ClientsController::activeClientChanged, page,
                         [page, accounts] { page->setClient(accounts->activeClient()); });
    }
    // The back action leaves the archive or the search before it leaves the page.
    if (BackNavigationScope *back = backNavigation()) {
        const auto onBack = [page] { return !page->handleBack(); };
        page->holdSubscription(back->addHandler(
            BackHandler{[router] { return router && router->page() == QLatin1String("rooms"); },
                        onBack, onBack}));
    }
    QObject::connect(appSettings, &AppSettingsBuilder::localeChanged, page,
                     &ChatListController::rebuild);
    QQmlEngine::setObjectOwnership(page, QQmlEngine::CppOwnership);
    return page;
}

} // namespace zv
