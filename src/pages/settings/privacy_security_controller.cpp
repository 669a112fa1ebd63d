#include "pages/settings/privacy_security_controller.h"

#include "api/async.h"
#include "api/logger.h"
#include "app/app_lock_state.h"
#include "app/run_with_loading_dialog.h"
#include "client/client.h"
#include "company/crypto_identity/crypto_identity_coordinator.h"
#include "company/crypto_identity/key_escrow_service.h"
#include "services/l10n.h"

#include <QRegularExpression>

namespace zv {

namespace {
const QString ignoredUserListType = QStringLiteral("m.ignored_user_list");

std::optional<PrivacyAudience> audienceNamed(const QString &name) {
    if (name == privacyAudienceName(PrivacyAudience::everyone)) {
        return PrivacyAudience::everyone;
    }
    if (name == privacyAudienceName(PrivacyAudience::contacts)) {
        return PrivacyAudience::contacts;
    }
    return std::nullopt;
}
} // namespace

bool isSixDigitPin(const QString &text) {
    static const QRegularExpression sixDigits(QStringLiteral("^[0-9]{6}$"));
    return sixDigits.match(text).hasMatch();
}

PrivacySecurityController::PrivacySecurityController(AppLockState *lock, DialogHost *dialogs,
                                                     std::function<void(const QString &)> go,
                                                     QObject *parent)
    : PageState(parent)
    , lock_(lock)
    , dialogs_(dialogs)
    , go_(std::move(go)) {
    if (lock_) {
        connect(lock_, &AppLockState::changed, this, &PrivacySecurityController::changed);
    }
    connect(&L10n::instance(), &L10n::languageChanged, this, &PrivacySecurityController::changed);
}

void PrivacySecurityController::setDeviceSecurity(DeviceSecurityEnvironment environment) {
    QObject::disconnect(identityConnection_);
    QObject::disconnect(escrowConnection_);
    deviceSecurity_ = std::move(environment);
    if (KeyEscrowServices *escrow = deviceSecurity_.escrow) {
        identityConnection_ =
            connect(&escrow->coordinator(), &CryptoIdentityCoordinator::stateChanged, this,
                    &PrivacySecurityController::changed);
        escrowConnection_ =
            connect(escrow, &KeyEscrowServices::changed, this, &PrivacySecurityController::changed);
    }
    emit changed();
}

bool PrivacySecurityController::deviceSecurityShown() const {
    const std::shared_ptr<Client> &client = activeClient();
    return deviceSecurity_.escrow && client && client->encryptionEnabled();
}

bool PrivacySecurityController::verifyDeviceShown() const {
    return deviceSecurityShown() && deviceSecurity_.escrow->verificationOffered(*activeClient());
}

bool PrivacySecurityController::recoveryKeyShown() const {
    if (!deviceSecurityShown()) {
        return false;
    }
    const KeyEscrowService *escrow = deviceSecurity_.escrow->find(*activeClient());
    return escrow && escrow->isOwnerFlag();
}

void PrivacySecurityController::verifyDevice() {
    if (verifyDeviceShown() && deviceSecurity_.verifyDevice) {
        deviceSecurity_.verifyDevice(*activeClient());
    }
}

void PrivacySecurityController::showRecoveryKey() {
    if (recoveryKeyShown() && deviceSecurity_.showRecoveryKey) {
        deviceSecurity_.showRecoveryKey(activeClient());
    }
}

void PrivacySecurityController::onActiveClientChanged(const std::shared_ptr<Client> &previous) {
    Q_UNUSED(previous);
    accountData_.cancel();
    shown_.reset();
    emit changed();
    const std::shared_ptr<Client> &client = activeClient();
    if (!client) {
        return;
    }
    // The radios and the blocked count follow what the account's other devices change.
    accountData_ = client->onAccountData.listen(this, [this](const BasicEvent &event) {
        if (event.type == privacySettingsAccountDataType || event.type == ignoredUserListType) {
            emit changed();
        }
    });
}

void PrivacySecurityController::release() {
    accountData_.cancel();
}

PrivacySettings PrivacySecurityController::currentPrivacy() const {
    if (shown_) {
        return *shown_;
    }
    return activeClient() ? PrivacySettings::ofClient(*activeClient()) : PrivacySettings();
}

int PrivacySecurityController::blockedCount() const {
    return activeClient() ? int(activeClient()->ignoredUsers().size()) : 0;
}

bool PrivacySecurityController::lockEnabled() const {
    return lock_ && lock_->isLockEnabled();
}

bool PrivacySecurityController::biometricsAvailable() const {
    return lock_ && lock_->biometricsAvailable();
}

bool PrivacySecurityController::useBiometrics() const {
    return lock_ && lock_->useBiometrics();
}

void PrivacySecurityController::choose(const QString &section, const QString &audience) {
    const std::optional<PrivacyAudience> chosen = audienceNamed(audience);
    if (saving_ || !chosen || !activeClient()) {
        emit changed();
        return;
    }
    const PrivacySettings current = currentPrivacy();
    PrivacySettings choice = current;
    if (section == QLatin1String("messages")) {
        choice = current.copyWith(*chosen, std::nullopt);
    } else if (section == QLatin1String("calls")) {
        choice = current.copyWith(std::nullopt, *chosen);
    }
    if (choice == current) {
        emit changed();
        return;
    }
    runDetached(savePrivacy(choice));
}

QCoro::Task<void> PrivacySecurityController::savePrivacy(PrivacySettings choice) {
    const std::shared_ptr<Client> client = activeClient();
    if (saving_ || !client) {
        co_return;
    }
    const QPointer<PrivacySecurityController> self(this);
    const Ticket ticket = this->ticket();
    const PrivacySettings previous = currentPrivacy();
    shown_ = choice;
    saving_ = true;
    emit changed();
    std::exception_ptr failure;
    try {
        co_await choice.save(client);
    } catch (...) {
        failure = std::current_exception();
        Logger::instance().warning(QStringLiteral("Unable to save the privacy settings"), failure);
    }
    if (!self) {
        co_return;
    }
    saving_ = false;
    if (!ticket) {
        emit changed();
        co_return;
    }
    if (failure) {
        shown_ = previous;
        emit messageShown(qtTrId("actionFailed"), messageDurationMs);
    }
    emit changed();
}

void PrivacySecurityController::openBlockedUsers() {
    if (go_) {
        go_(QStringLiteral("/rooms/settings/security/ignorelist"));
    }
}

void PrivacySecurityController::runFlow(QCoro::Task<void> task) {
    runDetached(std::move(task));
}

void PrivacySecurityController::setLockEnabled(bool on) {
    if (on == lockEnabled()) {
        emit changed();
        return;
    }
    runFlow(on ? setUpAppLockPinTask() : disableAppLockTask());
    // The switch shows the lock as it is until the flow has changed it.
    emit changed();
}

void PrivacySecurityController::setUpAppLockPin() {
    runFlow(setUpAppLockPinTask());
}

void PrivacySecurityController::toggleBiometricUnlock() {
    runFlow(toggleBiometricUnlockTask());
    emit changed();
}

QCoro::Task<bool> PrivacySecurityController::passLock() {
    const QPointer<PrivacySecurityController> self(this);
    const QPointer<AppLockState> lock = lock_;
    if (!lock) {
        co_return false;
    }
    lock->lockNow();
    if (lock->locked()) {
        // Resumed once: when the lock screen has been passed, or the lock or the page went.
        auto passed = std::make_shared<detail::CompletionSignal>();
        auto fired = std::make_shared<bool>(false);
        const std::weak_ptr<detail::CompletionSignal> weakPassed = passed;
        const auto finish = [weakPassed, fired] {
            const std::shared_ptr<detail::CompletionSignal> signal = weakPassed.lock();
            if (signal && !*fired) {
                *fired = true;
                emit signal->completed();
            }
        };
        connect(lock, &AppLockState::changed, passed.get(), [lock, finish] {
            if (!lock || !lock->locked()) {
                finish();
            }
        });
        connect(lock, &QObject::destroyed, passed.get(), finish);
        connect(this, &QObject::destroyed, passed.get(), finish);
        connect(this, &PageState::disposing, passed.get(), finish);
        co_await qCoro(passed.get(), &detail::CompletionSignal::completed);
    }
    co_return self && self->mounted() && lock && !lock->locked();
}

QCoro::Task<bool> PrivacySecurityController::beginFlow(bool lockFirst) {
    if (flowRunning_ || !lock_ || !dialogs_) {
        co_return false;
    }
    const QPointer<PrivacySecurityController> self(this);
    flowRunning_ = true;
    if (!lockFirst) {
        co_return true;
    }
    const bool passed = co_await passLock();
    if (!passed) {
        finishFlow(self, nullptr);
    }
    co_return passed;
}

void PrivacySecurityController::finishFlow(const QPointer<PrivacySecurityController> &self,
                                           const std::exception_ptr &failure) {
    if (!self) {
        return;
    }
    if (failure) {
        emit self->messageShown(qtTrId("actionFailed"), messageDurationMs);
    }
    self->flowRunning_ = false;
    emit self->changed();
}

QCoro::Task<void> PrivacySecurityController::setUpAppLockPinTask() {
    const QPointer<PrivacySecurityController> self(this);
    const QPointer<AppLockState> lock = lock_;
    DialogHost *dialogs = dialogs_;
    const bool lockFirst = lock && lock->isLockEnabled();
    if (!co_await beginFlow(lockFirst)) {
        co_return;
    }
    const auto done = [self] { finishFlow(self, nullptr); };
    AlertDialog::Options first;
    first.title = qtTrId("appLockSetPin");
    first.message = qtTrId("appLockUseSixDigits");
    first.cancelLabel = qtTrId("cancel");
    first.obscureText = true;
    first.maxLength = 6;
    first.validator = [](const QString &text) -> std::optional<QString> {
        if (isSixDigitPin(text)) {
            return std::nullopt;
        }
        return qtTrId("appLockUseSixDigits");
    };
    const std::optional<QString> pin = co_await showTextInputDialog(*dialogs, first);
    if (!self || !pin) {
        done();
        co_return;
    }
    AlertDialog::Options second;
    second.title = qtTrId("appLockConfirmPin");
    second.cancelLabel = qtTrId("cancel");
    second.obscureText = true;
    second.maxLength = 6;
    const QString chosen = *pin;
    second.validator = [chosen](const QString &text) -> std::optional<QString> {
        if (text == chosen) {
            return std::nullopt;
        }
        return qtTrId("appLockPinsDoNotMatch");
    };
    const std::optional<QString> confirmed = co_await showTextInputDialog(*dialogs, second);
    if (!self || !confirmed || !lock) {
        done();
        co_return;
    }
    std::exception_ptr failure;
    try {
        co_await lock->setPin(chosen);
        // A new PIN always switches biometric unlock off.
        if (lock) {
            co_await lock->setUseBiometrics(false);
        }
    } catch (...) {
        failure = std::current_exception();
        Logger::instance().warning(QStringLiteral("Unable to store the app lock PIN"), failure);
    }
    finishFlow(self, failure);
}

QCoro::Task<void> PrivacySecurityController::disableAppLockTask() {
    const QPointer<PrivacySecurityController> self(this);
    const QPointer<AppLockState> lock = lock_;
    DialogHost *dialogs = dialogs_;
    const bool lockFirst = true;
    if (!co_await beginFlow(lockFirst)) {
        co_return;
    }
    const auto done = [self] { finishFlow(self, nullptr); };
    AlertDialog::Options options;
    options.title = qtTrId("appLockDisable");
    options.okLabel = qtTrId("appLockDisable");
    options.message = qtTrId("appLockDisableQuestion");
    options.cancelLabel = qtTrId("cancel");
    options.isDestructive = true;
    const std::optional<OkCancelResult> answer =
        co_await showOkCancelAlertDialog(*dialogs, options);
    if (!self || answer != OkCancelResult::ok || !lock) {
        done();
        co_return;
    }
    std::exception_ptr failure;
    try {
        co_await lock->setPin(std::nullopt);
    } catch (...) {
        failure = std::current_exception();
        Logger::instance().warning(QStringLiteral("Unable to remove the app lock PIN"), failure);
    }
    finishFlow(self, failure);
}

QCoro::Task<void> PrivacySecurityController::toggleBiometricUnlockTask() {
    const QPointer<PrivacySecurityController> self(this);
    const QPointer<AppLockState> lock = lock_;
    DialogHost *dialogs = dialogs_;
    const bool lockFirst = true;
    if (!co_await beginFlow(lockFirst)) {
        co_return;
    }
    const auto done = [self] { finishFlow(self, nullptr); };
    const bool enabling = !lock->useBiometrics();
    AlertDialog::Options options;
    options.title =
        enabling ? qtTrId("appLockEnableBiometrics") : qtTrId("appLockDisableBiometrics");
    options.okLabel = options.title;
    options.message = qtTrId("appLockBiometricsFooter");
    options.cancelLabel = qtTrId("cancel");
    options.isDestructive = true;
    const std::optional<OkCancelResult> answer =
        co_await showOkCancelAlertDialog(*dialogs, options);
    if (!self || answer != OkCancelResult::ok || !lock) {
        done();
        co_return;
    }
    std::exception_ptr failure;
    try {
        bool confirmed = true;
        if (enabling) {
            confirmed = co_await lock->authenticateBiometrics(options.title);
        }
        if (confirmed && lock) {
            co_await lock->setUseBiometrics(enabling);
        }
    } catch (const BiometricErrorException &) {
        // Not completed (cancelled by the user): nothing changes.
    } catch (...) {
        failure = std::current_exception();
        Logger::instance().warning(QStringLiteral("Unable to switch biometric unlock"), failure);
    }
    finishFlow(self, failure);
}

} // namespace zv
