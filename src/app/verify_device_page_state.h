#pragma once

#include "app/key_restore_banner_state.h"
#include "app/verification_dialog_state.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <qcorotask.h>

#include <functional>
#include <memory>

namespace zv {

class Client;
class CryptoIdentityCoordinator;
class DialogHost;
class KeyEscrowServices;

// "Verify this device": connects a new device to the account's identity by emoji with
// another own device, by the recovery key, or by starting over with a new identity.
class VerifyDevicePageState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The verify-this-device page is opened by the app")
    Q_PROPERTY(QString recoveryKey READ recoveryKey WRITE setRecoveryKey NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool verified READ verified NOTIFY changed)
    Q_PROPERTY(bool wrongKey READ wrongKey NOTIFY changed)
    Q_PROPERTY(bool failed READ failed NOTIFY changed)
    // While the company key escrow unlocks the old messages: what it is doing.
    Q_PROPERTY(QString escrowText READ escrowText NOTIFY changed)
    // "Loading old messages…" while it does.
    Q_PROPERTY(zv::KeyRestoreBannerState *keyRestore READ keyRestore CONSTANT)
    // The running verification with another device, or none.
    Q_PROPERTY(zv::VerificationDialogState *verification READ verification NOTIFY changed)

public:
    struct Environment {
        QPointer<Client> client;
        // Not owned; the app's coordinator of every account's identity.
        CryptoIdentityCoordinator *coordinator = nullptr;
        // Not owned; where the start-over question shows.
        DialogHost *dialogs = nullptr;
        // A verification with every own device; a KeyVerification of the client's
        // encryption when not given.
        std::function<std::shared_ptr<KeyVerification>(Client &)> makeVerification;
        // Not owned; the accounts' key escrow, whose unlock the page follows. May be null.
        QPointer<KeyEscrowServices> escrow;
    };

    explicit VerifyDevicePageState(Environment environment, QObject *parent = nullptr);
    // Leaving the page cancels a running verification with "m.user".
    ~VerifyDevicePageState() override;

    QString recoveryKey() const { return recoveryKey_; }
    void setRecoveryKey(const QString &text);
    bool busy() const { return busy_; }
    bool verified() const { return verified_; }
    bool wrongKey() const { return wrongKey_; }
    QString escrowText() const { return escrowText_; }
    KeyRestoreBannerState *keyRestore() const { return keyRestore_.get(); }
    bool failed() const { return failed_; }
    VerificationDialogState *verification() const { return verification_.get(); }

    Q_INVOKABLE void verifyWithOtherDevice();
    // Drops the running verification; the page offers a new one.
    Q_INVOKABLE void tryAgain();
    Q_INVOKABLE void enterRecoveryKey();
    // Asks first; only a confirmed answer makes a new identity.
    Q_INVOKABLE void startOver();
    // The page is left: nothing lands on it any more.
    Q_INVOKABLE void close();
    bool isClosed() const { return closed_; }

signals:
    void changed();

private:
    using Action = std::function<QCoro::Task<void>()>;

    void runBusy(Action action);
    QCoro::Task<void> runBusyTask(Action action);
    QCoro::Task<void> confirmStartOver();
    QCoro::Task<void> cancelVerification();
    void dropVerification();
    bool identityReady() const;
    // The escrow changed: its progress text, and "Device verified" once it restored the
    // history and the identity is ready.
    void onEscrowChanged();

    Environment env_;
    QString escrowText_;
    std::unique_ptr<KeyRestoreBannerState> keyRestore_;
    QString recoveryKey_;
    std::unique_ptr<VerificationDialogState> verification_;
    bool busy_ = false;
    bool verified_ = false;
    bool wrongKey_ = false;
    bool failed_ = false;
    bool closed_ = false;
};

} // namespace zv
