#pragma once

#include "app/app_settings_builder.h"
#include "app/run_with_loading_dialog.h"
#include "app/startup_services.h"

#include <QObject>

#include <memory>

namespace zv {

class SettingsStore;
class ChatApp;

// Shows the app's dialogs in the root view.
class ChatAppDialogHost : public DialogHost {
public:
    explicit ChatAppDialogHost(ChatApp &app)
        : app_(app) {}
    bool isMounted() const override { return true; }
    QCoro::Task<void> showLoadingDialog(LoadingDialog &dialog) override;
    QCoro::Task<void> showAlertDialog(AlertDialog &dialog) override;

private:
    ChatApp &app_;
};

// The root of the running application: the accounts, the app lock's start state and the
// theme and language of every page.
class ChatApp : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject *settings READ settingsObject CONSTANT)

public:
    ChatApp(std::shared_ptr<ClientList> clients, AppLockStartState appLock, SettingsStore *store,
            QObject *parent = nullptr);

    const std::shared_ptr<ClientList> &clients() const { return clients_; }
    const AppLockStartState &appLockStartState() const { return appLock_; }
    SettingsStore *settingsStore() const { return store_; }
    AppSettingsBuilder *settings() const { return settings_; }
    QObject *settingsObject() const { return settings_; }
    DialogHost &dialogs() { return dialogs_; }

    static constexpr int appMessageDurationMs = 4000;
    // The app's message bar, for 4 seconds.
    Q_INVOKABLE void showAppMessage(const QString &text);

signals:
    void appMessageShown(const QString &text, int durationMs);
    // The view shows the dialog until it closes (AlertDialog::closed,
    // LoadingDialog::closeRequested).
    void alertDialogShown(QObject *dialog);
    void loadingDialogShown(QObject *dialog);

private:
    std::shared_ptr<ClientList> clients_;
    AppLockStartState appLock_;
    SettingsStore *store_;
    AppSettingsBuilder *settings_;
    ChatAppDialogHost dialogs_{*this};
};

} // namespace zv
