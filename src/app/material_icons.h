#pragma once

#include <QString>

namespace zv {

// One glyph of the Material Icons font: its name and codepoint.
struct MaterialIconCodepoint {
    const char *name;
    char32_t codepoint;
};

// Every glyph of the installed font's codepoints file (generated at build time).
extern const MaterialIconCodepoint materialIconCodepoints[];
extern const int materialIconCodepointCount;

// The Material Icons font of the system (Debian's fonts-material-design-icons-iconfont). The
// font has only the filled style, so an "_outlined", "_rounded" or "_sharp" name draws the
// glyph of its base name.
class MaterialIcons {
public:
    static inline const QString fontPath = QStringLiteral(
        "/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf");

    // Loads the font file once per process, before the first view; false (and an error in the
    // log) when it is missing or unreadable, and icons then draw nothing.
    static bool load();
    // The family of the loaded font; empty before load() or after it failed.
    static QString family();
    // The codepoint of the icon, or 0 for a name the font does not have.
    static char32_t codepoint(const QString &name);
    // The icon's glyph as text in family(); empty for an unknown name.
    static QString glyph(const QString &name);
    // The name the font knows the icon by: without a style suffix the font lacks.
    static QString baseName(const QString &name);
};

} // namespace zv
