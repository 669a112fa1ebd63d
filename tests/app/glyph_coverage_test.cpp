#include "app/app_settings_builder.h"

#include <QFont>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>

#include <gtest/gtest.h>

namespace zv {
namespace {

// Glyph 0 is the font's "missing glyph" box.
int missingGlyphs(const QString &text, const QFont &font) {
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    int missing = 0;
    for (const QGlyphRun &run : layout.glyphRuns()) {
        for (const quint32 glyph : run.glyphIndexes()) {
            missing += glyph == 0;
        }
    }
    return missing;
}

TEST(GlyphCoverageTest, ThaiAndEmojiHaveRealGlyphsInTheAppFont) {
    AppSettingsBuilder::installFontSubstitutions();
    QFont font(AppSettingsBuilder::defaultFontFamily());
    font.setPixelSize(14);
    const struct {
        const char *name;
        QString text;
    } cases[] = {
        {"Thai with marks above and below", QStringLiteral("สวัสดีครับ ภาษาไทย กำลังปรับแต่งฐานข้อมูล")},
        {"a leading vowel", QStringLiteral("เอกชัย ใจดี")},
        {"emoji", QStringLiteral("😀 👍🏽 ❤️")},
        {"Latin", QStringLiteral("ZaviVari")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(missingGlyphs(c.text, font), 0);
    }
}

} // namespace
} // namespace zv
