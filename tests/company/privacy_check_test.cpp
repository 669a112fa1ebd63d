#include "company/api/company_openid.h"
#include "company/contacts/contact_book.h"
#include "company/privacy/privacy_check.h"
#include "company/privacy/privacy_history.h"
#include "company/privacy/privacy_rules.h"
#include "company/privacy/privacy_settings.h"
#include "room/room.h"
#include "room/signed_in_room_fixture.h"
#include "support/fake_company_server.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace zv {
namespace {

using namespace testing;

const QString dave = QStringLiteral("@dave:localhost");

class PrivacyCheckTest : public SignedInRoomFixture {
protected:
    void SetUp() override {
        SignedInRoomFixture::SetUp();
        homeserver.addUser(FakeUser{dave, QStringLiteral("pw"), QStringLiteral("Dave"), {}});
        company.setOpenIdVerifier(
            [this](const QString &token) { return homeserver.openIdUserId(token); });
        company.serveContacts();
        const QString base = company.baseUrl().toString() + "//";
        setCompanyServiceUrlSource([base] { return base; });
    }

    void TearDown() override {
        setCompanyServiceUrlSource({});
        SignedInRoomFixture::TearDown();
    }

    void setMessagesAudience(const QString &audience) {
        client->applyAccountData(
            BasicEvent(privacySettingsAccountDataType, QJsonObject{{"messages", audience}}));
    }

    // A direct chat from the colleague, who wrote first.
    std::shared_ptr<Room> chatFrom(const QString &userId) {
        const QString id = homeserver.createDirectChat(alice, userId);
        homeserver.sendTextMessage(id, userId, "hi");
        const bool synced = processEventsUntil([&] {
            const std::shared_ptr<Room> found = client->getRoomById(id);
            return found && found->lastEvent() && found->directChatPartnerId() == userId;
        });
        EXPECT_TRUE(synced);
        return client->getRoomById(id);
    }

    int historyWrites() const {
        int count = 0;
        for (const RecordedRequest &request :
             homeserver.server().requests("/_matrix/client/v3/user/" + alice + "/account_data/" +
                                          privacyHistoryAccountDataType)) {
            count += request.method == "PUT";
        }
        return count;
    }

    int checks() const { return company.requestCount("privacy/check"); }

    FakeCompanyServer company;
};

TEST_F(PrivacyCheckTest, ANonContactsChatUnderContactsIsHiddenUntilTheUserWritesThere) {
    initAndSync();
    const std::shared_ptr<Room> chat = chatFrom(carol);
    ASSERT_TRUE(chat);
    EXPECT_FALSE(isHiddenByPrivacy(*chat)) << "everyone may write";

    setMessagesAudience("Contacts");
    EXPECT_FALSE(isHiddenByPrivacy(*chat)) << "only exactly \"contacts\" limits";

    setMessagesAudience("contacts");
    EXPECT_TRUE(isHiddenByPrivacy(*chat));
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(isHiddenByPrivacy(*chat));
    }
    EXPECT_EQ(historyWrites(), 0) << "a rebuild that changes nothing writes nothing";

    client->applyAccountData(
        BasicEvent(contactsAccountDataType, QJsonObject{{carol, ContactEntry().toJson()}}));
    EXPECT_FALSE(isHiddenByPrivacy(*chat)) << "a contact may write";
    client->applyAccountData(BasicEvent(contactsAccountDataType, QJsonObject()));
    EXPECT_TRUE(isHiddenByPrivacy(*chat));

    await(chat->sendTextMessage("hello"));
    ASSERT_TRUE(processEventsUntil([&] {
        return chat->lastEvent() && chat->lastEvent()->sender == alice &&
               isSent(chat->lastEvent()->status);
    }));
    EXPECT_FALSE(isHiddenByPrivacy(*chat));
    ASSERT_TRUE(processEventsUntil([&] { return historyWrites() == 1; }));
    EXPECT_EQ(homeserver.accountData(alice, privacyHistoryAccountDataType).value("rooms"),
              QJsonArray{chat->id()})
        << "the other devices see it";
}

TEST_F(PrivacyCheckTest, TheAnnouncementsCreatorMayAlwaysWrite) {
    const QString announcements = homeserver.createRoom(dave, {alice}, "Announcements");
    homeserver.appendEvent(announcements, dave, "m.room.canonical_alias",
                           QJsonObject{{"alias", "#announcements:localhost"}}, QString());
    initAndSync();
    ASSERT_TRUE(processEventsUntil([&] { return client->getRoomById(announcements) != nullptr; }));
    setMessagesAudience("contacts");
    EXPECT_TRUE(isAllowedContact(*client, dave));
    EXPECT_FALSE(isAllowedContact(*client, bob));
    EXPECT_FALSE(isHiddenByPrivacy(*chatFrom(dave)));
    EXPECT_TRUE(isHiddenByPrivacy(*chatFrom(bob)));
}

TEST_F(PrivacyCheckTest, BotsBridgedAndForeignPartnersAreNeverHidden) {
    for (const QString &id : {QString("@casebot:localhost"), QString("@telegram_5:localhost"),
                              QString("@erin:other.server")}) {
        homeserver.addUser(FakeUser{id, "pw", "X", {}});
    }
    initAndSync();
    setMessagesAudience("contacts");
    for (const QString &id : {QString("@casebot:localhost"), QString("@telegram_5:localhost"),
                              QString("@erin:other.server")}) {
        SCOPED_TRACE(id.toStdString());
        const std::shared_ptr<Room> chat = chatFrom(id);
        ASSERT_TRUE(chat);
        EXPECT_FALSE(isHiddenByPrivacy(*chat));
    }
}

TEST_F(PrivacyCheckTest, SavedMessagesAndAServiceRoomAreNeverHidden) {
    const QString bot = QStringLiteral("@zavivari:localhost");
    homeserver.addUser(FakeUser{bot, "pw", "ZaviVari", {}});
    // The service room is the company's bot's, made by it.
    const QString serviceId = homeserver.createDirectChat(bot, alice);
    homeserver.sendTextMessage(serviceId, bot, "Welcome");
    initAndSync();
    setMessagesAudience("contacts");
    ASSERT_TRUE(processEventsUntil([&] {
        const std::shared_ptr<Room> found = client->getRoomById(serviceId);
        return found && found->lastEvent();
    }));
    const std::shared_ptr<Room> service = client->getRoomById(serviceId);
    ASSERT_TRUE(service->isServiceRoom());
    EXPECT_FALSE(isHiddenByPrivacy(*service));

    const std::shared_ptr<Room> saved = chatFrom(bob);
    ASSERT_TRUE(saved);
    ASSERT_TRUE(isHiddenByPrivacy(*saved));
    await(client->setRoomTag(alice, saved->id(), roomTag::savedMessages, {}));
    ASSERT_TRUE(processEventsUntil([&] { return saved->tags().contains(roomTag::savedMessages); }));
    EXPECT_FALSE(isHiddenByPrivacy(*saved));
}

TEST_F(PrivacyCheckTest, AChatTheUserWroteInOnAnotherDeviceIsShown) {
    initAndSync();
    setMessagesAudience("contacts");
    const std::shared_ptr<Room> chat = chatFrom(bob);
    ASSERT_TRUE(chat);
    EXPECT_TRUE(isHiddenByPrivacy(*chat));
    // The other device's history comes with the next sync.
    homeserver.setAccountData(alice, privacyHistoryAccountDataType,
                              QJsonObject{{"rooms", QJsonArray{chat->id()}}});
    EXPECT_TRUE(processEventsUntil([&] { return !isHiddenByPrivacy(*chat); }));
    EXPECT_EQ(historyWrites(), 0);
}

TEST_F(PrivacyCheckTest, AModeratorOfTheAnnouncementsMayAlwaysWrite) {
    const QString announcements = homeserver.createRoom(dave, {alice, bob, carol}, "News");
    homeserver.appendEvent(announcements, dave, "m.room.canonical_alias",
                           QJsonObject{{"alias", "#announcements:localhost"}}, QString());
    homeserver.appendEvent(announcements, dave, "m.room.power_levels",
                           QJsonObject{{"users", QJsonObject{{dave, 100}, {carol, 50}, {bob, 49}}}},
                           QString());
    initAndSync();
    ASSERT_TRUE(processEventsUntil([&] { return client->getRoomById(announcements) != nullptr; }));
    // The room's whole state, as once the announcements were opened.
    await(client->getRoomById(announcements)->loadRemainingStates());
    ASSERT_EQ(client->getRoomById(announcements)->powerLevelOf(carol), 50);
    EXPECT_TRUE(isAllowedContact(*client, carol));
    EXPECT_FALSE(isAllowedContact(*client, bob));
}

TEST_F(PrivacyCheckTest, AModeratorOfTheAnnouncementsIsAllowedBeforeTheRoomIsOpened) {
    const QString announcements = homeserver.createRoom(dave, {alice, bob, carol}, "News");
    homeserver.appendEvent(announcements, dave, "m.room.canonical_alias",
                           QJsonObject{{"alias", "#announcements:localhost"}}, QString());
    homeserver.appendEvent(announcements, dave, "m.room.power_levels",
                           QJsonObject{{"users", QJsonObject{{dave, 100}, {carol, 50}, {bob, 49}}}},
                           QString());
    initAndSync();
    ASSERT_TRUE(processEventsUntil([&] { return client->getRoomById(announcements) != nullptr; }));
    ASSERT_TRUE(processEventsUntil([&] { return homeserver.heldSyncCount() >= 1; }));

    // The next start reads the rooms from the store with only their preloaded state.
    await(client->dispose());
    client.reset();
    makeClient(openDatabase());
    await(client->init());
    ASSERT_TRUE(processEventsUntil([&] { return homeserver.heldSyncCount() >= 1; }));
    const std::shared_ptr<Room> stored = client->getRoomById(announcements);
    ASSERT_TRUE(stored);
    ASSERT_TRUE(stored->partial());
    EXPECT_EQ(stored->powerLevelOf(carol), 50);
    EXPECT_TRUE(isAllowedContact(*client, carol));
    EXPECT_FALSE(isAllowedContact(*client, bob));
}

QCoro::Task<QList<PrivacyCheckResult>> checkTwice(PrivacyCheckCache &cache, QString userId) {
    QCoro::Task<PrivacyCheckResult> first = cache.getFresh(userId);
    QCoro::Task<PrivacyCheckResult> second = cache.getFresh(userId);
    QList<PrivacyCheckResult> results;
    results.append(co_await std::move(first));
    results.append(co_await std::move(second));
    co_return results;
}

TEST_F(PrivacyCheckTest, TwoChecksShareOneRequestAndOneAfterTwoMinutesAsksAgain) {
    initAndSync();
    company.setPrivacyAnswer(bob, true, false);
    PrivacyCheckCache &cache = PrivacyCheckCache::of(*client);
    const QList<PrivacyCheckResult> results = await(checkTwice(cache, bob));
    EXPECT_EQ(results, QList<PrivacyCheckResult>(2, PrivacyCheckResult{true, false}));
    EXPECT_EQ(checks(), 1);
    EXPECT_EQ(company.lastRequest("privacy/check").path, company.basePath() + "/privacy/check");
    EXPECT_EQ(company.lastRequest("privacy/check").json().value("user_id"), bob);
    clock->advance(std::chrono::seconds(119));
    await(cache.getFresh(bob));
    EXPECT_EQ(checks(), 1);
    clock->advance(std::chrono::seconds(2));
    await(cache.getFresh(bob));
    EXPECT_EQ(checks(), 2);
}

TEST_F(PrivacyCheckTest, AnAnswerWithoutCallsOrAFailureAllowsBothAndIsNotKept) {
    initAndSync();
    PrivacyCheckCache &cache = PrivacyCheckCache::of(*client);
    company.enqueue("privacy/check", ScriptedResponse::json(QJsonObject{{"messages", false}}));
    EXPECT_EQ(await(cache.getFresh(bob)), PrivacyCheckResult{});
    company.enqueue("privacy/check", ScriptedResponse::json(QJsonObject{}, 500));
    EXPECT_EQ(await(cache.getFresh(bob)), PrivacyCheckResult{});
    company.enqueue("privacy/check", ScriptedResponse::json(QJsonObject{}, 429));
    EXPECT_EQ(await(cache.getFresh(bob)), PrivacyCheckResult{});
    EXPECT_EQ(checks(), 3);
}

} // namespace
} // namespace zv
