#pragma once

#include "app/key_restore_banner_state.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace zv {

class Client;
class Clock;
class CryptoIdentityCoordinator;
class KeyEscrowService;
class KeyEscrowServices;

// What the pages show while the company key escrow unlocks this device's old messages:
// waiting for the holder or restoring; empty otherwise.
QString escrowProgressText(const KeyEscrowService &escrow);

// The strip over the chat list that tells the active account's user that old messages on
// this device are locked, or that the message keys need another try, and leads to
// verifying the device; while the company key holder is being asked, it shows that
// instead.
class LockedHistoryBanner : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The banner belongs to the app")
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(bool escrowPanelShown READ escrowPanelShown NOTIFY changed)
    Q_PROPERTY(QString escrowText READ escrowText NOTIFY changed)
    // "Loading old messages…" of the active account.
    Q_PROPERTY(zv::KeyRestoreBannerState *keyRestore READ keyRestore CONSTANT)

public:
    static constexpr std::chrono::hours dismissDuration{1};

    struct Environment {
        // The account the app shows.
        std::function<std::shared_ptr<Client>()> activeClient;
        QPointer<KeyEscrowServices> escrow;
        std::shared_ptr<Clock> clock;
        // The verify-this-device page of the client.
        std::function<void(Client &)> openVerifyDevicePage;
        // Offers to save the recovery key once the identity is ready.
        std::function<void(std::shared_ptr<Client>)> promptToSaveRecoveryKey;
    };

    explicit LockedHistoryBanner(Environment environment, QObject *parent = nullptr);
    ~LockedHistoryBanner() override;

    bool shown() const { return shown_; }
    QString message() const { return message_; }
    bool escrowPanelShown() const { return escrowPanelShown_; }
    QString escrowText() const { return escrowText_; }
    KeyRestoreBannerState *keyRestore() const { return keyRestore_.get(); }
    std::optional<QString> dismissedAccountKey() const { return dismissedAccountKey_; }

    // "Not now": hidden for this account for an hour.
    Q_INVOKABLE void dismiss();
    Q_INVOKABLE void verifyDevice();
    // Reads the active account's state again; also after the active account changed.
    void rebuild();

signals:
    void changed();

private:
    Environment env_;
    bool shown_ = false;
    QString message_;
    bool escrowPanelShown_ = false;
    QString escrowText_;
    std::unique_ptr<KeyRestoreBannerState> keyRestore_;
    QString accountKey_;
    std::optional<QString> dismissedAccountKey_;
    // The account last offered to save its recovery key while ready.
    QString lastPromptKey_;
    std::shared_ptr<void> dismissTimer_;
    QMetaObject::Connection coordinatorConnection_;
    QMetaObject::Connection escrowConnection_;
};

} // namespace zv
