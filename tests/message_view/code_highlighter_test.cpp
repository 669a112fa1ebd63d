#include "message_view/code_highlighter.h"
#include "message_view/formatted_message_renderer.h"
#include "support/coro.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

#include <gtest/gtest.h>

namespace zv {
namespace {

using testing::await;
using testing::processEventsUntil;

// The rendered text as the text engine lays it out.
struct Drawn {
    QString text;
    QString html;

    // The format of the first character of `token` (the default one when it is not found).
    QTextCharFormat formatOf(const QString &token) const {
        QTextDocument document;
        document.setHtml(html);
        const QTextCursor found = document.find(token);
        if (found.isNull()) {
            return {};
        }
        QTextCursor at(&document);
        at.setPosition(found.selectionStart() + 1);
        return at.charFormat();
    }
    QColor colorOf(const QString &token) const { return formatOf(token).foreground().color(); }
    bool italic(const QString &token) const { return formatOf(token).fontItalic(); }
};

// Renders the message with its code highlighted as the highlighter finally gives it.
Drawn drawn(CodeHighlighter &highlighter, const QString &html) {
    FormattedMessageRenderer renderer;
    std::optional<HighlightedCode> result;
    bool asked = false;
    renderer.highlightedCode = [&](const QString &language, const QString &code) {
        if (!asked) {
            asked = true;
            result = await(highlighter.highlight(language, code));
        }
        return result;
    };
    const FormattedMessage message = renderer.render(html);
    QTextDocument document;
    document.setHtml(message.richText);
    return {document.toPlainText(), message.richText};
}

// Each kind of token takes its colour of the Atom One Dark theme.
TEST(CodeHighlighterTest, TokensTakeTheirThemeColours) {
    CodeHighlighter highlighter;
    struct Case {
        const char *name;
        QString html;
        QString token;
        QColor color;
        bool italic;
    };
    const QColor root(0xAB, 0xB2, 0xBF);
    const Case cases[] = {
        {"a C++ keyword", "<pre><code class=\"language-cpp\">int main() { return 0; }</code></pre>",
         "return", QColor(0xC6, 0x78, 0xDD), false},
        {"a C++ comment", "<pre><code class=\"language-cpp\">x = 1; // done</code></pre>", "done",
         QColor(0x5C, 0x63, 0x70), true},
        {"a C++ number", "<pre><code class=\"language-cpp\">return 42;</code></pre>", "42",
         QColor(0xD1, 0x9A, 0x66), false},
        {"a Python string", "<pre><code class=\"language-python\">x = \"hi\"</code></pre>", "hi",
         QColor(0x98, 0xC3, 0x79), false},
        {"a Python literal", "<pre><code class=\"language-python\">x = True</code></pre>", "True",
         QColor(0x56, 0xB6, 0xC2), false},
        {"a function's title", "<pre><code class=\"language-python\">def run():</code></pre>",
         "run", QColor(0x61, 0xAE, 0xEE), false},
        {"inline code", "<p>use <code class=\"language-javascript\">const x</code></p>", "const",
         QColor(0xC6, 0x78, 0xDD), false},
        {"no language is Markdown", "<pre><code># Title</code></pre>", "Title",
         QColor(0xE0, 0x6C, 0x75), false},
        {"a language the highlighter does not know",
         "<pre><code class=\"language-zzz\">int x</code></pre>", "int", root, false},
        {"a token without a theme entry",
         "<pre><code class=\"language-cpp\">int main() { }</code></pre>", "{", root, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Drawn shown = drawn(highlighter, c.html);
        EXPECT_TRUE(shown.text.contains(c.token)) << shown.text.toStdString();
        EXPECT_EQ(shown.colorOf(c.token), c.color) << shown.html.toStdString();
        EXPECT_EQ(shown.italic(c.token), c.italic);
    }
}

// A highlighter that cannot run its script says so in place of the code; code that waits for
// the highlighter is drawn as it is, uncoloured.
TEST(CodeHighlighterTest, ABlockItCannotHighlightSaysSo) {
    QTemporaryDir dir;
    const QString broken = dir.filePath(QStringLiteral("broken.js"));
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("throw new Error('broken');");
    file.close();
    const QString code = QStringLiteral("<pre><code class=\"language-cpp\">int x;</code></pre>");
    for (const QString &script : {broken, dir.filePath(QStringLiteral("missing.js"))}) {
        SCOPED_TRACE(script.toStdString());
        CodeHighlighter highlighter(script);
        EXPECT_EQ(
            await(highlighter.highlight(QStringLiteral("cpp"), QStringLiteral("int x;"))).outcome,
            HighlightedCode::Outcome::failed);
        EXPECT_EQ(drawn(highlighter, code).text.trimmed(),
                  QStringLiteral("Unable to render code block!"));
    }
    FormattedMessageRenderer waiting;
    waiting.highlightedCode = [](const QString &, const QString &) {
        return std::optional<HighlightedCode>();
    };
    QTextDocument document;
    document.setHtml(waiting.render(code).richText);
    EXPECT_EQ(document.toPlainText().trimmed(), QStringLiteral("int x;"));
}

// The script runs on the highlighter's own thread: the UI thread goes on while it works, and
// one engine, loaded once, serves every call.
TEST(CodeHighlighterTest, HighlightsOffTheUiThreadWithOneEngine) {
    QTemporaryDir dir;
    const QString script = dir.filePath(QStringLiteral("slow.js"));
    QFile file(script);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"(
        var loads = (typeof loads === "number" ? loads : 0) + 1;
        var hljs = {
            getLanguage: function (name) { return {}; },
            highlight: function (name, code) {
                if (name === "slow") {
                    var end = Date.now() + 1500;
                    while (Date.now() < end) {}
                }
                return { value: "<span class=\"hljs-keyword\">" + loads + "</span>" };
            }
        };
    )");
    file.close();
    CodeHighlighter highlighter(script);
    std::optional<HighlightedCode> slow;
    std::optional<HighlightedCode> quick;
    bool uiRanMeanwhile = false;
    auto run = [&]() -> QCoro::Task<void> {
        slow = co_await highlighter.highlight(QStringLiteral("slow"), QStringLiteral("a"));
        quick = co_await highlighter.highlight(QStringLiteral("quick"), QStringLiteral("b"));
    };
    QCoro::Task<void> running = run();
    QTimer::singleShot(0, [&] { uiRanMeanwhile = !slow.has_value(); });
    ASSERT_TRUE(processEventsUntil([&] { return quick.has_value(); }));
    await(std::move(running));
    EXPECT_TRUE(uiRanMeanwhile);
    EXPECT_EQ(slow->html, QStringLiteral("<span class=\"hljs-keyword\">1</span>"));
    EXPECT_EQ(quick->html, QStringLiteral("<span class=\"hljs-keyword\">1</span>"));
}

// A result asked for once is kept and reported, and then found without waiting.
TEST(CodeHighlighterTest, KeepsWhatItHighlightedAndReportsIt) {
    CodeHighlighter highlighter;
    QStringList reported;
    QObject::connect(&highlighter, &CodeHighlighter::highlighted,
                     [&](const QString &key) { reported.append(key); });
    EXPECT_FALSE(highlighter.cached(QStringLiteral("cpp"), QStringLiteral("int x;")));
    highlighter.request(QStringLiteral("cpp"), QStringLiteral("int x;"));
    highlighter.request(QStringLiteral("cpp"), QStringLiteral("int x;"));
    ASSERT_TRUE(processEventsUntil([&] { return !reported.isEmpty(); }));
    EXPECT_EQ(reported,
              QStringList{CodeHighlighter::keyOf(QStringLiteral("cpp"), QStringLiteral("int x;"))});
    const std::optional<HighlightedCode> kept =
        highlighter.cached(QStringLiteral("cpp"), QStringLiteral("int x;"));
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->outcome, HighlightedCode::Outcome::highlighted);
    EXPECT_TRUE(kept->html.contains(QStringLiteral("hljs-keyword")));
}

} // namespace
} // namespace zv
