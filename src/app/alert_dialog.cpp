#include "app/alert_dialog.h"

#include "message_view/link_detection.h"

namespace zv {

QString AlertDialog::messageHtml() const {
    return plainTextLinksHtml(message());
}

AlertDialog::AlertDialog(Kind kind, Options options, QObject *parent)
    : QObject(parent)
    , kind_(kind)
    , options_(std::move(options)) {}

QString AlertDialog::okLabel() const {
    if (options_.okLabel) {
        return *options_.okLabel;
    }
    return kind_ == Kind::ok ? qtTrId("close") : qtTrId("ok");
}

QString AlertDialog::cancelLabel() const {
    return options_.cancelLabel.value_or(qtTrId("cancel"));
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
