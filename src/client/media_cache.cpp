/*
 * Caches files on disk under names derived from their keys. The operations first map the key to a
 * path through fileFor and stop there when the account has no cache directory; otherwise they hand
 * a lambda with its own copies to the thread pool and await it. No index is kept: whether a key is
 * cached depends on the file alone.
 */
#include "client/media_cache.h"

#include "api/logger.h"
#include "client/client_database.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QtConcurrent>
#include <qcorofuture.h>

namespace zv {

namespace {

constexpr int readablePartLength = 64;

} // namespace

QString mediaCacheFileName(const QString &key) {
    QString readable = key;
    if (readable.startsWith(QLatin1String("mxc://"))) {
        readable.remove(0, 6);
    }
    // Keeps the name bounded: at most 64 characters, "_" and 64 hex digits, 129 in all.
    readable.truncate(readablePartLength);
    // Dots and slashes are replaced too, so "../x" becomes "___x" and cannot name another
    // directory.
    for (QChar &c : readable) {
        const bool plain = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
                           (c >= u'0' && c <= u'9') || c == u'-';
        if (!plain) {
            c = u'_';
        }
    }
    // Taken over the whole key, before cutting and replacing, so long keys with the same first 64
    // characters still get different names.
    const QByteArray hash = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256);
    return readable + QLatin1Char('_') + QString::fromLatin1(hash.toHex());
}

std::optional<QString> MediaCache::fileFor(const ClientDatabase &database, const QString &key) {
    const std::optional<QString> &directory = database.fileCacheDirectory();
    if (!directory || directory->isEmpty()) {
        return std::nullopt;
    }
    return QDir(*directory).filePath(mediaCacheFileName(key));
}

QCoro::Task<std::optional<QByteArray>> MediaCache::getFile(const ClientDatabase &database,
                                                           QString key) {
    const std::optional<QString> path = fileFor(database, key);
    if (!path) {
        co_return std::nullopt;
    }
    auto read = [file = *path]() -> std::optional<QByteArray> {
        QFile cached(file);
        if (!cached.open(QIODevice::ReadOnly)) {
            return std::nullopt;
        }
        // An empty file gives an empty array, which is not the same as none.
        return cached.readAll();
    };
    co_return co_await QtConcurrent::run(std::move(read));
}

QCoro::Task<bool> MediaCache::store(const ClientDatabase &database, QString key, QByteArray bytes) {
    const std::optional<QString> path = fileFor(database, key);
    if (!path) {
        co_return true;
    }
    auto write = [file = *path, bytes = std::move(bytes)]() -> QString {
        // New bytes under a known key replace nothing; the old file has to be removed first.
        if (QFile::exists(file)) {
            return {};
        }
        // The result is not looked at: if the directory could not be made, opening the file fails
        // next and gives the reason.
        QDir().mkpath(QFileInfo(file).absolutePath());
        QSaveFile saved(file);
        if (!saved.open(QIODevice::WriteOnly) || saved.write(bytes) != bytes.size() ||
            !saved.commit()) {
            return saved.errorString();
        }
        return {};
    };
    const QString failure = co_await QtConcurrent::run(std::move(write));
    if (!failure.isEmpty()) {
        // A download still reaches its caller; only the next one goes to the server again.
        Logger::instance().warning(QStringLiteral("Unable to store a file in the cache"), failure);
        co_return false;
    }
    co_return true;
}

QCoro::Task<void> MediaCache::remove(const ClientDatabase &database, QString key) {
    const std::optional<QString> path = fileFor(database, key);
    if (!path) {
        co_return;
    }
    auto drop = [file = *path] { return QFile::remove(file); };
    co_await QtConcurrent::run(std::move(drop));
}

} // namespace zv
