#include "pages/chat/composer_input.h"

#include <QByteArray>
#include <QStringList>

#include <algorithm>

namespace zv {

bool enterSends(bool sendOnEnter, KeyModifiers modifiers) {
    return !modifiers.shift && (sendOnEnter || modifiers.control || modifiers.meta);
}

std::optional<QString> continueMarkdownList(const QString &text, int caret) {
    const int base = std::clamp(caret, 0, int(text.size()));
    const qsizetype lineIndex = text.left(base).split(QLatin1Char('\n')).size() - 1;
    const QStringList lines = text.split(QLatin1Char('\n'));
    if (lineIndex >= lines.size()) {
        return std::nullopt;
    }
    const QString &line = lines[lineIndex];
    static const QStringList prefixes{QStringLiteral("- [ ] "), QStringLiteral("- [x] "),
                                      QStringLiteral("* [ ] "), QStringLiteral("* [x] "),
                                      QStringLiteral("- "),     QStringLiteral("* "),
                                      QStringLiteral("+ ")};
    for (const QString &prefix : prefixes) {
        if (line.startsWith(prefix)) {
            if (line == prefix) {
                return std::nullopt;
            }
            return text + QLatin1Char('\n') + prefix;
        }
    }
    return std::nullopt;
}

TextSelection insertTextAtSelection(const TextSelection &value, const QString &inserted) {
    int start = value.start;
    int end = value.end;
    if (start < 0 || end < 0) {
        start = end = int(value.text.size());
    }
    if (start > end) {
        std::swap(start, end);
    }
    start = std::min(start, int(value.text.size()));
    end = std::min(end, int(value.text.size()));
    QString text = value.text;
    text.replace(start, end - start, inserted);
    const int caret = start + int(inserted.size());
    return {text, caret, caret};
}

std::optional<QString> sniffPastedImageType(const QByteArray &bytes) {
    const auto at = [&](qsizetype offset, const QByteArray &prefix) {
        return bytes.size() >= offset + prefix.size() && bytes.mid(offset, prefix.size()) == prefix;
    };
    if (at(0, QByteArray("\x89PNG", 4))) {
        return QStringLiteral("png");
    }
    if (at(0, QByteArray("\xFF\xD8\xFF", 3))) {
        return QStringLiteral("jpeg");
    }
    if (at(0, "GIF8")) {
        return QStringLiteral("gif");
    }
    if (at(0, "RIFF") && at(8, "WEBP")) {
        return QStringLiteral("webp");
    }
    return std::nullopt;
}

} // namespace zv
