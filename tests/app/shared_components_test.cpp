/*
 * Builds QML components by name from the app's resources and checks the sizes, enabled state,
 * accessible names and selection of the resulting items, and where a page swipe may start. make()
 * loads them through the fixture's one engine and hands each the colours of the same settings
 * object; the tests then read properties or look up children by object name. The banner test needs
 * no QML: a fake escrow service holds the state, set() changes it and calls the banner's listener,
 * and the test compares visible() and the number of visibleChanged signals after each step.
 */
#include "app/app_settings_builder.h"
#include "app/avatar.h"
#include "app/key_restore_banner_state.h"
#include "app/no_page_swipe.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>

#include <gtest/gtest.h>
#include <memory>

namespace zv {
namespace {

// The app's shared page components, built as the pages build them.
class SharedComponentsTest : public ::testing::Test {
protected:
    // Returns null after recording a failure, so callers have to check the pointer before use. The
    // caller owns the item; the component is needed only while creating it and goes at the end of
    // the call.
    std::unique_ptr<QQuickItem> make(const QString &name, QVariantMap properties = {}) {
        const QUrl url(QStringLiteral("qrc:/qt/qml/ZaviVari/qml/components/") + name +
                       QStringLiteral(".qml"));
        QQmlComponent component(&engine, url);
        if (!component.isReady()) {
            ADD_FAILURE() << component.errorString().toStdString();
            return nullptr;
        }
        // Inserted last, so it replaces any colours a caller may have passed.
        properties.insert(QStringLiteral("colors"), settings.property("colors"));
        QObject *object = component.createWithInitialProperties(properties);
        EXPECT_TRUE(object) << component.errorString().toStdString();
        return std::unique_ptr<QQuickItem>(qobject_cast<QQuickItem *>(object));
    }

    // Declared first, hence destroyed last of these members; the items are locals of the test
    // bodies and go earlier still.
    QQmlEngine engine;
    AppSettingsBuilder settings{nullptr};
    Avatar avatar;
};

TEST_F(SharedComponentsTest, SizesFollowTextScaleAndAvatarSize) {
    struct BarCase {
        double textScale;
        double height;
    };
    // Doubling the text scale adds 8 to the bar's height, it does not double it.
    for (const BarCase c : {BarCase{1.0, 56}, BarCase{2.0, 64}}) {
        SCOPED_TRACE(c.textScale);
        auto scaffold =
            make(QStringLiteral("InfoPageScaffold"), {{QStringLiteral("textScale"), c.textScale},
                                                      {QStringLiteral("width"), 1000.0},
                                                      {QStringLiteral("height"), 600.0}});
        ASSERT_TRUE(scaffold);
        EXPECT_EQ(scaffold->property("barHeight").toDouble(), c.height);
        // The bar is at most 680 wide and centred.
        auto *bar = scaffold->findChild<QQuickItem *>(QStringLiteral("info_page_bar"));
        ASSERT_TRUE(bar);
        EXPECT_EQ(bar->width(), 680);
        // (1000 - 680) / 2 leaves 160 on either side.
        EXPECT_EQ(bar->x(), 160);
    }

    struct BadgeCase {
        double size;
        double badge;
    };
    // The badge grows more slowly than the avatar: 28 of 80 is 35 %, 36 of 120 is 30 %.
    for (const BadgeCase c : {BadgeCase{80, 28}, BadgeCase{120, 36}}) {
        SCOPED_TRACE(c.size);
        auto profile = make(QStringLiteral("ProfileAvatar"),
                            {{QStringLiteral("strings"), settings.property("strings")},
                             {QStringLiteral("helper"), QVariant::fromValue<QObject *>(&avatar)},
                             {QStringLiteral("name"), QStringLiteral("Somchai")},
                             {QStringLiteral("size"), c.size},
                             {QStringLiteral("editable"), true}});
        ASSERT_TRUE(profile);
        auto *badge = profile->findChild<QQuickItem *>(QStringLiteral("chat_avatar_camera"));
        ASSERT_TRUE(badge);
        EXPECT_EQ(badge->width(), c.badge);
        EXPECT_TRUE(badge->isVisible());
    }
}

TEST_F(SharedComponentsTest, ButtonsWithoutActionsAreOffAndNamesComeFromLabelThenTooltip) {
    auto faded = make(QStringLiteral("InfoActionButton"), {{QStringLiteral("label"), "More"}});
    ASSERT_TRUE(faded);
    EXPECT_FALSE(faded->isEnabled());
    EXPECT_DOUBLE_EQ(faded->opacity(), 0.4);

    struct Case {
        const char *name;
        QString label;
        QString tooltip;
        QString accessibleName;
    };
    const Case cases[] = {{"neither", "", "", ""},
                          {"tooltip only", "", "Close", "Close"},
                          {"both", "New message", "Start a chat", "New message"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto button =
            make(QStringLiteral("BarIconButton"),
                 {{QStringLiteral("label"), c.label}, {QStringLiteral("tooltip"), c.tooltip}});
        ASSERT_TRUE(button);
        EXPECT_EQ(button->property("accessibleName").toString(), c.accessibleName);
        EXPECT_EQ(button->property("hasLabel").toBool(), !c.label.isEmpty());
        EXPECT_EQ(button->implicitHeight(), 44);
        // With a label the width depends on the text, so only the bare button is held to a fixed
        // one.
        if (c.label.isEmpty()) {
            EXPECT_EQ(button->implicitWidth(), 44);
        }
    }
}

TEST_F(SharedComponentsTest, TheTabBarUnderlinesOnlyAKnownSelection) {
    const QVariantList items{QVariantMap{{"value", "all"}, {"label", "All"}},
                             QVariantMap{{"value", "unread"}, {"label", "Unread"}}};
    // The second item has index 1; a value that is not among the items gives -1 and hides the
    // underline.
    for (const char *selected : {"unread", "archived"}) {
        SCOPED_TRACE(selected);
        auto bar = make(QStringLiteral("SegmentTabBar"),
                        {{QStringLiteral("items"), items},
                         {QStringLiteral("selectedValue"), QString::fromLatin1(selected)},
                         {QStringLiteral("animationsDisabled"), true},
                         {QStringLiteral("width"), 400.0}});
        ASSERT_TRUE(bar);
        auto *underline = bar->findChild<QQuickItem *>(QStringLiteral("segment_tab_underline"));
        ASSERT_TRUE(underline);
        const bool known = QLatin1String(selected) == QLatin1String("unread");
        EXPECT_EQ(bar->property("selectedIndex").toInt(), known ? 1 : -1);
        EXPECT_EQ(underline->isVisible(), known);
    }
}

TEST_F(SharedComponentsTest, PageSwipesDoNotStartInsideANoSwipeRegion) {
    auto region = make(QStringLiteral("NoPageSwipeRegion"));
    ASSERT_TRUE(region);
    // Declared after region and thus destroyed before it: a child on the stack must go first, or
    // its parent would try to delete it.
    QQuickItem inside(region.get());
    QQuickItem outside;
    EXPECT_FALSE(pageSwipeMayStartAt(&inside));
    EXPECT_FALSE(pageSwipeMayStartAt(region.get()));
    EXPECT_TRUE(pageSwipeMayStartAt(&outside));

    // Nor on a view that scrolls sideways.
    QQmlComponent flickable(&engine);
    // Content 300 wide in a view of 100 leaves 200 to scroll sideways.
    flickable.setData("import QtQuick\nFlickable { width: 100; height: 50; contentWidth: 300 }",
                      QUrl());
    std::unique_ptr<QQuickItem> wide(qobject_cast<QQuickItem *>(flickable.create()));
    ASSERT_TRUE(wide);
    QQuickItem onWide(wide.get());
    EXPECT_FALSE(pageSwipeMayStartAt(&onWide));
}

// The key-escrow service as the banner sees it.
class FakeEscrow : public KeyEscrowProgress {
public:
    bool needsUnlock() const override { return unlock; }
    KeyEscrowRestoreState restoreState() const override { return state; }
    // Holds one listener; a later call would replace it. The subscription's callback captures
    // this, so the fake has to outlive the subscriber.
    Subscription listen(std::function<void()> onChange) override {
        listener = std::move(onChange);
        return Subscription([this] { listener = nullptr; });
    }
    // Both fields are set before the listener runs, so it sees a matching pair. It is called even
    // if nothing changed, which lets the test check that the banner does not pass such repeats on
    // as visibleChanged.
    void set(bool needsUnlock, KeyEscrowRestoreState restore) {
        unlock = needsUnlock;
        state = restore;
        if (listener) {
            listener();
        }
    }

    bool unlock = false;
    KeyEscrowRestoreState state = KeyEscrowRestoreState::idle;
    std::function<void()> listener;
};

TEST(KeyRestoreBannerStateTest, ShowsWhileOldKeysAreUnlockedOrRestored) {
    using S = KeyEscrowRestoreState;
    struct Case {
        bool needsUnlock;
        KeyEscrowRestoreState state;
        bool visible;
    };
    // The order matters, as the cases run on one banner: it appears at the second, stays through
    // waiting and restoring and goes at restored, so visibleChanged comes twice in all.
    const Case cases[] = {{false, S::idle, false},     {true, S::idle, true},
                          {false, S::waiting, true},   {false, S::restoring, true},
                          {false, S::restored, false}, {false, S::declined, false},
                          {false, S::failed, false}};
    FakeEscrow escrow;
    KeyRestoreBannerState banner(&escrow);
    int changes = 0;
    QObject::connect(&banner, &KeyRestoreBannerState::visibleChanged, [&] { ++changes; });
    bool last = banner.visible();
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.state));
        const int before = changes;
        escrow.set(c.needsUnlock, c.state);
        EXPECT_EQ(banner.visible(), c.visible);
        EXPECT_EQ(changes - before, c.visible != last ? 1 : 0);
        last = c.visible;
    }
    // A banner without an escrow service is allowed and stays hidden.
    EXPECT_FALSE(KeyRestoreBannerState(nullptr).visible());
}

} // namespace
} // namespace zv
