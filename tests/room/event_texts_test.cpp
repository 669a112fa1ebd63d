/*
 * Checks the texts that room events turn into: the sentence per event type, the message body with
 * its options, the display text built on both, and the notice for a cleared chat. A fixture signs
 * a client in to a fake homeserver and gives it one room, and the tests build events in memory
 * against that room. The expected texts depend on three things: who is signed in, which members
 * the room has stored, and which language is in force during the call. Most tests are tables of
 * cases that run the same event once in English and once in Thai.
 */
#include "api/network_http_client.h"
#include "client/client.h"
#include "client/in_memory_credential_store.h"
#include "client/open_client_database.h"
#include "client/recording_plain_notifier.h"
#include "room/event_texts.h"
#include "room/room.h"
#include "support/coro.h"
#include "support/event_json.h"
#include "support/fake_homeserver.h"
#include "support/language_scope.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zv {
namespace {

using testing::await;

// The three users cover the three ways a person is named. The signed-in user reads as "You", or is
// named by the texts in another form. Bob has no member event in the room, so his name is made
// from his id: bob_the_builder becomes "Bob The Builder". Carol has a stored display name, "Carol
// C", which wins over her id.
const QString me = QStringLiteral("@me:localhost");
const QString bob = QStringLiteral("@bob_the_builder:localhost");
const QString carol = QStringLiteral("@carol:localhost");

// A room of a client signed in as `me`, so that texts can tell the own user apart.
class EventTextsTest : public ::testing::Test {
protected:
    // The order matters. The session comes first because its token and device id go into init(),
    // and the environment must be filled before the database is opened with it. The room is made
    // last because it takes a raw pointer to the client. Carol's join is then stored as state,
    // which is what makes "Carol C" appear in the expected texts.
    void SetUp() override {
        const auto session = homeserver.createSession(me, QStringLiteral("DEV"));
        environment.credentialStore = std::make_shared<InMemoryCredentialStore>();
        environment.notifier = std::make_shared<RecordingPlainNotifier>();
        environment.supportDirectory = dir.path();
        environment.cacheDirectory = dir.path();
        ClientOptions options;
        options.httpClient = std::make_shared<NetworkHttpClient>();
        client = std::make_unique<Client>(
            QStringLiteral("me"), await(openClientDatabase(QStringLiteral("me"), environment)),
            options);
        client->homeserver = homeserver.baseUrl();
        ClientInitParameters parameters;
        parameters.token = session.accessToken;
        parameters.userId = me;
        parameters.deviceId = session.deviceId;
        await(client->init(parameters));
        room = std::make_unique<Room>(client.get(), QStringLiteral("!r:localhost"));
        // member() passes room.get() into the event, so the room has to exist before this call.
        room->storeStateEvent(member(carol, carol, "join", QStringLiteral("Carol C")));
    }

    // Waits until the homeserver is holding a sync request of the client, so that dispose() starts
    // from the same point in each test. The result of the wait is not checked: if the limit of
    // 2000 runs out, the client is disposed of all the same.
    void TearDown() override {
        testing::processEventsUntil([&] { return homeserver.heldSyncCount() > 0; }, 2000);
        await(client->dispose());
    }

    // Builds an event that differs from others just in what the texts depend on; id, time (1000 ms
    // after the epoch) and the synced status are fixed. Leaving stateKey out means no state key at
    // all, whereas passing QString() sets an empty one, as room-wide state needs.
    Event event(const QString &type, const QString &sender, QJsonObject content,
                std::optional<QString> stateKey = {},
                std::optional<QJsonObject> unsignedData = {}) {
        // The event gets a raw pointer to the room, through which names are looked up, so events
        // must not be used after the fixture's room is gone.
        return Event(std::move(content), type, QStringLiteral("$e"), sender,
                     QDateTime::fromMSecsSinceEpoch(1000, Qt::UTC), room.get(), EventStatus::synced,
                     std::move(unsignedData), std::move(stateKey));
    }

    // The sender is who acts and the target, stored as the state key, is whom it concerns. Keeping
    // them apart is what lets a leave be a kick: member(carol, bob, "leave") is Carol removing
    // Bob, while member(bob, bob, "leave") is Bob going by himself.
    Event member(const QString &sender, const QString &target, const char *membership,
                 std::optional<QString> name = {}, std::optional<QJsonObject> previous = {}) {
        const QJsonObject content =
            testing::memberContent(QString::fromLatin1(membership), name.value_or(QString()));
        std::optional<QJsonObject> unsignedData;
        // The earlier membership travels in unsigned data as prev_content. Without it the event
        // has no unsigned data, so the change must be judged from the new content alone.
        if (previous) {
            unsignedData = QJsonObject{{QStringLiteral("prev_content"), *previous}};
        }
        return event(QStringLiteral("m.room.member"), sender, content, target, unsignedData);
    }

    // Looks up the formatter by the event's type and calls it with the event's body. Use it just
    // for types that have a formatter, since value() returns a default-constructed entry for a key
    // it does not find.
    QString text(const Event &e, bool thai = false) {
        // The scope must be a named variable: a temporary would end with this statement, before
        // body() and the formatter run in the next one.
        const testing::LanguageScope language(thai ? Language::thai : Language::english);
        return eventTypeTextFormatters().value(e.type)(e, AppEventLocalizations(), body(e));
    }

    // Members are destroyed in reverse order, so the room goes before the client it points to, the
    // client before the homeserver it talks to, and the directory with the database last.
    QTemporaryDir dir;
    testing::FakeHomeserver homeserver;
    ClientDatabaseEnvironment environment;
    std::unique_ptr<Client> client;
    std::unique_ptr<Room> room;
};

// Content with a membership and no display name, mostly passed to member() as the previous state.
QJsonObject membership(const char *value) {
    return testing::memberContent(QString::fromLatin1(value));
}

// The kind of change follows from the old membership, the new one, and whether sender and target
// are the same user. The wording then depends on whether either of them is the signed-in user,
// which is why several cases repeat a change from another side.
TEST_F(EventTextsTest, MemberChangesReadFromTheViewerSide) {
    struct Case {
        const char *name;
        Event event;
        MemberChangeType type;
        QString english;
        QString thai;
    };
    // The same new membership, "leave", gives five results here. From invite it is a rejection if
    // Bob sends it himself and a withdrawal if someone else does; from join it is likewise a leave
    // or a kick; from ban it is an unban. A join after a join with another display name counts as
    // a name change, and its sentence starts with the old name, which is empty when prev_content
    // had none.
    const QList<Case> cases = {
        {"own join", member(me, me, "join"), MemberChangeType::join, "You joined the chat",
         "คุณเข้าร่วมแชท"},
        {"other join", member(bob, bob, "join", {}, membership("leave")), MemberChangeType::join,
         "👋 Bob The Builder joined the chat", "👋 Bob The Builder เข้าร่วมแชท"},
        {"own invitation accepted", member(me, me, "join", {}, membership("invite")),
         MemberChangeType::acceptInvite, "You joined the chat", "คุณเข้าร่วมแชท"},
        {"invitation rejected", member(bob, bob, "leave", {}, membership("invite")),
         MemberChangeType::rejectInvite, "Bob The Builder rejected the invitation",
         "Bob The Builder ปฏิเสธคำเชิญ"},
        {"invitation withdrawn by me", member(me, bob, "leave", {}, membership("invite")),
         MemberChangeType::withdrawInvitation,
         "You have withdrawn the invitation for Bob The Builder",
         "คุณยกเลิกคำเชิญของ Bob The Builder"},
        {"left by itself", member(bob, bob, "leave", {}, membership("join")),
         MemberChangeType::leave, "🚪 Bob The Builder left the chat", "🚪 Bob The Builder ออกจากแชท"},
        {"kicked by someone else", member(carol, bob, "leave", {}, membership("join")),
         MemberChangeType::kick, "👞 Carol C kicked Bob The Builder",
         "👞 Carol C นำ Bob The Builder ออกจากแชท"},
        {"invited by me", member(me, bob, "invite"), MemberChangeType::invite,
         "📩 You invited Bob The Builder", "📩 คุณเชิญ Bob The Builder"},
        {"I was invited", member(carol, me, "invite"), MemberChangeType::invite,
         "📩 You have been invited by Carol C", "📩 Carol C เชิญคุณ"},
        {"banned", member(carol, bob, "ban", {}, membership("join")), MemberChangeType::ban,
         "Carol C banned Bob The Builder", "Carol C แบน Bob The Builder"},
        {"unbanned by me", member(me, bob, "leave", {}, membership("ban")), MemberChangeType::unban,
         "You unbanned Bob The Builder", "คุณยกเลิกการแบน Bob The Builder"},
        {"knock", member(bob, bob, "knock"), MemberChangeType::knock,
         "🚪 Bob The Builder has knocked", "🚪 Bob The Builder ขอเข้าร่วม"},
        {"own display name changed",
         member(me, me, "join", QStringLiteral("New"),
                QJsonObject{{"membership", "join"}, {"displayname", "Old"}}),
         MemberChangeType::displayname, "Old changed their displayname to: 'New'",
         "Old เปลี่ยนชื่อที่แสดงเป็น 'New'"},
        {"display name set for the first time",
         member(me, me, "join", QStringLiteral("New"), membership("join")),
         MemberChangeType::displayname, " changed their displayname to: 'New'",
         " เปลี่ยนชื่อที่แสดงเป็น 'New'"},
    };
    for (const Case &c : cases) {
        // The tables share one assertion per check, so the trace is what tells which case failed.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(roomMemberChangeType(c.event), c.type);
        EXPECT_EQ(text(c.event), c.english);
        EXPECT_EQ(text(c.event, true), c.thai);
    }
    // Asking for the member change of another event type must throw, and the message must name
    // that type. FAIL() makes the test fail if the call returns normally.
    try {
        roomMemberChangeType(event(QStringLiteral("m.room.name"), bob, {}));
        FAIL() << "not a member event";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), "Tried to call `roomMemberChangeType` but the Event has a type of "
                               "`m.room.name`");
    }
}

// One event per kind of sentence, each in both languages. The message cases share the type
// m.room.message and are told apart by msgtype, so they also exercise the second choice made after
// the lookup by type.
TEST_F(EventTextsTest, EventTypesAndMessageTypesGetTheirSentences) {
    struct Case {
        const char *name;
        Event event;
        QString english;
        QString thai;
    };
    const auto message = [&](QJsonObject content) {
        return event(QStringLiteral("m.room.message"), carol, std::move(content));
    };
    // The voice key marks the audio as a voice message by being present, even with an empty object
    // as its value; the plain "audio" case lacks it and reads "sent an audio". The duration is in
    // milliseconds: 75000 is 75 seconds, shown as 01:15.
    const QJsonObject voice{{"msgtype", "m.audio"},
                            {"body", "voice.ogg"},
                            {"org.matrix.msc3245.voice", QJsonObject()},
                            {"info", QJsonObject{{"duration", 75'000}}}};
    // Several cases pin what happens when data is missing or odd. An unknown join rule drops the
    // value and the colon, a reaction without a key uses the body, a voice message without a
    // duration leaves the gap where the time would be, and a redaction without its cause says
    // "User". In the call summary, 125000 ms is 125 seconds, which reads as 2 min.
    const QList<Case> cases = {
        {"join rule knock_restricted",
         event("m.room.join_rules", carol, QJsonObject{{"join_rule", "knock_restricted"}}),
         "Carol C changed the join rules to: knockRestricted",
         "Carol C เปลี่ยนกฎการเข้าร่วมเป็น: knockRestricted"},
        {"unknown join rule", event("m.room.join_rules", carol, QJsonObject{{"join_rule", "odd"}}),
         "Carol C changed the join rules", "Carol C เปลี่ยนกฎการเข้าร่วม"},
        {"history visibility",
         event("m.room.history_visibility", carol,
               QJsonObject{{"history_visibility", "world_readable"}}),
         "Carol C changed the history visibility to: Visible for everyone",
         "Carol C เปลี่ยนการมองเห็นประวัติแชทเป็น: ทุกคนมองเห็น"},
        {"guest access",
         event("m.room.guest_access", carol, QJsonObject{{"guest_access", "can_join"}}),
         "Carol C changed the guest access rules to: Guests can join",
         "Carol C เปลี่ยนกฎการเข้าถึงของผู้เยี่ยมชมเป็น: ผู้เยี่ยมชมเข้าร่วมได้"},
        {"encryption", event("m.room.encryption", carol, {}),
         "🔐 Carol C activated end to end encryption", "🔐 Carol C เปิดการเข้ารหัสแบบ end-to-end"},
        {"poll start stays English", event("org.matrix.msc3381.poll.start", carol, {}),
         "Carol C started a poll", "Carol C started a poll"},
        {"reaction",
         event("m.reaction", carol, QJsonObject{{"m.relates_to", QJsonObject{{"key", "👍"}}}}),
         "Carol C reacted with 👍", "Carol C รีแอค 👍"},
        {"reaction without key", event("m.reaction", carol, QJsonObject{{"body", "b"}}),
         "Carol C reacted with b", "Carol C รีแอค b"},
        {"image", message(QJsonObject{{"msgtype", "m.image"}, {"body", "x.png"}}),
         "🖼️ Carol C sent a picture", "🖼️ Carol C ส่งรูปภาพ"},
        {"voice message", message(voice), "🎙️ 01:15 - Voice message from Carol C",
         "🎙️ 01:15 - ข้อความเสียงจาก Carol C"},
        {"voice message without duration",
         message(QJsonObject{
             {"msgtype", "m.audio"}, {"body", "v"}, {"org.matrix.msc3245.voice", QJsonObject()}}),
         "🎙️  - Voice message from Carol C",
         "🎙️  - ข้อความเสียงจาก Carol C"},
        {"audio", message(QJsonObject{{"msgtype", "m.audio"}, {"body", "a"}}),
         "🎤 Carol C sent an audio", "🎤 Carol C ส่งข้อความเสียง"},
        {"notice", message(QJsonObject{{"msgtype", "m.notice"}, {"body", "hello"}}), "hello",
         "hello"},
        {"emote", message(QJsonObject{{"msgtype", "m.emote"}, {"body", "waves"}}), "* waves",
         "* waves"},
        {"undecryptable",
         event("m.room.encrypted", carol,
               QJsonObject{{"msgtype", "m.bad.encrypted"},
                           {"body", "The sender has not sent us the session key."}}),
         "Could not decrypt message: This message is not readable yet.",
         "ไม่สามารถถอดรหัสข้อความ: ยังอ่านข้อความนี้ไม่ได้."},
        {"redaction without its cause", event("m.room.redaction", carol, {}),
         "User redacted an event", "ผู้ใช้ ลบข้อความ"},
        {"call summary",
         event("com.zavivari.call.summary", me,
               QJsonObject{{"answered", true}, {"duration_ms", 125000}}),
         "📞 Outgoing call · 2 min", "📞 สายโทรออก · 2 นาที"},
        {"ring",
         event("org.matrix.msc4075.rtc.notification", carol,
               QJsonObject{
                   {"notification_type", "ring"}, {"sender_ts", 1000}, {"m.call.intent", "video"}}),
         "📹 Incoming video call", "📹 วิดีโอคอลเรียกเข้า"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Checked before text(), which relies on a formatter being registered for the type.
        EXPECT_TRUE(isKnownEventType(c.event));
        EXPECT_EQ(text(c.event), c.english);
        EXPECT_EQ(text(c.event, true), c.thai);
    }
    // Pins the number of registered formatters, so adding or removing one means changing this
    // number, and is a reminder to add or drop a case above.
    EXPECT_EQ(eventTypeTextFormatters().size(), 27);
    // Pinned events stand for a type without a formatter.
    EXPECT_FALSE(isKnownEventType(event(QStringLiteral("m.room.pinned_events"), carol, {})));
}

TEST_F(EventTextsTest, BodiesAndMemberNames) {
    // An empty body is treated like a missing one: the text names the event type instead of being
    // blank.
    const Event empty = event(QStringLiteral("m.room.message"), carol, QJsonObject{{"body", ""}});
    EXPECT_EQ(body(empty), "Unknown message format of type \"m.room.message\"");
    const QJsonObject redaction{{"type", "m.room.redaction"},
                                {"sender", bob},
                                {"event_id", "$r"},
                                {"origin_server_ts", 2000},
                                {"content", QJsonObject()}};
    // What makes an event count as redacted is redacted_because in its unsigned data, not its type
    // or empty content.
    const Event redacted = event(QStringLiteral("m.room.message"), carol, {}, std::nullopt,
                                 QJsonObject{{"redacted_because", redaction}});
    EXPECT_EQ(body(redacted), "Redacted");
    // The redactor is read from the sender inside redacted_because, not from the event itself.
    // Carol sends the event here, yet the sentence names Bob.
    const QString redactorText =
        text(event(QStringLiteral("m.room.redaction"), carol, {}, std::nullopt,
                   QJsonObject{{"redacted_because", redaction}}));
    EXPECT_EQ(redactorText, "Bob The Builder redacted an event");

    // The plain body and the formatted body differ on purpose, so the result shows which one was
    // read. rawBody() returns the plain body untouched, while plainTextBody() takes the HTML,
    // drops the tags and decodes &amp; to &.
    const Event html = event(QStringLiteral("m.room.message"), carol,
                             QJsonObject{{"body", "*hi*"},
                                         {"format", "org.matrix.custom.html"},
                                         {"formatted_body", "<span>hi</span> &amp; bye"}});
    EXPECT_EQ(rawBody(html), "*hi*");
    EXPECT_EQ(plainTextBody(html), "hi & bye");
    // A formatted_body counts only together with the format org.matrix.custom.html. With any other
    // format the plain body is used.
    const Event wrongFormat =
        event(QStringLiteral("m.room.message"), carol,
              QJsonObject{{"body", "plain"}, {"format", "other"}, {"formatted_body", "<b>x</b>"}});
    EXPECT_EQ(plainTextBody(wrongFormat), "plain");

    struct Case {
        const char *name;
        QString userId;
        QString expected;
    };
    // A name made from an id splits the part between @ and : at underscores and capitalises each
    // piece: john_smith gives "John Smith". Empty pieces leave no space behind, so _x gives "X". A
    // string that is not a valid user id gives an empty name.
    const QList<Case> cases = {
        {"underscores", QStringLiteral("@john_smith:h"), "John Smith"},
        {"leading underscore", QStringLiteral("@_x:h"), "X"},
        {"invalid id", QStringLiteral("nobody"), ""},
        {"display name set", carol, "Carol C"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(displayName(room->memberOrPlaceholder(c.userId)), c.expected);
    }
    // The event finds its sender through its own room, so Carol's stored display name is used here
    // too.
    EXPECT_EQ(displayName(senderMember(html)), "Carol C");
}

// The value of m.relates_to for a reply. This relation, not the look of the body, decides whether
// a leading quote is taken as a reply fallback.
QJsonObject replyTo(const char *eventId) {
    return QJsonObject{{"m.in_reply_to", QJsonObject{{"event_id", eventId}}}};
}

// The value of m.relates_to for an edit. Without it, m.new_content in an event has no effect on
// the body text.
QJsonObject editOf(const char *eventId) {
    return QJsonObject{{"rel_type", "m.replace"}, {"event_id", eventId}};
}

// The options of bodyText() are tried one by one and combined, against messages that should react
// to them and near misses that should not.
TEST_F(EventTextsTest, BodyTextLeavesOutWhatItIsAskedTo) {
    // The quote a client puts before a reply for readers without reply support: a line starting
    // with "> ", then a blank line. Both line breaks belong to it, so removing it must leave no
    // empty line before the answer.
    const QString fallback = QStringLiteral("> <@bob_the_builder:localhost> Lunch?\n\n");
    const Event reply = event(QStringLiteral("m.room.message"), carol,
                              QJsonObject{{"msgtype", "m.text"},
                                          {"body", QString(fallback + "Yes *please*")},
                                          {"m.relates_to", replyTo("$q")}});
    // In the HTML the quote sits inside mx-reply, while the plain body has it as "> " text. The
    // two bodies thus need different ways of leaving it out.
    const Event htmlReply =
        event(QStringLiteral("m.room.message"), carol,
              QJsonObject{{"msgtype", "m.text"},
                          {"body", QString(fallback + "Yes")},
                          {"format", "org.matrix.custom.html"},
                          {"formatted_body", "<mx-reply><blockquote>Lunch?</blockquote></mx-reply>"
                                             "<b>Yes</b>"},
                          {"m.relates_to", replyTo("$q")}});
    // A message of its own that merely looks like a quoted reply keeps its text.
    const Event quoteLike =
        event(QStringLiteral("m.room.message"), carol,
              QJsonObject{{"msgtype", "m.text"}, {"body", QString(fallback + "Yes")}});
    // The outer body carries the new text with "* " in front, as a fallback; the clean text is in
    // m.new_content. The inner HTML has the extra words "& more", so the expected text shows
    // whether the inner plain body or the inner HTML was read.
    const Event edit =
        event(QStringLiteral("m.room.message"), carol,
              QJsonObject{{"msgtype", "m.text"},
                          {"body", "* Fixed *text*"},
                          {"m.new_content",
                           QJsonObject{{"msgtype", "m.text"},
                                       {"body", "Fixed *text*"},
                                       {"format", "org.matrix.custom.html"},
                                       {"formatted_body", "Fixed <em>text</em> &amp; more"}}},
                          {"m.relates_to", editOf("$o")}});
    // The new body is a number instead of a string, so there is no new text to take and the outer
    // body stays, with its "* ".
    const Event editWithoutBody =
        event(QStringLiteral("m.room.message"), carol,
              QJsonObject{{"msgtype", "m.text"},
                          {"body", "* Fixed"},
                          {"m.new_content", QJsonObject{{"msgtype", "m.text"}, {"body", 5}}},
                          {"m.relates_to", editOf("$o")}});
    const Event newContentOfNoEdit =
        event(QStringLiteral("m.room.message"), carol,
              QJsonObject{
                  {"msgtype", "m.text"},
                  {"body", "Original"},
                  {"m.new_content", QJsonObject{{"msgtype", "m.text"}, {"body", "Not an edit"}}}});
    const Event markdown =
        event(QStringLiteral("m.room.message"), carol,
              QJsonObject{{"msgtype", "m.text"}, {"body", "*Hi* __there__ `code` ~~gone~~\nnext"}});
    // There is no format field, so the tags are characters the sender typed. Removing markdown
    // must leave them alone.
    const Event typedHtml =
        event(QStringLiteral("m.room.message"), carol,
              QJsonObject{{"msgtype", "m.text"}, {"body", "<b>bold</b> & <img src=x>"}});
    struct Case {
        const char *name;
        Event event;
        BodyTextOptions options;
        QString expected;
    };
    // With default options the body comes back unchanged. plaintextBody reads the HTML and writes
    // its emphasis as markdown: <b>Yes</b> becomes **Yes** and <em>text</em> becomes *text*.
    // removeMarkdown takes the marks away but keeps line breaks, as the "markdown removed" case
    // shows.
    const QList<Case> cases = {
        {"reply as it came", reply, {}, fallback + "Yes *please*"},
        {"reply without its fallback", reply, {.hideReply = true}, "Yes *please*"},
        {"reply without fallback and markdown",
         reply,
         {.hideReply = true, .removeMarkdown = true},
         "Yes please"},
        {"formatted reply: the HTML leaves the quote out",
         htmlReply,
         {.hideReply = true, .plaintextBody = true},
         "**Yes**"},
        {"formatted reply read from its plain body", htmlReply, {.hideReply = true}, "Yes"},
        {"a quote that is no reply", quoteLike, {.hideReply = true}, fallback + "Yes"},
        {"edit as it came", edit, {}, "* Fixed *text*"},
        {"edit's new text", edit, {.hideEdit = true}, "Fixed *text*"},
        {"edit's new text from its HTML",
         edit,
         {.hideEdit = true, .plaintextBody = true},
         "Fixed *text* & more"},
        {"edit's new text without markdown",
         edit,
         {.hideEdit = true, .removeMarkdown = true},
         "Fixed text"},
        {"edit whose new body is no text", editWithoutBody, {.hideEdit = true}, "* Fixed"},
        {"new content without an edit relation",
         newContentOfNoEdit,
         {.hideEdit = true},
         "Original"},
        {"markdown removed", markdown, {.removeMarkdown = true}, "Hi there code gone\nnext"},
        {"typed HTML stays text", typedHtml, {.removeMarkdown = true}, "<b>bold</b> & <img src=x>"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Compared as std::string so that a mismatch is printed as readable text, line breaks
        // included.
        EXPECT_EQ(bodyText(c.event, c.options).toStdString(), c.expected.toStdString());
    }
}

TEST_F(EventTextsTest, ARedactedEventNamesWhoRemovedIt) {
    // Makes a message by Carol that the given sender has redacted. The status has to be set
    // afterwards because event() creates every event as synced.
    const auto redactedBy = [&](const QString &sender, EventStatus status) {
        const QJsonObject redaction{{"type", "m.room.redaction"},
                                    {"sender", sender},
                                    {"event_id", "$r"},
                                    {"origin_server_ts", 2000},
                                    {"content", QJsonObject()}};
        Event redacted = event(QStringLiteral("m.room.message"), carol, {}, std::nullopt,
                               QJsonObject{{"redacted_because", redaction}});
        redacted.status = status;
        return redacted;
    };
    // body is what bodyText() returns and display what toDisplayText() returns; the two word a
    // redaction differently, so each has its own pair of columns.
    struct Case {
        const char *name;
        Event event;
        QString body;
        QString bodyThai;
        QString display;
        QString displayThai;
    };
    // For a user the room has no member event of, the body text shows the full id while the
    // display text shows the name made from it. The error status changes the display text to
    // "Sending canceled" but leaves the body text as it is.
    const QList<Case> cases = {
        {"by a member with a name", redactedBy(carol, EventStatus::synced), "Removed by Carol C",
         "ลบโดย Carol C", "Redacted by Carol C", "ลบโดย Carol C"},
        {"by a user the room does not know", redactedBy(bob, EventStatus::synced),
         "Removed by @bob_the_builder:localhost", "ลบโดย @bob_the_builder:localhost",
         "Redacted by Bob The Builder", "ลบโดย Bob The Builder"},
        {"a cancelled send", redactedBy(carol, EventStatus::error), "Removed by Carol C",
         "ลบโดย Carol C", "Sending canceled", "ยกเลิกการส่งแล้ว"},
    };
    // One object serves both languages, so the language must be looked up when a text is requested
    // and not when this object is made.
    const AppEventLocalizations l;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const BodyTextOptions options{.hideReply = true, .plaintextBody = true};
        EXPECT_EQ(
            testing::inLanguage(Language::english, [&] { return bodyText(c.event, options); }),
            c.body);
        EXPECT_EQ(testing::inLanguage(Language::thai, [&] { return bodyText(c.event, options); }),
                  c.bodyThai);
        EXPECT_EQ(testing::inLanguage(Language::english,
                                      [&] { return toDisplayText(c.event, l, options); }),
                  c.display);
        EXPECT_EQ(
            testing::inLanguage(Language::thai, [&] { return toDisplayText(c.event, l, options); }),
            c.displayThai);
    }
}

TEST_F(EventTextsTest, DisplayTextFormatsTheBodyTextByType) {
    // Traces the order of steps: the quote is left out, the markdown is removed to give "waves
    // hard", and then the emote formatter puts "* " in front.
    const Event reply =
        event(QStringLiteral("m.room.message"), carol,
              QJsonObject{{"msgtype", "m.emote"},
                          {"body", "> <@bob_the_builder:localhost> Lunch?\n\nwaves **hard**"},
                          {"m.relates_to", replyTo("$q")}});
    // This type has no formatter, so the display text falls back to a general sentence that names
    // the type and says "User" in place of the sender.
    const Event custom = event(QStringLiteral("com.example.custom"), carol, {{"body", "x"}});
    const Event image = event(QStringLiteral("m.room.message"), carol,
                              QJsonObject{{"msgtype", "m.image"}, {"body", "p.png"}});
    const AppEventLocalizations l;
    // Holds for the rest of the test. inLanguage() switches to Thai for one call, and the last
    // check relies on English being in force again afterwards.
    const testing::LanguageScope english(Language::english);
    EXPECT_EQ(toDisplayText(reply, l, {.hideReply = true, .removeMarkdown = true}), "* waves hard");
    EXPECT_EQ(toDisplayText(custom, l), "User sent a com.example.custom event");
    EXPECT_EQ(testing::inLanguage(Language::thai, [&] { return toDisplayText(custom, l); }),
              "User ส่งเหตุการณ์ com.example.custom");
    EXPECT_EQ(toDisplayText(image, l), text(image));
}

// The prefix is meant for texts that do not name their sender. Picture and sticker sentences
// already do, so asking for the prefix must leave them unchanged.
TEST_F(EventTextsTest, TheSenderPrefixGoesBeforeTextMessagesOnly) {
    struct Case {
        const char *name;
        QString sender;
        QJsonObject content;
        // Needed as a column because a sticker is an event type of its own and has no msgtype.
        QString type;
        QString english;
        QString thai;
    };
    const QString message = QStringLiteral("m.room.message");
    const QList<Case> cases = {
        {"text",
         carol,
         {{"msgtype", "m.text"}, {"body", "hi"}},
         message,
         "Carol C: hi",
         "Carol C: hi"},
        {"notice",
         carol,
         {{"msgtype", "m.notice"}, {"body", "note"}},
         message,
         "Carol C: note",
         "Carol C: note"},
        {"own text", me, {{"msgtype", "m.text"}, {"body", "hi"}}, message, "You: hi", "คุณ: hi"},
        {"image",
         carol,
         {{"msgtype", "m.image"}, {"body", "p.png"}},
         message,
         "🖼️ Carol C sent a picture",
         ""},
        {"sticker",
         carol,
         {{"body", "cat"}},
         QStringLiteral("m.sticker"),
         "😊 Carol C sent a sticker",
         ""},
    };
    const AppEventLocalizations l;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Event e = event(c.type, c.sender, c.content);
        const BodyTextOptions options{.withSenderNamePrefix = true};
        EXPECT_EQ(
            testing::inLanguage(Language::english, [&] { return toDisplayText(e, l, options); }),
            c.english);
        // An empty Thai column means that the case is not checked in Thai, not that an empty text
        // is expected.
        if (!c.thai.isEmpty()) {
            EXPECT_EQ(
                testing::inLanguage(Language::thai, [&] { return toDisplayText(e, l, options); }),
                c.thai);
        }
        // Without options the display text must equal the sentence of the type's formatter, which
        // shows that the prefix comes from the option alone.
        EXPECT_EQ(testing::inLanguage(Language::english, [&] { return toDisplayText(e, l); }),
                  testing::inLanguage(Language::english, [&] { return text(e); }));
    }
}

TEST_F(EventTextsTest, AVoiceMessageReadsItsLengthInMinutesAndSeconds) {
    const auto voice = [&](std::optional<qint64> durationMs) {
        QJsonObject info;
        if (durationMs) {
            // Written as milliseconds, the unit the duration has in the event.
            info.insert("duration", *durationMs);
        }
        return event(QStringLiteral("m.room.message"), carol,
                     QJsonObject{{"msgtype", "m.audio"},
                                 {"body", "voice.ogg"},
                                 {"info", info},
                                 {"org.matrix.msc3245.voice", QJsonObject()}});
    };
    const AppEventLocalizations l;
    // 187000 ms is 187 seconds, that is 3 minutes and 7 seconds, shown as 03:07 with both parts
    // padded to two digits.
    EXPECT_EQ(
        testing::inLanguage(Language::english, [&] { return toDisplayText(voice(187'000), l); }),
        "🎙️ 03:07 - Voice message from Carol C");
    EXPECT_EQ(testing::inLanguage(Language::thai, [&] { return toDisplayText(voice(187'000), l); }),
              "🎙️ 03:07 - ข้อความเสียงจาก Carol C");
    // 75 minutes stay 75:00: minutes run on past 59 and are not turned into hours.
    EXPECT_EQ(testing::inLanguage(Language::english,
                                  [&] { return toDisplayText(voice(75 * 60'000), l); }),
              "🎙️ 75:00 - Voice message from Carol C");
}

TEST_F(EventTextsTest, HistoryClearedTextNamesWhoCleared) {
    room->storeStateEvent(event(QStringLiteral("m.room.canonical_alias"), carol,
                                {{"alias", "#developers:localhost"}}, QString()));
    // Gives Carol power level 100 and does not list Bob, so the room state lets her clear the chat
    // and not him. The cases below depend on this being stored first.
    room->storeStateEvent(event(QStringLiteral("m.room.power_levels"), carol,
                                {{"users", QJsonObject{{carol, 100}}}}, QString()));
    // Passes QString() to make a state event with an empty key, like the two stored above.
    const auto clear = [&](const QString &sender, QJsonObject content) {
        return event(QStringLiteral("com.zavivari.history_cleared"), sender, std::move(content),
                     QString());
    };
    struct Case {
        const char *name;
        Event event;
        std::optional<QString> english;
        std::optional<QString> thai;
    };
    // The right to clear is judged by the sender, but the name shown comes from "by" if that is a
    // string: Carol may send a clear that names Bob, while one sent by Bob gives no text. A "by"
    // of another kind is ignored and the sender is named. Without "before", or for another event
    // type, there is no text.
    const QList<Case> cases = {
        {"by the sender", clear(carol, {{"before", 5000}}), "Carol C cleared the chat",
         "Carol C ล้างแชท"},
        {"on behalf of another user", clear(carol, {{"before", 5000}, {"by", bob}}),
         "Bob The Builder cleared the chat", "Bob The Builder ล้างแชท"},
        {"a \"by\" that is no text", clear(carol, {{"before", 5000}, {"by", 3}}),
         "Carol C cleared the chat", "Carol C ล้างแชท"},
        {"by someone without the right", clear(bob, {{"before", 5000}}), std::nullopt,
         std::nullopt},
        {"without a time", clear(carol, {}), std::nullopt, std::nullopt},
        {"another event", event(QStringLiteral("m.room.message"), carol, {{"body", "x"}}),
         std::nullopt, std::nullopt},
    };
    const AppEventLocalizations l;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Both sides are optionals, so an expected std::nullopt matches just a missing text and
        // not an empty one.
        EXPECT_EQ(
            testing::inLanguage(Language::english, [&] { return historyClearedText(c.event, l); }),
            c.english);
        EXPECT_EQ(
            testing::inLanguage(Language::thai, [&] { return historyClearedText(c.event, l); }),
            c.thai);
    }
}

} // namespace
} // namespace zv
