/*
 * Checks how a chat list page turns sync updates, a stored folder choice, scroll offsets and the
 * passing of time into rows, a title and change signals. The tests on the shared page fixture
 * stage room changes on `sync`, pass them to the client with `applyTo`, let queued work run, and
 * then read the page's state or the signals it sent. Rebuilds are held apart by a pause measured
 * on a clock that the tests advance by hand, so the number of rebuilds can be checked exactly. The
 * last two tests use a client without a first sync, build the page themselves and put updates
 * straight on the client's event streams.
 */
#include "api/matrix_exception.h"
#include "pages/chat_list/chat_list_fixture.h"
#include "services/app_setting.h"
#include "support/language_scope.h"
#include "support/signal_recorder.h"

#include <limits>

namespace zv::testing {
namespace {

// Gives a failed label comparison a readable text, as a std::string can be streamed into a gtest
// message.
std::string joined(const QStringList &list) {
    return list.join(QStringLiteral(", ")).toStdString();
}

// Adds nothing to the fixture but a suite name; the client, store, clock and page helpers used
// below are inherited.
class ChatListControllerTest : public ChatListFixture {};

// Each case writes a folder string to the store, opens a new page and compares the folder state it
// starts with. The second half goes the other way, from a chosen folder to the string stored for
// it.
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
    // The stored text alone does not decide the result. "u.Work" opens the tag folder while a room
    // carries that tag and falls back to all chats when none does. For a bridge, the part after
    // the system's name is the folder id: "bridge.telegram" has none and still opens the bridge,
    // but "bridge.telegram." with an empty id falls back.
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
            // The same room and client serve every case, so a tag set here would last into the
            // next one; the other branch therefore clears the tags explicitly.
            sync.joined(QStringLiteral("work")).tag(QStringLiteral("u.Work"));
        } else {
            sync.joined(QStringLiteral("work")).noTags();
        }
        sync.applyTo(*client);
        // The choice must be in the store before the page opens, since the page takes its starting
        // folder from there.
        await(store->setString(QStringLiteral("chat.zavivari.chat_filter"),
                               QString::fromLatin1(c.stored)));
        ChatListController &page = openPage();
        const ChatListFolderState &state = page.folderState();
        EXPECT_EQ(state.filter, c.filter);
        EXPECT_EQ(state.tag, QString::fromLatin1(c.tag));
        EXPECT_EQ(state.bridgeFolderId, c.folderId);
        // The bridge system is set exactly when the filter is a bridge, also where the folder id
        // is absent.
        EXPECT_EQ(state.bridgeSystem != nullptr, c.filter == ActiveFilter::bridge);
        // Restoring never rewrites the stored choice.
        EXPECT_EQ(store->getString(QStringLiteral("chat.zavivari.chat_filter")),
                  QString::fromLatin1(c.stored));
    }

    // A chosen folder is stored at once, so the next page opens it again.
    ChatListController &page = openPage();
    page.setActiveFilter(ActiveFilter::messages);
    EXPECT_EQ(getSetting<QString>(AppSetting::chatFilter, store.get()), QStringLiteral("messages"));
    // The system and folder id are joined into one string, the same form as the third case above,
    // so a page opened next can restore both.
    page.setActiveFilter(ActiveFilter::bridge, {}, &telegramLinkedSystem(),
                         QStringLiteral("!space:localhost"));
    EXPECT_EQ(getSetting<QString>(AppSetting::chatFilter, store.get()),
              QStringLiteral("bridge.telegram.!space:localhost"));
    EXPECT_EQ(openPage().folderState().bridgeFolderId, QStringLiteral("!space:localhost"));
    // A tag filter needs its tag: asking for one without naming it throws instead of falling back.
    EXPECT_THROW(page.setActiveFilter(ActiveFilter::tag), Exception);
}

// The folder list comes from the rooms' current tags, so the Work folder exists only as long as a
// room carries the tag. The page must leave the folder by itself when a sync removes the last one.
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
    // The folder for "u.Work" is labelled without its "u." prefix and follows the built-in
    // folders. No bridge folder is listed here.
    EXPECT_EQ(labels, (QStringList{QStringLiteral("All chats"), QStringLiteral("Direct"),
                                   QStringLiteral("Groups"), QStringLiteral("Work")}))
        << joined(labels);

    sync.joined(QStringLiteral("work")).noTags();
    sync.applyTo(*client);
    settle();
    EXPECT_EQ(page.folderState().filter, ActiveFilter::allChats);
    // The fallback changes only what the page shows. The stored choice stays, so it can be
    // restored if the tag returns.
    EXPECT_EQ(getSetting<QString>(AppSetting::chatFilter, store.get()), QStringLiteral("u.Work"));
}

TEST_F(ChatListControllerTest, TheTitleFollowsTheSyncStatus) {
    // The expected titles are English literals, so the language is pinned for the length of the
    // test.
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
    // The expected text is computed from the same exception, so the test does not depend on its
    // wording; the next check rules out two empty texts being equal.
    EXPECT_EQ(page.title(), exceptionToUserText(failed.error->exception));
    EXPECT_FALSE(page.title().isEmpty());
    EXPECT_TRUE(page.syncLineVisible());
    EXPECT_TRUE(page.syncError());

    // A finished status without an error replaces the error text with the plain title again.
    client->onSyncStatus.add(SyncStatusUpdate{SyncStatus::finished, std::nullopt, std::nullopt});
    settle();
    EXPECT_EQ(page.title(), QStringLiteral("Chats"));
}

TEST_F(ChatListControllerTest, APageOpenedAfterTheFirstSyncShowsNoSyncLine) {
    const testing::LanguageScope language(Language::english);
    // Precondition: the client already holds a batch token, which is what sets this case apart
    // from the unsynced client further down.
    ASSERT_TRUE(client->prevBatch().has_value());
    ChatListController &page = openPage();
    // No further sync comes while the server holds the long poll.
    settle();
    EXPECT_FALSE(page.syncLineVisible());
    EXPECT_EQ(page.title(), QStringLiteral("Chats"));
}

TEST_F(ChatListControllerTest, TheAtTopFlagIsToldOnlyWhenItChanges) {
    ChatListController &page = openPage();
    QList<bool> told;
    QObject::connect(&page, &ChatListController::atTopChanged, [&] { told.append(page.atTop()); });
    EXPECT_TRUE(page.atTop());
    // Offsets after each scroll: the overscroll above the top counts as the top, and an
    // offset that is not a number does not.
    const QList<double> offsets{0,
                                12,
                                30,
                                -4,
                                0,
                                std::numeric_limits<double>::quiet_NaN(),
                                std::numeric_limits<double>::quiet_NaN(),
                                0};
    for (const double offset : offsets) {
        page.setScrollOffset(offset);
    }
    // Traced: 0 is already the top and tells nothing, 12 leaves it (false), 30 changes nothing, -4
    // is back at the top (true), 0 changes nothing, the first NaN leaves it (false), the second
    // changes nothing, and the last 0 returns (true).
    EXPECT_EQ(told, (QList<bool>{false, true, false, true}));
}

TEST_F(ChatListControllerTest, TenSyncUpdatesWithinASecondRebuildTwice) {
    ChatListController &page = openPage();
    // Work left from opening the page must run before the recorder is attached, or its rebuild
    // would be counted too.
    settle();
    const auto rebuilds = recordSignal(&page, &ChatListController::rebuilt);
    // Updates arrive at 0, 90, ... 810 ms and the loop ends at 900 ms. The first rebuilds at once
    // and starts the pause; the other nine wait for its end.
    for (int i = 0; i < 10; ++i) {
        sync.joined(QStringLiteral("busy"))
            .message(QStringLiteral("bob"), QStringLiteral("message %1").arg(i));
        sync.applyTo(*client);
        settle();
        clock->advance(std::chrono::milliseconds(90));
    }
    EXPECT_EQ(rebuilds->size(), 1);
    // This brings the clock to 1000 ms, where the waiting updates share one rebuild.
    clock->advance(std::chrono::milliseconds(100));
    EXPECT_EQ(rebuilds->size(), 2);
    // The last message is in the list.
    EXPECT_EQ(rowOf(page, roomId("busy"))->preview, QStringLiteral("message 9"));
    // With nothing new waiting, the end of the second pause must not cause another rebuild.
    clock->advance(std::chrono::seconds(5));
    EXPECT_EQ(rebuilds->size(), 2);
}

TEST_F(ChatListControllerTest, AMessageInOneRoomOfManyMovesAndRedrawsOnlyItsRow) {
    for (int i = 0; i < 30; ++i) {
        sync.joined(QStringLiteral("room%1").arg(i))
            .name(QStringLiteral("Room %1").arg(i))
            .message(QStringLiteral("bob"), QStringLiteral("hello %1").arg(i));
    }
    sync.applyTo(*client);
    ChatListController &page = openPage();
    ChatListModel &model = page.model();
    // Finds a room's row through its key, counting the rows above the chats too; -1 means the room
    // is not listed.
    const auto rowOfRoom = [&](const QString &localpart) {
        return int(rowKeys(page).indexOf(QStringLiteral("chat_list_item_") + roomId(localpart)));
    };
    ASSERT_TRUE(eventually([&] { return rowOfRoom(QStringLiteral("room29")) >= 0; }));
    // Lets the pause after the first build run out, so the next sync can rebuild without a further
    // clock advance.
    clock->advance(ChatListController::rebuildPause);
    // The newest room heads the chats (after the rows above them).
    const int top = rowOfRoom(QStringLiteral("room29"));
    ASSERT_GE(top, 0);

    int resets = 0;
    int structural = 0;
    QList<QPair<int, int>> moves;
    QStringList redrawn;
    QObject::connect(&model, &QAbstractItemModel::modelReset, &model, [&] { ++resets; });
    QObject::connect(&model, &QAbstractItemModel::rowsInserted, &model, [&] { ++structural; });
    QObject::connect(&model, &QAbstractItemModel::rowsRemoved, &model, [&] { ++structural; });
    // Qt reports the destination as the row before which the moved one is inserted. For a move
    // upwards this equals the final index, so the pair can be compared with the old and new
    // positions directly.
    QObject::connect(&model, &QAbstractItemModel::rowsMoved, &model,
                     [&](const QModelIndex &, int start, int, const QModelIndex &, int row) {
                         moves.append({start, row});
                     });
    // Rows are recorded by room id, since a room's index changes when it moves. The id is looked
    // up while the signal is handled, when the index still fits the model.
    QObject::connect(&model, &QAbstractItemModel::dataChanged, &model,
                     [&](const QModelIndex &topLeft, const QModelIndex &bottomRight) {
                         for (int i = topLeft.row(); i <= bottomRight.row(); ++i) {
                             redrawn.append(model.rows().at(i).roomId);
                         }
                     });

    // A room down the list gets a message: it rises to the top, the others stay as drawn.
    const int before =
        int(rowKeys(page).indexOf(QStringLiteral("chat_list_item_") + roomId("room10")));
    ASSERT_GT(before, 0);
    sync.joined(QStringLiteral("room10")).message(QStringLiteral("bob"), QStringLiteral("news"));
    sync.applyTo(*client);
    ASSERT_TRUE(eventually([&] { return model.rows().at(top).preview == QStringLiteral("news"); }));
    EXPECT_EQ(rowOfRoom(QStringLiteral("room10")), top);
    EXPECT_EQ(model.rows().at(top).preview, QStringLiteral("news"));
    // Exactly one move is expected. A reset or a remove and insert pair would show the same list,
    // but would count in the other recorders.
    EXPECT_EQ(moves, (QList<QPair<int, int>>{{before, top}}));
    EXPECT_EQ(redrawn, QStringList{roomId("room10")});
    EXPECT_EQ(resets + structural, 0);

    // The room at the top gets another: only its row is drawn again.
    clock->advance(ChatListController::rebuildPause);
    // Only the moves and redraws start afresh; the reset and insert or remove counts run on, so
    // the last check covers both halves of the test.
    moves.clear();
    redrawn.clear();
    sync.joined(QStringLiteral("room10")).message(QStringLiteral("bob"), QStringLiteral("more"));
    sync.applyTo(*client);
    ASSERT_TRUE(eventually([&] { return model.rows().at(top).preview == QStringLiteral("more"); }));
    EXPECT_TRUE(moves.isEmpty());
    EXPECT_EQ(redrawn, QStringList{roomId("room10")});
    EXPECT_EQ(resets + structural, 0);
}

TEST_F(ChatListControllerTest, ManyChangedRoomsAreRedrawnAFewAtATurnUntilAllShowTheirNews) {
    // Two full budgets and ten more rooms cannot be redrawn in fewer than three rebuilds. With a
    // budget of 20, say, there would be 50 rooms, shown as 20, 40 and then 50.
    const int count = ChatListController::freshRowsPerRebuild * 2 + 10;
    for (int i = 0; i < count; ++i) {
        sync.joined(QStringLiteral("room%1").arg(i))
            .name(QStringLiteral("Room %1").arg(i))
            .message(QStringLiteral("bob"), QStringLiteral("hello"));
    }
    sync.applyTo(*client);
    ChatListController &page = openPage();
    const auto showing = [&](const QString &text) {
        return std::count_if(page.model().rows().cbegin(), page.model().rows().cend(),
                             [&](const ChatListRow &row) { return row.preview == text; });
    };
    // The first build has no older rows to show: every room at once.
    ASSERT_TRUE(eventually([&] { return showing(QStringLiteral("hello")) == count; }));
    clock->advance(ChatListController::rebuildPause);
    // The rooms showing their news after each rebuild.
    QList<qsizetype> newsAfterRebuilds;
    // Connected only after the first build, which is not bound by the budget and would otherwise
    // add an entry.
    QObject::connect(&page, &ChatListController::rebuilt, &page,
                     [&] { newsAfterRebuilds.append(showing(QStringLiteral("news"))); });

    // Every room gets news in one update: a turn redraws a budget of them, the next turns the
    // rest, the others showing their last row meanwhile.
    for (int i = 0; i < count; ++i) {
        sync.joined(QStringLiteral("room%1").arg(i))
            .message(QStringLiteral("bob"), QStringLiteral("news"));
    }
    sync.applyTo(*client);
    ASSERT_TRUE(eventually([&] { return showing(QStringLiteral("news")) == count; }));
    // (A room's own change may redraw it alone first.)
    ASSERT_GE(newsAfterRebuilds.size(), 3);
    qsizetype before = 0;
    // The entries are running totals, so the budget is checked on the difference between
    // neighbours, starting from 0.
    for (const qsizetype news : std::as_const(newsAfterRebuilds)) {
        EXPECT_LE(news - before, ChatListController::freshRowsPerRebuild) << news;
        before = news;
    }
    EXPECT_EQ(newsAfterRebuilds.last(), count);
    EXPECT_EQ(showing(QStringLiteral("hello")), 0);
}

// Two timers meet here: the typing notice runs out on its own, and the row can drop it only when a
// rebuild is allowed.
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
    // Attached after the other room's rebuild, so the recorder sees only what the expired typing
    // causes.
    const auto rebuilds = recordSignal(&page, &ChatListController::rebuilt);
    // The clock is now 30.1 s past the typing update, so the notice has run out, but only 600 ms
    // into the pause, so the row still shows it.
    clock->advance(std::chrono::milliseconds(600));
    settle();
    EXPECT_TRUE(rebuilds->isEmpty());
    EXPECT_FALSE(rowOf(page, roomId("busy"))->typing.isEmpty());

    // One full second after the other room's update the pause ends, and the rebuild held back by
    // it removes the typing text.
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
    // The fixture keeps ownership of the client: the empty deleter stops the page from destroying
    // it when its shared pointer goes away.
    page.setClient(std::shared_ptr<Client>(client.get(), [](Client *) {}));
    ASSERT_EQ(page.model().rows().size(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(page.model().rows().at(i).kind, ChatListRow::Kind::skeleton);
        // The placeholders fade downwards: 1.0, 0.75, 0.5 and 0.25.
        EXPECT_DOUBLE_EQ(page.model().rows().at(i).opacity, (4.0 - i) / 4.0);
    }
    EXPECT_TRUE(page.syncLineVisible());
    EXPECT_EQ(page.syncLine(), QStringLiteral("Waiting for server..."));

    // Puts a status on the stream and runs the event loop a few rounds, so the page's queued
    // handling is done before the title is read.
    const auto status = [&](SyncStatus value, std::optional<double> progress) {
        client->onSyncStatus.add(SyncStatusUpdate{value, std::nullopt, progress});
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
        }
    };
    status(SyncStatus::waitingForResponse, std::nullopt);
    EXPECT_EQ(page.title(), QStringLiteral("Waiting for server..."));
    status(SyncStatus::processing, 0.42);
    // The fraction appears in the title as a percentage, 0.42 as 42%, while `syncProgress` keeps
    // the fraction itself.
    EXPECT_EQ(page.title(), QStringLiteral(" Synchronizing… (42%)"));
    EXPECT_DOUBLE_EQ(page.syncProgress(), 0.42);
    status(SyncStatus::cleaningUp, std::nullopt);
    EXPECT_EQ(page.title(), QStringLiteral("Synchronizing… Please wait."));
}

// The rooms are listed once the server's first answer is applied to them, before it is
// stored; the client's own updates (history, a failed send) list nothing yet.
TEST_F(UnsyncedChatListTest, TheFirstAnswerListsItsRoomsBeforeItIsStored) {
    ChatListController page{ChatListEnvironment{}};
    page.setClient(std::shared_ptr<Client>(client.get(), [](Client *) {}));
    const QString roomId = QStringLiteral("!first:localhost");
    // The room is put into the client's list by hand, because adding to `onSync` only announces an
    // update.
    client->rooms.append(std::make_shared<Room>(client.get(), roomId));
    const auto listed = [&] {
        for (const ChatListRow &row : page.model().rows()) {
            if (row.kind == ChatListRow::Kind::chat && row.roomId == roomId) {
                return true;
            }
        }
        return false;
    };
    // Builds an update that names the room as joined. The two uses differ only in the batch token,
    // so that alone decides whether the room gets listed.
    const auto updateOf = [&](const QString &nextBatch) {
        SyncUpdate update;
        update.nextBatch = nextBatch;
        RoomsUpdate rooms;
        rooms.join = QMap<QString, JoinedRoomUpdate>{{roomId, JoinedRoomUpdate()}};
        update.rooms = rooms;
        return update;
    };
    int rebuilt = 0;
    QObject::connect(&page, &ChatListController::rebuilt, &page, [&] { ++rebuilt; });

    client->onSync.add(updateOf(QString()));
    // Waits for a rebuild first; without it the next check could pass merely because the page had
    // not handled anything yet.
    ASSERT_TRUE(processEventsUntil([&] { return rebuilt > 0; }));
    EXPECT_FALSE(listed());
    EXPECT_EQ(page.model().rows().first().kind, ChatListRow::Kind::skeleton);

    client->onSync.add(updateOf(QStringLiteral("s1")));
    EXPECT_TRUE(processEventsUntil(listed));
    // Still no stored token, so the rooms were listed on the strength of the update's own token.
    EXPECT_FALSE(client->prevBatch().has_value());
    EXPECT_NE(page.model().rows().first().kind, ChatListRow::Kind::skeleton);
}

} // namespace
} // namespace zv::testing
