#include "app/save_recovery_key_prompt.h"

#include "api/logger.h"
#include "app/secure_values.h"
#include "client/client.h"
#include "company/crypto_identity/crypto_identity_coordinator.h"
#include "encryption/encryption.h"
#include "encryption/secret_storage_keys.h"
#include "services/l10n.h"

#include <QPointer>

namespace zv {

namespace {

std::optional<QString> defaultKeyIdOf(Client &client) {
    auto *encryption = dynamic_cast<Encryption *>(client.encryption());
    return encryption ? encryption->ssss().defaultKeyId() : std::nullopt;
}

QString accountKeyOf(const Client &client) {
    return client.clientName() + u'|' + client.userID().value_or(QString());
}

} // namespace

SaveRecoveryKeyPrompt::SaveRecoveryKeyPrompt(Environment environment)
    : env_(std::move(environment)) {}

QString SaveRecoveryKeyPrompt::markerEntry(const Client &client) {
    return QStringLiteral("crypto_save_prompt_") + accountKeyOf(client) + u'_' +
           client.deviceID().value_or(QString());
}

QCoro::Task<void> SaveRecoveryKeyPrompt::maybePrompt(DialogHost &host,
                                                     std::shared_ptr<Client> client) {
    if (busy_ || !client || !host.isMounted() || !env_.credentials || !env_.isOwner ||
        !env_.rememberedRecoveryKey) {
        co_return;
    }
    const std::optional<QString> keyId =
        env_.defaultKeyId ? env_.defaultKeyId(*client) : defaultKeyIdOf(*client);
    if (!keyId) {
        co_return;
    }
    const QString marker =
        accountKeyOf(*client) + u'|' + client->deviceID().value_or(QString()) + u'|' + *keyId;
    if (marker == lastMarker_) {
        co_return;
    }
    busy_ = true;
    const std::weak_ptr<int> alive = lifetime_;
    try {
        co_await prompt(host, client, *keyId, marker);
    } catch (const std::exception &e) {
        Logger::instance().warning(QStringLiteral("The save-recovery-key prompt failed"), e);
    }
    if (!alive.expired()) {
        busy_ = false;
    }
}

QCoro::Task<void> SaveRecoveryKeyPrompt::prompt(DialogHost &host, std::shared_ptr<Client> client,
                                                QString keyId, QString marker) {
    const std::weak_ptr<int> alive = lifetime_;
    const bool owner = co_await env_.isOwner(*client);
    if (alive.expired() || !owner || !host.isMounted()) {
        co_return;
    }
    const std::optional<QString> recoveryKey = co_await env_.rememberedRecoveryKey(*client);
    if (alive.expired() || !recoveryKey) {
        co_return;
    }
    const QString entry = markerEntry(*client);
    const std::optional<QString> shownFor = co_await readSecureValue(*env_.credentials, entry);
    if (alive.expired()) {
        co_return;
    }
    if (shownFor == keyId) {
        lastMarker_ = marker;
        co_return;
    }
    if (!host.isMounted()) {
        co_return;
    }
    AlertDialog::Options question;
    question.title = qtTrId("saveRecoveryKeyTitle");
    question.message = qtTrId("saveRecoveryKeyText");
    question.cancelLabel = qtTrId("saveRecoveryKeyNotNow");
    question.okLabel = qtTrId("showRecoveryKey");
    const std::optional<OkCancelResult> answer = co_await showOkCancelAlertDialog(host, question);
    // Offered only once the owner saw it: a page closed while it was up offers it again.
    if (alive.expired() || !host.isMounted()) {
        co_return;
    }
    co_await writeSecureValue(*env_.credentials, entry, keyId);
    if (alive.expired()) {
        co_return;
    }
    lastMarker_ = marker;
    if (answer == OkCancelResult::ok && host.isMounted()) {
        co_await showFlow(host, client);
    }
}

QCoro::Task<void> SaveRecoveryKeyPrompt::showFlow(DialogHost &host,
                                                  std::shared_ptr<Client> client) {
    const std::weak_ptr<int> alive = lifetime_;
    if (!client || !env_.isOwner) {
        co_return;
    }
    bool owner = false;
    try {
        owner = co_await env_.isOwner(*client);
    } catch (const std::exception &e) {
        Logger::instance().warning(QStringLiteral("The owner check failed"), e);
        owner = false;
    }
    if (alive.expired() || !owner || !host.isMounted()) {
        co_return;
    }
    AlertDialog::Options warning;
    warning.title = qtTrId("recoveryKeyTitle");
    warning.message = qtTrId("recoveryKeyScreenWarning");
    warning.cancelLabel = qtTrId("cancel");
    warning.okLabel = qtTrId("showRecoveryKey");
    const std::optional<OkCancelResult> show = co_await showOkCancelAlertDialog(host, warning);
    if (alive.expired() || show != OkCancelResult::ok || !host.isMounted()) {
        co_return;
    }
    std::optional<QString> recoveryKey;
    try {
        recoveryKey = co_await env_.rememberedRecoveryKey(*client);
    } catch (const std::exception &e) {
        Logger::instance().warning(QStringLiteral("Reading the recovery key failed"), e);
        if (!alive.expired() && host.isMounted() && env_.showMessage) {
            env_.showMessage(qtTrId("actionFailed"), failureMessageDuration);
        }
        co_return;
    }
    if (alive.expired() || !host.isMounted()) {
        co_return;
    }
    AlertDialog::Options keyDialog;
    keyDialog.title = qtTrId("recoveryKeyTitle");
    if (recoveryKey) {
        keyDialog.message = qtTrId("saveRecoveryKeyText");
        keyDialog.monospaceText = *recoveryKey;
        keyDialog.cancelLabel = qtTrId("close");
        keyDialog.okLabel = qtTrId("copy");
        const std::optional<OkCancelResult> copy =
            co_await showOkCancelAlertDialog(host, keyDialog);
        if (!alive.expired() && copy == OkCancelResult::ok && env_.copyToClipboard) {
            env_.copyToClipboard(*recoveryKey);
        }
        co_return;
    }
    keyDialog.message = qtTrId("recoveryKeyMissing");
    keyDialog.cancelLabel = qtTrId("close");
    keyDialog.okLabel = qtTrId("verifyThisDevice");
    const std::optional<OkCancelResult> verify = co_await showOkCancelAlertDialog(host, keyDialog);
    if (!alive.expired() && verify == OkCancelResult::ok && host.isMounted() &&
        env_.showRecoveryKeySheet) {
        env_.showRecoveryKeySheet(*client);
    }
}

void promptWhenIdentityReady(SaveRecoveryKeyPrompt &prompt, CryptoIdentityCoordinator &coordinator,
                             DialogHost &host, std::function<std::shared_ptr<Client>()> shown,
                             QObject *context) {
    const QPointer<CryptoIdentityCoordinator> watched(&coordinator);
    QObject::connect(&coordinator, &CryptoIdentityCoordinator::stateChanged, context,
                     [&prompt, &host, watched, shown](const QString &accountKey) {
                         const std::shared_ptr<Client> client = shown ? shown() : nullptr;
                         if (!watched || !client || cryptoAccountKey(*client) != accountKey ||
                             watched->stateOf(accountKey) != CryptoIdentityState::ready) {
                             return;
                         }
                         runDetached(prompt.maybePrompt(host, client));
                     });
}

QCoro::Task<std::optional<QString>> storedRecoveryKeyFor(Client &client,
                                                         CredentialStore &credentials) {
    const QPointer<Client> guard(&client);
    const std::optional<QString> userId = client.userID();
    if (!userId) {
        co_return std::nullopt;
    }
    const std::optional<QString> stored =
        co_await readSecureValue(credentials, recoveryKeyStorageKey(*userId));
    if (!stored || !guard) {
        co_return std::nullopt;
    }
    auto *encryption = dynamic_cast<Encryption *>(guard->encryption());
    if (!encryption) {
        co_return std::nullopt;
    }
    const std::weak_ptr<int> alive = encryption->lifetime();
    try {
        const std::shared_ptr<OpenSecretStorageKey> key = encryption->ssss().open();
        OpenSecretStorageKey::UnlockArgs args;
        args.recoveryKey = *stored;
        args.postUnlock = false;
        co_await key->unlock(std::move(args));
    } catch (const std::exception &) {
        co_return std::nullopt;
    }
    if (alive.expired()) {
        co_return std::nullopt;
    }
    co_return stored;
}

} // namespace zv
