#include "api/matrix_exception.h"
#include "pages/chat_list/chat_list_fixture.h"
#include "services/app_setting.h"
#include "support/language_scope.h"
#include "support/signal_recorder.h"

namespace zv::testing {
namespace {

std::string joined(const QStringList &list) {
    return list.join(QStringLiteral(", ")).toStdString();
}

class ChatListControllerTest : public ChatListFixture {};

TEST_F(ChatListControllerTest, AStoredFolderIsRestoredOrFallsBackToAllChats) {
    sync.joined(QStringLiteral("work"))
        .name(QStringLiteral("Work"))
        .message(QStringLiteral("bob"), QStringLiteral("hi"));
    sync.applyTo(*client);
    struct Case {
        const char *stored;
        bool roomCarriesWorkTag;
        ActiveFilter filter;
        const char *tag;
        std::optional<QString> folderId;
    };
    const Case cases[] = {
        {"groups", false, ActiveFilter::groups, "", std::nullopt},
        {"bridge.telegram", false, ActiveFilter::bridge, "", std::nullopt},
        {"bridge.telegram.!space:localhost", false, ActiveFilter::bridge, "",
         QStringLiteral("!space:localhost")},
        {"bridge.telegram.", false, ActiveFilter::allChats, "", std::nullopt},
        {"u.Work", true, ActiveFilter::tag, "u.Work", std::nullopt},
        {"u.Work", false, ActiveFilter::allChats, "", std::nullopt},
        {"unread", false, ActiveFilter::allChats, "", std::nullopt},
        {"tag", false, ActiveFilter::allChats, "", std::nullopt},
        {"garbage", false, ActiveFilter::allChats, "", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.stored) + (c.roomCarriesWorkTag ? " (tagged)" : ""));
        if (c.roomCarriesWorkTag) {
            sync.joined(QStringLiteral("work")).tag(QStringLiteral("u.Work"));
        } else {
            sync.joined(QStringLiteral("work")).noTags();
        }
        sync.applyTo(*client);
        await(store->setString(QStringLiteral("chat.zavivari.chat_filter"),
                               QString::fromLatin1(c.stored)));
        ChatListController &page = openPage();
        const ChatListFolderState &state = page.folderState();
        EXPECT_EQ(state.filter, c.filter);
        EXPECT_EQ(state.tag, QString::fromLatin1(c.tag));
        EXPECT_EQ(state.bridgeFolderId, c.folderId);
        EXPECT_EQ(state.bridgeSystem != nullptr, c.filter == ActiveFilter::bridge);
        // Restoring never rewrites the stored choice.
        EXPECT_EQ(store->getString(QStringLiteral("chat.zavivari.chat_filter")),
                  QString::fromLatin1(c.stored));
    }

    // A chosen folder is stored at once, so the next page opens it again.
    ChatListController &page = openPage();
    page.setActiveFilter(ActiveFilter::messages);
    EXPECT_EQ(getSetting<QString>(AppSetting::chatFilter, store.get()), QStringLiteral("messages"));
    page.setActiveFilter(ActiveFilter::bridge, {}, &telegramLinkedSystem(),
                         QStringLiteral("!space:localhost"));
    EXPECT_EQ(getSetting<QString>(AppSetting::chatFilter, store.get()),
              QStringLiteral("bridge.telegram.!space:localhost"));
    EXPECT_EQ(openPage().folderState().bridgeFolderId, QStringLiteral("!space:localhost"));
    EXPECT_THROW(page.setActiveFilter(ActiveFilter::tag), Exception);
}

TEST_F(ChatListControllerTest, ATagFolderWhoseLastRoomLosesTheTagFallsBackToAllChats) {
    sync.joined(QStringLiteral("work")).name(QStringLiteral("Work")).tag(QStringLiteral("u.Work"));
    sync.applyTo(*client);
    ChatListController &page = openPage();
    page.setActiveFilter(ActiveFilter::tag, QStringLiteral("u.Work"));
    ASSERT_EQ(page.folderState().filter, ActiveFilter::tag);
    QStringList labels;
    for (const ChatListFolder &entry : page.folders()) {
        labels.append(entry.label);
    }
    EXPECT_EQ(labels, (QStringList{QStringLiteral("All chats"), QStringLiteral("Direct"),
                                   QStringLiteral("Groups"), QStringLiteral("Work")}))
        << joined(labels);

    sync.joined(QStringLiteral("work")).noTags();
    sync.applyTo(*client);
    settle();
    EXPECT_EQ(page.folderState().filter, ActiveFilter::allChats);
    EXPECT_EQ(getSetting<QString>(AppSetting::chatFilter, store.get()), QStringLiteral("u.Work"));
}

TEST_F(ChatListControllerTest, TheTitleFollowsTheSyncStatus) {
    const testing::LanguageScope language(Language::english);
    ChatListController &page = openPage();
    // Synced at start: the title and no sync line once an update came.
    EXPECT_EQ(page.title(), QStringLiteral("Chats"));
    sync.joined(QStringLiteral("room")).message(QStringLiteral("bob"), QStringLiteral("hi"));
    sync.applyTo(*client);
    settle();
    EXPECT_FALSE(page.syncLineVisible());

    SyncStatusUpdate failed;
    failed.status = SyncStatus::error;
    failed.error = ClientErrorEvent{std::make_exception_ptr(SyncConnectionException())};
    client->onSyncStatus.add(failed);
    settle();
    EXPECT_EQ(page.title(), exceptionToUserText(failed.error->exception));
    EXPECT_FALSE(page.title().isEmpty());
    EXPECT_TRUE(page.syncLineVisible());
    EXPECT_TRUE(page.syncError());

    client->onSyncStatus.add(SyncStatusUpdate{SyncStatus::finished, std::nullopt, std::nullopt});
    settle();
    EXPECT_EQ(page.title(), QStringLiteral("Chats"));
}

TEST_F(ChatListControllerTest, APageOpenedAfterTheFirstSyncShowsNoSyncLine) {
    const testing::LanguageScope language(Language::english);
    ASSERT_TRUE(client->prevBatch().has_value());
    ChatListController &page = openPage();
    // No further sync comes while the server holds the long poll.
    settle();
    EXPECT_FALSE(page.syncLineVisible());
    EXPECT_EQ(page.title(), QStringLiteral("Chats"));
}

TEST_F(ChatListControllerTest, TenSyncUpdatesWithinASecondRebuildTwice) {
    ChatListController &page = openPage();
    settle();
    const auto rebuilds = recordSignal(&page, &ChatListController::rebuilt);
    for (int i = 0; i < 10; ++i) {
        sync.joined(QStringLiteral("busy"))
            .message(QStringLiteral("bob"), QStringLiteral("message %1").arg(i));
        sync.applyTo(*client);
        settle();
        clock->advance(std::chrono::milliseconds(90));
    }
    EXPECT_EQ(rebuilds->size(), 1);
    clock->advance(std::chrono::milliseconds(100));
    EXPECT_EQ(rebuilds->size(), 2);
    // The last message is in the list.
    EXPECT_EQ(rowOf(page, roomId("busy"))->preview, QStringLiteral("message 9"));
    clock->advance(std::chrono::seconds(5));
    EXPECT_EQ(rebuilds->size(), 2);
}

TEST_F(ChatListControllerTest, TypingThatEndsWithoutASyncLeavesTheRowAfterThePause) {
    ChatListController &page = openPage();
    const QString bob = QStringLiteral("@bob:localhost");
    sync.joined(QStringLiteral("busy"))
        .member(bob)
        .message(bob, QStringLiteral("hi"))
        .typing({bob});
    sync.applyTo(*client);
    settle();
    ASSERT_NE(rowOf(page, roomId("busy")), nullptr);
    EXPECT_FALSE(rowOf(page, roomId("busy"))->typing.isEmpty());

    // Another room's update just before the typing runs out starts a pause.
    clock->advance(std::chrono::milliseconds(29500));
    sync.joined(QStringLiteral("other")).message(bob, QStringLiteral("later"));
    sync.applyTo(*client);
    settle();
    const auto rebuilds = recordSignal(&page, &ChatListController::rebuilt);
    clock->advance(std::chrono::milliseconds(600));
    settle();
    EXPECT_TRUE(rebuilds->isEmpty());
    EXPECT_FALSE(rowOf(page, roomId("busy"))->typing.isEmpty());

    clock->advance(std::chrono::milliseconds(400));
    settle();
    EXPECT_EQ(rebuilds->size(), 1);
    EXPECT_EQ(rowOf(page, roomId("busy"))->typing, QString());
    EXPECT_EQ(rowOf(page, roomId("busy"))->preview, QStringLiteral("hi"));
    clock->advance(std::chrono::seconds(5));
    settle();
    EXPECT_EQ(rebuilds->size(), 1);
}

// A client that has never synced: placeholders, then the sync states in the title.
class UnsyncedChatListTest : public ClientTestFixture {};

TEST_F(UnsyncedChatListTest, BeforeTheFirstSyncFourPlaceholdersAndTheSyncTextsShow) {
    const testing::LanguageScope language(Language::english);
    ChatListEnvironment environment;
    L10n::instance().setLanguage(Language::english);
    ChatListController page(std::move(environment));
    page.setClient(std::shared_ptr<Client>(client.get(), [](Client *) {}));
    ASSERT_EQ(page.model().rows().size(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(page.model().rows().at(i).kind, ChatListRow::Kind::skeleton);
        EXPECT_DOUBLE_EQ(page.model().rows().at(i).opacity, (4.0 - i) / 4.0);
    }
    EXPECT_TRUE(page.syncLineVisible());
    EXPECT_EQ(page.syncLine(), QStringLiteral("Waiting for server..."));

    const auto status = [&](SyncStatus value, std::optional<double> progress) {
        client->onSyncStatus.add(SyncStatusUpdate{value, std::nullopt, progress});
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
        }
    };
    status(SyncStatus::waitingForResponse, std::nullopt);
    EXPECT_EQ(page.title(), QStringLiteral("Waiting for server..."));
    status(SyncStatus::processing, 0.42);
    EXPECT_EQ(page.title(), QStringLiteral(" Synchronizing… (42%)"));
    EXPECT_DOUBLE_EQ(page.syncProgress(), 0.42);
    status(SyncStatus::cleaningUp, std::nullopt);
    EXPECT_EQ(page.title(), QStringLiteral("Synchronizing… Please wait."));
}

} // namespace
} // namespace zv::testing
