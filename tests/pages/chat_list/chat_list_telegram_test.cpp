#include "api/network_http_client.h"
#include "company/telegram/telegram_bridge_status.h"
#include "pages/chat_list/chat_list_fixture.h"
#include "services/app_setting.h"
#include "services/l10n.h"
#include "support/fake_telegram_bridge.h"

#include <QJsonArray>

namespace zv::testing {
namespace {

// The chat list over the account's Telegram bridge monitor and a fake bridge.
class ChatListTelegramTest : public ChatListFixture {
protected:
    // The client keeps the bridge's state as the app's does.
    ClientOptions clientOptions() override {
        ClientOptions options = ChatListFixture::clientOptions();
        options.importantStateEvents.insert(QStringLiteral("m.bridge"));
        return options;
    }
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
    // A Telegram login's bridge space named after its account, listing its chats.
    void space(const QString &localpart, const QString &account, const QStringList &chats) {
        RoomSyncBuilder &room =
            sync.joined(localpart)
                .create(bot, QStringLiteral("m.space"))
                .name(QStringLiteral("Telegram (") + account + QLatin1Char(')'))
                .state(QStringLiteral("m.bridge"), QStringLiteral("tg"),
                       QJsonObject{{"protocol", QJsonObject{{"id", "telegram"}}}});
        for (const QString &chat : chats) {
            room.state(QStringLiteral("m.space.child"), roomId(chat),
                       QJsonObject{{"via", QJsonArray{"localhost"}}});
        }
    }
    // A bridged Telegram chat: "user:1" is a private chat, "chat:2" a group, "channel:3" a
    // channel (only members above 0 may post); no channel id leaves it without a kind.
    RoomSyncBuilder &chat(const QString &localpart, const QString &channelId, int unread = 0) {
        QJsonObject bridgeState{{"protocol", QJsonObject{{"id", "telegram"}}}};
        if (!channelId.isEmpty()) {
            bridgeState.insert(QStringLiteral("channel"), QJsonObject{{"id", channelId}});
        }
        RoomSyncBuilder &room =
            sync.joined(localpart)
                .create(bot)
                .name(localpart)
                .message(QStringLiteral("@telegram_43:localhost"), QStringLiteral("hello"))
                .unreadCounts(unread);
        if (!channelId.isEmpty()) {
            room.state(QStringLiteral("m.bridge"), QStringLiteral("tg"), bridgeState);
        }
        if (channelId.startsWith(QStringLiteral("channel:"))) {
            room.state(QStringLiteral("m.room.power_levels"), QString(),
                       QJsonObject{{"events_default", 50}, {"users_default", 0}});
        }
        return room;
    }
    static QStringList chatNames(ChatListController &page) {
        QStringList names;
        for (const ChatListRow &row : page.model().rows()) {
            if (row.kind == ChatListRow::Kind::chat) {
                names.append(row.name);
            }
        }
        names.sort();
        return names;
    }
    static QStringList telegramLabels(const ChatListController &page) {
        QStringList labels;
        for (const ChatListFolder &folder : page.folders()) {
            if (folder.filter == ActiveFilter::bridge) {
                labels.append(folder.label + (folder.selected ? QStringLiteral("*") : QString()));
            }
        }
        return labels;
    }
    static int folderIndex(const ChatListController &page, const QString &label) {
        for (int i = 0; i < page.folders().size(); ++i) {
            if (page.folders().at(i).label == label) {
                return i;
            }
        }
        return -1;
    }
    // "All 2", "Private", ... with "*" on the chosen chip.
    static QStringList chips(const ChatListController &page) {
        QStringList texts;
        for (const TelegramKindChip &chip : page.telegramChips()) {
            texts.append(
                chip.label +
                (chip.unread ? QLatin1Char(' ') + QString::number(chip.unread) : QString()) +
                (chip.selected ? QStringLiteral("*") : QString()));
        }
        return texts;
    }

    const QString bot = QStringLiteral("@telegrambot:localhost");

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

TEST_F(ChatListTelegramTest, TwoLoginsGiveOneFolderEachWithItsChatsBadgesAndLoadingLine) {
    chat(QStringLiteral("ann_friend"), QStringLiteral("user:1"), 2);
    chat(QStringLiteral("ann_group"), QStringLiteral("chat:2"));
    chat(QStringLiteral("bob_friend"), QStringLiteral("user:3"), 1);
    space(QStringLiteral("a_space"), QStringLiteral(" Ann "),
          {QStringLiteral("ann_friend"), QStringLiteral("ann_group")});
    sync.applyTo(*client);
    ChatListController &page = openWithMonitor();
    EXPECT_EQ(telegramLabels(page), QStringList{"Telegram"}) << "one login folder: one entry";

    space(QStringLiteral("b_space"), QStringLiteral("Bob"), {QStringLiteral("bob_friend")});
    sync.applyTo(*client);
    ASSERT_TRUE(processEventsUntil([&] { return telegramLabels(page).size() == 2; }));
    EXPECT_EQ(telegramLabels(page), (QStringList{"Ann", "Bob"})) << "sorted by space id";
    const ChatListFolder &ann = page.folders().at(folderIndex(page, QStringLiteral("Ann")));
    EXPECT_EQ(ann.folderId, roomId(QStringLiteral("a_space")));
    EXPECT_EQ(ann.unread, 1);
    EXPECT_EQ(ann.badgeLetter(), QStringLiteral("A"));
    EXPECT_EQ(ann.icon(), QStringLiteral("telegram"));
    EXPECT_EQ(ann.name(), QStringLiteral("bridge.") + roomId(QStringLiteral("a_space")));

    // The bridge folder stored without a login shows the first login's chats.
    page.setActiveFilter(ActiveFilter::bridge, {}, &telegramLinkedSystem());
    EXPECT_EQ(telegramLabels(page), (QStringList{"Ann*", "Bob"}));
    EXPECT_EQ(chatNames(page), (QStringList{"ann_friend", "ann_group"}));
    EXPECT_EQ(page.telegramChatsFound(), QStringLiteral("2 chats found"));

    page.selectFolder(folderIndex(page, QStringLiteral("Bob")));
    EXPECT_EQ(telegramLabels(page), (QStringList{"Ann", "Bob*"}));
    EXPECT_EQ(chatNames(page), QStringList{"bob_friend"});
    EXPECT_EQ(getSetting<QString>(AppSetting::chatFilter, store.get()),
              QStringLiteral("bridge.telegram.") + roomId(QStringLiteral("b_space")));

    // Bob's login links again: only his folder loads.
    monitor().markFreshlyLinked(roomId(QStringLiteral("b_space")));
    ASSERT_TRUE(processEventsUntil([&] { return page.telegramLoading(); }));
    EXPECT_TRUE(page.folders().at(folderIndex(page, QStringLiteral("Bob"))).loading);
    EXPECT_FALSE(page.folders().at(folderIndex(page, QStringLiteral("Ann"))).loading);
    page.selectFolder(folderIndex(page, QStringLiteral("Ann")));
    EXPECT_FALSE(page.telegramLoading()) << "Ann's chats are all in";

    // Leaving a login's space removes its folder; one folder is the single entry again.
    sync.left(QStringLiteral("b_space"));
    sync.applyTo(*client);
    clock->advance(ChatListController::rebuildPause);
    ASSERT_TRUE(processEventsUntil([&] { return telegramLabels(page).size() == 1; }))
        << telegramLabels(page).join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(telegramLabels(page), QStringList{"Telegram*"});
    clock->advance(TelegramBridgeMonitor::pendingMark);
    ASSERT_TRUE(processEventsUntil([&] { return !page.telegramLoading(); }));
    ASSERT_TRUE(processEventsUntil([&] { return !monitor().polling(); }));
}

TEST_F(ChatListTelegramTest, ATelegramChatArrivingLaterShowsInItsLoginFolder) {
    chat(QStringLiteral("ann_friend"), QStringLiteral("user:1"));
    chat(QStringLiteral("bob_friend"), QStringLiteral("user:3"));
    space(QStringLiteral("a_space"), QStringLiteral("Ann"), {QStringLiteral("ann_friend")});
    space(QStringLiteral("b_space"), QStringLiteral("Bob"), {QStringLiteral("bob_friend")});
    sync.applyTo(*client);
    ChatListController &page = openWithMonitor();
    page.setActiveFilter(ActiveFilter::bridge, {}, &telegramLinkedSystem());
    ASSERT_EQ(telegramLabels(page), (QStringList{"Ann*", "Bob"}));
    ASSERT_EQ(chatNames(page), QStringList{"ann_friend"});

    // The space may list the chat before the chat comes in, or after; either answer names
    // only the room it brings.
    struct Case {
        QString chat;
        bool listedFirst;
    };
    const QList<Case> cases{{QStringLiteral("ann_listed_first"), true},
                            {QStringLiteral("ann_listed_after"), false}};
    QStringList expected{QStringLiteral("ann_friend")};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.chat.toStdString());
        const auto list = [&] {
            sync.joined(QStringLiteral("a_space"))
                .state(QStringLiteral("m.space.child"), roomId(c.chat),
                       QJsonObject{{"via", QJsonArray{"localhost"}}});
            sync.applyTo(*client);
            clock->advance(ChatListController::rebuildPause);
        };
        const auto arrive = [&] {
            chat(c.chat, QStringLiteral("user:9"), 1);
            sync.applyTo(*client);
            clock->advance(ChatListController::rebuildPause);
        };
        if (c.listedFirst) {
            list();
            arrive();
        } else {
            arrive();
            list();
        }
        expected.append(c.chat);
        expected.sort();
        ASSERT_TRUE(processEventsUntil([&] { return chatNames(page) == expected; }))
            << chatNames(page).join(QLatin1Char(',')).toStdString();
        EXPECT_EQ(telegramLabels(page), (QStringList{"Ann*", "Bob"}));
    }
    EXPECT_EQ(page.folders().at(folderIndex(page, QStringLiteral("Ann"))).unread, 2);
    page.selectFolder(folderIndex(page, QStringLiteral("Bob")));
    EXPECT_EQ(chatNames(page), QStringList{"bob_friend"}) << "Ann's new chats stay hers";
    clock->advance(TelegramBridgeMonitor::pendingMark);
    ASSERT_TRUE(processEventsUntil([&] { return !monitor().polling(); }));
}

TEST_F(ChatListTelegramTest, ChipsNarrowTheFolderToAKindOfChatWithTheirUnreadCounts) {
    chat(QStringLiteral("friend"), QStringLiteral("user:1"), 3);
    chat(QStringLiteral("group"), QStringLiteral("chat:2"), 1);
    chat(QStringLiteral("news"), QStringLiteral("channel:3"));
    sync.applyTo(*client);
    ChatListController &page = openWithMonitor();
    EXPECT_TRUE(page.telegramChips().isEmpty()) << "no chips outside the Telegram folder";
    page.setActiveFilter(ActiveFilter::bridge, {}, &telegramLinkedSystem());
    // "tg" of the fixture has no bridge state: a kind of its own, without a chip.
    EXPECT_EQ(chips(page), (QStringList{"All 2*", "Private 1", "Groups 1", "Channels"}));
    EXPECT_TRUE(rowOf(page, roomId(QStringLiteral("news")))->channel);
    EXPECT_FALSE(rowOf(page, roomId(QStringLiteral("group")))->channel);

    page.setTelegramSubFilter(QStringLiteral("channel"));
    ASSERT_TRUE(processEventsUntil([&] { return chatNames(page) == QStringList{"news"}; }))
        << chatNames(page).join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(chips(page), (QStringList{"All 2", "Private 1", "Groups 1", "Channels*"}));
    EXPECT_EQ(monitor().subFilter(), BridgeRoomKind::channel);

    // Elsewhere the chip does nothing; back in the folder it applies again.
    page.setActiveFilter(ActiveFilter::allChats);
    EXPECT_TRUE(page.telegramChips().isEmpty());
    page.setActiveFilter(ActiveFilter::bridge, {}, &telegramLinkedSystem());
    EXPECT_EQ(chatNames(page), QStringList{"news"});

    // The channel goes: the chip of a kind no chat has lists the whole folder.
    sync.left(QStringLiteral("news"));
    sync.applyTo(*client);
    ASSERT_TRUE(processEventsUntil([&] { return chatNames(page).size() == 3; }))
        << chatNames(page).join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(chips(page), (QStringList{"All 2*", "Private 1", "Groups 1"}));
    EXPECT_EQ(page.effectiveTelegramKind(), std::nullopt);

    page.setTelegramSubFilter({});
    ASSERT_TRUE(processEventsUntil([&] { return !monitor().subFilter(); }));
}

TEST_F(ChatListTelegramTest, ChipsShowOnlyWhenTheFolderHoldsTwoKinds) {
    struct Case {
        const char *what;
        QStringList channels;
        QStringList chips;
    };
    // The fixture's "tg" chat has no kind; it leaves with the first case.
    const QList<Case> cases{
        {"private and unknown", {"user:1"}, {"All*", "Private"}},
        {"only private", {"user:1", "user:2"}, {}},
        {"groups and channels", {"chat:1", "channel:2"}, {"All*", "Groups", "Channels"}},
    };
    ChatListController &page = openWithMonitor();
    page.setActiveFilter(ActiveFilter::bridge, {}, &telegramLinkedSystem());
    int serial = 0;
    QStringList previous;
    for (const Case &test : cases) {
        QStringList current;
        for (const QString &channel : test.channels) {
            current.append(QStringLiteral("c") + QString::number(++serial));
            chat(current.last(), channel);
        }
        if (&test == &cases[1]) {
            sync.left(QStringLiteral("tg"));
        }
        for (const QString &old : previous) {
            sync.left(old);
        }
        previous = current;
        sync.applyTo(*client);
        clock->advance(ChatListController::rebuildPause);
        ASSERT_TRUE(processEventsUntil([&] { return chips(page) == test.chips; }))
            << test.what << ": " << chips(page).join(QLatin1Char(',')).toStdString();
    }
}

TEST_F(ChatListTelegramTest, AnEmptyLoadingFolderShowsTheLoadingViewInPlaceOfTheEmptyOne) {
    chat(QStringLiteral("ann_friend"), QStringLiteral("user:1"));
    space(QStringLiteral("a_space"), QStringLiteral("Ann"), {QStringLiteral("ann_friend")});
    space(QStringLiteral("b_space"), QStringLiteral("Bob"), {});
    sync.applyTo(*client);
    ChatListController &page = openWithMonitor();
    page.setActiveFilter(ActiveFilter::bridge, {}, &telegramLinkedSystem(),
                         roomId(QStringLiteral("b_space")));
    ASSERT_EQ(rowKeys(page), QStringList{"chat_list_empty"});
    EXPECT_EQ(page.model().rows().first().name,
              QStringLiteral("Connect Telegram to see your Telegram chats here."));
    EXPECT_TRUE(page.model().rows().first().linked) << "with Telegram's icon";
    L10n::instance().setLanguage(Language::thai);
    EXPECT_EQ(telegramLinkedSystem().emptyFolderText(),
              QStringLiteral("เชื่อม Telegram เพื่อดูแชท Telegram ที่นี่"));
    L10n::instance().setLanguage(Language::english);
    EXPECT_TRUE(page.model().rows().first().subtitle.isEmpty()) << "no \"Message a colleague\"";
    monitor().markFreshlyLinked(roomId(QStringLiteral("b_space")));
    ASSERT_TRUE(
        processEventsUntil([&] { return rowKeys(page) == QStringList{"telegram_loading_empty"}; }));
    const ChatListRow &row = page.model().rows().first();
    EXPECT_EQ(row.name, QStringLiteral("Loading chats from Telegram…"));
    EXPECT_EQ(row.subtitle, QStringLiteral("0 chats found"));
    clock->advance(TelegramBridgeMonitor::pendingMark);
    ASSERT_TRUE(
        processEventsUntil([&] { return rowKeys(page) == QStringList{"chat_list_empty"}; }));
    ASSERT_TRUE(processEventsUntil([&] { return !monitor().polling(); }));
}

TEST_F(ChatListTelegramTest, AChipChosenWhileSearchingLooksForTheMessagesAgainOnly) {
    chat(QStringLiteral("friend"), QStringLiteral("user:1"));
    chat(QStringLiteral("group"), QStringLiteral("chat:2"));
    sync.applyTo(*client);
    ChatListController &page = openWithMonitor();
    page.setActiveFilter(ActiveFilter::bridge, {}, &telegramLinkedSystem());
    page.search(QStringLiteral("ou"));
    clock->advance(ChatListController::messageSearchDelay);
    ASSERT_TRUE(processEventsUntil([&] { return !page.messageSearchBusy(); }));
    EXPECT_EQ(chatNames(page), QStringList{"group"});

    page.setTelegramSubFilter(QStringLiteral("direct"));
    EXPECT_TRUE(page.messageSearchBusy()) << "the message search waits its pause again";
    ASSERT_TRUE(processEventsUntil([&] { return chatNames(page).isEmpty(); }));
    clock->advance(ChatListController::messageSearchDelay);
    ASSERT_TRUE(processEventsUntil([&] { return !page.messageSearchBusy(); }));
    EXPECT_EQ(page.runningUserSearches(), 0) << "nobody is looked for in a Telegram folder";
    EXPECT_FALSE(page.userSearchLoading());
}

TEST_F(ChatListTelegramTest, AnEndedMonitorForgetsTheChosenChip) {
    chat(QStringLiteral("friend"), QStringLiteral("user:1"));
    sync.applyTo(*client);
    ChatListController &page = openWithMonitor();
    page.setActiveFilter(ActiveFilter::bridge, {}, &telegramLinkedSystem());
    page.setTelegramSubFilter(QStringLiteral("direct"));
    ASSERT_TRUE(processEventsUntil([&] { return chatNames(page) == QStringList{"friend"}; }));
    TelegramBridgeMonitor &watched = monitor();
    watched.dispose();
    EXPECT_EQ(watched.subFilter(), std::nullopt);
}

} // namespace
} // namespace zv::testing
