#pragma once

#include "api/matrix_names.h"
#include "api/network_http_client.h"
#include "bench_support.h"
#include "client/client.h"
#include "client/in_memory_credential_store.h"
#include "client/open_client_database.h"
#include "client/recording_plain_notifier.h"
#include "encryption/encryption.h"
#include "encryption/encryption_factory.h"
#include "encryption/key_manager.h"
#include "encryption/libolm_megolm.h"
#include "encryption/online_key_backup.h"
#include "encryption/pk_encryption.h"
#include "encryption/secret_storage.h"
#include "encryption/secret_storage_keys.h"
#include "encryption/secure_random.h"
#include "support/fake_homeserver.h"
#include "support/stored_session.h"

#include <QJsonDocument>
#include <QTemporaryDir>
#include <qcorotask.h>

#include <memory>

namespace zv::bench {

// Alice's client "bench" over a new store in the folder, holding a session of device BENCH
// of the fake homeserver (Alice is added to it); with end-to-end encryption when asked.
// Not initialised yet.
inline QCoro::Task<std::unique_ptr<Client>>
benchClientOf(testing::FakeHomeserver &homeserver, QTemporaryDir &dir, bool withEncryption,
              testing::FakeSession *sessionOut = nullptr) {
    const QString userId = QStringLiteral("@alice:localhost");
    homeserver.addUser(userId, QStringLiteral("pw"));
    const testing::FakeSession session = homeserver.createSession(userId, QStringLiteral("BENCH"));
    if (sessionOut) {
        *sessionOut = session;
    }
    auto credentials = std::make_shared<InMemoryCredentialStore>();
    ClientDatabaseEnvironment environment;
    environment.credentialStore = credentials;
    environment.notifier = std::make_shared<RecordingPlainNotifier>();
    environment.supportDirectory = dir.path();
    environment.cacheDirectory = dir.path();
    auto database = co_await openClientDatabase(QStringLiteral("bench"), environment);
    co_await database->insertClient(testing::storedSession(homeserver, session));
    ClientOptions options;
    options.httpClient = std::make_shared<NetworkHttpClient>();
    if (withEncryption) {
        options.createEncryption = encryptionFactory(credentials);
    }
    co_return std::make_unique<Client>(QStringLiteral("bench"), std::move(database), options);
}

// The account's online key backup as another device left it: the backup and its key in
// secret storage, unlocked on this device, and on the server the given number of sessions
// of the room, each encrypted to the backup key.
inline QCoro::Task<void> serveKeyBackup(testing::FakeHomeserver &homeserver, Client &client,
                                        Encryption &encryption, QString roomId, int count) {
    const QString userId = client.userID().value_or(QString());
    const QString senderKey = QStringLiteral("benchSenderCurve25519Key");
    // The backup and its key in secret storage, as another device left them.
    const QByteArray ssssKey = secureRandomBytes(32);
    const QString backupKey = QString::fromLatin1(secureRandomBytes(32).toBase64());
    const QString publicKey = pkPublicKeyFromPrivateKey(backupKey);
    homeserver.createKeyBackup(userId, algorithm::megolmBackup, {{"public_key", publicKey}});
    const SecretStorageKeyCheck check = makeSecretStorageKeyCheck(ssssKey);
    homeserver.setAccountData(
        userId, secretStorageKeyType("K"),
        {{"algorithm", secretStorageAlgorithm}, {"iv", check.iv}, {"mac", check.mac}});
    const EncryptedSecret secret = encryptSecret(backupKey, ssssKey, secretName::megolmBackup);
    homeserver.setAccountData(
        userId, secretName::megolmBackup,
        {{"encrypted", QJsonObject{{"K", QJsonObject{{"iv", secret.iv},
                                                     {"ciphertext", secret.ciphertext},
                                                     {"mac", secret.mac}}}}}});
    Client *raw = &client;
    const std::function<bool()> secretArrived = [raw] {
        return raw->accountData().contains(secretName::megolmBackup);
    };
    co_await waitUntil(secretArrived);
    co_await encryption.ssss().getStored(secretName::megolmBackup, QStringLiteral("K"), ssssKey);
    if (!co_await encryption.onlineKeyBackup().isBackupUsable()) {
        throw Exception(QStringLiteral("The backup key is not cached"));
    }
    const KeyBackupVersionInfo info = co_await encryption.keyManager().getRoomKeysBackupInfo(false);
    if (info.authData.value(QStringLiteral("public_key")).toString() != publicKey) {
        throw Exception(QStringLiteral("The server's backup is not the benchmark's"));
    }

    // The server's backup: each session encrypted to the backup key.
    for (int i = 0; i < count; ++i) {
        testing::LibolmGroupSender sender;
        const QJsonObject data{{"algorithm", "m.megolm.v1.aes-sha2"},
                               {"sender_key", senderKey},
                               {"session_key", sender.exportedKey()},
                               {"sender_claimed_keys", QJsonObject{{"ed25519", "benchEd25519"}}},
                               {"forwarding_curve25519_key_chain", QJsonArray()}};
        const QString text = QString::fromUtf8(QJsonDocument(data).toJson(QJsonDocument::Compact));
        homeserver.putBackedUpKey(userId, roomId, sender.sessionId,
                                  {{"first_message_index", 0},
                                   {"forwarded_count", 0},
                                   {"is_verified", false},
                                   {"session_data", pkEncryptToPublicKey(publicKey, text)}});
    }
}

} // namespace zv::bench
