#include "pages/settings/app_lock_screen_controller.h"

#include "api/async.h"
#include "api/logger.h"
#include "app/alert_dialog.h"
#include "app/app_lock_state.h"
#include "services/l10n.h"

namespace zv {

AppLockScreenController::AppLockScreenController(AppLockState *lock, std::shared_ptr<Clock> clock,
                                                 QObject *parent)
    : QObject(parent)
    , lock_(lock)
    , clock_(std::move(clock)) {
    if (lock_) {
        connect(lock_, &AppLockState::changed, this, &AppLockScreenController::changed);
    }
    connect(&L10n::instance(), &L10n::languageChanged, this, &AppLockScreenController::changed);
}

AppLockScreenController::~AppLockScreenController() {
    // A question still open ends unanswered, so that what waits on it finishes.
    if (question_) {
        question_->dismiss();
    }
}

QCoro::Task<void> AppLockScreenController::showLoadingDialog(LoadingDialog &dialog) {
    Q_UNUSED(dialog);
    co_return;
}

QCoro::Task<void> AppLockScreenController::showAlertDialog(AlertDialog &dialog) {
    if (dialog.isClosed()) {
        co_return;
    }
    question_ = &dialog;
    emit changed();
    const QPointer<AppLockScreenController> self(this);
    co_await qCoro(&dialog, &AlertDialog::closed);
    if (self && self->question_ == &dialog) {
        self->question_ = nullptr;
        emit self->changed();
    }
}

int AppLockScreenController::pinLength() const {
    return lock_ ? lock_->pinLength() : 6;
}

bool AppLockScreenController::useBiometrics() const {
    return lock_ && lock_->useBiometrics();
}

void AppLockScreenController::setPinText(const QString &text) {
    if (!inputEnabled()) {
        // The field is read-only meanwhile; what the view still sends is dropped.
        emit changed();
        return;
    }
    if (pinText_ == text) {
        return;
    }
    pinText_ = text;
    emit changed();
    if (pinText_.size() >= pinLength()) {
        submit(pinText_);
    }
}

void AppLockScreenController::clear() {
    if (!pinText_.isEmpty()) {
        pinText_.clear();
        emit changed();
    }
}

void AppLockScreenController::setError(QString text) {
    errorText_ = std::move(text);
    emit changed();
}

void AppLockScreenController::start() {
    runDetached(startTask());
}

QCoro::Task<void> AppLockScreenController::startTask() {
    if (!lock_) {
        co_return;
    }
    const QPointer<AppLockScreenController> self(this);
    const std::chrono::milliseconds left = co_await lock_->wrongPinBlockedFor();
    if (self && left.count() > 0) {
        self->showBlocked(left);
    }
}

void AppLockScreenController::submit(const QString &text) {
    runDetached(submitTask(text));
}

QCoro::Task<void> AppLockScreenController::submitTask(QString text) {
    if (!lock_ || !inputEnabled() || checking_) {
        co_return;
    }
    const QPointer<AppLockScreenController> self(this);
    const QPointer<AppLockState> lock = lock_;
    const QString entry = text.trimmed();
    bool number = false;
    entry.toLongLong(&number);
    if (!number) {
        pinText_.clear();
        setError(qtTrId("appLockInvalidInput"));
        co_return;
    }
    checking_ = true;
    const std::chrono::milliseconds left = co_await lock->wrongPinBlockedFor();
    if (!self || !lock) {
        co_return;
    }
    if (left.count() > 0) {
        checking_ = false;
        pinText_.clear();
        showBlocked(left);
        co_return;
    }
    const PinCheck check = co_await lock->checkPin(entry);
    if (!self) {
        co_return;
    }
    checking_ = false;
    pinText_.clear();
    switch (check) {
    case PinCheck::right:
        errorText_.clear();
        emit changed();
        co_return;
    case PinCheck::blocked:
        // A wait began meanwhile (another entry): its time as it now stands.
        start();
        emit changed();
        co_return;
    case PinCheck::unreadable:
        // The PIN could not be read: the entry was neither right nor wrong.
        setError(qtTrId("appLockOops"));
        co_return;
    case PinCheck::wrong:
        break;
    }
    blocked_ = true;
    emit changed();
    if (!lock) {
        co_return;
    }
    const std::chrono::seconds wait = co_await lock->recordWrongPin();
    if (self) {
        self->showBlocked(wait);
    }
}

void AppLockScreenController::showBlocked(std::chrono::milliseconds duration) {
    const qint64 seconds = (duration.count() + 999) / 1000;
    errorText_ = qtTrId("appLockWrongPinWait").arg(seconds);
    blocked_ = true;
    blockTimer_.reset();
    const QPointer<AppLockScreenController> self(this);
    blockTimer_ = clock_->callAfter(duration, [self] {
        if (!self) {
            return;
        }
        self->blocked_ = false;
        self->errorText_.clear();
        emit self->changed();
    });
    emit changed();
}

void AppLockScreenController::forgotPin() {
    runDetached(forgotPinTask());
}

QCoro::Task<void> AppLockScreenController::forgotPinTask() {
    if (busy_ || signingOut_ || !lock_) {
        co_return;
    }
    const QPointer<AppLockScreenController> self(this);
    const QPointer<AppLockState> lock = lock_;
    AlertDialog::Options options;
    options.title = qtTrId("appLockForgotTitle");
    options.message = qtTrId("appLockForgotMessage");
    options.okLabel = qtTrId("settingsLogout");
    options.cancelLabel = qtTrId("cancel");
    options.isDestructive = true;
    // Only one question at a time.
    signingOut_ = true;
    emit changed();
    const std::optional<OkCancelResult> answer = co_await showOkCancelAlertDialog(*this, options);
    if (!self) {
        co_return;
    }
    if (answer != OkCancelResult::ok || !lock) {
        signingOut_ = false;
        emit changed();
        co_return;
    }
    std::exception_ptr failure;
    try {
        co_await lock->signOutForgottenPin();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    signingOut_ = false;
    if (failure) {
        Logger::instance().warning(QStringLiteral("Unable to sign out for a forgotten PIN"),
                                   failure);
        setError(qtTrId("appLockOops"));
        co_return;
    }
    errorText_.clear();
    emit changed();
}

void AppLockScreenController::unlockWithBiometrics() {
    runDetached(unlockWithBiometricsTask());
}

QCoro::Task<void> AppLockScreenController::unlockWithBiometricsTask() {
    if (!inputEnabled() || !lock_) {
        co_return;
    }
    const QPointer<AppLockScreenController> self(this);
    const QPointer<AppLockState> lock = lock_;
    busy_ = true;
    emit changed();
    try {
        co_await lock->unlockWithBiometrics();
    } catch (...) {
        Logger::instance().warning(QStringLiteral("Biometric unlock failed"),
                                   std::current_exception());
    }
    if (self) {
        self->busy_ = false;
        emit self->changed();
    }
}

} // namespace zv
