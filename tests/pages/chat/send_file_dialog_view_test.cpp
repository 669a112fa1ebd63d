#include "app/qml_views.h"
#include "media/test_images.h"
#include "pages/chat/send_file_dialog.h"
#include "pages/image_editor/image_editor_controller.h"
#include "services/l10n.h"
#include "support/coro.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <gtest/gtest.h>
#include <memory>

// Qt Gui's own entry points for key events as the window system delivers them, shortcuts
// first (what Qt Test's key clicks use).
Q_GUI_EXPORT void qt_handleKeyEvent(QWindow *window, QEvent::Type type, int key,
                                    Qt::KeyboardModifiers modifiers, const QString &text,
                                    bool autorepeat, ushort count);
Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject *object, ulong timestamp, int key,
                                               Qt::KeyboardModifiers modifiers, const QString &text,
                                               bool autorepeat, ushort count);

namespace zv {
namespace {

QObject *named(QObject *root, const char *name) {
    return root->findChild<QObject *>(QString::fromLatin1(name));
}

// The shown item of that name in the visual tree under root.
QQuickItem *findItem(QQuickItem *root, const QString &name) {
    if (!root || !root->isVisible()) {
        return nullptr;
    }
    if (root->objectName() == name) {
        return root;
    }
    for (QQuickItem *child : root->childItems()) {
        if (QQuickItem *found = findItem(child, name)) {
            return found;
        }
    }
    return nullptr;
}

// The tool buttons drawn under the item.
void collectButtons(QQuickItem *item, QList<QQuickItem *> &buttons) {
    for (QQuickItem *child : item->childItems()) {
        if (child->inherits("QQuickToolButton")) {
            buttons.append(child);
        }
        collectButtons(child, buttons);
    }
}

// The caption's emoji button opens the picker under the content; an emoji goes into the
// caption at the caret; Escape closes the picker first and the dialog after.
TEST(SendFileDialogViewTest, TheEmojiPickerFillsTheCaptionAndEscapeClosesItFirst) {
    L10n::instance().setLanguage(Language::english);
    QQmlEngine engine;
    prepareQmlEngine(engine);
    QQuickWindow window;
    window.resize(800, 800);
    window.show();
    SendFileDialogController files(SendFileDialogEnvironment{},
                                   {PickedFile::fromBytes("%PDF-1.4", QStringLiteral("b.pdf"),
                                                          QStringLiteral("application/pdf"))});
    QQmlComponent component(
        &engine, QUrl(QStringLiteral("qrc:/qt/qml/ZaviVari/qml/pages/SendFileDialog.qml")));
    ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
    std::unique_ptr<QObject> dialog(component.createWithInitialProperties(
        {{QStringLiteral("parent"), QVariant::fromValue<QObject *>(window.contentItem())},
         {QStringLiteral("files"), QVariant::fromValue<QObject *>(&files)}}));
    ASSERT_TRUE(dialog) << component.errorString().toStdString();
    QMetaObject::invokeMethod(dialog.get(), "open");
    QCoreApplication::processEvents();
    ASSERT_TRUE(dialog->property("visible").toBool());

    QObject *button = named(dialog.get(), "media_caption_emoji_button");
    auto *picker = qobject_cast<QQuickItem *>(named(dialog.get(), "media_caption_emoji_picker"));
    QObject *caption = named(dialog.get(), "media_caption_field");
    ASSERT_TRUE(button && picker && caption);
    EXPECT_FALSE(picker->isVisible());
    EXPECT_FALSE(button->property("checked").toBool());

    QMetaObject::invokeMethod(button, "clicked");
    QCoreApplication::processEvents();
    EXPECT_TRUE(files.emojiPickerOpen());
    EXPECT_TRUE(picker->isVisible());
    EXPECT_TRUE(button->property("checked").toBool()) << "shown as selected while open";
    ASSERT_TRUE(testing::processEventsUntil([&] { return picker->height() > 0; }));
    EXPECT_DOUBLE_EQ(picker->height(), window.height() / 4.0);

    caption->setProperty("text", QStringLiteral("ab"));
    caption->setProperty("cursorPosition", 1);
    QList<QQuickItem *> emojiButtons;
    collectButtons(picker, emojiButtons);
    ASSERT_FALSE(emojiButtons.isEmpty());
    const QString emoji = emojiButtons.first()->property("text").toString();
    QMetaObject::invokeMethod(emojiButtons.first(), "clicked");
    QCoreApplication::processEvents();
    EXPECT_EQ(caption->property("text").toString(),
              QStringLiteral("a") + emoji + QStringLiteral("b"));

    bool closed = false;
    QObject::connect(&files, &SendFileDialogController::closeRequested,
                     [&](bool sent) { closed = !sent; });
    files.escape();
    QCoreApplication::processEvents();
    EXPECT_FALSE(picker->isVisible());
    EXPECT_FALSE(closed);
    EXPECT_TRUE(dialog->property("visible").toBool());
    files.escape();
    QCoreApplication::processEvents();
    EXPECT_TRUE(closed);
    EXPECT_EQ(SendFileDialogController::openCount(), 0);
}

// The caption starts one line high and grows a line at a time up to four; a longer caption
// keeps the height of four lines and scrolls inside it.
TEST(SendFileDialogViewTest, TheCaptionGrowsFromOneToFourLinesThenScrolls) {
    L10n::instance().setLanguage(Language::english);
    QQmlEngine engine;
    prepareQmlEngine(engine);
    QQuickWindow window;
    window.resize(800, 800);
    window.show();
    SendFileDialogController files(SendFileDialogEnvironment{},
                                   {PickedFile::fromBytes("%PDF-1.4", QStringLiteral("b.pdf"),
                                                          QStringLiteral("application/pdf"))});
    QQmlComponent component(
        &engine, QUrl(QStringLiteral("qrc:/qt/qml/ZaviVari/qml/pages/SendFileDialog.qml")));
    ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
    std::unique_ptr<QObject> dialog(component.createWithInitialProperties(
        {{QStringLiteral("parent"), QVariant::fromValue<QObject *>(window.contentItem())},
         {QStringLiteral("files"), QVariant::fromValue<QObject *>(&files)}}));
    ASSERT_TRUE(dialog) << component.errorString().toStdString();
    QMetaObject::invokeMethod(dialog.get(), "open");
    ASSERT_TRUE(testing::processEventsUntil([&] { return dialog->property("opened").toBool(); }));
    auto *field = qobject_cast<QQuickItem *>(named(dialog.get(), "media_caption_field"));
    auto *view = qobject_cast<QQuickItem *>(named(dialog.get(), "media_caption_scroll"));
    ASSERT_TRUE(field && view);
    EXPECT_EQ(files.captionMaxLines(), 4);

    const auto heightFor = [&](int lines) {
        QStringList text;
        for (int i = 0; i < lines; ++i) {
            text.append(QStringLiteral("line ") + QString::number(i + 1));
        }
        field->setProperty("text", text.join(QLatin1Char('\n')));
        testing::processEventsUntil(
            [&] { return field->property("lineCount").toInt() == std::max(lines, 1); });
        QCoreApplication::processEvents();
        return view->height();
    };
    const qreal empty = heightFor(0);
    const qreal one = heightFor(1);
    const qreal two = heightFor(2);
    const qreal four = heightFor(4);
    EXPECT_GT(one, 0);
    EXPECT_DOUBLE_EQ(empty, one);
    const qreal line = two - one;
    EXPECT_GT(line, 0);
    EXPECT_NEAR(four, one + 3 * line, 1.0);
    // All four lines are shown: nothing to scroll.
    EXPECT_LE(field->property("contentHeight").toReal() + field->property("topPadding").toReal() +
                  field->property("bottomPadding").toReal(),
              four + 1.0);

    const qreal seven = heightFor(7);
    EXPECT_DOUBLE_EQ(seven, four);
    EXPECT_EQ(field->property("lineCount").toInt(), 7);
    // The text is taller than the field shows: it scrolls.
    EXPECT_GT(field->height(), view->height());
    // And shrinks back with the text.
    EXPECT_DOUBLE_EQ(heightFor(1), one);

    // At most 255 characters.
    field->setProperty("text", QString(300, QLatin1Char('x')));
    QCoreApplication::processEvents();
    EXPECT_EQ(field->property("length").toInt(), files.captionMaxLength());
    EXPECT_EQ(files.captionMaxLength(), 255);
}

// One picture fills the grid's width, 1.25 times as wide as high; two or more are square
// tiles two a row, 4 apart; other files are rows under the grid with their sizes.
TEST(SendFileDialogViewTest, PicturesAreTilesAndOtherFilesRows) {
    L10n::instance().setLanguage(Language::english);
    QQmlEngine engine;
    prepareQmlEngine(engine);
    QQuickWindow window;
    window.resize(800, 800);
    window.show();
    const QByteArray png = testing::encodedImage(testing::gradientImage(40, 30));
    struct Case {
        const char *name;
        int pictures;
        bool pdf;
    };
    for (const Case &c :
         {Case{"one picture and a PDF", 1, true}, Case{"three pictures", 3, false}}) {
        SCOPED_TRACE(c.name);
        QList<PickedFile> picked;
        for (int i = 0; i < c.pictures; ++i) {
            picked.append(PickedFile::fromBytes(png, QStringLiteral("p%1.png").arg(i),
                                                QStringLiteral("image/png")));
        }
        if (c.pdf) {
            picked.append(PickedFile::fromBytes("%PDF-1.4 body", QStringLiteral("doc.pdf"),
                                                QStringLiteral("application/pdf")));
        }
        SendFileDialogController files(SendFileDialogEnvironment{}, picked);
        EXPECT_EQ(files.mediaCount(), c.pictures);
        QQmlComponent component(
            &engine, QUrl(QStringLiteral("qrc:/qt/qml/ZaviVari/qml/pages/SendFileDialog.qml")));
        ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
        std::unique_ptr<QObject> dialog(component.createWithInitialProperties(
            {{QStringLiteral("parent"), QVariant::fromValue<QObject *>(window.contentItem())},
             {QStringLiteral("files"), QVariant::fromValue<QObject *>(&files)}}));
        ASSERT_TRUE(dialog) << component.errorString().toStdString();
        QMetaObject::invokeMethod(dialog.get(), "open");
        auto *grid = qobject_cast<QQuickItem *>(named(dialog.get(), "send_file_media_grid"));
        ASSERT_TRUE(grid);
        ASSERT_TRUE(testing::processEventsUntil([&] {
            QQuickItem *last = findItem(grid, QStringLiteral("media_tile_%1").arg(c.pictures - 1));
            return dialog->property("opened").toBool() && grid->width() > 300 && last &&
                   last->width() > 0 && (c.pictures < 3 || last->y() > 0);
        }));
        const qreal width = grid->width();
        for (int i = 0; i < c.pictures; ++i) {
            QQuickItem *tile = findItem(grid, QStringLiteral("media_tile_%1").arg(i));
            ASSERT_TRUE(tile);
            if (c.pictures == 1) {
                EXPECT_DOUBLE_EQ(tile->width(), width);
                EXPECT_DOUBLE_EQ(tile->height(), width / 1.25);
            } else {
                EXPECT_DOUBLE_EQ(tile->width(), (width - 4) / 2);
                EXPECT_DOUBLE_EQ(tile->height(), tile->width());
                EXPECT_DOUBLE_EQ(tile->x(), i % 2 == 0 ? 0 : tile->width() + 4);
                EXPECT_DOUBLE_EQ(tile->y(), (i / 2) * (tile->height() + 4));
            }
        }
        // The PDF's row, with its delete key after the pictures' and its size.
        QList<QString> texts;
        std::function<void(QQuickItem *)> collect = [&](QQuickItem *item) {
            if (!item->isVisible()) {
                return;
            }
            if (item->inherits("QQuickText")) {
                texts.append(item->property("text").toString());
            }
            for (QQuickItem *child : item->childItems()) {
                collect(child);
            }
        };
        collect(qobject_cast<QQuickItem *>(named(dialog.get(), "send_file_list")));
        EXPECT_EQ(texts.contains(QStringLiteral("doc.pdf")), c.pdf);
        EXPECT_EQ(texts.contains(QStringLiteral("13 Bytes")), c.pdf);
        EXPECT_FALSE(texts.contains(QStringLiteral("p0.png"))) << "pictures show no name";
        QQuickItem *removePdf =
            findItem(qobject_cast<QQuickItem *>(named(dialog.get(), "send_file_list")),
                     QStringLiteral("remove_file_%1").arg(c.pictures));
        EXPECT_EQ(removePdf && removePdf->isVisible(), c.pdf);
        files.cancel();
    }
}

// Escape as the window system delivers it, shortcuts first.
void pressEscape(QWindow &window) {
    const QString text(QChar(0x1b));
    if (!qt_sendShortcutOverrideEvent(&window, 0, Qt::Key_Escape, Qt::NoModifier, text, false, 1)) {
        qt_handleKeyEvent(&window, QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, text, false,
                          1);
    }
    qt_handleKeyEvent(&window, QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier, text, false, 1);
    QCoreApplication::processEvents();
}

// Escape closes the emoji picker first and then the dialog, wherever the focus is in it; a
// picture's tile has the edit button, which opens the editor over the dialog.
TEST(SendFileDialogViewTest, EscapeClosesTheDialogFromAnywhereInIt) {
    L10n::instance().setLanguage(Language::english);
    QQmlEngine engine;
    prepareQmlEngine(engine);
    QQuickWindow window;
    window.resize(800, 800);
    window.show();
    window.requestActivate();
    ASSERT_TRUE(
        testing::processEventsUntil([&] { return QGuiApplication::focusWindow() == &window; }));
    const QByteArray png = testing::encodedImage(testing::gradientImage(40, 30));
    struct Case {
        const char *name;
        const char *focused;
    };
    for (const Case &c :
         {Case{"the caption", "media_caption_field"}, Case{"the more button", "send_file_more"},
          Case{"the edit button", "edit_file_0"}}) {
        SCOPED_TRACE(c.name);
        SendFileDialogController files(
            SendFileDialogEnvironment{},
            {PickedFile::fromBytes(png, QStringLiteral("p.png"), QStringLiteral("image/png")),
             PickedFile::fromBytes("%PDF-1.4", QStringLiteral("b.pdf"),
                                   QStringLiteral("application/pdf"))});
        QQmlComponent component(
            &engine, QUrl(QStringLiteral("qrc:/qt/qml/ZaviVari/qml/pages/SendFileDialog.qml")));
        ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
        std::unique_ptr<QObject> dialog(component.createWithInitialProperties(
            {{QStringLiteral("parent"), QVariant::fromValue<QObject *>(window.contentItem())},
             {QStringLiteral("files"), QVariant::fromValue<QObject *>(&files)}}));
        ASSERT_TRUE(dialog) << component.errorString().toStdString();
        QMetaObject::invokeMethod(dialog.get(), "open");
        ASSERT_TRUE(
            testing::processEventsUntil([&] { return dialog->property("opened").toBool(); }));
        auto *focused = qobject_cast<QQuickItem *>(named(dialog.get(), c.focused));
        if (!focused) {
            focused = findItem(qobject_cast<QQuickItem *>(named(dialog.get(), "send_file_list")),
                               QString::fromLatin1(c.focused));
        }
        ASSERT_TRUE(focused);
        focused->forceActiveFocus();
        ASSERT_TRUE(testing::processEventsUntil([&] { return focused->hasActiveFocus(); }));
        bool cancelled = false;
        QObject::connect(&files, &SendFileDialogController::closeRequested,
                         [&](bool sent) { cancelled = !sent; });
        files.toggleEmojiPicker();
        pressEscape(window);
        EXPECT_FALSE(files.emojiPickerOpen());
        EXPECT_FALSE(cancelled);
        pressEscape(window);
        EXPECT_TRUE(cancelled);
        EXPECT_TRUE(
            testing::processEventsUntil([&] { return !dialog->property("visible").toBool(); }));
    }

    // Only the picture has an edit button; it opens the editor, which takes Escape itself.
    SendFileDialogController files(
        SendFileDialogEnvironment{},
        {PickedFile::fromBytes(png, QStringLiteral("p.png"), QStringLiteral("image/png")),
         PickedFile::fromBytes("%PDF-1.4", QStringLiteral("b.pdf"),
                               QStringLiteral("application/pdf"))});
    QQmlComponent component(
        &engine, QUrl(QStringLiteral("qrc:/qt/qml/ZaviVari/qml/pages/SendFileDialog.qml")));
    ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
    std::unique_ptr<QObject> dialog(component.createWithInitialProperties(
        {{QStringLiteral("parent"), QVariant::fromValue<QObject *>(window.contentItem())},
         {QStringLiteral("files"), QVariant::fromValue<QObject *>(&files)}}));
    ASSERT_TRUE(dialog);
    QMetaObject::invokeMethod(dialog.get(), "open");
    ASSERT_TRUE(testing::processEventsUntil([&] { return dialog->property("opened").toBool(); }));
    auto *list = qobject_cast<QQuickItem *>(named(dialog.get(), "send_file_list"));
    QQuickItem *edit = nullptr;
    ASSERT_TRUE(testing::processEventsUntil([&] {
        edit = findItem(list, QStringLiteral("edit_file_0"));
        return edit != nullptr;
    }));
    EXPECT_FALSE(findItem(list, QStringLiteral("edit_file_1"))) << "a PDF has no edit button";
    QPointer<ImageEditorController> editor;
    QObject::connect(&files, &SendFileDialogController::imageEditorOpened,
                     [&](ImageEditorController *e) { editor = e; });
    QMetaObject::invokeMethod(edit, "clicked");
    ASSERT_TRUE(testing::processEventsUntil([&] { return editor && editor->decoded(); }));
    QObject *page = nullptr;
    ASSERT_TRUE(testing::processEventsUntil([&] {
        page = window.contentItem()->findChild<QObject *>(QStringLiteral("image_editor_page"));
        return page && page->property("opened").toBool();
    }));
    auto *canvas = page->findChild<QQuickItem *>(QStringLiteral("image_editor_canvas"));
    ASSERT_TRUE(canvas);
    EXPECT_TRUE(testing::processEventsUntil(
        [&] { return canvas->property("imageRect").toRectF().width() > 0; }));
    bool cancelled = false;
    QObject::connect(&files, &SendFileDialogController::closeRequested,
                     [&](bool sent) { cancelled = !sent; });
    pressEscape(window);
    EXPECT_TRUE(testing::processEventsUntil([&] { return !editor; })) << "the editor left";
    EXPECT_FALSE(cancelled) << "the dialog stays";
    EXPECT_EQ(files.pickedFiles().first().name, QStringLiteral("p.png"));
    EXPECT_TRUE(dialog->property("visible").toBool());
    files.cancel();
}

} // namespace
} // namespace zv
