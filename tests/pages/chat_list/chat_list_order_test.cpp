#include "pages/chat_list/chat_list_fixture.h"

#include <cmath>
#include <limits>

namespace zv::testing {
namespace {

class ChatListOrderTest : public ChatListFixture {
protected:
    // The account of the list rules: every kind of room the list treats apart.
    void buildAccount() {
        const QString bob = QStringLiteral("bob");
        sync.joined(QStringLiteral("developers"))
            .canonicalAlias(QStringLiteral("#developers:localhost"))
            .name(QStringLiteral("Developers"))
            .message(bob, QStringLiteral("build is green"))
            .tag(roomTag::archived);
        const std::pair<const char *, std::optional<double>> favourites[] = {
            {"fa", 0.2},
            {"fb", 0.1},
            {"fc", std::nullopt},
            {"fd", 1.5},
            {"fe", std::numeric_limits<double>::quiet_NaN()}};
        for (const auto &[name, order] : favourites) {
            sync.joined(QString::fromLatin1(name))
                .name(QStringLiteral("Favourite ") + QString::fromLatin1(name))
                .message(bob, QStringLiteral("pinned"))
                .tag(QStringLiteral("m.favourite"), order);
        }
        sync.joined(QStringLiteral("saved"))
            .name(QStringLiteral("Notes"))
            .message(QStringLiteral("alice"), QStringLiteral("remember"))
            .tag(QStringLiteral("com.zavivari.saved_messages"));
        sync.joined(QStringLiteral("news"))
            .canonicalAlias(QStringLiteral("#announcements:localhost"))
            .name(QStringLiteral("Announcements"))
            .message(bob, QStringLiteral("holiday"));
        sync.joined(QStringLiteral("tg"))
            .create(QStringLiteral("@telegrambot:localhost"))
            .name(QStringLiteral("Telegram friend"))
            .message(QStringLiteral("@telegram_42:localhost"), QStringLiteral("privet"));
        sync.invited(QStringLiteral("colleague"), QStringLiteral("@bob:localhost"))
            .name(QStringLiteral("Team lunch"));
        sync.invited(QStringLiteral("external"), QStringLiteral("@eve:partner.example"))
            .name(QStringLiteral("Partner project"));
        sync.joined(QStringLiteral("emptydm"))
            .member(QStringLiteral("alice"))
            .member(QStringLiteral("carol"));
        sync.direct(QStringLiteral("carol"), QStringLiteral("emptydm"));
        sync.joined(QStringLiteral("oldgroup"))
            .name(QStringLiteral("Old group"))
            .message(bob, QStringLiteral("bye"))
            .tag(roomTag::archived);
        sync.joined(QStringLiteral("plain"))
            .name(QStringLiteral("Plain group"))
            .message(bob, QStringLiteral("newest of all"));
        sync.applyTo(*client);
    }
};

TEST_F(ChatListOrderTest, AllChatsListsTheRoomsInTheListOrderAndTheArchiveOnlyTheArchivedGroup) {
    buildAccount();
    ChatListController &page = openPage();

    QStringList listed;
    const QList<ChatListRoomFacts> facts = chatListFactsOf(*client);
    for (const ChatListRoomFacts *room : visibleChats(page.folderState(), facts)) {
        listed.append(room->id);
    }
    // The colleague's invitation is listed while its join runs (and here, where the server
    // does not know the room, after it failed), so that it can be accepted or declined.
    const QStringList expected{roomId("developers"), roomId("fb"),   roomId("fa"),
                               roomId("fc"),         roomId("fd"),   roomId("fe"),
                               roomId("saved"),      roomId("news"), roomId("external"),
                               roomId("colleague"),  roomId("plain")};
    EXPECT_EQ(listed, expected);

    // The body: developers first, then the archived-chats row, then the others; the Saved
    // Messages room exists, so no stand-in row.
    QStringList keys{QStringLiteral("chat_list_item_") + roomId("developers"),
                     QStringLiteral("archived_chats_row")};
    for (qsizetype i = 1; i < expected.size(); ++i) {
        keys.append(QStringLiteral("chat_list_item_") + expected.at(i));
    }
    EXPECT_EQ(rowKeys(page), keys);
    const ChatListRow &archivedRow = page.model().rows().at(1);
    EXPECT_EQ(archivedRow.name, QStringLiteral("Archived chats"));
    EXPECT_EQ(archivedRow.subtitle, QStringLiteral("Old group"));
    EXPECT_EQ(rowOf(page, roomId("saved"))->name, QStringLiteral("Saved Messages"));
    EXPECT_TRUE(rowOf(page, roomId("developers"))->pinnedMark);

    page.openArchive();
    EXPECT_EQ(page.title(), QStringLiteral("Archived chats"));
    EXPECT_EQ(rowKeys(page), QStringList{QStringLiteral("chat_list_item_") + roomId("oldgroup")});
}

TEST_F(ChatListOrderTest, FoldersAdmitTheirRoomsAndTheTelegramChatOnlyItsOwn) {
    buildAccount();
    sync.joined(QStringLiteral("dm"))
        .member(QStringLiteral("carol"))
        .message(QStringLiteral("carol"), QStringLiteral("hi"))
        .unreadCounts(2);
    sync.direct(QStringLiteral("carol"), QStringLiteral("dm"));
    sync.applyTo(*client);
    ChatListController &page = openPage();

    const auto listed = [&] {
        QStringList ids;
        for (const ChatListRow &row : page.model().rows()) {
            if (row.kind == ChatListRow::Kind::chat) {
                ids.append(row.roomId);
            }
        }
        return ids;
    };
    // The folder bar: All chats, Telegram (an account with a bridged chat), Direct, Groups;
    // badges count the unread chats each folder lists.
    QStringList entries;
    for (const ChatListFolder &entry : page.folders()) {
        entries.append(entry.label + QLatin1Char('=') + QString::number(entry.unread));
    }
    EXPECT_EQ(entries, (QStringList{QStringLiteral("All chats=3"), QStringLiteral("Telegram=0"),
                                    QStringLiteral("Direct=1"), QStringLiteral("Groups=2")}))
        << entries.join(QStringLiteral(", ")).toStdString();
    page.setActiveFilter(ActiveFilter::messages);
    EXPECT_EQ(listed(), QStringList{roomId("dm")});
    page.setActiveFilter(ActiveFilter::bridge, {}, &telegramLinkedSystem());
    EXPECT_EQ(listed(), QStringList{roomId("tg")});
    page.setActiveFilter(ActiveFilter::groups);
    EXPECT_FALSE(listed().contains(roomId("saved")));
    EXPECT_FALSE(listed().contains(roomId("tg")));
    EXPECT_FALSE(listed().contains(roomId("dm")));
    EXPECT_TRUE(listed().contains(roomId("plain")));

    // Searching inside Groups finds the direct chat by name, never the saved messages.
    page.search(QStringLiteral("carol"));
    EXPECT_EQ(listed(), QStringList{roomId("dm")});
    page.search(QStringLiteral("notes"));
    EXPECT_TRUE(listed().isEmpty());
    page.search(QStringLiteral("   "));
    EXPECT_FALSE(page.searchActive());

    // A tap on a joined chat opens its route.
    page.openChat(roomId("plain"));
    EXPECT_EQ(routes, QStringList{QStringLiteral("/rooms/") + roomId("plain")});
}

} // namespace
} // namespace zv::testing
