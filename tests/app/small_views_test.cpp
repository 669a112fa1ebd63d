// The small shared views, loaded offscreen and looked at in pixels.

#include "app/app_settings_builder.h"
#include "app/avatar.h"
#include "app/back_gesture.h"
#include "app/qml_views.h"
#include "app/safe_area.h"
#include "app/theme.h"
#include "app/tinted_image_provider.h"
#include "pages/contacts/my_qr_code_controller.h"
#include "pages/sign_in/qr_code_image.h"
#include "services/settings_store.h"
#include "support/coro.h"
#include "support/quick_input.h"

#include <QFile>
#include <QImage>
#include <QPointingDevice>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTouchEvent>

#include <ZXing/ReadBarcode.h>
#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>
#include <memory>

namespace zv {
namespace {

// One view of the app's module in a window of its own, in the theme of the settings given.
class ShownView {
public:
    // Text that ends in .qml names a file in the app's module; other text is compiled as QML
    // source itself, which lets a test write its view inline. The item stays null when compiling
    // or creating fails, so a test checks item() before use and prints error() to tell why.
    ShownView(const QString &file, const QVariantMap &properties, QSize size,
              AppSettingsBuilder *settings = nullptr) {
        prepareQmlViews();
        prepareQmlEngine(engine_);
        window_.resize(size);
        QQmlComponent component(&engine_);
        if (file.endsWith(QLatin1String(".qml"))) {
            component.loadUrl(QUrl(QStringLiteral("qrc:/qt/qml/ZaviVari/qml/") + file));
        } else {
            component.setData(file.toUtf8(), QUrl(QStringLiteral("qrc:/small_views_test.qml")));
        }
        // A view that does not compile is an error, not a crash of the creation.
        if (!component.isError()) {
            item_.reset(
                qobject_cast<QQuickItem *>(component.createWithInitialProperties(properties)));
        }
        error_ = component.errorString();
        // The view's import made the engine's theme.
        if (item_ && settings) {
            // The settings belong to the caller. The tests that pass them declare them before the
            // view, so they are destroyed after it.
            Theme::of(engine_)->setSettings(settings);
        }
        if (item_) {
            // A parent item decides where the view is drawn, not who deletes it: item_ stays the
            // owner.
            item_->setParentItem(window_.contentItem());
            window_.show();
        }
    }
    QQuickItem *item() const { return item_.get(); }
    QQuickItem *child(const char *name) const {
        // Finds by object name through the QObject tree, and gives null both when the view failed
        // and when nothing has the name.
        return item_ ? item_->findChild<QQuickItem *>(QString::fromLatin1(name)) : nullptr;
    }
    QImage grab() { return window_.grabWindow(); }
    QQuickWindow *window() { return &window_; }
    // The window's renderer draws shader effects (the software one does not).
    bool drawsShaderEffects() const {
        return window_.rendererInterface()->graphicsApi() != QSGRendererInterface::Software;
    }
    const QString &error() const { return error_; }
    Theme *theme() { return Theme::of(engine_); }

private:
    // The order of these members matters: destruction runs from the bottom up, so the item goes
    // before the window that shows it and before the engine that its bindings run in.
    QQmlEngine engine_;
    QQuickWindow window_;
    std::unique_ptr<QQuickItem> item_;
    QString error_;
};

// The app's settings in a fresh store with the theme mode given.
struct ThemeSettings {
    // The mode is pasted into the JSON as it is, so it has to be a plain word: "dark" writes
    // {"theme_mode": {"text": "dark"}}. The file is closed before the store opens it, so that its
    // bytes have left the buffer.
    explicit ThemeSettings(const char *mode) {
        const QString path = dir.filePath(QStringLiteral("settings.json"));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(QByteArray(R"({"theme_mode": {"text": ")") + mode + R"("}})");
        file.close();
        store = testing::await(SettingsStore::open(path));
        settings = std::make_unique<AppSettingsBuilder>(store.get());
    }
    // Destroyed in reverse: the builder first, then the store it was given a pointer to, and last
    // the directory with the file.
    QTemporaryDir dir;
    std::unique_ptr<SettingsStore> store;
    std::unique_ptr<AppSettingsBuilder> settings;
};

// Compares channel by channel and leaves the alpha out. With the tolerance of 3, a red of 211
// matches 208 to 214; the room is for rounding in drawing and blending.
bool near(const QColor &seen, const QColor &expected, int tolerance = 3) {
    return std::abs(seen.red() - expected.red()) <= tolerance &&
           std::abs(seen.green() - expected.green()) <= tolerance &&
           std::abs(seen.blue() - expected.blue()) <= tolerance;
}

// Gives the text of the barcode in the picture, or an empty string when none can be read, so a
// caller can try again until the view is drawn.
QString decoded(const QImage &shot) {
    const QImage gray = shot.convertToFormat(QImage::Format_Grayscale8);
    // The view points into gray and copies nothing, so gray has to live until the reading is done.
    // The bytes per line are passed because QImage pads its rows to 4 bytes: a row 169 pixels wide
    // takes 172.
    const ZXing::ImageView view(gray.constBits(), gray.width(), gray.height(),
                                ZXing::ImageFormat::Lum, int(gray.bytesPerLine()));
    return QString::fromStdWString(ZXing::ReadBarcode(view).text());
}

// A plain Text names no family: its emoji must still come from the colour emoji font, not
// from a black-and-white symbol font the system happens to list first (a reaction chip's
// thumbs up was drawn as an outline).
TEST(AppFont, AnEmojiInATextWithoutAFamilyDrawsInColour) {
    ShownView view(QStringLiteral("import QtQuick\n"
                                  "Rectangle { width: 80; height: 60; color: \"white\"\n"
                                  "  Text { anchors.centerIn: parent; font.pixelSize: 24;"
                                  " text: \"\U0001F44D\" } }"),
                   {}, QSize(80, 60));
    ASSERT_TRUE(view.item()) << view.error().toStdString();
    ASSERT_NO_FATAL_FAILURE(testing::waitUntilPlaced(view.window()));
    const QImage shot = view.grab();
    int colourful = 0;
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            // Black, white and the greys between have a saturation of 0, so an outline glyph with
            // soft grey edges adds nothing here, while the fill of a colour glyph does.
            if (shot.pixelColor(x, y).hsvSaturation() > 120) {
                ++colourful;
            }
        }
    }
    EXPECT_GT(colourful, 40);
}

// The one-colour logo takes the colour it is given: the bubble in it, the letter cut out of it
// and the corners see-through; only the app's own pictures are drawn so.
TEST(AppMonoLogo, TheBubbleTakesTheColourAndTheLetterAndCornersShowWhatIsBehind) {
    // Two colours, so that a logo with a fixed colour of its own cannot pass both rounds.
    for (const char *colour : {"#d32f2f", "#e5e7eb"}) {
        SCOPED_TRACE(colour);
        ShownView view(QStringLiteral("import QtQuick\nimport ZaviVari\n"
                                      "Rectangle { width: 64; height: 64; color: \"#000080\"\n"
                                      "  AppMonoLogo { size: 64; color: \"") +
                           QString::fromLatin1(colour) + QStringLiteral("\" } }"),
                       {}, QSize(64, 64));
        ASSERT_TRUE(view.item()) << view.error().toStdString();
        ASSERT_NO_FATAL_FAILURE(testing::waitUntilPlaced(view.window()));
        QImage shot;
        // The picture may arrive some frames after the item, so the window is grabbed again until
        // the bubble has its colour. shot keeps the last grab, which the checks below read.
        ASSERT_TRUE(testing::processEventsUntil([&] {
            shot = view.grab();
            return near(shot.pixelColor(12, 36), QColor(QString::fromLatin1(colour)));
        })) << "the bubble";
        // The navy here is the rectangle behind the logo: it shows where the picture is
        // transparent, so a letter painted in white would fail.
        EXPECT_TRUE(near(shot.pixelColor(31, 23), QColor(0, 0, 0x80))) << "the letter's top bar";
        EXPECT_TRUE(near(shot.pixelColor(2, 2), QColor(0, 0, 0x80))) << "a corner";
    }
    EXPECT_FALSE(
        tintedAsset(QStringLiteral("assets/logo/mini/logo_mono_mini.png"), Qt::red).isNull());
    EXPECT_TRUE(tintedAsset(QStringLiteral("qml/pages/ChatPage.qml"), Qt::red).isNull());
    // This path starts with assets/ but climbs out of it, so a check of the beginning alone would
    // take it.
    EXPECT_TRUE(tintedAsset(QStringLiteral("assets/../qml/ChatAppWindow.qml"), Qt::red).isNull());
}

// The pattern background's dots in the theme's colour: every 32 pixels from (12, 12), every
// second row shifted by 16, over the whole background however large.
TEST(ChatPatternBackground, DrawsTheDotGridInTheThemesColourFromTheTopLeft) {
    ShownView view(QStringLiteral("import QtQuick\nimport ZaviVari\n"
                                  "ChatPatternBackground { width: 300; height: 300 }"),
                   {}, QSize(300, 300));
    ASSERT_TRUE(view.item()) << view.error().toStdString();
    ASSERT_NO_FATAL_FAILURE(testing::waitUntilPlaced(view.window()));
    const QColor dot = view.theme()->patternDot();
    // A dot's middle pixel over the background beside it, 4 pixels to its right.
    const auto blended = [&](const QColor &under) {
        // Usual blending of a see-through colour: a black dot with an alpha of 0.1 over a channel
        // of 1.0 gives 0.9.
        const qreal a = dot.alphaF();
        return QColor::fromRgbF(under.redF() * (1 - a) + dot.redF() * a,
                                under.greenF() * (1 - a) + dot.greenF() * a,
                                under.blueF() * (1 - a) + dot.blueF() * a);
    };
    // Points picked from both kinds of row: y = 12 + 32 * 8 = 268 is an unshifted row with a dot
    // at x = 12 + 256 = 268, and y = 12 + 32 * 7 = 236 is a shifted one with a dot at x = 28 + 256
    // = 284. These two lie near the far edge of 300, so a grid that stops early fails.
    const QPoint dots[] = {{12, 12}, {44, 12}, {28, 44}, {268, 268}, {284, 236}};
    QImage shot;
    ASSERT_TRUE(testing::processEventsUntil([&] {
        shot = view.grab();
        return shot.pixelColor(12, 12) != shot.pixelColor(16, 12);
    }));
    for (const QPoint &at : dots) {
        SCOPED_TRACE(QStringLiteral("%1, %2").arg(at.x()).arg(at.y()).toStdString());
        const QColor under = shot.pixelColor(at + QPoint(4, 0));
        EXPECT_TRUE(near(shot.pixelColor(at), blended(under), 2))
            << qPrintable(shot.pixelColor(at).name()) << " over " << qPrintable(under.name());
    }
    // Between the dots only the background.
    EXPECT_EQ(shot.pixelColor(28, 12), shot.pixelColor(32, 12));
    // Row 44 is a shifted one, so x = 12, which holds a dot in row 12, is empty here. The line
    // above checks the reverse: x = 28 is empty in row 12.
    EXPECT_EQ(shot.pixelColor(12, 44), shot.pixelColor(16, 44));
    // The picture held is the one tile, not one of the background's size.
    auto *tile = view.item()->findChild<QQuickItem *>(QStringLiteral("chat_pattern_dots"));
    ASSERT_TRUE(tile);
    // One tile holds a dot of each row kind, (12, 12) and (28, 44); repeating it every 32 across
    // and 64 down gives the whole grid.
    EXPECT_EQ(tile->property("sourceSize").toSize(), QSize(32, 64));
}

TEST(MyQrCard, TheCodeIsTheWidthLessTheMarginsAtMost240AndNeverNegative) {
    struct Case {
        double width;
        double side;
    };
    // The margins are 24 on either side: 200 - 48 = 152, and 288 - 48 = 240 just reaches the cap
    // that 1200 is held to. A width of 48 leaves 0, and 30 would leave -18 but gives 0.
    for (const Case c :
         {Case{200, 152}, Case{1200, 240}, Case{288, 240}, Case{48, 0}, Case{30, 0}}) {
        EXPECT_EQ(MyQrCodeController::qrSideFor(c.width), c.side) << c.width;
    }
}

TEST(MyQrCard, A200PixelCardShowsA152PixelCodeThatReadsAsTheLink) {
    // Declared before the card, which gets a pointer to it and so must be gone first.
    Avatar avatars;
    const QString link = QStringLiteral("https://chat.zavivari.example/u/alice");
    ShownView card(QStringLiteral("pages/MyQrCard.qml"),
                   {{QStringLiteral("avatarHelper"), QVariant::fromValue<QObject *>(&avatars)},
                    {QStringLiteral("width"), 200.0},
                    {QStringLiteral("qrSide"), MyQrCodeController::qrSideFor(200)},
                    {QStringLiteral("displayName"), QStringLiteral("Alice")},
                    {QStringLiteral("username"), QStringLiteral("alice")},
                    {QStringLiteral("qrImageUrl"), qrCodeImageUrl(link)}},
                   QSize(200, 400));
    ASSERT_TRUE(card.item()) << card.error().toStdString();
    QQuickItem *code = card.child("my_qr_code");
    ASSERT_TRUE(code);
    EXPECT_EQ(code->width(), 152);
    EXPECT_EQ(code->height(), 152);
    ASSERT_TRUE(testing::processEventsUntil([&] {
        const QRectF area = code->mapRectToScene(QRectF(0, 0, code->width(), code->height()));
        // The cut is 8 pixels larger on each side, as a reader needs a light border around a QR
        // code to find it. A blank or half-drawn card gives a text other than the link and so
        // leads to another try.
        return decoded(card.grab().copy(area.toAlignedRect().adjusted(-8, -8, 8, 8))) == link;
    })) << "the code on screen reads as the link";
}

TEST(MyQrCard, ALongNameWrapsToTwoLinesAndEndsWithAnEllipsis) {
    Avatar avatars;
    const QString name =
        QStringLiteral("Alexandra Konstantinopoulou-Wattanasiriwong of the Eastern Warehouse Team");
    ShownView card(QStringLiteral("pages/MyQrCard.qml"),
                   {{QStringLiteral("avatarHelper"), QVariant::fromValue<QObject *>(&avatars)},
                    {QStringLiteral("width"), 200.0},
                    {QStringLiteral("qrSide"), MyQrCodeController::qrSideFor(200)},
                    {QStringLiteral("displayName"), name},
                    {QStringLiteral("username"), QStringLiteral("alexandra")},
                    {QStringLiteral("qrImageUrl"), qrCodeImageUrl(QStringLiteral("x"))}},
                   QSize(200, 400));
    ASSERT_TRUE(card.item()) << card.error().toStdString();
    QQuickItem *label = card.child("my_qr_name");
    ASSERT_TRUE(label);
    // Two lines and truncated together show that the name was cut by the limit on lines: at two
    // lines without truncation it would simply have fitted.
    EXPECT_EQ(label->property("lineCount").toInt(), 2);
    EXPECT_TRUE(label->property("truncated").toBool());
    EXPECT_EQ(label->property("text").toString(), name)
        << "the whole name is kept, only drawn short";
}

// An icon over its message, in the middle, 32 from the sides; a view given below them stands
// 16 under the message, and without one the column ends with the message.
TEST(IconMessageView, StacksTheIconTheMessageAndTheViewBelowInTheMiddle) {
    struct Case {
        const char *name;
        const char *below;
    };
    for (const Case c :
         {Case{"alone", ""}, Case{"with a view below",
                                  "Rectangle { objectName: \"below\"; width: 80; height: 30 }"}}) {
        SCOPED_TRACE(c.name);
        ShownView view(QStringLiteral("import QtQuick\nimport ZaviVari\n"
                                      "IconMessageView { width: 300; height: 400;"
                                      " iconName: \"person_off\"; message: \"<b>No one</b>\"\n%1 }")
                           .arg(QString::fromLatin1(c.below)),
                       {}, QSize(300, 400));
        ASSERT_TRUE(view.item()) << view.error().toStdString();
        QQuickItem *icon = view.child("icon_message_icon");
        QQuickItem *message = view.child("person_message");
        QQuickItem *column = view.child("icon_message_column");
        ASSERT_TRUE(icon && message && column);
        const auto box = [](QQuickItem *item) {
            return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        };
        EXPECT_EQ(box(icon).size(), QSizeF(48, 48));
        EXPECT_EQ(box(icon).center().x(), 150);
        EXPECT_EQ(box(message).left(), 32);
        EXPECT_EQ(box(message).width(), 300 - 64);
        EXPECT_EQ(box(message).top(), box(icon).bottom() + 16);
        // The tags have to come out as typed. With rich or automatic text the message would be
        // drawn as a bold "No one" instead.
        EXPECT_EQ(message->property("text").toString(), QStringLiteral("<b>No one</b>"));
        EXPECT_EQ(message->property("textFormat").toInt(), int(Qt::PlainText));
        EXPECT_EQ(message->property("color"), icon->property("color")) << "one colour";
        QQuickItem *below = view.child("below");
        // The column has to end with its last shown item, so that no gap of 16 is left under the
        // message when nothing follows.
        const double end = below ? box(below).bottom() : box(message).bottom();
        if (below) {
            EXPECT_EQ(box(below).top(), box(message).bottom() + 16);
            EXPECT_EQ(box(below).center().x(), 150);
        }
        EXPECT_EQ(box(column).bottom(), end);
        EXPECT_NEAR(box(column).center().y(), 200, 0.5) << "centred on its main axis";
    }
}

// The chat page's top bar, laid out: its title on a glass pill unless plain, its bottom part
// on a panel of its own, its buttons on glass in the narrow layout only.
TEST(ChatHeaderBar, LaysOutItsRowTitleGlassAndBottomPart) {
    ShownView view(QStringLiteral(R"(
import QtQuick
import ZaviVari
Item {
    id: root
    property bool wide: false
    width: 400; height: 300
    Rectangle { id: back; anchors.fill: parent; color: "white" }
    ChatHeaderBar {
        id: header
        objectName: "header"
        width: parent.width
        barHeight: 44
        backdrop: back
        leadingView: NarrowLayoutGlass {
            objectName: "back_glass"; wide: root.wide; backdrop: back
            anchors.verticalCenter: parent.verticalCenter
            Rectangle { width: 30; height: 30 }
        }
        titleView: Rectangle { objectName: "title_view"; anchors.fill: parent }
        actionViews: [
            Rectangle { objectName: "first_action"; width: 20; height: 44 },
            Rectangle { objectName: "second_action"; width: 30; height: 44 }
        ]
        bottomView: Rectangle { objectName: "bottom_view"; anchors.fill: parent }
    }
}
)"),
                   {}, QSize(400, 300));
    ASSERT_TRUE(view.item()) << view.error().toStdString();
    QQuickItem *header = view.child("header");
    QQuickItem *titleGlass = view.child("chat_header_title_glass");
    QQuickItem *title = view.child("title_view");
    QQuickItem *bottom = view.child("chat_header_bottom");
    QQuickItem *glass = view.child("back_glass");
    ASSERT_TRUE(header && titleGlass && title && bottom && glass);
    const auto sceneBox = [](QQuickItem *item) {
        return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    };
    // True when the panel's glass is really drawn: its fill exists, is visible together with its
    // parents and is almost opaque. A fill that is fading out counts as gone once its opacity is
    // at 0.99 or below.
    const auto surfaceShown = [](QQuickItem *panel) {
        QQuickItem *fill = panel->findChild<QQuickItem *>(QStringLiteral("frosted_fill"));
        return fill && fill->isVisible() && fill->opacity() > 0.99;
    };

    // 4 above the row and 8 below it make the 12. With a bottom part of 40 the sum becomes 4 + 44
    // + 8 + 40 + 8 = 104, the 44 + 60 further down.
    EXPECT_EQ(header->implicitHeight(), 44 + 12);
    EXPECT_FALSE(bottom->isVisible()) << "no bottom part at a height of 0";
    // 16 from the sides, 4 from the top; the glass circle, 8, the title, then each action
    // after 8.
    EXPECT_EQ(sceneBox(glass), QRectF(16, 4 + 7, 30, 30));
    // The actions take 20 + 8 + 30 = 58 together. The title gets what is left, 264, from x = 54 to
    // 318, and the first action starts 8 later at 326. The 7 in the line above centres the 30 high
    // glass in the row of 44.
    EXPECT_EQ(sceneBox(titleGlass), QRectF(16 + 30 + 8, 4, 400 - 32 - 30 - 8 - 8 - 58, 44));
    EXPECT_EQ(sceneBox(view.child("first_action")), QRectF(400 - 16 - 58, 4, 20, 44));
    EXPECT_EQ(sceneBox(view.child("second_action")), QRectF(400 - 16 - 30, 4, 30, 44));
    EXPECT_EQ(sceneBox(title), sceneBox(titleGlass).adjusted(8, 0, -8, 0))
        << "the title has 8 on either side on its pill";
    EXPECT_TRUE(surfaceShown(titleGlass));
    EXPECT_TRUE(surfaceShown(
        glass->findChild<QQuickItem *>(QStringLiteral("narrow_layout_glass_surface"))));

    // Selection mode: the title stands plain, over the whole of its place.
    header->setProperty("plainTitle", true);
    ASSERT_TRUE(testing::processEventsUntil([&] { return !surfaceShown(titleGlass); }));
    // The 8 on either side belonged to the pill, so without it the title spans 264 instead of 248.
    EXPECT_EQ(sceneBox(title), sceneBox(titleGlass));

    // A bottom part of 40: under the row, after 8, on a panel with corners of 20.
    header->setProperty("bottomHeight", 40);
    EXPECT_EQ(header->implicitHeight(), 44 + 60);
    EXPECT_TRUE(bottom->isVisible());
    EXPECT_EQ(sceneBox(bottom), QRectF(16, 4 + 44 + 8, 400 - 32, 40));
    EXPECT_EQ(bottom->property("radius").toReal(), 20);

    // The wide layout: the button stands without its glass.
    view.item()->setProperty("wide", true);
    EXPECT_FALSE(
        glass->findChild<QQuickItem *>(QStringLiteral("narrow_layout_glass_surface"))->isVisible());

    // Covered edges: the whole stands inside the safe area at the left, top and right.
    SafeArea *safeArea = SafeArea::of(*qmlEngine(view.item()));
    ASSERT_NE(safeArea, nullptr);
    // The margins are in the order left, top, right, bottom. The bar uses the first three: it
    // grows by the 20 on top, and its width loses 30 + 50 = 80. The 40 at the bottom changes
    // nothing here.
    safeArea->setInsets(QMarginsF(30, 20, 50, 40));
    EXPECT_EQ(header->implicitHeight(), 20 + 44 + 60);
    EXPECT_EQ(sceneBox(glass), QRectF(30 + 16, 20 + 4 + 7, 30, 30));
    EXPECT_EQ(sceneBox(view.child("second_action")), QRectF(400 - 50 - 16 - 30, 20 + 4, 30, 44));
    EXPECT_EQ(sceneBox(bottom), QRectF(30 + 16, 20 + 4 + 44 + 8, 400 - 80 - 32, 40));
    safeArea->setInsets(QMarginsF());
}

// Idle (empty, no focus), the search field shows its hint centred after the icon and no hint
// of its own; with the focus or with text, the hint starts the field with the icon before it,
// and the clear button (when offered) or the spinner stands at its end.
TEST(ChatSearchField, ItsHintStandsCentredOnlyWhileItIsEmptyAndUnfocused) {
    ShownView view(QStringLiteral(R"(
import QtQuick
import ZaviVari
Item {
    width: 400; height: 100
    property int clears: 0
    ChatSearchField {
        objectName: "field"
        x: 0; y: 20; width: 400
        hint: "Search chats"
        clearable: true
        onCleared: parent.clears += 1
    }
    // Takes the focus away from the field.
    Item { objectName: "elsewhere"; focus: false }
}
)"),
                   {}, QSize(400, 100));
    ASSERT_TRUE(view.item()) << view.error().toStdString();
    QQuickItem *field = view.child("field");
    QQuickItem *idleHint = view.child("chat_search_field_idle_hint");
    QQuickItem *icon = view.child("chat_search_field_icon");
    QQuickItem *clear = view.child("chat_search_field_clear");
    QQuickItem *busy = view.child("chat_search_field_loading");
    ASSERT_TRUE(field && idleHint && icon && clear && busy);
    ASSERT_TRUE(testing::processEventsUntil([&] { return view.window()->isExposed(); }));
    const auto centreX = [](QQuickItem *item) {
        return item->mapToScene(QPointF(item->width() / 2, 0)).x();
    };
    struct Case {
        const char *name;
        bool focused;
        const char *text;
        bool loading;
        bool idle;
        bool clearShown;
    };
    // The clear button does not need text: focus in an empty field is enough. While loading, the
    // spinner takes its place, even with text to clear.
    const Case cases[] = {{"empty, no focus", false, "", false, true, false},
                          {"empty, focused", true, "", false, false, true},
                          {"text, no focus", false, "ann", false, false, true},
                          {"text, loading", false, "ann", true, false, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        field->setProperty("text", QString::fromLatin1(c.text));
        field->setProperty("loading", c.loading);
        if (c.focused) {
            field->forceActiveFocus();
        } else {
            // The rounds share one field, so the focus of the round before has to be taken away
            // explicitly. Otherwise the third round would still run focused.
            view.child("elsewhere")->forceActiveFocus();
        }
        ASSERT_TRUE(testing::processEventsUntil(
            [&] { return field->property("idle").toBool() == c.idle; }));
        EXPECT_EQ(idleHint->isVisible(), c.idle);
        EXPECT_EQ(icon->isVisible(), !c.idle);
        EXPECT_EQ(field->property("placeholderText").toString(),
                  c.idle ? QString() : QStringLiteral("Search chats"));
        EXPECT_EQ(clear->isVisible(), c.clearShown);
        EXPECT_EQ(busy->isVisible(), c.loading);
        if (c.idle) {
            EXPECT_NEAR(centreX(idleHint), centreX(field), 1) << "the idle hint is centred";
            EXPECT_FALSE(idleHint->isEnabled()) << "presses go through to the field";
        }
    }
    // The signal is emitted directly, so it does not matter that the last round, which was
    // loading, has hidden the button.
    QMetaObject::invokeMethod(clear, "clicked");
    EXPECT_EQ(view.item()->property("clears").toInt(), 1);
}

TEST(FrostedPanel, InTheDarkThemeItLays2A3441At72PercentOverTheBlurredBackdrop) {
    ThemeSettings dark("dark");
    // The backdrop: white on the left half, black on the right; the panel over the edge.
    ShownView view(QStringLiteral(R"(
import QtQuick
import ZaviVari
Item {
    width: 200; height: 200
    Rectangle { id: back; anchors.fill: parent; color: "black"
        Rectangle { width: 100; height: 200; color: "white" } }
    FrostedPanel { objectName: "panel"; x: 40; y: 40; width: 120; height: 120; backdrop: back }
}
)"),
                   {}, QSize(200, 200), dark.settings.get());
    ASSERT_TRUE(view.item()) << view.error().toStdString();
    // The expected colour for a fill of 72 percent: red is 0x2A = 42, so over black it is 42 *
    // 0.72 = 30 and over white 30.24 + 255 * 0.28 = 102, both rounded.
    const auto over = [](int backdrop) {
        const auto mixed = [&](int fill) {
            return int(std::lround(fill * 0.72 + backdrop * 0.28));
        };
        return QColor(mixed(0x2A), mixed(0x34), mixed(0x41));
    };
    ASSERT_TRUE(testing::processEventsUntil([&] {
        const QImage shot = view.grab();
        return near(shot.pixelColor(150, 100), over(0));
    })) << "the fill over the black, far from the edge";
    const QImage shot = view.grab();
    EXPECT_TRUE(near(shot.pixelColor(150, 100), over(0)));
    EXPECT_TRUE(near(shot.pixelColor(48, 100), over(255), 8)) << "over the white";
    if (view.drawsShaderEffects()) {
        // At the edge the blur mixes the two halves: neither shows through whole.
        const QColor edge = shot.pixelColor(97, 100);
        // Three pixels left of the edge at x = 100. Without a blur it would have a red of 102 like
        // the rest of the white side; blurred, it has to lie between 50 and 82.
        EXPECT_GT(edge.red(), over(0).red() + 20);
        EXPECT_LT(edge.red(), over(255).red() - 20);
    } else {
        std::fprintf(stderr, "The software renderer draws no blur: the panel shows its fill.\n");
        EXPECT_TRUE(near(shot.pixelColor(97, 100), over(255))) << "the fill over the sharp edge";
        EXPECT_TRUE(near(shot.pixelColor(103, 100), over(0)));
    }
    EXPECT_TRUE(near(shot.pixelColor(20, 100), Qt::white)) << "nothing drawn outside the panel";
}

// What the panel holds is cut to its rounded corners: in a corner the backdrop shows, not the
// content, however the window is drawn.
TEST(FrostedPanel, ItsContentIsCutToTheRoundedCorners) {
    ThemeSettings light("light");
    ShownView view(QStringLiteral(R"(
import QtQuick
import ZaviVari
Item {
    width: 200; height: 200
    Rectangle { id: back; anchors.fill: parent; color: "white" }
    FrostedPanel {
        objectName: "panel"; x: 40; y: 40; width: 120; height: 120; radius: 16
        backdrop: back
        Rectangle { objectName: "content"; width: 120; height: 120; color: "red" }
    }
}
)"),
                   {}, QSize(200, 200), light.settings.get());
    ASSERT_TRUE(view.item()) << view.error().toStdString();
    ASSERT_TRUE(testing::processEventsUntil(
        [&] { return near(view.grab().pixelColor(100, 100), Qt::red); }));
    // The content is a square as large as the panel, so without the cut the corners would be red.
    // White in them is the backdrop.
    const QImage shot = view.grab();
    struct Case {
        const char *name;
        QPoint at;
        bool content;
    };
    // The top left corner's arc has its centre at (56, 56).
    const Case cases[] = {
        {"the top left corner", {40, 40}, false},
        {"just outside the arc", {43, 43}, false},
        {"the top right corner", {159, 40}, false},
        {"the bottom left corner", {40, 159}, false},
        {"the bottom right corner", {158, 158}, false},
        {"just inside the arc", {47, 47}, true},
        {"the left edge's middle", {40, 100}, true},
        {"the top edge's middle", {100, 40}, true},
        {"the middle", {100, 100}, true},
        {"the right edge beside the corner", {159, 57}, true},
    };
    // Measured from the middle of a pixel: (43, 43) is 12.5 * 1.414 = 17.7 from the centre at (56,
    // 56), outside the radius of 16, and (47, 47) is 8.5 * 1.414 = 12.0 from it, inside. At (159,
    // 57) the right edge is straight again, as the arc ends at y = 56, so that point catches a
    // radius that is too large.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QColor seen = shot.pixelColor(c.at);
        if (c.content) {
            EXPECT_TRUE(near(seen, Qt::red)) << seen.name().toStdString();
        } else {
            EXPECT_TRUE(near(seen, Qt::white)) << seen.name().toStdString();
        }
    }
}

// A page of 400 by 300 in a detector, a horizontal list across its top and a vertical one
// below.
const char *const swipePage = R"(
import QtQuick
import ZaviVari
Item {
    width: 400; height: 300
    property alias scope: gesture
    property alias detector: swipe
    BackGestureScope { id: gesture }
    BackSwipeDetector {
        id: swipe
        objectName: "detector"
        anchors.fill: parent
        scope: gesture
        standAsideOverHorizontalScrollers: true
        ListView {
            width: parent.width; height: 100
            orientation: ListView.Horizontal
            model: 20
            delegate: Rectangle { width: 60; height: 100 }
        }
        ListView {
            y: 100; width: parent.width; height: 200
            model: 20
            delegate: Rectangle { width: 400; height: 40 }
        }
    }
}
)";

// Puts swipePage in a window and picks out its scope and its detector through the page's aliases.
// Both belong to the page, so the pointers are good as long as view is, unless a test deletes one
// itself.
class BackSwipeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(view.item()) << view.error().toStdString();
        scope = view.item()->property("scope").value<BackGestureScope *>();
        detector = view.item()->property("detector").value<BackSwipeDetector *>();
        ASSERT_TRUE(scope && detector);
        ASSERT_NO_FATAL_FAILURE(testing::waitUntilPlaced(view.window()));
    }

    ShownView view{QString::fromUtf8(swipePage), {}, QSize(400, 300)};
    BackGestureScope *scope = nullptr;
    BackSwipeDetector *detector = nullptr;
};

TEST_F(BackSwipeTest, TheLeadingStripIsAtLeast20WideOrTheSafeArea) {
    struct Case {
        const char *name;
        double safeArea;
        bool rightToLeft;
        double x;
        bool taken;
    };
    const Case cases[] = {
        {"10 from the left", 0, false, 10, false},
        {"20 from the left", 0, false, 20, true},
        {"safe area 44: at 43", 44, false, 43, false},
        {"safe area 44: at 44", 44, false, 44, true},
        {"safe area 12 keeps 20", 12, false, 19, false},
        {"right to left: 10 from the right", 0, true, 390, false},
        {"right to left: 10 from the left", 0, true, 10, true},
    };
    // A touch inside the strip is not taken, and one at its inner edge is. The width is the larger
    // of 20 and the safe area, so 44 refuses 43 and takes 44, while 12 still refuses 19. In
    // right-to-left text the strip is on the right: x = 390 is 400 - 390 = 10 from that side and
    // is refused.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        detector->setProperty("leadingSafeArea", c.safeArea);
        detector->setProperty("rightToLeft", c.rightToLeft);
        EXPECT_EQ(detector->takesTouchAt(QPointF(c.x, 200)), c.taken);
    }
    EXPECT_EQ(detector->edgeStrip(), 20) << "with a safe area of 12";
    detector->setProperty("rightToLeft", false);
    EXPECT_FALSE(detector->takesTouchAt(QPointF(200, 50))) << "over the horizontal list";
    EXPECT_TRUE(detector->takesTouchAt(QPointF(200, 200))) << "over the vertical list";
    // Done last, as nothing turns the scope on again. The point is the one just taken over the
    // vertical list, so the refusal comes from the scope.
    scope->setEnabled(false);
    EXPECT_FALSE(detector->takesTouchAt(QPointF(200, 200))) << "the scope allows none now";
}

// The shell's detector stands over the page as a sibling, with no children of its own: the
// lists below it are hit all the same.
TEST(BackSwipeOverSiblings, StandsAsideOverAHorizontalListBelowIt) {
    ShownView view(QStringLiteral(R"(
import QtQuick
import ZaviVari
Item {
    width: 400; height: 300
    property alias detector: swipe
    BackGestureScope { id: gesture }
    Item {
        anchors.fill: parent
        ListView {
            width: parent.width; height: 100
            orientation: ListView.Horizontal
            model: 20
            delegate: Rectangle { width: 60; height: 100 }
        }
        ListView {
            y: 100; width: parent.width; height: 200
            model: 20
            delegate: Rectangle { width: 400; height: 40 }
        }
    }
    BackSwipeDetector {
        id: swipe
        anchors.fill: parent
        scope: gesture
        standAsideOverHorizontalScrollers: true
    }
}
)"),
                   {}, QSize(400, 300));
    ASSERT_TRUE(view.item()) << view.error().toStdString();
    auto *detector = view.item()->property("detector").value<BackSwipeDetector *>();
    ASSERT_TRUE(detector);
    ASSERT_NO_FATAL_FAILURE(testing::waitUntilPlaced(view.window()));
    EXPECT_FALSE(detector->takesTouchAt(QPointF(200, 50))) << "over the horizontal list";
    EXPECT_TRUE(detector->takesTouchAt(QPointF(200, 200))) << "over the vertical list";
    // The point is the one refused above, so the switch alone makes the difference.
    detector->setProperty("standAsideOverHorizontalScrollers", false);
    EXPECT_TRUE(detector->takesTouchAt(QPointF(200, 50))) << "the route's detector takes it";
}

TEST_F(BackSwipeTest, ADragWinsPastTheSlopTowardTheTrailingSideOnly) {
    testing::TouchFinger finger(view.window());
    // The slop is 18 pixels and has to be passed, not just reached: from 100, 118 is still with
    // the content and 119 wins.
    finger.press(QPointF(100, 200));
    finger.moveTo(QPointF(110, 200));
    EXPECT_FALSE(scope->dragging()) << "10 px stays with the content";
    finger.moveTo(QPointF(118, 200));
    EXPECT_FALSE(scope->dragging());
    finger.moveTo(QPointF(119, 200));
    EXPECT_TRUE(scope->dragging()) << "19 px wins";
    finger.moveTo(QPointF(159, 200));
    // The drag counts from where it won: (159 - 119) / 400 = 0.1. The 19 pixels before that do not
    // move the page.
    EXPECT_DOUBLE_EQ(scope->progress(), 0.1);
    // A late release leaves the finger no speed, so this short drag does not end as a fling.
    finger.release(2000);
    EXPECT_FALSE(scope->dragging());

    testing::TouchFinger leading(view.window());
    leading.press(QPointF(300, 200));
    leading.moveTo(QPointF(200, 200));
    EXPECT_FALSE(scope->dragging()) << "a drag toward the leading side never wins";
    leading.release();

    detector->setProperty("rightToLeft", true);
    testing::TouchFinger mirrored(view.window());
    mirrored.press(QPointF(300, 200));
    // The trailing side is the left one now, so the direction that lost above wins here, and with
    // half the way.
    mirrored.moveTo(QPointF(250, 200));
    EXPECT_TRUE(scope->dragging()) << "to the left in right-to-left text";
    mirrored.release(2000);
}

TEST_F(BackSwipeTest, AMouseDragNeverGoesBack) {
    QQuickWindow *window = view.window();
    quint64 time = 100'000;
    ASSERT_NO_FATAL_FAILURE(testing::sendMouse(window, QEvent::MouseButtonPress, QPointF(100, 200),
                                               Qt::LeftButton, Qt::LeftButton, time));
    // The drag covers 200 pixels, over ten times the slop of a touch, and no step of it may start
    // the gesture.
    for (double x = 110; x <= 300; x += 10) {
        time += 20;
        ASSERT_NO_FATAL_FAILURE(testing::sendMouse(window, QEvent::MouseMove, QPointF(x, 200),
                                                   Qt::NoButton, Qt::LeftButton, time));
        EXPECT_FALSE(scope->dragging());
    }
    ASSERT_NO_FATAL_FAILURE(testing::sendMouse(window, QEvent::MouseButtonRelease,
                                               QPointF(300, 200), Qt::LeftButton, Qt::NoButton,
                                               time + 20));
    EXPECT_EQ(scope->progress(), 0);
}

// A scope that allows no back gesture by the time the drag wins: the drag moves and pops
// nothing.
TEST_F(BackSwipeTest, AScopeThatRefusesAtTheDragsStartIsLeftAsItWas) {
    int pops = 0;
    QObject::connect(scope, &BackGestureScope::popRequested, [&] { ++pops; });
    testing::TouchFinger finger(view.window());
    finger.press(QPointF(100, 200));
    // Turned off between the press and the win: the press came while the scope still allowed it,
    // so the refusal has to come when the drag passes the slop.
    scope->setEnabled(false);
    finger.moveTo(QPointF(120, 200), 10);
    finger.moveTo(QPointF(200, 200), 10);
    EXPECT_FALSE(scope->dragging());
    EXPECT_EQ(scope->progress(), 0);
    finger.release(10);
    EXPECT_EQ(pops, 0) << "not even a fling";
    EXPECT_EQ(scope->progress(), 0);
}

// A detector that goes during a drag ends it after that frame: the page slides back in and is
// not left half dragged.
TEST_F(BackSwipeTest, ADetectorThatGoesMidDragEndsTheDragAfterTheFrame) {
    testing::TouchFinger finger(view.window());
    finger.press(QPointF(100, 200));
    // Slow steps of 500 ms keep the speed low, so that the end of the drag slides the page back
    // rather than popping it.
    finger.moveTo(QPointF(120, 200), 500);
    finger.moveTo(QPointF(200, 200), 500);
    ASSERT_TRUE(scope->dragging());
    // The finger is still down. The scope is an object of its own in the page and outlives the
    // detector; the fixture's pointer is cleared because nothing may use it after this.
    delete detector;
    detector = nullptr;
    EXPECT_TRUE(scope->dragging()) << "not inside the deletion";
    // The end comes from the event loop, so dragging() stays true until events run. After it, the
    // slide back takes the progress from (200 - 120) / 400 = 0.2 to 0.
    ASSERT_TRUE(testing::processEventsUntil([&] { return !scope->dragging(); }));
    EXPECT_TRUE(testing::processEventsUntil([&] { return scope->progress() == 0; }));
}

TEST_F(BackSwipeTest, AFlingPopsAndASlowShortDragSlidesBack) {
    int pops = 0;
    QObject::connect(scope, &BackGestureScope::popRequested, [&] { ++pops; });
    testing::TouchFinger fling(view.window());
    fling.press(QPointF(100, 200));
    // This move passes the slop at 20 pixels, so the drag counts from 120 and the next one moves
    // it by 40, a tenth of the page. That is far less than the slow drag below, which does not
    // pop: the speed decides.
    fling.moveTo(QPointF(120, 200), 10);
    fling.moveTo(QPointF(160, 200), 10);
    fling.release(10);
    EXPECT_EQ(pops, 1) << "40 px in 10 ms: a fling";

    testing::TouchFinger slow(view.window());
    slow.press(QPointF(100, 200));
    slow.moveTo(QPointF(120, 200), 500);
    // The drag counts from where it won, at 120.
    slow.moveTo(QPointF(280, 200), 500);
    // (280 - 120) / 400 = 0.4. Counted from the press at 100 it would be 0.45.
    EXPECT_NEAR(scope->progress(), 0.4, 1e-9) << "0.6 of the page still shows";
    slow.release(500);
    // Still the one pop from the fling: 160 pixels in 500 ms is 0.32 per ms, against 4 per ms for
    // the fling.
    EXPECT_EQ(pops, 1);
    EXPECT_EQ(scope->slideBack().state(), QAbstractAnimation::Running);
    EXPECT_EQ(scope->slideBack().duration(), 350);
    EXPECT_TRUE(testing::processEventsUntil([&] { return scope->progress() == 0; }))
        << "the page slides back in";
}

} // namespace
} // namespace zv

namespace zv {
namespace {

// The items under the item named so, depth first.
QList<QQuickItem *> namedItems(QQuickItem *item, const QString &name) {
    // Walks the visual children, not the QObject ones that findChild follows, so it also reaches
    // items that a repeater has made. It goes on below a match and gives the list in the order of
    // the children, on which openOnes relies. A null item gives an empty list.
    QList<QQuickItem *> found;
    if (!item) {
        return found;
    }
    if (item->objectName() == name) {
        found.append(item);
    }
    for (QQuickItem *child : item->childItems()) {
        found += namedItems(child, name);
    }
    return found;
}

TEST(RoleTeamPicker, OnlyTheChosenTeamShowsWhatItAllowsUnlessAllAreAskedFor) {
    ShownView view(QStringLiteral("components/RoleTeamPicker.qml"),
                   {{"value", 1}, {"animationsDisabled", true}, {"width", 400}}, QSize(400, 900));
    ASSERT_NE(view.item(), nullptr) << view.error().toStdString();
    // One entry for each team, in the order they stand: true where its details are shown. The
    // events are run first so that bindings and layout can settle.
    const auto openOnes = [&] {
        QCoreApplication::processEvents();
        QList<bool> open;
        for (QQuickItem *details : namedItems(view.item(), QStringLiteral("role_option_details"))) {
            open.append(details->isVisible());
        }
        return open;
    };
    // The value counts from 0, so 1 opens the second of the three and 2 the third.
    EXPECT_EQ(openOnes(), (QList<bool>{false, true, false}));
    view.item()->setProperty("value", 2);
    EXPECT_EQ(openOnes(), (QList<bool>{false, false, true}));
    view.item()->setProperty("showAllDescriptions", true);
    EXPECT_EQ(openOnes(), (QList<bool>{true, true, true}));

    // A radio asks for its team; the one chosen asks nothing.
    QSignalSpy chosen(view.item(), SIGNAL(chosen(int)));
    const QList<QQuickItem *> general =
        namedItems(view.item(), QStringLiteral("role_team_general"));
    const QList<QQuickItem *> developer =
        namedItems(view.item(), QStringLiteral("role_team_developer"));
    ASSERT_EQ(general.size(), 1);
    ASSERT_EQ(developer.size(), 1);
    // The developer team is the chosen one, with a value of 2, so its click gives no signal. The
    // one signal counted below is from the general team and carries its value, 0.
    QMetaObject::invokeMethod(developer.first(), "clicked");
    QMetaObject::invokeMethod(general.first(), "clicked");
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(chosen.at(0).at(0).toInt(), 0);
}

TEST(AdminCountBadge, TheCountIsWrittenInTheOnErrorColourOverTheErrorColour) {
    for (const char *mode : {"light", "dark"}) {
        SCOPED_TRACE(mode);
        ThemeSettings theme(mode);
        ShownView view(QStringLiteral("components/AdminCountBadge.qml"), {{"count", 5}},
                       QSize(100, 60), theme.settings.get());
        ASSERT_NE(view.item(), nullptr) << view.error().toStdString();
        QQuickItem *badge = view.child("admin_count_badge");
        QQuickItem *text = view.child("unread_count_text");
        ASSERT_TRUE(badge && text);
        // Makes sure the settings really reached the theme; otherwise both rounds could run in the
        // same mode and prove nothing about the other.
        EXPECT_EQ(view.theme()->dark(), QByteArray(mode) == "dark");
        EXPECT_TRUE(badge->isVisible());
        EXPECT_EQ(text->property("text").toString(), "5");
        EXPECT_EQ(text->property("color").value<QColor>(), view.theme()->onError());
        EXPECT_EQ(badge->property("color").value<QColor>(), view.theme()->error());
        EXPECT_FALSE(view.child("admin_count_chevron")->isVisible());
        // The same view changes its count, so this also checks that the badge and the chevron
        // follow it: at 0 the one gives way to the other.
        view.item()->setProperty("count", 0);
        EXPECT_FALSE(badge->isVisible());
        EXPECT_TRUE(view.child("admin_count_chevron")->isVisible());
    }
}

TEST(AdminPageFrame, APageThatHandlesBackIsAskedInPlaceOfTheBackRoute) {
    ShownView view(QStringLiteral("import QtQuick\nimport ZaviVari\n"
                                  "AdminPageFrame { property int backs: 0;"
                                  " handlesBack: true; onBackRequested: backs += 1 }"),
                   {{"title", "Employees"}}, QSize(400, 300));
    ASSERT_NE(view.item(), nullptr) << view.error().toStdString();
    QQuickItem *back = view.child("admin_page_back");
    ASSERT_NE(back, nullptr);
    QMetaObject::invokeMethod(back, "clicked");
    EXPECT_EQ(view.item()->property("backs").toInt(), 1);
}

// A platform whose window edges are partly covered tells the app's safe area; the frame keeps
// its bar and its body (at most 640 wide, centred in what is left) clear of the covered edges.
TEST(AdminPageFrame, TheBarAndTheBodyStayInsideTheSafeArea) {
    struct Case {
        const char *name;
        QSize window;
        QMarginsF insets;
        QRectF body;
    };
    // The bar is 56 high and the body fills the rest. With insets of 30, 20, 50 and 40 for left,
    // top, right and bottom, a window of 1000 keeps 920, so the body of 640 starts at 30 + (920 -
    // 640) / 2 = 170. Its top is 20 + 56 = 76 and its height 600 - 76 - 40 = 484. The narrow
    // window keeps 320, less than 640, and the body takes that whole width.
    const Case cases[] = {
        {"a desktop without insets, wide", QSize(1000, 600), QMarginsF(),
         QRectF(180, 56, 640, 544)},
        {"a desktop without insets, narrow", QSize(400, 300), QMarginsF(), QRectF(0, 56, 400, 244)},
        {"insets on every edge, wide", QSize(1000, 600), QMarginsF(30, 20, 50, 40),
         QRectF(170, 76, 640, 484)},
        {"insets on every edge, narrow", QSize(400, 300), QMarginsF(30, 20, 50, 40),
         QRectF(30, 76, 320, 184)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ShownView view(
            QStringLiteral("import QtQuick\nimport ZaviVari\n"
                           "AdminPageFrame { Rectangle {"
                           " objectName: \"page_content\"; anchors.fill: parent } }"),
            {{"title", "Employees"}, {"width", c.window.width()}, {"height", c.window.height()}},
            c.window);
        ASSERT_NE(view.item(), nullptr) << view.error().toStdString();
        SafeArea *safeArea = SafeArea::of(*qmlEngine(view.item()));
        ASSERT_NE(safeArea, nullptr);
        // The safe area is looked up by engine, and each round has an engine of its own, so the
        // insets of the round before are gone.
        EXPECT_EQ(safeArea->insets(), QMarginsF());
        // The insets come after the view is built, so the frame has to follow a change and not
        // just read them once.
        safeArea->setInsets(c.insets);
        QQuickItem *content = view.child("page_content");
        QQuickItem *back = view.child("admin_page_back");
        QQuickItem *title = view.child("admin_page_title");
        ASSERT_TRUE(content && back && title);
        const auto shown = [&](QQuickItem *item) {
            return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        };
        EXPECT_EQ(shown(content), c.body);
        const QRectF safe = QRectF(QPointF(0, 0), QSizeF(c.window)) - c.insets;
        EXPECT_TRUE(safe.contains(shown(back))) << shown(back).x() << "," << shown(back).y();
        EXPECT_TRUE(safe.contains(shown(title)));
    }
}

} // namespace
} // namespace zv
