#include "company/telegram/telegram_folder_watcher.h"
#include "pages/chat_list/chat_list_fixture.h"
#include "room/room_kinds.h"

namespace zv::testing {
namespace {

using namespace std::chrono_literals;

// The Telegram folder of the chat list while the bridge brings the account's chats.
class ChatListTelegramLoadingTest : public ChatListFixture {};

TEST_F(ChatListTelegramLoadingTest,
       TheTelegramFolderSaysChatsAreLoadingUntilTwentySecondsAfterTheLast) {
    const QString bot = QStringLiteral("@telegrambot:localhost");
    homeserver.addUser(bot, QStringLiteral("pw"));
    ChatListController &page = openPage();
    ASSERT_TRUE(page.telegramWatcher());
    page.setActiveFilter(ActiveFilter::bridge, QString(), &telegramLinkedSystem());
    EXPECT_FALSE(page.telegramLoading());

    homeserver.createRoom(bot, {QStringLiteral("@alice:localhost")}, QStringLiteral("Chat 1"));
    ASSERT_TRUE(eventually([&] { return page.telegramLoading(); }));
    EXPECT_EQ(page.telegramFoundText(), "1 chats found");
    clock->advance(10s);
    homeserver.createRoom(bot, {QStringLiteral("@alice:localhost")}, QStringLiteral("Chat 2"));
    ASSERT_TRUE(processEventsUntil([&] { return page.telegramFoundText() == "2 chats found"; }));
    clock->advance(19s);
    EXPECT_TRUE(page.telegramLoading()) << "the second chat came 19 s ago";
    clock->advance(1s);
    EXPECT_FALSE(page.telegramLoading());

    // Outside the Telegram folder there is no loading line.
    homeserver.createRoom(bot, {QStringLiteral("@alice:localhost")}, QStringLiteral("Chat 3"));
    ASSERT_TRUE(eventually([&] { return page.telegramWatcher()->chatCount() == 3; }));
    page.setActiveFilter(ActiveFilter::allChats);
    EXPECT_FALSE(page.telegramLoading());
}

} // namespace
} // namespace zv::testing
