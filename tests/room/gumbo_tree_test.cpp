#include "room/gumbo_tree.h"

#include <QElapsedTimer>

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

// Gumbo looks through the open elements at most start tags: thousands of nested elements
// took it a time quadratic in their number. Tags nested beyond a few times the depth limit
// are left out before the parse; their text stays.
TEST(GumboTreeTest, TagsFarBelowTheDepthLimitAreLeftOutBeforeTheParse) {
    struct Case {
        const char *name;
        QString html;
        bool leftOut;
    };
    QString list = QStringLiteral("<ul>");
    QString closedList = QStringLiteral("<ul>");
    for (int i = 0; i < 1000; ++i) {
        list += QStringLiteral("<li>item %1").arg(i);
        closedList += QStringLiteral("<li>item %1</li>").arg(i);
    }
    QString cells = QStringLiteral("<table>");
    for (int i = 0; i < 1000; ++i) {
        cells += QStringLiteral("<tr><td>a<td>b<th>c");
    }
    const Case cases[] = {
        {"divs", QStringLiteral("<div>").repeated(12900) + "deep text", true},
        {"lists", QStringLiteral("<ul><li>").repeated(8190) + "deep text", true},
        {"unknown elements", hostileNesting(), true},
        {"in a comment", "<!--" + QStringLiteral("<div>").repeated(2000) + "-->deep text", false},
        {"in a script", "<script>" + QStringLiteral("<div>").repeated(2000) + "</script>deep text",
         false},
        {"in an attribute",
         "<a title=\"" + QStringLiteral("<div>").repeated(2000) + "\">deep text</a>", false},
        {"closed siblings", "<div>" + QStringLiteral("<p>x</p>").repeated(2000) + "deep text</div>",
         false},
        {"open list items", list + "deep text", false},
        {"closed list items", closedList + "deep text", false},
        {"open table cells", cells + "deep text", false},
        {"void elements", QStringLiteral("<br><img src=x><hr>").repeated(2000) + "deep text",
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QElapsedTimer timer;
        timer.start();
        const GumboDocument document(c.html);
        // Seconds before for the nested ones; a fraction of this now, even with sanitizers.
        EXPECT_LT(timer.elapsed(), 1500);
        EXPECT_EQ(document.leftOutTags() > 0, c.leftOut) << document.leftOutTags();
        EXPECT_LE(treeDepth(document.root()), GumboDocument::maxDepth);
        EXPECT_TRUE(gumbo::textContent(document.root()).endsWith("deep text"));
    }
    // Open list items stay a thousand items, not one nested inside the other.
    const GumboDocument items(list);
    int count = 0;
    std::vector<const GumboNode *> pending{items.root()};
    while (!pending.empty()) {
        const GumboNode *node = pending.back();
        pending.pop_back();
        count += gumbo::tagName(node) == QLatin1String("li") ? 1 : 0;
        gumbo::forEachChild(node, [&](const GumboNode *child) { pending.push_back(child); });
    }
    EXPECT_EQ(count, 1000);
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
