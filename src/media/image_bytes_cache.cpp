/*
 * Keeps encoded pictures in memory within a byte budget, and recognises compressed animated
 * stickers among such bytes. The list order_ owns the entries, index_ maps each key to its place
 * in the list, and total_ is the sum of their sizes. The three must change together, so put and
 * evictGroup remove entries through erase.
 */
#include "media/image_bytes_cache.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <array>
#include <zlib.h>

namespace zv {

ImageBytesCache &ImageBytesCache::instance() {
    static ImageBytesCache cache;
    return cache;
}

// The list node goes last, because the size and the key are read from it first.
void ImageBytesCache::erase(std::list<Entry>::iterator entry) {
    total_ -= entry->bytes.size();
    index_.erase(entry->key);
    order_.erase(entry);
}

std::optional<QByteArray> ImageBytesCache::get(const QString &group, const QString &key) {
    const auto found = index_.find(Key(group, key));
    if (found == index_.end()) {
        return std::nullopt;
    }
    // Splicing relinks the node without copying the bytes, and the iterator held in index_ stays
    // valid.
    order_.splice(order_.end(), order_, found->second);
    return found->second->bytes;
}

void ImageBytesCache::put(const QString &group, const QString &key, const QByteArray &bytes) {
    const Key entryKey(group, key);
    // The old entry goes first, so its size does not count against the new one and a rejected put
    // leaves no outdated bytes behind.
    if (const auto found = index_.find(entryKey); found != index_.end()) {
        erase(found->second);
    }
    const qint64 size = bytes.size();
    if (size == 0 || size > limit_) {
        return;
    }
    // With a limit of 100 and entries of 30 and 60, adding 35 drops the 30 and ends at 95. As size
    // is within the limit, emptying the list always makes enough room.
    while (!order_.empty() && total_ + size > limit_) {
        erase(order_.begin());
    }
    order_.push_back(Entry{entryKey, bytes});
    index_[entryKey] = std::prev(order_.end());
    total_ += size;
}

void ImageBytesCache::evictGroup(const QString &group) {
    for (auto entry = order_.begin(); entry != order_.end();) {
        // Taken before erase, which invalidates the current iterator.
        const auto next = std::next(entry);
        if (entry->key.first == group) {
            erase(entry);
        }
        entry = next;
    }
}

std::optional<QByteArray> decodeAnimatedStickerData(const QByteArray &bytes) {
    if (bytes.size() < 2 || uchar(bytes[0]) != 0x1F || uchar(bytes[1]) != 0x8B) {
        return std::nullopt;
    }
    z_stream stream{};
    // 16 + the window bits: a gzip header, not a zlib one.
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) {
        return std::nullopt;
    }
    QByteArray inflated;
    std::array<char, 8192> piece{};
    int status = Z_OK;
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.constData()));
    stream.avail_in = uInt(bytes.size());
    while (status != Z_STREAM_END) {
        stream.next_out = reinterpret_cast<Bytef *>(piece.data());
        stream.avail_out = uInt(piece.size());
        status = inflate(&stream, Z_NO_FLUSH);
        if (status != Z_OK && status != Z_STREAM_END) {
            break;
        }
        const qsizetype produced = qsizetype(piece.size() - stream.avail_out);
        // A few bytes may unpack to gigabytes: stop at the limit instead of holding them.
        if (inflated.size() + produced > maxAnimatedStickerBytes) {
            // Overwrites a possible success, so the check after the loop gives none instead of a
            // cut-off animation.
            status = Z_BUF_ERROR;
            break;
        }
        inflated.append(piece.data(), produced);
        // The input ended before the gzip trailer, so another pass could not advance.
        if (produced == 0 && stream.avail_in == 0 && status != Z_STREAM_END) {
            status = Z_DATA_ERROR;
            break;
        }
    }
    // Reached from every exit of the loop, so zlib's state is released on failure too.
    inflateEnd(&stream);
    if (status != Z_STREAM_END) {
        return std::nullopt;
    }
    QJsonParseError error{};
    const QJsonDocument json = QJsonDocument::fromJson(inflated, &error);
    if (error.error != QJsonParseError::NoError || !json.isObject() ||
        !json.object().contains(QStringLiteral("v"))) {
        return std::nullopt;
    }
    return inflated;
}

} // namespace zv
