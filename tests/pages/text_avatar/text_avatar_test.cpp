/*
 * Tests the text photo from its pure functions up to its QML dialog. Input is normalised to at
 * most four user-perceived characters, the editor state holds that text with a colour, and saving
 * turns both into a PNG that arrives later through a signal. The drawing tests decode the image
 * and measure its pixels rather than compare it with a stored picture. The dialog test shares one
 * editor state with the QML, so a change made in C++ must show in the swatches and a click in the
 * dialog must reach the state's signal.
 */
#include "app/qml_views.h"
#include "pages/text_avatar/text_avatar.h"
#include "pages/text_avatar/text_avatar_editor.h"
#include "services/l10n.h"
#include "support/coro.h"

#include <QFontDatabase>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace zv {
namespace {

// The item of that name in the visual tree under root.
QQuickItem *findItem(QQuickItem *root, const QString &name) {
    if (!root) {
        return nullptr;
    }
    if (root->objectName() == name) {
        return root;
    }
    // Goes depth first and returns the first match in child order. It follows visual children,
    // which can differ from the QObject ownership that findChild follows.
    for (QQuickItem *child : root->childItems()) {
        if (QQuickItem *found = findItem(child, name)) {
            return found;
        }
    }
    return nullptr;
}

// Two code points and four UTF-16 units, but one character to the user, so a count by QChar would
// cut it too early.
const QString thumbsUp = QStringLiteral("\U0001F44D\U0001F3FD");

TEST(TextAvatarTest, TextIsTrimmedAndCutByUserPerceivedCharacters) {
    struct Case {
        const char *name;
        QString input;
        QString expected;
    };
    // The first input has five characters after trimming, the emoji and ABCD, so D is dropped. The
    // Thai input also has five, and the four that stay take nine UTF-16 units because vowel and
    // tone marks belong to the letter before them.
    const Case cases[] = {
        {"an emoji with its skin tone counts once",
         QStringLiteral(" ") + thumbsUp + QStringLiteral("ABCD "),
         thumbsUp + QStringLiteral("ABC")},
        {"short text stays", QStringLiteral("  ab "), QStringLiteral("ab")},
        {"Thai marks stay with their letter", QStringLiteral("ที่นี่คือที่"), QStringLiteral("ที่นี่คือ")},
        {"white space only", QStringLiteral("   "), QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(normalizeTextAvatarText(c.input), c.expected);
    }
    // A starting text goes through the same trimming and cutting as the plain function.
    TextAvatarEditorState state(QStringLiteral(" ") + thumbsUp + QStringLiteral("ABCD "));
    EXPECT_EQ(state.text(), thumbsUp + QStringLiteral("ABC"));
    EXPECT_EQ(state.color(), QColor(0x25, 0x63, 0xEB)) << "the default colour";
}

TEST(TextAvatarTest, AnEditPastFourCharactersIsRefusedAsAWhole) {
    TextAvatarEditorState state(QString{});
    const QString fiveEmoji = thumbsUp + thumbsUp + thumbsUp + thumbsUp + thumbsUp;
    // The returned string is what the field should hold afterwards. The constructor cuts long
    // text, but an edit that is too long leaves the earlier text as it was, here the empty one.
    EXPECT_EQ(state.edit(fiveEmoji), QString());
    EXPECT_EQ(state.text(), QString());
    EXPECT_FALSE(state.canSave());
    EXPECT_EQ(state.edit(thumbsUp + thumbsUp), thumbsUp + thumbsUp);
    // Two emoji and three letters make five characters, so the two emoji from the edit before
    // remain, not the first four characters.
    EXPECT_EQ(state.edit(thumbsUp + thumbsUp + QStringLiteral("abc")), thumbsUp + thumbsUp);
    EXPECT_TRUE(state.canSave());
}

TEST(TextAvatarTest, TextColoursAndSwatchKeys) {
    const QColor dark(0x11, 0x18, 0x27);
    struct Case {
        const char *background;
        QColor expected;
    };
    // Light backgrounds get the dark text colour and dark ones get white.
    for (const Case &c : {Case{"#FDD835", dark}, Case{"#E5E7EB", dark},
                          Case{"#111827", QColor(Qt::white)}, Case{"#2563EB", QColor(Qt::white)}}) {
        SCOPED_TRACE(c.background);
        EXPECT_EQ(textAvatarContrastColor(QColor::fromString(QLatin1String(c.background))),
                  c.expected);
    }
    // The key ends in the colour's ARGB value written as an unsigned decimal: 0xFF2563EB is
    // 4280640491.
    EXPECT_TRUE(textAvatarSwatchKey(QColor(0x25, 0x63, 0xEB)).endsWith(u"4280640491"));
    EXPECT_EQ(textAvatarPalette().size(), 18);
    EXPECT_EQ(textAvatarPalette().at(5), textAvatarDefaultColor());
}

// The columns holding any pixel other than the background.
std::pair<int, int> inkColumns(const QImage &image, QRgb background) {
    // Start values outside the image on both sides: with no ink at all the result is left = width
    // and right = -1, so left > right tells the caller that nothing was drawn.
    int left = image.width();
    int right = -1;
    for (int y = 0; y < image.height(); ++y) {
        // Reading a line as QRgb needs a 32-bit format, so callers convert to RGB32 first. Its
        // alpha reads as 0xFF, which matches the opaque value from QColor::rgb().
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (line[x] != background) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    }
    return {left, right};
}

TEST(TextAvatarTest, WideTextIsDrawnSmallerToFit) {
    const QColor blue(0x25, 0x63, 0xEB);
    const QByteArray png = renderTextAvatarPng(blue, QStringLiteral("WWWW"));
    const QImage image = QImage::fromData(png, "PNG").convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(image.size(), QSize(512, 512));
    EXPECT_EQ(image.pixel(0, 0), blue.rgb());
    const auto [left, right] = inkColumns(image, blue.rgb());
    ASSERT_LE(left, right) << "the text is drawn";
    // 389.12 is 0.76 of the 512 pixel width. Both columns hold ink, hence the + 1 in the width.
    EXPECT_LE(right - left + 1, 389.12);
    EXPECT_GT(right - left + 1, 300) << "made smaller only as far as needed";
    // Centred.
    EXPECT_NEAR((left + right) / 2.0, 256, 12);
    // A narrow text keeps its full size and is not cut down.
    const QImage one =
        renderTextAvatar(blue, QStringLiteral("A")).convertToFormat(QImage::Format_RGB32);
    const auto [oneLeft, oneRight] = inkColumns(one, blue.rgb());
    EXPECT_GT(oneRight - oneLeft, 100);
    EXPECT_LT(oneRight - oneLeft, 389);
}

TEST(TextAvatarTest, SaveDrawsThePhotoOffTheUiThreadAndGivesTextAndColour) {
    TextAvatarEditorState state(QStringLiteral("ab"));
    state.setColor(QColor::fromString(QLatin1String("#FDD835")));
    std::optional<TextAvatarResult> result;
    QObject::connect(&state, &TextAvatarEditorState::saved,
                     [&](const TextAvatarResult &r) { result = r; });
    state.save();
    // Busy is set before save() returns, while the photo itself comes only once events are
    // processed.
    EXPECT_TRUE(state.busy());
    EXPECT_FALSE(state.canSave());
    state.save();
    ASSERT_TRUE(testing::processEventsUntil([&] { return result.has_value(); }));
    EXPECT_EQ(result->text, QStringLiteral("ab"));
    EXPECT_EQ(result->color, QColor::fromString(QLatin1String("#FDD835")));
    const QImage photo = QImage::fromData(result->png, "PNG");
    EXPECT_EQ(photo.size(), QSize(512, 512));
    // Dark text on the light yellow.
    bool dark = false;
    // Scans the middle row until a stroke is met. The background #FDD835 has a qGray of 203 and
    // the dark text colour #111827 one of 23, so 60 separates them clearly.
    for (int x = 150; x < 360 && !dark; ++x) {
        dark = qGray(photo.pixel(x, 256)) < 60;
    }
    EXPECT_TRUE(dark);
}

TEST(TextAvatarTest, TheDialogShowsTheSwatchesAndChecksTheChosenOne) {
    // The title and placeholder below are compared with their English texts, so the language must
    // not depend on what ran before.
    L10n::instance().setLanguage(Language::english);
    QQmlEngine engine;
    prepareQmlEngine(engine);
    QQuickWindow window;
    window.resize(600, 800);
    window.show();
    TextAvatarEditorState state(QStringLiteral("AB"));
    QQmlComponent component(
        &engine, QUrl(QStringLiteral("qrc:/qt/qml/ZaviVari/qml/pages/TextAvatarEditor.qml")));
    ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
    // Both values are passed as initial properties so that they are set before the bindings first
    // run. The dialog is declared after the window, the state and the engine, and is therefore
    // destroyed before them.
    std::unique_ptr<QObject> dialog(component.createWithInitialProperties(
        {{QStringLiteral("parent"), QVariant::fromValue<QObject *>(window.contentItem())},
         {QStringLiteral("editor"), QVariant::fromValue<QObject *>(&state)}}));
    ASSERT_TRUE(dialog) << component.errorString().toStdString();
    QMetaObject::invokeMethod(dialog.get(), "open");
    // A popup reports opened only after its enter transition has ended, which takes event
    // processing.
    ASSERT_TRUE(testing::processEventsUntil([&] { return dialog->property("opened").toBool(); }));
    EXPECT_EQ(dialog->property("title").toString(), QStringLiteral("Text photo"));
    QQuickItem *root = window.contentItem();
    // One name is spelled out and the other comes from textAvatarSwatchKey, so the names in the
    // QML must agree with both.
    auto *blue = findItem(root, QStringLiteral("text_avatar_color_4280640491"));
    auto *yellow =
        findItem(root, textAvatarSwatchKey(QColor::fromString(QLatin1String("#FDD835"))));
    ASSERT_TRUE(blue && yellow);
    EXPECT_TRUE(blue->property("chosen").toBool());
    EXPECT_FALSE(yellow->property("chosen").toBool());
    state.setColor(QColor::fromString(QLatin1String("#FDD835")));
    EXPECT_TRUE(yellow->property("chosen").toBool());
    EXPECT_FALSE(blue->property("chosen").toBool());
    auto *field = dialog->findChild<QObject *>(QStringLiteral("text_avatar_field"));
    ASSERT_TRUE(field);
    EXPECT_EQ(field->property("text").toString(), QStringLiteral("AB"));
    EXPECT_EQ(field->property("placeholderText").toString(), QStringLiteral("Letters or emoji"));
    bool cancelled = false;
    QObject::connect(&state, &TextAvatarEditorState::cancelled, [&] { cancelled = true; });
    QObject *cancel = dialog->findChild<QObject *>(QStringLiteral("text_avatar_cancel"));
    ASSERT_TRUE(cancel);
    // Emits the button's signal directly, with no need for a mouse position.
    QMetaObject::invokeMethod(cancel, "clicked");
    EXPECT_TRUE(cancelled);
    // The popup stays visible while its exit transition runs, so this has to wait.
    EXPECT_TRUE(testing::processEventsUntil([&] { return !dialog->property("visible").toBool(); }));
}

} // namespace
} // namespace zv
