#include "client/hidden_events.h"
#include "pages/chat/chat_drafts.h"
#include "pages/chat_list/chat_list_fixture.h"
#include "pages/chat_list/chat_list_texts.h"
#include "pages/chat_list/mute_label_source.h"
#include "room/room.h"
#include "services/event_date_texts.h"
#include "support/fake_clock.h"
#include "support/language_scope.h"

namespace zv::testing {
namespace {

class ChatListRowTest : public ChatListFixture {};

TEST_F(ChatListRowTest, TheRowShowsDraftTypingTicksAndPreviewAsTheyCoverEachOther) {
    const QString alice = QStringLiteral("alice");
    const QString bob = QStringLiteral("bob");
    sync.joined(QStringLiteral("drafted"))
        .name(QStringLiteral("Drafted"))
        .message(alice, QStringLiteral("sent by me"));
    sync.joined(QStringLiteral("typed"))
        .name(QStringLiteral("Typed"))
        .member(bob, QStringLiteral("join"), QStringLiteral("Bob"))
        .message(alice, QStringLiteral("sent by me"))
        .typing({bob, alice});
    sync.joined(QStringLiteral("partner"))
        .member(QStringLiteral("carol"), QStringLiteral("join"), QStringLiteral("Carol"))
        .message(QStringLiteral("carol"), QStringLiteral("hello"))
        .typing({QStringLiteral("carol")});
    sync.direct(QStringLiteral("carol"), QStringLiteral("partner"));
    RoomSyncBuilder &read = sync.joined(QStringLiteral("read"));
    read.name(QStringLiteral("Read")).message(alice, QStringLiteral("seen?"));
    read.receipt(read.lastEventId(), bob).receipt(read.lastEventId(), alice);
    RoomSyncBuilder &unread = sync.joined(QStringLiteral("unseen"));
    unread.name(QStringLiteral("Unseen")).message(alice, QStringLiteral("anyone?"));
    unread.receipt(unread.lastEventId(), alice);
    sync.joined(QStringLiteral("group"))
        .name(QStringLiteral("Group"))
        .member(bob, QStringLiteral("join"), QStringLiteral("Bob"))
        .message(bob, QStringLiteral("line one\nline two"));
    sync.joined(QStringLiteral("secret"))
        .name(QStringLiteral("Secret"))
        .member(bob, QStringLiteral("join"), QStringLiteral("Bob"))
        .event(QStringLiteral("m.room.encrypted"), bob,
               QJsonObject{{QStringLiteral("algorithm"), QStringLiteral("m.megolm.v1.aes-sha2")}});
    sync.invited(QStringLiteral("external"), QStringLiteral("@eve:partner.example"))
        .name(QStringLiteral("Partner project"));
    sync.invited(QStringLiteral("asked"), QStringLiteral("@eve:partner.example"), true)
        .state(QStringLiteral("m.room.member"), QStringLiteral("@alice:localhost"),
               QJsonObject{{QStringLiteral("membership"), QStringLiteral("invite")},
                           {QStringLiteral("is_direct"), true},
                           {QStringLiteral("reason"), QStringLiteral("About the contract")}},
               QStringLiteral("@eve:partner.example"));
    sync.applyTo(*client);
    await(saveDraft(store.get(), sync.ownUserId(), roomId("drafted"),
                    QStringLiteral("first line\n   second line"), QStringLiteral("[]")));
    await(saveDraft(store.get(), sync.ownUserId(), roomId("typed"), QStringLiteral("unsent"),
                    QStringLiteral("[]")));

    ChatListController &page = openPage();
    struct Case {
        const char *room;
        ChatListRow::Tick tick;
        const char *draft;
        const char *typing;
        const char *sender;
        const char *preview;
        bool hasTime;
    };
    using T = ChatListRow::Tick;
    const Case cases[] = {
        {"drafted", T::none, "first line second line", "", "", "", true},
        {"typed", T::none, "", "Bob is typing…", "", "", true},
        {"partner", T::none, "", "is typing", "", "", true},
        {"read", T::double_, "", "", "Alice", "seen?", true},
        {"unseen", T::single, "", "", "Alice", "anyone?", true},
        {"group", T::none, "", "", "Bob", "line one line two", true},
        {"secret", T::none, "", "", "Bob", "Message unavailable", true},
        {"external", T::none, "", "", "", "📨 Group chat invite", false},
        {"asked", T::none, "", "", "", "About the contract", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.room);
        const ChatListRow *row = rowOf(page, roomId(QString::fromLatin1(c.room)));
        ASSERT_TRUE(row);
        EXPECT_EQ(row->tick, c.tick);
        EXPECT_EQ(row->draft, QString::fromUtf8(c.draft));
        EXPECT_EQ(row->typing, QString::fromUtf8(c.typing));
        EXPECT_EQ(row->senderName, QString::fromUtf8(c.sender));
        EXPECT_EQ(row->preview, QString::fromUtf8(c.preview));
        EXPECT_EQ(!row->time.isEmpty(), c.hasTime);
    }
}

// A last event that the timeline hides gives the row neither its tick nor its time: both
// follow the message the preview shows.
TEST_F(ChatListRowTest, TheTickAndTimeFollowTheShownMessageNotAHiddenLastOne) {
    const QString alice = QStringLiteral("@alice:localhost");
    const QString bob = QStringLiteral("@bob:localhost");
    constexpr qint64 day = 24 * 3600 * 1000;
    constexpr qint64 shownAt = 10 * day;
    constexpr qint64 hiddenAt = 12 * day;
    // Bob read Alice's message, then wrote one that Alice deleted for herself.
    RoomSyncBuilder &deleted = sync.joined(QStringLiteral("deleted"));
    deleted.name(QStringLiteral("Deleted"))
        .member(alice, QStringLiteral("join"), QStringLiteral("Alice"))
        .member(bob, QStringLiteral("join"), QStringLiteral("Bob"))
        .message(alice, QStringLiteral("seen?"), shownAt);
    deleted.receipt(deleted.lastEventId(), bob);
    deleted.message(bob, QStringLiteral("gone"), hiddenAt);
    const QString gone = deleted.lastEventId();
    // Bob wrote last; then Alice changed her name, which the timeline does not show.
    RoomSyncBuilder &renamed = sync.joined(QStringLiteral("renamed"));
    renamed.name(QStringLiteral("Renamed"))
        .member(alice, QStringLiteral("join"), QStringLiteral("Alice"))
        .member(bob, QStringLiteral("join"), QStringLiteral("Bob"))
        .message(bob, QStringLiteral("hello"), shownAt);
    renamed.rawTimelineEvent(QJsonObject{
        {QStringLiteral("type"), QStringLiteral("m.room.member")},
        {QStringLiteral("state_key"), alice},
        {QStringLiteral("sender"), alice},
        {QStringLiteral("event_id"), QStringLiteral("$renamed")},
        {QStringLiteral("origin_server_ts"), hiddenAt},
        {QStringLiteral("content"),
         QJsonObject{{QStringLiteral("membership"), QStringLiteral("join")},
                     {QStringLiteral("displayname"), QStringLiteral("Ali")}}},
        {QStringLiteral("unsigned"),
         QJsonObject{{QStringLiteral("prev_content"),
                      QJsonObject{{QStringLiteral("membership"), QStringLiteral("join")},
                                  {QStringLiteral("displayname"), QStringLiteral("Alice")}}}}}});
    sync.applyTo(*client);
    await(HiddenEvents::of(*client).hide(roomId(QStringLiteral("deleted")), QStringList{gone}));

    ChatListController &page = openPage();
    const QDateTime now = client->clock().now();
    const QString shownTime =
        formatEventDate(QDateTime::fromMSecsSinceEpoch(shownAt, Qt::UTC), now);
    ASSERT_NE(shownTime, formatEventDate(QDateTime::fromMSecsSinceEpoch(hiddenAt, Qt::UTC), now));
    struct Case {
        const char *room;
        const char *preview;
        ChatListRow::Tick tick;
    };
    const Case cases[] = {
        {"deleted", "seen?", ChatListRow::Tick::double_},
        {"renamed", "hello", ChatListRow::Tick::none},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.room);
        const QString id = roomId(QString::fromLatin1(c.room));
        ASSERT_TRUE(eventually([&] {
            const ChatListRow *row = rowOf(page, id);
            return row && row->preview == QString::fromUtf8(c.preview);
        }));
        const ChatListRow *row = rowOf(page, id);
        EXPECT_EQ(row->tick, c.tick);
        EXPECT_EQ(row->time, shownTime);
    }
}

TEST_F(ChatListRowTest, TypingTextsNameUpToOneOtherAndCountTheRest) {
    RoomSyncBuilder &room = sync.joined(QStringLiteral("busy"));
    for (const char *name : {"bob", "carol", "dave", "erin", "frank"}) {
        room.member(QString::fromLatin1(name), QStringLiteral("join"),
                    QString::fromLatin1(name).toUpper())
            .message(QString::fromLatin1(name), QStringLiteral("here"));
    }
    sync.applyTo(*client);
    auto busy = client->getRoomById(roomId("busy"));
    struct Case {
        QStringList typing;
        const char *english;
        const char *thai;
    };
    const Case cases[] = {
        {{QStringLiteral("alice")}, "", ""},
        {{QStringLiteral("bob"), QStringLiteral("alice")}, "BOB is typing…", "BOB กำลังพิมพ์…"},
        {{QStringLiteral("bob"), QStringLiteral("carol")},
         "BOB and CAROL are typing…",
         "BOB และ CAROL กำลังพิมพ์…"},
        {{QStringLiteral("alice"), QStringLiteral("bob"), QStringLiteral("carol"),
          QStringLiteral("dave"), QStringLiteral("erin"), QStringLiteral("frank")},
         "BOB and 4 others are typing…",
         "BOB และอีก 4 คนกำลังพิมพ์…"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.english);
        sync.joined(QStringLiteral("busy")).typing(c.typing);
        sync.applyTo(*client);
        EXPECT_EQ(
            testing::inLanguage(Language::english, [&] { return typingIndicatorText(*busy); }),
            QString::fromUtf8(c.english));
        EXPECT_EQ(testing::inLanguage(Language::thai, [&] { return typingIndicatorText(*busy); }),
                  QString::fromUtf8(c.thai));
    }
}

TEST_F(ChatListRowTest, AMuteLabelIsReadAgainAtMidnightAndWhenTheMuteEnds) {
    using namespace std::chrono_literals;
    const LanguageScope english(Language::english);
    const QString id = roomId("quiet");
    sync.accountData(
        QStringLiteral("m.push_rules"),
        QJsonObject{
            {QStringLiteral("global"),
             QJsonObject{{QStringLiteral("room"),
                          QJsonArray{QJsonObject{{QStringLiteral("rule_id"), id},
                                                 {QStringLiteral("default"), false},
                                                 {QStringLiteral("enabled"), true},
                                                 {QStringLiteral("actions"), QJsonArray()}}}}}}});
    const QDateTime until(QDate(2027, 3, 11), QTime(9, 0));
    sync.joined(QStringLiteral("quiet"))
        .name(QStringLiteral("Quiet"))
        .roomAccountData(QStringLiteral("com.zavivari.mute_until"),
                         QJsonObject{{QStringLiteral("until"), until.toMSecsSinceEpoch()}});
    sync.joined(QStringLiteral("loud")).name(QStringLiteral("Loud"));
    sync.applyTo(*client);
    auto clock = std::make_shared<FakeClock>(QDateTime(QDate(2027, 3, 10), QTime(22, 0)));

    MuteLabelSource source(client->getRoomById(id), clock);
    EXPECT_EQ(source.label(), QStringLiteral("Muted until tomorrow 09:00"));
    clock->advance(2h - 1ms);
    EXPECT_EQ(source.label(), QStringLiteral("Muted until tomorrow 09:00"));
    clock->advance(1ms);
    EXPECT_EQ(source.label(), QStringLiteral("Muted until 09:00")) << "read again at midnight";
    clock->advance(9h);
    EXPECT_EQ(source.label(), QString()) << "read again when the mute ends";
    EXPECT_FALSE(source.refreshPending());

    const MuteLabelSource loud(client->getRoomById(roomId("loud")), clock);
    EXPECT_EQ(loud.label(), QString());
    EXPECT_FALSE(loud.refreshPending()) << "a room that is not muted sets no timer";
}

TEST_F(ChatListRowTest, MuteLabelsNameTodayTomorrowADateWithTheYearOrNothing) {
    const QString id = roomId("quiet");
    sync.accountData(
        QStringLiteral("m.push_rules"),
        QJsonObject{{QStringLiteral("global"),
                     QJsonObject{{QStringLiteral("override"),
                                  QJsonArray{QJsonObject{
                                      {QStringLiteral("rule_id"), id},
                                      {QStringLiteral("default"), false},
                                      {QStringLiteral("enabled"), true},
                                      {QStringLiteral("actions"), QJsonArray()},
                                      {QStringLiteral("conditions"),
                                       QJsonArray{QJsonObject{
                                           {QStringLiteral("kind"), QStringLiteral("event_match")},
                                           {QStringLiteral("key"), QStringLiteral("room_id")},
                                           {QStringLiteral("pattern"), id}}}}}}}}}});
    sync.joined(QStringLiteral("quiet")).name(QStringLiteral("Quiet"));
    sync.applyTo(*client);
    auto quiet = client->getRoomById(id);
    ASSERT_EQ(quiet->pushRuleState(), PushRuleState::dontNotify);

    const QDateTime now(QDate(2027, 3, 10), QTime(10, 0));
    struct Case {
        const char *name;
        QDateTime until;
        std::optional<QString> label;
    };
    const Case cases[] = {
        {"today", QDateTime(QDate(2027, 3, 10), QTime(18, 30)),
         QStringLiteral("Muted until 18:30")},
        {"tomorrow", QDateTime(QDate(2027, 3, 11), QTime(18, 30)),
         QStringLiteral("Muted until tomorrow 18:30")},
        {"later this year", QDateTime(QDate(2027, 6, 2), QTime(8, 5)),
         QStringLiteral("Muted until Jun 2 08:05")},
        {"next year", QDateTime(QDate(2028, 1, 5), QTime(18, 30)),
         QStringLiteral("Muted until Jan 5, 2028 18:30")},
        {"ended", QDateTime(QDate(2027, 3, 10), QTime(9, 59)), std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        sync.joined(QStringLiteral("quiet"))
            .roomAccountData(QStringLiteral("com.zavivari.mute_until"),
                             QJsonObject{{QStringLiteral("until"), c.until.toMSecsSinceEpoch()}});
        sync.applyTo(*client);
        EXPECT_EQ(
            testing::inLanguage(Language::english, [&] { return muteStatusLabel(*quiet, now); }),
            c.label);
    }
    const QDateTime tomorrow(QDate(2027, 3, 11), QTime(18, 30));
    sync.joined(QStringLiteral("quiet"))
        .roomAccountData(QStringLiteral("com.zavivari.mute_until"),
                         QJsonObject{{QStringLiteral("until"), tomorrow.toMSecsSinceEpoch()}});
    sync.applyTo(*client);
    EXPECT_EQ(testing::inLanguage(Language::thai, [&] { return muteStatusLabel(*quiet, now); }),
              QStringLiteral("ปิดเสียงถึงพรุ่งนี้ 18:30"));
    // A room that notifies shows no label, whatever its mute time says.
    sync.accountData(QStringLiteral("m.push_rules"),
                     QJsonObject{{QStringLiteral("global"), QJsonObject()}});
    sync.applyTo(*client);
    EXPECT_EQ(testing::inLanguage(Language::english, [&] { return muteStatusLabel(*quiet, now); }),
              std::nullopt);
}

} // namespace
} // namespace zv::testing
