#include "app/inline_visibility.h"
#include "app/qml_views.h"
#include "support/coro.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <gtest/gtest.h>

namespace zv {
namespace {

using testing::processEventsUntil;

// A list of 200 px rows in a 400 px window; the watcher sits on the third row (400 ... 600).
const QByteArray listView = R"(
import QtQuick
import ZaviVari
Flickable {
    width: 300
    height: 400
    contentHeight: 2000
    Column {
        Repeater {
            model: 10
            Item {
                width: 300
                height: 200
                InlineVisibility {
                    objectName: "watch" + index
                    anchors.fill: parent
                }
            }
        }
    }
}
)";

TEST(InlineVisibilityTest, ARowCountsAsShownWhileHalfOfItIsInTheList) {
    QQmlEngine engine;
    prepareQmlEngine(engine);
    QQmlComponent component(&engine);
    component.setData(listView, QUrl(QStringLiteral("qrc:/inline_visibility_test.qml")));
    std::unique_ptr<QObject> root(component.create());
    ASSERT_TRUE(root) << component.errorString().toStdString();
    auto *list = qobject_cast<QQuickItem *>(root.get());
    QQuickWindow window;
    window.resize(300, 400);
    list->setParentItem(window.contentItem());
    window.show();
    // The rows' watchers, through the item tree (the repeater's rows have no QObject parent).
    const std::function<InlineVisibility *(QQuickItem *, const QString &)> find =
        [&](QQuickItem *item, const QString &name) -> InlineVisibility * {
        if (item->objectName() == name) {
            return qobject_cast<InlineVisibility *>(item);
        }
        for (QQuickItem *child : item->childItems()) {
            if (InlineVisibility *found = find(child, name)) {
                return found;
            }
        }
        return nullptr;
    };
    InlineVisibility *first = find(list, QStringLiteral("watch0"));
    InlineVisibility *third = find(list, QStringLiteral("watch2"));
    ASSERT_TRUE(first && third);
    ASSERT_TRUE(processEventsUntil([&] { return first->halfShown(); }));
    EXPECT_FALSE(third->halfShown());

    // The third row's top half comes in: exactly half is enough.
    list->setProperty("contentY", 100);
    ASSERT_TRUE(processEventsUntil([&] { return third->halfShown(); }));
    EXPECT_TRUE(first->halfShown()); // its lower half is still in the list

    list->setProperty("contentY", 101);
    ASSERT_TRUE(processEventsUntil([&] { return !first->halfShown(); }));
    EXPECT_TRUE(third->halfShown());
    EXPECT_TRUE(first->overlapping()) << "99 px of it are still in the list";

    // Out of the list by one pixel it overlaps no more; one pixel in, it does.
    list->setProperty("contentY", 200);
    ASSERT_TRUE(processEventsUntil([&] { return !first->overlapping(); }));
    list->setProperty("contentY", 199);
    ASSERT_TRUE(processEventsUntil([&] { return first->overlapping(); }));
    EXPECT_FALSE(first->halfShown());

    // A window too short for half the row leaves it out.
    list->setProperty("contentY", 400);
    window.resize(300, 90);
    list->setHeight(90);
    ASSERT_TRUE(processEventsUntil([&] { return !third->halfShown(); }));
    window.resize(300, 400);
    list->setHeight(400);
    ASSERT_TRUE(processEventsUntil([&] { return third->halfShown(); }));

    // A hidden window shows nothing; shown again, the row is back.
    window.hide();
    ASSERT_TRUE(processEventsUntil([&] { return !third->halfShown(); }));
    window.show();
    ASSERT_TRUE(processEventsUntil([&] { return third->halfShown(); }));

    // Hidden, it is not shown at all.
    list->setVisible(false);
    ASSERT_TRUE(processEventsUntil([&] { return !third->halfShown(); }));
    EXPECT_FALSE(third->overlapping());
}

} // namespace
} // namespace zv
