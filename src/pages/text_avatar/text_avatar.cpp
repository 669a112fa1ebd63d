/*
 * Draws a short text onto a coloured square and encodes it as PNG, with the colour and text rules
 * that go with it. Text is counted and cut in grapheme clusters, so an emoji built of several code
 * points is not split. Rendering lays the text out once to measure it, a second time if it is too
 * wide, and then paints that layout centred. The only state kept between calls is constant.
 */
#include "pages/text_avatar/text_avatar.h"

#include <QBuffer>
#include <QFont>
#include <QPainter>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <cmath>
#include <memory>

namespace zv {

namespace {

constexpr qreal textShare = 0.46;
constexpr qreal widthShare = 0.76;
const QColor darkText = QColor::fromRgb(0x11, 0x18, 0x27);

// The end of the first count graphemes of the text, or its length when it has fewer.
qsizetype endOfGraphemes(const QString &text, int count) {
    // The finder starts at position 0 and answers -1 past the last boundary. For "ab" and a count
    // of 4 it gives 1, 2, then -1, so the length 2 is returned.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int seen = 0;
    while (seen < count) {
        const qsizetype next = finder.toNextBoundary();
        if (next < 0) {
            return text.size();
        }
        ++seen;
    }
    return finder.position();
}

// Moves but does not copy, since it owns the layout. Width and height stay 0 when no line could be
// made.
struct LaidOut {
    std::unique_ptr<QTextLayout> layout;
    qreal width = 0;
    qreal height = 0;
};

LaidOut layOut(const QString &text, qreal pixelSize, QPaintDevice *device) {
    QFont font;
    // The family's name as the design names it, then as fontconfig knows it.
    font.setFamilies({QStringLiteral("NotoSansThai"), QStringLiteral("Noto Sans Thai")});
    font.setWeight(QFont::DemiBold);
    // Set in points because setPixelSize takes whole pixels only. 235.52 pixels at 96 dpi become
    // 176.64 points.
    font.setPointSizeF(pixelSize * 72.0 / device->logicalDpiY());
    LaidOut result;
    result.layout = std::make_unique<QTextLayout>(text, font, device);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    result.layout->setTextOption(option);
    result.layout->beginLayout();
    QTextLine line = result.layout->createLine();
    if (line.isValid()) {
        // Far wider than the image, so the line is not cut short; naturalTextWidth still reports
        // just the width the text takes.
        line.setLineWidth(1e6);
        line.setPosition(QPointF(0, 0));
    }
    result.layout->endLayout();
    if (line.isValid()) {
        result.width = line.naturalTextWidth();
        result.height = line.height();
    }
    return result;
}

} // namespace

const QList<QColor> &textAvatarPalette() {
    // Built on the first call and kept, so the returned reference stays valid.
    static const QList<QColor> palette = [] {
        QList<QColor> colors;
        for (const char *name :
             {"#E53935", "#D81B60", "#8E24AA", "#5E35B1", "#3949AB", "#2563EB", "#039BE5",
              "#00ACC1", "#00897B", "#43A047", "#7CB342", "#FDD835", "#FB8C00", "#F4511E",
              "#6D4C41", "#546E7A", "#111827", "#E5E7EB"}) {
            colors.append(QColor::fromString(QLatin1String(name)));
        }
        return colors;
    }();
    return palette;
}

QColor textAvatarDefaultColor() {
    return QColor::fromRgb(0x25, 0x63, 0xEB);
}

int graphemeCount(const QString &text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() >= 0) {
        ++count;
    }
    return count;
}

QString normalizeTextAvatarText(const QString &text) {
    // Trimming comes first so that leading spaces do not use up the limit: "  abcde" gives "abcd".
    const QString trimmed = text.trimmed();
    return trimmed.left(endOfGraphemes(trimmed, textAvatarMaxCharacters));
}

QColor textAvatarContrastColor(const QColor &background) {
    // A luminance of 0.2 gives 1.05 / 0.25 = 4.2 and white text; 0.5 gives about 1.9 and the dark
    // text.
    return 1.05 / (relativeLuminance(background) + 0.05) >= 3 ? QColor(Qt::white) : darkText;
}

QString textAvatarSwatchKey(const QColor &color) {
    // The alpha byte is part of the number: opaque #2563EB gives 4280640491.
    return QStringLiteral("text_avatar_color_") + QString::number(quint32(color.rgba()));
}

QImage renderTextAvatar(const QColor &color, const QString &text) {
    QImage image(textAvatarSize, textAvatarSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    const qreal size = textShare * textAvatarSize;
    const qreal widest = widthShare * textAvatarSize;
    LaidOut laidOut = layOut(text, size, &image);
    // Width grows nearly in step with the font size, so one corrected layout is enough. A text 500
    // wide against the limit of 389.12 is laid out again at 235.52 * 389.12 / 500, about 183.3
    // pixels.
    if (laidOut.width > widest) {
        laidOut = layOut(text, size * widest / laidOut.width, &image);
    }
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(textAvatarContrastColor(color));
    // A line of 300 by 320 is drawn from (106, 96).
    laidOut.layout->draw(&painter, QPointF((textAvatarSize - laidOut.width) / 2,
                                           (textAvatarSize - laidOut.height) / 2));
    return image;
}

// The editor calls this on a worker thread, which Qt allows because the painting goes to a QImage
// and not to a widget or pixmap.
QByteArray renderTextAvatarPng(const QColor &color, const QString &text) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    renderTextAvatar(color, text).save(&buffer, "PNG");
    return bytes;
}

} // namespace zv
