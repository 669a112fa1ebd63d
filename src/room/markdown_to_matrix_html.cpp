#include "room/markdown_to_matrix_html.h"

#include "room/link_schemes.h"
#include "room/markup_bounds.h"
#include "room/matrix_markdown_extension.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>
#include <mutex>
#include <vector>

namespace zv {

namespace {

namespace placeholders = markdown_placeholders;

// Typed HTML stays text: every "<", and the ">" that closes a "<...>", is held back
// from the parser and written as a character reference afterwards. Noncharacters the
// user typed in the placeholder range become U+FFFD first, so text cannot forge them.
QString neutraliseHtml(const QString &text) {
    QString result = text;
    for (QChar &c : result) {
        if (c.unicode() >= placeholders::reservedFirst &&
            c.unicode() <= placeholders::reservedLast) {
            c = QChar(QChar::ReplacementCharacter);
        }
    }
    qsizetype from = 0;
    qsizetype open;
    while ((open = result.indexOf(QLatin1Char('<'), from)) >= 0) {
        const qsizetype close = result.indexOf(QLatin1Char('>'), open + 1);
        if (close < 0) {
            break;
        }
        result[close] = QChar(placeholders::greaterThan);
        from = close + 1;
    }
    result.replace(QLatin1Char('<'), QChar(placeholders::lessThan));
    return result;
}

// Every run of three or more newlines: two newlines, then a line break for each
// newline beyond the second (held back as placeholders, so code keeps its newlines).
QString replaceNewlines(const QString &text) {
    static const QRegularExpression longRun(QStringLiteral("\n{3,}"));
    QString result;
    qsizetype written = 0;
    auto it = longRun.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        result += text.mid(written, match.capturedStart() - written);
        result += QStringLiteral("\n\n");
        result += QString(match.capturedLength() - 2, QChar(placeholders::lineBreak));
        written = match.capturedEnd();
    }
    result += text.mid(written);
    return result;
}

bool isSpace(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

// Where the line's container markers ("> ", "- ", "1. ", ...) go deeper than the bound:
// the position of a backslash that makes the marker there text, or -1.
qsizetype excessMarker(const QString &line) {
    int markers = 0;
    qsizetype at = 0;
    while (at < line.size()) {
        const QChar c = line[at];
        if (isSpace(c)) {
            ++at;
            continue;
        }
        qsizetype length = 0;
        qsizetype escapeAt = at;
        if (c == QLatin1Char('>')) {
            length = 1;
        } else if ((c == QLatin1Char('-') || c == QLatin1Char('+') || c == QLatin1Char('*')) &&
                   at + 1 < line.size() && isSpace(line[at + 1])) {
            length = 1;
        } else if (c.isDigit()) {
            qsizetype end = at;
            while (end < line.size() && end - at < 9 && line[end].isDigit()) {
                ++end;
            }
            if (end + 1 < line.size() &&
                (line[end] == QLatin1Char('.') || line[end] == QLatin1Char(')')) &&
                isSpace(line[end + 1])) {
                length = end + 1 - at;
                // A backslash before a digit stays visible; before the "." it is an escape.
                escapeAt = end;
            }
        }
        if (length == 0) {
            return -1;
        }
        if (markers == markupBounds::maxDepth) {
            return escapeAt;
        }
        ++markers;
        at += length;
    }
    return -1;
}

bool isFence(const QString &line) {
    const QString start = line.left(8).trimmed();
    return start.startsWith(QLatin1String("```")) || start.startsWith(QLatin1String("~~~"));
}

// A table's delimiter row ("|---|:-:|"): its number of columns, else 0.
qsizetype delimiterColumns(const QString &line) {
    static const QRegularExpression row(
        QStringLiteral("^\\s*\\|?\\s*:?-+:?\\s*(\\|\\s*:?-+:?\\s*)*\\|?\\s*$"));
    if (!line.contains(QLatin1Char('-')) || !row.match(line).hasMatch()) {
        return 0;
    }
    const QString cells = line.trimmed();
    qsizetype columns = cells.count(QLatin1Char('|')) + 1;
    columns -= cells.startsWith(QLatin1Char('|')) ? 1 : 0;
    columns -= cells.endsWith(QLatin1Char('|')) && cells.size() > 1 ? 1 : 0;
    return std::max<qsizetype>(columns, 1);
}

// The text held within what a formatted body may hold, losing none of it: container
// markers beyond the nesting bound, and a table's rows beyond its bounds, become text.
// Quotes thousands deep and tables of thousands of rows took the parser seconds, and the
// receivers' renderers would cut them anyway.
QString boundMarkdown(const QString &text) {
    QStringList lines = text.split(QLatin1Char('\n'));
    bool fenced = false;
    bool inTable = false;
    qsizetype columns = 0;
    qsizetype rowsLeft = 0;
    qsizetype cellsLeft = markupBounds::maxTableCells;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (isFence(lines[i])) {
            fenced = !fenced;
            inTable = false;
            continue;
        }
        if (fenced) {
            continue;
        }
        if (const qsizetype at = excessMarker(lines[i]); at >= 0) {
            lines[i].insert(at, QLatin1Char('\\'));
        }
        if (inTable) {
            if (lines[i].trimmed().isEmpty()) {
                inTable = false;
            } else if (rowsLeft == 0 || cellsLeft < columns) {
                // The rest follows the table as text.
                lines.insert(i, QString());
                inTable = false;
            } else {
                --rowsLeft;
                cellsLeft -= columns;
            }
            continue;
        }
        if (i + 1 < lines.size() && lines[i].contains(QLatin1Char('|'))) {
            const qsizetype found = delimiterColumns(lines[i + 1]);
            if (found == 0) {
                continue;
            }
            if (found > markupBounds::maxTableColumns || cellsLeft < found) {
                // Not a table: its rows stay text.
                QString &delimiter = lines[i + 1];
                qsizetype at = 0;
                while (at < delimiter.size() && isSpace(delimiter[at])) {
                    ++at;
                }
                delimiter.insert(at, QLatin1Char('\\'));
            } else {
                inTable = true;
                columns = found;
                // The header row is one of the table's rows.
                rowsLeft = markupBounds::maxTableRows - 1;
                cellsLeft -= columns;
            }
            ++i;
        }
    }
    return lines.join(QLatin1Char('\n'));
}

QString restorePlaceholders(QString html) {
    html.replace(QChar(placeholders::lessThan), QStringLiteral("&lt;"));
    html.replace(QChar(placeholders::greaterThan), QStringLiteral("&gt;"));
    html.replace(QChar(placeholders::lineBreak), QStringLiteral("<br/>"));
    // The percent-encoded forms that link destinations get.
    html.replace(QStringLiteral("%EF%B7%90"), QStringLiteral("%3C"));
    html.replace(QStringLiteral("%EF%B7%91"), QStringLiteral("%3E"));
    return html;
}

// A link to an address the app would not open goes out as its text.
void unwrapLinksThatAreNotOpened(cmark_node *document) {
    std::vector<cmark_node *> refused;
    cmark_iter *iter = cmark_iter_new(document);
    for (cmark_event_type event = cmark_iter_next(iter); event != CMARK_EVENT_DONE;
         event = cmark_iter_next(iter)) {
        cmark_node *node = cmark_iter_get_node(iter);
        if (event == CMARK_EVENT_ENTER && cmark_node_get_type(node) == CMARK_NODE_LINK) {
            const char *url = cmark_node_get_url(node);
            if (!isOpenableLink(QString::fromUtf8(url ? url : ""))) {
                refused.push_back(node);
            }
        }
    }
    cmark_iter_free(iter);
    // Inner links first, so that an outer one is unwrapped after its children settled.
    for (auto it = refused.rbegin(); it != refused.rend(); ++it) {
        cmark_node *link = *it;
        while (cmark_node *child = cmark_node_first_child(link)) {
            cmark_node_insert_before(link, child);
        }
        cmark_node_free(link);
    }
}

QString renderMarkdown(const QString &source, const EmotePacksProvider &getEmotePacks,
                       const MentionResolver &getMention) {
    // The parser keeps the table of special inline characters in process-wide state.
    static std::mutex parserMutex;
    const std::lock_guard lock(parserMutex);
    cmark_gfm_core_extensions_ensure_registered();

    MatrixMarkdownExtension matrixSyntaxes(getEmotePacks, getMention);
    cmark_mem *mem = cmark_get_default_mem_allocator();
    // Raw HTML only ever comes from the converter's own syntaxes: typed "<" never reaches
    // the parser.
    const int options = CMARK_OPT_UNSAFE | CMARK_OPT_FOOTNOTES;
    cmark_parser *parser = cmark_parser_new_with_mem(options, mem);
    cmark_parser_attach_syntax_extension(parser, cmark_find_syntax_extension("strikethrough"));
    cmark_parser_attach_syntax_extension(parser, matrixSyntaxes.syntaxExtension());
    for (const char *name : {"table", "autolink", "tasklist"}) {
        cmark_parser_attach_syntax_extension(parser, cmark_find_syntax_extension(name));
    }
    const QByteArray utf8 = source.toUtf8();
    cmark_parser_feed(parser, utf8.constData(), size_t(utf8.size()));
    cmark_node *document = cmark_parser_finish(parser);
    matrixSyntaxes.finishDocument(document);
    unwrapLinksThatAreNotOpened(document);
    char *rendered = cmark_render_html_with_mem(document, options,
                                                cmark_parser_get_syntax_extensions(parser), mem);
    QString html = QString::fromUtf8(rendered);
    mem->free(rendered);
    cmark_node_free(document);
    cmark_parser_free(parser);
    return restorePlaceholders(html);
}

bool isSingleParagraph(const QString &html) {
    static const QStringList blockElements{"table", "pre", "ol", "ul", "h1",         "h2",
                                           "h3",    "h4",  "h5", "h6", "blockquote", "div"};
    if (html.count(QStringLiteral("<p>")) > 1) {
        return false;
    }
    return std::none_of(blockElements.cbegin(), blockElements.cend(), [&html](const QString &name) {
        return html.contains(QStringLiteral("</") + name + QLatin1Char('>'));
    });
}

} // namespace

QString convertLinebreaksToBr(const QString &html, const QString &element, bool exclude,
                              const QString &replacement) {
    // Split at the element's own tags only: a bare element + ">" also ends other tags
    // ("</sup>" for "p") and would swap inside and outside from there on.
    const QRegularExpression tag(QStringLiteral("</?") + QRegularExpression::escape(element) +
                                 QLatin1Char('>'));
    QString result;
    qsizetype written = 0;
    bool inside = false;
    const auto convertPiece = [&](qsizetype end) {
        QString piece = html.mid(written, end - written);
        if (inside != exclude) {
            piece.replace(QLatin1Char('\n'), replacement);
        }
        result += piece;
    };
    auto it = tag.globalMatch(html);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        convertPiece(match.capturedStart());
        result += match.captured();
        written = match.capturedEnd();
        inside = !inside;
    }
    convertPiece(html.size());
    return result;
}

QString markdownToMatrixHtml(const QString &text, bool convertLinebreaks,
                             const EmotePacksProvider &getEmotePacks,
                             const MentionResolver &getMention) {
    static const QRegularExpression trailingBreaks(QStringLiteral("(<br />)+$"));
    QString html = renderMarkdown(boundMarkdown(replaceNewlines(neutraliseHtml(text))),
                                  getEmotePacks, getMention);
    const bool stripParagraphs = isSingleParagraph(html);
    html = html.trimmed();
    html.remove(trailingBreaks);
    if (convertLinebreaks) {
        html = convertLinebreaksToBr(html, QStringLiteral("p"));
        html = convertLinebreaksToBr(html, QStringLiteral("pre"), true, QString());
    }
    if (stripParagraphs) {
        html.remove(QStringLiteral("<p>"));
        html.remove(QStringLiteral("</p>"));
    }
    return html;
}

} // namespace zv
