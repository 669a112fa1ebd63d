/*
 * Turns icon names into text that draws them in the Material Icons font. load() registers the font
 * file and stores its family, which family() returns for use together with the text from glyph().
 * Name lookup goes through a hash built from the generated table on first use and does not depend
 * on the font being loaded.
 */
#include "app/material_icons.h"

#include "api/logger.h"

#include <QFontDatabase>
#include <QHash>
#include <QStringList>

#include <mutex>

namespace zv {

namespace {

QString &loadedFamily() {
    static QString family;
    return family;
}

// Built once, by the initializer of a local static, which C++ makes thread-safe; afterwards the
// table is only read.
const QHash<QString, char32_t> &codepoints() {
    static const QHash<QString, char32_t> table = [] {
        QHash<QString, char32_t> result;
        result.reserve(materialIconCodepointCount);
        for (int i = 0; i < materialIconCodepointCount; ++i) {
            result.insert(QString::fromLatin1(materialIconCodepoints[i].name),
                          materialIconCodepoints[i].codepoint);
        }
        return result;
    }();
    return table;
}

} // namespace

// The outcome of the first call stands for the whole process: after a failure, later calls return
// false without trying or logging again. Qt's font database needs the GUI application object to
// exist first.
bool MaterialIcons::load() {
    static std::once_flag once;
    std::call_once(once, [] {
        const int id = QFontDatabase::addApplicationFont(fontPath);
        // addApplicationFont returns -1 on failure, which ends up as an empty list like a font
        // without families.
        const QStringList families =
            id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
        if (families.isEmpty()) {
            Logger::instance().error(
                QStringLiteral("Unable to load the icon font ") + fontPath +
                QStringLiteral(": install the package fonts-material-design-icons-iconfont; "
                               "icons stay empty until then"));
            return;
        }
        loadedFamily() = families.first();
    });
    return !loadedFamily().isEmpty();
}

QString MaterialIcons::family() {
    return loadedFamily();
}

QString MaterialIcons::baseName(const QString &name) {
    for (const QLatin1String suffix :
         {QLatin1String("_outlined"), QLatin1String("_rounded"), QLatin1String("_sharp")}) {
        if (name.endsWith(suffix)) {
            return name.chopped(suffix.size());
        }
    }
    return name;
}

// The exact name goes first, so a name the table holds with its suffix keeps its own glyph;
// otherwise "home_outlined" is looked up as "home".
char32_t MaterialIcons::codepoint(const QString &name) {
    const auto exact = codepoints().constFind(name);
    return exact != codepoints().constEnd() ? *exact : codepoints().value(baseName(name), 0);
}

// Converts from UCS-4 because a codepoint above U+FFFF takes two UTF-16 units in a QString.
QString MaterialIcons::glyph(const QString &name) {
    const char32_t code = codepoint(name);
    return code ? QString::fromUcs4(&code, 1) : QString();
}

} // namespace zv
