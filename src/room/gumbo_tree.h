#pragma once

#include <QString>

#include <gumbo.h>
#include <memory>
#include <optional>
#include <vector>

namespace zv {

// Every HTML text is parsed through this one class, with options that bound the parse:
// gumbo's default options keep every parse error with a copy of the open-element stack,
// which takes gigabytes for a body of a few thousand unclosed elements.
class GumboDocument {
public:
    // Elements deeper than this below the document lose their own structure: the element
    // at this depth holds the text of everything below it as its one child, so that no
    // walk over the tree goes deeper.
    static constexpr int maxDepth = 100;

    enum class Kind {
        document,
        // The children of a div, as the plain-text conversion reads a formatted body.
        fragment,
    };

    explicit GumboDocument(const QString &html, Kind kind = Kind::document);
    GumboDocument(const GumboDocument &) = delete;
    GumboDocument &operator=(const GumboDocument &) = delete;
    ~GumboDocument();

    // The html element.
    const GumboNode *root() const { return output_->root; }
    // The body element inside the html element, or null.
    const GumboNode *body() const;
    // The input's tags nested too deep to be parsed at all (their text is kept).
    int leftOutTags() const { return leftOutTags_; }

private:
    struct FlattenedElement;
    static QByteArray boundNesting(const QByteArray &html, int &dropped);
    void flattenBelowMaxDepth();

    // Counted while utf8_ is made.
    int leftOutTags_ = 0;
    GumboOptions options_;
    QByteArray utf8_;
    GumboOutput *output_ = nullptr;
    std::vector<std::unique_ptr<FlattenedElement>> flattened_;
};

namespace gumbo {

bool isElement(const GumboNode *node);
bool isText(const GumboNode *node);
const GumboVector *childrenOf(const GumboNode *node);
// Lower-cased element name; "" for anything that is not an element.
QString tagName(const GumboNode *node);
std::optional<QString> attribute(const GumboNode *node, const char *name);
// Every text below the node, in document order.
QString textContent(const GumboNode *node);

template <typename Visit>
void forEachChild(const GumboNode *node, Visit visit) {
    if (const GumboVector *children = childrenOf(node)) {
        for (unsigned int i = 0; i < children->length; ++i) {
            visit(static_cast<const GumboNode *>(children->data[i]));
        }
    }
}

} // namespace gumbo
} // namespace zv
