#include "api/matrix_names.h"
#include "pages/chat_list/chat_folder_editor.h"
#include "pages/chat_list/chat_list_fixture.h"
#include "services/app_setting.h"
#include "support/open_dialog_host.h"

#include <QSignalSpy>

namespace zv::testing {
namespace {

const QString work = QStringLiteral("u.Work");

// The tag folder editor against the fake homeserver and the app's settings store.
class ChatFolderEditorTest : public ChatListFixture {
protected:
    void SetUp() override {
        ChatListFixture::SetUp();
        homeserver.addUser(bob, QStringLiteral("pw"), QStringLiteral("Bob"));
    }

    std::shared_ptr<Room> group(const QString &name) {
        const QString id = homeserver.createRoom(bob, {alice}, name);
        homeserver.sendTextMessage(id, bob, QStringLiteral("hello ") + name);
        std::shared_ptr<Room> room;
        EXPECT_TRUE(eventually([&] {
            room = client->getRoomById(id);
            return room && room->lastEvent();
        }));
        return room;
    }

    void tag(const std::shared_ptr<Room> &room, const QString &name, QJsonObject content = {}) {
        await(client->setRoomTag(alice, room->id(), name, content));
        EXPECT_TRUE(eventually([&] { return room->tags().contains(name); }));
    }

    QJsonObject serverTags(const std::shared_ptr<Room> &room) const {
        return homeserver.roomTags(alice, room->id());
    }

    // The tag requests in the order the server got them: "PUT u.Projects !room".
    QStringList tagRequests() const {
        QStringList seen;
        for (const RecordedRequest &request : homeserver.server().requests()) {
            const int at = int(request.decodedPath.indexOf(QStringLiteral("/tags/u.")));
            if (at >= 0) {
                seen.append(QString::fromLatin1(request.method) + QLatin1Char(' ') +
                            request.decodedPath.mid(at + 6));
            }
        }
        return seen;
    }

    const QString alice = QStringLiteral("@alice:localhost");
    const QString bob = QStringLiteral("@bob:localhost");
};

TEST_F(ChatFolderEditorTest, RenamingMovesEveryChatWithItsOrderAndTheFilterFollows) {
    ChatListController &page = openPage();
    const std::shared_ptr<Room> a = group(QStringLiteral("Alpha"));
    const std::shared_ptr<Room> b = group(QStringLiteral("Beta"));
    const std::shared_ptr<Room> c = group(QStringLiteral("Gamma"));
    const std::shared_ptr<Room> archived = group(QStringLiteral("Old"));
    tag(a, work, {{QStringLiteral("order"), 0.5}});
    tag(b, work);
    tag(c, QStringLiteral("u.Other"));
    tag(archived, work, {{QStringLiteral("order"), 0.25}});
    tag(archived, roomTag::archived);
    ASSERT_TRUE(eventually([&] {
        page.rebuild();
        for (int i = 0; i < page.folders().size(); ++i) {
            if (page.folders().at(i).tag == work) {
                page.selectFolder(i);
                return page.activeTag() == work;
            }
        }
        return false;
    }));
    ASSERT_TRUE(eventually(
        [&] { return getSetting<QString>(AppSetting::chatFilter, store.get()) == work; }));

    homeserver.server().clearRequests();
    std::unique_ptr<ChatFolderEditor> editor(page.createFolderEditor(work, nullptr));
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->name(), "Work");
    // The folder's chats first; the archived chat is not offered.
    QStringList offered;
    for (const QVariant &row : editor->rows()) {
        offered.append(row.toMap().value("name").toString());
    }
    EXPECT_EQ(QSet<QString>(offered.cbegin(), offered.cbegin() + 2),
              (QSet<QString>{"Alpha", "Beta"}));
    EXPECT_TRUE(offered.contains("Gamma"));
    EXPECT_FALSE(offered.contains("Old"));
    const QStringList selected = editor->selectedIds();
    EXPECT_EQ(QSet<QString>(selected.cbegin(), selected.cend()), (QSet<QString>{a->id(), b->id()}));
    editor->setQuery(QStringLiteral(" zzz "));
    EXPECT_TRUE(editor->nothingFound());
    editor->setQuery(QString());

    QSignalSpy finished(editor.get(), &ChatFolderEditor::finished);
    struct Refused {
        const char *name;
        const char *error;
    };
    for (const Refused &r : {Refused{"   ", "Enter a folder name"},
                             Refused{" Other ", "There is already a folder with this name"}}) {
        SCOPED_TRACE(r.name);
        editor->setName(QString::fromUtf8(r.name));
        await(editor->saveTask());
        EXPECT_EQ(editor->nameError(), QString::fromUtf8(r.error));
    }
    EXPECT_TRUE(tagRequests().isEmpty()) << "nothing is sent for a refused name";
    EXPECT_TRUE(finished.isEmpty());

    editor->setName(QStringLiteral(" Projects "));
    await(editor->saveTask());
    EXPECT_TRUE(editor->nameError().isEmpty());
    ASSERT_EQ(finished.size(), 1);
    EXPECT_EQ(finished[0][0].toString(), "u.Projects");
    // Every carrier gets the new tag with its old order before the old tag goes.
    EXPECT_EQ(serverTags(a).value("u.Projects").toObject(), (QJsonObject{{"order", 0.5}}));
    EXPECT_EQ(serverTags(b).value("u.Projects").toObject(), QJsonObject());
    EXPECT_EQ(serverTags(archived).value("u.Projects").toObject(), (QJsonObject{{"order", 0.25}}));
    for (const auto &room : {a, b, archived}) {
        EXPECT_FALSE(serverTags(room).contains(work));
    }
    EXPECT_FALSE(serverTags(c).contains("u.Projects"));
    const QStringList requests = tagRequests();
    ASSERT_EQ(requests.size(), 6);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(requests[i].startsWith("PUT u.Projects")) << requests[i].toStdString();
        EXPECT_TRUE(requests[i + 3].startsWith("DELETE u.Work")) << requests[i + 3].toStdString();
    }
    EXPECT_EQ(page.activeTag(), "u.Projects");
    EXPECT_TRUE(eventually(
        [&] { return getSetting<QString>(AppSetting::chatFilter, store.get()) == "u.Projects"; }));

    // Other letter case only: allowed, and the chats move again.
    ASSERT_TRUE(
        eventually([&] { return a->tags().contains("u.Projects") && !a->tags().contains(work); }));
    std::unique_ptr<ChatFolderEditor> again(page.createFolderEditor("u.Projects", nullptr));
    again->setName(QStringLiteral("projects"));
    await(again->saveTask());
    EXPECT_TRUE(again->nameError().isEmpty());
    EXPECT_TRUE(serverTags(a).contains("u.projects"));
    EXPECT_FALSE(serverTags(a).contains("u.Projects"));
}

// Only the joined chats the list shows are offered, those in the folder first, each part in
// the client's order: spaces, the bridge's Telegram spaces, invitations and Saved Messages
// never, whatever their tags.
TEST_F(ChatFolderEditorTest, OffersTheJoinedChatsOfTheListThoseInTheFolderFirst) {
    ChatListController &page = openPage();
    const QString bot = QStringLiteral("@telegrambot:localhost");
    for (const char *chat : {"alpha", "beta", "gamma"}) {
        sync.joined(QString::fromLatin1(chat))
            .name(QString::fromLatin1(chat))
            .message(bob, QStringLiteral("hello"))
            .tag(QStringLiteral("u.All"));
    }
    sync.joined(QStringLiteral("beta")).tag(work);
    sync.joined(QStringLiteral("space"))
        .create(bob, QStringLiteral("m.space"))
        .name(QStringLiteral("space"))
        .tag(work)
        .tag(QStringLiteral("u.All"));
    sync.joined(QStringLiteral("telegram"))
        .create(bot, QStringLiteral("m.space"))
        .name(QStringLiteral("telegram"))
        .state(QStringLiteral("m.bridge"), QStringLiteral("tg"),
               QJsonObject{{"protocol", QJsonObject{{"id", "telegram"}}}})
        .tag(work)
        .tag(QStringLiteral("u.All"));
    sync.joined(QStringLiteral("saved"))
        .name(QStringLiteral("saved"))
        .message(sync.ownUserId(), QStringLiteral("note"))
        .tag(roomTag::savedMessages)
        .tag(work)
        .tag(QStringLiteral("u.All"));
    sync.invited(QStringLiteral("invited"), bob);
    sync.applyTo(*client);
    // The client's order of the three chats.
    QStringList order;
    for (const std::shared_ptr<Room> &room : client->rooms) {
        for (const char *chat : {"alpha", "beta", "gamma"}) {
            if (room->id() == sync.roomIdFor(QString::fromLatin1(chat))) {
                order.append(QString::fromLatin1(chat));
            }
        }
    }
    ASSERT_EQ(order.size(), 3);
    QStringList others = order;
    others.removeAll(QStringLiteral("beta"));

    struct Case {
        const char *name;
        QString tag;
        QStringList offered;
        QStringList selected;
    };
    const Case cases[] = {
        {"a folder of one chat", work, QStringList{QStringLiteral("beta")} + others, {"beta"}},
        {"a folder no chat is in", QStringLiteral("u.Empty"), order, {}},
        {"a folder every chat is in", QStringLiteral("u.All"), order, order},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<ChatFolderEditor> editor(page.createFolderEditor(c.tag, nullptr));
        ASSERT_TRUE(editor);
        QStringList offered;
        QStringList ticked;
        for (const QVariant &row : editor->rows()) {
            const QVariantMap map = row.toMap();
            offered.append(map.value("name").toString());
            if (map.value("selected").toBool()) {
                ticked.append(map.value("name").toString());
            }
        }
        EXPECT_EQ(offered, c.offered);
        EXPECT_EQ(ticked, c.selected);
        QStringList selectedNames;
        for (const QString &id : editor->selectedIds()) {
            selectedNames.append(client->getRoomById(id)->displayName());
        }
        EXPECT_EQ(selectedNames, c.selected);
    }
}

TEST_F(ChatFolderEditorTest, UntickingAChatTakesItOutAndAFailedRequestKeepsTheEditorOpen) {
    OpenDialogHost dialogs;
    ChatListController &page =
        openPage(true, [&](ChatListEnvironment &environment) { environment.dialogs = &dialogs; });
    const std::shared_ptr<Room> a = group(QStringLiteral("Alpha"));
    const std::shared_ptr<Room> b = group(QStringLiteral("Beta"));
    tag(a, work);
    std::unique_ptr<ChatFolderEditor> editor(page.createFolderEditor(work, nullptr));
    editor->toggle(a->id());
    editor->toggle(b->id());
    QSignalSpy finished(editor.get(), &ChatFolderEditor::finished);
    homeserver.server().enqueue("PUT",
                                QStringLiteral("/_matrix/client/v3/user/") + alice +
                                    QStringLiteral("/rooms/") + b->id() + QStringLiteral("/tags/") +
                                    work,
                                ScriptedResponse::matrixError(500, "M_UNKNOWN", "Down"));
    // The dialog of a slow or failed save waits on the client's clock.
    editor->save();
    ASSERT_TRUE(eventually([&] { return !dialogs.loadingErrors.isEmpty() && !editor->saving(); }));
    // The error dialog tells the user; the form shows no error of its own.
    EXPECT_EQ(dialogs.loadingErrors, QStringList{"Couldn't complete this. Try again."});
    EXPECT_TRUE(editor->nameError().isEmpty());
    EXPECT_TRUE(finished.isEmpty());

    editor->save();
    ASSERT_TRUE(eventually([&] { return !finished.isEmpty(); }));
    EXPECT_EQ(dialogs.loadingErrors.size(), 1);
    EXPECT_TRUE(serverTags(b).contains(work));
    EXPECT_FALSE(serverTags(a).contains(work));
}

} // namespace
} // namespace zv::testing
