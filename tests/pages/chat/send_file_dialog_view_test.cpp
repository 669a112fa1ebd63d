#include "app/qml_views.h"
#include "pages/chat/send_file_dialog.h"
#include "services/l10n.h"
#include "support/coro.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <gtest/gtest.h>
#include <memory>

namespace zv {
namespace {

QObject *named(QObject *root, const char *name) {
    return root->findChild<QObject *>(QString::fromLatin1(name));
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

} // namespace
} // namespace zv
