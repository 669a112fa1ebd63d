/*
 * Checks how a message that was already forwarded is recognised, unwrapped and passed on. Contents
 * in the Telegram form go through forwardContentFor, which gives the origin and the inner content
 * together, and forwardOriginOf must name the same origin for an event with that content. Contents
 * with an object under forwardMarkerKey are tested through forwardOriginOf alone. The last test
 * feeds the result of buildForwardContent back in as a new event, so the origin has to survive a
 * second hop.
 */
#include "room/event.h"
#include "room/forward_content.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace zv {
namespace {

// Id, time and status are fixed because no test here looks at them. The sender does matter:
// buildForwardContent names it as the author when the content carries no origin of its own.
Event message(QJsonObject content, const QString &sender = QStringLiteral("@bob:localhost")) {
    return Event(std::move(content), QStringLiteral("m.room.message"), QStringLiteral("$f"), sender,
                 QDateTime::fromMSecsSinceEpoch(1000, Qt::UTC), nullptr, EventStatus::synced);
}

// Ends in a blank, so the rows append the sender's name directly. The plain body and the HTML
// start with the same words.
const QString header = QStringLiteral("Forwarded message from ");
// Parts the sender from the quoted HTML. The closing tag is not included, so that each row decides
// whether its quotation is closed.
const QString quoteStart = QStringLiteral("<br><blockquote data-telegram-forward>");

TEST(ForwardContent, TelegramFormParseTable) {
    struct Case {
        const char *name;
        QJsonObject content;
        // None: not a Telegram forward.
        std::optional<ForwardOrigin> origin;
        // What is left of the body without the header line and the quote marks. Not compared when
        // origin is empty, because the loop moves on before that.
        QString body;
        std::optional<QString> formatted;
    };
    // In the first row the body "Nok\n\n> hello\n> world" after the header gives "hello\nworld",
    // and the percent-encoded "%40nok%3Atg.example" in the link gives the id "@nok:tg.example".
    // Without a link the name alone makes the origin.
    const Case cases[] = {
        {"text with a permalinked sender",
         {{"msgtype", "m.text"},
          {"body", QString(header + "Nok\n\n> hello\n> world")},
          {"format", "org.matrix.custom.html"},
          {"formatted_body",
           QString(header + "<a href=\"https://matrix.to/#/%40nok%3Atg.example\">Nok</a>" +
                   quoteStart + "<b>hello</b><br>world</blockquote>")}},
         ForwardOrigin{"Nok", QStringLiteral("@nok:tg.example")},
         "hello\nworld",
         QStringLiteral("<b>hello</b><br>world")},
        {"no permalink: no user id",
         {{"body", QString(header + "Nok\n> hi")},
          {"formatted_body", QString(header + "Nok" + quoteStart + "hi</blockquote>")}},
         ForwardOrigin{"Nok", std::nullopt},
         "hi",
         QStringLiteral("hi")},
        {"a quote line without its blank",
         {{"body", QString(header + "Nok\n>hi")}},
         ForwardOrigin{"Nok", std::nullopt},
         "hi",
         std::nullopt},
        {"a line that is no quotation",
         {{"body", QString(header + "Nok\n\nhi")}},
         std::nullopt,
         {},
         {}},
        {"a name of blanks", {{"body", QString(header + "   \n> hi")}}, std::nullopt, {}, {}},
        {"HTML that does not start with the header",
         {{"body", QString(header + "Nok\n> hi")}, {"formatted_body", "<p>hi</p>"}},
         std::nullopt,
         {},
         {}},
        {"HTML without the closing blockquote loses its format",
         {{"body", QString(header + "Nok\n> hi")},
          {"format", "org.matrix.custom.html"},
          {"formatted_body", QString(header + "Nok" + quoteStart + "hi")}},
         ForwardOrigin{"Nok", std::nullopt},
         "hi",
         std::nullopt},
        {"a file with an empty quote takes its name",
         {{"msgtype", "m.file"},
          {"body", QString(header + "Nok\n>")},
          {"filename", "report.pdf"},
          {"formatted_body", QString(header + "Nok" + quoteStart + "x</blockquote>")}},
         ForwardOrigin{"Nok", std::nullopt},
         "report.pdf",
         std::nullopt},
        {"an ordinary message", {{"body", "hello"}}, std::nullopt, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<TelegramForward> parsed = forwardContentFor(c.content);
        // An assertion rather than an expectation, since the lines below dereference both
        // optionals.
        ASSERT_EQ(parsed.has_value(), c.origin.has_value());
        if (!parsed) {
            continue;
        }
        EXPECT_EQ(parsed->origin, *c.origin);
        EXPECT_EQ(parsed->content.value("body").toString(), c.body);
        EXPECT_EQ(parsed->content.contains("formatted_body"), c.formatted.has_value());
        if (c.formatted) {
            EXPECT_EQ(parsed->content.value("formatted_body").toString(), *c.formatted);
        } else {
            // A format without a formatted_body would describe nothing, so both have to go
            // together. The row without a closing blockquote has a format in its input and tests
            // this.
            EXPECT_FALSE(parsed->content.contains("format"));
        }
        // The event route must agree with the content route. Rows that are no Telegram forward
        // never get here.
        EXPECT_EQ(forwardOriginOf(message(c.content)), c.origin);
    }
}

TEST(ForwardContent, MarkerOrigins) {
    struct Case {
        const char *name;
        QJsonObject marker;
        std::optional<ForwardOrigin> origin;
    };
    // The name is trimmed, so " Ann " gives "Ann". A malformed id is dropped without losing the
    // name, and an empty name falls back to the localpart of a valid id.
    const Case cases[] = {
        {"name and id",
         {{"user_id", "@ann:localhost"}, {"name", " Ann "}},
         ForwardOrigin{"Ann", QStringLiteral("@ann:localhost")}},
        {"an id without its sigil is dropped",
         {{"user_id", "ann:localhost"}, {"name", "Ann"}},
         ForwardOrigin{"Ann", std::nullopt}},
        {"an invalid id is dropped",
         {{"user_id", "@ann"}, {"name", "Ann"}},
         ForwardOrigin{"Ann", std::nullopt}},
        {"no name: the localpart",
         {{"user_id", "@ann:localhost"}, {"name", ""}},
         ForwardOrigin{"ann", QStringLiteral("@ann:localhost")}},
        {"neither: no origin", {{"name", ""}}, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The event is sent by Bob, yet the row with neither name nor id expects no origin: the
        // sender does not stand in for a missing one.
        EXPECT_EQ(forwardOriginOf(message({{"body", "x"}, {forwardMarkerKey, c.marker}})),
                  c.origin);
    }
}

TEST(ForwardContent, AForwardKeepsTheFirstAuthor) {
    const Event plain = message({{"msgtype", "m.text"}, {"body", "hi"}});
    const QJsonObject first = buildForwardContent(plain);
    EXPECT_EQ(first.value(forwardMarkerKey).toObject(),
              (QJsonObject{{"user_id", "@bob:localhost"}, {"name", "@bob:localhost"}}));

    // Carol forwards Bob's forward on: Bob stays the author.
    const Event again = message(first, QStringLiteral("@carol:localhost"));
    // Carol sends this event, but the marker inside its content wins over the sender.
    const ForwardItem item = ForwardItem::fromEvent(again);
    EXPECT_EQ(item.type, QStringLiteral("m.room.message"));
    EXPECT_EQ(item.content.value(forwardMarkerKey).toObject().value("user_id").toString(),
              QStringLiteral("@bob:localhost"));
    EXPECT_EQ(item.content.value("body").toString(), QStringLiteral("hi"));

    // A Telegram forward goes on as its inner message, naming the Telegram author.
    const Event telegram =
        message({{"msgtype", "m.text"}, {"body", QString(header + "Nok\n> hi there")}});
    // The header gives a name and no link, so the marker has no user_id key at all. Bob, who sent
    // the event, must not be filled in for it.
    const QJsonObject inner = buildForwardContent(telegram);
    EXPECT_EQ(inner.value("body").toString(), QStringLiteral("hi there"));
    EXPECT_EQ(inner.value(forwardMarkerKey).toObject(), (QJsonObject{{"name", "Nok"}}));
}

} // namespace
} // namespace zv
