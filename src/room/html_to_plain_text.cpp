/*
 * Converts an HTML fragment to plain text with markdown-like markers by walking its gumbo tree
 * recursively. htmlToPlainText parses the input, hands the root to a converter and trims the end
 * of the result. In the converter nodeText picks the markers for one node, and childrenText joins
 * the children and puts in the line breaks between them, each calling the other on the way down.
 * Lists collect the text of their entries first and indent it afterwards. A pre element leaves
 * this path: preContent serialises its children back to HTML and takes the text from that.
 */
#include "room/html_to_plain_text.h"

#include "api/matrix_permalink.h"
#include "room/gumbo_tree.h"
#include "room/html_escape.h"

#include <QRegularExpression>
#include <QStringList>

#include <gumbo.h>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

namespace zv {

namespace {

// One symbol per list depth, starting again after the fourth; bulletList picks with "% 4", which
// must change together with the number of symbols here.
const QString bulletSymbols[] = {QStringLiteral("•"), QStringLiteral("◦"), QStringLiteral("▪"),
                                 QStringLiteral("‣")};
const QString indentationUnit = QStringLiteral("    ");
const QString continuationIndent = QStringLiteral("  ");
const QString horizontalRule = QStringLiteral("\n----------\n");
const QChar spoilerBlock(0x2588);

using gumbo::attribute;
using gumbo::childrenOf;
using gumbo::forEachChild;
using gumbo::isElement;
using gumbo::isText;
using gumbo::tagName;
using gumbo::textContent;

bool isVoidElement(const QString &name) {
    static const QStringList voidElements{
        "area", "base",  "basefont", "bgsound", "br",   "col",   "embed",  "frame", "hr",
        "img",  "input", "keygen",   "link",    "meta", "param", "source", "track", "wbr"};
    return voidElements.contains(name);
}

bool hasRawTextChildren(const QString &name) {
    static const QStringList rawText{"style",   "script",   "xmp",       "iframe",
                                     "noembed", "noframes", "plaintext", "noscript"};
    return rawText.contains(name);
}

QString escapeSerializedText(const QString &text, bool attributeMode) {
    QString result;
    result.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&':
            result += QLatin1String("&amp;");
            break;
        case 0x00a0:
            result += QLatin1String("&nbsp;");
            break;
        case '"':
            result += attributeMode ? QStringLiteral("&quot;") : QStringLiteral("\"");
            break;
        case '<':
            result += QLatin1String("&lt;");
            break;
        case '>':
            result += QLatin1String("&gt;");
            break;
        default:
            result += c;
        }
    }
    return result;
}

// The HTML fragment serialisation of an element's children. Angle brackets in attribute
// values are escaped too, so that a tag ends at the first ">".
QString innerHtml(const GumboNode *element) {
    QString result;
    // Each entry is a node to write, or (node == nullptr) an end tag to close.
    std::vector<std::pair<const GumboNode *, QString>> pending;
    const auto pushChildren = [&pending](const GumboNode *node) {
        if (const GumboVector *children = childrenOf(node)) {
            // Pushed last to first, so that the stack gives the first child back first.
            for (unsigned int i = children->length; i > 0; --i) {
                pending.emplace_back(static_cast<const GumboNode *>(children->data[i - 1]),
                                     QString());
            }
        }
    };
    pushChildren(element);
    while (!pending.empty()) {
        // Moved out before the pop, because the pushes below may reallocate the vector and would
        // leave a reference dangling.
        auto [node, endTag] = std::move(pending.back());
        pending.pop_back();
        if (!node) {
            result += endTag;
            continue;
        }
        if (isText(node)) {
            const QString text = QString::fromUtf8(node->v.text.text);
            const bool raw = node->parent && hasRawTextChildren(tagName(node->parent));
            result += raw ? text : escapeSerializedText(text, false);
        } else if (node->type == GUMBO_NODE_COMMENT) {
            result += QStringLiteral("<!--") + QString::fromUtf8(node->v.text.text) +
                      QStringLiteral("-->");
        } else if (isElement(node)) {
            const QString name = tagName(node);
            result += QLatin1Char('<') + name;
            const GumboVector &attributes = node->v.element.attributes;
            for (unsigned int i = 0; i < attributes.length; ++i) {
                const auto *attr = static_cast<const GumboAttribute *>(attributes.data[i]);
                result += QLatin1Char(' ') + QString::fromUtf8(attr->name) + QStringLiteral("=\"") +
                          escapeSerializedText(QString::fromUtf8(attr->value), true) +
                          QLatin1Char('"');
            }
            result += QLatin1Char('>');
            if (!isVoidElement(name)) {
                // The end tag goes on the stack before the children and so comes out after all of
                // them and their descendants.
                pending.emplace_back(nullptr, QStringLiteral("</") + name + QLatin1Char('>'));
                pushChildren(node);
            }
        }
    }
    return result;
}

// Puts the text on lines of its own without doubling a newline that is already there: "a" and
// "\na\n" both give "\na\n". Empty text stays empty.
QString frameWithNewlines(const QString &text) {
    if (text.isEmpty()) {
        return text;
    }
    QString result = text;
    if (!result.startsWith(QLatin1Char('\n'))) {
        result.prepend(QLatin1Char('\n'));
    }
    if (!result.endsWith(QLatin1Char('\n'))) {
        result.append(QLatin1Char('\n'));
    }
    return result;
}

// Gives what stands between the code fences: the language, when the attributes of the code element
// name one, then the text framed by newlines. For a code child with the class "language-cpp" and
// the text "int a;" the result is "cpp\nint a;\n", so the language lands on the line of the
// opening fence. Both code patterns are anchored, so a code element is unwrapped only at the start
// and end of the content.
QString preContent(const GumboNode *pre) {
    static const QRegularExpression codeStart(QStringLiteral("^<code([^>]*)>"),
                                              QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression codeEnd(QStringLiteral("</code>$"),
                                            QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression language(QStringLiteral("language-(\\w+)"),
                                             QRegularExpression::CaseInsensitiveOption);
    QString inner = innerHtml(pre);
    const QRegularExpressionMatch start = codeStart.match(inner);
    if (!start.hasMatch()) {
        // innerHtml escaped the text, so decoding is what gives it back; inner tags stay in it as
        // they were serialised.
        return frameWithNewlines(decodeHtmlEntities(inner));
    }
    const QString codeAttributes = start.captured(1);
    inner.remove(0, start.capturedLength());
    inner.remove(codeEnd);
    QString text = frameWithNewlines(decodeHtmlEntities(inner));
    const QRegularExpressionMatch lang = language.match(codeAttributes);
    if (lang.hasMatch()) {
        text.prepend(lang.captured(1));
    }
    return text;
}

// Indents every line but the first, which the caller writes right after its bullet or number. The
// two extra spaces line up with the text after a one-character bullet.
QString replaceNewlinesInEntry(const QString &entry, const QString &indentation) {
    QString result = entry;
    return result.replace(QLatin1Char('\n'), QLatin1Char('\n') + indentation + continuationIndent);
}

} // namespace

// Walks one parsed fragment; its only state is the depth of the list being written.
class HtmlToTextConverter {
public:
    QString convert(const GumboNode *fragment) { return childrenText(fragment, 0); }

private:
    // childrenText and nodeText call each other, so the recursion follows the depth of the tree;
    // GumboDocument cuts the tree at maxDepth, which keeps the use of the stack bounded.
    QString childrenText(const GumboNode *node, int depth);
    QString nodeText(const GumboNode *node, int depth);
    QStringList listEntries(const GumboNode *list, int depth);
    QString bulletList(const GumboNode *list, int depth);
    QString numberedList(const GumboNode *list, int depth);
    QString spoiler(const GumboNode *span, int depth);

    int listDepth = 0;
};

QString HtmlToTextConverter::childrenText(const GumboNode *node, int depth) {
    static const QStringList blockTags{"blockquote", "ul", "ol", "h1", "h2",
                                       "h3",         "h4", "h5", "h6", "pre"};
    QString result;
    // The tag of the last element child. Text does not reset it, so two paragraphs with a newline
    // between them in the source still count as neighbours.
    QString previousTag;
    forEachChild(node, [&](const GumboNode *child) {
        const QString tag = tagName(child);
        // Paragraphs in a row are parted by a blank line. A block tag gets a newline only when
        // there is text before it that does not end with one, so a quote right after a heading
        // adds none.
        if (tag == QLatin1String("p") && previousTag == QLatin1String("p")) {
            result += QStringLiteral("\n\n");
        } else if (blockTags.contains(tag) && !result.isEmpty() &&
                   !result.endsWith(QLatin1Char('\n'))) {
            result += QLatin1Char('\n');
        }
        result += nodeText(child, depth + 1);
        if (!tag.isEmpty()) {
            previousTag = tag;
        }
    });
    return result;
}

QString HtmlToTextConverter::nodeText(const GumboNode *node, int depth) {
    if (isText(node)) {
        const QString text = QString::fromUtf8(node->v.text.text);
        // A text of just one newline, such as the source layout between two elements, is dropped;
        // other whitespace is kept.
        return text == QLatin1String("\n") ? QString() : text;
    }
    const QString tag = tagName(node);
    if (tag.isEmpty()) {
        return childrenText(node, depth);
    }
    if (tag == QLatin1String("em") || tag == QLatin1String("i")) {
        return QLatin1Char('*') + childrenText(node, depth) + QLatin1Char('*');
    }
    if (tag == QLatin1String("strong") || tag == QLatin1String("b")) {
        return QStringLiteral("**") + childrenText(node, depth) + QStringLiteral("**");
    }
    if (tag == QLatin1String("u") || tag == QLatin1String("ins")) {
        return QStringLiteral("__") + childrenText(node, depth) + QStringLiteral("__");
    }
    if (tag == QLatin1String("del") || tag == QLatin1String("strike") ||
        tag == QLatin1String("s")) {
        return QStringLiteral("~~") + childrenText(node, depth) + QStringLiteral("~~");
    }
    if (tag == QLatin1String("code")) {
        // Uses textContent and not childrenText, so that markup inside inline code adds no markers
        // of its own.
        return QLatin1Char('`') + textContent(node) + QLatin1Char('`');
    }
    if (tag == QLatin1String("pre")) {
        return QStringLiteral("```") + preContent(node) + QStringLiteral("```\n");
    }
    if (tag == QLatin1String("a")) {
        // Lower-cased only to compare the prefix; the address itself is not written to the result.
        const QString href = attribute(node, "href").value_or(QString()).toLower();
        const bool matrixLink =
            href.startsWith(matrixPermalinkPrefix()) || href.startsWith(QLatin1String("matrix:"));
        return (matrixLink ? QString() : QStringLiteral("🔗")) + childrenText(node, depth);
    }
    if (tag == QLatin1String("img")) {
        // An alt that is present but empty counts too: the image then gives no text, and title and
        // src are not tried.
        if (auto alt = attribute(node, "alt")) {
            return *alt;
        }
        if (auto title = attribute(node, "title")) {
            return *title;
        }
        return attribute(node, "src").value_or(QString());
    }
    if (tag == QLatin1String("br")) {
        return QStringLiteral("\n");
    }
    if (tag == QLatin1String("blockquote")) {
        // Lines that come from a nested quote already have a prefix and get another here, so they
        // end up with one per level: "> > a".
        QStringList lines = childrenText(node, depth).split(QLatin1Char('\n'));
        for (QString &line : lines) {
            line.prepend(QStringLiteral("> "));
        }
        return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
    }
    if (tag == QLatin1String("ul")) {
        return bulletList(node, depth);
    }
    if (tag == QLatin1String("ol")) {
        return numberedList(node, depth);
    }
    if (tag == QLatin1String("mx-reply")) {
        return {};
    }
    if (tag == QLatin1String("hr")) {
        return horizontalRule;
    }
    if (tag.size() == 2 && tag[0] == QLatin1Char('h') && tag[1] >= QLatin1Char('1') &&
        tag[1] <= QLatin1Char('6')) {
        const int level = tag[1].digitValue();
        return QString(level, QLatin1Char('#')) + QLatin1Char(' ') + childrenText(node, depth) +
               QLatin1Char('\n');
    }
    if (tag == QLatin1String("span")) {
        return spoiler(node, depth);
    }
    return childrenText(node, depth);
}

QStringList HtmlToTextConverter::listEntries(const GumboNode *list, int depth) {
    QStringList entries;
    forEachChild(list, [&](const GumboNode *child) {
        // Whitespace between the items would otherwise become entries of its own.
        if (isText(child) || (isElement(child) && tagName(child) != QLatin1String("li"))) {
            return;
        }
        entries.append(nodeText(child, depth + 1));
    });
    return entries;
}

QString HtmlToTextConverter::bulletList(const GumboNode *list, int depth) {
    // Raised while the entries are read, so that lists inside them see a greater depth, and
    // lowered before this list picks its own indentation and symbol. For an item "a" holding a
    // list with the item "b", the inner list gives four spaces and "◦ b" at depth 1; the outer
    // one, at depth 0, writes "• a" and moves the inner line two more spaces in.
    ++listDepth;
    const QStringList entries = listEntries(list, depth);
    --listDepth;
    const QString indentation = indentationUnit.repeated(listDepth);
    const QString &bullet = bulletSymbols[listDepth % 4];
    QStringList lines;
    for (const QString &entry : entries) {
        lines.append(indentation + bullet + QLatin1Char(' ') +
                     replaceNewlinesInEntry(entry, indentation));
    }
    return lines.join(QLatin1Char('\n'));
}

QString HtmlToTextConverter::numberedList(const GumboNode *list, int depth) {
    static const QRegularExpression digitsOnly(QStringLiteral("^[0-9]+$"));
    ++listDepth;
    const QStringList entries = listEntries(list, depth);
    --listDepth;
    const QString start = attribute(list, "start").value_or(QString());
    bool fits = false;
    const qlonglong parsedStart = start.toLongLong(&fits);
    // A start too large to count on from is treated like a start that is not a number.
    fits = fits && parsedStart <= std::numeric_limits<qlonglong>::max() - entries.size();
    // The pattern also turns away a sign, which toLongLong accepts: "3" counts 3, 4, 5, while
    // "-3", "+3" and a missing start count from 1.
    const qlonglong first = digitsOnly.match(start).hasMatch() && fits ? parsedStart : 1;
    const QString indentation = indentationUnit.repeated(listDepth);
    QStringList lines;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        lines.append(indentation + QString::number(first + i) + QStringLiteral(". ") +
                     replaceNewlinesInEntry(entries[i], indentation));
    }
    return lines.join(QLatin1Char('\n'));
}

QString HtmlToTextConverter::spoiler(const GumboNode *span, int depth) {
    const QString content = childrenText(span, depth);
    const std::optional<QString> reason = attribute(span, "data-mx-spoiler");
    if (!reason) {
        return content;
    }
    // Covers the converted content, markers and newlines included, with one block per UTF-16 unit,
    // so a character outside the basic plane takes two. "abc" with the reason "plot" gives "(plot)
    // ███".
    const QString blocks(content.size(), spoilerBlock);
    return reason->isEmpty() ? blocks : QLatin1Char('(') + *reason + QStringLiteral(") ") + blocks;
}

QString htmlToPlainText(const QString &html) {
    // With Unicode properties "\s" also matches a no-break space. The match takes the newlines
    // that quotes, headings and code blocks put at their end.
    static const QRegularExpression trailingWhitespace(
        QStringLiteral("\\s*$"), QRegularExpression::UseUnicodePropertiesOption);
    const GumboDocument document(html, GumboDocument::Kind::fragment);
    HtmlToTextConverter converter;
    QString text = converter.convert(document.root());
    return text.remove(trailingWhitespace);
}

} // namespace zv
