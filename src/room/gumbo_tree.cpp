#include "room/gumbo_tree.h"

#include <QHash>
#include <QSet>

#include <cstring>
#include <vector>

namespace zv {

namespace {

// Deeper than this the input's own tags are left out before gumbo sees them. Gumbo looks
// through the stack of open elements at many start tags ("is there a p to close?"), so
// thousands of nested elements cost it time quadratic in their number; below this depth
// the tree is cut at maxDepth anyway.
constexpr qsizetype maxParsedDepth = 4 * GumboDocument::maxDepth;

bool isAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isTagNameEnd(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '/' || c == '>';
}

// The position of the end tag of a raw-text element ("</script"), or -1.
qsizetype rawTextEnd(const QByteArray &html, qsizetype from, const QByteArray &name) {
    qsizetype at = from;
    while ((at = html.indexOf("</", at)) >= 0) {
        if (html.mid(at + 2, name.size()).compare(name, Qt::CaseInsensitive) == 0) {
            return at;
        }
        at += 2;
    }
    return -1;
}

} // namespace

QByteArray GumboDocument::boundNesting(const QByteArray &html, int &dropped) {
    static const QSet<QByteArray> voidElements{
        "area", "base", "br",    "col",    "embed", "hr",  "img",      "input",   "keygen",
        "link", "meta", "param", "source", "track", "wbr", "basefont", "bgsound", "frame"};
    static const QSet<QByteArray> rawText{"script", "style",   "textarea", "title",    "xmp",
                                          "iframe", "noembed", "noframes", "plaintext"};
    // Start tags that end an open element of their own kind: siblings, not children.
    static const QSet<QByteArray> endsSibling{"li", "p",  "dt", "dd", "option",
                                              "tr", "td", "th", "rt", "rp"};
    // Elements whose children are the siblings: a list item in a nested list ends none
    // outside it.
    static const QSet<QByteArray> siblingsWithin{"ul",         "ol",    "dl",   "table",  "tbody",
                                                 "thead",      "tfoot", "tr",   "select", "div",
                                                 "blockquote", "ruby",  "body", "html"};
    const auto isCell = [](const QByteArray &name) { return name == "td" || name == "th"; };
    std::vector<QByteArray> open;
    // Left-out start tags still open, by name: their end tags are left out too.
    QHash<QByteArray, int> leftOut;
    QByteArray out;
    qsizetype copied = 0;
    const qsizetype size = html.size();
    const char *data = html.constData();
    qsizetype i = 0;
    while ((i = html.indexOf('<', i)) >= 0) {
        const qsizetype start = i;
        if (size - i >= 4 && std::memcmp(data + i, "<!--", 4) == 0) {
            const qsizetype end = html.indexOf("-->", i + 4);
            if (end < 0) {
                break;
            }
            i = end + 3;
            continue;
        }
        const bool closing = i + 1 < size && data[i + 1] == '/';
        const qsizetype nameAt = i + (closing ? 2 : 1);
        if (nameAt >= size || !isAsciiLetter(data[nameAt])) {
            ++i;
            continue;
        }
        qsizetype nameEnd = nameAt;
        while (nameEnd < size && !isTagNameEnd(data[nameEnd])) {
            ++nameEnd;
        }
        // The tag ends at the first ">" outside a quoted attribute value.
        qsizetype at = nameEnd;
        char quote = 0;
        for (; at < size; ++at) {
            const char c = data[at];
            if (quote) {
                quote = c == quote ? 0 : quote;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '>') {
                break;
            }
        }
        if (at >= size) {
            // An unfinished tag: what follows is no markup.
            break;
        }
        const qsizetype tagEnd = at + 1;
        const QByteArray name = html.mid(nameAt, nameEnd - nameAt).toLower();
        bool leaveOut = false;
        if (closing) {
            if (const auto found = leftOut.find(name); found != leftOut.end()) {
                leaveOut = true;
                if (--*found == 0) {
                    leftOut.erase(found);
                }
            } else {
                for (qsizetype k = qsizetype(open.size()); k > 0; --k) {
                    if (open[k - 1] == name) {
                        open.resize(k - 1);
                        break;
                    }
                }
            }
        } else if (!voidElements.contains(name) && data[at - 1] != '/') {
            if (endsSibling.contains(name)) {
                // An open one of its kind a few elements up ends here (a row ends its cells).
                const auto sameKind = [&](const QByteArray &other) {
                    return other == name || (isCell(name) && isCell(other));
                };
                for (qsizetype k = qsizetype(open.size()), seen = 0; k > 0 && seen < 4;
                     --k, ++seen) {
                    if (sameKind(open[k - 1])) {
                        open.resize(k - 1);
                        break;
                    }
                    if (siblingsWithin.contains(open[k - 1])) {
                        break;
                    }
                }
            }
            if (qsizetype(open.size()) >= maxParsedDepth) {
                leaveOut = true;
                ++leftOut[name];
            } else {
                open.push_back(name);
                if (rawText.contains(name)) {
                    // Its text is no markup: on to its end tag.
                    const qsizetype end = rawTextEnd(html, tagEnd, name);
                    if (end < 0) {
                        break;
                    }
                    i = end;
                    continue;
                }
            }
        }
        if (leaveOut) {
            ++dropped;
            out.append(data + copied, start - copied);
            copied = tagEnd;
        }
        i = tagEnd;
    }
    if (dropped == 0) {
        return html;
    }
    out.append(data + copied, size - copied);
    return out;
}

// An element cut at the depth limit: its children are swapped for one text node until the
// document goes, then given back for gumbo to free.
struct GumboDocument::FlattenedElement {
    GumboVector *children = nullptr;
    GumboVector original{};
    QByteArray text;
    GumboNode textNode{};
    void *slot[1] = {nullptr};
};

GumboDocument::GumboDocument(const QString &html, Kind kind)
    : options_(kGumboDefaultOptions)
    , utf8_(boundNesting(html.toUtf8(), leftOutTags_)) {
    options_.max_errors = 0;
    options_.stop_on_first_error = false;
    if (kind == Kind::fragment) {
        options_.fragment_context = GUMBO_TAG_DIV;
        options_.fragment_namespace = GUMBO_NAMESPACE_HTML;
    }
    output_ = gumbo_parse_with_options(&options_, utf8_.constData(), size_t(utf8_.size()));
    flattenBelowMaxDepth();
}

GumboDocument::~GumboDocument() {
    for (const auto &element : flattened_) {
        *element->children = element->original;
    }
    gumbo_destroy_output(&options_, output_);
}

void GumboDocument::flattenBelowMaxDepth() {
    std::vector<std::pair<GumboNode *, int>> pending{{output_->document, 0}};
    while (!pending.empty()) {
        const auto [node, depth] = pending.back();
        pending.pop_back();
        auto *children = const_cast<GumboVector *>(gumbo::childrenOf(node));
        if (!children || children->length == 0) {
            continue;
        }
        if (depth < maxDepth) {
            for (unsigned int i = 0; i < children->length; ++i) {
                pending.emplace_back(static_cast<GumboNode *>(children->data[i]), depth + 1);
            }
            continue;
        }
        auto element = std::make_unique<FlattenedElement>();
        element->children = children;
        element->original = *children;
        element->text = gumbo::textContent(node).toUtf8();
        element->textNode.type = GUMBO_NODE_TEXT;
        element->textNode.parent = node;
        element->textNode.v.text.text = element->text.constData();
        element->slot[0] = &element->textNode;
        children->data = element->slot;
        children->length = 1;
        children->capacity = 1;
        flattened_.push_back(std::move(element));
    }
}

const GumboNode *GumboDocument::body() const {
    const GumboNode *found = nullptr;
    gumbo::forEachChild(root(), [&](const GumboNode *child) {
        if (!found && gumbo::tagName(child) == QLatin1String("body")) {
            found = child;
        }
    });
    return found;
}

namespace gumbo {

bool isElement(const GumboNode *node) {
    return node->type == GUMBO_NODE_ELEMENT || node->type == GUMBO_NODE_TEMPLATE;
}

bool isText(const GumboNode *node) {
    return node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_WHITESPACE ||
           node->type == GUMBO_NODE_CDATA;
}

const GumboVector *childrenOf(const GumboNode *node) {
    if (isElement(node)) {
        return &node->v.element.children;
    }
    if (node->type == GUMBO_NODE_DOCUMENT) {
        return &node->v.document.children;
    }
    return nullptr;
}

QString tagName(const GumboNode *node) {
    if (!isElement(node)) {
        return {};
    }
    const GumboElement &element = node->v.element;
    if (element.tag != GUMBO_TAG_UNKNOWN) {
        return QString::fromUtf8(gumbo_normalized_tagname(element.tag));
    }
    GumboStringPiece name = element.original_tag;
    gumbo_tag_from_original_text(&name);
    return QString::fromUtf8(name.data, qsizetype(name.length)).toLower();
}

std::optional<QString> attribute(const GumboNode *node, const char *name) {
    if (!isElement(node)) {
        return std::nullopt;
    }
    const GumboAttribute *found = gumbo_get_attribute(&node->v.element.attributes, name);
    if (!found) {
        return std::nullopt;
    }
    return QString::fromUtf8(found->value);
}

QString textContent(const GumboNode *root) {
    QString result;
    // Iterative, so that deep nesting cannot exhaust the stack.
    std::vector<const GumboNode *> pending{root};
    while (!pending.empty()) {
        const GumboNode *node = pending.back();
        pending.pop_back();
        if (isText(node)) {
            result += QString::fromUtf8(node->v.text.text);
            continue;
        }
        if (const GumboVector *children = childrenOf(node)) {
            for (unsigned int i = children->length; i > 0; --i) {
                pending.push_back(static_cast<const GumboNode *>(children->data[i - 1]));
            }
        }
    }
    return result;
}

} // namespace gumbo
} // namespace zv
