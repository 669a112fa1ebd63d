// The online key backup: 10,000 sessions restored from the server's backup (download,
// decryption with the backup key, storing each), then 1,000 new sessions uploaded in runs of
// 50. Prints the time per session and the longest stall of a 5 ms timer on the event loop
// while each runs (the aim: none over 50 ms).

#include "api/matrix_names.h"
#include "api/network_http_client.h"
#include "bench_accounts.h"
#include "bench_support.h"
#include "client/client.h"
#include "client/in_memory_credential_store.h"
#include "client/open_client_database.h"
#include "client/recording_plain_notifier.h"
#include "encryption/encryption.h"
#include "encryption/encryption_factory.h"
#include "encryption/libolm_megolm.h"
#include "encryption/pk_encryption.h"
#include "encryption/secret_storage_keys.h"
#include "encryption/secure_random.h"
#include "support/fake_homeserver.h"
#include "support/stored_session.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTimer>
#include <qcorotask.h>
#include <qcorotimer.h>

#include <algorithm>
#include <cstdio>
#include <memory>

using namespace zv;
using bench::peakMegabytes;

namespace {

int restoreCount = 10'000;
int uploadCount = 1'000;
const QString userId = QStringLiteral("@alice:localhost");
const QString roomId = QStringLiteral("!bench:localhost");
const QString senderKey = QStringLiteral("benchSenderCurve25519Key");

// The longest gap between ticks of a 5 ms timer while it runs.
class StallMeter {
public:
    StallMeter() {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            longestMs_ = std::max(longestMs_, double(since_.nsecsElapsed()) / 1e6);
            since_.restart();
        });
    }
    void start() {
        longestMs_ = 0;
        since_.start();
        timer_.start();
    }
    double stop() {
        timer_.stop();
        return std::max(longestMs_, double(since_.nsecsElapsed()) / 1e6);
    }

private:
    QTimer timer_;
    QElapsedTimer since_;
    double longestMs_ = 0;
};

QCoro::Task<void> waitUntil(std::function<bool()> condition) {
    QElapsedTimer waited;
    waited.start();
    while (!condition()) {
        if (waited.elapsed() > 60'000) {
            throw Exception(QStringLiteral("Timed out waiting for the benchmark's setup"));
        }
        QTimer tick;
        tick.setSingleShot(true);
        tick.start(5);
        co_await tick;
    }
}

QCoro::Task<void> run(QTemporaryDir &dir) {
    testing::FakeHomeserver homeserver;
    std::unique_ptr<Client> client = co_await bench::benchClientOf(homeserver, dir, true);
    co_await client->init();
    auto *encryption = dynamic_cast<Encryption *>(client->encryption());
    if (!encryption) {
        throw Exception(QStringLiteral("The benchmark client has no encryption"));
    }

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
    Client *raw = client.get();
    const std::function<bool()> secretArrived = [raw] {
        return raw->accountData().contains(secretName::megolmBackup);
    };
    co_await waitUntil(secretArrived);
    co_await encryption->ssss().getStored(secretName::megolmBackup, QStringLiteral("K"), ssssKey);
    if (!co_await encryption->onlineKeyBackup().isBackupUsable()) {
        throw Exception(QStringLiteral("The backup key is not cached"));
    }
    const KeyBackupVersionInfo info =
        co_await encryption->keyManager().getRoomKeysBackupInfo(false);
    if (info.authData.value(QStringLiteral("public_key")).toString() != publicKey) {
        throw Exception(QStringLiteral("The server's backup is not the benchmark's"));
    }

    // The server's backup: each session encrypted to the backup key.
    for (int i = 0; i < restoreCount; ++i) {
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

    StallMeter stalls;
    stalls.start();
    QElapsedTimer timer;
    timer.start();
    co_await encryption->onlineKeyBackup().loadAllKeys();
    const double restoreMs = double(timer.nsecsElapsed()) / 1e6;
    const double restoreStall = stalls.stop();
    const int restored = int(encryption->keyManager().inboundGroupSessionsOf(roomId).size());

    // New sessions as they arrive from other devices, queued for the backup.
    Box<QString> &queue = client->database().inboundGroupSessionsUploadQueueBox();
    co_await queue.clear();
    for (int i = 0; i < uploadCount; ++i) {
        testing::LibolmGroupSender sender;
        InboundGroupSessionOptions keyOptions;
        keyOptions.senderClaimedKeys.insert(algorithm::ed25519, QStringLiteral("benchEd25519"));
        co_await encryption->keyManager().setInboundGroupSession(
            roomId, sender.sessionId, senderKey, sender.roomKey(roomId), keyOptions);
    }
    stalls.start();
    timer.restart();
    co_await encryption->onlineKeyBackup().uploadAllPending();
    const double uploadMs = double(timer.nsecsElapsed()) / 1e6;
    const double uploadStall = stalls.stop();
    const qsizetype left = (co_await queue.getAllKeys()).size();

    std::printf("online key backup\n");
    std::printf("  restore %d sessions: %8.1f ms (%d restored, %.1f us/session), longest stall "
                "%.1f ms\n",
                restoreCount, restoreMs, restored, restoreMs * 1000.0 / restoreCount, restoreStall);
    std::printf("  upload %d sessions:  %8.1f ms (%lld left queued, %.1f us/session), longest "
                "stall %.1f ms\n",
                uploadCount, uploadMs, static_cast<long long>(left),
                uploadMs * 1000.0 / uploadCount, uploadStall);
    std::printf("  peak memory:         %8.1f MB\n", peakMegabytes());
    co_await client->dispose();
    if (restored < restoreCount || left != 0) {
        throw Exception(QStringLiteral("Not every session was restored or uploaded"));
    }
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    if (argc > 2) {
        restoreCount = QString::fromLocal8Bit(argv[1]).toInt();
        uploadCount = QString::fromLocal8Bit(argv[2]).toInt();
    }
    return bench::runBenchmark(app, run);
}
