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
using bench::StallMeter;
using bench::waitUntil;

namespace {

int restoreCount = 10'000;
int uploadCount = 1'000;
const QString userId = QStringLiteral("@alice:localhost");
const QString roomId = QStringLiteral("!bench:localhost");
const QString senderKey = QStringLiteral("benchSenderCurve25519Key");

QCoro::Task<void> run(QTemporaryDir &dir) {
    testing::FakeHomeserver homeserver;
    std::unique_ptr<Client> client = co_await bench::benchClientOf(homeserver, dir, true);
    co_await client->init();
    auto *encryption = dynamic_cast<Encryption *>(client->encryption());
    if (!encryption) {
        throw Exception(QStringLiteral("The benchmark client has no encryption"));
    }

    co_await bench::serveKeyBackup(homeserver, *client, *encryption, roomId, restoreCount);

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
