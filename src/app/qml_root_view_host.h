#pragma once

#include "app/chat_app.h"
#include "app/startup_services.h"

#include <QLocale>
#include <QObject>
#include <QPointer>
#include <QUrl>

class QQmlComponent;
class QQmlEngine;

namespace zv {

// Shows the root views as QML windows, each with its controller; a new root view replaces
// the window shown before.
class QmlRootViewHost : public QObject, public RootViewHost {
    Q_OBJECT

public:
    static inline const QUrl chatAppUrl =
        QUrl(QStringLiteral("qrc:/qt/qml/ZaviVari/qml/ChatAppWindow.qml"));
    static inline const QUrl startupErrorAppUrl =
        QUrl(QStringLiteral("qrc:/qt/qml/ZaviVari/qml/StartupErrorWindow.qml"));

    explicit QmlRootViewHost(QQmlEngine &engine, QObject *parent = nullptr);
    ~QmlRootViewHost() override;

    // Starts compiling the chat window and loading the QML modules it imports on the QML
    // loader's thread, while the start still reads the settings and opens the accounts'
    // stores; showChatApp then finds it ready.
    void preloadChatApp();

    // Fails when the view cannot be built, so the start fails with it.
    void showChatApp(std::shared_ptr<ClientList> clients, AppLockStartState appLock,
                     SettingsStore *store) override;
    void showStartupErrorApp(StartupFailure failure) override;

    // What the accounts controller and the app lock of the chat view get.
    void setAccountServices(ChatAppAccountServices services) {
        accountServices_ = std::move(services);
    }

    // The locale whose language the start-failure screen speaks; the system's by default.
    void setPlatformLocale(const QLocale &locale) { platformLocale_ = locale; }

    // The window shown and its controller (a ChatApp or a StartupErrorApp).
    QObject *rootObject() const { return root_; }
    QObject *controller() const { return controller_; }

signals:
    void rootViewChanged();

private:
    void show(const QUrl &url, QObject *controller);

    QQmlEngine &engine_;
    QLocale platformLocale_ = QLocale::system();
    ChatAppAccountServices accountServices_;
    QPointer<QObject> root_;
    QPointer<QObject> controller_;
    // Keeps the preloaded window's compiled type in the engine until it is shown.
    QPointer<QQmlComponent> preloaded_;
};

} // namespace zv
