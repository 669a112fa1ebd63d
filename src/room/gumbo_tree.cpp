#include "room/gumbo_tree.h"

#include <vector>

namespace zv {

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
    , utf8_(html.toUtf8()) {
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
