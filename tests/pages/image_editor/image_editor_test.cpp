#include "media/test_images.h"
#include "pages/image_editor/image_editor_controller.h"
#include "services/l10n.h"
#include "support/coro.h"

#include <QImage>

#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace zv {
namespace {

using testing::encodedImage;
using testing::gradientImage;

// An editor over the bytes, once it has decoded them (or found it cannot).
std::unique_ptr<ImageEditorController> openedEditor(const QByteArray &bytes) {
    auto editor = std::make_unique<ImageEditorController>(bytes);
    EXPECT_TRUE(testing::processEventsUntil([&] { return editor->decoded() || editor->failed(); }));
    return editor;
}

// What the editor closes with on save.
std::optional<QByteArray> savedBytes(ImageEditorController &editor) {
    std::optional<QByteArray> result;
    QObject::connect(&editor, &ImageEditorController::finished,
                     [&](const QByteArray &bytes) { result = bytes; });
    editor.save();
    EXPECT_TRUE(testing::processEventsUntil([&] { return result.has_value(); }));
    return result;
}

QImage savedImage(ImageEditorController &editor) {
    const std::optional<QByteArray> bytes = savedBytes(editor);
    return bytes ? QImage::fromData(*bytes, "PNG") : QImage();
}

// A stroke through the picture's middle in picture pixels, drawn in draw mode on a view as
// wide as the crop region (so the brush width is the stroke's width in pixels).
void drawAcross(ImageEditorController &editor, QSize size) {
    editor.setMode(ImageEditorMode::Draw);
    const qreal y = size.height() / 2.0;
    editor.pointerDown(1, QPointF(10, y), editor.shownCropSize().width());
    editor.pointerMove(1, QPointF(size.width() / 2.0, y));
    editor.pointerMove(1, QPointF(size.width() - 10, y));
    editor.pointerUp(1);
}

TEST(ImageEditorTest, SavingWithoutAChangeGivesNoBytes) {
    auto editor = openedEditor(encodedImage(gradientImage(300, 200)));
    ASSERT_TRUE(editor->decoded());
    // Four turns and two mirrors leave the picture as it was.
    for (int i = 0; i < 4; ++i) {
        editor->rotateRight();
    }
    editor->toggleMirror();
    editor->toggleMirror();
    EXPECT_EQ(savedBytes(*editor), QByteArray());
    EXPECT_FALSE(editor->saving());
}

TEST(ImageEditorTest, TurnsAndTheirSizes) {
    const QImage source = gradientImage(300, 200);
    struct Case {
        const char *name;
        int left;
        int right;
        QSize expected;
    };
    const Case cases[] = {
        {"right once", 0, 1, {200, 300}},
        {"left once", 1, 0, {200, 300}},
        {"right three times", 0, 3, {200, 300}},
        {"right twice", 0, 2, {300, 200}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto editor = openedEditor(encodedImage(source));
        for (int i = 0; i < c.left; ++i) {
            editor->rotateLeft();
        }
        for (int i = 0; i < c.right; ++i) {
            editor->rotateRight();
        }
        EXPECT_EQ(savedImage(*editor).size(), c.expected);
    }

    auto leftOnce = openedEditor(encodedImage(source));
    leftOnce->rotateLeft();
    auto rightThrice = openedEditor(encodedImage(source));
    for (int i = 0; i < 3; ++i) {
        rightThrice->rotateRight();
    }
    EXPECT_EQ(leftOnce->quarterTurns(), rightThrice->quarterTurns());
    const QImage left = savedImage(*leftOnce);
    const QImage right = savedImage(*rightThrice);
    ASSERT_FALSE(left.isNull());
    EXPECT_EQ(left, right);
    // Turned clockwise once the other way round: the picture's bottom left is the top left.
    auto rightOnce = openedEditor(encodedImage(source));
    rightOnce->rotateRight();
    const QImage turned = savedImage(*rightOnce);
    EXPECT_EQ(turned.pixel(0, 0), source.pixel(0, 199));
    EXPECT_EQ(left.pixel(0, 0), source.pixel(299, 0));
}

TEST(ImageEditorTest, MirrorWithTheRightHalfCroppedGivesThatHalfMirrored) {
    const QImage source = gradientImage(300, 200);
    auto editor = openedEditor(encodedImage(source));
    editor->setShownCrop(QRectF(0.5, 0, 0.5, 1));
    editor->toggleMirror();
    // The crop stays on the picture's right half, which is shown on the left once mirrored.
    EXPECT_EQ(editor->shownCrop(), QRectF(0, 0, 0.5, 1));
    const QImage saved = savedImage(*editor);
    ASSERT_EQ(saved.size(), QSize(150, 200));
    for (int y = 0; y < 200; y += 7) {
        for (int x = 0; x < 150; x += 3) {
            ASSERT_EQ(saved.pixel(x, y), source.pixel(299 - x, y)) << x << "," << y;
        }
    }
}

TEST(ImageEditorTest, TheShownCropMapsBackThroughTurnAndMirror) {
    auto editor = openedEditor(encodedImage(gradientImage(300, 200)));
    editor->rotateRight();
    // Shown turned clockwise: the shown top strip is the picture's left strip.
    editor->setShownCrop(QRectF(0, 0, 1, 0.25));
    editor->rotateLeft();
    EXPECT_EQ(editor->shownCrop(), QRectF(0, 0, 0.25, 1));
    const QImage saved = savedImage(*editor);
    EXPECT_EQ(saved.size(), QSize(75, 200));
    // A corner drag never leaves the picture nor makes the crop smaller than its minimum.
    auto dragged = openedEditor(encodedImage(gradientImage(300, 200)));
    dragged->moveShownCropCorner(0, -1, 2);
    EXPECT_NEAR(dragged->shownCrop().left(), 0, 1e-9);
    EXPECT_NEAR(dragged->shownCrop().height(), ImageEditorController::minimumCropShare, 1e-9);
}

TEST(ImageEditorTest, AnEraserStrokeKeepsThePicturesPixels) {
    const QImage source = gradientImage(300, 200);
    auto editor = openedEditor(encodedImage(source));
    editor->setBrushWidth(20);
    drawAcross(*editor, source.size());
    ASSERT_TRUE(editor->hasStrokes());
    const QImage drawn = [&] {
        auto other = openedEditor(encodedImage(source));
        other->setBrushWidth(20);
        drawAcross(*other, source.size());
        return savedImage(*other);
    }();
    EXPECT_EQ(drawn.pixel(150, 100), QColor::fromRgba(0xFFF44336).rgb()) << "red by default";

    editor->setEraser(true);
    editor->setBrushWidth(30);
    drawAcross(*editor, source.size());
    const QImage saved = savedImage(*editor);
    ASSERT_EQ(saved.size(), source.size());
    for (int x = 0; x < 300; x += 5) {
        for (int y = 80; y < 120; ++y) {
            ASSERT_EQ(saved.pixel(x, y), source.pixel(x, y)) << x << "," << y;
        }
    }
}

TEST(ImageEditorTest, ASecondPointerTakesBackTheStrokeAndDrawingWaitsForAllUp) {
    auto editor = openedEditor(encodedImage(gradientImage(300, 200)));
    editor->setMode(ImageEditorMode::Draw);
    editor->pointerDown(1, QPointF(10, 10), 300);
    EXPECT_TRUE(editor->hasStrokes());
    editor->pointerDown(2, QPointF(50, 50), 300);
    EXPECT_FALSE(editor->hasStrokes());
    editor->pointerUp(2);
    editor->pointerMove(1, QPointF(20, 20));
    editor->pointerDown(3, QPointF(30, 30), 300);
    EXPECT_FALSE(editor->hasStrokes()) << "suspended until every pointer is up";
    editor->pointerUp(1);
    editor->pointerUp(3);
    // The width follows the crop region over the view: 4 on a view half as wide is 8.
    editor->pointerDown(4, QPointF(30, 30), 150);
    ASSERT_EQ(editor->edit().strokes.size(), 1);
    EXPECT_DOUBLE_EQ(editor->edit().strokes.first().width, 8);
    editor->pointerUp(4);
    editor->undo();
    EXPECT_FALSE(editor->hasStrokes());
}

TEST(ImageEditorTest, UndecodableBytesShowTheErrorAndSaveNothing) {
    L10n::instance().setLanguage(Language::english);
    auto editor = openedEditor("not a picture at all");
    EXPECT_TRUE(editor->failed());
    EXPECT_FALSE(editor->decoded());
    EXPECT_EQ(editor->errorText(), QStringLiteral("Oops, something went wrong…"));
    editor->rotateRight();
    EXPECT_EQ(savedBytes(*editor), QByteArray());
}

} // namespace
} // namespace zv
