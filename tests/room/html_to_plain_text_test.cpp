/*
 * Feeds small pieces of HTML to htmlToPlainText and compares the whole result, first for inline
 * elements, then for blocks, whose newlines, markers and indentation depend on their neighbours
 * and their depth. Both tables run through expectPlainTexts. A last test uses nesting so deep that
 * only the two ends of the text are checked.
 */
#include "api/matrix_permalink.h"
#include "room/html_to_plain_text.h"

#include <gtest/gtest.h>

namespace zv {
namespace {

struct Case {
    const char *name;
    QString html;
    QString expected;
};

void expectPlainTexts(const std::initializer_list<Case> &cases) {
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Compared as std::string, so that GoogleTest prints a mismatch as readable text.
        EXPECT_EQ(htmlToPlainText(c.html).toStdString(), c.expected.toStdString());
    }
}

TEST(HtmlToPlainTextTest, InlineMarkersAndLinks) {
    // Built from matrixPermalinkPrefix, so the link counts as a Matrix link and goes without the
    // sign that web links get.
    const QString pill = QStringLiteral("<a href=\"") + matrixPermalinkPrefix() +
                         QStringLiteral("@alice:x.org\">Alice</a>");
    // A spoiler becomes one block per UTF-16 unit: the emoji is a surrogate pair, so with the "a"
    // after it there are three. An image tries its alt, then its title, then its source; the third
    // image in that row has none and adds nothing, and the blank before it goes with the trailing
    // whitespace, leaving "t s".
    expectPlainTexts({
        {"reply quote left out",
         "<mx-reply><blockquote><a href=\"x\">In reply to</a> hi</blockquote></mx-reply>answer",
         "answer"},
        {"reply quote in capitals, over lines", "<MX-REPLY>a\nb</MX-REPLY>c", "c"},
        {"emphasis, strong, underline, strike",
         "<em>a</em> <i>b</i> <strong>c</strong> <b>d</b> <u>e</u> <ins>f</ins> <del>g</del> "
         "<strike>h</strike> <s>i</s>",
         "*a* *b* **c** **d** __e__ __f__ ~~g~~ ~~h~~ ~~i~~"},
        {"nested markers", "<strong>a <em>b</em></strong>", "**a *b***"},
        {"inline code is its text without markers", "<code>a <b>b</b> &lt;c&gt;</code>",
         "`a b <c>`"},
        {"web link gets the link sign", "<a href=\"https://x.org\">site</a>", "🔗site"},
        {"user pill gets no sign", pill, "Alice"},
        {"matrix: link gets no sign", "<a href=\"MATRIX:u/a:x.org\">A</a>", "A"},
        {"link without href gets the sign", "<a>x</a>", "🔗x"},
        {"emoticon gives its alt",
         "<img data-mx-emoticon alt=\":smile:\" title=\"t\" src=\"mxc://a\">", ":smile:"},
        {"image without alt gives its title, then its source",
         "<img title=\"t\" src=\"s\"> <img src=\"s\"> <img>", "t s"},
        {"line break", "a<br>b<br/>c", "a\nb\nc"},
        {"spoiler with reason", "<span data-mx-spoiler=\"r\">abc</span>", "(r) ███"},
        {"spoiler without reason", "<span data-mx-spoiler>ab</span>", "██"},
        {"spoiler counts UTF-16 units", "<span data-mx-spoiler=\"\">😀a</span>", "███"},
        {"plain span", "<span style=\"x\">plain</span>", "plain"},
        {"unknown element gives its text", "<font color=red>x</font><custom-tag>y</custom-tag>",
         "xy"},
        {"comment gives nothing", "a<!-- c -->b", "ab"},
        {"entities decoded", "a &amp; b &lt;3 &#x41;&#66; &eacute;", "a & b <3 AB é"},
        {"trailing whitespace removed, leading kept", "  lead \n\n ", "  lead"},
    });
}

// Blocks are parted according to their kind: two paragraphs get an empty line between them, a
// paragraph and a list only a newline. Whitespace between the tags must not add to that.
TEST(HtmlToPlainTextTest, BlockStructure) {
    // In the row on cycling bullets the indentation is 6, 16, 30 and 48 blanks: each level adds
    // four more than the one before, and the fifth level starts again with the first sign. A list
    // start that is not a plain number counts as 1. So does 9223372036854775807, the largest
    // signed 64-bit value, because the second item could not be counted from it.
    expectPlainTexts({
        {"two paragraphs: empty line", "<p>a</p><p>b</p>", "a\n\nb"},
        {"paragraphs with a text node between", "<p>a</p>\n<p>b</p>", "a\n\nb"},
        {"paragraph then list: one newline", "<p>a</p><ul><li>x</li><li>y</li></ul>",
         "a\n• x\n• y"},
        {"text then quote", "a<blockquote>q1<br>q2</blockquote>b", "a\n> q1\n> q2\nb"},
        {"headings", "<h1>T</h1>x<h3>S</h3>", "# T\nx\n### S"},
        {"horizontal rule", "a<hr>b", "a\n----------\nb"},
        {"code block in a language", "<pre><code class=\"language-py\">x = 1\n</code></pre>",
         "```py\nx = 1\n```"},
        {"code block without language", "<pre><code>a &amp;&amp; b</code></pre>",
         "```\na && b\n```"},
        {"code tag with a bracket in an attribute",
         "<pre><code title=\"a>b\" class=\"language-py\">x</code></pre>", "```py\nx\n```"},
        {"pre without code", "<pre>plain &lt;x&gt;</pre>", "```\nplain <x>\n```"},
        {"empty code block", "<pre><code></code></pre>", "``````"},
        {"text before a code block", "see<pre><code>x</code></pre>", "see\n```\nx\n```"},
        {"nested bullet list", "<ul><li>a<ul><li>b</li></ul></li><li>c<br>d</li></ul>",
         "• a\n      ◦ b\n• c\n  d"},
        {"bullets by depth, cycling",
         "<ul><li>1<ul><li>2<ul><li>3<ul><li>4<ul><li>5</li></ul></li></ul></li></ul></li></ul></"
         "li>"
         "</ul>",
         "• 1\n" + QString(6, ' ') + "◦ 2\n" + QString(16, ' ') + "▪ 3\n" + QString(30, ' ') +
             "‣ 4\n" + QString(48, ' ') + "• 5"},
        {"numbered list from its start", "<ol start=\"3\"><li>a</li><li>b</li></ol>", "3. a\n4. b"},
        {"start that is not all digits", "<ol start=\"2a\"><li>a</li></ol>", "1. a"},
        {"start too large for a number", "<ol start=\"99999999999999999999\"><li>a</li></ol>",
         "1. a"},
        {"start too large to count on from",
         "<ol start=\"9223372036854775807\"><li>a</li><li>b</li></ol>", "1. a\n2. b"},
        {"list skips text and other elements", "<ul> <p>x</p><li>a</li>text</ul>", "• a"},
        {"numbered list in a bullet list", "<ul><li>a<ol><li>b</li></ol></li></ul>",
         "• a\n      1. b"},
    });
}

TEST(HtmlToPlainTextTest, DeeplyNestedHtmlGivesItsText) {
    // Nothing is closed here, so every div contains the next and the lists lie inside all of them.
    // A conversion that recursed once per level could run out of stack.
    const QString deep = QStringLiteral("<div>").repeated(13000) + QStringLiteral("x") +
                         QStringLiteral("<ul><li>").repeated(2000) + QStringLiteral("y");
    const QString text = htmlToPlainText(deep);
    // Only the ends are checked: the first shows that the outer divs add no blank lines, the last
    // that the innermost text is not lost.
    EXPECT_TRUE(text.startsWith(QLatin1Char('x')));
    EXPECT_TRUE(text.endsWith(QLatin1Char('y')));
}

} // namespace
} // namespace zv
