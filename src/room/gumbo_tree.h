#pragma once

#include <QString>

#include <gumbo.h>
#include <memory>
#include <optional>

namespace zv {

// A parsed HTML document, freed with its owner.
class GumboDocument {
public:
    explicit GumboDocument(const QString &html);
    GumboDocument(const GumboDocument &) = delete;
    GumboDocument &operator=(const GumboDocument &) = delete;
    ~GumboDocument();

    const GumboNode *root() const { return output_->root; }
    // The body element inside the html element, or null.
    const GumboNode *body() const;

private:
    QByteArray utf8_;
    GumboOutput *output_ = nullptr;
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
