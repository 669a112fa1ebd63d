#include "app/chat_app.h"

#include "app/app_router.h"
#include "app/avatar.h"
#include "app/back_navigation_scope.h"
#include "client/in_memory_credential_store.h"
#include "client/client.h"

#include <QPointer>
#include <qcorosignal.h>

namespace zv {

ChatApp::ChatApp(std::shared_ptr<ClientList> clients, AppLockStartState appLock,
                 SettingsStore *store, QObject *parent, ChatAppAccountServices accountServices)
    : QObject(parent)
    , clients_(std::move(clients))
    , appLock_(std::move(appLock))
    , store_(store)
    , settings_(new AppSettingsBuilder(store, this))
    , modalRoutes_(std::make_unique<ModalRouteStack>())
    , avatar_(std::make_unique<Avatar>()) {
    if (!store_) {
        return;
    }
    std::shared_ptr<Clock> clock = accountServices.clock ? accountServices.clock : Clock::system();
    ClientsController::ClientCreator createClient = accountServices.createClient;
    if (!createClient) {
        createClient = [](QString) -> QCoro::Task<std::shared_ptr<Client>> {
            throw Exception(QStringLiteral("No account can be added in this build"));
            co_return std::shared_ptr<Client>();
        };
    }
    clientsController_ = std::make_unique<ClientsController>(
        clients_, *store_, std::move(createClient), clock, accountServices.hooks);
    clientsController_->setStrings([this]() -> const L10n & { return settings_->l10n(); });
    router_ = std::make_unique<AppRouter>(*clientsController_);
    clientsController_->setRouter(router_.get());
    backNavigation_ = std::make_unique<BackNavigationScope>(*router_, *modalRoutes_);
    connect(clientsController_.get(), &ClientsController::messageBarShown, this,
            [this](const QString &text, int durationMs) {
                emit appMessageShown(text, durationMs);
            });

    CredentialStore *credentials = accountServices.credentials;
    if (!credentials) {
        memoryCredentials_ = std::make_unique<InMemoryCredentialStore>();
        credentials = memoryCredentials_.get();
    }
    AppLockState::Environment lock;
    lock.credentials = credentials;
    lock.clock = clock;
    lock.desktop = AppLockState::isDesktopPlatform();
    ClientsController *controller = clientsController_.get();
    lock.anyClientSignedIn = [controller] { return controller->anyClientSignedIn(); };
    lock.signOutAll = [controller] { return controller->signOutAllClients(); };
    lock.biometrics = accountServices.biometrics;
    lock.unlockReason = settings_->l10n().text(L10nKey::unlockTheApp);
    appLockState_ = std::make_unique<AppLockState>(std::move(lock), appLock_);

    clientsController_->start();
    router_->go(QStringLiteral("/"));
    runDetached(appLockState_->start());
}

ChatApp::~ChatApp() = default;

QObject *ChatApp::clientsControllerObject() const {
    return clientsController_.get();
}

QObject *ChatApp::routerObject() const {
    return router_.get();
}

QObject *ChatApp::backNavigationObject() const {
    return backNavigation_.get();
}

QObject *ChatApp::avatarObject() const {
    return avatar_.get();
}

void ChatApp::onApplicationStateChanged(int state) {
    const auto applicationState = Qt::ApplicationState(state);
    if (clientsController_) {
        clientsController_->onAppLifecycleChanged(applicationState);
    }
    if (appLockState_) {
        appLockState_->onLifecycleChanged(applicationState);
    }
}

void ChatApp::showAppMessage(const QString &text) {
    emit appMessageShown(text, appMessageDurationMs);
}

QCoro::Task<void> ChatAppDialogHost::showLoadingDialog(LoadingDialog &dialog) {
    bool closed = false;
    QObject::connect(&dialog, &LoadingDialog::closeRequested, &dialog,
                     [&closed] { closed = true; });
    // The progress of work that still runs: the back action must not close it.
    Subscription route = app_.modalRoutes().open(QStringLiteral("loading"), false, {});
    emit app_.loadingDialogShown(&dialog);
    if (!closed) {
        co_await qCoro(&dialog, &LoadingDialog::closeRequested);
    }
}

QCoro::Task<void> ChatAppDialogHost::showAlertDialog(AlertDialog &dialog) {
    QPointer<AlertDialog> shown(&dialog);
    Subscription route = app_.modalRoutes().open(QStringLiteral("alert"), true, [shown] {
        if (shown) {
            shown->dismiss();
        }
    });
    emit app_.alertDialogShown(&dialog);
    if (!dialog.isClosed()) {
        co_await qCoro(&dialog, &AlertDialog::closed);
    }
}

} // namespace zv
