#pragma once

#include <QJsonObject>
#include <QString>
#include <qcorotask.h>

#include <memory>
#include <optional>

namespace zv {

class Client;
class Encryption;
class OpenSecretStorageKey;

// The name of the secret-storage key the app makes for a new identity.
extern const QString deviceOnlyKeyName;

// What the server holds of the account's identity and what this device has opened.
struct IdentityCheck {
    bool connected = false;
    bool crossSigningSecretsExist = false;
    bool initialized = false;
    bool backupSecretExists = false;
    bool defaultKeyValid = false;
};

// The server's copy of the user's account data of the type; none when it has none (the
// server answers M_NOT_FOUND). Other failures pass on.
QCoro::Task<std::optional<QJsonObject>> serverAccountDataOrNone(Client &client, QString userId,
                                                                QString type);
// The JSON object of the text; an empty one when the text is none.
QJsonObject jsonObjectFromText(const QString &text);
QString compactJsonText(const QJsonObject &object);

// The client's encryption; fails with "End to end encryption not available!" without one.
Encryption &encryptionOf(Client &client);
// The identity's secrets on the server and on this device.
QCoro::Task<IdentityCheck> checkIdentity(Client &client);
// Whether the key text opens the account's default secret-storage key.
QCoro::Task<bool> unlockWithKey(Client &client, QString keyText);
// The default key is the app's device-only key and holds all four secrets.
bool isDeviceOnlyIdentityComplete(Client &client, std::optional<QString> keyId = std::nullopt);
// Restores every room key of the current backup and checks that each backed-up session is
// on this device from its backed-up first index on; fails with "History backup incomplete".
// Then retries the rooms' previews that are still undecryptable.
QCoro::Task<void> checkHistoryBackup(Client &client);

// A new secret-storage key that only this device knows, written to account data and
// unlocked.
QCoro::Task<std::shared_ptr<OpenSecretStorageKey>>
createDeviceOnlySecretStorageKey(Encryption &encryption);

} // namespace zv
