#include "api/network_http_client.h"
#include "company/telegram/telegram_bridge_status.h"
#include "pages/chat_list/chat_list_fixture.h"
#include "support/fake_telegram_bridge.h"

namespace zv::testing {
namespace {

// The chat list over the account's Telegram bridge monitor and a fake bridge.
class ChatListTelegramTest : public ChatListFixture {
protected:
    void SetUp() override {
        TelegramBridgeStatus::clearCache();
        ChatListFixture::SetUp();
        bridge.addLogin(ownUserId(), FakeTelegramBridge::Login::make(QStringLiteral("tg1")));
        sync.joined(QStringLiteral("tg"))
            .create(QStringLiteral("@telegrambot:localhost"))
            .name(QStringLiteral("Telegram friend"))
            .message(QStringLiteral("@telegram_42:localhost"), QStringLiteral("privet"));
        sync.applyTo(*client);
    }
    void TearDown() override {
        ChatListFixture::TearDown();
        TelegramBridgeStatus::clearCache();
    }

    TelegramBridgeMonitor &monitor() {
        const QString url = bridge.baseUrl().toString();
        Client *account = client.get();
        return TelegramBridgeMonitor::of(*client, [url, account] {
            const CompanyHostRule rule{
                CompanyHostRule::builtIn().hosts, true, {QStringLiteral("127.0.0.1")}};
            return std::make_unique<TelegramBridgeApi>(account->bearerToken.value_or(QString()),
                                                       url, account->userID().value_or(QString()),
                                                       std::make_shared<NetworkHttpClient>(),
                                                       account->sharedClock(), rule);
        });
    }
    ChatListController &openWithMonitor() {
        ChatListController &page = openPage(true, [this](ChatListEnvironment &environment) {
            environment.telegramMonitor = [this](Client &) { return &monitor(); };
        });
        EXPECT_TRUE(processEventsUntil([&] {
            return bridge.requestCount(QStringLiteral("whoami")) >= 1 && !monitor().polling();
        }));
        return page;
    }
    static const ChatListFolder *telegramFolder(const ChatListController &page) {
        for (const ChatListFolder &folder : page.folders()) {
            if (folder.filter == ActiveFilter::bridge) {
                return &folder;
            }
        }
        return nullptr;
    }

    FakeTelegramBridge bridge;
};

TEST_F(ChatListTelegramTest, ANewTelegramChatShowsTheFolderLoadingForTwentySeconds) {
    ChatListController &page = openWithMonitor();
    EXPECT_EQ(monitor().listenerCount(), 1);
    page.setActiveFilter(ActiveFilter::bridge, {}, &telegramLinkedSystem());
    ASSERT_NE(telegramFolder(page), nullptr);
    EXPECT_FALSE(telegramFolder(page)->loading);
    EXPECT_FALSE(page.telegramLoading()) << "the chats already there are not arrivals";

    // The bridge brings in one more chat.
    sync.joined(QStringLiteral("tg2"))
        .create(QStringLiteral("@telegrambot:localhost"))
        .name(QStringLiteral("Telegram group"))
        .message(QStringLiteral("@telegram_43:localhost"), QStringLiteral("hello"));
    sync.applyTo(*client);
    ASSERT_TRUE(processEventsUntil([&] { return page.telegramLoading(); }));
    ASSERT_TRUE(processEventsUntil([&] { return telegramFolder(page)->loading; }));
    EXPECT_EQ(page.telegramChatsFound(), QStringLiteral("2 chats found"));
    EXPECT_EQ(monitor().scheduledPoll(), TelegramBridgeMonitor::slowPoll)
        << "scheduled before the arrival";

    // Outside the Telegram folder there is no loading line; the folder keeps its badge.
    page.setActiveFilter(ActiveFilter::allChats);
    EXPECT_FALSE(page.telegramLoading());
    page.setActiveFilter(ActiveFilter::bridge, {}, &telegramLinkedSystem());
    EXPECT_TRUE(page.telegramLoading());

    clock->advance(std::chrono::seconds(20));
    ASSERT_TRUE(processEventsUntil([&] { return !page.telegramLoading(); }));
    ASSERT_TRUE(processEventsUntil([&] { return !telegramFolder(page)->loading; }));
}

TEST_F(ChatListTelegramTest, TheLoadingLineLastsUntilTwentySecondsAfterTheLastChat) {
    ChatListController &page = openWithMonitor();
    page.setActiveFilter(ActiveFilter::bridge, {}, &telegramLinkedSystem());
    const auto arrives = [&](const QString &id) {
        sync.joined(id)
            .create(QStringLiteral("@telegrambot:localhost"))
            .name(id)
            .message(QStringLiteral("@telegram_43:localhost"), QStringLiteral("hello"));
        sync.applyTo(*client);
    };
    arrives(QStringLiteral("tg2"));
    ASSERT_TRUE(processEventsUntil([&] { return page.telegramLoading(); }));
    EXPECT_EQ(page.telegramChatsFound(), QStringLiteral("2 chats found"));
    clock->advance(std::chrono::seconds(10));
    arrives(QStringLiteral("tg3"));
    ASSERT_TRUE(processEventsUntil(
        [&] { return page.telegramChatsFound() == QStringLiteral("3 chats found"); }));
    clock->advance(std::chrono::seconds(19));
    QCoreApplication::processEvents();
    EXPECT_TRUE(page.telegramLoading()) << "the last chat came 19 s ago";
    clock->advance(std::chrono::seconds(1));
    ASSERT_TRUE(processEventsUntil([&] { return !page.telegramLoading(); }));
}

TEST_F(ChatListTelegramTest, ANewTelegramChatWithoutMessagesReadsLoadingUntilItsMarkEnds) {
    ChatListController &page = openWithMonitor();
    page.setActiveFilter(ActiveFilter::bridge, {}, &telegramLinkedSystem());
    sync.joined(QStringLiteral("tg3"))
        .create(QStringLiteral("@telegrambot:localhost"))
        .name(QStringLiteral("Telegram channel"));
    sync.applyTo(*client);
    const auto preview = [&] {
        const ChatListRow *row = rowOf(page, roomId("tg3"));
        return row ? row->preview : QString();
    };
    ASSERT_TRUE(processEventsUntil([&] { return preview() == QStringLiteral("Loading…"); }))
        << preview().toStdString();
    EXPECT_EQ(rowOf(page, roomId("tg"))->preview, QStringLiteral("privet"));

    clock->advance(TelegramBridgeMonitor::pendingMark);
    ASSERT_TRUE(processEventsUntil([&] { return preview() == QStringLiteral("No messages yet"); }));
}

TEST_F(ChatListTelegramTest, TheListListensWhileItShowsTheAccount) {
    ChatListController &page = openWithMonitor();
    TelegramBridgeMonitor &watched = monitor();
    EXPECT_EQ(watched.listenerCount(), 1);
    EXPECT_TRUE(watched.scheduledPoll().has_value());
    page.setClient(nullptr);
    EXPECT_EQ(watched.listenerCount(), 0);
    EXPECT_FALSE(watched.scheduledPoll()) << "no listener, no polling";
    EXPECT_EQ(page.telegramMonitor(), nullptr);

    // A freshly linked account makes the folder load at once and polls fast.
    page.setClient(sharedClient());
    EXPECT_EQ(watched.listenerCount(), 1);
    ASSERT_TRUE(processEventsUntil(
        [&] { return bridge.requestCount(QStringLiteral("whoami")) >= 2 && !watched.polling(); }));
    watched.markFreshlyLinked(std::nullopt);
    page.setActiveFilter(ActiveFilter::bridge, {}, &telegramLinkedSystem());
    EXPECT_TRUE(page.telegramLoading());
    ASSERT_TRUE(processEventsUntil([&] {
        return bridge.requestCount(QStringLiteral("whoami")) >= 3 && !watched.polling() &&
               watched.scheduledPoll().has_value();
    }));
    EXPECT_EQ(watched.scheduledPoll(), TelegramBridgeMonitor::fastPoll);
    pages.clear();
    EXPECT_EQ(watched.listenerCount(), 0);
}

} // namespace
} // namespace zv::testing
