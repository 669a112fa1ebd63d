/*
 * Runs the chat page's controller against a test homeserver and checks what its composer does with
 * text, keys, drafts and voice recordings. Most tests build a room, open a page on it, act on the
 * page as the input field or a dialog would, then compare the composer's state with the message
 * contents, requests and stored drafts that result. The steps are asynchronous, so the tests
 * settle between acting and checking, and delays such as the draft's are passed by moving the
 * fixture's clock by hand. Server state has to be in place before the client's sync is applied,
 * and both before a page opens.
 */
#include "api/matrix_permalink.h"
#include "app/qml_views.h"
#include "calls/call_view_state.h"
#include "pages/chat/chat_drafts.h"
#include "pages/chat/chat_page_test_fixture.h"
#include "pages/chat/composer_input.h"
#include "pages/chat/scripted_voice_recorder.h"
#include "room/room.h"
#include "support/held_dialog_host.h"
#include "support/named_item.h"
#include "support/open_dialog_host.h"
#include "support/quick_input.h"

#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace zv::testing {
namespace {

using namespace std::chrono_literals;

// The two Bobs share the display name "Bob", so text alone can't tell them apart; a test that
// picks one has to check the user id as well.
const QString roomId = QStringLiteral("!dev:localhost");
const QString bob = QStringLiteral("@bob:localhost");
const QString otherBob = QStringLiteral("@bob2:localhost");

// Adds to the page fixture the rooms, typing and sending that these tests share. A test calls
// buildRoom(), or createServerRoom() and its own sync state, and only then opens the page. The
// helpers that touch the composer go through `page`, so they need an open page.
class ChatPageComposerTest : public ChatPageFixture {
protected:
    // The homeserver's room reaches the client first, so the fixture's state lands on top.
    void createServerRoom() {
        homeserver.addUser(bob, QStringLiteral("pw"), QStringLiteral("Bob"));
        homeserver.addUser(otherBob, QStringLiteral("pw"), QStringLiteral("Bob"));
        homeserver.createRoom(sync.ownUserId(), {bob, otherBob}, {}, roomId);
        // A fatal assertion in a helper leaves only that helper. The macro turns it into a return
        // from here too, so a room that failed to settle is reported at this step.
        ASSERT_NO_FATAL_FAILURE(settleServerRoom(roomId));
    }

    // Gives the client a room with Alice, both Bobs and two messages. Bob's message comes first
    // and Alice's last, so the newest message is an own one, which the Key_Up test edits, and
    // Bob's is there to be replied to or selected.
    void buildRoom() {
        createServerRoom();
        RoomSyncBuilder &room = sync.joined(roomId);
        room.member(sync.ownUserId(), QStringLiteral("join"), QStringLiteral("Alice"))
            .member(bob, QStringLiteral("join"), QStringLiteral("Bob"))
            .member(otherBob, QStringLiteral("join"), QStringLiteral("Bob"))
            .message(bob, QStringLiteral("hello"));
        // Read before the next message is added, because lastEventId() then moves on to that one.
        bobMessage = room.lastEventId();
        room.message(sync.ownUserId(), QStringLiteral("my last words"));
        ownMessage = room.lastEventId();
        sync.applyTo(*client);
    }

    // A scripted recording started on the page and held for this many level ticks.
    void recordTicks(int ticks) {
        VoiceRecorder *voice = page->voiceRecorder();
        // Switched off before start(), so the levels come from the tick() calls below and not from
        // a running timer. The length is then exact: 20 ticks are sent as a duration of 2000, so
        // one tick counts for 100 ms.
        voice->setTicking(false);
        voice->start();
        ASSERT_TRUE(voice->active());
        for (int i = 0; i < ticks; ++i) {
            voice->tick();
        }
    }

    // Does the two things that happen when the user types: the composer takes the text, and the
    // page hears that the input changed. The second part drives the draft and the typing notices,
    // so a test of those can't use setValue() alone. The text replaces what was in the composer;
    // it is not appended.
    void type(const QString &text) {
        page->composer().setValue(text);
        page->onInputChanged(text);
    }

    // Sends the composer and waits for what reaches the homeserver.
    QList<QJsonObject> sendAndCollect(bool expectSend = true) {
        // The homeserver keeps what earlier sends brought, so the count taken here marks where
        // this send's contents begin.
        const qsizetype before = sentContents().size();
        await(page->sendNow());
        if (expectSend) {
            // The result is not checked here: a message that does not arrive gives an empty list,
            // which the callers catch with their size check. With expectSend false the wait is
            // skipped, as it would run until it gives up.
            settle([&] { return sentContents().size() > before; });
        }
        // Leaves time for a second, unwanted message to arrive, so a list of one means that the
        // text went out once.
        settleBriefly();
        return sentContents().mid(before);
    }

    // Sees the notices that start typing as well as those that end it, since both are PUT requests
    // to the same path; the "typing" value in the body tells them apart.
    QList<RecordedRequest> typingRequests() const {
        return requests(QStringLiteral("/typing/"), "PUT");
    }

    // Event ids filled in by buildRoom(). They stay empty in tests that call only
    // createServerRoom() and add their own messages.
    QString bobMessage;
    QString ownMessage;
};

// "/me" makes an emote whatever its case, but only as a whole word: "/me waves" is sent as the
// emote "waves", while "/meet at noon" and "/ me" go out as plain text with the slash kept. Text
// of nothing but blanks is not sent and stays in the composer; a sent text leaves the composer
// empty.
TEST_F(ChatPageComposerTest, SendTable) {
    buildRoom();
    openPage(roomId);
    struct Case {
        const char *typed;
        // Empty: nothing is sent.
        const char *msgtype;
        const char *body;
    };
    const Case cases[] = {
        {"plain text", "m.text", "plain text"},
        {"/me waves", "m.emote", "waves"},
        {"/ME x", "m.emote", "x"},
        {"/meet at noon", "m.text", "/meet at noon"},
        {"/ me", "m.text", "/ me"},
        {"  \n\t ", "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        type(QString::fromUtf8(c.typed));
        // An empty msgtype begins with the terminating zero, so this passes false for the blank
        // row and sendAndCollect() doesn't wait for a message that must not come.
        const QList<QJsonObject> sent = sendAndCollect(*c.msgtype != 0);
        if (!*c.msgtype) {
            EXPECT_TRUE(sent.isEmpty());
            EXPECT_EQ(page->composer().text(), QString::fromUtf8(c.typed)) << "blanks stay";
            continue;
        }
        ASSERT_EQ(sent.size(), 1);
        EXPECT_EQ(sent.first().value(QStringLiteral("msgtype")).toString(),
                  QLatin1String(c.msgtype));
        EXPECT_EQ(sent.first().value(QStringLiteral("body")).toString(), QString::fromUtf8(c.body));
        EXPECT_TRUE(page->composer().text().isEmpty());
    }
}

// The inserted text reads "@Bob" for either Bob, so the choice has to survive in the mention data.
// Checks that the sent content names the second Bob's id in both the list of mentioned users and
// the formatted body.
TEST_F(ChatPageComposerTest, MentionLinksTheChosenMemberAmongNamesakes) {
    buildRoom();
    openPage(roomId);
    type(QStringLiteral("hi "));
    await(page->insertMentionOf(otherBob));
    EXPECT_EQ(page->composer().text(), QStringLiteral("hi @Bob "));

    const QList<QJsonObject> sent = sendAndCollect();
    ASSERT_EQ(sent.size(), 1);
    const QJsonObject content = sent.first();
    EXPECT_EQ(content.value(QStringLiteral("body")).toString(), QStringLiteral("hi @Bob "));
    EXPECT_EQ(content.value(QStringLiteral("m.mentions"))
                  .toObject()
                  .value(QStringLiteral("user_ids"))
                  .toArray(),
              (QJsonArray{otherBob}));
    const QString html = content.value(QStringLiteral("formatted_body")).toString();
    EXPECT_TRUE(html.contains(QStringLiteral("https://matrix.to/#/@bob2:localhost")) ||
                html.contains(QStringLiteral("@bob2:localhost")))
        << html.toStdString();
    EXPECT_FALSE(html.contains(QStringLiteral("kivo"))) << html.toStdString();
    EXPECT_FALSE(content.value(QStringLiteral("body")).toString().contains(QStringLiteral("kivo")));
}

// The pill of a mention as the sent formatted body carries it.
QString pill(const QString &userId, const QString &text) {
    // Must match the formatted body character for character, since the tests compare whole
    // strings. The prefix comes from the same header the app provides, and the text is put in as
    // given, without HTML escaping.
    return QStringLiteral("<a href=\"") + matrixPermalinkPrefix() + userId + QStringLiteral("\">") +
           text + QStringLiteral("</a>");
}

// A missing step in the path gives an empty object or array, so content without mentions yields an
// empty array and the comparison fails cleanly.
QJsonArray mentionedIds(const QJsonObject &content) {
    return content.value(QStringLiteral("m.mentions"))
        .toObject()
        .value(QStringLiteral("user_ids"))
        .toArray();
}

// Whether a mention is linked and whether the user is notified are separate matters. "see [@Bob]
// there" gets no link in the formatted body, yet Bob still stands in the list of mentioned users,
// as in the other rows.
TEST_F(ChatPageComposerTest, AMentionFollowedByPunctuationOrInBracketsIsMentioned) {
    buildRoom();
    openPage(roomId);
    struct Case {
        const char *before;
        const char *after;
        // The markdown links a mention only after a blank, "(" or sentence punctuation.
        bool pill;
    };
    const Case cases[] = {
        {"hi ", ", look", true},    {"hi ", ". look", true},     {"hi ", "! look", true},
        {"hi ", "? look", true},    {"hi ", ": look", true},     {"hi ", "; look", true},
        {"see (", ") there", true}, {"see [", "] there", false}, {"", ",", true},
    };
    for (const Case &c : cases) {
        const QString before = QString::fromUtf8(c.before);
        const QString after = QString::fromUtf8(c.after);
        const QString typed = before + QStringLiteral("@Bob") + after;
        SCOPED_TRACE(typed.toStdString());
        // As choosing the member from the suggestions places it.
        page->composer().setValue(typed);
        // The range counts characters in the text just set, so setValue() has to come first.
        // "@Bob" is 4 long: with "hi " before it the range is 3 to 7, the end not included.
        page->composer().addMention(int(before.size()), int(before.size()) + 4, bob);
        page->onInputChanged(typed);
        const QList<QJsonObject> sent = sendAndCollect();
        ASSERT_EQ(sent.size(), 1);
        EXPECT_EQ(sent.first().value(QStringLiteral("body")).toString().toStdString(),
                  typed.toStdString());
        // Without a pill no formatted body is expected. A missing value reads as an empty string,
        // so the comparison below accepts a content that leaves the field out.
        const QString html = c.pill ? before.toHtmlEscaped() + pill(bob, QStringLiteral("@Bob")) +
                                          after.toHtmlEscaped()
                                    : QString();
        EXPECT_EQ(sent.first().value(QStringLiteral("formatted_body")).toString().toStdString(),
                  html.toStdString());
        EXPECT_EQ(mentionedIds(sent.first()), (QJsonArray{bob}));
    }
}

// Each mention must keep its own name, link and id however many there are. The counts lie on both
// sides of ten, and the names differ, so a mention that took another's place shows up as a wrong
// name or link in the formatted body.
TEST_F(ChatPageComposerTest, EveryOneOfManyMentionsKeepsItsOwnText) {
    createServerRoom();
    const QStringList names{QStringLiteral("Ann"), QStringLiteral("Ben"), QStringLiteral("Cid"),
                            QStringLiteral("Dan"), QStringLiteral("Eve"), QStringLiteral("Fay"),
                            QStringLiteral("Gus"), QStringLiteral("Hal"), QStringLiteral("Ivy"),
                            QStringLiteral("Jay"), QStringLiteral("Kim"), QStringLiteral("Lou")};
    RoomSyncBuilder &room = sync.joined(roomId);
    room.member(sync.ownUserId(), QStringLiteral("join"), QStringLiteral("Alice"));
    QStringList ids;
    for (const QString &name : names) {
        // The name in lower case makes the id, so "Ann" becomes "@ann:localhost", and position i
        // in ids belongs to position i in names.
        ids.append(QLatin1Char('@') + name.toLower() + QStringLiteral(":localhost"));
        room.member(ids.last(), QStringLiteral("join"), name);
    }
    room.message(sync.ownUserId(), QStringLiteral("hello all"));
    sync.applyTo(*client);
    openPage(roomId);
    // One page serves all the counts, so each round relies on the send before it having emptied
    // the composer. The check of the whole text further down would stop the test if anything were
    // left over.
    for (const int count : {1, 9, 10, 11, 12}) {
        SCOPED_TRACE(count);
        QString body;
        QStringList pills;
        QJsonArray mentioned;
        for (int i = 0; i < count; ++i) {
            // Each insertion goes behind the one before and brings its own blank, so two rounds
            // give "@Ann @Ben ".
            await(page->insertMentionOf(ids[i]));
            body += QLatin1Char('@') + names[i] + QLatin1Char(' ');
            pills.append(pill(ids[i], QLatin1Char('@') + names[i]));
            mentioned.append(ids[i]);
        }
        // The markdown drops the blank at the end.
        const QString html = pills.join(QLatin1Char(' '));
        ASSERT_EQ(page->composer().text(), body);
        ASSERT_EQ(page->composer().ranges().size(), count);
        const QList<QJsonObject> sent = sendAndCollect();
        ASSERT_EQ(sent.size(), 1);
        EXPECT_EQ(sent.first().value(QStringLiteral("body")).toString().toStdString(),
                  body.toStdString());
        EXPECT_EQ(sent.first().value(QStringLiteral("formatted_body")).toString().toStdString(),
                  html.toStdString());
        EXPECT_EQ(mentionedIds(sent.first()), mentioned);
    }
}

// Shift keeps Enter a line break even together with Ctrl. Ctrl or Meta sends whatever the setting
// says, so the setting decides only about Enter pressed alone.
TEST_F(ChatPageComposerTest, EnterTable) {
    buildRoom();
    struct Case {
        bool sendOnEnter;
        Qt::KeyboardModifiers modifiers;
        bool sends;
    };
    const Case cases[] = {
        {true, Qt::NoModifier, true},
        {true, Qt::ShiftModifier, false},
        {true, Qt::ControlModifier, true},
        {true, Qt::MetaModifier, true},
        {true, Qt::ControlModifier | Qt::ShiftModifier, false},
        {false, Qt::NoModifier, false},
        {false, Qt::ShiftModifier, false},
        {false, Qt::ControlModifier, true},
        {false, Qt::MetaModifier, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "send_on_enter " << c.sendOnEnter << " modifiers " << int(c.modifiers));
        // Set before the page opens, and a new page is opened for each row, so a row can't depend
        // on a page that picks up a changed setting.
        setSetting(AppSetting::sendOnEnter, c.sendOnEnter);
        openPage(roomId);
        // Replaces whatever the new page starts with, including a draft that an earlier row's
        // unsent "line" may have left.
        type(QStringLiteral("line"));
        const qsizetype before = sentContents().size();
        const bool handled = page->composerKey(Qt::Key_Return, int(c.modifiers));
        // Gives a send that should not happen the time to reach the server, so that the unchanged
        // count below means something.
        settleBriefly();
        if (c.sends) {
            EXPECT_TRUE(handled);
            EXPECT_TRUE(settle([&] { return sentContents().size() == before + 1; }));
        } else {
            // A false result tells the field that the key is still its own to handle. The page
            // must not add a line break itself, or there would be two; the text therefore stays as
            // it was.
            EXPECT_FALSE(handled) << "the field breaks the line itself";
            EXPECT_EQ(sentContents().size(), before);
            EXPECT_EQ(page->composer().text(), QStringLiteral("line"));
        }
        closePage();
    }
}

// Tests the function on its own, without a page. It returns the whole new text, or nothing when
// the list is not to be continued: for an item with no text, for a numbered list and for plain
// text.
TEST(ComposerListContinuation, ContinuesBulletsAndEndsOnAnEmptyItem) {
    struct Case {
        const char *text;
        int caret;
        std::optional<QString> result;
    };
    // The new item repeats the marker of the line the caret is in, with its box as it stands, so a
    // ticked "- [x] text" is followed by another ticked item. In the last row the caret at 2 is in
    // "- a", which supplies the "- ", while the item itself goes behind "last".
    const Case cases[] = {
        {"- [x] text", 10, QStringLiteral("- [x] text\n- [x] ")},
        {"- [ ] todo", 10, QStringLiteral("- [ ] todo\n- [ ] ")},
        {"* item", 6, QStringLiteral("* item\n* ")},
        {"+ item", 6, QStringLiteral("+ item\n+ ")},
        {"- ", 2, std::nullopt},
        {"1. first", 8, std::nullopt},
        {"plain", 5, std::nullopt},
        // The caret on an earlier item: the new item still goes to the end.
        {"- a\nlast", 2, QStringLiteral("- a\nlast\n- ")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(continueMarkdownList(QString::fromUtf8(c.text), c.caret), c.result);
    }
}

TEST_F(ChatPageComposerTest, ShiftEnterContinuesAListInThePage) {
    buildRoom();
    setSetting(AppSetting::sendOnEnter, true);
    openPage(roomId);
    type(QStringLiteral("- [x] text"));
    // True means that the page has put in the line break and the marker itself, so the field must
    // not add its own.
    EXPECT_TRUE(page->composerKey(Qt::Key_Return, Qt::ShiftModifier));
    EXPECT_EQ(page->composer().text(), QStringLiteral("- [x] text\n- [x] "));
    // An item without text ends the list: continueMarkdownList() has nothing to offer, and the key
    // goes back to the field as an ordinary line break.
    type(QStringLiteral("- "));
    EXPECT_FALSE(page->composerKey(Qt::Key_Return, Qt::ShiftModifier));
}

// Follows a draft through its whole life: typing writes it once after a pause of 500 ms, closing
// the page writes it without that wait, and opening the page again brings back the text and its
// mentions.
TEST_F(ChatPageComposerTest, DraftIsSavedOnceRestoredAndSavedOnClose) {
    buildRoom();
    openPage(roomId);
    // The counter belongs to one instance shared by the whole process, so only its change from
    // here on is meaningful.
    const int before = DraftChanges::instance().notifications();
    for (const char *text : {"a", "ab", "abc"}) {
        type(QString::fromUtf8(text));
        // Each key starts the wait anew. After the third key 300 ms have passed since the first
        // but only 100 ms since the last, so nothing is written yet; the 500 ms below take it past
        // the limit.
        clock->advance(100ms);
    }
    settleBriefly();
    EXPECT_EQ(DraftChanges::instance().notifications(), before) << "nothing within 500 ms";
    clock->advance(500ms);
    ASSERT_TRUE(settle([&] { return DraftChanges::instance().notifications() == before + 1; }));
    // A second write would show up in this pause; without it the count could be read before that
    // write comes.
    settleBriefly();
    EXPECT_EQ(DraftChanges::instance().notifications(), before + 1) << "one store write";
    EXPECT_EQ(store->getString(draftKey(sync.ownUserId(), roomId)), QStringLiteral("abc"));

    // A mention typed, then the page closes 100 ms after the last key.
    type(QStringLiteral("abc "));
    await(page->insertMentionOf(otherBob));
    clock->advance(100ms);
    // Only 100 ms have gone by since the last change, so the waiting save has not run, and closing
    // has to write the draft by itself.
    closePage();
    ASSERT_TRUE(settle([&] {
        return store->getString(draftKey(sync.ownUserId(), roomId)) == QStringLiteral("abc @Bob ");
    }));

    openPage(roomId);
    EXPECT_EQ(page->composer().text(), QStringLiteral("abc @Bob "));
    ASSERT_EQ(page->composer().ranges().size(), 1);
    // "abc " takes positions 0 to 3, so the mention starts at 4 and ends before 8. The blank put
    // in after it lies outside the range. The id shows that the reopened draft still means the
    // second Bob.
    EXPECT_EQ(page->composer().ranges().first(), (MentionRange{4, 8, otherBob}));
}

// An old draft is stored by room only, a new one by account and room. Opening the page moves the
// old one to the account that opens it and removes the old key, so another account can't pick up
// the same text later.
TEST_F(ChatPageComposerTest, DraftsAreKeptPerAccountAndOldDraftsMoveOnce) {
    buildRoom();
    await(store->setString(legacyDraftKey(roomId), QStringLiteral("from before")));
    await(store->setString(legacyDraftMentionsKey(roomId), QStringLiteral("[]")));
    openPage(roomId);
    EXPECT_EQ(page->composer().text(), QStringLiteral("from before"));
    EXPECT_FALSE(store->contains(legacyDraftKey(roomId)));
    EXPECT_EQ(store->getString(draftKey(sync.ownUserId(), roomId)), QStringLiteral("from before"));
    // Reads the store directly, as no page is open for the other account. An empty text is what an
    // account without a draft gets.
    EXPECT_EQ(loadDraft(*store, QStringLiteral("@other:localhost"), roomId).text, QString())
        << "another account in the same room has its own draft";
}

// Text and mentions lie under separate keys, so one can be damaged without the other. "{oops" is
// not valid JSON: the mentions are dropped and the text is still restored, without ranges.
TEST_F(ChatPageComposerTest, DamagedDraftMentionsKeepTheText) {
    buildRoom();
    await(store->setString(draftKey(sync.ownUserId(), roomId), QStringLiteral("keep me")));
    await(store->setString(draftMentionsKey(sync.ownUserId(), roomId), QStringLiteral("{oops")));
    openPage(roomId);
    EXPECT_EQ(page->composer().text(), QStringLiteral("keep me"));
    EXPECT_TRUE(page->composer().ranges().isEmpty());
}

TEST_F(ChatPageComposerTest, SendingClearsTheDraft) {
    buildRoom();
    openPage(roomId);
    type(QStringLiteral("soon gone"));
    // Longer than the 500 ms a draft waits, so a stored draft exists and the send has something to
    // remove.
    clock->advance(600ms);
    ASSERT_TRUE(settle([&] { return store->contains(draftKey(sync.ownUserId(), roomId)); }));
    // Starts the wait for another save, which is still open when the message is sent. Sending has
    // to drop that save as well as the stored draft.
    type(QStringLiteral("sent now"));
    sendAndCollect();
    ASSERT_TRUE(settle([&] { return !store->contains(draftKey(sync.ownUserId(), roomId)); }));
    // Two things could bring the draft back after the send: a save still waiting, for which the
    // time now runs out, and the save on closing. Neither may write.
    clock->advance(600ms);
    closePage();
    settleBriefly();
    EXPECT_FALSE(store->contains(draftKey(sync.ownUserId(), roomId)));
}

// One notice starts typing, one renews it while the user goes on, and one ends it after a pause.
// The steps in between must not send more, or the server would get a request for every key.
TEST_F(ChatPageComposerTest, TypingOnAtStartAndAfterThirtySecondsOffTwoSecondsAfterLastKey) {
    buildRoom();
    openPage(roomId);
    QString text;
    // Types at seconds 0 to 31, one key a second. The gaps stay below the two seconds that end
    // typing, so these 32 keys bring just two requests: the one at the start and the renewal after
    // thirty seconds.
    for (int second = 0; second <= 31; ++second) {
        text += QLatin1Char('x');
        type(text);
        clock->advance(1s);
        // Lets a notice go out before the clock moves on, so the requests reach the server in the
        // order they were due.
        settleBriefly();
    }
    // The renewal reaches the server before the notice that ends typing is asked for.
    ASSERT_TRUE(settle([&] { return typingRequests().size() == 2; }));
    // The last key came at second 31 and the clock stands at 32, so this goes past the two seconds
    // of silence and brings the third request.
    clock->advance(2s);
    ASSERT_TRUE(settle([&] { return typingRequests().size() == 3; }));
    settleBriefly();
    const QList<RecordedRequest> sent = typingRequests();
    ASSERT_EQ(sent.size(), 3);
    EXPECT_TRUE(sent[0].json().value(QStringLiteral("typing")).toBool());
    // In milliseconds: the server is told to show the user as typing for 30 s, which is why the
    // notice has to be renewed when typing goes on that long.
    EXPECT_EQ(sent[0].json().value(QStringLiteral("timeout")).toInt(), 30000);
    EXPECT_TRUE(sent[1].json().value(QStringLiteral("typing")).toBool());
    EXPECT_FALSE(sent[2].json().value(QStringLiteral("typing")).toBool());
}

TEST_F(ChatPageComposerTest, NoTypingNoticesWhenTurnedOff) {
    buildRoom();
    // The page is built by hand here because the switch is part of the environment it gets when it
    // is made; openPage() takes no such argument.
    ChatPageEnvironment environment = pageEnvironment();
    environment.typingNotifications = false;
    page = std::make_unique<ChatPageController>(environment, roomId);
    await(page->waitUntilLoaded());
    type(QStringLiteral("quiet"));
    // Long enough for the draft's 500 ms and for the two seconds after which typing would end. The
    // stored draft then shows that the page did take in the text, so the missing notices are not
    // due to an idle page.
    clock->advance(3s);
    EXPECT_TRUE(settle([&] {
        return store->getString(draftKey(sync.ownUserId(), roomId)) == QStringLiteral("quiet");
    }));
    closePage();
    settleBriefly();
    EXPECT_TRUE(typingRequests().isEmpty());
}

// A voice message recorded while replying answers that message, and the reply ends with it.
TEST_F(ChatPageComposerTest, AVoiceMessageAnswersTheMessageRepliedTo) {
    // The page gets its recorder from this factory, so it is set before the page opens. The
    // scripted recorder needs no microphone.
    voiceRecorders = [] {
        return std::make_unique<ScriptedVoiceRecorder>(ScriptedVoiceRecorder::Script{});
    };
    buildRoom();
    openPage(roomId);
    page->replyAction(bobMessage);
    ASSERT_TRUE(page->composer().replying());
    ASSERT_NO_FATAL_FAILURE(recordTicks(20));
    VoiceRecorder *voice = page->voiceRecorder();
    const qsizetype before = sentContents().size();
    await(voice->finish());
    ASSERT_TRUE(settle([&] { return sentContents().size() > before; }));
    const QJsonObject content = sentContents().last();
    EXPECT_EQ(content.value("msgtype").toString(), "m.audio");
    // A reply names its message under m.in_reply_to. If any step is missing the path ends in an
    // empty string, which can't equal bobMessage.
    EXPECT_EQ(content.value("m.relates_to")
                  .toObject()
                  .value("m.in_reply_to")
                  .toObject()
                  .value("event_id")
                  .toString(),
              bobMessage);
    EXPECT_FALSE(page->composer().replying());
}

// While a voice message is recorded its bar takes the composer row's place, and the send button
// the user sees, and finds by its key, is the recorder's: a tap on it sends the recording.
TEST_F(ChatPageComposerTest, TheShownSendButtonSendsTheRecordingWhileRecording) {
    voiceRecorders = [] {
        return std::make_unique<ScriptedVoiceRecorder>(ScriptedVoiceRecorder::Script{});
    };
    buildRoom();
    openPage(roomId);
    QQmlEngine engine;
    prepareQmlEngine(engine);
    // Order matters for the end of the test: locals go in reverse, so the bar made below is
    // destroyed first, then its component and window, and the engine last.
    QQuickWindow window;
    window.resize(600, 300);
    window.show();
    QQmlComponent component(
        &engine, QUrl(QStringLiteral("qrc:/qt/qml/ZaviVari/qml/pages/ChatComposerBar.qml")));
    ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
    // The parent passed here only places the bar in the window's scene, so that it can be shown
    // and tapped. It does not own the bar; the unique_ptr does.
    std::unique_ptr<QObject> made(component.createWithInitialProperties(
        {{QStringLiteral("parent"), QVariant::fromValue<QObject *>(window.contentItem())},
         {QStringLiteral("controller"), QVariant::fromValue<QObject *>(page.get())},
         {QStringLiteral("width"), 600.0}}));
    auto *bar = qobject_cast<QQuickItem *>(made.get());
    ASSERT_TRUE(bar) << component.errorString().toStdString();
    QQuickItem *recorderBar = named(bar, QStringLiteral("voice_recorder_bar"));
    ASSERT_TRUE(recorderBar);
    // Looked up anew at each call, because two buttons carry this name and which of them is shown
    // changes when a recording starts or ends. A pointer kept from before would be the wrong
    // button.
    const auto shownSend = [&] { return shownNamed(bar, QStringLiteral("send_button")); };
    // Climbs the visual parents until it meets the recorder's bar, which tells the two buttons of
    // the same name apart. A null item ends the loop at once and gives false.
    const auto inRecorderBar = [&](QQuickItem *item) {
        for (; item; item = item->parentItem()) {
            if (item == recorderBar) {
                return true;
            }
        }
        return false;
    };
    ASSERT_TRUE(shownSend());
    EXPECT_FALSE(inRecorderBar(shownSend())) << "the composer's own before a recording";

    ASSERT_NO_FATAL_FAILURE(recordTicks(20));
    VoiceRecorder *voice = page->voiceRecorder();
    // The bars change places through the QML state, not within start(), so the test waits until
    // the button shown is the recorder's before tapping it.
    ASSERT_TRUE(settle([&] { return shownSend() && inRecorderBar(shownSend()); }));
    const qsizetype before = sentContents().size();
    ASSERT_NO_FATAL_FAILURE(tapItem(&window, shownSend()));
    ASSERT_TRUE(settle([&] { return sentContents().size() > before; }));
    const QJsonObject content = sentContents().last();
    EXPECT_EQ(content.value("msgtype").toString(), "m.audio");
    // This key is what marks an audio message as a voice message; without it the content would be
    // an ordinary audio file.
    EXPECT_TRUE(content.value("org.matrix.msc3245.voice").isObject());
    // 20 ticks of 100 ms each, in milliseconds.
    EXPECT_EQ(content.value("info").toObject().value("duration").toInteger(), 2000);
    ASSERT_TRUE(settle([&] { return !voice->active() && shownSend(); }));
    EXPECT_FALSE(inRecorderBar(shownSend())) << "the composer's own again";
}

// The recorder's alerts are dialogs with "Close": a computer without a microphone, and a
// recording the microphone put no sound into, which is not sent.
TEST_F(ChatPageComposerTest, VoiceRecordingAlertsAreDialogsWithClose) {
    buildRoom();
    struct Case {
        const char *name;
        ScriptedVoiceRecorder::Script script;
        bool records;
        QString message;
    };
    // Without a device start() does not begin a recording. With zero bytes it does begin, and the
    // missing sound is noticed only when the recording is finished; that is why the rows differ in
    // `records`.
    ScriptedVoiceRecorder::Script noDevice;
    noDevice.devices.clear();
    ScriptedVoiceRecorder::Script silent;
    silent.bytes = 0;
    const Case cases[] = {
        {"no microphone", noDevice, false,
         QStringLiteral("No microphone found. Connect a microphone or a headset and try again.")},
        {"no sound", silent, true,
         QStringLiteral("The microphone delivered no sound. Check it and record again.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The page keeps a pointer to this host, yet `page` belongs to the fixture and would
        // outlive it. Each round therefore closes and resets the page before the host goes out of
        // scope.
        HeldDialogHost dialogs;
        voiceRecorders = [script = c.script] {
            return std::make_unique<ScriptedVoiceRecorder>(script);
        };
        ChatPageEnvironment environment = pageEnvironment();
        environment.dialogs = &dialogs;
        page = std::make_unique<ChatPageController>(environment, roomId, QString());
        await(page->waitUntilLoaded());
        QStringList reported;
        // The page is the context object too, so the connection ends with it and the lambda can't
        // write to `reported` after the round is over.
        QObject::connect(page.get(), &ChatPageController::errorReported, page.get(),
                         [&](const QString &text) { reported.append(text); });
        const qsizetype before = sentContents().size();
        VoiceRecorder *voice = page->voiceRecorder();
        voice->setTicking(false);
        voice->start();
        EXPECT_EQ(voice->active(), c.records);
        if (voice->active()) {
            for (int i = 0; i < 10; ++i) {
                voice->tick();
            }
            // The dialog is not answered yet at this point, so finish() must not wait for the
            // answer, or the test would hang here.
            await(voice->finish());
        }
        ASSERT_TRUE(settle([&] { return dialogs.open != nullptr; }));
        EXPECT_EQ(dialogs.open->message(), c.message);
        EXPECT_EQ(dialogs.open->okLabel(), QStringLiteral("Close"));
        // There is nothing to decide, so "Close" is the dialog's one button.
        EXPECT_FALSE(dialogs.open->hasCancel());
        EXPECT_TRUE(reported.isEmpty()) << "a dialog, not the message bar";
        dialogs.open->accept();
        ASSERT_TRUE(settle([&] { return dialogs.open == nullptr; }));
        EXPECT_EQ(sentContents().size(), before) << "nothing is sent";
        page->close();
        page.reset();
    }
}

// Without access to the microphone nothing is recorded, and the user is asked whether to open
// the system's microphone privacy settings: "Open settings" opens them, "Cancel" does not.
TEST_F(ChatPageComposerTest, WithoutMicrophoneAccessTheSettingsAreOffered) {
    buildRoom();
    QStringList opened;
    // Takes the place of the function that opens the system settings, so the test records the
    // address and no window opens. Returning true reports the address as opened.
    setPrivacySettingsOpener([&opened](const QString &address) {
        opened.append(address);
        return true;
    });
    // The opener is shared by the whole process and refers to the local `opened`. The destructor
    // takes it away even when an ASSERT leaves the test early, and since `forget` is declared
    // after `opened` it runs while the list still exists.
    struct ForgetOpener {
        ~ForgetOpener() { setPrivacySettingsOpener({}); }
    } forget;
    ScriptedVoiceRecorder::Script refused;
    refused.permission = false;
    voiceRecorders = [refused] { return std::make_unique<ScriptedVoiceRecorder>(refused); };
    struct Case {
        const char *name;
        bool openSettings;
        QStringList opened;
    };
    for (const Case &c : {Case{"cancel", false, {}},
                          Case{"open settings", true, {"ms-settings:privacy-microphone"}}}) {
        SCOPED_TRACE(c.name);
        opened.clear();
        HeldDialogHost dialogs;
        ChatPageEnvironment environment = pageEnvironment();
        environment.dialogs = &dialogs;
        page = std::make_unique<ChatPageController>(environment, roomId, QString());
        await(page->waitUntilLoaded());
        VoiceRecorder *voice = page->voiceRecorder();
        voice->setTicking(false);
        voice->start();
        // The refusal shows at once in active(); the question follows on its own, so the dialog is
        // waited for.
        EXPECT_FALSE(voice->active());
        ASSERT_TRUE(settle([&] { return dialogs.open != nullptr; }));
        EXPECT_EQ(dialogs.open->message(),
                  QStringLiteral("Microphone access is off. Enable it in settings"));
        EXPECT_EQ(dialogs.open->okLabel(), QStringLiteral("Open settings"));
        ASSERT_TRUE(dialogs.open->hasCancel());
        EXPECT_EQ(dialogs.open->cancelLabel(), QStringLiteral("Cancel"));
        // The same dialog is answered both ways. Only accepting it may lead to an opened address;
        // the cancel row expects the list to stay empty.
        c.openSettings ? dialogs.open->accept() : dialogs.open->cancel();
        ASSERT_TRUE(settle([&] { return dialogs.open == nullptr; }));
        EXPECT_TRUE(settle([&] { return opened == c.opened; }));
        page->close();
        page.reset();
    }
}

// The recording is read behind the loading dialog: a good one is sent, and one that cannot be
// read shows why in that dialog, not in the message bar, and sends nothing.
TEST_F(ChatPageComposerTest, AVoiceRecordingIsReadBehindTheLoadingDialog) {
    buildRoom();
    struct Case {
        const char *name;
        bool unreadable;
    };
    for (const Case &c : {Case{"readable", false}, Case{"unreadable", true}}) {
        SCOPED_TRACE(c.name);
        OpenDialogHost dialogs;
        ScriptedVoiceRecorder::Script script;
        // The recording itself runs as usual in both rows. The difference comes when finish()
        // reads what was recorded.
        script.unreadable = c.unreadable;
        voiceRecorders = [script] { return std::make_unique<ScriptedVoiceRecorder>(script); };
        ChatPageEnvironment environment = pageEnvironment();
        environment.dialogs = &dialogs;
        page = std::make_unique<ChatPageController>(environment, roomId, QString());
        await(page->waitUntilLoaded());
        QStringList reported;
        QObject::connect(page.get(), &ChatPageController::errorReported, page.get(),
                         [&](const QString &text) { reported.append(text); });
        const qsizetype before = sentContents().size();
        ASSERT_NO_FATAL_FAILURE(recordTicks(10));
        VoiceRecorder *voice = page->voiceRecorder();
        // Shared rather than a local bool, so the coroutine has a valid flag to write to even if
        // an ASSERT has already left the test.
        auto finished = std::make_shared<bool>(false);
        // finish() is started without being awaited, so the test can go on and wait in a way that
        // suits the page's clock. The recorder and the flag are passed as parameters, which live
        // in the coroutine's frame; captures would be gone with the temporary lambda once the
        // coroutine is suspended.
        runDetached(
            [](QPointer<VoiceRecorder> voice, std::shared_ptr<bool> finished) -> QCoro::Task<void> {
                co_await voice->finish();
                *finished = true;
            }(voice, finished));
        // The read's wait for its dialog runs on the page's clock.
        ASSERT_TRUE(eventually([&] { return *finished; }));
        if (c.unreadable) {
            ASSERT_EQ(dialogs.loadingErrors.size(), 1);
            EXPECT_TRUE(dialogs.loadingErrors.first().contains(QStringLiteral("Recording failed!")))
                << dialogs.loadingErrors.first().toStdString();
            // The read has failed by now, but a message sent in spite of it would need a moment to
            // arrive; the count is compared after that.
            settleBriefly();
            EXPECT_EQ(sentContents().size(), before) << "nothing is sent";
        } else {
            ASSERT_TRUE(settle([&] { return sentContents().size() == before + 1; }));
            EXPECT_EQ(sentContents().last().value(QStringLiteral("msgtype")).toString(),
                      QStringLiteral("m.audio"));
            // A readable recording may leave no entry at all or a single empty one. Both mean that
            // the loading dialog had no error to show.
            EXPECT_TRUE(dialogs.loadingErrors.isEmpty() ||
                        dialogs.loadingErrors == QStringList{QString()})
                << "no failure shows";
        }
        EXPECT_TRUE(reported.isEmpty()) << reported.join(u'\n').toStdString();
        // The script is copied into the factory and the recorder, but the list of folders is held
        // through a pointer, so the test sees what the recorder added and can remove it from the
        // disk.
        for (const QString &folder : *script.folders) {
            QDir(folder).removeRecursively();
        }
        page->close();
        page.reset();
    }
}

// Without access to the microphone the question offers the system's privacy settings; a
// recorder that cannot start says why under "Oops, something went wrong…". Neither records.
TEST_F(ChatPageComposerTest, VoiceRecordingAccessAndStartFailureAreExplained) {
    buildRoom();
    // Clears the process-wide opener on every way out of the test, including a failed ASSERT, so
    // later tests don't call a lambda whose list is gone.
    struct ForgetOpener {
        ~ForgetOpener() { setPrivacySettingsOpener({}); }
    } forget;
    QStringList opened;
    setPrivacySettingsOpener([&opened](const QString &address) {
        opened.append(address);
        return true;
    });
    struct Case {
        const char *name;
        ScriptedVoiceRecorder::Script script;
        QString title;
        QString message;
        QString okLabel;
        bool cancel;
        QStringList openedOnOk;
    };
    ScriptedVoiceRecorder::Script noAccess;
    noAccess.permission = false;
    ScriptedVoiceRecorder::Script failing;
    failing.startError = QStringLiteral("The input is busy");
    // Both rows fail inside start(), but the user can act on only one of them. Missing access
    // offers the settings and can be cancelled; a failed start names the recorder's own reason and
    // can only be closed.
    const Case cases[] = {
        {"no access", noAccess, QString(),
         QStringLiteral("Microphone access is off. Enable it in settings"),
         QStringLiteral("Open settings"), true,
         QStringList{QStringLiteral("ms-settings:privacy-microphone")}},
        {"start fails", failing, QStringLiteral("Oops, something went wrong…"),
         QStringLiteral("The input is busy"), QStringLiteral("Close"), false, QStringList()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        opened.clear();
        HeldDialogHost dialogs;
        voiceRecorders = [script = c.script] {
            return std::make_unique<ScriptedVoiceRecorder>(script);
        };
        ChatPageEnvironment environment = pageEnvironment();
        environment.dialogs = &dialogs;
        page = std::make_unique<ChatPageController>(environment, roomId, QString());
        await(page->waitUntilLoaded());
        VoiceRecorder *voice = page->voiceRecorder();
        voice->setTicking(false);
        voice->start();
        EXPECT_FALSE(voice->active());
        ASSERT_TRUE(settle([&] { return dialogs.open != nullptr; }));
        EXPECT_EQ(dialogs.open->title(), c.title);
        EXPECT_EQ(dialogs.open->message(), c.message);
        EXPECT_EQ(dialogs.open->okLabel(), c.okLabel);
        EXPECT_EQ(dialogs.open->hasCancel(), c.cancel);
        if (c.cancel) {
            EXPECT_EQ(dialogs.open->cancelLabel(), QStringLiteral("Cancel"));
        }
        dialogs.open->accept();
        ASSERT_TRUE(settle([&] { return dialogs.open == nullptr; }));
        // Accepting means different things: for missing access it opens the privacy settings, for
        // a failed start it just closes the dialog, and the expected list is empty.
        EXPECT_EQ(opened, c.openedOnOk);
        // Nothing is left where the recording was to go.
        for (const QString &path : *c.script.paths) {
            EXPECT_FALSE(QFileInfo::exists(path)) << path.toStdString();
        }
        page->close();
        page.reset();
    }
}

// A recording is made with the recording settings the user chose.
TEST_F(ChatPageComposerTest, AVoiceRecordingUsesTheRecordingSettings) {
    buildRoom();
    // Whole numbers are kept as such in the store, as the settings read them.
    await(store->setInt(QStringLiteral("audioRecordingBitRate"), 96000));
    await(store->setInt(QStringLiteral("audioRecordingSamplingRate"), 48000));
    await(store->setInt(QStringLiteral("audioRecordingNumChannels"), 2));
    // Chosen to differ from the usual behaviour so that, like the three numbers above, it can be
    // recognised in the options the recorder gets.
    setSetting(AppSetting::audioRecordingEchoCancel, false);
    ScriptedVoiceRecorder::Script script;
    voiceRecorders = [script] { return std::make_unique<ScriptedVoiceRecorder>(script); };
    openPage(roomId);
    VoiceRecorder *voice = page->voiceRecorder();
    voice->setTicking(false);
    voice->start();
    ASSERT_TRUE(voice->active());
    // The upload limit is asked for as the recording starts.
    EXPECT_TRUE(processEventsUntil([&] {
        return !homeserver.server()
                    .requests(QStringLiteral("/_matrix/client/v1/media/config"))
                    .isEmpty() ||
               !homeserver.server().requests(QStringLiteral("/_matrix/media/v3/config")).isEmpty();
    }));
    // Ends the recording without sending it. The options were noted at the start, so they can
    // still be compared afterwards.
    voice->cancel();
    VoiceRecordingOptions expected;
    expected.bitRate = 96000;
    expected.sampleRate = 48000;
    expected.channels = 2;
    expected.echoCancel = false;
    // Compares the whole list, so it also shows that the recorder was started once.
    EXPECT_EQ(*script.starts, QList<VoiceRecordingOptions>{expected});
}

// Opens everything Escape can close and then presses it until nothing is left. The order is: emoji
// panel, edit, reply, selection, details column. Each press must leave the later ones alone, so
// the checks look at the next item as well as the one just closed.
TEST_F(ChatPageComposerTest, EscapeClosesOneThingAtATime) {
    buildRoom();
    setSetting(AppSetting::displayChatDetailsColumn, true);
    openPage(roomId);
    // Wide enough for the details column to have room beside the chat; the check further down
    // needs it to be shown.
    page->setWindowWidth(1400);
    // An edit takes over the composer, and this text has to be kept aside and come back when the
    // edit is ended.
    type(QStringLiteral("before the edit"));
    page->startEdit(ownMessage);
    EXPECT_EQ(page->composer().text(), QStringLiteral("my last words"));
    page->replyAction(bobMessage);
    page->selection().toggle(bobMessage);
    page->toggleEmojiPanel();

    ASSERT_TRUE(page->escape());
    EXPECT_FALSE(page->emojiPanelShown());
    EXPECT_TRUE(page->composer().editing());
    ASSERT_TRUE(page->escape());
    EXPECT_FALSE(page->composer().editing());
    EXPECT_EQ(page->composer().text(), QStringLiteral("before the edit"));
    EXPECT_TRUE(page->composer().replying());
    ASSERT_TRUE(page->escape());
    EXPECT_FALSE(page->composer().replying());
    EXPECT_EQ(page->selection().count(), 1);
    ASSERT_TRUE(page->escape());
    EXPECT_EQ(page->selection().count(), 0);
    EXPECT_TRUE(page->detailsColumnShown());
    ASSERT_TRUE(page->escape());
    EXPECT_FALSE(page->detailsColumnShown());
    // Closing the column is remembered: the setting itself is turned off in the store, not just
    // this page's view.
    EXPECT_FALSE(getSetting<bool>(AppSetting::displayChatDetailsColumn, store.get()));
    // With nothing left to close, false leaves the key to whoever handles it next.
    EXPECT_FALSE(page->escape());
}

TEST_F(ChatPageComposerTest, ArrowUpEditsTheLastOwnMessageAndSendsAnEdit) {
    buildRoom();
    openPage(roomId);
    // The composer is empty here, so the key has no line to move to and starts an edit of the
    // newest own message. Bob's earlier message is not a candidate.
    ASSERT_TRUE(page->composerKey(Qt::Key_Up, Qt::NoModifier));
    ASSERT_TRUE(page->composer().editing());
    type(QStringLiteral("better words"));
    const QList<QJsonObject> sent = sendAndCollect();
    ASSERT_EQ(sent.size(), 1);
    // An edit is a new event that points to the one it replaces. It has to name the original's id,
    // or the old words would stay in the timeline.
    EXPECT_EQ(sent.first()
                  .value(QStringLiteral("m.relates_to"))
                  .toObject()
                  .value(QStringLiteral("event_id"))
                  .toString(),
              ownMessage);
    EXPECT_FALSE(page->composer().editing());
}

// The quoted lines at the top of a reply are a fallback and are taken off for editing, but only
// the event's relation tells them from a quote the user wrote. "> <@bob:localhost> hello", a blank
// line and "my text" become "my text" in a reply and stay whole in a message that replies to
// nothing. In the last row the cut ends at the first blank line, so the user's own "> quote" is
// kept.
TEST_F(ChatPageComposerTest, EditingAnOwnMessageDropsOnlyTheFallbackOfAReply) {
    struct Case {
        const char *name;
        QString body;
        bool reply;
        QString inComposer;
    };
    const Case cases[] = {
        {"message that begins with a quote", "> quote\nmy text", false, "> quote\nmy text"},
        {"message shaped like a reply fallback", "> <@bob:localhost> hello\n\nmy text", false,
         "> <@bob:localhost> hello\n\nmy text"},
        {"reply", "> <@bob:localhost> hello\n\nmy text", true, "my text"},
        {"reply whose text begins with a quote", "> <@bob:localhost> hello\n\n> quote\nmy text",
         true, "> quote\nmy text"},
    };
    createServerRoom();
    RoomSyncBuilder &room = sync.joined(roomId);
    room.member(sync.ownUserId(), QStringLiteral("join"), QStringLiteral("Alice"))
        .member(bob, QStringLiteral("join"), QStringLiteral("Bob"))
        .message(bob, QStringLiteral("hello"));
    const QString hello = room.lastEventId();
    QStringList ids;
    for (const Case &c : cases) {
        QJsonObject content{{QStringLiteral("msgtype"), QStringLiteral("m.text")},
                            {QStringLiteral("body"), c.body}};
        if (c.reply) {
            content.insert(QStringLiteral("m.relates_to"),
                           QJsonObject{{QStringLiteral("m.in_reply_to"),
                                        QJsonObject{{QStringLiteral("event_id"), hello}}}});
        }
        room.event(QStringLiteral("m.room.message"), sync.ownUserId(), content);
        // Filled in the order of the rows, so the loop below can use one index for both lists.
        ids.append(room.lastEventId());
    }
    sync.applyTo(*client);
    openPage(roomId);
    for (qsizetype i = 0; i < ids.size(); ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(c.name);
        page->startEdit(ids[i]);
        ASSERT_TRUE(page->composer().editing());
        EXPECT_EQ(page->composer().text().toStdString(), c.inComposer.toStdString());
        type(page->composer().text() + QStringLiteral(" too"));
        const QList<QJsonObject> sent = sendAndCollect();
        ASSERT_EQ(sent.size(), 1);
        const QString edited = c.inComposer + QStringLiteral(" too");
        // The outer body, with "* " before the text, is for clients that don't understand edits.
        // The real new text stands in m.new_content without that mark, and neither of them may
        // bring the reply's fallback back.
        EXPECT_EQ(sent.first().value(QStringLiteral("body")).toString().toStdString(),
                  "* " + edited.toStdString());
        const QJsonObject newContent =
            sent.first().value(QStringLiteral("m.new_content")).toObject();
        EXPECT_EQ(newContent.value(QStringLiteral("body")).toString().toStdString(),
                  edited.toStdString());
        EXPECT_EQ(sent.first()
                      .value(QStringLiteral("m.relates_to"))
                      .toObject()
                      .value(QStringLiteral("event_id"))
                      .toString(),
                  ids[i]);
        EXPECT_FALSE(page->composer().editing());
    }
}

TEST_F(ChatPageComposerTest, ClearingAnImageCaptionSendsTheFileNameAsItsBody) {
    createServerRoom();
    RoomSyncBuilder &room = sync.joined(roomId);
    // The body differs from the file name here, so it counts as a caption. That is what makes the
    // image's text editable and gives the page a name to return to.
    room.member(sync.ownUserId(), QStringLiteral("join"), QStringLiteral("Alice"))
        .event(QStringLiteral("m.room.message"), sync.ownUserId(),
               QJsonObject{{QStringLiteral("msgtype"), QStringLiteral("m.image")},
                           {QStringLiteral("body"), QStringLiteral("old caption")},
                           {QStringLiteral("filename"), QStringLiteral("cat.png")},
                           {QStringLiteral("url"), QStringLiteral("mxc://localhost/cat")}});
    const QString imageId = room.lastEventId();
    sync.applyTo(*client);
    openPage(roomId);
    page->startEdit(imageId);
    ASSERT_TRUE(page->composer().isEditingMedia());
    EXPECT_EQ(page->composer().text(), QStringLiteral("old caption"));
    // In a new message blanks alone are not sent. In the edit of a caption they mean that the
    // caption is removed, so this goes out, with the file name as the body.
    type(QStringLiteral("   "));
    const QList<QJsonObject> sent = sendAndCollect();
    ASSERT_EQ(sent.size(), 1);
    const QJsonObject newContent = sent.first().value(QStringLiteral("m.new_content")).toObject();
    EXPECT_EQ(newContent.value(QStringLiteral("body")).toString(), QStringLiteral("cat.png"))
        << "a removed caption brings back the file name";
}

TEST_F(ChatPageComposerTest, CaptionEditWhileTheTimelineReloadsIsSentOnceItIsBack) {
    createServerRoom();
    RoomSyncBuilder &room = sync.joined(roomId);
    room.member(sync.ownUserId(), QStringLiteral("join"), QStringLiteral("Alice"))
        .event(QStringLiteral("m.room.message"), sync.ownUserId(),
               QJsonObject{{QStringLiteral("msgtype"), QStringLiteral("m.image")},
                           {QStringLiteral("body"), QStringLiteral("cat.png")},
                           {QStringLiteral("url"), QStringLiteral("mxc://localhost/cat")}});
    const QString imageId = room.lastEventId();
    sync.applyTo(*client);
    openPage(roomId);
    page->startEdit(imageId);
    type(QStringLiteral("a new caption"));
    // The event is unknown to the server: the page goes back to the newest messages.
    page->scrollToEventId(QStringLiteral("$missing:localhost"));
    // Shows that the timeline is gone as soon as scrollToEventId() returns, so the send below
    // really starts while there is nothing to apply the edit to.
    ASSERT_FALSE(page->timeline());
    const QList<QJsonObject> sent = sendAndCollect();
    ASSERT_EQ(sent.size(), 1) << "the edit waits for the timeline instead of being dropped";
    EXPECT_EQ(sent.first()
                  .value(QStringLiteral("m.new_content"))
                  .toObject()
                  .value(QStringLiteral("body"))
                  .toString(),
              QStringLiteral("a new caption"));
    // The page fell back to the newest messages but still remembers which event it could not find.
    EXPECT_EQ(page->notFoundEventId(), QStringLiteral("$missing:localhost"));
    EXPECT_FALSE(page->composer().editing());
}

TEST_F(ChatPageComposerTest, CaptionEditEndedOrSentAgainWhileTheTimelineReloadsGoesOutAtMostOnce) {
    createServerRoom();
    RoomSyncBuilder &room = sync.joined(roomId);
    room.member(sync.ownUserId(), QStringLiteral("join"), QStringLiteral("Alice"))
        .event(QStringLiteral("m.room.message"), sync.ownUserId(),
               QJsonObject{{QStringLiteral("msgtype"), QStringLiteral("m.image")},
                           {QStringLiteral("body"), QStringLiteral("cat.png")},
                           {QStringLiteral("url"), QStringLiteral("mxc://localhost/cat")}});
    const QString imageId = room.lastEventId();
    sync.applyTo(*client);
    openPage(roomId);
    struct Case {
        const char *name;
        // While the first send waits: Escape, else a second Enter.
        bool escape;
        // What reaches the server before the message sent afterwards, as new captions.
        QStringList edits;
    };
    const Case cases[] = {
        {"Escape ends the edit: nothing is sent", true, {}},
        {"a second Enter sends nothing more", false, {QStringLiteral("a new caption")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Put aside when the edit starts and returned when it ends, whether by Escape or by
        // sending. It also serves as the closing message further down.
        type(QStringLiteral("typed before the edit"));
        page->startEdit(imageId);
        ASSERT_TRUE(page->composer().isEditingMedia());
        type(QStringLiteral("a new caption"));
        // The event is unknown to the server: the page goes back to the newest messages.
        page->scrollToEventId(QStringLiteral("$missing:localhost"));
        ASSERT_FALSE(page->timeline());
        const qsizetype before = sentContents().size();
        // A QCoro task runs at once up to its first wait, so the edit is already waiting for the
        // timeline when the next key comes. Awaiting it here would let the reload finish first and
        // leave nothing to test.
        QCoro::Task<void> first = page->sendNow();
        if (c.escape) {
            EXPECT_TRUE(page->composerKey(Qt::Key_Escape, Qt::NoModifier));
            EXPECT_FALSE(page->composer().editing());
        } else {
            // Ctrl+Enter sends whatever the send-on-Enter setting is. This second send meets the
            // same waiting edit, and the caption must still go out once.
            EXPECT_TRUE(page->composerKey(Qt::Key_Return, Qt::ControlModifier));
        }
        // Tasks can only be moved. After this the first send is over, whether it sent its edit or
        // found that the edit had been ended.
        await(std::move(first));
        ASSERT_TRUE(page->timeline());
        EXPECT_FALSE(page->composer().editing());
        EXPECT_EQ(page->composer().text(), QStringLiteral("typed before the edit"));

        // The room sends in order: a message sent now reaches the server after anything the
        // waiting sends sent.
        await(page->sendNow());
        ASSERT_TRUE(settle([&] {
            const QList<QJsonObject> sent = sentContents().mid(before);
            return !sent.isEmpty() && sent.last().value(QStringLiteral("body")).toString() ==
                                          QStringLiteral("typed before the edit");
        }));
        settleBriefly();
        const QList<QJsonObject> sent = sentContents().mid(before);
        ASSERT_FALSE(sent.isEmpty());
        QStringList edits;
        // The last content is the closing message, so whatever stands before it came from the
        // waiting sends.
        for (const QJsonObject &content : sent.mid(0, sent.size() - 1)) {
            edits.append(content.value(QStringLiteral("m.new_content"))
                             .toObject()
                             .value(QStringLiteral("body"))
                             .toString());
        }
        EXPECT_EQ(edits.join(QLatin1Char('|')).toStdString(),
                  c.edits.join(QLatin1Char('|')).toStdString());
        EXPECT_EQ(sent.last().value(QStringLiteral("body")).toString().toStdString(),
                  "typed before the edit");
    }
}

TEST_F(ChatPageComposerTest, WaitingForTheTimelineSurvivesPageChangesRightAfterTheLoad) {
    buildRoom();
    openPage(roomId);
    page->scrollToEventId(QStringLiteral("$missing:localhost"));
    ASSERT_FALSE(page->timeline());
    // The page changes again in the same turn as the load ends, before any waiter resumes.
    ChatPageController *opened = page.get();
    bool changed = false;
    QObject::connect(opened, &ChatPageController::stateChanged, opened, [opened, &changed] {
        if (opened->timeline() && !changed) {
            // Set before the toggle, so a stateChanged brought on by the toggle itself does not
            // toggle the panel a second time.
            changed = true;
            opened->toggleEmojiPanel();
        }
    });
    // Resumes after the handler above has already changed the page. The wait has to end normally
    // all the same, with the timeline there and the panel open.
    await(page->waitUntilLoaded());
    EXPECT_TRUE(page->timeline());
    EXPECT_TRUE(page->emojiPanelShown());
    settleBriefly();
    // One more change after the wait, to see that the page still responds to a toggle.
    page->toggleEmojiPanel();
    settleBriefly();
    EXPECT_FALSE(page->emojiPanelShown());
}

// A key pressed outside the field goes to the composer when it brings a printable character. Keys
// whose text is empty or a control character are left alone, so Tab, Enter and shortcuts keep
// their meaning: Ctrl+H arrives with the text "\x08".
TEST_F(ChatPageComposerTest, KeysTypedOnThePageGoToTheComposer) {
    buildRoom();
    openPage(roomId);
    struct Case {
        const char *name;
        int key;
        Qt::KeyboardModifiers modifiers;
        const char *text;
        bool redirected;
    };
    const Case cases[] = {
        {"a letter", Qt::Key_H, Qt::NoModifier, "h", true},
        {"Ctrl+H stays a shortcut", Qt::Key_H, Qt::ControlModifier, "\x08", false},
        {"Tab", Qt::Key_Tab, Qt::NoModifier, "\t", false},
        {"Enter", Qt::Key_Return, Qt::NoModifier, "\r", false},
        {"no character", Qt::Key_Shift, Qt::ShiftModifier, "", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Empties the composer, so its text afterwards is exactly what the key brought.
        type(QString());
        EXPECT_EQ(page->pageKey(c.key, int(c.modifiers), QString::fromUtf8(c.text)), c.redirected);
        EXPECT_EQ(page->composer().text(), c.redirected ? QString::fromUtf8(c.text) : QString());
    }
    page->selection().toggle(bobMessage);
    EXPECT_FALSE(page->pageKey(Qt::Key_H, Qt::NoModifier, QStringLiteral("h")))
        << "nothing is redirected while messages are selected";
}

// Positions count UTF-16 units, not characters on the screen. The flag is two code points of two
// units each, so behind "hi " the cursor stands at 3 + 4 = 7, and all four units must go together.
// The thumbs-up with its skin tone is 2 + 2 units in the same way, which puts the cursor behind
// "a" at 5.
TEST_F(ChatPageComposerTest, EmojiPanelDeleteRemovesWholeCharacters) {
    buildRoom();
    openPage(roomId);
    struct Case {
        const char *name;
        QString text;
        int start;
        int end;
        QString expected;
    };
    const QString flag = QStringLiteral("\U0001F1F9\U0001F1ED");
    const Case cases[] = {
        {"a flag goes whole", QStringLiteral("hi ") + flag, 7, 7, QStringLiteral("hi ")},
        {"a letter", QStringLiteral("abc"), 2, 2, QStringLiteral("ac")},
        {"the selection", QStringLiteral("abcdef"), 1, 4, QStringLiteral("aef")},
        {"at the start nothing", QStringLiteral("abc"), 0, 0, QStringLiteral("abc")},
        {"a toned thumbs-up goes whole", QStringLiteral("a👍🏽"), 5, 5, QStringLiteral("a")},
        {"no valid selection acts at the end", QStringLiteral("ab👍🏽"), -1, -1,
         QStringLiteral("ab")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // With a selection just the selected part goes: 1 to 4 in "abcdef" removes "bcd". A start
        // and end of -1 stand for no valid selection, and the deletion then works from the end of
        // the text.
        page->composer().setValue(c.text, c.start, c.end);
        page->deleteBeforeCursor();
        EXPECT_EQ(page->composer().text(), c.expected);
    }
}

TEST_F(ChatPageComposerTest, CopyJoinsSelectedTextsWithBlankLines) {
    buildRoom();
    openPage(roomId);
    page->selection().toggle(bobMessage);
    EXPECT_EQ(page->selectedEventsText(), QStringLiteral("hello"));
    page->selection().toggle(ownMessage);
    EXPECT_EQ(page->selectedEventsText(), QStringLiteral("hello\n\nmy last words"));
    // Copying also ends the selection, so the text has to be read from the clipboard from here on.
    page->copySelectedEvents();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("hello\n\nmy last words"));
    EXPECT_EQ(page->selection().count(), 0);
}

TEST_F(ChatPageComposerTest, ChosenMemberSuggestionBecomesAMention) {
    buildRoom();
    openPage(roomId);
    const QString typed = QStringLiteral("Hi there @bo");
    page->composer().setValue(typed);
    page->onInputChanged(typed);
    // Both members named Bob; Shift+Enter is the field's own line break.
    ASSERT_EQ(page->suggestions().size(), 2);
    // "Hi there " is 9 characters long, so the suggestion starts at the "@" and choosing it
    // replaces the typed "@bo" as a whole.
    EXPECT_EQ(page->suggestions()[0].start, 9);
    EXPECT_FALSE(page->composerKey(Qt::Key_Return, Qt::ShiftModifier));
    EXPECT_TRUE(page->composerKey(Qt::Key_Down, Qt::NoModifier));
    EXPECT_EQ(page->suggestionIndex(), 1);
    // Kept before Enter is pressed, because the choice empties the list. Both entries read "Bob",
    // so the id is what shows that the second one was taken.
    const QString chosen = page->suggestions()[1].mxid;
    EXPECT_TRUE(page->composerKey(Qt::Key_Return, Qt::NoModifier)) << "Enter chooses";
    EXPECT_EQ(page->composer().text(), QStringLiteral("Hi there @Bob "));
    EXPECT_EQ(page->composer().selectionStart(), 14);
    // "@Bob" takes positions 9 to 12, so the range ends before 13. The blank after it puts the
    // caret at 14, outside the mention, and further typing does not change it.
    EXPECT_EQ(page->composer().ranges(), (QList<MentionRange>{{9, 13, chosen}}));
    EXPECT_TRUE(page->suggestions().isEmpty()) << "the list closes after a choice";
    const QList<QJsonObject> sent = sendAndCollect();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(mentionedIds(sent.first()), (QJsonArray{chosen}));
}

// The ":" emoji are named in the app's language, or in the one the setting names, which the
// page takes up when it changes while the page is open.
TEST_F(ChatPageComposerTest, EmojiSuggestionsSpeakTheSettingsLanguageElseTheApps) {
    buildRoom();
    const QString grinning = QStringLiteral("😀");
    // Types the text and returns the first emoji offered, with its name, passing over suggestions
    // of other types. Without one it returns two empty strings, which match no emoji.
    const auto firstEmoji = [&](const QString &typed) {
        type(typed);
        for (const ComposerSuggestion &s : page->suggestions()) {
            if (s.type == QLatin1String("emoji")) {
                return std::make_pair(s.emoji, s.label);
            }
        }
        return std::pair<QString, QString>();
    };
    // Each try types the text again, so suggestions that become available only after a while, or
    // after a change of the setting, are still found.
    const auto offersGrinning = [&](const QString &typed, const QString &label) {
        return settle([&] { return firstEmoji(typed) == std::make_pair(grinning, label); });
    };
    {
        // The language holds until the end of the block, so the page is opened and closed within
        // it and the next one starts in the app's usual language.
        const LanguageScope thai(Language::thai);
        openPage(roomId);
        EXPECT_TRUE(offersGrinning(QStringLiteral("ok :หน้ายิ้มยิงฟัน"), QStringLiteral("หน้ายิ้มยิงฟัน")));
        closePage();
    }
    openPage(roomId);
    EXPECT_TRUE(offersGrinning(QStringLiteral("ok :grinning"), QStringLiteral("grinning face")));
    setSetting(AppSetting::emojiSuggestionLocale, QStringLiteral("th"));
    EXPECT_TRUE(offersGrinning(QStringLiteral("ok :หน้ายิ้มยิงฟัน"), QStringLiteral("หน้ายิ้มยิงฟัน")))
        << "the setting overrides the app's language";
    // Thai names are in use by now, as the check above has waited for them. The English word must
    // therefore no longer lead to this emoji, so the names are replaced and not added to.
    EXPECT_NE(firstEmoji(QStringLiteral("ok :grinning")).first, grinning);
    type(QString());
}

TEST_F(ChatPageComposerTest, SlashSuggestionsAndFormattingChangeTheComposer) {
    buildRoom();
    openPage(roomId);
    // "/p" fits a single command, so Tab completes it without a choice, with a blank after it for
    // the text to follow. When nothing fits, as with "/x", Tab is not taken and keeps its usual
    // use.
    page->composer().setValue(QStringLiteral("/p"));
    ASSERT_EQ(page->suggestions().size(), 1);
    EXPECT_TRUE(page->composerKey(Qt::Key_Tab, Qt::NoModifier));
    EXPECT_EQ(page->composer().text(), QStringLiteral("/plain "));
    page->composer().setValue(QStringLiteral("/x"));
    EXPECT_TRUE(page->suggestions().isEmpty());
    EXPECT_FALSE(page->composerKey(Qt::Key_Tab, Qt::NoModifier));

    page->composer().setValue(QStringLiteral("make it bold"));
    // "make it " is 8 characters long, so 8 to 12 is the word "bold", with the end not included.
    // The marks go around it and the rest stays.
    page->formatSelection(ComposerFormat::bold, 8, 12);
    EXPECT_EQ(page->composer().text(), QStringLiteral("make it **bold**"));
    // The range 0 to 4 is "make", which becomes the link's text. An address without a scheme gets
    // https in front.
    page->insertLink(0, 4, QStringLiteral("example.com"));
    EXPECT_EQ(page->composer().text(), QStringLiteral("[make](https://example.com) it **bold**"));
    page->insertLink(0, 1, QString());
    EXPECT_EQ(page->composer().text(), QStringLiteral("[make](https://example.com) it **bold**"))
        << "an empty address changes nothing";
}

} // namespace
} // namespace zv::testing
