#include "api/exception.h"
#include "message_view/image_size.h"

#include <QJsonObject>

#include <gtest/gtest.h>

namespace zv {
namespace {

QJsonObject withInfo(const QJsonObject &info) {
    return {{QStringLiteral("msgtype"), QStringLiteral("m.image")}, {QStringLiteral("info"), info}};
}

TEST(ImageSizeTest, PictureSizesFollowTheirProportions) {
    using F = ImageFit;
    struct Case {
        const char *name;
        QJsonObject content;
        bool sticker;
        ImageTileSize expected;
    };
    const QList<Case> cases{
        {"wide 1000x100 is cropped",
         withInfo({{"w", 1000}, {"h", 100}}),
         false,
         {256, 96, F::cover, false}},
        {"tall 100x1000 is cropped",
         withInfo({{"w", 100}, {"h", 1000}}),
         false,
         {96, 256, F::cover, false}},
        {"200x150 fits", withInfo({{"w", 200}, {"h", 150}}), false, {256, 192, F::contain, true}},
        {"square", withInfo({{"w", 50}, {"h", 50}}), false, {256, 256, F::contain, true}},
        {"sticker 512", withInfo({{"w", 512}, {"h", 512}}), true, {128, 128, F::contain, true}},
        {"sticker without size", QJsonObject{}, true, {128, 128, F::contain, true}},
        {"no size", QJsonObject{}, false, {256, 256, F::cover, true}},
        {"0x0 is unknown", withInfo({{"w", 0}, {"h", 0}}), false, {256, 256, F::cover, true}},
        {"0 high is unknown", withInfo({{"w", 300}, {"h", 0}}), false, {256, 256, F::cover, true}},
        {"negative is unknown",
         withInfo({{"w", -5}, {"h", 100}}),
         false,
         {256, 256, F::cover, true}},
        {"text sizes are unknown",
         withInfo({{"w", "300"}, {"h", "200"}}),
         false,
         {256, 256, F::cover, true}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const ImageTileSize size = imageTileSize(c.content, c.sticker);
        EXPECT_EQ(size.width, c.expected.width);
        EXPECT_EQ(size.height, c.expected.height);
        EXPECT_EQ(size.fit, c.expected.fit);
        EXPECT_EQ(size.useThumbnail, c.expected.useThumbnail);
    }
}

TEST(ImageSizeTest, AlbumLayoutsPlaceTheirItemsInRows) {
    const AlbumLayout three = albumLayout(3, 256);
    EXPECT_EQ(three.size, QSizeF(256, 256));
    EXPECT_EQ(three.items, (QList<QRectF>{QRectF(0, 0, 127, 256), QRectF(129, 0, 127, 127),
                                          QRectF(129, 129, 127, 127)}));

    const AlbumLayout five = albumLayout(5, 256);
    ASSERT_EQ(five.items.size(), 5);
    EXPECT_EQ(five.items[0], QRectF(0, 0, 127, 127));
    EXPECT_EQ(five.items[1], QRectF(129, 0, 127, 127));
    const qreal third = (256 - 4) / 3.0;
    EXPECT_EQ(five.items[2], QRectF(0, 129, third, third));
    EXPECT_EQ(five.items[4], QRectF(2 * (third + 2), 129, third, third));
    EXPECT_DOUBLE_EQ(five.size.height(), 127 + 2 + third);

    const AlbumLayout ten = albumLayout(10, 256);
    ASSERT_EQ(ten.items.size(), 10);
    QList<qreal> rowTops;
    for (const QRectF &item : ten.items) {
        if (rowTops.isEmpty() || rowTops.last() != item.top()) {
            rowTops.append(item.top());
        }
    }
    EXPECT_EQ(rowTops, (QList<qreal>{0, third + 2, third + 2 + 127 + 2, 2 * third + 4 + 127 + 2}));
    EXPECT_DOUBLE_EQ(ten.size.height(), 2 * third + 2 * 127 + 6);

    for (int count : {0, 1, 11}) {
        SCOPED_TRACE(count);
        EXPECT_THROW(albumLayout(count, 256), Exception);
    }
}

} // namespace
} // namespace zv
