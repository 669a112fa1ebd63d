#include "app/loading_dialog.h"

namespace zv {

LoadingDialog::LoadingDialog(std::optional<QString> title, const L10n &strings,
                             std::optional<ExceptionContext> context, QObject *parent)
    : QObject(parent)
    , title_(std::move(title))
    , strings_(strings)
    , context_(context) {}

QString LoadingDialog::title() const {
    return title_.value_or(strings_.text(L10nKey::loading));
}

QString LoadingDialog::errorText() const {
    return error_ ? exceptionToUserText(error_, strings_, context_) : QString();
}

void LoadingDialog::setProgress(std::optional<double> progress) {
    progress_ = progress;
    emit changed();
}

void LoadingDialog::setError(std::exception_ptr error) {
    error_ = std::move(error);
    emit changed();
}

void LoadingDialog::close() {
    emit closeRequested();
}

} // namespace zv
