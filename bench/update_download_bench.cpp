// A 200 MB self-update over loopback: streamed to disk, hashed as it arrives and checked
// against the feed's size and SHA-256, then handed to the (recording) system opener.
// Prints the throughput and how far resident memory grew while the file came in.

#include "app/update_installer.h"
#include "bench_support.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <cstdio>

namespace zv {
namespace {

constexpr qint64 fileBytes = 200LL * 1024 * 1024;
constexpr qint64 blockBytes = 1024 * 1024;

// The file's n-th block: bytes that differ from block to block.
QByteArray blockOf(qint64 index, qint64 size) {
    QByteArray block(size, Qt::Uninitialized);
    quint32 state = quint32(index * 2654435761u + 1);
    for (qint64 i = 0; i < size; ++i) {
        state = state * 1664525u + 1013904223u;
        block[i] = char(state >> 24);
    }
    return block;
}

// Serves the file in blocks as the socket drains, so the server side holds about one block.
class StreamingServer : public QTcpServer {
public:
    StreamingServer() {
        listen(QHostAddress::LocalHost);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = nextPendingConnection()) {
                auto *sent = new qint64(-1);
                connect(socket, &QObject::destroyed, socket, [sent] { delete sent; });
                const auto feed = [socket, sent] {
                    while (*sent >= 0 && *sent < fileBytes && socket->bytesToWrite() < blockBytes) {
                        const qint64 size = std::min(blockBytes, fileBytes - *sent);
                        socket->write(blockOf(*sent / blockBytes, size));
                        *sent += size;
                    }
                };
                connect(socket, &QTcpSocket::readyRead, socket, [socket, sent, feed] {
                    const QByteArray request = socket->readAll();
                    if (*sent < 0 && request.contains("\r\n\r\n")) {
                        socket->write(
                            "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n"
                            "Content-Length: " +
                            QByteArray::number(fileBytes) + "\r\nConnection: close\r\n\r\n");
                        *sent = 0;
                        feed();
                    }
                });
                connect(socket, &QTcpSocket::bytesWritten, socket, feed);
            }
        });
    }
    QUrl url(const QString &path) const {
        return QUrl(QStringLiteral("http://127.0.0.1:") + QString::number(serverPort()) + path);
    }
};

class NoOpener : public ProcessLauncher {
public:
    bool startDetached(const QString &, const QStringList &) override { return false; }
    bool openExternally(const QUrl &url) override {
        opened = url;
        return true;
    }
    QUrl opened;
};

// Resident memory now, from /proc.
double residentMegabytes() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return 0;
    }
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
        }
    }
    return 0;
}

QCoro::Task<void> run(QTemporaryDir &dir) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (qint64 offset = 0; offset < fileBytes; offset += blockBytes) {
        hash.addData(blockOf(offset / blockBytes, std::min(blockBytes, fileBytes - offset)));
    }
    StreamingServer server;
    auto opener = std::make_shared<NoOpener>();
    UpdateInstaller::Environment environment;
    environment.launcher = opener;
    environment.mode = UpdateInstallMode::systemOpener;
    environment.temporaryRoot = dir.path();
    UpdateInstaller installer(std::move(environment));
    const UpdateDownload download{server.url(QStringLiteral("/app/files/ZaviVari-Setup.exe")),
                                  QString::fromLatin1(hash.result().toHex()), fileBytes};

    const double before = residentMegabytes();
    double peak = before;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, &sampler,
                     [&peak] { peak = std::max(peak, residentMegabytes()); });
    sampler.start(20);
    QElapsedTimer clock;
    clock.start();
    const QUrl feedUrl = server.url(QStringLiteral("/app/version.json"));
    co_await installer.install(download, feedUrl, UpdatePlatform::windows);
    const double seconds = clock.elapsed() / 1000.0;
    sampler.stop();
    peak = std::max(peak, residentMegabytes());
    if (installer.phase() != UpdateInstallPhase::Manual || !installer.keptFile() ||
        QFileInfo(*installer.keptFile()).size() != fileBytes) {
        throw Exception(QStringLiteral("the download did not verify"));
    }
    std::printf("update download: %.0f MB in %.2f s, %.1f MB/s (verified)\n", fileBytes / 1048576.0,
                seconds, fileBytes / 1048576.0 / seconds);
    std::printf("resident memory: %.1f MB before, %.1f MB peak while downloading, grew %.1f MB "
                "(aim: under 16 MB)\n",
                before, peak, peak - before);
    std::printf("process peak (getrusage): %.1f MB\n", bench::peakMegabytes());
}

} // namespace
} // namespace zv

int main(int argc, char **argv) {
    QGuiApplication app(argc, argv);
    return zv::bench::runBenchmark(app, zv::run);
}
