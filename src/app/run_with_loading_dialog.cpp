#include "app/run_with_loading_dialog.h"

namespace zv {

namespace {
QCoro::Task<void> showUntilClosed(DialogHost &host, AlertDialog &dialog) {
    co_await host.showAlertDialog(dialog);
}
} // namespace

QCoro::Task<std::optional<OkCancelResult>> showOkAlertDialog(DialogHost &host,
                                                             AlertDialog::Options options) {
    AlertDialog dialog(AlertDialog::Kind::ok, std::move(options));
    co_await showUntilClosed(host, dialog);
    co_return dialog.result();
}

QCoro::Task<std::optional<OkCancelResult>> showOkCancelAlertDialog(DialogHost &host,
                                                                   AlertDialog::Options options) {
    AlertDialog dialog(AlertDialog::Kind::okCancel, std::move(options));
    co_await showUntilClosed(host, dialog);
    co_return dialog.result();
}

QCoro::Task<std::optional<QString>> showTextInputDialog(DialogHost &host,
                                                        AlertDialog::Options options) {
    AlertDialog dialog(AlertDialog::Kind::textInput, std::move(options));
    co_await showUntilClosed(host, dialog);
    co_return dialog.text();
}

} // namespace zv
