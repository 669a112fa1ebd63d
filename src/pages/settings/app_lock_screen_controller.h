#pragma once

#include "api/clock.h"
#include "app/run_with_loading_dialog.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <qcorotask.h>

#include <chrono>
#include <memory>

namespace zv {

class AlertDialog;
class AppLockState;

// The PIN screen over the locked app: the entry with its wrong-PIN waits, biometric unlock
// and "Forgot PIN", which signs every account out. Its questions open on the lock screen
// itself (`question`), never over the hidden app.
class AppLockScreenController : public QObject, public DialogHost {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the app for its lock screen")
    Q_PROPERTY(QString pinText READ pinText WRITE setPinText NOTIFY changed)
    Q_PROPERTY(int pinLength READ pinLength NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(bool blocked READ blocked NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool signingOut READ signingOut NOTIFY changed)
    // False while a wait, a biometric prompt or a sign-out runs: the field and buttons rest.
    Q_PROPERTY(bool inputEnabled READ inputEnabled NOTIFY changed)
    Q_PROPERTY(bool useBiometrics READ useBiometrics NOTIFY changed)
    // The question shown on the screen, null while there is none.
    Q_PROPERTY(zv::AlertDialog *question READ question NOTIFY changed)

public:
    AppLockScreenController(AppLockState *lock, std::shared_ptr<Clock> clock,
                            QObject *parent = nullptr);
    ~AppLockScreenController() override;

    QString pinText() const { return pinText_; }
    // Typing: the entry is submitted once it has the PIN's length.
    void setPinText(const QString &text);
    int pinLength() const;
    QString errorText() const { return errorText_; }
    bool blocked() const { return blocked_; }
    bool busy() const { return busy_; }
    bool signingOut() const { return signingOut_; }
    bool inputEnabled() const { return !blocked_ && !busy_ && !signingOut_; }
    bool useBiometrics() const;
    AlertDialog *question() const { return question_; }

    bool isMounted() const override { return true; }
    QCoro::Task<void> showLoadingDialog(LoadingDialog &dialog) override;
    QCoro::Task<void> showAlertDialog(AlertDialog &dialog) override;

    // The screen is shown: a wait that ran when the app stopped is shown with its time left.
    Q_INVOKABLE void start();
    QCoro::Task<void> startTask();
    Q_INVOKABLE void submit(const QString &text);
    QCoro::Task<void> submitTask(QString text);
    // "Reset": empties the field.
    Q_INVOKABLE void clear();
    void showBlocked(std::chrono::milliseconds duration);
    Q_INVOKABLE void forgotPin();
    QCoro::Task<void> forgotPinTask();
    Q_INVOKABLE void unlockWithBiometrics();
    QCoro::Task<void> unlockWithBiometricsTask();

signals:
    void changed();

private:
    void setError(QString text);

    QPointer<AppLockState> lock_;
    QPointer<AlertDialog> question_;
    std::shared_ptr<Clock> clock_;
    QString pinText_;
    QString errorText_;
    bool blocked_ = false;
    bool busy_ = false;
    bool signingOut_ = false;
    // Set while an entry is checked, so that a second one waits its turn.
    bool checking_ = false;
    std::shared_ptr<void> blockTimer_;
};

} // namespace zv
