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

const QString me = QStringLiteral("@me:localhost");
const QString bob = QStringLiteral("@bob_the_builder:localhost");
const QString carol = QStringLiteral("@carol:localhost");

// A room of a client signed in as `me`, so that texts can tell the own user apart.
class EventTextsTest : public ::testing::Test {
protected:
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
        room->storeStateEvent(member(carol, carol, "join", QStringLiteral("Carol C")));
    }

    void TearDown() override {
        testing::processEventsUntil([&] { return homeserver.heldSyncCount() > 0; }, 2000);
        await(client->dispose());
    }

    Event event(const QString &type, const QString &sender, QJsonObject content,
                std::optional<QString> stateKey = {},
                std::optional<QJsonObject> unsignedData = {}) {
        return Event(std::move(content), type, QStringLiteral("$e"), sender,
                     QDateTime::fromMSecsSinceEpoch(1000, Qt::UTC), room.get(), EventStatus::synced,
                     std::move(unsignedData), std::move(stateKey));
    }

    Event member(const QString &sender, const QString &target, const char *membership,
                 std::optional<QString> name = {}, std::optional<QJsonObject> previous = {}) {
        const QJsonObject content =
            testing::memberContent(QString::fromLatin1(membership), name.value_or(QString()));
        std::optional<QJsonObject> unsignedData;
        if (previous) {
            unsignedData = QJsonObject{{QStringLiteral("prev_content"), *previous}};
        }
        return event(QStringLiteral("m.room.member"), sender, content, target, unsignedData);
    }

    QString text(const Event &e, bool thai = false) {
        const testing::LanguageScope language(thai ? Language::thai : Language::english);
        return eventTypeTextFormatters().value(e.type)(e, AppEventLocalizations(), body(e));
    }

    QTemporaryDir dir;
    testing::FakeHomeserver homeserver;
    ClientDatabaseEnvironment environment;
    std::unique_ptr<Client> client;
    std::unique_ptr<Room> room;
};

QJsonObject membership(const char *value) {
    return testing::memberContent(QString::fromLatin1(value));
}

TEST_F(EventTextsTest, MemberChangesReadFromTheViewerSide) {
    struct Case {
        const char *name;
        Event event;
        MemberChangeType type;
        QString english;
        QString thai;
    };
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
        SCOPED_TRACE(c.name);
        EXPECT_EQ(roomMemberChangeType(c.event), c.type);
        EXPECT_EQ(text(c.event), c.english);
        EXPECT_EQ(text(c.event, true), c.thai);
    }
    try {
        roomMemberChangeType(event(QStringLiteral("m.room.name"), bob, {}));
        FAIL() << "not a member event";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), "Tried to call `roomMemberChangeType` but the Event has a type of "
                               "`m.room.name`");
    }
}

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
    const QJsonObject voice{{"msgtype", "m.audio"},
                            {"body", "voice.ogg"},
                            {"org.matrix.msc3245.voice", QJsonObject()},
                            {"info", QJsonObject{{"duration", 75'000}}}};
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
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(isKnownEventType(c.event));
        EXPECT_EQ(text(c.event), c.english);
        EXPECT_EQ(text(c.event, true), c.thai);
    }
    EXPECT_EQ(eventTypeTextFormatters().size(), 25);
    EXPECT_FALSE(isKnownEventType(event(QStringLiteral("m.room.pinned_events"), carol, {})));
}

TEST_F(EventTextsTest, BodiesAndMemberNames) {
    const Event empty = event(QStringLiteral("m.room.message"), carol, QJsonObject{{"body", ""}});
    EXPECT_EQ(body(empty), "Unknown message format of type \"m.room.message\"");
    const QJsonObject redaction{{"type", "m.room.redaction"},
                                {"sender", bob},
                                {"event_id", "$r"},
                                {"origin_server_ts", 2000},
                                {"content", QJsonObject()}};
    const Event redacted = event(QStringLiteral("m.room.message"), carol, {}, std::nullopt,
                                 QJsonObject{{"redacted_because", redaction}});
    EXPECT_EQ(body(redacted), "Redacted");
    const QString redactorText =
        text(event(QStringLiteral("m.room.redaction"), carol, {}, std::nullopt,
                   QJsonObject{{"redacted_because", redaction}}));
    EXPECT_EQ(redactorText, "Bob The Builder redacted an event");

    const Event html = event(QStringLiteral("m.room.message"), carol,
                             QJsonObject{{"body", "*hi*"},
                                         {"format", "org.matrix.custom.html"},
                                         {"formatted_body", "<span>hi</span> &amp; bye"}});
    EXPECT_EQ(rawBody(html), "*hi*");
    EXPECT_EQ(plainTextBody(html), "hi & bye");
    const Event wrongFormat =
        event(QStringLiteral("m.room.message"), carol,
              QJsonObject{{"body", "plain"}, {"format", "other"}, {"formatted_body", "<b>x</b>"}});
    EXPECT_EQ(plainTextBody(wrongFormat), "plain");

    struct Case {
        const char *name;
        QString userId;
        QString expected;
    };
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
    EXPECT_EQ(displayName(senderMember(html)), "Carol C");
}

} // namespace
} // namespace zv
