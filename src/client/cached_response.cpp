/*
 * Keeps named server answers as JSON text in the client box and reads them back with the time they
 * were saved. How old an answer may be is left to the caller, such as Client::cachedRequest.
 */
#include "client/cached_response.h"

#include "api/json_fields.h"
#include "api/json_text.h"

namespace zv {

namespace {

// The prefix keeps answers apart from session entries such as "token" in the same box.
QString cacheKey(const QString &name) {
    return QStringLiteral("custom_cache_") + name;
}

} // namespace

QCoro::Task<std::optional<CachedResponse>> getCachedResponse(ClientDatabase &database,
                                                             QString name) {
    const std::optional<QString> text = co_await database.clientBox().get(cacheKey(name));
    // An answer that was never stored is no error; only an entry that does not parse throws.
    if (!text) {
        co_return std::nullopt;
    }
    const QJsonObject entry = decodeJsonObject(*text);
    CachedResponse cached;
    cached.content = requireField<QJsonObject>(entry, QStringLiteral("content"));
    // Epoch milliseconds carry no zone, so the UTC result is the instant stored, whatever zone
    // `savedAt` had.
    cached.savedAt = QDateTime::fromMSecsSinceEpoch(
        requireField<qint64>(entry, QStringLiteral("saved_at")), Qt::UTC);
    co_return cached;
}

QCoro::Task<void> storeCachedResponse(ClientDatabase &database, QString name, QJsonObject content,
                                      QDateTime savedAt) {
    // The key order of the stored text is that of QJsonObject, which sorts
    // "content" before "saved_at"; readers look keys up by name.
    const QJsonObject entry{{QStringLiteral("saved_at"), savedAt.toMSecsSinceEpoch()},
                            {QStringLiteral("content"), content}};
    const QString text = QString::fromUtf8(encodeJson(entry));
    co_await database.clientBox().put(cacheKey(name), text);
}

} // namespace zv
