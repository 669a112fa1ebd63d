#include "app/alert_dialog.h"

namespace zv {

AlertDialog::AlertDialog(Kind kind, Options options, const L10n &strings, QObject *parent)
    : QObject(parent)
    , kind_(kind)
    , options_(std::move(options))
    , strings_(strings) {}

QString AlertDialog::okLabel() const {
    if (options_.okLabel) {
        return *options_.okLabel;
    }
    return strings_.text(kind_ == Kind::ok ? L10nKey::close : L10nKey::ok);
}

QString AlertDialog::cancelLabel() const {
    return options_.cancelLabel.value_or(strings_.text(L10nKey::cancel));
}

void AlertDialog::close() {
    if (!closed_) {
        closed_ = true;
        emit closed();
    }
}

void AlertDialog::accept(const QString &text) {
    if (closed_) {
        return;
    }
    if (options_.onOkKeepOpen) {
        options_.onOkKeepOpen();
        return;
    }
    if (kind_ == Kind::textInput) {
        if (options_.validator) {
            const std::optional<QString> error = options_.validator(text);
            if (error) {
                errorText_ = *error;
                emit errorTextChanged();
                return;
            }
        }
        text_ = text;
    }
    result_ = OkCancelResult::ok;
    close();
}

void AlertDialog::cancel() {
    if (closed_) {
        return;
    }
    if (kind_ != Kind::textInput) {
        result_ = OkCancelResult::cancel;
    }
    close();
}

void AlertDialog::dismiss() {
    close();
}

} // namespace zv
