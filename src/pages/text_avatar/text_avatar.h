#pragma once

#include "message_view/color_luminance.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>
#include <QString>

namespace zv {

// A text photo: up to four letters or emoji on a coloured square, uploaded as an ordinary
// 512 x 512 PNG profile photo.
inline constexpr int textAvatarMaxCharacters = 4;
inline constexpr int textAvatarSize = 512;

// The 18 background colours in their order; #2563EB is the default.
const QList<QColor> &textAvatarPalette();
QColor textAvatarDefaultColor();

// Trimmed, then cut to its first four user-perceived characters (an emoji with its
// modifiers is one).
QString normalizeTextAvatarText(const QString &text);
// The user-perceived characters (grapheme clusters) of the text.
int graphemeCount(const QString &text);

// White where it stands out at least 3 : 1 against the background (1.05 over its relative
// luminance plus 0.05), else #111827.
QColor textAvatarContrastColor(const QColor &background);

// "text_avatar_color_" + the colour's 32-bit ARGB value in decimal.
QString textAvatarSwatchKey(const QColor &color);

// The photo: the square filled with the colour, the text in one line centred in its
// contrast colour, weight 600, at 0.46 of the side, smaller when wider than 0.76 of it.
QImage renderTextAvatar(const QColor &color, const QString &text);
QByteArray renderTextAvatarPng(const QColor &color, const QString &text);

} // namespace zv
