#pragma once

#include "api/async.h"
#include "api/exception.h"
#include "api/matrix_names.h"
#include "encryption/device_keys.h"
#include "encryption/olm_account.h"
#include "encryption/olm_session_record.h"
#include "encryption/to_device_event.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <qcorotask.h>

#include <memory>
#include <optional>

namespace zv {

class Encryption;

// A to-device message that could not be decrypted, or was not meant for this device.
class DecryptError : public Exception {
public:
    explicit DecryptError(QString message, QString detail = {});
    const QString &detail() const { return detail_; }

private:
    QString detail_;
};

// Encrypting for a device that has no Olm session yet.
class NoOlmSessionError : public Exception {
public:
    explicit NoOlmSessionError(std::shared_ptr<DeviceKeys> device);
    const std::shared_ptr<DeviceKeys> &device() const { return device_; }

private:
    std::shared_ptr<DeviceKeys> device_;
};

// Encrypted content for each device: user id -> device id -> content.
using EncryptedToDeviceMessages = QMap<QString, QMap<QString, QJsonObject>>;

// The device's Olm account and its Olm sessions with other devices.
class OlmManager {
public:
    explicit OlmManager(Encryption &encryption);

    bool enabled() const { return account_.has_value(); }
    std::optional<QString> identityKey() const;
    std::optional<QString> fingerprintKey() const;
    const std::optional<QString> &ourDeviceId() const { return ourDeviceId_; }
    int maxNumberOfOneTimeKeys() const;
    OlmAccount *account() { return account_ ? &*account_ : nullptr; }

    // Restores the account from its pickle, or makes a new one and uploads its keys. A
    // pickle made with the key older versions derived from the user id is read too, and
    // stored again under the account's own key.
    QCoro::Task<void> initAccount(QString deviceId, std::optional<QString> pickle);
    std::optional<QString> pickledAccount() const;
    QCoro::Task<void> storeOlmAccount();

    // Removes "signatures" and "unsigned" from the object and gives it signed by this device,
    // keeping signatures of other keys.
    QJsonObject signJson(QJsonObject &object) const;
    QCoro::Task<bool> uploadKeys(bool uploadDeviceKeys = false, std::optional<int> oldKeyCount = 0,
                                 bool updateDatabase = true, bool unusedFallbackKey = false);
    QCoro::Task<void>
    handleDeviceOneTimeKeysCount(std::optional<QMap<QString, int>> counts,
                                 std::optional<QStringList> unusedFallbackKeyTypes);

    // Sessions, newest received first.
    QCoro::Task<QList<std::shared_ptr<OlmSessionRecord>>> getOlmSessions(QString identityKey,
                                                                         bool getFromDb = true);
    QCoro::Task<void> loadOlmSessionsForDevices(QStringList identityKeys);
    QCoro::Task<void> storeOlmSession(std::shared_ptr<OlmSessionRecord> record);
    QCoro::Task<void> startOutgoingOlmSessions(QList<std::shared_ptr<DeviceKeys>> devices);
    static bool checkJsonSignature(const QString &ed25519Key, QJsonObject object,
                                   const QString &userId, const QString &deviceId);

    QCoro::Task<QJsonObject> encryptToDevice(std::shared_ptr<DeviceKeys> device, QString type,
                                             QJsonObject payload);
    QCoro::Task<EncryptedToDeviceMessages>
    encryptToDeviceMessage(QList<std::shared_ptr<DeviceKeys>> devices, QString type,
                           QJsonObject payload);

    // A transaction given is the running one the device-list writes of an unknown sender join.
    QCoro::Task<ToDeviceEvent> decryptToDeviceEvent(ToDeviceEvent event,
                                                    StoreTransaction *transaction = nullptr);
    QCoro::Task<ToDeviceEvent> decryptToDevice(ToDeviceEvent event,
                                               StoreTransaction *transaction = nullptr);
    QCoro::Task<void> restoreSessionWithDevice(QString userId, QString identityKey);
    QCoro::Task<void> replayLastSentMessage(ToDeviceEvent event);

    void dispose();

private:
    QCoro::Task<void> runOneTimeKeysCount(std::optional<QMap<QString, int>> counts,
                                          std::optional<QStringList> unusedFallbackKeyTypes);
    QCoro::Task<QList<std::shared_ptr<OlmSessionRecord>>> sessionsFromDatabase(QString identityKey);
    std::shared_ptr<OlmSessionRecord> sessionFromJson(const QJsonObject &json, bool &oldKey) const;
    QCoro::Task<void> updateTimes(std::shared_ptr<OlmSessionRecord> session,
                                  std::shared_ptr<DeviceKeys> device);
    static void sortSessions(QList<std::shared_ptr<OlmSessionRecord>> &sessions);

    Encryption &encryption_;
    std::optional<OlmAccount> account_;
    std::optional<QString> ourDeviceId_;
    QHash<QString, QList<std::shared_ptr<OlmSessionRecord>>> sessions_;
    bool uploadInFlight_ = false;
    bool disposed_ = false;
    std::shared_ptr<SharedOperation> oneTimeKeysRun_;
    // User id ";" identity key -> when a session with that device was last restored.
    QHash<QString, QDateTime> restoredSessions_;
    std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
};

} // namespace zv
