#include "company/telegram/telegram_bridge_status.h"
#include "support/signed_in_client_fixture.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace zv {
namespace {

class TelegramUnreadCountTest : public testing::SignedInClientFixture {
protected:
    ClientOptions clientOptions() override {
        ClientOptions options = SignedInClientFixture::clientOptions();
        options.importantStateEvents = {QStringLiteral("m.bridge")};
        return options;
    }
    // A joined Telegram chat with that many notifications and the room tags given.
    void telegramChat(const QString &roomId, int notifications, const QStringList &tags = {},
                      bool space = false) {
        const QString me = ownUserId();
        const QString bot = QStringLiteral("@telegrambot:localhost");
        QJsonArray state{
            testing::roomEventJson(QStringLiteral("m.room.member"), QStringLiteral("$m") + roomId,
                                   me, 1, testing::memberContent(QStringLiteral("join")), me),
            testing::roomEventJson(
                QStringLiteral("m.bridge"), QStringLiteral("$b") + roomId, bot, 1,
                QJsonObject{{QStringLiteral("protocol"),
                             QJsonObject{{QStringLiteral("id"), QStringLiteral("telegram")}}}},
                roomId)};
        if (space) {
            state.append(testing::roomEventJson(
                QStringLiteral("m.room.create"), QStringLiteral("$c") + roomId, bot, 1,
                QJsonObject{{QStringLiteral("type"), QStringLiteral("m.space")}}, QString()));
        }
        QJsonObject tagContent;
        for (const QString &tag : tags) {
            tagContent.insert(tag, QJsonObject());
        }
        applyJoined(
            roomId,
            QJsonObject{{QStringLiteral("state"), testing::eventList(state)},
                        {QStringLiteral("unread_notifications"),
                         QJsonObject{{QStringLiteral("notification_count"), notifications}}},
                        {QStringLiteral("account_data"),
                         testing::eventList(QJsonArray{testing::basicEventJson(
                             QStringLiteral("m.tag"),
                             QJsonObject{{QStringLiteral("tags"), tagContent}})})}});
    }
};

TEST_F(TelegramUnreadCountTest, FolderOrTheOnlyLoginCountsUnreadTelegramChats) {
    telegramChat(QStringLiteral("!a:localhost"), 2);
    telegramChat(QStringLiteral("!b:localhost"), 1);
    telegramChat(QStringLiteral("!read:localhost"), 0);
    telegramChat(QStringLiteral("!archived:localhost"), 3,
                 {QStringLiteral("com.zavivari.archived")});
    telegramChat(QStringLiteral("!saved:localhost"), 3,
                 {QStringLiteral("com.zavivari.saved_messages")});
    telegramChat(QStringLiteral("!space:localhost"), 3, {}, true);
    const QList<std::shared_ptr<Room>> &rooms = client->rooms;

    // One login without a folder: every unread Telegram chat.
    EXPECT_EQ(telegramLoginUnreadCount(std::nullopt, 1, rooms), 2);
    // Two logins, and this one without a folder: none.
    EXPECT_EQ(telegramLoginUnreadCount(std::nullopt, 2, rooms), 0);
    // With its folder, only the chats in it.
    const QSet<QString> folder{QStringLiteral("!b:localhost"),
                               QStringLiteral("!archived:localhost"),
                               QStringLiteral("!space:localhost")};
    EXPECT_EQ(telegramLoginUnreadCount(folder, 2, rooms), 1);
}

} // namespace
} // namespace zv
