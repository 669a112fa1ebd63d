#pragma once

#include "api/clock.h"
#include "api/exception.h"
#include "app/startup_services.h"
#include "client/credential_store.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace zv {

// The system offers no biometric authentication.
class BiometricUnavailableException : public Exception {
public:
    using Exception::Exception;
};

// The biometric check ended with an error of the system (cancelled, locked out).
class BiometricErrorException : public Exception {
public:
    using Exception::Exception;
};

// The operating system's biometric check.
class BiometricAuthenticator {
public:
    virtual ~BiometricAuthenticator() = default;
    virtual QCoro::Task<bool> authenticate(QString reason) = 0;
    virtual void stopAuthentication() {}
    // Whether the device can check a face or fingerprint now.
    virtual bool isAvailable() const { return true; }
};

// A PIN that cannot lock the app: fewer than four characters, or not all digits.
class InvalidPinException : public Exception {
public:
    InvalidPinException()
        : Exception(QStringLiteral("A PIN has at least 4 digits and nothing else")) {}
};

// The app lock's keys in the credential store.
namespace app_lock_keys {
inline const QString pin = QStringLiteral("chat.zavivari.app_lock");
inline const QString useBiometrics = QStringLiteral("chat.zavivari.use_biometrics");
// The wrong-PIN back-off lives with the PIN, out of reach of anything that edits settings.
inline const QString failures = QStringLiteral("chat.zavivari.app_lock.failures");
inline const QString blockedUntil = QStringLiteral("chat.zavivari.app_lock.blocked_until");
} // namespace app_lock_keys

// The stored form of a PIN: a salted PBKDF2 hash with the PIN's length, never the PIN.
struct StoredPin {
    static constexpr int iterations = 10000;

    int length = 0;
    int rounds = iterations;
    QByteArray salt;
    QByteArray hash;

    static StoredPin fromPin(const QString &pin);
    // None for a text that is no stored hash (an older entry kept the PIN itself).
    static std::optional<StoredPin> fromText(const QString &text);
    QString toText() const;
    bool matches(const QString &pin) const;
};

// Whether the text is a PIN the lock accepts.
bool isValidPin(const QString &pin);

// What a PIN entry came to. `unreadable`: the stored PIN could not be read, so nothing can be
// said of the entry; it counts as no wrong PIN.
enum class PinCheck { right, wrong, blocked, unreadable };

// When the app is locked behind the PIN: after going to the background (the window
// minimised or hidden to the tray included), after 300 s without input on a desktop, never
// while a call holds the lock back.
class AppLockState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The app lock belongs to the root view")
    Q_PROPERTY(bool locked READ locked NOTIFY changed)
    Q_PROPERTY(bool useBiometrics READ useBiometrics NOTIFY changed)
    Q_PROPERTY(int pinLength READ pinLength NOTIFY changed)

public:
    static constexpr std::chrono::seconds inactivityTimeout{300};

    struct Environment {
        CredentialStore *credentials = nullptr;
        std::shared_ptr<Clock> clock;
        // A desktop system (Windows, macOS, Linux on X11 or Wayland): the idle lock and the
        // input watch exist there only.
        bool desktop = false;
        std::function<bool()> anyClientSignedIn;
        std::function<QCoro::Task<void>()> signOutAll;
        BiometricAuthenticator *biometrics = nullptr;
        // The text of the biometric prompt.
        QString unlockReason;
    };

    AppLockState(Environment environment, AppLockStartState start, QObject *parent = nullptr);
    ~AppLockState() override;

    static bool isDesktopPlatform();

    // After the first frame: forgets a PIN without accounts, moves an older PIN entry to its
    // hashed form, retries a failed read or asks for biometrics.
    QCoro::Task<void> start();

    bool locked() const { return locked_; }
    bool coversApp() const { return locked_; }
    bool useBiometrics() const { return useBiometrics_; }
    int pinLength() const;
    bool isLockEnabled() const;
    void setSuspended(bool suspended);

    void onLifecycleChanged(Qt::ApplicationState state);
    // The window was minimised or hidden (to the tray): the app is in the background, as far
    // as the lock goes, until the window shows again.
    void onWindowShownChanged(bool shown);
    Q_INVOKABLE void restartInactivityTimer();
    void lockNow();
    QCoro::Task<bool> unlockWithBiometrics();
    // One biometric check with the reason; BiometricErrorException when it did not complete.
    QCoro::Task<bool> authenticateBiometrics(QString reason);
    QCoro::Task<void> retryPinRead();
    // False while a wrong-PIN block runs or for a wrong PIN.
    QCoro::Task<bool> tryUnlock(QString pin);
    // Unlocks for the right PIN. While the stored PIN cannot be read it reads the store again
    // first; still unreadable, the entry is neither right nor wrong.
    QCoro::Task<PinCheck> checkPin(QString pin);
    // Whether the system offers biometric unlock here.
    bool biometricsAvailable() const;
    // Fails with InvalidPinException for a PIN the lock cannot use; none removes the PIN.
    QCoro::Task<void> setPin(std::optional<QString> pin);
    QCoro::Task<void> setUseBiometrics(bool use);
    QCoro::Task<void> signOutForgottenPin();
    QCoro::Task<void> clearPinWhenSignedOut();
    // The lock screen's submit: unlocks, or blocks and tells for how long.
    Q_INVOKABLE void submitPin(const QString &pin);

    // The wrong-PIN back-off.
    static std::chrono::seconds wrongPinDelay(int failures);
    QCoro::Task<std::chrono::seconds> recordWrongPin();
    QCoro::Task<std::chrono::milliseconds> wrongPinBlockedFor();
    // The end of a block as stored: milliseconds since the epoch; an older entry kept seconds.
    static std::optional<qint64> blockedUntilMs(const QString &stored);
    QCoro::Task<void> resetWrongPinCount();

signals:
    void changed();
    void pinRefused(int blockedSeconds);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The stored PIN entry, moved to its hashed form when it still held the PIN itself.
    QCoro::Task<std::optional<QString>> readPinEntry();
    void setLocked(bool locked);
    void setPinEntry(std::optional<QString> entry);
    void armInactivityTimer(std::chrono::milliseconds wait);
    QCoro::Task<void> submit(QString pin);

    Environment environment_;
    std::optional<QString> pinEntry_;
    // The entry is a PIN that can lock the app.
    bool pinLocks_ = false;
    bool locked_ = false;
    bool useBiometrics_ = false;
    bool promptShown_ = false;
    bool promptRunning_ = false;
    bool suspended_ = false;
    bool pinReadFailed_ = false;
    bool inBackground_ = false;
    std::shared_ptr<void> inactivityTimer_;
    qint64 lastInputMs_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace zv
