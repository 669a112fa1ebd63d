#include "app/quick_chat_switcher_model.h"
#include "pages/chat_list/chat_list_fixture.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace zv::testing {
namespace {

// The switcher's rows over a real client's rooms: what each row draws beside the name comes
// from the same facts as the chat list's row of the chat.
class QuickChatSwitcherRowsTest : public ChatListFixture {
protected:
    // A push rule that keeps the room quiet.
    void mute(const QString &room) {
        const QString id = roomId(room);
        sync.accountData(
            QStringLiteral("m.push_rules"),
            QJsonObject{
                {QStringLiteral("global"),
                 QJsonObject{{QStringLiteral("override"),
                              QJsonArray{QJsonObject{
                                  {QStringLiteral("rule_id"), id},
                                  {QStringLiteral("default"), false},
                                  {QStringLiteral("enabled"), true},
                                  {QStringLiteral("actions"), QJsonArray()},
                                  {QStringLiteral("conditions"),
                                   QJsonArray{QJsonObject{
                                       {QStringLiteral("kind"), QStringLiteral("event_match")},
                                       {QStringLiteral("key"), QStringLiteral("room_id")},
                                       {QStringLiteral("pattern"), id}}}}}}}}}});
    }
};

TEST_F(QuickChatSwitcherRowsTest, EachRowHasThePictureMutedMarkAndUnreadBadgeOfItsChatListRow) {
    const QString bob = QStringLiteral("bob");
    mute(QStringLiteral("quiet"));
    sync.joined(QStringLiteral("quiet"))
        .name(QStringLiteral("Quiet group"))
        .member(bob, QStringLiteral("join"), QStringLiteral("Bob Ross"))
        .message(bob, QStringLiteral("psst"), 1'000)
        .unreadCounts(2);
    sync.joined(QStringLiteral("marked"))
        .name(QStringLiteral("Marked group"))
        .avatar(QStringLiteral("mxc://localhost/marked"))
        .unreadCounts(0)
        .markedUnread();
    sync.joined(QStringLiteral("unseen"))
        .name(QStringLiteral("Unseen group"))
        .member(bob, QStringLiteral("join"), QStringLiteral("Bob Ross"))
        .message(bob, QStringLiteral("news"), 2'000)
        .unreadCounts(0);
    RoomSyncBuilder &read = sync.joined(QStringLiteral("read"));
    read.name(QStringLiteral("Read group"))
        .member(bob, QStringLiteral("join"), QStringLiteral("Bob Ross"))
        .message(bob, QStringLiteral("old news"), 3'000)
        .unreadCounts(0);
    read.receipt(read.lastEventId(), sync.ownUserId(), 3'500);
    sync.joined(QStringLiteral("partner"))
        .member(bob, QStringLiteral("join"), QStringLiteral("Bob Ross"),
                QStringLiteral("mxc://localhost/bob"))
        .message(bob, QStringLiteral("hello"), 4'000)
        .unreadCounts(3);
    sync.direct(bob, QStringLiteral("partner"));
    sync.joined(QStringLiteral("saved"))
        .name(QStringLiteral("Notes"))
        .message(sync.ownUserId(), QStringLiteral("a note"), 5'000)
        .tag(QStringLiteral("com.zavivari.saved_messages"));
    sync.applyTo(*client);

    ChatListController &page = openPage();
    ASSERT_TRUE(processEventsUntil([&] { return rowOf(page, roomId(QStringLiteral("saved"))); }));
    QuickChatSwitcherModel model(quickChatSwitcherEntries(sharedClient()), client->clientName(),
                                 std::nullopt);

    struct Case {
        const char *room;
        const char *name;
        const char *avatarUrl;
        bool savedMessages;
        bool muted;
        int count;
        bool dot;
    };
    const Case cases[] = {
        {"quiet", "Quiet group", "", false, true, 2, false},
        {"marked", "Marked group", "mxc://localhost/marked", false, false, 0, true},
        // The last event is someone else's and no receipt of the user's covers it.
        {"unseen", "Unseen group", "", false, false, 0, true},
        {"read", "Read group", "", false, false, 0, false},
        // A direct chat: the partner's name and picture.
        {"partner", "Bob Ross", "mxc://localhost/bob", false, false, 3, false},
        {"saved", "Saved Messages", "", true, false, 0, false},
    };
    ASSERT_EQ(model.count(), int(std::size(cases)));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.room);
        const QString id = roomId(QString::fromLatin1(c.room));
        int row = -1;
        for (int i = 0; i < model.count(); ++i) {
            if (model.entryAt(i).roomId == id) {
                row = i;
            }
        }
        ASSERT_GE(row, 0);
        const QModelIndex index = model.index(row);
        const auto role = [&](QuickChatSwitcherModel::Role r) { return model.data(index, r); };
        EXPECT_EQ(role(QuickChatSwitcherModel::NameRole).toString(), QString::fromUtf8(c.name));
        EXPECT_EQ(role(QuickChatSwitcherModel::AvatarUrlRole).toString(),
                  QString::fromLatin1(c.avatarUrl));
        EXPECT_EQ(role(QuickChatSwitcherModel::SavedMessagesRole).toBool(), c.savedMessages);
        EXPECT_EQ(role(QuickChatSwitcherModel::MutedRole).toBool(), c.muted);
        EXPECT_EQ(role(QuickChatSwitcherModel::UnreadCountRole).toInt(), c.count);
        EXPECT_EQ(role(QuickChatSwitcherModel::UnreadDotRole).toBool(), c.dot);
        // The chat list's row of the chat shows the same.
        const ChatListRow *listRow = rowOf(page, id);
        ASSERT_TRUE(listRow);
        EXPECT_EQ(listRow->name, QString::fromUtf8(c.name));
        EXPECT_EQ(listRow->avatarUrl, QString::fromLatin1(c.avatarUrl));
        EXPECT_EQ(listRow->muted, c.muted);
        EXPECT_EQ(listRow->unreadCount, c.count);
        EXPECT_EQ(listRow->unreadMark, c.dot);
    }
}

} // namespace
} // namespace zv::testing
