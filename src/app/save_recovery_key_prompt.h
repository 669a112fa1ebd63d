#pragma once

#include "app/run_with_loading_dialog.h"
#include "client/credential_store.h"

#include <QObject>
#include <QString>
#include <qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace zv {

class Client;
class CryptoIdentityCoordinator;

// Offers the company's owner, once per account, device and secret-storage key, to show the
// recovery key so that it can be written down.
class SaveRecoveryKeyPrompt {
public:
    static constexpr std::chrono::seconds failureMessageDuration{4};

    struct Environment {
        // The account's default secret-storage key id; the encryption's when not given.
        std::function<std::optional<QString>(Client &)> defaultKeyId;
        // Not owned; where the shown markers live.
        CredentialStore *credentials = nullptr;
        // The company server's answer whether the user is the company's owner.
        std::function<QCoro::Task<bool>(Client &)> isOwner;
        // The recovery key this device remembers for the account while it unlocks the
        // default secret-storage key; none otherwise.
        std::function<QCoro::Task<std::optional<QString>>(Client &)> rememberedRecoveryKey;
        // "Verify this device" of the dialog without a key.
        std::function<void(Client &)> showRecoveryKeySheet;
        std::function<void(const QString &)> copyToClipboard;
        std::function<void(const QString &, std::chrono::milliseconds)> showMessage;
    };

    explicit SaveRecoveryKeyPrompt(Environment environment);

    // The credential-store entry of the account's device: the key id last offered.
    static QString markerEntry(const Client &client);

    // The first question, unless it was already offered for the account's current key.
    QCoro::Task<void> maybePrompt(DialogHost &host, std::shared_ptr<Client> client);
    // The second question and the key itself.
    QCoro::Task<void> showFlow(DialogHost &host, std::shared_ptr<Client> client);

    bool busy() const { return busy_; }

private:
    QCoro::Task<void> prompt(DialogHost &host, std::shared_ptr<Client> client, QString keyId,
                             QString marker);

    Environment env_;
    bool busy_ = false;
    QString lastMarker_;
    std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
};

// Offers the prompt whenever the identity of the account shown becomes ready; the
// connection lives as long as context.
void promptWhenIdentityReady(SaveRecoveryKeyPrompt &prompt, CryptoIdentityCoordinator &coordinator,
                             DialogHost &host, std::function<std::shared_ptr<Client>()> shown,
                             QObject *context);

// The recovery key kept for the user in the credential store when it opens the client's
// default secret-storage key.
QCoro::Task<std::optional<QString>> storedRecoveryKeyFor(Client &client,
                                                         CredentialStore &credentials);

} // namespace zv
