#include "app/qml_views.h"
#include "support/compiled_views.h"

#include <QFile>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <memory>
#include <utility>

namespace zv {
namespace {

// The view of this text, made in a prepared engine; null, with the failure reported, when
// it does not build.
std::unique_ptr<QObject> makeView(QQmlEngine &engine, const char *text) {
    prepareQmlEngine(engine);
    QQmlComponent component(&engine);
    component.setData(text, QUrl(QStringLiteral("qrc:/bound_loader_test_view.qml")));
    std::unique_ptr<QObject> root(component.create());
    if (!root) {
        ADD_FAILURE() << component.errorString().toStdString();
    }
    return root;
}

// A view of bound components (as every view of the app is) whose loader follows a choice.
const char *const view = R"(
pragma ComponentBehavior: Bound
import QtQuick
import ZaviVari

Item {
    id: root
    property bool wide: true
    property bool shown: true
    property string text: "one"
    readonly property Item loaded: loader.item
    BoundLoader {
        id: loader
        objectName: "loader"
        active: root.shown
        sourceComponent: root.wide ? wideText : narrowText
    }
    Component {
        id: wideText
        Item { objectName: "wide"; property string text: root.text; implicitWidth: 120; implicitHeight: 30 }
    }
    Component {
        id: narrowText
        Item { objectName: "narrow"; property string text: root.text; implicitWidth: 60; implicitHeight: 20 }
    }
}
)";

// The loader makes its item from a component bound to the view, in the view's context (so
// the item follows the view's ids), takes the item's implicit size, and swaps or drops the
// item as the view's choice changes.
TEST(BoundLoaderTest, MakesTheChosenBoundComponentAndFollowsTheChoice) {
    QQmlEngine engine;
    QStringList warnings;
    QObject::connect(&engine, &QQmlEngine::warnings, [&](const QList<QQmlError> &errors) {
        for (const QQmlError &error : errors) {
            warnings.append(error.toString());
        }
    });
    const std::unique_ptr<QObject> root = makeView(engine, view);
    ASSERT_TRUE(root);
    auto *loader = root->findChild<QQuickItem *>(QStringLiteral("loader"));
    ASSERT_TRUE(loader);

    const auto loaded = [&] { return root->property("loaded").value<QQuickItem *>(); };
    ASSERT_TRUE(loaded());
    EXPECT_EQ(loaded()->objectName(), QStringLiteral("wide"));
    EXPECT_EQ(loaded()->parentItem(), loader);
    EXPECT_EQ(loaded()->property("text").toString(), QStringLiteral("one"));
    EXPECT_EQ(loader->implicitWidth(), 120);
    EXPECT_EQ(loader->implicitHeight(), 30);

    root->setProperty("text", QStringLiteral("two"));
    EXPECT_EQ(loaded()->property("text").toString(), QStringLiteral("two"));

    root->setProperty("wide", false);
    ASSERT_TRUE(loaded());
    EXPECT_EQ(loaded()->objectName(), QStringLiteral("narrow"));
    EXPECT_EQ(loader->implicitWidth(), 60);

    root->setProperty("shown", false);
    EXPECT_FALSE(loaded());
    EXPECT_EQ(loader->implicitHeight(), 0);
    root->setProperty("shown", true);
    ASSERT_TRUE(loaded());
    EXPECT_EQ(loaded()->property("text").toString(), QStringLiteral("two"));

    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char('\n')).toStdString();
}

// A loader of a set size, whose item fills it and chooses by its width.
const char *const filledView = R"(
pragma ComponentBehavior: Bound
import QtQuick
import ZaviVari

Item {
    id: root
    width: 900
    height: 600
    property list<real> widthsSeen
    BoundLoader {
        objectName: "loader"
        anchors.fill: parent
        sourceComponent: Item {
            id: filling
            objectName: "filling"
            anchors.fill: parent
            // Notes every width it is laid out at.
            readonly property bool wide: {
                root.widthsSeen.push(width)
                return width > 840
            }
        }
    }
}
)";

// As Loader does, the loader gives an item that fills it its size before the item's bindings
// run: the item is laid out wide from the start rather than first at no width.
TEST(BoundLoaderTest, AnItemThatFillsTheLoaderHasItsSizeFromTheStart) {
    QQmlEngine engine;
    const std::unique_ptr<QObject> root = makeView(engine, filledView);
    ASSERT_TRUE(root);
    auto *filling = root->findChild<QQuickItem *>(QStringLiteral("filling"));
    ASSERT_TRUE(filling);

    EXPECT_EQ(filling->width(), 900);
    EXPECT_EQ(filling->height(), 600);
    EXPECT_EQ(root->property("widthsSeen").value<QList<qreal>>(), QList<qreal>{900});
}

// A loader of a set size whose item binds its own width.
const char *const boundWidthView = R"(
pragma ComponentBehavior: Bound
import QtQuick
import ZaviVari

Item {
    id: root
    width: 900
    height: 600
    BoundLoader {
        anchors.fill: parent
        sourceComponent: Item {
            objectName: "half"
            width: root.width / 2
        }
    }
}
)";

// The loader keeps an item of no size at its own size, but an item that binds its width keeps
// its binding as the loader is resized.
TEST(BoundLoaderTest, AnItemThatBindsItsOwnWidthKeepsItsBinding) {
    QQmlEngine engine;
    const std::unique_ptr<QObject> root = makeView(engine, boundWidthView);
    ASSERT_TRUE(root);
    auto *half = root->findChild<QQuickItem *>(QStringLiteral("half"));
    ASSERT_TRUE(half);
    EXPECT_EQ(half->width(), 450);

    root->setProperty("width", 500);
    EXPECT_EQ(half->width(), 250);
    root->setProperty("width", 800);
    EXPECT_EQ(half->width(), 400);
}

// A view whose loader makes its item from a view file, with a required property.
const char *const sourceView = R"(
pragma ComponentBehavior: Bound
import QtQuick
import ZaviVari

Item {
    id: root
    width: 900
    height: 600
    property bool shown: false
    property string name: "one"
    readonly property Item loaded: loader.item
    BoundLoader {
        id: loader
        objectName: "loader"
        anchors.fill: parent
        active: root.shown
        source: "NamedPart.qml"
        properties: ({ name: root.name })
    }
}
)";

const char *const namedPart = R"(
import QtQuick

Item {
    objectName: "named_part"
    required property string name
}
)";

// A view file is compiled only when the loader is first active; the item gets its required
// property from `properties`, follows their changes and the loader's size, and goes when the
// loader is inactive.
TEST(BoundLoaderTest, AViewFileIsCompiledWhenFirstLoadedWithItsProperties) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const auto &[name, text] :
         {std::pair{"Main.qml", sourceView}, {"NamedPart.qml", namedPart}}) {
        QFile file(dir.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    QQmlEngine engine;
    prepareQmlEngine(engine);
    testing::CompiledViews compiled(engine);
    QStringList warnings;
    QObject::connect(&engine, &QQmlEngine::warnings, [&](const QList<QQmlError> &errors) {
        for (const QQmlError &error : errors) {
            warnings.append(error.toString());
        }
    });
    QQmlComponent component(&engine, QUrl::fromLocalFile(dir.filePath(QStringLiteral("Main.qml"))));
    std::unique_ptr<QObject> root(component.create());
    ASSERT_TRUE(root) << component.errorString().toStdString();
    const auto loaded = [&] { return root->property("loaded").value<QQuickItem *>(); };
    EXPECT_FALSE(loaded());
    EXPECT_FALSE(compiled.compiled(QStringLiteral("NamedPart.qml")));

    root->setProperty("shown", true);
    ASSERT_TRUE(loaded());
    EXPECT_TRUE(compiled.compiled(QStringLiteral("NamedPart.qml")));
    EXPECT_EQ(loaded()->objectName(), QStringLiteral("named_part"));
    EXPECT_EQ(loaded()->property("name").toString(), QStringLiteral("one"));
    EXPECT_EQ(loaded()->width(), 900);

    root->setProperty("name", QStringLiteral("two"));
    EXPECT_EQ(loaded()->property("name").toString(), QStringLiteral("two"));
    root->setProperty("width", 500);
    EXPECT_EQ(loaded()->width(), 500);

    root->setProperty("shown", false);
    EXPECT_FALSE(loaded());
    root->setProperty("shown", true);
    ASSERT_TRUE(loaded());
    EXPECT_EQ(loaded()->property("name").toString(), QStringLiteral("two"));
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char('\n')).toStdString();
}

} // namespace
} // namespace zv
