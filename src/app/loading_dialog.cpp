#include "app/loading_dialog.h"

namespace zv {

LoadingDialog::LoadingDialog(std::optional<QString> title, std::optional<ExceptionContext> context,
                             QObject *parent)
    : QObject(parent)
    , title_(std::move(title))
    , context_(context) {}

QString LoadingDialog::title() const {
    return title_.value_or(qtTrId("loading"));
}

QString LoadingDialog::errorText() const {
    return error_ ? exceptionToUserText(error_, context_) : QString();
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
