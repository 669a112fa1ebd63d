/*
 * Checks how a display name becomes initials and a pair of colours, and how the QML avatar applies
 * its shape. The first two tests call the C++ functions directly and need no engine. The last one
 * builds a view from text, gives it a helper object as an initial property and finds the items by
 * object name, so renaming those objects in the QML breaks it.
 */
#include "app/avatar.h"
#include "app/qml_views.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>

#include <gtest/gtest.h>
#include <memory>

namespace zv {
namespace {

// The table fixes the rule: the first and the last word give the initials, so "alpha beta gamma"
// gives "AG". Emoji are dropped unless nothing else is left, and a Thai name gives one consonant,
// past a vowel written before it.
TEST(AvatarTest, InitialsOfNames) {
    struct Case {
        const char *name;
        std::optional<QString> displayName;
        QString initials;
    };
    const Case cases[] = {
        {"missing", std::nullopt, "@"},
        {"empty", QString(), "@"},
        {"spaces", QStringLiteral("   "), "@"},
        {"one word", QStringLiteral("alpha"), "A"},
        {"two words", QStringLiteral("alpha beta"), "AB"},
        {"three words", QStringLiteral("alpha beta gamma"), "AG"},
        {"emoji removed", QStringLiteral("😀 beta"), "B"},
        {"only emoji", QStringLiteral("😀😀"), "😀"},
        {"punctuation", QStringLiteral("(dr.) jane-doe"), "DJ"},
        {"Thai consonant first", QStringLiteral("สมชาย"), "ส"},
        {"Thai leading vowel", QStringLiteral("เกียรติ"), "ก"},
        {"Thai leading vowel ไ", QStringLiteral("ไพโรจน์ ศรี"), "พ"},
        {"Thai two words", QStringLiteral("สมชาย ใจดี"), "ส"},
        {"Thai with a mark on the consonant", QStringLiteral("ปิยะ"), "ป"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Avatar::initialsOf(c.displayName), c.initials);
    }
}

TEST(AvatarTest, NameColoursFollowTheNameHash) {
    // With nothing to mix in, the hash stays at its start value.
    EXPECT_EQ(avatarNameHash(QString()), 0x811c9dc5u);
    const auto emptyPair = avatarColorsFor(std::nullopt);
    EXPECT_EQ(emptyPair.first, QColor(QStringLiteral("#82B1FF")));
    EXPECT_EQ(emptyPair.second, QColor(QStringLiteral("#665FFF")));
    // Spaces alone count as no name, so they must give the same pair as a missing one.
    EXPECT_EQ(avatarColorsFor(QStringLiteral("   ")), emptyPair);
    // "a": (0x811c9dc5 ^ 0x61) * 16777619 mod 2^32 = 0xe40c292c; % 7 = 5.
    EXPECT_EQ(avatarNameHash(QStringLiteral("a")), 0xe40c292cu);
    // The name is trimmed before it is hashed: this is the hash of "a", not of four characters.
    EXPECT_EQ(avatarColorsFor(QStringLiteral("  a ")).first, QColor(QStringLiteral("#72D5FD")));
    // A surrogate pair counts as one code point.
    const char32_t emoji = 0x1F600;
    // Unsigned 32-bit arithmetic wraps, which is the mod 2^32 above. Hashing the two UTF-16 halves
    // would take two rounds and give another value.
    quint32 expected = (0x811c9dc5u ^ quint32(emoji)) * 16777619u;
    EXPECT_EQ(avatarNameHash(QString::fromUcs4(&emoji, 1)), expected);
}

// Avatars of both shapes, with a picture.
const char *const shapesView = R"(
import QtQuick
import ZaviVari

Item {
    id: root
    required property AvatarHelper avatarHelper
    Avatar {
        objectName: "circle"
        helper: root.avatarHelper
        name: "alpha"
        uri: "mxc://localhost/abc"
        size: 48
    }
    Avatar {
        objectName: "roundedSquare"
        helper: root.avatarHelper
        name: "alpha"
        uri: "mxc://localhost/abc"
        size: 48
        shape: "roundedSquare"
    }
}
)";

// The face and the picture follow the shape; the default is the circle.
TEST(AvatarTest, TheShapeCutsTheFaceAndThePicture) {
    QQmlEngine engine;
    prepareQmlEngine(engine);
    // Declared before the root, so that it outlives the view that uses it.
    Avatar helper;
    QQmlComponent component(&engine);
    component.setData(shapesView, QUrl(QStringLiteral("qrc:/avatar_shapes_test.qml")));
    std::unique_ptr<QObject> root(component.createWithInitialProperties(
        {{QStringLiteral("avatarHelper"), QVariant::fromValue(&helper)}}));
    ASSERT_TRUE(root) << component.errorString().toStdString();
    struct Case {
        const char *avatar;
        qreal radius;
        const char *shapeInSource;
    };
    // Both avatars are 48 wide: the circle's radius is 48 / 2 = 24, the rounded square's 48 / 4 =
    // 12.
    const Case cases[] = {
        {"circle", 24, "&shape=circle"},
        {"roundedSquare", 12, "&shape=rounded"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.avatar);
        auto *avatar = root->findChild<QQuickItem *>(QString::fromLatin1(c.avatar));
        ASSERT_TRUE(avatar);
        auto *face = avatar->findChild<QQuickItem *>(QStringLiteral("avatar_face"));
        auto *picture = avatar->findChild<QQuickItem *>(QStringLiteral("avatar_picture"));
        ASSERT_TRUE(face);
        ASSERT_TRUE(picture);
        EXPECT_EQ(face->property("radius").toReal(), c.radius);
        const QString source = picture->property("source").toUrl().toString();
        EXPECT_TRUE(source.startsWith(QStringLiteral("image://mxc/localhost/abc?")))
            << source.toStdString();
        EXPECT_TRUE(source.endsWith(QString::fromLatin1(c.shapeInSource))) << source.toStdString();
    }
}

} // namespace
} // namespace zv
