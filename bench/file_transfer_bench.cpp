// A 25 MB file through both halves of an encrypted attachment over loopback: AES-CTR
// encryption with its SHA-256 (the client's file encryption) and the upload to the fake
// homeserver (Client::uploadContentChecked); then the download of the same mxc URI through the
// client's HTTP client and the checked decryption. Prints MB/s of each step and of each half,
// and each half's peak memory over the file's size.

#include "api/network_http_client.h"
#include "bench_accounts.h"
#include "bench_support.h"
#include "client/client.h"
#include "client/in_memory_credential_store.h"
#include "client/open_client_database.h"
#include "client/recording_plain_notifier.h"
#include "encryption/attachment_cipher.h"
#include "support/fake_homeserver.h"
#include "support/stored_session.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <qcorotask.h>

#include <cstdio>
#include <memory>

using namespace zv;
using bench::peakMegabytes;

namespace {

qint64 fileBytes = 25'000'000;

// The resident memory now, in MB.
double currentMegabytes() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) {
        return 0;
    }
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? double(fields[1].toLongLong()) * 4096.0 / (1024.0 * 1024.0) : 0;
}

// Starts the peak resident memory again from the current one (Linux), so that each half is
// measured on its own.
bool resetPeakMemory() {
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    return clearRefs.open(QIODevice::WriteOnly) && clearRefs.write("5") == 1;
}

double megabytesPerSecond(qint64 bytes, qint64 nanoseconds) {
    return nanoseconds > 0 ? double(bytes) / 1e6 / (double(nanoseconds) / 1e9) : 0;
}

QCoro::Task<void> run(QTemporaryDir &dir) {
    testing::FakeHomeserver homeserver;
    homeserver.setMediaUploadSize(std::nullopt);
    testing::FakeSession session;
    std::unique_ptr<Client> client =
        co_await bench::benchClientOf(homeserver, dir, false, &session);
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

    // The download half starts from the key and the hash alone, as a recipient's client does.
    const QByteArray plaintextHash =
        QCryptographicHash::hash(plaintext, QCryptographicHash::Sha256);
    plaintext = QByteArray();
    blob.data = QByteArray();
    const double downloadBaseline = currentMegabytes();
    const bool peakReset = resetPeakMemory();
    timer.restart();
    HttpRequest request;
    request.url = client->resolve(QStringLiteral("_matrix/media/v3/download/") + uri.mid(6));
    request.headers.set("Authorization", "Bearer " + session.accessToken.toUtf8());
    const std::shared_ptr<HttpClient> transport = client->httpClient;
    HttpResponse response = co_await transport->send(std::move(request));
    const qint64 downloadNs = timer.nsecsElapsed();
    if (response.statusCode != 200 || response.body.size() != ciphertextSize) {
        throw Exception(QStringLiteral("The download did not arrive whole"));
    }
    timer.restart();
    blob.data = std::move(response.body);
    const std::optional<QByteArray> decrypted = decryptFileBlob(blob);
    const qint64 decryptNs = timer.nsecsElapsed();
    const double downloadPeak = peakMegabytes();
    if (!decrypted ||
        QCryptographicHash::hash(*decrypted, QCryptographicHash::Sha256) != plaintextHash) {
        throw Exception(QStringLiteral("The download did not decrypt to the file"));
    }

    const double fileMb = double(fileBytes) / 1e6;
    std::printf("file: %.1f MB\n", fileMb);
    std::printf("encrypt: %.1f MB/s (%.0f ms)\n", megabytesPerSecond(fileBytes, encryptNs),
                double(encryptNs) / 1e6);
    std::printf("upload over loopback: %.1f MB/s (%.0f ms)\n",
                megabytesPerSecond(fileBytes, uploadNs), double(uploadNs) / 1e6);
    std::printf("encrypt and upload: %.1f MB/s\n",
                megabytesPerSecond(fileBytes, encryptNs + uploadNs));
    std::printf("download over loopback: %.1f MB/s (%.0f ms)\n",
                megabytesPerSecond(fileBytes, downloadNs), double(downloadNs) / 1e6);
    std::printf("decrypt: %.1f MB/s (%.0f ms)\n", megabytesPerSecond(fileBytes, decryptNs),
                double(decryptNs) / 1e6);
    std::printf("download and decrypt: %.1f MB/s\n",
                megabytesPerSecond(fileBytes, downloadNs + decryptNs));
    // The server keeps its own copy of the upload in this process, counted in the peak.
    std::printf("peak memory, sending: %.1f MB over the start, %.2f times the file (the fake "
                "server's copy included)\n",
                memoryAfter - memoryBefore, (memoryAfter - memoryBefore) / fileMb);
    // What the client itself held: the file, its ciphertext and the transfer's buffers.
    const double serverCopyMb = double(ciphertextSize) / (1024.0 * 1024.0);
    std::printf("peak memory, sending, the client's share: %.2f times the file\n",
                (memoryAfter - memoryBefore - serverCopyMb) / fileMb);
    if (peakReset) {
        std::printf("peak memory, receiving: %.1f MB over its start, %.2f times the file (the "
                    "fake server's answer included)\n",
                    downloadPeak - downloadBaseline, (downloadPeak - downloadBaseline) / fileMb);
    } else {
        std::printf("peak memory, receiving: not measured (no /proc/self/clear_refs)\n");
    }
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
