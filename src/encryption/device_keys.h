#pragma once

#include "api/matrix_signable_key.h"

#include <QDateTime>
#include <QJsonObject>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <qcorotask.h>

#include <memory>
#include <optional>

namespace zv {

struct DeviceKeysList;
class StoreTransaction;

// What the trust checks of a key need to know about the account: the known keys of every
// tracked user, the own user, and whether the device has an Olm account at all.
class DeviceKeysDirectory {
public:
    virtual ~DeviceKeysDirectory() = default;
    virtual const QMap<QString, DeviceKeysList> &userDeviceKeys() const = 0;
    virtual QString ownUserId() const = 0;
    virtual bool hasOlmAccount() const = 0;
    // Writes the user's whole list to the store. Taken by value: a list of the directory's
    // map may be gone before the write is made.
    virtual QCoro::Task<void> storeUserDeviceKeys(DeviceKeysList list,
                                                  StoreTransaction *running = nullptr) = 0;
    virtual QDateTime currentTime() const = 0;
};

// A signed key of a user (a device or a cross-signing key) with the flags this device keeps
// about it and the results of signature checks already made.
class SignableKey {
public:
    virtual ~SignableKey() = default;

    DeviceKeysDirectory *directory = nullptr;
    MatrixSignableKey key;
    // Signer user id -> full key id -> whether that signature was valid.
    QMap<QString, QMap<QString, bool>> validSignatures;
    std::optional<bool> verified;
    std::optional<bool> blocked;

    const QString &userId() const { return key.userId; }
    // The device id of a device, the public key of a cross-signing key.
    virtual std::optional<QString> identifier() const = 0;
    std::optional<QString> ed25519Key() const;
    // Whether the key is blocked, as a signer of other keys.
    virtual bool isBlockedKey() const = 0;

    // The canonical JSON that signatures of this key cover.
    QByteArray signingContent() const;
    // Checks a signature of keyObject made with the base64 ed25519 key.
    static bool checkSignature(const SignableKey &keyObject, const QString &ed25519Key,
                               const QString &signature);
    bool hasValidSignatureChain(bool verifiedOnly = true, bool verifiedByTheirMasterKey = false);
    bool isVerified();
    // Stores the whole list of the key's user; fails when no list of that user is known.
    QCoro::Task<void> saveDeviceKeysList();

protected:
    bool hasValidSignatureChain(bool verifiedOnly, bool verifiedByTheirMasterKey,
                                QSet<QString> &visited);
};

class DeviceKeys : public SignableKey {
public:
    QString deviceId;
    QDateTime lastActive;

    static std::shared_ptr<DeviceKeys> fromMatrixDeviceKeys(const DeviceKeysRecord &record,
                                                            DeviceKeysDirectory *directory,
                                                            std::optional<QDateTime> lastActive,
                                                            QDateTime now);
    // Fails with a FormatException when the record does not read.
    static std::shared_ptr<DeviceKeys> fromDatabaseJson(const QJsonObject &json,
                                                        DeviceKeysDirectory *directory);
    QJsonObject toDatabaseJson() const;

    std::optional<QString> identifier() const override { return deviceId; }
    std::optional<QString> curve25519Key() const;
    bool hasValidSelfSignature();
    bool isBlocked();
    bool isBlockedKey() const override;
    bool isValid();

private:
    std::optional<bool> validSelfSignature_;
};

class CrossSigningKey : public SignableKey {
public:
    std::optional<QString> publicKey;
    std::optional<QDateTime> tofu;
    QStringList usage;

    static std::shared_ptr<CrossSigningKey>
    fromMatrixCrossSigningKey(const CrossSigningKeyRecord &record, DeviceKeysDirectory *directory);
    static std::shared_ptr<CrossSigningKey> fromDatabaseJson(const QJsonObject &json,
                                                             DeviceKeysDirectory *directory);
    QJsonObject toDatabaseJson() const;

    std::optional<QString> identifier() const override { return publicKey; }
    bool isBlockedKey() const override { return blocked.value_or(false); }
    bool isValid() const;
    // Marks the key trusted on first use at time (none: now), storing its user's list when
    // save is set.
    QCoro::Task<void> setTofu(std::optional<QDateTime> time = std::nullopt, bool save = true);
};

// All known keys of one user.
struct DeviceKeysList {
    QString userId;
    bool outdated = true;
    QMap<QString, std::shared_ptr<DeviceKeys>> deviceKeys;
    // Public key -> key.
    QMap<QString, std::shared_ptr<CrossSigningKey>> crossSigningKeys;

    QJsonObject toJson() const;
    // Unreadable device and key records are logged and left out, and the list is then
    // outdated.
    static DeviceKeysList fromJson(const QJsonObject &json, DeviceKeysDirectory *directory);
};

} // namespace zv
