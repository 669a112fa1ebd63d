#include "pages/chat/chat_page_factory.h"

#include "api/clock.h"
#include "app/app_router.h"
#include "app/app_settings_builder.h"
#include "app/back_navigation_scope.h"
#include "app/chat_app.h"
#include "app/clients_controller.h"
#include "client/client.h"
#include "company/cases/case_records.h"
#include "company/privacy/privacy_check.h"
#include "pages/chat/chat_page_controller.h"

namespace zv {
namespace {

// Holds its own copies: the page may close while the check runs.
QCoro::Task<bool> partnerAcceptsMessages(std::weak_ptr<Client> weakClient, QString userId) {
    const std::shared_ptr<Client> account = weakClient.lock();
    if (!account) {
        co_return true;
    }
    PrivacyCheckCache &cache = PrivacyCheckCache::of(*account);
    const PrivacyCheckResult result = co_await cache.getFresh(userId);
    co_return result.messages;
}

} // namespace

ChatPageController *createChatPageController(ChatApp &app, const QString &roomId,
                                             const QString &eventId, QObject *parent) {
    std::shared_ptr<Client> client = app.clientsController()->activeClient();
    if (!client || !client->getRoomById(roomId)) {
        return nullptr;
    }
    ChatPageEnvironment environment;
    environment.client = std::move(client);
    environment.store = app.settingsStore();
    // The page's waits (the loading dialog's, the typing notices', the hover timers') run on
    // the app's clock, as the app's other pages' do.
    environment.clock = app.clock();
    environment.dialogs = &app.dialogs();
    const QPointer<ClientsController> clients(app.clientsController());
    environment.startCall = [clients](const QString &callRoomId, CallIntent intent) {
        if (clients) {
            clients->startCall(std::nullopt, callRoomId, intent);
        }
    };
    environment.accounts = [clients] {
        return clients ? clients->signedInClients() : QList<std::shared_ptr<Client>>();
    };
    environment.canReportCase = [](const Room &room) { return mayReportCase(room); };
    environment.offersCamera = true;
    const std::weak_ptr<Client> weakClient = environment.client;
    environment.partnerAcceptsMessages = [weakClient](const QString &userId) {
        return partnerAcceptsMessages(weakClient, userId);
    };
    auto *page = new ChatPageController(std::move(environment), roomId, eventId, parent);
    // Calls run through the app's call holder (ClientsController::startCall), where the
    // homeserver offers them.
    page->checkCallSupport();
    // The page is current while the router shows this chat: not once another page was pushed
    // over it, nor while it closes.
    const QPointer<AppRouter> router(app.router());
    const QPointer<ChatPageController> handledBy(page);
    const auto isCurrent = [router, handledBy, roomId] {
        return router && handledBy && !handledBy->disposed() &&
               router->page() == QLatin1String("chat") && router->roomId() == roomId;
    };
    // Its items' timers (the countdown of a sign-in request) run only then.
    if (router) {
        page->messageDisplay()->setPageCurrent(isCurrent());
        QObject::connect(router, &AppRouter::locationChanged, page, [page, isCurrent] {
            page->messageDisplay()->setPageCurrent(isCurrent());
        });
    }
    // Escape, the back keys and the mouse's back button close what is open on the page first
    // (the emoji panel, the search, an edit or reply, the selection, the details column); only
    // the current page takes them.
    if (BackNavigationScope *back = app.backNavigation()) {
        const auto onKey = [handledBy] { return handledBy && handledBy->escape(); };
        page->holdBackHandler(back->addHandler(BackHandler{isCurrent, onKey, onKey}));
    }
    return page;
}

} // namespace zv
