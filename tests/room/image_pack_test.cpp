/*
 * Checks how image packs are read from JSON and written back. Reading accepts several older
 * layouts and drops what it cannot use, while writing gives a single layout and carries along keys
 * and usage values it does not know. The tests therefore parse a content, sometimes change a
 * field, and compare the JSON that comes out. The last one takes the same path starting from an
 * event.
 */
#include "room/image_pack.h"
#include "support/test_json.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace zv {
namespace {

// QJsonObject keeps its keys sorted, so equal objects give equal text, and a mismatch can be read
// in the test output.
std::string jsonText(const QJsonObject &object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

TEST(ImagePackTest, ReadsImagesFromTheFirstImageMap) {
    struct Case {
        const char *name;
        const char *content;
        QMap<QString, QString> urls;
    };
    // The first map present decides, even an empty one, so "images": {} hides the emoticons beside
    // it. Colons are removed only as a pair: ":a:" gives "a", "b:" stays, and so does a lone ":",
    // which cannot be both ends at once. A bad entry costs only itself, not the pack.
    const Case cases[] = {
        {"images win over emoticons",
         R"({"images": {"a": {"url": "mxc://s/a"}}, "emoticons": {"b": {"url": "mxc://s/b"}}})",
         {{"a", "mxc://s/a"}}},
        {"empty images stop the search",
         R"({"images": {}, "emoticons": {"b": {"url": "mxc://s/b"}}})",
         {}},
        {"emoticons lose colons at both ends only",
         R"({"emoticons": {":a:": {"url": "mxc://s/a"}, "b:": {"url": "mxc://s/b"},
             ":": {"url": "mxc://s/c"}}})",
         {{"a", "mxc://s/a"}, {"b:", "mxc://s/b"}, {":", "mxc://s/c"}}},
        {"short codes to URLs", R"({"short": {":x:": "mxc://s/x", "y": 5}})", {{"x", "mxc://s/x"}}},
        {"images that fail to read are left out",
         R"({"images": {"ok": {"url": "mxc://s/ok"}, "none": {"body": "b"}, "number": {"url": 3},
             "bad": {"url": "mxc://s/a b"}, "text": "mxc://s/t"}})",
         {{"ok", "mxc://s/ok"}}},
        {"images of another type", R"({"images": [1]})", {}},
        {"no image map", R"({"pack": {}})", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const ImagePack pack = ImagePack::fromJson(testing::jsonObject(c.content));
        QMap<QString, QString> urls;
        for (auto it = pack.images.constBegin(); it != pack.images.constEnd(); ++it) {
            urls.insert(it.key(), it->url.toString());
        }
        EXPECT_EQ(urls, c.urls);
    }
}

TEST(ImagePackTest, WritesTheCurrentFormAndKeepsUnknownKeys) {
    struct Case {
        const char *name;
        const char *content;
        const char *written;
    };
    // The images and pack objects are written even when empty, and "short" does not come back, as
    // its entries have moved into images. Unknown keys are kept on three levels: the content, the
    // pack and the single image.
    const Case cases[] = {
        {"short form becomes images", R"({"short": {":x:": "mxc://s/x"}})",
         R"({"images":{"x":{"url":"mxc://s/x"}},"pack":{}})"},
        {"every field and unknown keys",
         R"({"custom": 1, "pack": {"display_name": "P", "avatar_url": "mxc://s/av",
             "attribution": "me", "usage": ["emoticon"], "extra": true},
             "images": {"a": {"url": "mxc://s/a", "body": "A", "info": {"w": 1},
                              "usage": ["sticker"], "other": "o"}}})",
         R"({"custom":1,"images":{"a":{"body":"A","info":{"w":1},"other":"o","url":"mxc://s/a",)"
         R"("usage":["sticker"]}},"pack":{"attribution":"me","avatar_url":"mxc://s/av",)"
         R"("display_name":"P","extra":true,"usage":["emoticon"]}})"},
        {"mistyped description fields count as absent",
         R"({"pack": {"display_name": 1, "avatar_url": "http://[::1", "usage": "sticker"}})",
         R"({"images":{},"pack":{}})"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The expected text is parsed and written again too, so its spacing and key order do not
        // matter.
        EXPECT_EQ(jsonText(ImagePack::fromJson(testing::jsonObject(c.content)).toJson()),
                  jsonText(testing::jsonObject(c.written)));
    }
}

// On writing, a known value that is no longer wanted is removed, the remaining ones keep their
// places and new ones are appended. So ["emoticon", "x.unknown"] changed to sticker gives
// ["x.unknown", "sticker"].
TEST(ImagePackTest, UsageKeepsValuesThisClientDoesNotKnow) {
    struct Case {
        const char *name;
        const char *stored;
        // A list holding only unknown values reads as an empty list, not as an absent one.
        std::optional<QList<ImagePackUsage>> read;
        QList<ImagePackUsage> changedTo;
        QStringList written;
    };
    const Case cases[] = {
        {"switched to sticker",
         R"(["emoticon", "x.unknown"])",
         QList{ImagePackUsage::emoticon},
         {ImagePackUsage::sticker},
         {"x.unknown", "sticker"}},
        {"left as emoticon",
         R"(["emoticon", "x.unknown"])",
         QList{ImagePackUsage::emoticon},
         {ImagePackUsage::emoticon},
         {"emoticon", "x.unknown"}},
        {"both, added in order",
         R"(["x.unknown"])",
         QList<ImagePackUsage>{},
         {ImagePackUsage::sticker, ImagePackUsage::emoticon},
         {"x.unknown", "sticker", "emoticon"}},
        {"none left", R"(["sticker"])", QList{ImagePackUsage::sticker}, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray content = QByteArray(R"({"usage": )") + c.stored + "}";
        ImagePackMeta meta = ImagePackMeta::fromJson(testing::jsonObject(content.constData()));
        EXPECT_EQ(meta.usage, c.read);
        // Only the field is replaced. The unknown values have to come from what fromJson
        // remembered, so building a new object here would lose them.
        meta.usage = c.changedTo;
        // toArray gives an empty array for a missing key as well, so the last row accepts either
        // an empty list or no usage at all.
        EXPECT_EQ(meta.toJson().value("usage").toArray(), QJsonArray::fromStringList(c.written));

        // The same rule has to hold for a single image. The url is there because entries without a
        // readable one are dropped when a pack is read.
        ImagePackImage image = ImagePackImage::fromJson(testing::jsonObject(
            QByteArray(QByteArray(R"({"url": "mxc://s/i", "usage": )") + c.stored + "}")
                .constData()));
        image.usage = c.changedTo;
        EXPECT_EQ(image.toJson().value("usage").toArray(), QJsonArray::fromStringList(c.written));
    }
}

TEST(ImagePackTest, ParseImagePackUsage) {
    // No list stays no list instead of turning into an empty one, which keeps "not stated" apart
    // from "nothing known".
    EXPECT_EQ(parseImagePackUsage(std::nullopt), std::nullopt);
    EXPECT_EQ(parseImagePackUsage(QStringList{"sticker", "other", "emoticon"}),
              (QList{ImagePackUsage::sticker, ImagePackUsage::emoticon}));
}

TEST(ImagePackTest, FromEventReadsTheContent) {
    const QJsonObject content = testing::jsonObject(
        R"({"short":{":wave:":"mxc://localhost/wave"},"pack":{"display_name":"Room emotes"}})");
    const BasicEvent event(QStringLiteral("im.ponies.room_emotes"), content);
    const ImagePack pack = ImagePack::fromEvent(event);
    EXPECT_EQ(pack, ImagePack::fromJson(content));
    // Checked first because value() gives a default image for a missing key, which would make the
    // next failure misleading.
    ASSERT_TRUE(pack.images.contains(QStringLiteral("wave")));
    EXPECT_EQ(pack.images.value(QStringLiteral("wave")).url,
              QUrl(QStringLiteral("mxc://localhost/wave")));
    EXPECT_EQ(pack.pack.displayName, QStringLiteral("Room emotes"));
}

} // namespace
} // namespace zv
