#include "api/sync_update.h"
#include "company/telegram/bridged_chat_notify_defaults.h"
#include "room/push_rule_state.h"
#include "room/room_kinds.h"
#include "support/signed_in_client_fixture.h"
#include "support/test_json.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace zv {
namespace {

using testing::await;
using testing::processEventsUntil;

class BridgedChatNotifyDefaultsTest : public testing::SignedInClientFixture {
protected:
    // The app keeps the bridge state in memory, as the rules read it.
    ClientOptions clientOptions() override {
        ClientOptions options = SignedInClientFixture::clientOptions();
        options.importantStateEvents = {QStringLiteral("m.bridge"),
                                        QStringLiteral("uk.quell-run.bridge")};
        return options;
    }
    // A joined room with the state events given, as sync would bring it.
    std::shared_ptr<Room> joinedRoom(const QString &roomId, QJsonArray state) {
        const QString me = ownUserId();
        state.prepend(testing::roomEventJson(QStringLiteral("m.room.member"),
                                             QStringLiteral("$m") + roomId, me, 1,
                                             testing::memberContent(QStringLiteral("join")), me));
        applyJoined(roomId, QJsonObject{{QStringLiteral("state"), testing::eventList(state)}});
        return client->getRoomById(roomId);
    }
    QJsonObject bridgeState(const QString &protocol, const QString &channel) {
        return testing::roomEventJson(
            QStringLiteral("m.bridge"), QStringLiteral("$b") + channel,
            QStringLiteral("@telegrambot:localhost"), 1,
            QJsonObject{{QStringLiteral("protocol"), QJsonObject{{QStringLiteral("id"), protocol}}},
                        {QStringLiteral("channel"), QJsonObject{{QStringLiteral("id"), channel}}}},
            channel);
    }
    std::shared_ptr<Room> mutedBridgedChat(const QString &roomId, const QString &channel) {
        std::shared_ptr<Room> room =
            joinedRoom(roomId, {bridgeState(QStringLiteral("telegram"), channel)});
        await(room->setPushRuleState(PushRuleState::mentionsOnly));
        EXPECT_TRUE(processEventsUntil(
            [&] { return room->pushRuleState() == PushRuleState::mentionsOnly; }));
        return room;
    }
    QStringList storedSeen() const {
        QStringList rooms;
        for (const QJsonValue &room : homeserver.accountData(ownUserId(), telegramNotifySeenType)
                                          .value(QStringLiteral("rooms"))
                                          .toArray()) {
            rooms.append(room.toString());
        }
        return rooms;
    }
};

TEST_F(BridgedChatNotifyDefaultsTest, BridgedChatNotifiesTwoMinutesAfterItWasFirstSeen) {
    std::shared_ptr<Room> chat =
        mutedBridgedChat(QStringLiteral("!chat:localhost"), QStringLiteral("chat:42"));
    BridgedChatNotifyDefaults &defaults = BridgedChatNotifyDefaults::create(*client, clock);
    await(defaults.run());
    EXPECT_EQ(chat->pushRuleState(), PushRuleState::mentionsOnly);
    EXPECT_TRUE(storedSeen().isEmpty());

    clock->advance(std::chrono::seconds(119));
    await(defaults.run());
    EXPECT_EQ(chat->pushRuleState(), PushRuleState::mentionsOnly);

    clock->advance(std::chrono::seconds(1));
    await(defaults.run());
    EXPECT_TRUE(processEventsUntil([&] { return chat->pushRuleState() == PushRuleState::notify; }));
    EXPECT_EQ(storedSeen(), QStringList{chat->id()});
    EXPECT_EQ(defaults.seenRooms(), QStringList{chat->id()});
}

TEST_F(BridgedChatNotifyDefaultsTest, ListedChatsAndBridgeSpacesAreLeftAlone) {
    std::shared_ptr<Room> listed =
        mutedBridgedChat(QStringLiteral("!listed:localhost"), QStringLiteral("chat:1"));
    std::shared_ptr<Room> space =
        mutedBridgedChat(QStringLiteral("!space:localhost"), QStringLiteral("channel:5:-100"));
    await(
        client->setAccountData(ownUserId(), telegramNotifySeenType,
                               QJsonObject{{QStringLiteral("rooms"),
                                            QJsonArray{listed->id(), QStringLiteral("!gone:x")}}}));
    client->applyAccountData(
        BasicEvent(telegramNotifySeenType,
                   QJsonObject{{QStringLiteral("rooms"),
                                QJsonArray{listed->id(), QStringLiteral("!gone:x")}}}));
    BridgedChatNotifyDefaults &defaults = BridgedChatNotifyDefaults::create(*client, clock);
    EXPECT_EQ(defaults.telegramRooms(), QStringList{listed->id()});
    homeserver.server().clearRequests();
    await(defaults.run());
    clock->advance(std::chrono::minutes(3));
    await(defaults.run());
    EXPECT_EQ(listed->pushRuleState(), PushRuleState::mentionsOnly);
    EXPECT_EQ(space->pushRuleState(), PushRuleState::mentionsOnly);
    EXPECT_EQ(homeserver.server().requestCount(QStringLiteral("/_matrix/client/v3/pushrules")), 0);
    // The room the user has left is pruned from the list.
    EXPECT_EQ(storedSeen(), QStringList{listed->id()});
}

TEST_F(BridgedChatNotifyDefaultsTest, ChatAlreadyNotifyingIsListedWithoutARequest) {
    std::shared_ptr<Room> chat =
        joinedRoom(QStringLiteral("!loud:localhost"),
                   {bridgeState(QStringLiteral("telegram"), QStringLiteral("user:7"))});
    ASSERT_EQ(chat->pushRuleState(), PushRuleState::notify);
    BridgedChatNotifyDefaults &defaults = BridgedChatNotifyDefaults::create(*client, clock);
    await(defaults.run());
    clock->advance(std::chrono::minutes(2));
    homeserver.server().clearRequests();
    await(defaults.run());
    EXPECT_EQ(homeserver.server().requestCount(QStringLiteral("/_matrix/client/v3/pushrules")), 0);
    EXPECT_EQ(storedSeen(), QStringList{chat->id()});
}

// Once a look at every room found nothing to do, an answer is looked at for its own rooms:
// a bridged chat it brings is still found and handled, a plain room's message starts nothing.
TEST_F(BridgedChatNotifyDefaultsTest, AnAnswersOwnRoomsAreLookedAtOnceNothingWasLeft) {
    BridgedChatNotifyDefaults &defaults = BridgedChatNotifyDefaults::create(*client, clock);
    defaults.check();
    EXPECT_FALSE(defaults.running());
    const auto answerFor = [](const QString &roomId) {
        return SyncUpdate::fromJson(QJsonObject{
            {QStringLiteral("next_batch"), QStringLiteral("s2")},
            {QStringLiteral("rooms"),
             QJsonObject{{QStringLiteral("join"), QJsonObject{{roomId, QJsonObject{}}}}}}});
    };

    const std::shared_ptr<Room> plain = joinedRoom(QStringLiteral("!plain:localhost"), {});
    const SyncUpdate plainAnswer = answerFor(plain->id());
    defaults.check(&plainAnswer);
    EXPECT_FALSE(defaults.running());

    std::shared_ptr<Room> chat =
        mutedBridgedChat(QStringLiteral("!chat:localhost"), QStringLiteral("chat:42"));
    const SyncUpdate chatAnswer = answerFor(chat->id());
    // Its first pass notes when it was first seen; the pass after the wait handles it.
    defaults.check(&chatAnswer);
    ASSERT_TRUE(processEventsUntil([&] { return !defaults.running(); }));
    clock->advance(BridgedChatNotifyDefaults::settleTime);
    defaults.check(&plainAnswer);
    // The handled list is written after the level is put back.
    EXPECT_TRUE(processEventsUntil([&] {
        return chat->pushRuleState() == PushRuleState::notify &&
               storedSeen() == QStringList{chat->id()};
    })) << storedSeen().join(QLatin1Char(' ')).toStdString();
}

// An idle account's answers (its own key records, presence) start no look at every room.
TEST(BridgedChatNotifyDefaultsConcerns, OnlyRoomsDirectChatsAndTheHandledListConcernIt) {
    const struct {
        const char *json;
        bool concerns;
    } cases[] = {
        {R"({"next_batch":"s1"})", false},
        {R"({"next_batch":"s1","account_data":{"events":[
            {"type":"com.zavivari.escrow_retired","content":{}}]}})",
         false},
        {R"({"next_batch":"s1","account_data":{"events":[{"type":"m.direct","content":{}}]}})",
         true},
        {R"({"next_batch":"s1","account_data":{"events":[
            {"type":"com.zavivari.telegram_notify_seen","content":{}}]}})",
         true},
        {R"({"next_batch":"s1","rooms":{"join":{"!a:x":{}}}})", true},
        {R"({"next_batch":"s1","rooms":{"leave":{"!a:x":{}}}})", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(
            BridgedChatNotifyDefaults::concerns(SyncUpdate::fromJson(testing::jsonObject(c.json))),
            c.concerns);
    }
}

} // namespace
} // namespace zv
