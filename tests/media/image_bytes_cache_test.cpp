/*
 * Checks the two limits that keep picture data small in memory. ImageBytesCache holds at most 40
 * MiB, drops the entries unused for the longest time and can forget a whole group at once;
 * decodeAnimatedStickerData unpacks gzipped Lottie files up to maxAnimatedStickerBytes. Sizes are
 * tried right at each limit and just past it, since an error of one byte would show only there.
 * The compressed input is made with zlib in the test itself.
 */
#include "media/image_bytes_cache.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>
#include <zlib.h>

namespace zv {
namespace {

constexpr qint64 mebibyte = 1024 * 1024;

QByteArray filled(qint64 size, char c = 'x') {
    return QByteArray(qsizetype(size), c);
}

QByteArray gzipOf(const QByteArray &plain) {
    z_stream stream{};
    // Adding 16 to MAX_WBITS makes zlib write a gzip header and trailer instead of its own format,
    // which the decoder under test would not accept.
    EXPECT_EQ(deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 9,
                           Z_DEFAULT_STRATEGY),
              Z_OK);
    // deflateBound needs the initialised stream. It gives the largest possible output size, so a
    // single deflate call with Z_FINISH is enough, and the unused rest is cut off below.
    QByteArray out(qsizetype(deflateBound(&stream, uLong(plain.size()))), Qt::Uninitialized);
    // next_in may be declared without const, depending on how zlib is built; deflate only reads
    // from it.
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(plain.constData()));
    stream.avail_in = uInt(plain.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    out.resize(qsizetype(stream.total_out));
    deflateEnd(&stream);
    return out;
}

TEST(ImageBytesCacheTest, FiveTenMebibytePicturesLeaveTheLastFour) {
    ImageBytesCache cache;
    for (int i = 0; i < 5; ++i) {
        cache.put(QStringLiteral("!room"), QString::number(i), filled(10 * mebibyte));
    }
    // The fifth picture would make 50 MiB, so the oldest, number 0, has to go.
    EXPECT_EQ(cache.length(), 4);
    EXPECT_EQ(cache.totalBytes(), 40 * mebibyte);
    EXPECT_FALSE(cache.get(QStringLiteral("!room"), QStringLiteral("0")));
    for (int i = 1; i < 5; ++i) {
        EXPECT_TRUE(cache.get(QStringLiteral("!room"), QString::number(i)));
    }
}

TEST(ImageBytesCacheTest, ALookupKeepsAPictureLongest) {
    ImageBytesCache cache;
    for (int i = 0; i < 4; ++i) {
        cache.put({}, QString::number(i), filled(10 * mebibyte));
    }
    // Reading counts as use: the order from oldest to newest becomes 1, 2, 3, 0, and the next put
    // drops 1 instead of 0.
    EXPECT_TRUE(cache.get({}, QStringLiteral("0")));
    cache.put({}, QStringLiteral("4"), filled(10 * mebibyte));
    EXPECT_TRUE(cache.get({}, QStringLiteral("0")));
    EXPECT_FALSE(cache.get({}, QStringLiteral("1")));
}

TEST(ImageBytesCacheTest, TheWholeBudgetIsStoredOneByteMoreIsNot) {
    struct Case {
        const char *name;
        qint64 size;
        int entries;
    };
    // A picture larger than the whole budget is not stored at all, and empty data never makes an
    // entry.
    const Case cases[] = {{"exactly 40 MiB", 40 * mebibyte, 1},
                          {"one byte more", 40 * mebibyte + 1, 0},
                          {"nothing", 0, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ImageBytesCache cache;
        cache.put({}, QStringLiteral("big"), filled(c.size));
        EXPECT_EQ(cache.length(), c.entries);
    }
    ImageBytesCache cache;
    cache.put({}, QStringLiteral("a"), filled(10));
    cache.put({}, QStringLiteral("a"), QByteArray());
    EXPECT_EQ(cache.length(), 0) << "empty data removes the entry";
    EXPECT_EQ(cache.totalBytes(), 0);
}

TEST(ImageBytesCacheTest, EvictGroupTakesOneRoom) {
    ImageBytesCache cache;
    cache.put(QStringLiteral("!a"), QStringLiteral("1"), filled(3));
    cache.put(QStringLiteral("!a"), QStringLiteral("2"), filled(3));
    cache.put(QStringLiteral("!b"), QStringLiteral("1"), filled(3));
    // Key "1" exists in three groups, one of them without a name, so evicting by key alone would
    // remove too much. Of the 12 bytes, the 6 outside "!a" remain.
    cache.put({}, QStringLiteral("1"), filled(3));
    cache.evictGroup(QStringLiteral("!a"));
    EXPECT_EQ(cache.length(), 2);
    EXPECT_EQ(cache.totalBytes(), 6);
    EXPECT_TRUE(cache.get(QStringLiteral("!b"), QStringLiteral("1")));
    EXPECT_TRUE(cache.get({}, QStringLiteral("1")));
}

TEST(AnimatedStickerDataTest, OnlyALottieObjectWithinTheLimitIsAnAnimation) {
    const QByteArray lottie =
        QJsonDocument(
            QJsonObject{{QStringLiteral("v"), QStringLiteral("5.5.2")}, {QStringLiteral("fr"), 30}})
            .toJson(QJsonDocument::Compact);
    const QByteArray noV =
        QJsonDocument(QJsonObject{{QStringLiteral("fr"), 30}}).toJson(QJsonDocument::Compact);
    // A small file that inflates to far more than any sticker: it must not be unpacked whole.
    QByteArray bomb = "{\"v\":\"";
    // The frame around the spaces takes 8 bytes, 6 before and 2 after, so this text is 8 bytes
    // over the limit.
    bomb += QByteArray(qsizetype(maxAnimatedStickerBytes), ' ');
    bomb += "\"}";
    QByteArray atLimit = "{\"v\":\"";
    // Taking those 8 bytes off the filling makes the whole text exactly as long as the limit,
    // which is still accepted.
    atLimit += QByteArray(qsizetype(maxAnimatedStickerBytes) - 8, ' ');
    atLimit += "\"}";
    struct Case {
        const char *name;
        QByteArray bytes;
        bool animation;
    };
    // An animation has to be gzipped, unpack completely within the limit and be a JSON object with
    // "v". The cut off case keeps only the 10 byte gzip header and 2 bytes of data, so it starts
    // correctly but never ends.
    const Case cases[] = {
        {"gzipped Lottie", gzipOf(lottie), true},
        {"gzipped JSON without v", gzipOf(noV), false},
        {"gzipped text", gzipOf("not json"), false},
        {"plain Lottie", lottie, false},
        {"a PNG", QByteArray("\x89PNG\r\n\x1a\n", 8), false},
        {"cut off", gzipOf(lottie).left(12), false},
        {"the magic alone", QByteArray("\x1f\x8b", 2), false},
        {"inflates past 8 MiB", gzipOf(bomb), false},
        {"inflates to just 8 MiB", gzipOf(atLimit), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<QByteArray> data = decodeAnimatedStickerData(c.bytes);
        EXPECT_EQ(data.has_value(), c.animation);
    }
    // The packed size is small, so a check of the file's size alone could not stop it; the limit
    // has to apply while unpacking.
    EXPECT_LT(gzipOf(bomb).size(), 64 * 1024);
    // The result is the unpacked JSON, byte for byte, not a version written anew from the parsed
    // object.
    EXPECT_EQ(decodeAnimatedStickerData(gzipOf(lottie)), lottie);
}

} // namespace
} // namespace zv
