/*
 * Checks the way from typed Markdown to the HTML of a Matrix message, mostly as tables of input
 * and exact output. The helpers at the top supply the emote packs and the mention resolver, and
 * build the expected links and images. Further tests bound the time and size of the result for
 * very large or deeply nested input. The last two cover convertLinebreaksToBr by itself and
 * compare MatrixIdScanner with regular expressions on random text.
 */
#include "api/matrix_permalink.h"
#include "room/html_to_plain_text.h"
#include "room/markdown_to_matrix_html.h"
#include "room/markup_bounds.h"
#include "room/matrix_id_scanner.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace zv {
namespace {

// "smile" is in both packs with different URLs, so the URL in the output shows which pack was
// used: a plain :smile: takes the first, :room~smile: the named one. "cat" is only in the second,
// so finding it means searching on.
const EmotePacks packs{
    {"user", {{"smile", "mxc://a/smile"}}},
    {"room", {{"smile", "mxc://b/smile"}, {"cat", "mxc://b/cat"}}},
};

// Receives the mention as typed, with its "@" and any brackets. An empty result leaves the typed
// text in place.
std::optional<QString> resolveMention(const QString &mention) {
    if (mention == QLatin1String("@bob") || mention == QLatin1String("@[Bob B]")) {
        return QStringLiteral("@bob:example.org");
    }
    return std::nullopt;
}

// Converts with line breaks and both callbacks. The packs are handed over as a function, because
// the converter asks for them only when it meets an emote.
QString convert(const QString &text) {
    return markdownToMatrixHtml(
        text, true, [] { return packs; }, resolveMention);
}

// Id and text are separate because a resolved mention shows what was typed, such as "@[Bob B]",
// while the link names the user id.
QString link(const QString &id, const QString &text) {
    return QStringLiteral("<a href=\"") + matrixPermalinkPrefix() + id + QStringLiteral("\">") +
           text + QStringLiteral("</a>");
}

// Both values go into one arg call, which fills all the places in a single pass. Chained calls
// would also replace a "%2" that happened to stand in the URL.
QString emote(const QString &url, const QString &name) {
    return QStringLiteral("<img data-mx-emoticon=\"\" src=\"%1\" alt=\":%2:\" title=\":%2:\" "
                          "height=\"32\" vertical-align=\"middle\" />")
        .arg(url, name);
}

struct Case {
    const char *name;
    QString input;
    QString expected;
};

TEST(MarkdownToMatrixHtmlTest, StandardMarkdownWithLineBreaks) {
    // A lone paragraph loses its tags, while several keep theirs. A run of n newlines beyond the
    // two that end a paragraph gives n - 2 breaks: three give one, five give three, and the three
    // at the end of "a\n\n\n" give one. "<br/>" stands for such a newline, whereas "<br />" is the
    // hard break made by two blanks at the end of a line. Newlines between blocks are dropped,
    // those inside code stay.
    const Case cases[] = {
        {"one line is itself", "hello world", "hello world"},
        {"two lines joined by a line break", "a\nb", "a<br/>b"},
        {"two paragraphs keep their tags", "a\n\nb", "<p>a</p><p>b</p>"},
        {"paragraph and list keep the tags", "p\n\n- a\n- b",
         "<p>p</p><ul><li>a</li><li>b</li></ul>"},
        {"three newlines: second paragraph starts with a break", "a\n\n\nb",
         "<p>a</p><p><br/>b</p>"},
        {"five newlines: three breaks", "a\n\n\n\n\nb", "<p>a</p><p><br/><br/><br/>b</p>"},
        {"trailing newline run", "a\n\n\n", "a<br/>"},
        {"hard line break is one break", "a  \nb", "a<br />b"},
        {"numbered list keeps its start", "3. a\n4. b",
         "<ol start=\"3\"><li>a</li><li>b</li></ol>"},
        {"nested list", "- a\n  - b", "<ul><li>a<ul><li>b</li></ul></li></ul>"},
        {"nested formatting", "**bold *it* ~~del~~ ~one~**",
         "<strong>bold <em>it</em> <del>del</del> <del>one</del></strong>"},
        {"link", "[site](https://x.org/a)", "<a href=\"https://x.org/a\">site</a>"},
        {"bare web address", "see www.x.org", "see <a href=\"http://www.x.org\">www.x.org</a>"},
        {"heading and quote lose the newline between them", "# T\n\n> q",
         "<h1>T</h1><blockquote><p>q</p></blockquote>"},
        {"a fenced code block alone", "```\nx = 1\ny\n```", "<pre><code>x = 1\ny\n</code></pre>"},
        {"fenced code keeps its newlines", "```py\na\nb\n```\n\nafter",
         "<pre><code class=\"language-py\">a\nb\n</code></pre><p>after</p>"},
        {"table", "| a |\n|---|\n| 1 |",
         "<table><thead><tr><th>a</th></tr></thead><tbody><tr><td>1</td></tr></tbody></table>"},
        {"task list", "- [x] done",
         "<ul><li><input type=\"checkbox\" checked=\"\" disabled=\"\" /> done</li></ul>"},
        {"entities stay entities", "a &amp; b &lt; c", "a &amp; b &lt; c"},
        {"footnote gets no stray line breaks", "a[^1]\n\n[^1]: n",
         "<p>a<sup class=\"footnote-ref\"><a href=\"#fn-1\" id=\"fnref-1\" data-footnote-ref>1</a>"
         "</sup></p><section class=\"footnotes\" data-footnotes><ol><li id=\"fn-1\"><p>n <a "
         "href=\"#fnref-1\" class=\"footnote-backref\" data-footnote-backref aria-label=\"Back to "
         "content\">↩</a></p></li></ol></section>"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(convert(c.input).toStdString(), c.expected.toStdString());
    }
}

TEST(MarkdownToMatrixHtmlTest, TypedHtmlStaysText) {
    // Typed tags must come out escaped exactly once wherever they stand: in text, code, maths and
    // the maths attribute. In a link destination they are percent-encoded instead. U+FDD0 and
    // U+FDD2 are Unicode noncharacters that the converter uses as its own marks, so typed ones are
    // turned into replacement characters and cannot be taken for marks.
    const Case cases[] = {
        {"tags", "<b>bold</b>", "&lt;b&gt;bold&lt;/b&gt;"},
        {"a tag over two lines", "<a\nhref=x>", "&lt;a<br/>href=x&gt;"},
        {"a comparison", "a < b > c", "a &lt; b &gt; c"},
        {"an unclosed block tag", "<script\nalert(1)", "&lt;script<br/>alert(1)"},
        {"an unclosed comment", "<!-- x", "&lt;!-- x"},
        {"a tag in a code span keeps its brackets", "`<b>`", "<code>&lt;b&gt;</code>"},
        {"a tag in a code block keeps its brackets", "```\n<div>\n```",
         "<pre><code>&lt;div&gt;\n</code></pre>"},
        {"a tag in maths keeps its brackets", "$<b>$",
         "<span data-mx-maths=\"&lt;b&gt;\"><code>&lt;b&gt;</code></span>"},
        {"a tag in a link destination", "[x](http://a.org/<b>)",
         "<a href=\"http://a.org/%3Cb%3E\">x</a>"},
        {"the placeholders the converter uses", QString(QChar(0xFDD0)) + "b" + QChar(0xFDD2),
         QString(QChar::ReplacementCharacter) + "b" + QChar(QChar::ReplacementCharacter)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(convert(c.input).toStdString(), c.expected.toStdString());
    }
}

TEST(MarkdownToMatrixHtmlTest, LinksToAddressesTheAppDoesNotOpenGoOutAsText) {
    // Only the link is removed; its text stays with its formatting, so "[**b**](vbscript:msgbox)"
    // still gives bold text. The scheme is compared without regard to case, an address without a
    // scheme is refused too, and a reference is judged by the address in its definition.
    const Case cases[] = {
        {"javascript", "[click](javascript:alert(1))", "click"},
        {"javascript in capitals", "[click](JavaScript:alert(1))", "click"},
        {"data", "[x](data:text/html;base64,PGI+)", "x"},
        {"file", "[passwords](file:///etc/passwd)", "passwords"},
        {"vbscript with emphasis inside", "[**b**](vbscript:msgbox)", "<strong>b</strong>"},
        {"relative", "[x](relative/path)", "x"},
        {"reference definition", "[x][r]\n\n[r]: javascript:alert(1)", "x"},
        {"web link stays", "[site](https://x.org/a)", "<a href=\"https://x.org/a\">site</a>"},
        {"mail link stays", "[me](mailto:a@x.org)", "<a href=\"mailto:a@x.org\">me</a>"},
        {"next to a kept link", "[a](javascript:x) [b](https://x.org/)",
         "a <a href=\"https://x.org/\">b</a>"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(convert(c.input).toStdString(), c.expected.toStdString());
    }
}

TEST(MarkdownToMatrixHtmlTest, CodeKeepsLongNewlineRuns) {
    // The four lines of Python are parted by three newlines in a row. In ordinary text that run
    // would give a paragraph and a break; in code each newline has to stay one.
    EXPECT_EQ(convert("```py\ndef a():\n    pass\n\n\ndef b():\n    pass\n```"),
              "<pre><code class=\"language-py\">def a():\n    pass\n\n\ndef b():\n    pass\n"
              "</code></pre>");
}

TEST(MarkdownToMatrixHtmlTest, MatrixSyntaxes) {
    // The resolver gives the same id for "@bob" and "@[Bob B]", but this link shows the short
    // form, so the bracketed row builds its own.
    const QString bob = link("@bob:example.org", "@bob");
    // What stands before a sign decides whether it counts: "x@bob" stays text, while "(" or ":"
    // may come before an id. A server needs a dot, an address or a bracketed IPv6 address, so
    // "@c:host" is no id. In a spoiler, plain text before the first single bar is the reason; in
    // "||*a*|b||" emphasis comes first, so the bar stays text. The reason is decoded and then
    // escaped, which keeps a typed "&amp;" from being escaped twice.
    const Case cases[] = {
        {"emote from the first pack that has it",
         "hi :smile:", "hi " + emote("mxc://a/smile", "smile")},
        {"emote from the named pack", ":room~smile:", emote("mxc://b/smile", "smile")},
        {"emote inside a word", "a:cat:b", "a" + emote("mxc://b/cat", "cat") + "b"},
        {"unknown emote stays as typed", ":nope: :other~cat:", ":nope: :other~cat:"},
        {"user id after a space", "hi @alice:example.org",
         "hi " + link("@alice:example.org", "@alice:example.org")},
        {"user id glued to a letter stays text", "mail x@alice:example.org",
         "mail x@alice:example.org"},
        {"user id after ( and :", "(@a:b.org) to:@c:d.org",
         "(" + link("@a:b.org", "@a:b.org") + ") to:" + link("@c:d.org", "@c:d.org")},
        {"user id ends before punctuation", "@a:b.org.", link("@a:b.org", "@a:b.org") + "."},
        {"room alias", "#room:x.org", link("#room:x.org", "#room:x.org")},
        {"room id", "join !abc:x.org now", "join " + link("!abc:x.org", "!abc:x.org") + " now"},
        {"room id glued to a letter stays text", "a!abc:x.org", "a!abc:x.org"},
        {"servers with port, address and IPv6", "@a:1.2.3.4:8448 @b:[::1]:80 @c:host",
         link("@a:1.2.3.4:8448", "@a:1.2.3.4:8448") + " " + link("@b:[::1]:80", "@b:[::1]:80") +
             " @c:host"},
        {"mention resolved", "thanks @bob!", "thanks " + bob + "!"},
        {"bracketed mention resolved", "@[Bob B] hi", link("@bob:example.org", "@[Bob B]") + " hi"},
        {"mention not resolved stays text", "@carol hi", "@carol hi"},
        {"mention glued to a letter stays text", "x@bob", "x@bob"},
        {"e-mail address is a mail link", "bob@x.org",
         "<a href=\"mailto:bob@x.org\">bob@x.org</a>"},
        {"mention in emphasis", "**to @bob**", "<strong>to " + bob + "</strong>"},
        {"spoiler without reason", "a ||secret|| b",
         "a <span data-mx-spoiler=\"\">secret</span> b"},
        {"spoiler with reason", "||film|the end||",
         "<span data-mx-spoiler=\"film\">the end</span>"},
        {"spoiler reason is escaped once", "||a &amp; \"b\"|c||",
         "<span data-mx-spoiler=\"a &amp; &quot;b&quot;\">c</span>"},
        {"emphasis before the bar: no reason", "||*a*|b||",
         "<span data-mx-spoiler=\"\"><em>a</em>|b</span>"},
        {"spoiler around formatting", "||**x** @bob||",
         "<span data-mx-spoiler=\"\"><strong>x</strong> " + bob + "</span>"},
        {"bars with spaces inside are no spoiler", "|| x ||", "|| x ||"},
        {"lone bars stay text", "a | b|c |d|", "a | b|c |d|"},
        {"lone bars around a spoiler", "|a ||s|| b|", "|a <span data-mx-spoiler=\"\">s</span> b|"},
        {"three bars delimit nothing", "|||x||", "|||x||"},
        {"rows of bars stay lines", "|a|\n|b|", "|a|<br/>|b|"},
        {"inline maths", "$f'(x)/2$ is it",
         "<span data-mx-maths=\"f'(x)/2\"><code>f&#39;(x)&#47;2</code></span> is it"},
        {"a dollar sign and a blank open no maths", "$ x$", "$ x$"},
        {"prices are no maths", "$5 and $6", "$5 and $6"},
        {"escaped dollar is no maths", "\\$x$", "$x$"},
        {"maths block", "$$\na\nb\n$$",
         "<div data-mx-maths=\"a&#10;b\"><pre><code>a\nb</code></pre></div>"},
        {"one-line maths block", "$$ x+y $$",
         "<div data-mx-maths=\"x+y\"><pre><code>x+y</code></pre></div>"},
        {"maths block interrupts a paragraph", "text\n$$\n<x>\n$$\nmore",
         "<p>text</p><div "
         "data-mx-maths=\"&lt;x&gt;\"><pre><code>&lt;x&gt;</code></pre></div><p>more</p>"},
        {"maths block without an end runs to the end", "$$\na",
         "<div data-mx-maths=\"a\"><pre><code>a</code></pre></div>"},
        {"three dollar signs give an empty maths block", "$$$",
         "<div data-mx-maths=\"\"><pre><code></code></pre></div>"},
        {"maths block in a quote", "> $$\n> a\n> $$",
         "<blockquote><div data-mx-maths=\"a\"><pre><code>a</code></pre></div></blockquote>"},
        {"code span protects its text", "`$x$ @bob :smile: ||s||`",
         "<code>$x$ @bob :smile: ||s||</code>"},
        {"image alt text keeps the typed words", "![:smile: @bob](mxc://i)",
         "<img src=\"mxc://i\" alt=\":smile: @bob\" />"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(convert(c.input).toStdString(), c.expected.toStdString());
    }
}

TEST(MarkdownToMatrixHtmlTest, WithoutLineBreaksOrCallbacks) {
    // The blocks now keep the newlines between them, but the one after the last block is still
    // removed, and a lone paragraph still loses its tags. Ids are linked all the same, since they
    // name their target themselves. The "&#10;" in the maths attribute does not depend on the line
    // break setting.
    const Case cases[] = {
        {"lines keep their newline", "a\nb", "a\nb"},
        {"blocks keep the renderer's newlines", "- a\n- b", "<ul>\n<li>a</li>\n<li>b</li>\n</ul>"},
        {"paragraphs", "a\n\nb", "<p>a</p>\n<p>b</p>"},
        {"no packs: emotes stay text", ":smile:", ":smile:"},
        {"no resolver: mentions stay text", "@bob", "@bob"},
        {"ids need no callback", "@a:b.org", link("@a:b.org", "@a:b.org")},
        {"maths block keeps the newline in its attribute", "$$\na\nb\n$$",
         "<div data-mx-maths=\"a&#10;b\"><pre><code>a\nb</code></pre></div>"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Both callbacks are left out, which has to be allowed and turns off emotes and mentions
        // only.
        EXPECT_EQ(markdownToMatrixHtml(c.input, false).toStdString(), c.expected.toStdString());
    }
}

TEST(MarkdownToMatrixHtmlTest, AsksForEmotePacksOnceAtTheFirstEmote) {
    struct CallCase {
        const char *name;
        QString input;
        int calls;
    };
    // "12:30" contains a colon but no emote, so it must not cause a call. In the second row one
    // answer serves all three names, including the one found in no pack.
    const CallCase cases[] = {
        {"no emote", "hello @bob 12:30", 0},
        {"three emotes", ":smile: :cat: :nope:", 1},
    };
    for (const CallCase &c : cases) {
        SCOPED_TRACE(c.name);
        int calls = 0;
        // Only the number of calls counts here, so the returned HTML is ignored.
        markdownToMatrixHtml(c.input, true, [&calls] {
            ++calls;
            return packs;
        });
        EXPECT_EQ(calls, c.calls);
    }
}

TEST(MarkdownToMatrixHtmlTest, HostileTextsConvertQuickly) {
    // Each text has about 64,000 characters and thousands of places where an id, mention or emote
    // might start but none can be settled early. In the last one, every "!" leads to the same
    // colon and the same long server name, so reading on from each of them anew would multiply the
    // work.
    const QString texts[] = {
        QString(65536, QLatin1Char('@')),
        QStringLiteral("@[").repeated(32768),
        QStringLiteral("@a:").repeated(21845),
        QString(65536, QLatin1Char(':')),
        QStringLiteral("!").repeated(30000) + ":" + QStringLiteral("a.").repeated(17000),
    };
    // One timer covers all five texts, so the limit below is for their sum.
    QElapsedTimer timer;
    timer.start();
    for (const QString &text : texts) {
        EXPECT_FALSE(convert(text).isEmpty());
    }
    // Backtracking over each "@" or ":" took minutes here; linear scanning takes well under this.
    EXPECT_LT(timer.elapsed(), 10000);
}

// Quotes and lists nested thousands deep, and tables of thousands of rows, go out cut at
// the bounds the renderers draw, the rest as text; converting and reading them back stays
// quick.
TEST(MarkdownToMatrixHtmlTest, DeepNestingAndLargeTablesAreCutAtTheRenderersBounds) {
    // Taken from markupBounds, like the row and cell limits below, so the expectations move along
    // when the bounds change.
    const int depth = markupBounds::maxDepth;
    struct Case {
        const char *name;
        QString text;
        // The element opened at most `most` times, and text that must survive.
        QString element;
        // An upper limit and not an exact number; 0 means that the element must not appear at all.
        qsizetype most;
        QString kept;
    };
    const QString tableHead = QStringLiteral("|a|b|c|d|e|f|\n|-|-|-|-|-|-|\n");
    // The list row looks for "<ol" without its closing bracket, since a start attribute may
    // follow. In the row of many tables, 8 tables of 150 rows and 6 columns would make 7,200
    // cells, because a short row is filled up to the width of its head; the limit holds for the
    // whole text, not for each table. A table that is too wide is not cut but stays text
    // altogether. The quote with exactly maxDepth signs sits on the edge.
    const Case cases[] = {
        {"quotes 64 KiB deep", QString(65536, QLatin1Char('>')), "<blockquote>", depth,
         QString(200, QLatin1Char('>')).replace(">", "&gt;")},
        {"spaced quotes", QStringLiteral("> ").repeated(30000) + "end", "<blockquote>", depth,
         "end"},
        {"bullets on one line", QStringLiteral("- ").repeated(30000) + "end", "<ul>", depth, "end"},
        {"numbers on one line", QStringLiteral("1. ").repeated(20000) + "end", "<ol", depth,
         "1. 1. 1."},
        {"quotes just within", QString(depth, QLatin1Char('>')) + " deep", "<blockquote>", depth,
         "deep"},
        {"3,000 rows", tableHead + QStringLiteral("|a|\n").repeated(16000), "<tr>",
         markupBounds::maxTableRows, "|a|"},
        {"rows of many tables",
         QString(tableHead + QStringLiteral("|a|\n").repeated(150) + "\n").repeated(8), "<td>",
         markupBounds::maxTableCells, "|a|"},
        {"40 columns",
         "|" + QStringLiteral("x|").repeated(40) + "\n|" + QStringLiteral("-|").repeated(40) +
             "\n|y|\n",
         "<table>", 0, "|x|x|"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new timer for each row. It covers the reading back as well, since a deep result could
        // be quick to write and slow to parse.
        QElapsedTimer timer;
        timer.start();
        const QString html = convert(c.text);
        const QString plain = htmlToPlainText(html);
        // Seconds before the bound; a sanitizer build takes a fraction of this now.
        EXPECT_LT(timer.elapsed(), 3000);
        EXPECT_LE(html.count(c.element), c.most);
        // Guards against meeting the limit by dropping text: what lies beyond the bound has to be
        // there still, with its signs escaped. The end of the HTML is printed on failure, as the
        // whole may be very long.
        EXPECT_TRUE(html.contains(c.kept)) << html.right(300).toStdString();
        EXPECT_FALSE(plain.isEmpty());
    }
    // Within the bounds nothing changes: a quote of two levels and a small table.
    const QString shallow = convert(">> deep");
    // An exact count, unlike the upper limit above: no level may be lost while the nesting is
    // within the bound.
    EXPECT_EQ(shallow.count("<blockquote>"), 2);
    EXPECT_TRUE(shallow.contains("<p>deep</p>")) << shallow.toStdString();
    EXPECT_TRUE(convert("|a|\n|-|\n|b|").contains("<td>b</td>"));
    // Code keeps its text as typed.
    const QString code = "```\n" + QString(200, QLatin1Char('>')) + "\n```";
    // A backslash inside a fence is literal text, so any escape put before these signs to stop
    // them from nesting would show up in the message.
    EXPECT_FALSE(convert(code).contains("\\")) << convert(code).toStdString();
}

// The function splits the HTML at one element and replaces newlines on one side of the split only:
// inside the element, or outside it when exclude is set.
TEST(MarkdownToMatrixHtmlTest, ConvertLinebreaksToBr) {
    struct SplitCase {
        const char *name;
        QString html;
        QString element;
        bool exclude;
        QString replacement;
        QString expected;
    };
    // The first row changes "a\nb" inside the paragraph and leaves the newline between the two
    // paragraphs. The second has an empty replacement, so newlines around pre vanish while the
    // code keeps its own. In the third, "</sup>" ends in the same letters as "</p>"; taken for the
    // end of the paragraph, it would leave the newline after it unconverted.
    const SplitCase cases[] = {
        {"inside paragraphs", "<p>a\nb</p>\n<p>c</p>", "p", false, "<br/>",
         "<p>a<br/>b</p>\n<p>c</p>"},
        {"outside pre", "<p>a</p>\n<pre><code>x\ny</code></pre>\n", "pre", true, "",
         "<p>a</p><pre><code>x\ny</code></pre>"},
        {"other tags ending in p do not count", "<p>a<sup>1</sup>\nb</p>\n<ol>", "p", false,
         "<br/>", "<p>a<sup>1</sup><br/>b</p>\n<ol>"},
    };
    for (const SplitCase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(convertLinebreaksToBr(c.html, c.element, c.exclude, c.replacement).toStdString(),
                  c.expected.toStdString());
    }
}

// The scanner must agree with the patterns it stands in for, at every position.
TEST(MatrixIdScannerTest, AgreesWithThePatterns) {
    // A sign, a part without blanks or colons, a colon and a server: a name with a dot, digits and
    // dots, or hex digits in brackets, then perhaps a port. The name must end in word characters
    // after a dot, so "@a:b.org." matches only up to "org".
    const QRegularExpression idPattern(
        QStringLiteral("[@#!][^\\s:]*:(?:[^\\s]+\\.\\w+|[\\d\\.]+|\\[[a-fA-F0-9:]+\\])(?::\\d+)?"));
    // Either a bracketed name, which may hold blanks but no colon, or a run of word characters,
    // each with an optional "#" part after it.
    const QRegularExpression mentionPattern(QStringLiteral("@(?:\\[[^\\]:]+\\]|\\w+)(?:#\\w+)?"));
    // Made almost wholly of characters the two patterns treat specially, so that even short random
    // texts often come close to a match.
    const QString alphabet = QStringLiteral("@#!:.[]aF9_ -\n");
    // A fixed seed gives the same texts on each run, so a failure can be repeated.
    QRandomGenerator random(20240601);
    for (int round = 0; round < 3000; ++round) {
        QString text;
        // The upper bound is exclusive, which gives lengths from 1 to 15 and never an empty text.
        const int length = random.bounded(1, 16);
        for (int i = 0; i < length; ++i) {
            text += alphabet[random.bounded(int(alphabet.size()))];
        }
        // Built once for each text and then asked at every position, so an answer must not depend
        // on the questions before it.
        const MatrixIdScanner scanner(text);
        for (qsizetype start = 0; start < text.size(); ++start) {
            const auto expect = [&](const QRegularExpression &pattern) -> std::optional<qsizetype> {
                // Anchored at the offset, because an ordinary search would go on to a later match
                // and report an end for a position where nothing starts. For "a@b" a search from 0
                // would find the mention at 1.
                const auto match = pattern.match(text, start, QRegularExpression::NormalMatch,
                                                 QRegularExpression::AnchorAtOffsetMatchOption);
                return match.hasMatch() ? std::optional(match.capturedEnd()) : std::nullopt;
            };
            // The end is the position after the last matched character, on both sides. The
            // assertion stops at the first difference, and the message gives the text and position
            // needed to try it alone.
            ASSERT_EQ(scanner.idEnd(start), expect(idPattern))
                << text.toStdString() << " at " << start;
            ASSERT_EQ(scanner.mentionEnd(start), expect(mentionPattern))
                << text.toStdString() << " at " << start;
        }
    }
}

} // namespace
} // namespace zv
