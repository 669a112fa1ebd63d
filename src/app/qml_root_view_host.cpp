#include "app/qml_root_view_host.h"

#include "api/exception.h"
#include "api/logger.h"
#include "app/chat_app.h"
#include "app/qml_views.h"
#include "app/startup_error_app.h"
#include "app/theme.h"
#include "client/client.h"
#include "message_view/mxc_media.h"
#include "services/l10n.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QWindow>

namespace zv {

QmlRootViewHost::QmlRootViewHost(QQmlEngine &engine, QObject *parent)
    : QObject(parent)
    , engine_(engine) {
    prepareQmlEngine(engine_);
    // Every qsTrId binding of the shown views reads its text again in the new language.
    connect(&L10n::instance(), &L10n::languageChanged, &engine_, &QQmlEngine::retranslate);
}

QmlRootViewHost::~QmlRootViewHost() {
    delete root_;
    delete controller_;
}

void QmlRootViewHost::show(const QUrl &url, QObject *controller) {
    QQmlComponent component(&engine_, url);
    // The views' theme follows the chat app's settings; the start-failure screen has none.
    if (component.isReady()) {
        const auto *chatApp = qobject_cast<ChatApp *>(controller);
        Theme::of(engine_)->setSettings(chatApp ? chatApp->settings() : nullptr);
    }
    // Creating from a component that failed to load crashes in Qt 6.4; report it instead.
    QObject *root = component.isReady()
                        ? component.createWithInitialProperties(
                              {{QStringLiteral("controller"), QVariant::fromValue(controller)}})
                        : nullptr;
    if (!root) {
        delete controller;
        QStringList errors;
        for (const QQmlError &error : component.errors()) {
            errors.append(error.toString());
        }
        throw Exception(QStringLiteral("Unable to build the view ") + url.toString() +
                        QStringLiteral(": ") + errors.join(QStringLiteral("; ")));
    }
    QQmlEngine::setObjectOwnership(root, QQmlEngine::CppOwnership);
    // The old view may be the caller (its retry button), so it goes once control is back.
    if (root_) {
        root_->deleteLater();
    }
    if (controller_) {
        controller_->deleteLater();
    }
    if (auto *chatApp = qobject_cast<ChatApp *>(controller)) {
        if (auto *window = qobject_cast<QWindow *>(root)) {
            connect(window, &QWindow::visibilityChanged, chatApp,
                    &ChatApp::onWindowVisibilityChanged);
        }
    }
    root_ = root;
    controller_ = controller;
    emit rootViewChanged();
}

void QmlRootViewHost::preloadChatApp() {
    if (!preloaded_) {
        preloaded_ = new QQmlComponent(&engine_, chatAppUrl, QQmlComponent::Asynchronous, this);
    }
}

void QmlRootViewHost::showChatApp(std::shared_ptr<ClientList> clients, AppLockStartState appLock,
                                  SettingsStore *store) {
    auto *chatApp =
        new ChatApp(std::move(clients), std::move(appLock), store, nullptr, accountServices_);
    // Message pictures come from the active account's homeserver, and only from there.
    const QPointer<ChatApp> app(chatApp);
    installMessageImageProviders(engine_, [app]() -> Client * {
        return app ? app->clientsController()->activeClient().get() : nullptr;
    });
    show(chatAppUrl, chatApp);
    if (preloaded_) {
        preloaded_->deleteLater();
    }
}

void QmlRootViewHost::showStartupErrorApp(StartupFailure failure) {
    try {
        show(startupErrorAppUrl,
             new StartupErrorApp(failure.error, failure.stackTrace, failure.retry,
                                 failure.databaseKeyFailure, platformLocale_));
    } catch (const Exception &e) {
        Logger::instance().wtf(QStringLiteral("Unable to show the start-failure screen"), e);
    }
}

} // namespace zv
