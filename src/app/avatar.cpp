#include "app/avatar.h"

#include "message_view/mxc_media.h"

#include <QRegularExpression>
#include <QTextBoundaryFinder>

namespace zv {

namespace {

bool isThaiConsonant(char32_t c) {
    return c >= 0x0E01 && c <= 0x0E2E;
}

bool isThaiLeadingVowel(char32_t c) {
    return c >= 0x0E40 && c <= 0x0E44;
}

QString firstGrapheme(const QString &text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    const qsizetype end = finder.toNextBoundary();
    return end > 0 ? text.left(end) : text.left(1);
}

// The name with everything but letters, numbers and white space removed.
QString lettersNumbersAndSpaces(const QString &name) {
    QString kept;
    for (const char32_t c : name.toUcs4()) {
        if (QChar::isLetterOrNumber(c) || QChar::isSpace(c)) {
            kept.append(QString::fromUcs4(&c, 1));
        }
    }
    return kept.trimmed();
}

std::optional<QString> thaiInitial(const QString &word) {
    const QList<uint> codePoints = word.toUcs4();
    if (codePoints.isEmpty()) {
        return std::nullopt;
    }
    const QString first = firstGrapheme(word);
    const char32_t lead = first.toUcs4().value(0);
    if (!isThaiConsonant(lead) && !isThaiLeadingVowel(lead)) {
        return std::nullopt;
    }
    for (const uint c : codePoints) {
        if (isThaiConsonant(c)) {
            const char32_t consonant = c;
            return QString::fromUcs4(&consonant, 1);
        }
    }
    return std::nullopt;
}

const std::pair<QColor, QColor> palette[] = {
    {QColor(0xFF, 0x88, 0x5E), QColor(0xFF, 0x51, 0x6A)},
    {QColor(0xFF, 0xCD, 0x6A), QColor(0xFF, 0xA8, 0x5C)},
    {QColor(0x82, 0xB1, 0xFF), QColor(0x66, 0x5F, 0xFF)},
    {QColor(0xA0, 0xDE, 0x7E), QColor(0x54, 0xCB, 0x68)},
    {QColor(0x53, 0xED, 0xD6), QColor(0x28, 0xC9, 0xB7)},
    {QColor(0x72, 0xD5, 0xFD), QColor(0x2A, 0x9E, 0xF1)},
    {QColor(0xE0, 0xA2, 0xF3), QColor(0xD6, 0x69, 0xED)},
};

} // namespace

QString Avatar::initialsOf(const std::optional<QString> &name) {
    const QString trimmed = name.value_or(QString()).trimmed();
    if (trimmed.isEmpty()) {
        return QStringLiteral("@");
    }
    QString text = lettersNumbersAndSpaces(trimmed);
    if (text.isEmpty()) {
        text = trimmed;
    }
    static const QRegularExpression whitespace(QStringLiteral("\\s+"));
    const QStringList words = text.split(whitespace, Qt::SkipEmptyParts);
    if (const std::optional<QString> thai = thaiInitial(words.value(0))) {
        return *thai;
    }
    if (words.size() < 2) {
        return firstGrapheme(text).toUpper();
    }
    return (firstGrapheme(words.first()) + firstGrapheme(words.last())).toUpper();
}

AvatarColors Avatar::colors(const QString &name) const {
    const auto [top, bottom] = avatarColorsFor(name);
    return {top, bottom};
}

QString Avatar::pictureSource(const QString &uri, int pixels, const QString &shape) const {
    return avatarPictureSource(uri, pixels, avatarShapeNamed(shape));
}

qreal Avatar::cornerRadius(const QString &shape, qreal size) const {
    return avatarCornerRadius(avatarShapeNamed(shape), size);
}

void Avatar::setClientSource(std::function<std::shared_ptr<Client>()> source) {
    clientSource_ = std::move(source);
    emit clientChanged();
}

quint32 avatarNameHash(const QString &name) {
    quint32 hash = 0x811c9dc5u;
    for (qsizetype i = 0; i < name.size(); ++i) {
        char32_t codePoint = name.at(i).unicode();
        if (name.at(i).isHighSurrogate() && i + 1 < name.size() &&
            name.at(i + 1).isLowSurrogate()) {
            codePoint = QChar::surrogateToUcs4(name.at(i), name.at(i + 1));
            ++i;
        }
        hash ^= quint32(codePoint);
        hash *= 16777619u;
    }
    return hash;
}

std::pair<QColor, QColor> avatarColorsFor(const std::optional<QString> &name) {
    return palette[avatarNameHash(name.value_or(QString()).trimmed()) % 7];
}

} // namespace zv
