#pragma once

#include <QJsonObject>
#include <QString>
#include <qcorotask.h>

namespace zv {

class Encryption;
class OlmAccount;
class OpenSecretStorageKey;

// Dehydrated devices (MSC3814): one extra device of the account whose Olm account the
// server keeps, pickled with a key that only secret storage holds. Room keys sent to it
// while no other device of the user was online are taken in on each pass, go to the online
// key backup, and the device is replaced by a fresh one signed by the self-signing key.
class DehydratedDevices {
public:
    static inline const QString algorithm =
        QStringLiteral("com.tamrisk.dehydrated_device.raw_olm_account.v2");
    // Recognised only to be replaced.
    static inline const QString olderAlgorithm =
        QStringLiteral("com.tamrisk.dehydrated_device.raw_olm_account");
    // The secret that holds the pickle key.
    static inline const QString pickleKeySecret = QStringLiteral("org.matrix.msc3814");
    static inline const QString endpoint =
        QStringLiteral("/client/unstable/org.matrix.msc3814.v1/dehydrated_device");
    static constexpr int eventsPageLimit = 200;
    static constexpr int oneTimeKeyCount = 50;

    explicit DehydratedDevices(Encryption &encryption);

    // Takes in the current device's room keys and replaces it; never fails (errors are
    // logged). Only with dehydrated devices enabled and cross-signing set up.
    QCoro::Task<void> handle(OpenSecretStorageKey &key);
    // Uploads a new dehydrated device and signs it with the own cross-signing keys.
    QCoro::Task<void> uploadNew(OpenSecretStorageKey &key);
    // "QEZ" and ten letters or digits.
    static QString newDeviceId();

private:
    QCoro::Task<void> handleDevice(OpenSecretStorageKey &key);
    QCoro::Task<QString> pickleKey(OpenSecretStorageKey &key);
    // Room keys of the device's queued events, paged until the server has none left.
    QCoro::Task<int> drainEvents(QString deviceId, OlmAccount &account);

    Encryption &encryption_;
};

} // namespace zv
