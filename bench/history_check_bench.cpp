// The history backup check of a new device's identity job over a backup of 20,000 sessions:
// every room key restored from the server, then each backed-up session looked up on this
// device against its backed-up first index. Run once from an empty device (restore and
// check) and once more with every session already here (the check alone). Prints the time,
// the longest stall of a 5 ms timer on the event loop (the aim: none over 50 ms) and the peak
// memory.

#include "bench_accounts.h"
#include "bench_support.h"
#include "company/crypto_identity/identity_checks.h"
#include "encryption/encryption.h"
#include "encryption/key_manager.h"
#include "support/fake_homeserver.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <qcorotask.h>

#include <cstdio>
#include <memory>

using namespace zv;

namespace {

int sessionCount = 20'000;
const QString roomId = QStringLiteral("!bench:localhost");

struct Pass {
    double ms = 0;
    double stallMs = 0;
};

QCoro::Task<Pass> timedCheck(Client &client) {
    bench::StallMeter stalls;
    stalls.start();
    QElapsedTimer timer;
    timer.start();
    co_await checkHistoryBackup(client);
    Pass pass;
    pass.ms = double(timer.nsecsElapsed()) / 1e6;
    pass.stallMs = stalls.stop();
    co_return pass;
}

QCoro::Task<void> run(QTemporaryDir &dir) {
    testing::FakeHomeserver homeserver;
    std::unique_ptr<Client> client = co_await bench::benchClientOf(homeserver, dir, true);
    co_await client->init();
    Encryption &encryption = encryptionOf(*client);
    co_await bench::serveKeyBackup(homeserver, *client, encryption, roomId, sessionCount);
    // The fake server runs on this thread: writing the listing of every session as JSON at
    // each request would be its stall, not the app's. It is written once, before the passes.
    const QString userId = client->userID().value_or(QString());
    const QByteArray listing =
        QJsonDocument(QJsonObject{{QStringLiteral("rooms"), homeserver.keyBackup(userId)->rooms}})
            .toJson(QJsonDocument::Compact);
    homeserver.routeAuthed(
        "GET", QStringLiteral("/_matrix/client/v3/room_keys/keys"),
        [listing](const testing::RecordedRequest &, const testing::FakeSession &) {
            return testing::ScriptedResponse::raw(listing, "application/json");
        });
    const double before = bench::peakMegabytes();

    const Pass first = co_await timedCheck(*client);
    const int restored = int(encryption.keyManager().inboundGroupSessionsOf(roomId).size());
    const Pass second = co_await timedCheck(*client);

    std::printf("history backup check over %d sessions\n", sessionCount);
    std::printf("  empty device (restore + check): %8.1f ms (%.1f us/session), longest stall "
                "%.1f ms\n",
                first.ms, first.ms * 1000.0 / sessionCount, first.stallMs);
    std::printf("  all sessions here (check):      %8.1f ms (%.1f us/session), longest stall "
                "%.1f ms\n",
                second.ms, second.ms * 1000.0 / sessionCount, second.stallMs);
    std::printf("  peak memory: %.1f MB (%.1f MB before the check)\n", bench::peakMegabytes(),
                before);
    co_await client->dispose();
    if (restored < sessionCount) {
        throw Exception(QStringLiteral("Not every session was restored"));
    }
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    if (argc > 1) {
        sessionCount = QString::fromLocal8Bit(argv[1]).toInt();
    }
    return bench::runBenchmark(app, run);
}
