#pragma once

#include <QByteArray>
#include <QString>

#include <list>
#include <map>
#include <optional>
#include <utility>

namespace zv {

// The downloaded (still encoded) pictures the views show, for the whole app: a tile scrolled
// out of view and back, or the same sticker shown twice, is not downloaded or decrypted
// again. Bounded by a byte budget; least recently used entries go first, and a chat's
// entries go when its page closes. UI thread only.
class ImageBytesCache {
public:
    static constexpr qint64 defaultLimit = 40 * 1024 * 1024;

    explicit ImageBytesCache(qint64 limit = defaultLimit)
        : limit_(limit) {}

    static ImageBytesCache &instance();

    // The entry, now the most recently used one.
    std::optional<QByteArray> get(const QString &group, const QString &key);
    // Replaces the entry. Empty bytes only remove it; bytes above the whole budget are not
    // kept; otherwise the oldest entries make room.
    void put(const QString &group, const QString &key, const QByteArray &bytes);
    // Removes every entry of the group (a room id; "" holds the entries without one).
    void evictGroup(const QString &group);

    int length() const { return int(order_.size()); }
    qint64 totalBytes() const { return total_; }
    qint64 limit() const { return limit_; }

private:
    using Key = std::pair<QString, QString>;
    struct Entry {
        Key key;
        QByteArray bytes;
    };

    void erase(std::list<Entry>::iterator entry);

    qint64 limit_;
    qint64 total_ = 0;
    // Least recently used first.
    std::list<Entry> order_;
    std::map<Key, std::list<Entry>::iterator> index_;
};

// The most a compressed animated sticker may inflate to; beyond it the sticker is shown as
// the still picture it also is.
inline constexpr qint64 maxAnimatedStickerBytes = 8 * 1024 * 1024;

// For gzip data (starting 0x1F 0x8B) that inflates, within maxAnimatedStickerBytes, to a
// JSON object with the key "v" (a Lottie animation): the inflated bytes. Otherwise none.
std::optional<QByteArray> decodeAnimatedStickerData(const QByteArray &bytes);

} // namespace zv
