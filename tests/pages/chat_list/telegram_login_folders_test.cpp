/*
 * Builds Telegram login folders from a synced client state and checks which spaces become folders,
 * how each is labelled and which rooms it holds. The fixture's helper only describes a bridged
 * space in the shared sync builder. The client sees nothing until the builder is applied, so every
 * space has to be described before that. The folders are then built from the client's rooms and
 * the bridge logins, and looked up by id, which is the room id of the space.
 */
#include "pages/chat_list/chat_list_fixture.h"
#include "pages/chat_list/telegram_login_folders.h"

namespace zv::testing {
namespace {

const QString bot = QStringLiteral("@telegrambot:localhost");
const QString alice = QStringLiteral("@alice:localhost");

class TelegramLoginFoldersTest : public ChatListFixture {
protected:
    // A bridged Telegram space with its name, topic and children (a child without "via" is
    // one the bridge dropped).
    void space(const QString &localpart, const QString &name, const QString &topic,
               const QStringList &children, const QStringList &dropped = {}) {
        // Kept as a reference because the name, topic and children below are added to this same
        // room only when given.
        RoomSyncBuilder &room =
            sync.joined(localpart)
                .create(bot, QStringLiteral("m.space"))
                .member(alice, QStringLiteral("join"))
                .state(QStringLiteral("m.bridge"), QStringLiteral("tg"),
                       QJsonObject{{"protocol", QJsonObject{{"id", "telegram"}}}});
        if (!name.isEmpty()) {
            room.name(name);
        }
        if (!topic.isEmpty()) {
            room.topic(topic);
        }
        for (const QString &child : children) {
            room.state(QStringLiteral("m.space.child"), child,
                       QJsonObject{{"via", QJsonArray{"localhost"}}});
        }
        // The child's key stays in the room state with empty content, so counting the state keys
        // alone would wrongly include the room.
        for (const QString &child : dropped) {
            room.state(QStringLiteral("m.space.child"), child, QJsonObject());
        }
    }
};

TEST_F(TelegramLoginFoldersTest, SpacesAreNamedByTheirLoginElseByTheAccountInTheirName) {
    space(QStringLiteral("a_space"), QStringLiteral("Telegram ( Ann )"), {},
          {QStringLiteral("!c1:localhost"), QStringLiteral("!c2:localhost")},
          {QStringLiteral("!gone:localhost")});
    // Empty parentheses name no account and no login points to this space, so it must not become a
    // folder.
    space(QStringLiteral("c_space"), QStringLiteral("Telegram ()"), {}, {});
    space(QStringLiteral("d_space"), QStringLiteral("Anything"), {}, {});
    sync.applyTo(*client);

    TelegramBridgeLogin login;
    login.id = QStringLiteral("tg-9");
    // The login finds its space by room id. "Anything" holds no account name, so the label can
    // only come from the login.
    login.spaceRoom = roomId(QStringLiteral("d_space"));
    const QList<TelegramLoginFolder> folders = buildTelegramLoginFolders(client->rooms, {login});
    QMap<QString, TelegramLoginFolder> byId;
    for (const TelegramLoginFolder &folder : folders) {
        byId.insert(folder.id, folder);
    }
    QStringList labels;
    for (const TelegramLoginFolder &folder : folders) {
        labels.append(folder.label);
    }
    ASSERT_EQ(folders.size(), 2) << "a space without name, topic or login is no folder: "
                                 << labels.join(QLatin1Char(',')).toStdString();
    EXPECT_TRUE(std::is_sorted(folders.cbegin(), folders.cend(),
                               [](const auto &a, const auto &b) { return a.id < b.id; }));
    // value() gives a default folder for a missing id, so a lost folder shows up as a wrong label
    // here, not as a crash.
    const TelegramLoginFolder ann = byId.value(roomId(QStringLiteral("a_space")));
    EXPECT_EQ(ann.label, "Ann");
    EXPECT_EQ(ann.roomIds, (QSet<QString>{"!c1:localhost", "!c2:localhost"}));
    // A login without profile name, username or name is named by its id.
    EXPECT_EQ(byId.value(roomId(QStringLiteral("d_space"))).label, "tg-9");
    EXPECT_FALSE(byId.contains(roomId(QStringLiteral("c_space"))));
}

} // namespace
} // namespace zv::testing
