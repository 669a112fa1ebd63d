#include "pages/chat_list/chat_list_fixture.h"
#include "services/message_search_engine.h"

#include <QUrl>

namespace zv::testing {
namespace {

using namespace std::chrono_literals;

const QString bob = QStringLiteral("@bob:localhost");

class ChatListMessageSearchTest : public ChatListFixture {
protected:
    QList<ChatListRow> rowsOfKind(ChatListController &page, ChatListRow::Kind kind) {
        QList<ChatListRow> found;
        for (const ChatListRow &row : page.model().rows()) {
            if (row.kind == kind) {
                found.append(row);
            }
        }
        return found;
    }

    int indexOfKey(ChatListController &page, const QString &key) {
        const QStringList keys = rowKeys(page);
        return int(keys.indexOf(key));
    }
};

TEST_F(ChatListMessageSearchTest, FindsMessagesOfTheListedChatsAfterTheTypingPauses) {
    sync.joined(QStringLiteral("work"))
        .create(bob)
        .name(QStringLiteral("Work"))
        .member(bob, QStringLiteral("join"), QStringLiteral("Bob"))
        .message(bob, QStringLiteral("Lunch at noon?"), 1'000'000);
    const QString early = sync.lastEventId(roomId(QStringLiteral("work")));
    sync.joined(QStringLiteral("work")).message(bob, QStringLiteral("nothing here"), 1'100'000);
    sync.joined(QStringLiteral("team"))
        .create(bob)
        .name(QStringLiteral("Team"))
        .member(bob, QStringLiteral("join"), QStringLiteral("Bob"))
        .message(bob, QStringLiteral("the lunch place is full"), 1'200'000);
    const QString late = sync.lastEventId(roomId(QStringLiteral("team")));
    sync.applyTo(*client);
    ChatListController &page = openPage();

    page.search(QStringLiteral("l"));
    page.search(QStringLiteral("lu"));
    page.search(QStringLiteral("lunch"));
    clock->advance(399ms);
    settle();
    EXPECT_TRUE(rowsOfKind(page, ChatListRow::Kind::messageResult).isEmpty())
        << "nothing is searched before the pause";
    EXPECT_TRUE(page.messageSearchBusy());
    EXPECT_GE(indexOfKey(page, QStringLiteral("messages_section_header")), 0)
        << "the section shows while its search waits";
    clock->advance(1ms);
    ASSERT_TRUE(eventually([&] {
        return !page.messageSearchBusy() &&
               rowsOfKind(page, ChatListRow::Kind::messageResult).size() == 2;
    }));
    const QList<ChatListRow> found = rowsOfKind(page, ChatListRow::Kind::messageResult);
    EXPECT_EQ(found[0].key, QStringLiteral("message_search_") + roomId(QStringLiteral("team")) +
                                QLatin1Char('_') + late)
        << "newest first";
    EXPECT_EQ(found[0].name, QStringLiteral("Team"));
    EXPECT_EQ(found[0].senderName, QStringLiteral("Bob")) << "a group names the sender";
    EXPECT_EQ(found[0].snippetBefore, QStringLiteral("the "));
    EXPECT_EQ(found[0].snippetMatch, QStringLiteral("lunch"));
    EXPECT_EQ(found[0].snippetAfter, QStringLiteral(" place is full"));
    EXPECT_EQ(found[1].eventId, early);
    EXPECT_EQ(found[1].snippetMatch, QStringLiteral("Lunch"));
    EXPECT_LT(indexOfKey(page, QStringLiteral("messages_section_header")),
              indexOfKey(page, found[0].key));
    EXPECT_TRUE(rowsOfKind(page, ChatListRow::Kind::messageResultsEnd).isEmpty())
        << "both stores reach their beginning: no \"Search more\" and something was found";

    page.activateRow(indexOfKey(page, found[0].key));
    ASSERT_FALSE(routes.isEmpty());
    EXPECT_EQ(routes.last(),
              QStringLiteral("/rooms/") +
                  QString::fromUtf8(QUrl::toPercentEncoding(roomId(QStringLiteral("team")))) +
                  QStringLiteral("?event=") + QString::fromUtf8(QUrl::toPercentEncoding(late)));

    page.cancelSearch();
    settle();
    EXPECT_TRUE(rowsOfKind(page, ChatListRow::Kind::messageResult).isEmpty());
    EXPECT_EQ(page.messageSearch().query(), QString()) << "leaving search mode resets the search";
}

TEST_F(ChatListMessageSearchTest, NothingFoundAndSearchMorePageOnAfterTheFirstForty) {
    RoomSyncBuilder &room = sync.joined(QStringLiteral("log"));
    room.create(bob).name(QStringLiteral("Log")).member(bob, QStringLiteral("join"));
    for (int i = 0; i < 45; ++i) {
        room.message(bob, QStringLiteral("build %1 done").arg(i), 1'000'000 + i);
    }
    sync.applyTo(*client);
    ChatListController &page = openPage();

    page.search(QStringLiteral("zzz"));
    clock->advance(400ms);
    ASSERT_TRUE(eventually(
        [&] { return !rowsOfKind(page, ChatListRow::Kind::messageResultsEnd).isEmpty(); }));
    const ChatListRow nothing = rowsOfKind(page, ChatListRow::Kind::messageResultsEnd).first();
    EXPECT_EQ(nothing.name, QStringLiteral("Nothing found"));
    EXPECT_FALSE(nothing.moreAvailable);

    page.search(QStringLiteral("build"));
    clock->advance(400ms);
    ASSERT_TRUE(eventually([&] {
        return rowsOfKind(page, ChatListRow::Kind::messageResult).size() == 40 &&
               !rowsOfKind(page, ChatListRow::Kind::messageResultsEnd).isEmpty();
    }));
    const ChatListRow more = rowsOfKind(page, ChatListRow::Kind::messageResultsEnd).first();
    EXPECT_TRUE(more.moreAvailable);
    EXPECT_EQ(more.subtitle, QStringLiteral("Search more"));
    EXPECT_EQ(more.name, QString());
    page.searchMoreMessages();
    ASSERT_TRUE(eventually([&] {
        return rowsOfKind(page, ChatListRow::Kind::messageResult).size() == 45 &&
               rowsOfKind(page, ChatListRow::Kind::messageResultsEnd).isEmpty();
    }));
}

} // namespace
} // namespace zv::testing
