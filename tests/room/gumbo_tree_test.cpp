#include "room/gumbo_tree.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

namespace zv {
namespace {

// The deepest level a walk over the tree reaches (the document is level 0).
int treeDepth(const GumboNode *root) {
    int deepest = 0;
    std::vector<std::pair<const GumboNode *, int>> pending{{root, 0}};
    while (!pending.empty()) {
        const auto [node, depth] = pending.back();
        pending.pop_back();
        deepest = std::max(deepest, depth);
        gumbo::forEachChild(node, [&, depth = depth](const GumboNode *child) {
            pending.emplace_back(child, depth + 1);
        });
    }
    return deepest;
}

// 64 KiB of unclosed unknown elements: gumbo's default options record one parse error per
// element, each with a copy of the stack of open elements.
QString hostileNesting() {
    return QStringLiteral("<x>").repeated(21800) + QStringLiteral("deep text");
}

TEST(GumboTreeTest, DeepNestingIsCutAtTheDepthLimitAndKeepsItsText) {
    for (const GumboDocument::Kind kind :
         {GumboDocument::Kind::document, GumboDocument::Kind::fragment}) {
        SCOPED_TRACE(int(kind));
        const GumboDocument document(hostileNesting(), kind);
        // The html element is level 1, its text child at the limit one below the limit.
        EXPECT_LE(treeDepth(document.root()), GumboDocument::maxDepth);
        EXPECT_EQ(gumbo::textContent(document.root()), QStringLiteral("deep text"));
    }
}

TEST(GumboTreeTest, ShallowTreesStayAsParsed) {
    const QString html = QStringLiteral("<b>").repeated(90) + QStringLiteral("x");
    const GumboDocument document(html);
    const GumboNode *node = document.body();
    ASSERT_NE(node, nullptr);
    int bold = 0;
    while (const GumboVector *children = gumbo::childrenOf(node)) {
        if (children->length == 0) {
            break;
        }
        node = static_cast<const GumboNode *>(children->data[0]);
        bold += gumbo::tagName(node) == QLatin1String("b") ? 1 : 0;
    }
    EXPECT_EQ(bold, 90);
    EXPECT_TRUE(gumbo::isText(node));
}

} // namespace
} // namespace zv
