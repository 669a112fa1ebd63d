#include "pages/chat/chat_page_controller.h"
#include "pages/chat_list/chat_list_fixture.h"
#include "support/language_scope.h"

namespace zv::testing {
namespace {

class ChatListNamesTest : public ChatListFixture {};

TEST_F(ChatListNamesTest, AfterARestartTheListAndTheChatNameThePartnerAlike) {
    const LanguageScope language(Language::english);
    const QString alice = QStringLiteral("@alice:localhost");
    const QString bob = QStringLiteral("@bob:localhost");
    homeserver.addUser(bob, QStringLiteral("pw"), QStringLiteral("Bob Builder"));
    const QString roomId = homeserver.createDirectChat(alice, bob);
    homeserver.sendTextMessage(roomId, bob, QStringLiteral("hi"));
    {
        ChatListController &page = openPage();
        ASSERT_TRUE(eventually([&] {
            return rowOf(page, roomId) &&
                   rowOf(page, roomId)->name == QStringLiteral("Bob Builder");
        }));
        pages.clear();
    }

    restartClient();
    ChatListController &list = openPage();
    ChatPageEnvironment environment;
    environment.client = sharedClient();
    environment.store = store.get();
    environment.clock = clock;
    ChatPageController chat(environment, roomId, QString());
    await(chat.waitUntilLoaded());

    const auto listName = [&] {
        const ChatListRow *row = rowOf(list, roomId);
        return row ? row->name : QString();
    };
    EXPECT_TRUE(eventually([&] {
        return listName() == QStringLiteral("Bob Builder") &&
               chat.roomName() == QStringLiteral("Bob Builder");
    })) << "list: "
        << listName().toStdString() << ", chat: " << chat.roomName().toStdString();
    chat.close();
}

TEST_F(ChatListNamesTest, AfterARestartAGroupsPreviewNamesItsSenderByDisplayName) {
    const LanguageScope language(Language::english);
    const QString alice = QStringLiteral("@alice:localhost");
    const QString bob = QStringLiteral("@bob:localhost");
    homeserver.addUser(bob, QStringLiteral("pw"), QStringLiteral("Bob Builder"));
    const QString roomId = homeserver.createRoom(alice, {bob}, QStringLiteral("Team"));
    homeserver.sendTextMessage(roomId, bob, QStringLiteral("hi"));
    const auto senderOf = [&](ChatListController &page) {
        const ChatListRow *row = rowOf(page, roomId);
        return row ? row->senderName : QString();
    };
    {
        ChatListController &page = openPage();
        ASSERT_TRUE(eventually([&] {
            drawRow(page, roomId);
            return senderOf(page) == QStringLiteral("Bob Builder");
        }));
        pages.clear();
    }

    restartClient();
    ChatListController &list = openPage();
    // The row is drawn as often as it changes.
    EXPECT_TRUE(eventually([&] {
        drawRow(list, roomId);
        return senderOf(list) == QStringLiteral("Bob Builder");
    })) << senderOf(list).toStdString();
}

} // namespace
} // namespace zv::testing
