#include "room/room.h"
#include "room/timeline_display.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace zv {
namespace {

const QString alice = QStringLiteral("@alice:localhost");
const QString bob = QStringLiteral("@bob:localhost");

Event event(Room &room, const QString &type, const QJsonObject &content, qint64 ts,
            const QString &sender = bob, std::optional<QString> stateKey = std::nullopt,
            std::optional<QJsonObject> unsignedData = std::nullopt, const QString &id = {}) {
    static int counter = 0;
    return Event(content, type, id.isEmpty() ? QStringLiteral("$e%1").arg(++counter) : id, sender,
                 QDateTime::fromMSecsSinceEpoch(ts), &room, EventStatus::synced,
                 std::move(unsignedData), std::move(stateKey));
}

Event member(Room &room, const QJsonObject &content, std::optional<QJsonObject> previous) {
    std::optional<QJsonObject> unsignedData;
    if (previous) {
        unsignedData = QJsonObject{{QStringLiteral("prev_content"), *previous}};
    }
    return event(room, QStringLiteral("m.room.member"), content, 1000, bob, bob, unsignedData);
}

TEST(TimelineDisplay, ProfileOnlyMemberChanges) {
    Room room(nullptr, QStringLiteral("!r:localhost"));
    const QJsonObject bobJoined{{QStringLiteral("membership"), QStringLiteral("join")},
                                {QStringLiteral("displayname"), QStringLiteral("Bob")}};
    struct Case {
        const char *name;
        QJsonObject content;
        std::optional<QJsonObject> previous;
        bool profileOnly;
    };
    const Case cases[] = {
        {"new name", {{"membership", "join"}, {"displayname", "Bobby"}}, bobJoined, true},
        {"new avatar",
         {{"membership", "join"}, {"displayname", "Bob"}, {"avatar_url", "mxc://a/b"}},
         bobJoined,
         true},
        {"same profile again", bobJoined, bobJoined, false},
        {"name and membership",
         {{"membership", "leave"}, {"displayname", "Bobby"}},
         bobJoined,
         false},
        {"no previous content", bobJoined, std::nullopt, false},
        {"another key changed",
         {{"membership", "join"}, {"displayname", "Bobby"}, {"reason", "x"}},
         bobJoined,
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isProfileChangeOnly(member(room, c.content, c.previous)), c.profileOnly);
    }
}

TEST(TimelineDisplay, HistoryClearHidesOnlyWhatCameBefore) {
    Room room(nullptr, QStringLiteral("!dev:localhost"));
    room.storeStateEvent(event(room, QStringLiteral("m.room.canonical_alias"),
                               {{QStringLiteral("alias"), QStringLiteral("#developers:localhost")}},
                               1, alice, QString()));
    room.storeStateEvent(event(room, QStringLiteral("m.room.power_levels"),
                               {{QStringLiteral("users"), QJsonObject{{alice, 100}, {bob, 50}}}}, 1,
                               alice, QString()));
    const qint64 before = 5'000;
    const Event clear = event(room, QStringLiteral("com.zavivari.history_cleared"),
                              {{QStringLiteral("before"), before}}, before, alice, QString());
    room.storeStateEvent(clear);
    ASSERT_EQ(historyClearedBefore(room), before);
    struct Case {
        const char *name;
        Event event;
        bool hidden;
    };
    const Case cases[] = {
        {"a millisecond earlier", event(room, QStringLiteral("m.room.message"), {}, before - 1),
         true},
        {"at that millisecond", event(room, QStringLiteral("m.room.message"), {}, before), false},
        {"later", event(room, QStringLiteral("m.room.message"), {}, before + 1), false},
        {"the clearing event", clear, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isHiddenByHistoryClear(c.event), c.hidden);
    }
    // Only a sender at level 100 clears, and only in the developers room.
    const Event byBob = event(room, QStringLiteral("com.zavivari.history_cleared"),
                              {{QStringLiteral("before"), before}}, before, bob, QString());
    EXPECT_FALSE(isValidHistoryClear(room, byBob));
    Room other(nullptr, QStringLiteral("!other:localhost"));
    EXPECT_FALSE(isValidHistoryClear(other, clear));
}

TEST(TimelineDisplay, AlbumShownByIndexAndFoldRunsStopAtMessages) {
    Room room(nullptr, QStringLiteral("!r:localhost"));
    const auto image = [&](int index, qint64 ts) {
        return event(room, QStringLiteral("m.room.message"),
                     {{QStringLiteral("msgtype"), QStringLiteral("m.image")},
                      {QStringLiteral("body"), QStringLiteral("p%1.png").arg(index)},
                      {QStringLiteral("com.zavivari.album"),
                       QJsonObject{{QStringLiteral("id"), QStringLiteral("a")},
                                   {QStringLiteral("index"), index},
                                   {QStringLiteral("count"), 3}}}},
                     ts);
    };
    // Newest first, as a timeline holds them: sent with indexes 2, 0, 1.
    const QList<Event> events{image(1, 3000), image(0, 2000), image(2, 1000)};
    const QList<AlbumGroup> groups = groupAlbums(events);
    ASSERT_EQ(groups.size(), 1);
    QList<qint64> order;
    for (const Event &e : albumDisplayOrder(groups.first())) {
        order.append(e.content.value(QStringLiteral("com.zavivari.album"))
                         .toObject()
                         .value(QStringLiteral("index"))
                         .toInteger());
    }
    EXPECT_EQ(order, (QList<qint64>{0, 1, 2}));

    const Event join =
        member(room, {{QStringLiteral("membership"), QStringLiteral("join")}}, std::nullopt);
    EXPECT_TRUE(isCollapsibleEvent(join));
    for (const char *type : {"m.room.message", "m.sticker", "m.room.create", "m.room.tombstone"}) {
        SCOPED_TRACE(type);
        EXPECT_FALSE(isCollapsibleEvent(event(room, QString::fromLatin1(type), {}, 1)));
    }
    EXPECT_FALSE(isCollapsibleEvent(
        event(room, QStringLiteral("org.matrix.msc4075.rtc.notification"), {}, 1)));
}

TEST(TimelineDisplay, RedactedEventsFollowTheSettingInTheOpenChatToo) {
    Room room(nullptr, QStringLiteral("!r:localhost"));
    const QJsonObject redaction{{QStringLiteral("type"), QStringLiteral("m.room.redaction")},
                                {QStringLiteral("event_id"), QStringLiteral("$redaction")},
                                {QStringLiteral("sender"), bob},
                                {QStringLiteral("origin_server_ts"), 2000},
                                {QStringLiteral("content"), QJsonObject{}}};
    const Event redacted =
        event(room, QStringLiteral("m.room.message"), {}, 1000, bob, std::nullopt,
              QJsonObject{{QStringLiteral("redacted_because"), redaction}});
    ASSERT_TRUE(redacted.isRedacted());
    struct Case {
        bool hideRedacted;
        bool shown;
    };
    for (const Case c : {Case{true, false}, Case{false, true}}) {
        SCOPED_TRACE(c.hideRedacted ? "hide redacted on" : "hide redacted off");
        TimelineDisplaySettings settings;
        settings.hideRedactedEvents = c.hideRedacted;
        settings.hideUnknownEvents = false;
        EXPECT_EQ(isShownInTimeline(redacted, settings), c.shown);
        // The open chat's list follows the same setting.
        EXPECT_EQ(visibleEvents({redacted}, settings).size(), c.shown ? 1 : 0);
    }
}

TEST(TimelineDisplay, TheOpenChatShowsPollsButNotTheirVotes) {
    Room room(nullptr, QStringLiteral("!r:localhost"));
    const Event poll = event(room, QStringLiteral("org.matrix.msc3381.poll.start"), {}, 1000);
    const Event vote = event(room, QStringLiteral("org.matrix.msc3381.poll.response"), {}, 2000);
    TimelineDisplaySettings settings;
    const QList<Event> shown = visibleEvents({vote, poll}, settings);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown.first().type, "org.matrix.msc3381.poll.start");
}

TEST(TimelineDisplay, AFileCaptionIsTheBodyWithoutAReplyFallback) {
    Room room(nullptr, QStringLiteral("!r:localhost"));
    const QJsonObject reply{
        {QStringLiteral("m.in_reply_to"), QJsonObject{{QStringLiteral("event_id"), "$q"}}}};
    struct Case {
        const char *name;
        QJsonObject content;
        std::optional<QString> caption;
    };
    const Case cases[] = {
        {"caption",
         {{"msgtype", "m.image"}, {"filename", "cat.png"}, {"body", "Our cat"}},
         QStringLiteral("Our cat")},
        {"only the file name",
         {{"msgtype", "m.image"}, {"filename", "cat.png"}, {"body", "cat.png"}},
         std::nullopt},
        {"caption of a reply",
         {{"msgtype", "m.image"},
          {"filename", "cat.png"},
          {"body", "> <@alice:localhost> A picture?\n\nOur cat"},
          {"m.relates_to", reply}},
         QStringLiteral("Our cat")},
        {"caption that begins with a quote",
         {{"msgtype", "m.file"},
          {"filename", "notes.txt"},
          {"body", "> <@alice:localhost> A picture?\n\nOur cat"}},
         QStringLiteral("> <@alice:localhost> A picture?\n\nOur cat")},
        {"not a file",
         {{"msgtype", "m.text"}, {"filename", "cat.png"}, {"body", "Our cat"}},
         std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fileCaption(event(room, QStringLiteral("m.room.message"), c.content, 1000)),
                  c.caption);
    }
}

// An edit that changed only a media message's caption keeps the first message's file; an edit
// with a file of its own shows that; anything that is not media on both sides shows the edit.
TEST(TimelineDisplay, AMediaEditKeepsTheFirstMessagesFileUnderTheNewCaption) {
    Room room(nullptr, QStringLiteral("!r:localhost"));
    const QJsonObject thread{{"rel_type", "m.thread"}, {"event_id", "$case"}};
    const Event picture = event(room, QStringLiteral("m.room.message"),
                                {{"msgtype", "m.image"},
                                 {"body", "old caption"},
                                 {"format", "org.matrix.custom.html"},
                                 {"formatted_body", "<b>old caption</b>"},
                                 {"m.mentions", QJsonObject{{"user_ids", QJsonArray{bob}}}},
                                 {"url", "mxc://localhost/first"},
                                 {"m.relates_to", thread}},
                                1, alice, {}, {}, QStringLiteral("$pic"));
    const Event text =
        event(room, QStringLiteral("m.room.message"), {{"msgtype", "m.text"}, {"body", "hello"}}, 1,
              alice, {}, {}, QStringLiteral("$text"));
    const auto shownAs = [](const Event &original, const QJsonObject &content) {
        Event shown = original;
        shown.content = content;
        return shown;
    };
    struct Case {
        const char *name;
        const Event *original;
        QJsonObject edit;
        QJsonObject expected;
    };
    const Case cases[] = {
        {"a caption edit",
         &picture,
         {{"msgtype", "m.image"}, {"body", "new caption"}},
         {{"msgtype", "m.image"},
          {"body", "new caption"},
          {"url", "mxc://localhost/first"},
          {"m.relates_to", thread}}},
        {"an edit with its own file",
         &picture,
         {{"msgtype", "m.image"}, {"body", "b"}, {"url", "mxc://localhost/second"}},
         {{"msgtype", "m.image"},
          {"body", "b"},
          {"url", "mxc://localhost/second"},
          {"m.relates_to", thread}}},
        {"an edit into a text",
         &picture,
         {{"msgtype", "m.text"}, {"body", "now text"}},
         {{"msgtype", "m.text"}, {"body", "now text"}}},
        {"a text edit",
         &text,
         {{"msgtype", "m.text"}, {"body", "edited"}},
         {{"msgtype", "m.text"}, {"body", "edited"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Event shown = mediaWithEditedCaption(*c.original, shownAs(*c.original, c.edit));
        EXPECT_EQ(shown.content, c.expected);
        EXPECT_EQ(shown.eventId, c.original->eventId);
    }
    EXPECT_EQ(mediaWithEditedCaption(picture, picture).content, picture.content)
        << "not edited: the message itself";
}

TEST(TimelineDisplay, ACaseAttachmentIsTheReportersFileInTheCaseThread) {
    Room room(nullptr, QStringLiteral("!r:localhost"));
    const qint64 caseMs = 1'000'000;
    const Event caseEvent = event(room, QStringLiteral("m.room.message"),
                                  {{"msgtype", "com.zavivari.case"}, {"body", "🚨 Printer down"}},
                                  caseMs, bob, {}, {}, QStringLiteral("$case"));
    const QJsonObject inThread{{"rel_type", "m.thread"}, {"event_id", "$case"}};
    const QJsonObject inOtherThread{{"rel_type", "m.thread"}, {"event_id", "$other"}};
    const QJsonObject asReply{{"m.in_reply_to", QJsonObject{{"event_id", "$case"}}}};
    struct Case {
        const char *name;
        QString sender;
        QString msgtype;
        QJsonObject relation;
        qint64 afterMs;
        bool marked;
        QString body;
        bool attachment;
    };
    const Case cases[] = {
        {"a marked file", bob, "m.file", inThread, 5'000, true, "log.txt", true},
        {"an unmarked photo at once", bob, "m.image", inThread, 0, false, "a.png", true},
        {"an unmarked video at 900 s", bob, "m.video", inThread, 900'000, false, "a.mp4", true},
        {"an unmarked file at 901 s", bob, "m.file", inThread, 901'000, false, "a.txt", false},
        {"a marked file at 901 s", bob, "m.file", inThread, 901'000, true, "a.txt", true},
        {"an unmarked file before the case", bob, "m.file", inThread, -1'000, false, "a.txt",
         false},
        {"an unmarked photo with a caption", bob, "m.image", inThread, 1'000, false, "It broke",
         false},
        {"another sender's marked file", alice, "m.file", inThread, 1'000, true, "a.txt", false},
        {"another sender's unmarked file", alice, "m.file", inThread, 1'000, false, "a.txt", false},
        {"a marked file in another thread", bob, "m.file", inOtherThread, 1'000, true, "a.txt",
         false},
        {"a marked file as a reply", bob, "m.file", asReply, 1'000, true, "a.txt", false},
        {"a marked text", bob, "m.text", inThread, 1'000, true, "a.txt", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QJsonObject content{{"msgtype", c.msgtype},
                            {"body", c.body},
                            {"filename", c.body.contains('.') ? c.body : QStringLiteral("a.bin")},
                            {"m.relates_to", c.relation}};
        if (c.marked) {
            content.insert("com.zavivari.case.attachment", true);
        }
        const Event file =
            event(room, QStringLiteral("m.room.message"), content, caseMs + c.afterMs, c.sender);
        EXPECT_EQ(isCaseAttachmentOf(file, caseEvent), c.attachment);
    }
}

} // namespace
} // namespace zv
