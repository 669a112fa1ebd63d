#include "pages/chat/chat_page_controller.h"
#include "pages/chat_list/chat_list_fixture.h"
#include "support/language_scope.h"

#include <QJsonObject>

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

// A group opened as soon as it was made, or renamed while open, shows its name at once.
TEST_F(ChatListNamesTest, AnOpenChatTakesTheNameAndPictureThatArriveLater) {
    const LanguageScope language(Language::english);
    const QString alice = QStringLiteral("@alice:localhost");
    const QString roomId = homeserver.createRoom(alice, {}, QStringLiteral("Team"));
    ChatListController &list = openPage();
    ASSERT_TRUE(eventually([&] {
        return rowOf(list, roomId) && rowOf(list, roomId)->name == QStringLiteral("Team");
    }));
    ChatPageEnvironment environment;
    environment.client = sharedClient();
    environment.store = store.get();
    environment.clock = clock;
    ChatPageController chat(environment, roomId, QString());
    await(chat.waitUntilLoaded());
    ASSERT_EQ(chat.roomName(), QStringLiteral("Team"));
    // What a view bound to the page reads when the page announces a change.
    QString shownName;
    QString shownPicture;
    QObject::connect(&chat, &ChatPageController::roomChanged, &chat, [&] {
        shownName = chat.roomName();
        shownPicture = chat.roomAvatarUrl();
    });

    homeserver.appendEvent(roomId, alice, QStringLiteral("m.room.name"),
                           QJsonObject{{QStringLiteral("name"), QStringLiteral("Launch crew")}},
                           QString());
    homeserver.appendEvent(
        roomId, alice, QStringLiteral("m.room.avatar"),
        QJsonObject{{QStringLiteral("url"), QStringLiteral("mxc://localhost/crew")}}, QString());
    EXPECT_TRUE(eventually([&] {
        return shownName == QStringLiteral("Launch crew") &&
               shownPicture == QStringLiteral("mxc://localhost/crew");
    })) << shownName.toStdString()
        << " " << shownPicture.toStdString();
    chat.close();
}

} // namespace
} // namespace zv::testing
