#include "app/material_icons.h"
#include "app/qml_views.h"
#include "pages/chat/emoji_picker_controller.h"
#include "services/emoji_data.h"
#include "services/l10n.h"
#include "services/settings_store.h"
#include "support/coro.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <memory>

namespace zv {
namespace {

// The item of that name in the visual tree (list delegates have no QObject parent).
QQuickItem *findItem(QQuickItem *root, const QString &name) {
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

// The tool buttons of the category bar, in their order.
QList<QQuickItem *> categoryTabs(QQuickItem *view) {
    QList<QQuickItem *> tabs;
    for (int i = 0; i < emojiCategoryCount; ++i) {
        if (QQuickItem *tab = findItem(view, QStringLiteral("emoji_category_%1").arg(i))) {
            tabs.append(tab);
        }
    }
    return tabs;
}

// Each category tab shows its icon from the icon font, names the category in its tooltip and
// for screen readers, and marks the chosen category.
TEST(EmojiPickerViewTest, TheCategoryTabsShowIconsNamedByTheirCategory) {
    L10n::instance().setLanguage(Language::english);
    QTemporaryDir dir;
    std::unique_ptr<SettingsStore> store =
        testing::await(SettingsStore::open(dir.filePath(QStringLiteral("settings.json"))));
    EmojiPickerController picker(store.get(), QStringLiteral("@alice:localhost"));
    QQmlEngine engine;
    prepareQmlEngine(engine);
    QQuickWindow window;
    window.resize(900, 600);
    window.show();
    QQmlComponent component(
        &engine, QUrl(QStringLiteral("qrc:/qt/qml/ZaviVari/qml/components/EmojiPickerView.qml")));
    ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
    std::unique_ptr<QObject> object(component.createWithInitialProperties(
        {{QStringLiteral("parent"), QVariant::fromValue<QObject *>(window.contentItem())},
         {QStringLiteral("picker"), QVariant::fromValue<QObject *>(&picker)},
         {QStringLiteral("width"), 900},
         {QStringLiteral("height"), 600}}));
    auto *view = qobject_cast<QQuickItem *>(object.get());
    ASSERT_TRUE(view) << component.errorString().toStdString();
    ASSERT_TRUE(testing::processEventsUntil(
        [&] { return categoryTabs(view).size() == emojiCategoryCount; }));

    QSet<QString> glyphs;
    for (QQuickItem *tab : categoryTabs(view)) {
        const int category =
            tab->objectName().mid(QStringLiteral("emoji_category_").size()).toInt();
        SCOPED_TRACE(category);
        QQuickItem *icon = findItem(tab, QStringLiteral("emoji_category_icon"));
        ASSERT_TRUE(icon);
        const QString glyph = icon->property("text").toString();
        EXPECT_EQ(glyph, MaterialIcons::glyph(emojiCategoryIcon(EmojiCategory(category))));
        EXPECT_FALSE(glyph.isEmpty()) << "the icon font has the icon";
        glyphs.insert(glyph);
        const QString label = emojiCategoryLabel(EmojiCategory(category));
        EXPECT_EQ(tab->property("text").toString(), label);
        EXPECT_EQ(tab->property("checked").toBool(),
                  category == int(EmojiCategory::smileysAndPeople));
    }
    EXPECT_EQ(glyphs.size(), emojiCategoryCount) << "each category has an icon of its own";
}

} // namespace
} // namespace zv
