#include "pages/chat_list/chat_list_controller.h"
#include "services/l10n.h"
#include "support/client_test_fixture.h"
#include "support/language_scope.h"
#include "support/stored_session.h"

namespace zv::testing {
namespace {

// The first sign-in of an account that already has many rooms: the page is open while the
// initial sync runs, and the server's next long poll never answers.
class ChatListFirstSyncTest : public ClientTestFixture {};

TEST_F(ChatListFirstSyncTest, TheRoomsShowAsSoonAsTheInitialSyncIsStored) {
    const LanguageScope language(Language::english);
    const QString alice = QStringLiteral("@alice:localhost");
    const QString bob = QStringLiteral("@bob:localhost");
    homeserver.addUser(alice, QStringLiteral("pw"));
    homeserver.addUser(bob, QStringLiteral("pw"), QStringLiteral("Bob"));
    constexpr int roomCount = 300;
    QSet<QString> roomIds;
    for (int i = 0; i < roomCount; ++i) {
        const QString roomId =
            homeserver.createRoom(bob, {alice}, QStringLiteral("Room %1").arg(i));
        homeserver.sendTextMessage(roomId, bob, QStringLiteral("hello %1").arg(i));
        roomIds.insert(roomId);
    }
    const FakeSession session = homeserver.createSession(alice, QStringLiteral("DEV"));
    auto database = openDatabase();
    await(database->insertClient(storedSession(homeserver, session)));
    makeClient(std::move(database));

    ChatListController page{ChatListEnvironment{}};
    page.setClient(std::shared_ptr<Client>(client.get(), [](Client *) {}));
    ClientInitParameters parameters;
    parameters.waitForFirstSync = false;
    await(client->init(parameters));
    // The initial sync is handed out; every later long poll stays open for ever.
    ASSERT_TRUE(processEventsUntil([&] { return !homeserver.handedOutSyncs(alice).isEmpty(); }));
    homeserver.setSyncAnswersHeld(true);
    ASSERT_TRUE(processEventsUntil([&] { return client->prevBatch().has_value(); }));
    ASSERT_TRUE(processEventsUntil([&] { return homeserver.heldSyncCount(alice) >= 1; }));

    const auto shownRooms = [&] {
        QSet<QString> shown;
        for (const ChatListRow &row : page.model().rows()) {
            if (row.kind == ChatListRow::Kind::chat) {
                shown.insert(row.roomId);
            }
        }
        return shown;
    };
    EXPECT_TRUE(processEventsUntil([&] { return shownRooms() == roomIds; }, 5000))
        << shownRooms().size() << " of " << roomCount << " rooms shown";
    EXPECT_FALSE(page.model().rows().isEmpty());
    EXPECT_NE(page.model().rows().first().kind, ChatListRow::Kind::skeleton);
    EXPECT_EQ(homeserver.handedOutSyncs(alice).size(), 1);
}

TEST_F(ChatListFirstSyncTest, AWarmStartListsTheStoredRoomsBeforeTheServerAnswers) {
    const LanguageScope language(Language::english);
    const QString alice = QStringLiteral("@alice:localhost");
    const QString bob = QStringLiteral("@bob:localhost");
    homeserver.addUser(alice, QStringLiteral("pw"));
    homeserver.addUser(bob, QStringLiteral("pw"), QStringLiteral("Bob"));
    QSet<QString> roomIds;
    for (int i = 0; i < 20; ++i) {
        const QString roomId =
            homeserver.createRoom(bob, {alice}, QStringLiteral("Room %1").arg(i));
        homeserver.sendTextMessage(roomId, bob, QStringLiteral("hello %1").arg(i));
        roomIds.insert(roomId);
    }
    const FakeSession session = homeserver.createSession(alice, QStringLiteral("DEV"));
    {
        auto database = openDatabase();
        await(database->insertClient(storedSession(homeserver, session)));
        makeClient(std::move(database));
        await(client->init());
        ASSERT_TRUE(client->prevBatch().has_value());
        await(client->dispose());
        client.reset();
    }

    // The next start: the server takes every sync and answers none.
    homeserver.setSyncAnswersHeld(true);
    makeClient(openDatabase());
    ChatListController page{ChatListEnvironment{}};
    page.setClient(std::shared_ptr<Client>(client.get(), [](Client *) {}));
    ClientInitParameters parameters;
    parameters.waitForFirstSync = false;
    parameters.waitUntilLoaded = false;
    await(client->init(parameters));
    const auto shownRooms = [&] {
        QSet<QString> shown;
        for (const ChatListRow &row : page.model().rows()) {
            if (row.kind == ChatListRow::Kind::chat) {
                shown.insert(row.roomId);
            }
        }
        return shown;
    };
    EXPECT_TRUE(processEventsUntil([&] { return shownRooms() == roomIds; }))
        << shownRooms().size() << " of " << roomIds.size() << " rooms shown";
    ASSERT_TRUE(processEventsUntil([&] { return homeserver.heldSyncCount(alice) == 1; }));
    EXPECT_EQ(homeserver.handedOutSyncs(alice).size(), 1) << "only the first start's answer";
    // What is stored is ready: no waiting line while the server has not answered yet.
    EXPECT_FALSE(page.syncLineVisible());
    EXPECT_EQ(page.title(), QStringLiteral("Chats"));
}

} // namespace
} // namespace zv::testing
