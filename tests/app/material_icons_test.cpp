/*
 * Checks icon names against the installed icon font. The first test gathers names into one map,
 * first by a text scan of the QML sources and then from the C++ functions that hand names to the
 * views, and looks each one up as code point, glyph and string. The map's value tells where a name
 * was found and serves only the failure message. The second test compares the lookup with the raw
 * code point table to settle when a style suffix is dropped. The glyph checks depend on
 * MaterialIcons::load() having succeeded first.
 */
#include "app/material_icons.h"
#include "app/startup_error_app.h"
#include "message_view/message_delivery.h"
#include "pages/chat/attach_menu.h"
#include "pages/chat_list/chat_list_rules.h"

#include <QDirIterator>
#include <QFile>
#include <QFont>
#include <QRawFont>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

namespace zv {
namespace {

// The icon names the views write down: the `name` of every AppIcon (all the texts of its
// binding, which may choose between several) and every `icon` property or record field.
QMap<QString, QString> iconNamesInViews() {
    QMap<QString, QString> names; // name -> file:line
    const QRegularExpression literal(QStringLiteral("\"([^\"]*)\""));
    const QRegularExpression iconField(QStringLiteral("\\bicon:\\s*\"([^\"]*)\""));
    // A line that begins like this starts another binding and so ends the name binding before it.
    // Continuation lines of a choice begin with a question mark or a colon, not a word, so they do
    // not match and their texts still count.
    const QRegularExpression property(QStringLiteral("^\\s*[A-Za-z_.]+\\s*:"));
    QDirIterator it(QStringLiteral(ZV_SOURCE_DIR "/src/qml"), {QStringLiteral("*.qml")},
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        const auto where = [&](qsizetype i) -> QString {
            return QFileInfo(path).fileName() + QLatin1Char(':') + QString::number(i + 1);
        };
        // The brace depth inside the AppIcon being read, or -1 outside one. If depth is 2 before
        // the opening line, this becomes 3; the closing brace takes depth back to 2, which is
        // below 3, and the state is reset.
        int iconDepth = -1;
        int depth = 0;
        bool inName = false;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QString &line = lines[i];
            for (auto m = iconField.globalMatch(line); m.hasNext();) {
                names.insert(m.next().captured(1), where(i));
            }
            if (line.contains(QLatin1String("AppIcon {"))) {
                iconDepth = depth + 1;
            }
            // depth still holds the value from before this line, so the line's own opening braces
            // are added to it.
            if (iconDepth >= 0 && depth + line.count(QLatin1Char('{')) >= iconDepth) {
                const QString trimmed = line.trimmed();
                if (trimmed.startsWith(QLatin1String("name:"))) {
                    inName = true;
                } else if (property.match(line).hasMatch() || trimmed.startsWith(u'}')) {
                    inName = false;
                }
                // The line that starts the binding is read as well, so a choice written on one
                // line yields both of its texts. Each quoted text in the expression is taken, even
                // one that is only compared with.
                if (inName) {
                    for (auto m = literal.globalMatch(line); m.hasNext();) {
                        names.insert(m.next().captured(1), where(i));
                    }
                }
            }
            depth += int(line.count(QLatin1Char('{'))) - int(line.count(QLatin1Char('}')));
            if (iconDepth >= 0 && depth < iconDepth) {
                iconDepth = -1;
                inName = false;
            }
        }
    }
    // An empty text stands for no icon. Its code point is 0, which would fail the lookup in the
    // test.
    names.remove(QString());
    return names;
}

bool fontHasGlyph(char32_t codepoint) {
    // Qt substitutes another font when a family is missing, so the answer is about the icon font
    // only once that font is loaded.
    const QRawFont font = QRawFont::fromFont(QFont(MaterialIcons::family()));
    return font.isValid() && font.supportsCharacter(codepoint);
}

// Every icon a view draws, whether its name is written in the view or handed over by the
// C++ side, is a glyph of the installed icon font.
TEST(MaterialIconsTest, EveryIconTheViewsNameIsAGlyphOfTheFont) {
    ASSERT_TRUE(MaterialIcons::load()) << "the package fonts-material-design-icons-iconfont";
    ASSERT_FALSE(MaterialIcons::family().isEmpty());

    QMap<QString, QString> names = iconNamesInViews();
    // The scan finds the views' icons at all.
    ASSERT_TRUE(names.contains(QStringLiteral("search")));
    ASSERT_TRUE(names.contains(QStringLiteral("push_pin_outlined")));
    ASSERT_TRUE(names.contains(QStringLiteral("arrow_upward")));
    ASSERT_TRUE(names.contains(QStringLiteral("refresh")));
    // An insert replaces the place stored for a name already found, so an icon used in both is
    // reported under the later source.
    for (const AttachMenuEntry &entry : attachMenuEntries(true, true)) {
        names.insert(entry.icon, QStringLiteral("attach menu"));
    }
    for (const ActiveFilter filter :
         {ActiveFilter::allChats, ActiveFilter::bridge, ActiveFilter::unread, ActiveFilter::groups,
          ActiveFilter::messages, ActiveFilter::tag}) {
        names.insert(folderIconName(filter), QStringLiteral("folder bar"));
    }
    for (const DeliveryIcon icon : {DeliveryIcon::clock, DeliveryIcon::oneTick,
                                    DeliveryIcon::twoTicks, DeliveryIcon::error}) {
        names.insert(deliveryIconName(icon), QStringLiteral("time badge"));
    }
    // This value has no icon, so it is checked apart and kept out of the map, where an empty name
    // would fail.
    EXPECT_EQ(deliveryIconName(DeliveryIcon::none), QString());
    for (const bool keyFailure : {false, true}) {
        const StartupErrorApp app(QStringLiteral("boom"), {}, {}, keyFailure, QLocale::c());
        names.insert(app.icon(), QStringLiteral("start-failure screen"));
    }

    for (auto it = names.cbegin(); it != names.cend(); ++it) {
        SCOPED_TRACE(
            QString(it.key() + QStringLiteral(" (") + it.value() + QLatin1Char(')')).toStdString());
        const char32_t codepoint = MaterialIcons::codepoint(it.key());
        // A failed ASSERT ends the whole test at the first unknown name, while the two checks
        // after it let the loop go on.
        ASSERT_NE(codepoint, 0u) << "not in the font's codepoints";
        EXPECT_TRUE(fontHasGlyph(codepoint));
        EXPECT_EQ(MaterialIcons::glyph(it.key()), QString::fromUcs4(&codepoint, 1));
    }
}

// The font has only the filled style: the other styles' names draw their base glyph, unless
// the font has a glyph of that very name.
TEST(MaterialIconsTest, StyleNamesFallBackToTheFilledGlyph) {
    struct Case {
        const char *name;
        const char *drawnAs; // "" for no glyph
    };
    const Case cases[] = {
        {"search", "search"},
        {"search_outlined", "search"},
        {"send_rounded", "send"},
        {"delete_sharp", "delete"},
        {"chat_bubble_outline", "chat_bubble_outline"},
        {"insert_chart_outlined", "insert_chart_outlined"},
        {"no_such_icon", ""},
        {"no_such_icon_outlined", ""},
        {"", ""},
    };
    // Built straight from the array, so the expected values do not pass through the lookup under
    // test.
    QHash<QString, char32_t> table;
    for (int i = 0; i < materialIconCodepointCount; ++i) {
        table.insert(QString::fromLatin1(materialIconCodepoints[i].name),
                     materialIconCodepoints[i].codepoint);
    }
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString drawnAs = QString::fromLatin1(c.drawnAs);
        EXPECT_EQ(MaterialIcons::codepoint(QString::fromLatin1(c.name)),
                  drawnAs.isEmpty() ? 0 : table.value(drawnAs));
    }
    // The two names must differ in code point, or the insert_chart_outlined case above could not
    // tell an exact match from one with its suffix dropped.
    EXPECT_NE(table.value(QStringLiteral("insert_chart_outlined")),
              table.value(QStringLiteral("insert_chart")));
}

} // namespace
} // namespace zv
