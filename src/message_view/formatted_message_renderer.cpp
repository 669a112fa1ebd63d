/*
 * Turns message HTML into the rich text that Qt draws, by walking the parsed tree and writing its
 * own tags with inline styles. What a click or a later lookup needs (links, pills, images, tasks)
 * is collected in the FormattedMessage during the same walk, and the anchors written into the text
 * carry only a kind and a number that point back to it. Task boxes are numbered over the whole
 * tree first, then the body is drawn recursively: one method chooses by tag, another joins the
 * children and puts breaks between blocks. Nesting depth and table size are bounded.
 */
#include "message_view/formatted_message_renderer.h"

#include "api/matrix_names.h"
#include "api/matrix_permalink.h"
#include "message_view/link_detection.h"
#include "message_view/mxc_media.h"
#include "room/gumbo_tree.h"
#include "room/html_escape.h"
#include "room/link_schemes.h"
#include "room/markup_bounds.h"
#include "services/l10n.h"

#include <QHash>
#include <QRegularExpression>
#include <QUrl>

#include <cmath>
#include <vector>

namespace zv {

namespace {

constexpr int maxDepth = markupBounds::maxDepth;
constexpr qsizetype maxTableRows = markupBounds::maxTableRows;
constexpr qsizetype maxTableColumns = markupBounds::maxTableColumns;
// Over all tables of one message.
constexpr qsizetype maxTableCells = markupBounds::maxTableCells;
// Counted in characters of one table's markup and tested before each row, so a table can pass it
// by the length of its last row.
constexpr qsizetype maxTableMarkup = 512 * 1024;
const QString codeBackground = QStringLiteral("#282C34");
const QString codeText = QStringLiteral("#ABB2BF");

// The alpha is written as a fraction with three decimals: black at alpha 128 becomes
// rgba(0,0,0,0.502).
QString cssColor(const QColor &color) {
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(QString::number(color.alphaF(), 'f', 3));
}

QColor withAlpha(QColor color, int alpha) {
    color.setAlpha(alpha);
    return color;
}

// Escapes the markup characters and keeps line feeds and runs of spaces as written.
QString escapeText(const QString &raw) {
    // Escaping comes first, so that the breaks and no-break spaces added below are not escaped
    // themselves.
    const QString text = htmlAttributeEscape(raw);
    QString result;
    result.reserve(text.size() + 16);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        switch (c.unicode()) {
        case '\n':
            result += QLatin1String("<br>");
            break;
        // Dropped, so that a carriage return with a line feed gives one break and not two.
        case '\r':
            break;
        case ' ':
        case '\t': {
            // Rich text collapses runs of spaces and drops those that start a line, so these
            // become no-break spaces. "a b" keeps its ordinary space, where the line may wrap,
            // while both spaces of "a  b" are replaced. The test for index 0 has to stand before
            // the last look at the previous character.
            const bool nextToSpace = (i > 0 && text[i - 1] == QLatin1Char(' ')) ||
                                     (i + 1 < text.size() && text[i + 1] == QLatin1Char(' ')) ||
                                     i == 0 || text[i - 1] == QLatin1Char('\n');
            result += nextToSpace || c == QLatin1Char('\t') ? QStringLiteral("&nbsp;")
                                                            : QStringLiteral(" ");
            break;
        }
        default:
            result += c;
        }
    }
    return result;
}

QString span(const QString &style, const QString &inner) {
    if (style.isEmpty()) {
        return inner;
    }
    return QStringLiteral("<span style=\"%1\">%2</span>").arg(style, inner);
}

// Attribute numbers; non-finite or negative values count as absent.
std::optional<double> sizeAttribute(const GumboNode *node, const char *name) {
    const std::optional<QString> text = gumbo::attribute(node, name);
    if (!text) {
        return std::nullopt;
    }
    bool ok = false;
    const double value = text->trimmed().toDouble(&ok);
    // A number with a unit, such as "20px", fails the conversion and so counts as absent too.
    if (!ok || !std::isfinite(value) || value < 0) {
        return std::nullopt;
    }
    return value;
}

bool hasClass(const GumboNode *node, const QString &name) {
    const std::optional<QString> classes = gumbo::attribute(node, "class");
    // Compares whole words, so a longer class that merely contains the name does not match.
    return classes && classes->split(QLatin1Char(' '), Qt::SkipEmptyParts).contains(name);
}

// The language of a code element: its first "language-" class, else Markdown.
QString codeLanguage(const GumboNode *node) {
    static const QString prefix = QStringLiteral("language-");
    const QString classes = gumbo::attribute(node, "class").value_or(QString());
    for (const QString &word : classes.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // The class "hljs language-cpp" gives "cpp"; words before the prefixed one are passed
        // over.
        if (word.startsWith(prefix)) {
            return word.mid(prefix.size());
        }
    }
    return QStringLiteral("md");
}

QString unrenderableCode() {
    return QStringLiteral("Unable to render code block!");
}

// The Atom One Dark colours of highlight.js's token classes; the root colour is codeText.
QString codeTokenStyle(const QString &classes) {
    struct TokenStyle {
        const char *color;
        const char *extra;
    };
    static const QHash<QString, TokenStyle> theme{
        {"comment", {"#5C6370", "font-style:italic"}},
        {"quote", {"#5C6370", "font-style:italic"}},
        {"doctag", {"#C678DD", nullptr}},
        {"keyword", {"#C678DD", nullptr}},
        {"formula", {"#C678DD", nullptr}},
        {"section", {"#E06C75", nullptr}},
        {"name", {"#E06C75", nullptr}},
        {"selector-tag", {"#E06C75", nullptr}},
        {"deletion", {"#E06C75", nullptr}},
        {"subst", {"#E06C75", nullptr}},
        {"literal", {"#56B6C2", nullptr}},
        {"string", {"#98C379", nullptr}},
        {"regexp", {"#98C379", nullptr}},
        {"addition", {"#98C379", nullptr}},
        {"attribute", {"#98C379", nullptr}},
        {"meta-string", {"#98C379", nullptr}},
        {"built_in", {"#E6C07B", nullptr}},
        {"attr", {"#D19A66", nullptr}},
        {"variable", {"#D19A66", nullptr}},
        {"template-variable", {"#D19A66", nullptr}},
        {"type", {"#D19A66", nullptr}},
        {"selector-class", {"#D19A66", nullptr}},
        {"selector-attr", {"#D19A66", nullptr}},
        {"selector-pseudo", {"#D19A66", nullptr}},
        {"number", {"#D19A66", nullptr}},
        {"symbol", {"#61AEEE", nullptr}},
        {"bullet", {"#61AEEE", nullptr}},
        {"link", {"#61AEEE", "text-decoration:underline"}},
        {"meta", {"#61AEEE", nullptr}},
        {"selector-id", {"#61AEEE", nullptr}},
        {"title", {"#61AEEE", nullptr}},
        {"emphasis", {nullptr, "font-style:italic"}},
        {"strong", {nullptr, "font-weight:700"}},
    };
    // The class names the token ("hljs-selector-tag"); a theme entry of the whole name wins
    // over one of its last part.
    const QString name = classes.section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty);
    const QString bare = name.startsWith(QLatin1String("hljs-")) ? name.mid(5) : name;
    auto entry = theme.constFind(bare);
    if (entry == theme.constEnd()) {
        // Tries the part after the last dash, so a class "hljs-foo-string" takes the style of
        // "string". "selector-tag" never gets here, having an entry of its own. A name without a
        // dash is just looked up a second time, in vain.
        entry = theme.constFind(bare.section(QLatin1Char('-'), -1));
    }
    const TokenStyle style = entry != theme.constEnd() ? *entry : TokenStyle{nullptr, nullptr};
    // A colour is written in every case: "emphasis", which has none in the theme, gives the root
    // colour followed by italics, and so does an unknown class without the italics.
    QStringList parts{QStringLiteral("color:") +
                      (style.color ? QString::fromLatin1(style.color) : codeText)};
    if (style.extra) {
        parts.append(QString::fromLatin1(style.extra));
    }
    return parts.join(QStringLiteral("; "));
}

// Draws one message. The methods return markup and append to out_ as they go, so the order of the
// walk decides the indexes in the anchors, and a node must be drawn no more than once. The task
// numbers and the table budget belong to a single message, so a walker is not to be used for a
// second one.
class Walker {
public:
    Walker(const FormattedMessageRenderer &renderer, FormattedMessage &out)
        : r_(renderer)
        , out_(out) {}

    // Numbers the task items from 1 in document order. This runs before the drawing, so that an
    // item keeps its number even when items before it are not drawn, for example inside closed
    // details.
    void numberTasks(const GumboNode *root) {
        int number = 0;
        // An explicit stack instead of recursion, because this pass has no depth limit and deeply
        // nested markup could exhaust the call stack.
        std::vector<const GumboNode *> pending{root};
        while (!pending.empty()) {
            const GumboNode *node = pending.back();
            pending.pop_back();
            if (gumbo::isElement(node) && hasClass(node, QStringLiteral("task-list-item"))) {
                taskNumbers_.insert(node, ++number);
            }
            if (const GumboVector *children = gumbo::childrenOf(node)) {
                // Pushed last to first, so that the first child is popped next and the numbers
                // follow the document.
                for (unsigned int i = children->length; i > 0; --i) {
                    pending.push_back(static_cast<const GumboNode *>(children->data[i - 1]));
                }
            }
        }
    }

    // Draws a node with all below it. inLink tells that an anchor is already open around it, in
    // which case addresses in the text are not made into links of their own, since anchors do not
    // nest.
    QString node(const GumboNode *node, int depth, bool inLink) {
        // Bounds the recursion; whatever lies at this depth or deeper is left out of the rich
        // text.
        if (depth >= maxDepth) {
            return {};
        }
        if (!gumbo::isElement(node)) {
            return gumbo::isText(node) ? textRun(QString::fromUtf8(node->v.text.text), inLink)
                                       : QString();
        }
        const QString name = gumbo::tagName(node);
        // Matrix clients put a quote of the answered message into this element as a fallback for
        // replies; it is dropped with its whole content.
        if (name == QLatin1String("mx-reply")) {
            return {};
        }
        static const QSet<QString> drawn{
            "font",       "del",     "s",       "h1",   "h2",     "h3",   "h4",      "h5",  "h6",
            "blockquote", "p",       "a",       "ul",   "ol",     "sup",  "sub",     "li",  "b",
            "i",          "u",       "strong",  "em",   "strike", "code", "hr",      "br",  "div",
            "table",      "thead",   "tbody",   "tr",   "th",     "td",   "caption", "pre", "span",
            "img",        "details", "summary", "ruby", "rp",     "rt",   "html",    "body"};
        // An element that is not in the set loses its tags and the markup inside it, but its text
        // is still shown, with links detected in it.
        if (!drawn.contains(name)) {
            return textRun(gumbo::textContent(node), inLink);
        }
        const QString parentName = node->parent ? gumbo::tagName(node->parent) : QString();
        if (name == QLatin1String("br")) {
            return QStringLiteral("<br>");
        }
        if (name == QLatin1String("a") && gumbo::attribute(node, "href")) {
            return link(node, depth);
        }
        // An item outside a list has no marker to take and falls through to its children alone.
        if (name == QLatin1String("li") &&
            (parentName == QLatin1String("ul") || parentName == QLatin1String("ol"))) {
            return listItem(node, depth, inLink, parentName);
        }
        // The bar at the left is a table cell 5 wide. Its colour is given by name and so has no
        // alpha, while the text colour keeps its own.
        if (name == QLatin1String("blockquote")) {
            return QStringLiteral("<table cellspacing=\"0\" cellpadding=\"0\"><tr><td width=\"5\" "
                                  "bgcolor=\"%1\"></td><td style=\"padding-left:8px; "
                                  "font-style:italic; color:%2\">%3</td></tr></table>")
                .arg(r_.textColor.name(), cssColor(r_.textColor), children(node, depth, inLink));
        }
        if (name == QLatin1String("code")) {
            return code(node, parentName == QLatin1String("pre"));
        }
        if (name == QLatin1String("img")) {
            return image(node);
        }
        if (name == QLatin1String("table")) {
            return table(node, depth, inLink);
        }
        if (name == QLatin1String("hr")) {
            return QStringLiteral("<hr>");
        }
        if (name == QLatin1String("details")) {
            return details(node, depth, inLink);
        }
        // Tested before the coloured spans below, so that a spoiler which also names colours is
        // still covered.
        if (name == QLatin1String("span") && gumbo::attribute(node, "data-mx-spoiler")) {
            return spoiler(node, depth);
        }
        // Drawn only now, after the cases that draw their children themselves. Drawing them
        // earlier would record their links, images and tasks twice and shift the indexes.
        const QString inner = children(node, depth, inLink);
        if (name == QLatin1String("body")) {
            // The base colour and size, which everything inside inherits unless its own style says
            // otherwise.
            return span(QStringLiteral("color:%1; font-size:%2px")
                            .arg(cssColor(r_.textColor), QString::number(r_.fontSize)),
                        inner);
        }
        // Anchors with an href were handled above; this one looks like a link but has nothing to
        // open.
        if (name == QLatin1String("a")) {
            return span(linkStyle(), inner);
        }
        if (name == QLatin1String("strong")) {
            return span(QStringLiteral("font-weight:700"), inner);
        }
        if (name == QLatin1String("em") || name == QLatin1String("i")) {
            return span(QStringLiteral("font-style:italic"), inner);
        }
        if (name == QLatin1String("del") || name == QLatin1String("s")) {
            return span(QStringLiteral("text-decoration:line-through"), inner);
        }
        if (name == QLatin1String("u")) {
            return span(QStringLiteral("text-decoration:underline"), inner);
        }
        // Factors of the message's font size: at 15 px an h1 is drawn at 24 px.
        static const QHash<QString, double> headingScale{{"h1", 1.6}, {"h2", 1.5}, {"h3", 1.4},
                                                         {"h4", 1.3}, {"h5", 1.2}, {"h6", 1.1}};
        if (headingScale.contains(name)) {
            return span(QStringLiteral("font-size:%1px")
                            .arg(QString::number(r_.fontSize * headingScale.value(name))),
                        inner);
        }
        if (name == QLatin1String("span")) {
            std::optional<QColor> color;
            if (const auto value = gumbo::attribute(node, "color")) {
                color = parseHtmlColor(*value);
            }
            // Reached when the plain attribute is missing and also when it cannot be parsed, so a
            // bad value there does not hide a good one here.
            if (!color) {
                if (const auto value = gumbo::attribute(node, "data-mx-color")) {
                    color = parseHtmlColor(*value);
                }
            }
            // The text colour is written out when the span names none, so a plain span inside a
            // coloured one goes back to the text colour.
            QString style = QStringLiteral("color:") + cssColor(color.value_or(r_.textColor));
            if (const auto value = gumbo::attribute(node, "data-mx-bg-color")) {
                if (const std::optional<QColor> background = parseHtmlColor(*value)) {
                    style += QStringLiteral("; background-color:") + cssColor(*background);
                }
            }
            return span(style, inner);
        }
        if (name == QLatin1String("sup")) {
            return span(QStringLiteral("vertical-align:super"), inner);
        }
        if (name == QLatin1String("sub")) {
            return span(QStringLiteral("vertical-align:sub"), inner);
        }
        // font, b, strike, p, div, lists, pre, summary, ruby, html, table parts outside a
        // table: their children only.
        return inner;
    }

    // Draws the children in order and adds the breaks between blocks that the dropped block tags
    // would have given: two after a paragraph, list or table, one after a heading or list item.
    QString children(const GumboNode *parent, int depth, bool inLink) {
        const GumboVector *list = gumbo::childrenOf(parent);
        if (!list) {
            return {};
        }
        // A block gets its break only when another element follows, so the drawing does not end in
        // empty lines. Elements are looked for rather than nodes, because a line feed often trails
        // the last tag. Two paragraphs "a" and "b" give a, two breaks, b.
        int lastElement = -1;
        for (unsigned int i = 0; i < list->length; ++i) {
            if (gumbo::isElement(static_cast<const GumboNode *>(list->data[i]))) {
                lastElement = int(i);
            }
        }
        static const QSet<QString> paragraphLike{"p",   "ul",    "ol",      "pre",
                                                 "div", "table", "details", "blockquote"};
        static const QSet<QString> lineLike{"h1", "h2", "h3", "h4", "h5", "h6", "li"};
        QString result;
        for (unsigned int i = 0; i < list->length; ++i) {
            const auto *child = static_cast<const GumboNode *>(list->data[i]);
            // The single place where the depth grows for ordinary elements; callers pass their own
            // depth.
            result += node(child, depth + 1, inLink);
            if (gumbo::isElement(child) && int(i) != lastElement) {
                const QString name = gumbo::tagName(child);
                if (paragraphLike.contains(name)) {
                    result += QStringLiteral("<br><br>");
                } else if (lineLike.contains(name)) {
                    result += QStringLiteral("<br>");
                }
            }
        }
        return result;
    }

private:
    QString linkStyle() const {
        return QStringLiteral("color:%1; text-decoration:underline").arg(cssColor(r_.linkColor));
    }

    // Wraps the markup in an anchor whose address is the private scheme, the kind and a number. An
    // address taken from the message stays in out_.links and does not get into the anchor, so a
    // click has to be resolved through the lists.
    QString anchor(const QString &kind, int index, const QString &style, const QString &inner) {
        return QStringLiteral("<a href=\"%1:%2/%3\" style=\"%4\">%5</a>")
            .arg(renderedLinkScheme, kind, QString::number(index), style, inner);
    }

    QString textRun(const QString &text, bool inLink) {
        // A text node of one line feed is the gap between two tags in the source; escapeText would
        // draw it as a break.
        if (text == QLatin1String("\n")) {
            return {};
        }
        if (inLink) {
            return escapeText(text);
        }
        QString result;
        qsizetype at = 0;
        // Relies on the links coming in order and without overlap, as "at" only moves forward. In
        // a text of 13 characters with a link of 5 at position 4, characters 0 to 3 are escaped, 4
        // to 8 become the anchor, and "at" is 9 for the rest.
        for (const DetectedLink &found : detectLinks(text)) {
            result += escapeText(text.mid(at, found.start - at));
            const QString shown = text.mid(found.start, found.length);
            // Appended before the anchor is made, since the anchor's index is taken from the size
            // of the list.
            out_.links.append({found.target, shown});
            result += anchor(QStringLiteral("link"), int(out_.links.size() - 1), linkStyle(),
                             escapeText(shown));
            at = found.start + found.length;
        }
        return result + escapeText(text.mid(at));
    }

    // The node must have an href, as the attribute is used without a test. A link to a user
    // becomes a pill, one that may be opened becomes an anchor, and any other is reduced to its
    // content.
    QString link(const GumboNode *node, int depth) {
        const QString href = *gumbo::attribute(node, "href");
        const QString text = gumbo::textContent(node);
        const std::optional<QString> userId = userIdOfLink(href);
        // When the text is the address itself, it is shown as written and not replaced by a pill.
        if (userId && text != href) {
            RenderedPill pill =
                r_.memberOf ? r_.memberOf(*userId) : RenderedPill{*userId, *userId, {}};
            // The lookup supplies the name and avatar, but the id always comes from the link, so a
            // click leads to the user who was linked.
            pill.userId = *userId;
            out_.pills.append(pill);
            QString avatar;
            // An avatar that is not a valid mxc address is left out, and the pill shows the name
            // alone.
            if (pill.avatarUrl && MxcUri::parse(*pill.avatarUrl)) {
                RenderedImage picture{*pill.avatarUrl, 16, 16, false};
                out_.images.append(picture);
                avatar = QStringLiteral("<img src=\"%1\" width=\"16\" height=\"16\">&nbsp;")
                             .arg(picture.source());
            }
            // Shows the name from the lookup and ignores the link's own text, so a sender cannot
            // label one user's link with another's name.
            return anchor(QStringLiteral("user"), int(out_.pills.size() - 1), linkStyle(),
                          avatar + escapeText(pill.displayName));
        }
        if (!isOpenableLink(href)) {
            // Drawn as if inside a link, so that an address in the text of a refused link does not
            // become a link by detection.
            return children(node, depth, true);
        }
        out_.links.append({href, text});
        // Fixed before the children are drawn, because a nested anchor would append to the same
        // list.
        const int index = int(out_.links.size() - 1);
        return anchor(QStringLiteral("link"), index, linkStyle(), children(node, depth, true));
    }

    QString listItem(const GumboNode *node, int depth, bool inLink, const QString &parentName) {
        QString marker;
        // Here the class attribute must be exactly this word; with further classes beside it the
        // item gets an ordinary marker.
        if (gumbo::attribute(node, "class") == QStringLiteral("task-list-item")) {
            marker = taskBox(node);
        } else if (parentName == QLatin1String("ul")) {
            marker = QStringLiteral("• ");
        } else {
            bool ok = false;
            // Counted in 64 bits: a start near the largest int goes on past it.
            qint64 start = gumbo::attribute(node->parent, "start").value_or(QString()).toInt(&ok);
            // The conversion leaves 0 when the start is missing or no number, while such a list
            // begins at 1.
            if (!ok) {
                start = 1;
            }
            // Counts the elements before this one, so text between the items does not matter. In a
            // list that starts at 3, the second item has index 1 and is marked "4.".
            qint64 index = 0;
            gumbo::forEachChild(node->parent, [&, found = false](const GumboNode *sibling) mutable {
                if (sibling == node) {
                    found = true;
                }
                if (!found && gumbo::isElement(sibling)) {
                    ++index;
                }
            });
            marker = QString::number(index + start) + QStringLiteral(". ");
        }
        return QStringLiteral("&emsp;") + marker + children(node, depth, inLink);
    }

    // Records the state of a task box and draws it. A box is ticked by the HTML or by a relation
    // from some user; it can be clicked when ticking it, or taking back one's own tick, is
    // possible.
    QString taskBox(const GumboNode *node) {
        RenderedTask task;
        task.number = taskNumbers_.value(node);
        for (const Event &relation : r_.checkboxRelations) {
            const QJsonValue id = relation.content.value(contentKey::relatesTo)
                                      .toObject()
                                      .value(QStringLiteral("checkbox_id"));
            // The id must be a whole number before it is cast, or 2.5 would be cut to 2 and tick
            // the wrong box. The first relation that matches decides.
            if (id.isDouble() && id.toDouble() == std::floor(id.toDouble()) &&
                qint64(id.toDouble()) == task.number) {
                task.relationEventId = relation.eventId;
                // A relation still on its way has no server id to redact yet.
                task.enabled = relation.sender == r_.ownUserId && isSent(relation.status);
                break;
            }
        }
        // Nobody has ticked the box by a relation, so it is open to the user, subject to the
        // checks below.
        if (!task.relationEventId) {
            task.enabled = true;
        }
        const GumboNode *firstElement = nullptr;
        gumbo::forEachChild(node, [&](const GumboNode *child) {
            if (!firstElement && gumbo::isElement(child)) {
                firstElement = child;
            }
        });
        // Looks at the first child element alone, and only the attribute value "true" counts as
        // checked.
        task.checkedInHtml =
            firstElement && gumbo::attribute(firstElement, "checked") == QStringLiteral("true");
        task.ticked = task.checkedInHtml || task.relationEventId.has_value();
        // A box checked in the HTML has no relation that could be redacted to clear it, and every
        // change needs the right to send. A box ticked by another user is thus drawn ticked,
        // dimmed and without an anchor.
        task.enabled = task.enabled && !task.checkedInHtml && r_.canSendMessages;
        out_.tasks.append(task);
        const QString glyph = task.ticked ? QStringLiteral("☑") : QStringLiteral("☐");
        if (!task.enabled) {
            return span(QStringLiteral("color:") + cssColor(withAlpha(r_.textColor, 128)), glyph) +
                   QStringLiteral(" ");
        }
        // The anchor carries the task's number, which starts at 1, and not its position in
        // out_.tasks.
        return anchor(QStringLiteral("task"), task.number,
                      QStringLiteral("color:%1; text-decoration:none").arg(cssColor(r_.textColor)),
                      glyph) +
               QStringLiteral(" ");
    }

    QString code(const GumboNode *node, bool block) {
        const QString raw = gumbo::textContent(node);
        // The plain text stands whenever no highlighted form is known or its outcome is neither of
        // the two handled below.
        QString text = escapeText(raw);
        if (const std::optional<HighlightedCode> highlighted =
                r_.highlightedCode ? r_.highlightedCode(codeLanguage(node), raw) : std::nullopt) {
            if (highlighted->outcome == HighlightedCode::Outcome::highlighted) {
                // The highlighter's HTML is parsed and drawn again instead of being inserted, so
                // only its text and the theme's own styles get into the message.
                const GumboDocument document(highlighted->html);
                const GumboNode *body = document.body();
                text = body ? highlightedNode(body, 1) : unrenderableCode();
            } else if (highlighted->outcome == HighlightedCode::Outcome::failed) {
                text = unrenderableCode();
            }
        }
        // Code outside a pre stays in the line, with a no-break space on each side as padding; the
        // form below is a table of one cell.
        if (!block) {
            return QStringLiteral("<span style=\"background-color:%1; color:%2; "
                                  "font-family:monospace\">&nbsp;%3&nbsp;</span>")
                .arg(codeBackground, codeText, text);
        }
        return QStringLiteral("<table bgcolor=\"%1\" border=\"1\" cellspacing=\"0\" "
                              "cellpadding=\"4\" style=\"border-color:%2; border-style:solid\">"
                              "<tr><td style=\"color:%2; font-family:monospace\">"
                              "<span style=\"color:%2\">%3</span></td></tr></table>")
            .arg(codeBackground, codeText, text);
    }

    // A node of highlight.js's output: its text, in the theme's style for its class.
    QString highlightedNode(const GumboNode *node, int depth) {
        // Counts its own depth from the body of the highlighter's output, apart from the depth of
        // the message around it.
        if (depth >= maxDepth) {
            return {};
        }
        if (!gumbo::isElement(node)) {
            return gumbo::isText(node) ? escapeText(QString::fromUtf8(node->v.text.text))
                                       : QString();
        }
        QString inner;
        if (const GumboVector *children = gumbo::childrenOf(node)) {
            for (unsigned int i = 0; i < children->length; ++i) {
                inner +=
                    highlightedNode(static_cast<const GumboNode *>(children->data[i]), depth + 1);
            }
        }
        const std::optional<QString> classes = gumbo::attribute(node, "class");
        return classes ? span(codeTokenStyle(*classes), inner) : inner;
    }

    QString image(const GumboNode *node) {
        const QString source = gumbo::attribute(node, "src").value_or(QString()).trimmed();
        // Only mxc addresses are drawn as images; for others the alternative text is shown and the
        // address is not loaded.
        if (!MxcUri::parse(source)) {
            return escapeText(gumbo::attribute(node, "alt").value_or(QString()));
        }
        const std::optional<double> widthAttribute = sizeAttribute(node, "width");
        const std::optional<double> heightAttribute = sizeAttribute(node, "height");
        // A missing side takes the value of the other, and 64 stands in when both are missing.
        double width = widthAttribute.value_or(heightAttribute.value_or(64));
        double height = heightAttribute.value_or(widthAttribute.value_or(64));
        // At least 1, so that a limit of zero or less does not scale the picture to nothing or
        // turn it over.
        const double limit = std::max<double>(1, r_.maxImageSize);
        if (width > limit || height > limit) {
            // The smaller ratio makes both sides fit and keeps the proportions: 800 by 400 with a
            // limit of 400 is scaled by 0.5 to 400 by 200.
            const double scale = std::min(limit / width, limit / height);
            width *= scale;
            height *= scale;
        }
        RenderedImage picture{source, int(std::lround(width)), int(std::lround(height)), false};
        // Multiplied as double, because the product of two large sides could overflow an int. 256
        // by 256 is exactly 65536 and still asks for the full image.
        picture.thumbnail = double(picture.width) * picture.height > 65536;
        out_.images.append(picture);
        return QStringLiteral("<img src=\"%1\" width=\"%2\" height=\"%3\">")
            .arg(picture.source())
            .arg(picture.width)
            .arg(picture.height);
    }

    // Works in two passes: the rows and their cells are collected first, since the widest row must
    // be known to pad the others, and then drawn within the budget.
    QString table(const GumboNode *node, int depth, bool inLink) {
        QList<const GumboNode *> rows;
        gumbo::forEachChild(node, [&](const GumboNode *child) {
            const QString name = gumbo::tagName(child);
            if (name == QLatin1String("thead") || name == QLatin1String("tbody") ||
                name == QLatin1String("tfoot")) {
                gumbo::forEachChild(child, [&](const GumboNode *row) {
                    if (gumbo::tagName(row) == QLatin1String("tr")) {
                        rows.append(row);
                    }
                });
            } else if (name == QLatin1String("tr")) {
                rows.append(child);
            }
        });
        // Short rows are padded to the widest, so a few wide rows among many short ones would
        // multiply the markup: rows, columns, the cells of all tables of the message and the
        // size of the markup are bounded, and a table beyond them is drawn cut, with a note.
        bool cut = false;
        QList<QList<const GumboNode *>> cells;
        qsizetype columns = 0;
        for (const GumboNode *row : rows) {
            QList<const GumboNode *> rowCells;
            gumbo::forEachChild(row, [&](const GumboNode *cell) {
                const QString name = gumbo::tagName(cell);
                if (name == QLatin1String("td") || name == QLatin1String("th")) {
                    rowCells.append(cell);
                }
            });
            // A row without cells is skipped before the row limit is tested, so it does not count
            // towards it.
            if (rowCells.isEmpty()) {
                continue;
            }
            // Tested when a further row is at hand, so a table with exactly the allowed number of
            // rows is not marked as cut.
            if (cells.size() == maxTableRows) {
                cut = true;
                break;
            }
            if (rowCells.size() > maxTableColumns) {
                rowCells.resize(maxTableColumns);
                cut = true;
            }
            columns = std::max(columns, rowCells.size());
            cells.append(rowCells);
        }
        QString result = QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\" "
                                        "style=\"border-color:%1; border-style:solid\">")
                             .arg(cssColor(withAlpha(r_.textColor, 100)));
        qsizetype drawnRows = 0;
        for (const auto &row : cells) {
            // The budget is charged by the padded width, not by the cells a row really has. With
            // 10 cells left and 3 columns, three rows are drawn (7, 4, 1 left) and the fourth is
            // cut.
            if (tableCellsLeft_ < columns || result.size() > maxTableMarkup) {
                cut = true;
                break;
            }
            // Charged before the cells are drawn, so that a table nested in this row sees what is
            // truly left.
            tableCellsLeft_ -= columns;
            ++drawnRows;
            result += QStringLiteral("<tr>");
            for (qsizetype i = 0; i < columns; ++i) {
                QString inner;
                if (i < row.size()) {
                    // The row and the cell are walked here and not through node, so their two
                    // levels are added by hand; otherwise nested tables would reach the depth
                    // limit too late.
                    inner = children(row[i], depth + 2, inLink);
                    if (gumbo::tagName(row[i]) == QLatin1String("th")) {
                        inner = span(QStringLiteral("font-weight:700"), inner);
                    }
                }
                result += QStringLiteral("<td style=\"padding:3px 6px; color:%1\">%2</td>")
                              .arg(cssColor(r_.textColor), inner);
            }
            result += QStringLiteral("</tr>");
        }
        result += QStringLiteral("</table>");
        if (cut) {
            // Without a single row the empty frame is dropped and the note stands alone.
            if (drawnRows == 0) {
                result.clear();
            } else {
                result += QStringLiteral("<br>");
            }
            result += span(QStringLiteral("font-style:italic; color:") +
                               cssColor(withAlpha(r_.textColor, 150)),
                           escapeText(qtTrId("messageTableCut")));
        }
        return result;
    }

    // Draws the arrow and, when open, all the children; when closed, just the summary. Only the
    // arrow is inside the anchor, so links in the summary keep their own anchors.
    QString details(const GumboNode *node, int depth, bool inLink) {
        const int index = out_.detailsCount++;
        const bool open = r_.openDetails.contains(index);
        QString inner;
        if (open) {
            inner = children(node, depth, inLink);
        } else {
            gumbo::forEachChild(node, [&](const GumboNode *child) {
                if (gumbo::tagName(child) == QLatin1String("summary")) {
                    // The same depth as the summary's children have when the element is open.
                    inner += children(child, depth + 1, inLink);
                }
            });
        }
        return anchor(QStringLiteral("details"), index,
                      QStringLiteral("color:%1; text-decoration:none").arg(cssColor(r_.textColor)),
                      open ? QStringLiteral("▼") : QStringLiteral("▶")) +
               QStringLiteral(" ") + inner;
    }

    QString spoiler(const GumboNode *node, int depth) {
        const int index = out_.spoilerCount++;
        const bool shown = r_.shownSpoilers.contains(index);
        // Hidden text has a background of its own colour; showing it makes the background
        // transparent and leaves the text as it is.
        const QString background = shown ? QStringLiteral("transparent") : cssColor(r_.textColor);
        return anchor(QStringLiteral("spoiler"), index,
                      QStringLiteral("color:%1; background-color:%2; text-decoration:none")
                          .arg(cssColor(r_.textColor), background),
                      children(node, depth, true));
    }

    const FormattedMessageRenderer &r_;
    FormattedMessage &out_;
    // Keyed by node address, so the parsed document must outlive the walker.
    QHash<const GumboNode *, int> taskNumbers_;
    // Shared by all tables of the message, nested ones included, so many small tables cannot get
    // past the limit that holds for one.
    qsizetype tableCellsLeft_ = maxTableCells;
};

} // namespace

std::optional<QColor> parseHtmlColor(const QString &text) {
    QString hex = text;
    if (hex.startsWith(QLatin1Char('#'))) {
        hex.remove(0, 1);
    }
    // Six digits have no alpha and are made opaque: "#336699" becomes FF336699. With eight digits
    // the first two are the alpha, as Qt orders them, and not the last two as in CSS.
    if (hex.size() == 6) {
        hex.prepend(QStringLiteral("FF"));
    }
    bool ok = false;
    const uint value = hex.toUInt(&ok, 16);
    // A colour name such as "red" is no hexadecimal number and gives no colour.
    if (!ok) {
        return std::nullopt;
    }
    return QColor::fromRgba(value);
}

QString plainBodyMarkup(const QString &body) {
    // "&" first, so that a body with character references shows them as written.
    QString markup = body;
    // Were this replaced last, the "&" of the references added for the angle brackets would be
    // escaped again and show up in the text.
    markup.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    markup.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    markup.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    return markup;
}

// Builds the address under which the drawn text asks Qt for the picture. The size and the
// thumbnail flag are part of it, so the same media at another size has another address. Empty when
// the mxc address does not parse.
QString RenderedImage::source() const {
    const std::optional<MxcUri> parts = MxcUri::parse(mxcUri);
    if (!parts) {
        return {};
    }
    return QStringLiteral("image://mxc/%1/%2?width=%3&height=%4&thumbnail=%5")
        .arg(parts->server, parts->mediaId)
        .arg(width)
        .arg(height)
        .arg(thumbnail ? 1 : 0);
}

bool FormattedMessage::collapsed(int maxLines) const {
    // A limit below 1 turns collapsing off.
    if (maxLines < 1) {
        return false;
    }
    // Long lines wrap, so besides the line feeds the length counts, at 50 characters a line. With
    // a limit of 10, a text collapses from its 11th line or its 501st character; the product is
    // widened so it cannot overflow.
    return textContent.count(QLatin1Char('\n')) + 1 > maxLines ||
           textContent.size() > qsizetype(maxLines) * 50;
}

FormattedMessage FormattedMessageRenderer::render(const QString &html) const {
    FormattedMessage out;
    const GumboDocument document(html);
    const GumboNode *body = document.body();
    // Without a body the message stays empty, without even the room for the badge.
    if (!body) {
        return out;
    }
    Walker walker(*this, out);
    // Has to come before the walk, which looks the numbers up while it draws the boxes.
    walker.numberTasks(document.root());
    out.textContent = gumbo::textContent(body);
    out.richText = walker.node(body, 1, false) + badgeReserve();
    return out;
}

// Shows the text as written, without parsing it as HTML or looking for links, so the lists of
// links, pills and images stay empty.
FormattedMessage FormattedMessageRenderer::renderPlain(const QString &text) const {
    FormattedMessage out;
    out.textContent = text;
    out.richText = span(QStringLiteral("color:%1; font-size:%2px")
                            .arg(cssColor(textColor), QString::number(fontSize)),
                        escapeText(text)) +
                   badgeReserve();
    return out;
}

// Fills the width of the badge with no-break spaces, each taken to be 0.3 of the font size wide,
// plus 8 as a gap. At size 15 and a width of 40 that is 48 / 4.5, rounded up to 11 spaces. The
// lower bound of 1 avoids a division by zero at font size 0.
QString FormattedMessageRenderer::badgeReserve() const {
    if (badgeReserveWidth <= 0) {
        return {};
    }
    // Keeps the end of the last line free for the time badge drawn over it.
    const int spaces = int(std::ceil((badgeReserveWidth + 8) / std::max(1.0, fontSize * 0.3)));
    return QStringLiteral("<span style=\"font-size:%1px\">%2</span>")
        .arg(QString::number(fontSize), QStringLiteral("&nbsp;").repeated(spaces));
}

// Gives the user id a link points to, or nothing when it leads elsewhere. Four forms are accepted:
// a permalink of the configured host, one of matrix.to, a matrix: URI and the bare id.
std::optional<QString> userIdOfLink(const QString &href) {
    // The part before the first colon may hold no slash or space, and the server part allows for a
    // port and a bracketed IPv6 address. Links to rooms and events fail here, as they do not begin
    // with "@" or have a slash in the server part.
    static const QRegularExpression userId(QStringLiteral("^@[^:/\\s]+:[A-Za-z0-9.\\-:\\[\\]]+$"));
    QString candidate;
    const QString permalinkPrefix =
        QStringLiteral("https://") + matrixPermalinkHost() + QStringLiteral("/#/");
    if (href.startsWith(permalinkPrefix)) {
        candidate = QUrl::fromPercentEncoding(href.mid(permalinkPrefix.size()).toUtf8());
    } else if (href.startsWith(QLatin1String("https://matrix.to/#/"))) {
        candidate = QUrl::fromPercentEncoding(href.mid(20).toUtf8());
    } else if (href.startsWith(QLatin1String("matrix:u/"))) {
        // This form leaves out the leading "@", so it is put back: "matrix:u/me:host" gives
        // "@me:host".
        candidate = QStringLiteral("@") + QUrl::fromPercentEncoding(href.mid(9).toUtf8());
    } else {
        candidate = href;
    }
    // Cuts off a query, which the pattern would otherwise refuse.
    candidate = candidate.section(QLatin1Char('?'), 0, 0);
    if (!userId.match(candidate).hasMatch()) {
        return std::nullopt;
    }
    return candidate;
}

} // namespace zv
