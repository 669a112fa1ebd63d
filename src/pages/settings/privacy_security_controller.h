#pragma once

#include "api/clock.h"
#include "app/page_state.h"
#include "company/privacy/privacy_settings.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <qcorotask.h>

#include <functional>
#include <optional>

namespace zv {

class AppLockState;
class DialogHost;
class KeyEscrowServices;

// The device security rows' ties to the account's encryption.
struct DeviceSecurityEnvironment {
    // The accounts' key escrow and, through it, their crypto identities; none hides the rows.
    QPointer<KeyEscrowServices> escrow;
    // "Verify this device": the recovery key sheet of the account.
    std::function<void(Client &)> verifyDevice;
    // "Recovery key": the owner's way to see and save the key.
    std::function<void(std::shared_ptr<Client>)> showRecoveryKey;
};

// The Privacy and security page of the active account: who may message and call the user
// (account data, for every device and the company server), the blocked users' entry, and
// this computer's app lock with its PIN and biometric unlock.
class PrivacySecurityController : public zv::PageState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the app for its page")
    // "everyone" or "contacts".
    Q_PROPERTY(QString messages READ messages NOTIFY changed)
    Q_PROPERTY(QString calls READ calls NOTIFY changed)
    // Set while a choice is being written: the radios take no taps.
    Q_PROPERTY(bool saving READ saving NOTIFY changed)
    Q_PROPERTY(int blockedCount READ blockedCount NOTIFY changed)
    Q_PROPERTY(bool lockEnabled READ lockEnabled NOTIFY changed)
    Q_PROPERTY(bool biometricsAvailable READ biometricsAvailable NOTIFY changed)
    Q_PROPERTY(bool useBiometrics READ useBiometrics NOTIFY changed)
    // The device security section: shown while the account's encryption runs.
    Q_PROPERTY(bool deviceSecurityShown READ deviceSecurityShown NOTIFY changed)
    // "Verify this device", until the account's crypto identity is ready here.
    Q_PROPERTY(bool verifyDeviceShown READ verifyDeviceShown NOTIFY changed)
    // "Recovery key", for the company's owner.
    Q_PROPERTY(bool recoveryKeyShown READ recoveryKeyShown NOTIFY changed)

public:
    static constexpr int messageDurationMs = 4000;

    PrivacySecurityController(AppLockState *lock, DialogHost *dialogs,
                              std::function<void(const QString &)> go, QObject *parent = nullptr);

    PrivacySettings currentPrivacy() const;
    QString messages() const { return privacyAudienceName(currentPrivacy().messages); }
    QString calls() const { return privacyAudienceName(currentPrivacy().calls); }
    bool saving() const { return saving_; }
    int blockedCount() const;
    bool lockEnabled() const;
    bool biometricsAvailable() const;
    bool useBiometrics() const;
    bool deviceSecurityShown() const;
    bool verifyDeviceShown() const;
    bool recoveryKeyShown() const;
    void setDeviceSecurity(DeviceSecurityEnvironment environment);

    // `section` is "messages" or "calls", `audience` "everyone" or "contacts".
    Q_INVOKABLE void choose(const QString &section, const QString &audience);
    QCoro::Task<void> savePrivacy(PrivacySettings choice);
    Q_INVOKABLE void openBlockedUsers();
    // The "Use app lock" switch: on sets a PIN up, off asks and removes it.
    Q_INVOKABLE void setLockEnabled(bool on);
    // Both ask for the current PIN first while the lock is on.
    Q_INVOKABLE void setUpAppLockPin();
    QCoro::Task<void> setUpAppLockPinTask();
    QCoro::Task<void> disableAppLockTask();
    Q_INVOKABLE void toggleBiometricUnlock();
    Q_INVOKABLE void verifyDevice();
    Q_INVOKABLE void showRecoveryKey();
    QCoro::Task<void> toggleBiometricUnlockTask();

signals:
    void changed();
    void messageShown(const QString &text, int durationMs);

protected:
    void onActiveClientChanged(const std::shared_ptr<Client> &previous) override;
    void release() override;

private:
    // Waits until the lock screen has been passed; false when the page went meanwhile.
    QCoro::Task<bool> passLock();
    // Starts an app lock flow unless one runs, behind the lock screen when asked; false when
    // it does not go on.
    QCoro::Task<bool> beginFlow(bool lockFirst);
    // Ends it: a failure is shown, and the next flow may start.
    static void finishFlow(const QPointer<PrivacySecurityController> &self,
                           const std::exception_ptr &failure);
    void runFlow(QCoro::Task<void> task);

    QPointer<AppLockState> lock_;
    DialogHost *dialogs_ = nullptr;
    std::function<void(const QString &)> go_;
    // The page's own copy once the user has chosen.
    std::optional<PrivacySettings> shown_;
    bool saving_ = false;
    // A set-up, removal or biometric flow runs: a second one does not start.
    bool flowRunning_ = false;
    Subscription accountData_;
    DeviceSecurityEnvironment deviceSecurity_;
    QMetaObject::Connection identityConnection_;
    QMetaObject::Connection escrowConnection_;
};

// The "Set PIN" check: exactly six digits.
bool isSixDigitPin(const QString &text);

} // namespace zv
