#include "pages/chat/composer_formatting.h"

#include <QStringList>
#include <QUrl>

#include <algorithm>

namespace zv {

namespace {

const QString checkItem = QStringLiteral("- [ ]");

FormattedText replaceSpan(const QString &text, int start, int end, const QString &replacement) {
    return {text.left(start) + replacement + text.mid(end), int(start + replacement.size())};
}

bool validSpan(const QString &text, int start, int end) {
    return start >= 0 && start < end && end <= text.size();
}

} // namespace

QList<ComposerFormatItem> composerFormatItems() {
    return {{ComposerFormat::checkList, qtTrId("chatFormatCheckList")},
            {ComposerFormat::bold, qtTrId("chatFormatBold")},
            {ComposerFormat::italic, qtTrId("chatFormatItalic")},
            {ComposerFormat::strikethrough, qtTrId("chatFormatStrikethrough")}};
}

FormattedText formatComposerText(const QString &text, int start, int end,
                                 ComposerFormat::Value format) {
    if (!validSpan(text, start, end)) {
        return {text, std::clamp(end, 0, int(text.size()))};
    }
    const QString selected = text.mid(start, end - start);
    switch (format) {
    case ComposerFormat::bold:
        return replaceSpan(text, start, end,
                           QStringLiteral("**") + selected + QStringLiteral("**"));
    case ComposerFormat::italic:
        return replaceSpan(text, start, end, QLatin1Char('*') + selected + QLatin1Char('*'));
    case ComposerFormat::strikethrough:
        return replaceSpan(text, start, end,
                           QStringLiteral("~~") + selected + QStringLiteral("~~"));
    case ComposerFormat::checkList: {
        // From the line break before the span, so the whole first line becomes an item.
        const int from =
            start > 0 ? std::max(0, int(text.lastIndexOf(QLatin1Char('\n'), start - 1))) : 0;
        QStringList lines = text.mid(from, end - from).split(QLatin1Char('\n'));
        for (QString &line : lines) {
            if (!line.isEmpty() && !line.startsWith(checkItem)) {
                line = checkItem + QLatin1Char(' ') + line;
            }
        }
        return replaceSpan(text, from, end, lines.join(QLatin1Char('\n')));
    }
    case ComposerFormat::link:
        break;
    }
    return {text, end};
}

LinkAddress linkAddressFor(const QString &input) {
    const QString trimmed = input.trimmed();
    if (trimmed.isEmpty()) {
        return {{}, qtTrId("chatLinkFillOut")};
    }
    // Only a full web address is kept as typed: a bare name that merely starts with the
    // letters "http" (httpbin.org) is a host like any other, or it would become a relative link.
    QUrl url;
    if (trimmed.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
        trimmed.startsWith(QLatin1String("https://"), Qt::CaseInsensitive)) {
        url = QUrl(trimmed, QUrl::StrictMode);
    } else {
        url.setScheme(QStringLiteral("https"));
        url.setAuthority(trimmed, QUrl::StrictMode);
    }
    if (!url.isValid() || url.host().isEmpty()) {
        return {{}, qtTrId("chatLinkInvalid")};
    }
    return {url.toString(), {}};
}

FormattedText formatLink(const QString &text, int start, int end, const QString &address) {
    if (!validSpan(text, start, end)) {
        return {text, std::clamp(end, 0, int(text.size()))};
    }
    return replaceSpan(text, start, end,
                       QLatin1Char('[') + text.mid(start, end - start) + QStringLiteral("](") +
                           address + QLatin1Char(')'));
}

} // namespace zv
