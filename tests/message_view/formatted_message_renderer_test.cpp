#include "message_view/formatted_message_renderer.h"
#include "support/event_json.h"
#include "support/language_scope.h"

#include <QTextDocument>

#include <gtest/gtest.h>

namespace zv {
namespace {

// What Qt's text engine shows of the rendered text.
QString shownText(const FormattedMessage &message) {
    QTextDocument document;
    document.setHtml(message.richText);
    return document.toPlainText()
        .replace(QChar(0x00a0), QLatin1Char(' '))
        .replace(QChar(0x2003), QLatin1Char(' '));
}

FormattedMessageRenderer renderer() {
    FormattedMessageRenderer r;
    r.textColor = QColor(QStringLiteral("#102030"));
    r.linkColor = QColor(QStringLiteral("#0000ff"));
    r.fontSize = 15;
    r.ownUserId = QStringLiteral("@alice:localhost");
    r.canSendMessages = true;
    r.memberOf = [](const QString &userId) {
        return RenderedPill{userId, QStringLiteral("Bob Current"), std::nullopt};
    };
    return r;
}

TEST(FormattedMessageRendererTest, DrawsOnlyWhatTheElementTableAllows) {
    struct Case {
        const char *name;
        QString html;
        QString shown;
        QStringList contains;
        QStringList absent;
    };
    const QList<Case> cases{
        {"b, strike and font draw no style",
         "<b>bold</b> <strike>gone</strike> "
         "<font color=\"#ff0000\">red</font>",
         "bold gone red",
         {},
         {"font-weight", "line-through", "255,0,0"}},
        {"strong, del and u draw theirs",
         "<strong>a</strong><del>b</del><u>c</u>",
         "abc",
         {"font-weight:700", "line-through", "text-decoration:underline"},
         {}},
        {"span data-mx-color",
         "<span data-mx-color=\"#00ff00\">g</span>",
         "g",
         {"rgba(0,255,0,1.000)"},
         {}},
        {"span color wins over data-mx-color",
         "<span color=\"#ff0000\" data-mx-color=\"#00ff00\">r</span>",
         "r",
         {"rgba(255,0,0,1.000)"},
         {"rgba(0,255,0"}},
        {"span background",
         "<span data-mx-bg-color=\"#80112233\">b</span>",
         "b",
         {"background-color:rgba(17,34,51,0.502)"},
         {}},
        {"ol start", "<ol start=\"3\"><li>x</li><li>y</li></ol>", "3. x\n4. y", {}, {}},
        {"ol start at the largest int counts on past it",
         "<ol start=\"2147483647\"><li>x</li><li>y</li></ol>",
         "2147483647. x\n2147483648. y",
         {},
         {}},
        {"ol start not a number",
         "<ol start=\"z\"><li>x</li><li>y</li></ol>",
         "1. x\n2. y",
         {},
         {}},
        {"ul", "<ul><li>x</li></ul>", "• x", {}, {}},
        {"mx-reply removed",
         "<mx-reply><blockquote>quoted <b>old</b></blockquote></mx-reply>answer",
         "answer",
         {},
         {"quoted", "old"}},
        {"web image shows its alt text",
         "<img src=\"https://evil.example/x.png\" alt=\"a cat\">",
         "a cat",
         {},
         {"evil.example", "<img"}},
        {"script never reaches the engine",
         "<script>alert(1)</script>hi",
         "hi",
         {},
         {"<script", "</script"}},
        {"onclick never reaches the engine",
         "<p onclick=\"steal()\" style=\"color:red\">p</p>",
         "p",
         {},
         {"onclick", "steal", "color:red"}},
        {"a link target is not handed on",
         "<a href=\"https://example.com/x\">click</a>",
         "click",
         {"href=\"zv:link/0\""},
         {"example.com"}},
        {"a link of a scheme that is not opened is its text",
         "<a href=\"javascript:alert(1)\">click</a>",
         "click",
         {},
         {"javascript", "href="}},
        {"unknown element is its text",
         "<tfoot><tr><td>foot</td></tr></tfoot>",
         "foot",
         {},
         {"<tfoot"}},
        {"paragraph separators", "<p>one</p>\n<p>two</p>", "one\n\ntwo", {}, {}},
        {"two spaces stay two", "a  b", "a  b", {}, {}},
        {"table pads short rows",
         "<table><tr><td>1</td><td>2</td></tr><tr><td>3</td><td>4</td><td>5</td></tr></table>",
         "",
         {"<td style=\"padding:3px 6px; color:rgba(16,32,48,1.000)\"></td>"},
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const FormattedMessage message = renderer().render(c.html);
        if (!c.shown.isEmpty()) {
            EXPECT_EQ(shownText(message).trimmed(), c.shown) << message.richText.toStdString();
        }
        for (const QString &text : c.contains) {
            EXPECT_TRUE(message.richText.contains(text))
                << text.toStdString() << " in " << message.richText.toStdString();
        }
        for (const QString &text : c.absent) {
            EXPECT_FALSE(message.richText.contains(text))
                << text.toStdString() << " in " << message.richText.toStdString();
        }
    }
}

TEST(FormattedMessageRendererTest, PlainBodiesShowVerbatim) {
    struct Case {
        QString body;
    };
    for (const QString &body : {QStringLiteral("a &amp; b"), QStringLiteral("1 < 2 > 0"),
                                QStringLiteral("<b>not bold</b>"), QStringLiteral("&lt;")}) {
        SCOPED_TRACE(body.toStdString());
        const FormattedMessage message = renderer().render(plainBodyMarkup(body));
        EXPECT_EQ(message.textContent, body);
        EXPECT_EQ(shownText(message), body);
        EXPECT_FALSE(message.richText.contains(QStringLiteral("font-weight")));
    }
}

TEST(FormattedMessageRendererTest, UserLinksBecomePillsUnlessTheTextIsTheTarget) {
    const FormattedMessage pill =
        renderer().render("<a href=\"https://matrix.to/#/@bob:localhost\">Bobby</a>");
    ASSERT_EQ(pill.pills.size(), 1);
    EXPECT_EQ(pill.pills[0].userId, QStringLiteral("@bob:localhost"));
    EXPECT_EQ(shownText(pill), QStringLiteral("Bob Current"));
    EXPECT_TRUE(pill.richText.contains(QStringLiteral("href=\"zv:user/0\"")));
    EXPECT_TRUE(pill.links.isEmpty());

    const FormattedMessage link = renderer().render(
        "<a href=\"https://matrix.to/#/@bob:localhost\">https://matrix.to/#/@bob:localhost</a>");
    EXPECT_TRUE(link.pills.isEmpty());
    ASSERT_EQ(link.links.size(), 1);
    EXPECT_EQ(link.links[0].href, QStringLiteral("https://matrix.to/#/@bob:localhost"));

    const FormattedMessage detected = renderer().render("see https://example.com/a and x@y.org");
    ASSERT_EQ(detected.links.size(), 2);
    EXPECT_EQ(detected.links[0].href, QStringLiteral("https://example.com/a"));
    EXPECT_EQ(detected.links[1].href, QStringLiteral("mailto:x@y.org"));
}

TEST(FormattedMessageRendererTest, NestingIsCutAtLevelNinetyNine) {
    QString html;
    // The body is level 1, so the element holding "L<k>" is level k.
    for (int level = 2; level <= 121; ++level) {
        html += QStringLiteral("<span>L%1 ").arg(level);
    }
    for (int level = 2; level <= 121; ++level) {
        html += QStringLiteral("</span>");
    }
    const QString shown = shownText(renderer().render(html));
    EXPECT_TRUE(shown.contains(QStringLiteral("L2 ")));
    EXPECT_TRUE(shown.contains(QStringLiteral("L98 ")));
    EXPECT_FALSE(shown.contains(QStringLiteral("L99 ")));
    EXPECT_FALSE(shown.contains(QStringLiteral("L120")));
}

TEST(FormattedMessageRendererTest, ImagesComeOnlyFromTheHomeserverAndStayInTheBubble) {
    struct Case {
        const char *name;
        QString html;
        int width;
        int height;
        bool thumbnail;
    };
    const QList<Case> cases{
        {"no size", "<img src=\"mxc://localhost/abc\">", 64, 64, false},
        {"300 wide", "<img src=\"mxc://localhost/abc\" width=\"300\">", 300, 300, true},
        {"only height", "<img src=\"mxc://localhost/abc\" height=\"20\">", 20, 20, false},
        {"huge is clamped", "<img src=\"mxc://localhost/abc\" width=\"100000\" height=\"50000\">",
         570, 285, true},
        {"not finite", "<img src=\"mxc://localhost/abc\" width=\"inf\" height=\"nan\">", 64, 64,
         false},
        {"negative", "<img src=\"mxc://localhost/abc\" width=\"-300\">", 64, 64, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const FormattedMessage message = renderer().render(c.html);
        ASSERT_EQ(message.images.size(), 1);
        EXPECT_EQ(message.images[0].width, c.width);
        EXPECT_EQ(message.images[0].height, c.height);
        EXPECT_EQ(message.images[0].thumbnail, c.thumbnail);
        EXPECT_TRUE(message.richText.contains(QStringLiteral("src=\"image://mxc/localhost/abc?")));
    }
    const FormattedMessage thumb =
        renderer().render("<img src=\"mxc://localhost/abc\" width=\"300\">");
    EXPECT_EQ(thumb.images[0].source(),
              QStringLiteral("image://mxc/localhost/abc?width=300&height=300&thumbnail=1"));
    EXPECT_TRUE(renderer().render("<img src=\"mxc://../etc\">").images.isEmpty());
}

TEST(FormattedMessageRendererTest, TaskItemsTickByRelationsAndHtml) {
    const QString html = QStringLiteral(
        "<ul><li class=\"task-list-item\"><input type=\"checkbox\"> one</li>"
        "<li class=\"task-list-item\"><input type=\"checkbox\" checked=\"true\"> two</li>"
        "<li class=\"task-list-item\"><input type=\"checkbox\"> three</li></ul>");
    FormattedMessageRenderer r = renderer();
    FormattedMessage message = r.render(html);
    ASSERT_EQ(message.tasks.size(), 3);
    EXPECT_FALSE(message.tasks[0].ticked);
    EXPECT_TRUE(message.tasks[0].enabled);
    EXPECT_TRUE(message.tasks[1].ticked);
    EXPECT_FALSE(message.tasks[1].enabled);
    EXPECT_EQ(message.tasks[2].number, 3);
    EXPECT_TRUE(message.richText.contains(QStringLiteral("href=\"zv:task/3\"")));

    auto relation = [](const QString &id, const QString &sender, int checkbox) {
        return Event::fromJson(
            testing::roomEventJson(
                "m.reaction", id, sender, 1'700'000'000'000,
                {{"m.relates_to", QJsonObject{{"event_id", "$list"},
                                              {"checkbox_id", checkbox},
                                              {"rel_type", "im.zavivari.checkboxes"}}}}),
            nullptr);
    };
    r.checkboxRelations = {relation("$mine", "@alice:localhost", 3),
                           relation("$theirs", "@bob:localhost", 1)};
    message = r.render(html);
    EXPECT_TRUE(message.tasks[0].ticked);
    EXPECT_FALSE(message.tasks[0].enabled);
    EXPECT_TRUE(message.tasks[2].ticked);
    EXPECT_TRUE(message.tasks[2].enabled);
    EXPECT_EQ(message.tasks[2].relationEventId, QStringLiteral("$mine"));

    r.canSendMessages = false;
    EXPECT_FALSE(r.render(html).tasks[2].enabled);
}

TEST(FormattedMessageRendererTest, ParsesHtmlColours) {
    EXPECT_EQ(parseHtmlColor("#ff0000"), QColor(255, 0, 0, 255));
    EXPECT_EQ(parseHtmlColor("80ff0000"), QColor(255, 0, 0, 128));
    EXPECT_EQ(parseHtmlColor("#fff")->alpha(), 0);
    EXPECT_FALSE(parseHtmlColor("red"));
}

TEST(FormattedMessageRendererTest, LongTextsCollapse) {
    const FormattedMessageRenderer r = renderer();
    EXPECT_FALSE(r.render("1\n2\n3\n4").collapsed(4));
    EXPECT_TRUE(r.render("1\n2\n3\n4\n5").collapsed(4));
    EXPECT_TRUE(r.render(QString(201, 'x')).collapsed(4));
    EXPECT_FALSE(r.render(QString(200, 'x')).collapsed(4));
    EXPECT_FALSE(r.render(QString(900, 'x')).collapsed(0));
}

TEST(FormattedMessageRendererTest, OnlyLinksOfOpenedSchemesAreLinks) {
    struct Case {
        const char *href;
        bool link;
    };
    const QList<Case> cases{
        {"https://example.com/", true},   {"HTTP://example.com/", true},
        {"mailto:a@example.com", true},   {"tel:+6620000000", true},
        {"geo:13.7,100.5", true},         {"matrix:r/room:example.com", true},
        {"javascript:alert(1)", false},   {" JavaScript:alert(1)", false},
        {"vbscript:msgbox(1)", false},    {"data:text/html,<b>x</b>", false},
        {"file:///etc/passwd", false},    {"relative/path", false},
        {"java\nscript:alert(1)", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.href);
        const FormattedMessage message = renderer().render(
            QStringLiteral("<a href=\"%1\">tap</a>").arg(QString::fromUtf8(c.href)));
        EXPECT_EQ(shownText(message).trimmed(), QStringLiteral("tap"));
        EXPECT_EQ(message.links.size(), c.link ? 1 : 0);
        EXPECT_EQ(message.richText.contains(QStringLiteral("href=")), c.link);
    }
}

TEST(FormattedMessageRendererTest, HostileNestingIsDrawnWithinTheDepthLimit) {
    // 64 KiB of unclosed unknown elements, a link at the bottom.
    const QString html =
        QStringLiteral("<x>").repeated(21800) + QStringLiteral("deep https://example.com/d");
    const FormattedMessage message = renderer().render(html);
    EXPECT_EQ(shownText(message).trimmed(), QStringLiteral("deep https://example.com/d"));
    ASSERT_EQ(message.links.size(), 1);
    EXPECT_EQ(message.links[0].href, QStringLiteral("https://example.com/d"));
}

// Cells of a table, each row's given as its count.
QString tableOf(const QList<int> &cellsPerRow) {
    QString html = QStringLiteral("<table>");
    for (const int count : cellsPerRow) {
        html += QStringLiteral("<tr>") + QStringLiteral("<td>c</td>").repeated(count) +
                QStringLiteral("</tr>");
    }
    return html + QStringLiteral("</table>");
}

TEST(FormattedMessageRendererTest, LargeTablesAreDrawnCutWithANote) {
    const testing::LanguageScope english(Language::english);
    const QString note = QStringLiteral("The table is too large to show whole; it is shown cut.");
    struct Case {
        const char *name;
        QString html;
        bool cut;
    };
    QList<int> wideAndLong(2000, 1);
    wideAndLong.prepend(2000);
    const QList<Case> cases{
        {"small table", tableOf({3, 2, 3}), false},
        {"many rows", tableOf(QList<int>(1000, 1)), true},
        {"many columns", tableOf({1000}), true},
        // Padding every short row to the widest would make gigabytes of markup.
        {"one wide row over many short ones", tableOf(wideAndLong), true},
        {"many tables", tableOf(QList<int>(50, 20)).repeated(10), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const FormattedMessage message = renderer().render(c.html);
        EXPECT_LT(message.richText.size(), 4 * 1024 * 1024);
        const QString shown = shownText(message);
        EXPECT_EQ(shown.contains(note), c.cut);
        EXPECT_TRUE(shown.trimmed().startsWith(QStringLiteral("c")))
            << shown.left(80).toStdString();
    }
}

TEST(FormattedMessageRendererTest, TheTableNoteIsInTheAppsLanguage) {
    const testing::LanguageScope thai(Language::thai);
    const FormattedMessage message = renderer().render(tableOf(QList<int>(1000, 1)));
    EXPECT_TRUE(shownText(message).contains(QStringLiteral("ตารางนี้ใหญ่เกินกว่าจะแสดงทั้งหมด")));
}

} // namespace
} // namespace zv
