#pragma once

#include <QByteArray>
#include <QString>
#include <qcorotask.h>

#include <optional>

namespace zv {

class ClientDatabase;

// The file name a cache key is kept under: a readable part made of letters, digits and "-"
// with "_" for everything else, then the key's SHA-256. A key is an mxc URI (a download, or
// the sender's own upload, so that a file sent shows without a download), a thumbnail's
// address, or "cache://<txid>/file" of a file still being sent. Keys come from other
// people's mxc URIs: the name never leaves the cache directory, and two keys never share one
// ("a.b" and "a_b" read alike, their hashes differ).
QString mediaCacheFileName(const QString &key);

// The account's one file cache (ClientDatabase::fileCacheDirectory). Without a directory
// nothing is cached. The disk is read and written on the thread pool.
class MediaCache {
public:
    // The path of the key's file; none without a cache directory.
    static std::optional<QString> fileFor(const ClientDatabase &database, const QString &key);
    // The bytes of the key's file, when there is one.
    static QCoro::Task<std::optional<QByteArray>> getFile(const ClientDatabase &database,
                                                          QString key);
    // Writes the file unless it exists. It is written under a temporary name and renamed when
    // complete, so a reader never finds half a file. False (and a warning logged) when it
    // could not be written; true without a cache directory.
    static QCoro::Task<bool> store(const ClientDatabase &database, QString key, QByteArray bytes);
    // Drops the key's file, e.g. one that turned out damaged or a cancelled send's. A missing
    // file or directory is no failure.
    static QCoro::Task<void> remove(const ClientDatabase &database, QString key);
};

} // namespace zv
