#include "api/matrix_names.h"
#include "company/case_service.h"
#include "company/event_checks.h"
#include "company/privacy/privacy_rules.h"
#include "company/privacy/privacy_settings.h"
#include "support/signed_in_client_fixture.h"
#include "support/sync_fixture_builder.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace zv::testing {
namespace {

const QString alice = QStringLiteral("@alice:localhost");
const QString bob = QStringLiteral("@bob:localhost");
const QString carol = QStringLiteral("@carol:localhost");
const QString outsider = QStringLiteral("@dan:elsewhere");

Event eventIn(Room *room, const QString &type, const QString &sender, QJsonObject content,
              const QString &eventId = QStringLiteral("$e")) {
    return Event(std::move(content), type, eventId, sender,
                 QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::UTC), room);
}

QJsonObject ringContent(const QString &kind = QStringLiteral("ring")) {
    return {{"notification_type", kind}, {"sender_ts", 1'700'000'000'000LL}};
}

TEST(PrivacySettingsTest, OnlyExactlyContactsLimitsAnAudience) {
    struct Case {
        const char *name;
        QJsonObject content;
        PrivacyAudience messages;
        PrivacyAudience calls;
    };
    const Case cases[] = {
        {"nothing", {}, PrivacyAudience::everyone, PrivacyAudience::everyone},
        {"both contacts",
         {{"messages", "contacts"}, {"calls", "contacts"}},
         PrivacyAudience::contacts,
         PrivacyAudience::contacts},
        {"calls only",
         {{"calls", "contacts"}},
         PrivacyAudience::everyone,
         PrivacyAudience::contacts},
        {"another text",
         {{"messages", "Contacts"}, {"calls", "friends"}},
         PrivacyAudience::everyone,
         PrivacyAudience::everyone},
        {"another type",
         {{"messages", true}, {"calls", QJsonArray{"contacts"}}},
         PrivacyAudience::everyone,
         PrivacyAudience::everyone},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const PrivacySettings settings = PrivacySettings::fromJson(c.content);
        EXPECT_EQ(settings.messages, c.messages);
        EXPECT_EQ(settings.calls, c.calls);
        EXPECT_EQ(PrivacySettings::fromJson(settings.toJson()), settings);
    }
    EXPECT_EQ(PrivacySettings{}.toJson(),
              (QJsonObject{{"messages", "everyone"}, {"calls", "everyone"}}));
}

TEST(EventChecksTest, ASecurityNoticeIsKnownUpToHalfAMinuteAfterTheLastSignIn) {
    const qint64 signedIn = 1'700'000'000'000;
    struct Case {
        const char *name;
        QJsonValue notice;
        qint64 lastSignedIn;
        bool known;
    };
    const Case cases[] = {
        {"at the sign-in", QJsonObject{{"at", signedIn}}, signedIn, true},
        {"30 s later", QJsonObject{{"at", signedIn + 30000}}, signedIn, true},
        {"30.001 s later", QJsonObject{{"at", signedIn + 30001}}, signedIn, false},
        {"earlier", QJsonObject{{"at", signedIn - 86'400'000}}, signedIn, true},
        {"no sign-in recorded", QJsonObject{{"at", signedIn}}, 0, false},
        {"no sign-in, at 1", QJsonObject{{"at", 1}}, 0, true},
        {"at 0", QJsonObject{{"at", 0}}, signedIn, false},
        {"beyond the last time", QJsonObject{{"at", 8'640'000'000'000'001LL}},
         8'640'000'000'000'000LL, false},
        {"at as text", QJsonObject{{"at", QString::number(signedIn)}}, signedIn, false},
        {"at with a fraction", QJsonObject{{"at", signedIn + 0.5}}, signedIn, false},
        {"no at", QJsonObject{{"ip", "10.0.0.1"}}, signedIn, false},
        {"no map", QJsonValue(signedIn), signedIn, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Event event =
            eventIn(nullptr, eventType::roomMessage, QStringLiteral("@zavivari:localhost"),
                    {{"msgtype", "m.notice"},
                     {"body", "New sign-in"},
                     {"com.zavivari.security_notice", c.notice}});
        EXPECT_EQ(isKnownSecurityNotice(event, c.lastSignedIn), c.known);
    }
}

TEST(EventChecksTest, OnlyAConfirmingTickOnAnAnnouncementThatAsksIsAnAck) {
    struct Case {
        const char *name;
        QJsonObject target;
        QString key;
        bool ack;
    };
    const Case cases[] = {
        {"tick on an ack announcement",
         {{"com.zavivari.announcement", QJsonObject{{"ack", true}}}},
         QStringLiteral("✅"),
         true},
        {"another key",
         {{"com.zavivari.announcement", QJsonObject{{"ack", true}}}},
         QStringLiteral("👍"),
         false},
        {"announcement without ack",
         {{"com.zavivari.announcement", QJsonObject{}}},
         QStringLiteral("✅"),
         false},
        {"ack false",
         {{"com.zavivari.announcement", QJsonObject{{"ack", false}}}},
         QStringLiteral("✅"),
         false},
        {"ack as text",
         {{"com.zavivari.announcement", QJsonObject{{"ack", "true"}}}},
         QStringLiteral("✅"),
         false},
        {"ack outside the map",
         {{"com.zavivari.announcement", true}, {"ack", true}},
         QStringLiteral("✅"),
         false},
        {"an ordinary message", {{"body", "hi"}}, QStringLiteral("✅"), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Event target = eventIn(nullptr, eventType::roomMessage, bob, c.target,
                                     QStringLiteral("$announcement"));
        const Event reaction = eventIn(nullptr, eventType::reaction, alice,
                                       {{"m.relates_to", QJsonObject{{"rel_type", "m.annotation"},
                                                                     {"event_id", "$announcement"},
                                                                     {"key", c.key}}}});
        EXPECT_EQ(isAnnouncementAck(reaction, target), c.ack);
    }
}

class RecordingCaseService : public CaseService {
public:
    using CaseService::CaseService;
    void onEvent(const Event &event) override { received.append(event.eventId); }
    QStringList received;
};

class EventChecksClientTest : public SignedInClientFixture {
protected:
    ClientOptions clientOptions() override {
        ClientOptions options = SignedInClientFixture::clientOptions();
        options.importantStateEvents.insert(eventType::roomPowerLevels);
        return options;
    }

    Room *roomFor(const QString &localpart) {
        auto room = client->getRoomById(sync.roomIdFor(localpart));
        return room.get();
    }

    // Direct chats of Alice with Bob, with a person of another server and Bob's chat that Alice
    // tagged as her Saved Messages; the announcements room, made by Carol.
    void directChats() {
        sync.joined(QStringLiteral("bob")).create(alice).member(alice).member(bob);
        sync.direct(bob, sync.roomIdFor(QStringLiteral("bob")));
        sync.joined(QStringLiteral("far")).create(alice).member(alice).member(outsider);
        sync.direct(outsider, sync.roomIdFor(QStringLiteral("far")));
        sync.joined(QStringLiteral("saved"))
            .create(alice)
            .member(alice)
            .member(bob)
            .tag(roomTag::savedMessages);
        sync.direct(bob, sync.roomIdFor(QStringLiteral("saved")));
        sync.joined(QStringLiteral("news"))
            .create(carol)
            .member(carol)
            .member(alice)
            .canonicalAlias(QStringLiteral("#announcements:localhost"));
        sync.applyTo(*client);
    }

    SyncFixtureBuilder sync{alice};
};

TEST_F(EventChecksClientTest, ACallIsBlockedFromADirectChatPersonWhoIsNoAllowedContact) {
    directChats();
    struct Case {
        const char *name;
        QJsonObject privacy;
        QJsonObject contacts;
        qint64 bobsAnnouncementsLevel;
        QString room;
        QString sender;
        bool blocked;
    };
    const QJsonObject contactsOnly{{"calls", "contacts"}, {"messages", "everyone"}};
    const QJsonObject messagesOnly{{"calls", "everyone"}, {"messages", "contacts"}};
    const QJsonObject bobListed{{bob, QJsonObject{{"first_name", "Bob"}}}};
    const Case cases[] = {
        {"calls from contacts only, Bob unknown", contactsOnly, {}, 0, "bob", bob, true},
        {"calls from everyone", {}, {}, 0, "bob", bob, false},
        {"only messages limited", messagesOnly, {}, 0, "bob", bob, false},
        {"Bob in the contact book", contactsOnly, bobListed, 0, "bob", bob, false},
        {"Bob a moderator of the announcements", contactsOnly, {}, 50, "bob", bob, false},
        {"Bob below moderator", contactsOnly, {}, 49, "bob", bob, true},
        {"the caller is not the partner", contactsOnly, {}, 0, "bob", carol, false},
        {"a person of another server", contactsOnly, {}, 0, "far", outsider, false},
        {"the Saved Messages room", contactsOnly, {}, 0, "saved", bob, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        sync.accountData(privacySettingsAccountDataType, c.privacy)
            .accountData(QStringLiteral("com.zavivari.contacts"), c.contacts);
        sync.joined(QStringLiteral("news"))
            .state(eventType::roomPowerLevels, QString(),
                   {{"users", QJsonObject{{carol, 100}, {bob, c.bobsAnnouncementsLevel}}}}, carol);
        sync.applyTo(*client);
        const Event ring =
            eventIn(roomFor(c.room), eventType::rtcNotification, c.sender, ringContent());
        EXPECT_EQ(isCallFromBlockedSender(*client, ring), c.blocked);
    }
}

TEST_F(EventChecksClientTest, TheAnnouncementsCreatorMayAlwaysCall) {
    directChats();
    sync.joined(QStringLiteral("bob")).member(carol);
    sync.accountData(privacySettingsAccountDataType, {{"calls", "contacts"}});
    sync.applyTo(*client);
    EXPECT_TRUE(isAllowedContact(*client, carol));
    EXPECT_FALSE(isAllowedContact(*client, bob));
    EXPECT_EQ(directChatPersonOf(*roomFor(QStringLiteral("bob"))), std::optional<QString>(bob));
    EXPECT_EQ(directChatPersonOf(*roomFor(QStringLiteral("far"))), std::nullopt);
    EXPECT_EQ(directChatPersonOf(*roomFor(QStringLiteral("saved"))), std::nullopt);
}

TEST_F(EventChecksClientTest, OnlyARingOfTheDevelopersRoomCreatorOrCaseBotGoesToTheCaseService) {
    sync.joined(QStringLiteral("dev"))
        .create(carol)
        .member(carol)
        .member(alice)
        .member(bob)
        .canonicalAlias(QStringLiteral("#developers:localhost"));
    sync.joined(QStringLiteral("other"))
        .create(carol)
        .member(carol)
        .member(alice)
        .canonicalAlias(QStringLiteral("#support:localhost"));
    sync.applyTo(*client);

    const Event alert = eventIn(roomFor(QStringLiteral("dev")), eventType::rtcNotification, carol,
                                ringContent(), QStringLiteral("$alert"));
    EXPECT_FALSE(isDeveloperRingAlert(*client, alert)) << "no case service for this client";
    EXPECT_FALSE(routeDeveloperRingAlert(*client, alert));

    auto *service = new RecordingCaseService(*client);
    struct Case {
        const char *name;
        QString room;
        QString sender;
        QJsonObject content;
        bool alert;
    };
    const Case cases[] = {
        {"the creator rings", "dev", carol, ringContent(), true},
        {"the case bot rings", "dev", QStringLiteral("@casebot:localhost"), ringContent(), true},
        {"another member rings", "dev", bob, ringContent(), false},
        {"another server's case bot rings", "dev", QStringLiteral("@casebot:elsewhere"),
         ringContent(), false},
        {"a notification, no ring", "dev", carol, ringContent("notification"), false},
        {"a broken ring", "dev", carol, {{"notification_type", "ring"}}, false},
        {"another room", "other", carol, ringContent(), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        service->received.clear();
        const Event event = eventIn(roomFor(c.room), eventType::rtcNotification, c.sender,
                                    c.content, QStringLiteral("$ring"));
        EXPECT_EQ(isDeveloperRingAlert(*client, event), c.alert);
        EXPECT_EQ(routeDeveloperRingAlert(*client, event), c.alert);
        EXPECT_EQ(service->received, c.alert ? QStringList{"$ring"} : QStringList());
    }
    const Event message = eventIn(roomFor(QStringLiteral("dev")), eventType::roomMessage, carol,
                                  {{"msgtype", "m.text"}, {"body", "ring"}});
    EXPECT_FALSE(routeDeveloperRingAlert(*client, message));
}

} // namespace
} // namespace zv::testing
