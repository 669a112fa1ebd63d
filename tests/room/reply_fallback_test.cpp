/*
 * Tests the removal of the quoted original from replies, once for plain bodies and once for
 * formatted ones. Both tests walk a table of cases: messageWith() builds an event with the wanted
 * relation, and the function under test gets that event together with the text. The relation
 * decides whether the text may be cut at all, and its shape decides how much goes. Text that fails
 * either condition must come back unchanged.
 */
#include "api/matrix_event.h"
#include "room/reply_fallback.h"

#include <QJsonObject>

#include <gtest/gtest.h>

namespace zv {
namespace {

// thread stands for a message that has m.relates_to but no m.in_reply_to inside it, so the mere
// presence of a relation must not count as a reply.
enum class Relation { reply, thread, none };

// Shared by both tests: text is a plain body in the first and HTML in the second. Where expected
// equals text, nothing may be removed.
struct Case {
    const char *name;
    Relation relation;
    QString text;
    QString expected;
};

// The body is not put into the content, because the functions under test take the text as a
// separate argument. For Relation::none the content has no m.relates_to at all.
MatrixEvent messageWith(Relation relation) {
    MatrixEvent event;
    event.type = QStringLiteral("m.room.message");
    event.eventId = QStringLiteral("$answer");
    event.sender = QStringLiteral("@alice:example.org");
    QJsonObject content{{QStringLiteral("msgtype"), QStringLiteral("m.text")}};
    if (relation == Relation::reply) {
        content.insert(
            QStringLiteral("m.relates_to"),
            QJsonObject{{QStringLiteral("m.in_reply_to"),
                         QJsonObject{{QStringLiteral("event_id"), QStringLiteral("$q")}}}});
    } else if (relation == Relation::thread) {
        content.insert(QStringLiteral("m.relates_to"),
                       QJsonObject{{QStringLiteral("rel_type"), QStringLiteral("m.thread")},
                                   {QStringLiteral("event_id"), QStringLiteral("$root")}});
    }
    event.content = content;
    return event;
}

TEST(ReplyFallbackTest, APlainBodyLosesOnlyTheQuoteOfARealReply) {
    // A quote is removed when it opens with a user id in angle brackets, with or without the
    // emote's "* " before it, and an empty line follows its last quoted line. A line of "> " still
    // belongs to the quote, so "> At noon\n> \n> Or later" goes as one block. The empty line is
    // removed too, but a second quote after it stays, as do the line ends of the remaining text. A
    // reply that opens with "> Lunch?" names no user and is kept whole.
    const Case cases[] = {
        {"reply with fallback", Relation::reply, "> <@bob:example.org> Lunch?\n\nYes", "Yes"},
        {"fallback over lines", Relation::reply,
         "> <@bob:example.org> Lunch?\n> At noon\n> \n> Or later\n\nYes\nAt noon", "Yes\nAt noon"},
        {"fallback of an emote", Relation::reply, "> * <@bob:example.org> waves\n\nHi", "Hi"},
        {"reply without fallback", Relation::reply, "Yes", "Yes"},
        {"reply that begins with a quote of its own", Relation::reply, "> Lunch?\n\nYes",
         "> Lunch?\n\nYes"},
        {"non-reply that begins with a quote", Relation::none, "> quote\nmy text",
         "> quote\nmy text"},
        {"non-reply shaped like a fallback", Relation::none, "> <@bob:example.org> Lunch?\n\nYes",
         "> <@bob:example.org> Lunch?\n\nYes"},
        {"thread message without a reply relation", Relation::thread,
         "> <@bob:example.org> Lunch?\n\nYes", "> <@bob:example.org> Lunch?\n\nYes"},
        {"quote without the empty line", Relation::reply, "> <@bob:example.org> Lunch?\nYes",
         "> <@bob:example.org> Lunch?\nYes"},
        {"quote that does not end", Relation::reply, "> <@bob:example.org> Lunch?",
         "> <@bob:example.org> Lunch?"},
        {"quote not at the start", Relation::reply, "Yes\n> <@bob:example.org> Lunch?\n\n",
         "Yes\n> <@bob:example.org> Lunch?\n\n"},
        {"nested quotes", Relation::reply,
         "> <@bob:example.org> > <@carol:example.org> Tea?\n> > \n> > Or coffee\n> \n> Tea\n\n"
         "Coffee",
         "Coffee"},
        {"only the first quote block", Relation::reply,
         "> <@bob:example.org> Lunch?\n\n> <@carol:example.org> Tea?\n\nYes",
         "> <@carol:example.org> Tea?\n\nYes"},
        {"Windows line ends", Relation::reply,
         "> <@bob:example.org> Lunch?\r\n> At noon\r\n\r\nYes\r\nSure", "Yes\r\nSure"},
        {"empty body", Relation::reply, "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Both sides become std::string so that a failure prints readable text.
        EXPECT_EQ(withoutReplyFallback(messageWith(c.relation), c.text).toStdString(),
                  c.expected.toStdString());
    }
}

TEST(ReplyFallbackTest, AFormattedBodyLosesOnlyTheLeadingBlockOfARealReply) {
    // The tag is matched in any letter case and across line breaks. With nested blocks the cut
    // runs to the outer closing tag: stopping at the first one would leave
    // "Lunch?</blockquote></mx-reply>Yes" instead of "Yes". A block that is never closed has no
    // known end, so its text stays whole, and a second block later in the body is kept.
    const Case cases[] = {
        {"reply with mx-reply", Relation::reply,
         "<mx-reply><blockquote><a href=\"x\">In reply to</a> Lunch?</blockquote></mx-reply>"
         "<b>Yes</b>",
         "<b>Yes</b>"},
        {"in capitals, over lines", Relation::reply, "<MX-REPLY>a\nb</Mx-Reply>c", "c"},
        {"reply without mx-reply", Relation::reply, "<b>Yes</b>", "<b>Yes</b>"},
        {"non-reply with mx-reply", Relation::none, "<mx-reply>Lunch?</mx-reply>Yes",
         "<mx-reply>Lunch?</mx-reply>Yes"},
        {"thread message without a reply relation", Relation::thread,
         "<mx-reply>Lunch?</mx-reply>Yes", "<mx-reply>Lunch?</mx-reply>Yes"},
        {"mx-reply not at the start", Relation::reply, "Yes<mx-reply>Lunch?</mx-reply>",
         "Yes<mx-reply>Lunch?</mx-reply>"},
        {"nested mx-reply", Relation::reply,
         "<mx-reply><blockquote><mx-reply>Tea?</mx-reply>Lunch?</blockquote></mx-reply>Yes", "Yes"},
        {"only the leading block", Relation::reply,
         "<mx-reply>Lunch?</mx-reply>Yes<mx-reply>Tea?</mx-reply>", "Yes<mx-reply>Tea?</mx-reply>"},
        {"never closed", Relation::reply, "<mx-reply>Lunch? Yes", "<mx-reply>Lunch? Yes"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(withoutReplyFallbackHtml(messageWith(c.relation), c.text).toStdString(),
                  c.expected.toStdString());
    }
}

} // namespace
} // namespace zv
