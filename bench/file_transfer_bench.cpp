// A 25 MB file through the sending half of an encrypted attachment: AES-CTR encryption with
// its SHA-256 (the client's file encryption), then the upload to the fake homeserver over
// loopback (Client::uploadContentChecked). Prints MB/s of each step and of both together, and
// the peak memory over the file's size.

#include "api/network_http_client.h"
#include "bench_support.h"
#include "client/client.h"
#include "client/in_memory_credential_store.h"
#include "client/open_client_database.h"
#include "client/recording_plain_notifier.h"
#include "encryption/attachment_cipher.h"
#include "support/fake_homeserver.h"
#include "support/stored_session.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <qcorotask.h>

#include <cstdio>
#include <memory>

using namespace zv;
using bench::peakMegabytes;

namespace {

qint64 fileBytes = 25'000'000;

double megabytesPerSecond(qint64 bytes, qint64 nanoseconds) {
    return nanoseconds > 0 ? double(bytes) / 1e6 / (double(nanoseconds) / 1e9) : 0;
}

QCoro::Task<void> run(QTemporaryDir &dir) {
    testing::FakeHomeserver homeserver;
    homeserver.setMediaUploadSize(std::nullopt);
    homeserver.addUser(QStringLiteral("@alice:localhost"), QStringLiteral("pw"));
    const testing::FakeSession session =
        homeserver.createSession(QStringLiteral("@alice:localhost"), QStringLiteral("BENCH"));
    ClientDatabaseEnvironment environment;
    environment.credentialStore = std::make_shared<InMemoryCredentialStore>();
    environment.notifier = std::make_shared<RecordingPlainNotifier>();
    environment.supportDirectory = dir.path();
    environment.cacheDirectory = dir.path();
    auto database = co_await openClientDatabase(QStringLiteral("bench"), environment);
    co_await database->insertClient(storedSession(homeserver, session));
    ClientOptions options;
    options.httpClient = std::make_shared<NetworkHttpClient>();
    auto client = std::make_unique<Client>(QStringLiteral("bench"), std::move(database), options);
    client->homeserver = homeserver.baseUrl();
    client->bearerToken = session.accessToken;
    // The media limits are asked once, before the clock starts.
    co_await client->getMediaConfig();

    const double memoryBefore = peakMegabytes();
    QByteArray plaintext(fileBytes, Qt::Uninitialized);
    QRandomGenerator generator(29);
    generator.fillRange(reinterpret_cast<quint32 *>(plaintext.data()),
                        plaintext.size() / qsizetype(sizeof(quint32)));

    QElapsedTimer timer;
    timer.start();
    EncryptedFileBlob blob = encryptFileBlob(plaintext);
    const qint64 encryptNs = timer.nsecsElapsed();
    const qsizetype ciphertextSize = blob.data.size();
    timer.restart();
    const QString uploadName = QStringLiteral("crypt");
    const QString contentType;
    const QString uri =
        co_await client->uploadContentChecked(std::move(blob.data), uploadName, contentType);
    const qint64 uploadNs = timer.nsecsElapsed();
    const double memoryAfter = peakMegabytes();

    if (homeserver.uploads().size() != 1 ||
        homeserver.uploads().first().bytes.size() != ciphertextSize || !uri.startsWith("mxc://")) {
        throw Exception(QStringLiteral("The upload did not arrive whole"));
    }
    const double fileMb = double(fileBytes) / 1e6;
    std::printf("file: %.1f MB\n", fileMb);
    std::printf("encrypt: %.1f MB/s (%.0f ms)\n", megabytesPerSecond(fileBytes, encryptNs),
                double(encryptNs) / 1e6);
    std::printf("upload over loopback: %.1f MB/s (%.0f ms)\n",
                megabytesPerSecond(fileBytes, uploadNs), double(uploadNs) / 1e6);
    std::printf("encrypt and upload: %.1f MB/s\n",
                megabytesPerSecond(fileBytes, encryptNs + uploadNs));
    // The server keeps its own copy of the upload in this process, counted in the peak.
    std::printf("peak memory: %.1f MB over the start, %.2f times the file (the fake server's "
                "copy included)\n",
                memoryAfter - memoryBefore, (memoryAfter - memoryBefore) / fileMb);
    co_await client->dispose();
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    if (argc > 1) {
        fileBytes = QString::fromLocal8Bit(argv[1]).toLongLong();
    }
    return bench::runBenchmark(app, run);
}
