#include "room/gumbo_tree.h"

#include <vector>

namespace zv {

GumboDocument::GumboDocument(const QString &html)
    : utf8_(html.toUtf8()) {
    output_ =
        gumbo_parse_with_options(&kGumboDefaultOptions, utf8_.constData(), size_t(utf8_.size()));
}

GumboDocument::~GumboDocument() {
    gumbo_destroy_output(&kGumboDefaultOptions, output_);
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
