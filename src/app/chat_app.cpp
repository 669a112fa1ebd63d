#include "app/chat_app.h"

#include <qcorosignal.h>

namespace zv {

ChatApp::ChatApp(std::shared_ptr<ClientList> clients, AppLockStartState appLock,
                 SettingsStore *store, QObject *parent)
    : QObject(parent)
    , clients_(std::move(clients))
    , appLock_(std::move(appLock))
    , store_(store)
    , settings_(new AppSettingsBuilder(store, this)) {}

void ChatApp::showAppMessage(const QString &text) {
    emit appMessageShown(text, appMessageDurationMs);
}

QCoro::Task<void> ChatAppDialogHost::showLoadingDialog(LoadingDialog &dialog) {
    bool closed = false;
    QObject::connect(&dialog, &LoadingDialog::closeRequested, &dialog,
                     [&closed] { closed = true; });
    emit app_.loadingDialogShown(&dialog);
    if (!closed) {
        co_await qCoro(&dialog, &LoadingDialog::closeRequested);
    }
}

QCoro::Task<void> ChatAppDialogHost::showAlertDialog(AlertDialog &dialog) {
    emit app_.alertDialogShown(&dialog);
    if (!dialog.isClosed()) {
        co_await qCoro(&dialog, &AlertDialog::closed);
    }
}

} // namespace zv
