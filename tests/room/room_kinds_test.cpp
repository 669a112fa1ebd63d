#include "room/room.h"
#include "room/room_kinds.h"
#include "room/timeline_display.h"
#include "support/signed_in_client_fixture.h"
#include "support/sync_fixture_builder.h"

#include <gtest/gtest.h>

namespace zv::testing {
namespace {

TEST(RoomKindsTest, UserIdLocalpartsAndBridgeUsers) {
    struct Case {
        const char *userId;
        std::optional<QString> localpart;
        bool puppet;
        bool bot;
    };
    const Case cases[] = {
        {"@alice:localhost", QStringLiteral("alice"), false, false},
        {"@telegram_42:localhost", QStringLiteral("telegram_42"), true, false},
        {"@telegrambot:other.example", QStringLiteral("telegrambot"), false, true},
        {"telegram_42:localhost", std::nullopt, false, false},
        {"@:localhost", std::nullopt, false, false},
        {"@telegram_42", std::nullopt, false, false},
        {"@telegram_42:", std::nullopt, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.userId);
        const QString id = QString::fromLatin1(c.userId);
        EXPECT_EQ(userIdLocalpart(id), c.localpart);
        EXPECT_EQ(linkedSystemOfPuppet(id) != nullptr, c.puppet);
        EXPECT_EQ(linkedSystemOfBot(id) != nullptr, c.bot);
    }
}

class RoomKindsClientTest : public SignedInClientFixture {
protected:
    // The app keeps the bridge state of every room in memory.
    ClientOptions clientOptions() override {
        ClientOptions options = SignedInClientFixture::clientOptions();
        options.importantStateEvents.insert(QStringLiteral("m.bridge"));
        options.importantStateEvents.insert(QStringLiteral("uk.quell-run.bridge"));
        options.importantStateEvents.insert(eventType::companyServiceRoom);
        return options;
    }

    bool linked(const QString &localpart) {
        auto room = client->getRoomById(sync.roomIdFor(localpart));
        EXPECT_TRUE(room) << localpart.toStdString();
        return room && roomLinkedSystem(*room) == &telegramLinkedSystem();
    }

    SyncFixtureBuilder sync{QStringLiteral("@alice:localhost")};
};

TEST_F(RoomKindsClientTest, BridgeStateCreatorHeroesAndTheBotsMembershipLinkARoom) {
    const QString bot = QStringLiteral("@telegrambot:localhost");
    const QJsonObject bridge{{QStringLiteral("protocol"),
                              QJsonObject{{QStringLiteral("id"), QStringLiteral("telegram")}}}};
    sync.joined(QStringLiteral("bridgedspace"))
        .create(QStringLiteral("@alice:localhost"), QStringLiteral("m.space"))
        .state(QStringLiteral("m.bridge"), QStringLiteral("any"), bridge);
    sync.joined(QStringLiteral("space"))
        .create(QStringLiteral("@alice:localhost"), QStringLiteral("m.space"));
    sync.joined(QStringLiteral("botmade")).create(bot);
    sync.joined(QStringLiteral("hero")).summary({QStringLiteral("@telegram_7:localhost")}, 2, 0);
    sync.joined(QStringLiteral("pair")).create();
    sync.joined(QStringLiteral("three")).create();
    sync.joined(QStringLiteral("badid"))
        .state(QStringLiteral("uk.quell-run.bridge"), QStringLiteral("x"),
               QJsonObject{{QStringLiteral("protocol"), QJsonObject{{QStringLiteral("id"), 7}}}});
    sync.invited(QStringLiteral("dminvite"), bot, true);
    sync.invited(QStringLiteral("plaininvite"), QStringLiteral("@bob:localhost"), true);
    sync.applyTo(*client);
    // Member events reach the room's state once it is fully loaded (as an open chat has it).
    for (const char *name : {"pair", "three"}) {
        await(
            client->getRoomById(sync.roomIdFor(QString::fromLatin1(name)))->loadRemainingStates());
    }
    sync.joined(QStringLiteral("pair"))
        .member(QStringLiteral("alice"))
        .member(bot)
        .summary({QStringLiteral("@bob:localhost")}, 2, 0);
    sync.joined(QStringLiteral("three"))
        .member(QStringLiteral("alice"))
        .member(bot)
        .member(QStringLiteral("bob"))
        .summary({QStringLiteral("@bob:localhost")}, 3, 0);
    sync.applyTo(*client);

    struct Case {
        const char *room;
        bool linked;
    };
    const Case cases[] = {{"bridgedspace", true}, {"space", false},   {"botmade", true},
                          {"hero", true},         {"pair", true},     {"three", false},
                          {"badid", false},       {"dminvite", true}, {"plaininvite", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.room);
        EXPECT_EQ(linked(QString::fromLatin1(c.room)), c.linked);
    }
    EXPECT_TRUE(isSpace(*client->getRoomById(sync.roomIdFor(QStringLiteral("space")))));
}

TEST_F(RoomKindsClientTest, AServiceRoomIsTheBotsByItsMarkerOrCreationWheneverThatArrives) {
    const QString bot = QStringLiteral("@zavivari:localhost");
    const QString bob = QStringLiteral("@bob:localhost");
    sync.joined(QStringLiteral("botmade")).create(bot);
    sync.joined(QStringLiteral("marked")).create(bob);
    sync.joined(QStringLiteral("forged")).create(bob);
    sync.applyTo(*client);
    const auto service = [&](const char *name) {
        return client->getRoomById(sync.roomIdFor(QString::fromLatin1(name)))->isServiceRoom();
    };
    EXPECT_TRUE(service("botmade"));
    EXPECT_FALSE(service("marked"));
    EXPECT_FALSE(service("forged"));

    // The marker comes in a later sync, after the rooms were asked about; only the bot's own
    // marker counts.
    sync.joined(QStringLiteral("marked")).state(eventType::companyServiceRoom, {}, {}, bot);
    sync.joined(QStringLiteral("forged")).state(eventType::companyServiceRoom, {}, {}, bob);
    sync.applyTo(*client);
    EXPECT_TRUE(service("botmade"));
    EXPECT_TRUE(service("marked"));
    EXPECT_FALSE(service("forged"));
}

TEST_F(RoomKindsClientTest, TheBotsDirectChatsFollowTheCurrentDirectAccountData) {
    sync.joined(QStringLiteral("one")).name(QStringLiteral("One"));
    sync.joined(QStringLiteral("two")).name(QStringLiteral("Two"));
    sync.direct(QStringLiteral("@telegrambot:localhost"), QStringLiteral("one"));
    sync.applyTo(*client);
    EXPECT_TRUE(linked(QStringLiteral("one")));
    EXPECT_FALSE(linked(QStringLiteral("two")));

    sync.accountData(QStringLiteral("m.direct"),
                     QJsonObject{{QStringLiteral("@telegrambot:localhost"),
                                  QJsonArray{sync.roomIdFor(QStringLiteral("two"))}}});
    sync.applyTo(*client);
    EXPECT_FALSE(linked(QStringLiteral("one")));
    EXPECT_TRUE(linked(QStringLiteral("two")));
}

TEST_F(RoomKindsClientTest, OnlyTheCaseBotOfTheDevelopersRoomsServerRaisesAlerts) {
    sync.joined(QStringLiteral("developers"))
        .canonicalAlias(QStringLiteral("#developers:localhost"));
    sync.joined(QStringLiteral("general")).canonicalAlias(QStringLiteral("#general:localhost"));
    sync.joined(QStringLiteral("noalias"));
    sync.applyTo(*client);
    const QJsonObject escalate{
        {QStringLiteral("com.zavivari.case.escalate"), QJsonObject{{QStringLiteral("case"), 1}}}};
    struct Case {
        const char *room;
        const char *sender;
        QString type;
        QJsonObject content;
        bool alert;
    };
    const QString message = QStringLiteral("m.room.message");
    const Case cases[] = {
        {"developers", "@casebot:localhost", message, escalate, true},
        {"developers",
         "@casebot:localhost",
         QStringLiteral("org.matrix.msc4075.rtc.notification"),
         {},
         true},
        {"developers", "@casebot:localhost", message, {{QStringLiteral("body"), "hi"}}, false},
        {"developers", "@casebot:elsewhere", message, escalate, false},
        {"developers",
         "@bob:localhost",
         QStringLiteral("org.matrix.msc4075.rtc.notification"),
         {},
         false},
        {"general", "@casebot:localhost", message, escalate, false},
        {"noalias", "@casebot:localhost", message, escalate, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.room) + " " + c.sender + " " + c.type.toStdString());
        auto room = client->getRoomById(sync.roomIdFor(QString::fromUtf8(c.room)));
        ASSERT_TRUE(room);
        const Event event(c.content, c.type, QStringLiteral("$e"), QString::fromUtf8(c.sender),
                          QDateTime::currentDateTimeUtc(), room.get());
        EXPECT_EQ(isDeveloperAlert(event), c.alert);
    }
    EXPECT_EQ(caseBotUserId(*client->getRoomById(sync.roomIdFor(QStringLiteral("developers")))),
              QStringLiteral("@casebot:localhost"));
}

} // namespace
} // namespace zv::testing
