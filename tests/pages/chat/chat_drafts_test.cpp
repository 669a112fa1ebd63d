/*
 * Checks that text left in a chat's composer shows as a draft in that room's chat list row and
 * goes once it is sent. Text enters through type(), the page saves it in the settings store, and
 * the list controller, built over the same store, gives it back through listedDraft(). The tests
 * follow a draft through a send, an older key, an edit and a page closed mid-edit. Where they look
 * into the store itself, they step the clock or flush first, because a save does not finish at the
 * keystroke.
 */
#include "pages/chat/chat_drafts.h"
#include "pages/chat/chat_page_test_fixture.h"
#include "pages/chat_list/chat_list_controller.h"
#include "room/room.h"

#include <gtest/gtest.h>

namespace zv::testing {
namespace {

using namespace std::chrono_literals;

const QString roomId = QStringLiteral("!drafts:localhost");
const QString bob = QStringLiteral("@bob:localhost");

// The chat page and the chat list of one account over one settings store, as in the app.
class ChatDraftsTest : public ChatPageFixture {
protected:
    void SetUp() override {
        ChatPageFixture::SetUp();
        homeserver.addUser(bob, QStringLiteral("pw"), QStringLiteral("Bob"));
        homeserver.createRoom(sync.ownUserId(), {bob}, {}, roomId);
        ASSERT_NO_FATAL_FAILURE(settleServerRoom(roomId));
        sync.joined(roomId)
            .member(sync.ownUserId(), QStringLiteral("join"), QStringLiteral("Alice"))
            .member(bob, QStringLiteral("join"), QStringLiteral("Bob"))
            .message(bob, QStringLiteral("hello"));
        sync.applyTo(*client);
        ChatListEnvironment environment;
        environment.store = store.get();
        list = std::make_unique<ChatListController>(std::move(environment));
        list->setClient(sharedClient());
    }

    void TearDown() override {
        // The list goes before the base class tears down, since it was built on the fixture's
        // store pointer and client.
        list.reset();
        ChatPageFixture::TearDown();
    }

    // The composer gets the text first and the page is told second, so the page finds the new text
    // when it handles the change.
    void type(const QString &text) {
        page->composer().setValue(text);
        page->onInputChanged(text);
    }

    // The draft line of the room's row; none without a row.
    std::optional<QString> listedDraft() {
        for (const ChatListRow &row : list->model().rows()) {
            if (row.roomId == roomId) {
                return row.draft;
            }
        }
        // Not the same as an empty draft: an empty optional never equals QString(), so a wait for
        // "no draft" also waits for the row to exist.
        return std::nullopt;
    }

    std::unique_ptr<ChatListController> list;
};

TEST_F(ChatDraftsTest, ADraftTypedInAChatShowsInItsRowAndGoesWhenSent) {
    openPage(roomId);
    ASSERT_TRUE(eventually([&] { return listedDraft() == QString(); }));
    type(QStringLiteral("see you\nat noon"));
    // The row has one line, so the line break typed after "you" is listed as a blank.
    ASSERT_TRUE(eventually([&] { return listedDraft() == QStringLiteral("see you at noon"); }));

    await(page->sendNow());
    ASSERT_TRUE(eventually([&] { return listedDraft() == QString(); }));
}

TEST_F(ChatDraftsTest, ADraftOfAnOlderVersionShowsUntilTheChatOpens) {
    // The older key is made from the room alone, while draftKey() also takes the user id.
    await(store->setString(legacyDraftKey(roomId), QStringLiteral("from before")));
    list->rebuild();
    EXPECT_EQ(listedDraft(), QStringLiteral("from before"));
    openPage(roomId);
    EXPECT_EQ(page->composer().text(), QStringLiteral("from before"));
    list->rebuild();
    EXPECT_EQ(listedDraft(), QStringLiteral("from before")) << "now under the account's key";
    EXPECT_FALSE(store->contains(legacyDraftKey(roomId)));
}

TEST_F(ChatDraftsTest, SendingWhileTheDraftIsBeingWrittenLeavesNoDraft) {
    openPage(roomId);
    const QString file = store->filePath();
    type(QStringLiteral("on its way"));
    // The draft's save starts and waits for the disk; the message goes out meanwhile.
    clock->advance(500ms);
    const qsizetype before = sentContents().size();
    await(page->sendNow());
    ASSERT_TRUE(settle([&] { return sentContents().size() > before; }));
    EXPECT_EQ(sentContents().last().value(QStringLiteral("body")).toString(),
              QStringLiteral("on its way"));
    // The flush and the pause let a save that was under way finish, so a draft written back after
    // the send would be found here.
    await(store->flush());
    settleBriefly();
    EXPECT_FALSE(store->contains(draftKey(sync.ownUserId(), roomId)));
    EXPECT_FALSE(store->contains(draftMentionsKey(sync.ownUserId(), roomId)));
    list->rebuild();
    EXPECT_EQ(listedDraft(), QString());

    // Nor after a restart.
    closePage();
    await(store->flush());
    // Reading the file again shows what reached the disk; a key removed in memory alone would
    // still be in it.
    const std::unique_ptr<SettingsStore> reread = await(SettingsStore::open(file));
    EXPECT_FALSE(reread->contains(draftKey(sync.ownUserId(), roomId)));
    EXPECT_FALSE(reread->contains(draftMentionsKey(sync.ownUserId(), roomId)));
}

TEST_F(ChatDraftsTest, TheTextTypedBeforeAnEditIsTheDraftAgainWhenTheEditEnds) {
    RoomSyncBuilder &room = sync.joined(roomId);
    room.message(sync.ownUserId(), QStringLiteral("my words"));
    const QString ownMessage = room.lastEventId();
    sync.applyTo(*client);
    struct Case {
        const char *name;
        // Ends the edit by Escape, else by sending it.
        bool escape;
    };
    for (const Case &c : {Case{"Escape", true}, Case{"sent", false}}) {
        SCOPED_TRACE(c.name);
        openPage(roomId);
        type(QStringLiteral("not sent yet"));
        page->startEdit(ownMessage);
        ASSERT_TRUE(page->composer().editing());
        // The draft stays what was typed before the edit.
        type(QStringLiteral("my words, edited"));
        // The same step that starts a draft's save elsewhere; here it must not store the edited
        // text.
        clock->advance(500ms);
        ASSERT_TRUE(settle([&] {
            return store->getString(draftKey(sync.ownUserId(), roomId)) ==
                   QStringLiteral("not sent yet");
        }));
        if (c.escape) {
            EXPECT_TRUE(page->composerKey(Qt::Key_Escape, Qt::NoModifier));
        } else {
            const qsizetype before = sentContents().size();
            await(page->sendNow());
            ASSERT_TRUE(settle([&] { return sentContents().size() > before; }));
        }
        EXPECT_FALSE(page->composer().editing());
        EXPECT_EQ(page->composer().text(), QStringLiteral("not sent yet"));
        closePage();
        ASSERT_TRUE(eventually([&] { return listedDraft() == QStringLiteral("not sent yet"); }));
        openPage(roomId);
        EXPECT_EQ(page->composer().text(), QStringLiteral("not sent yet"));
        // Empties the draft, so the second round does not start with text left by the first.
        type(QString());
        closePage();
    }
}

// The test itself does not advance the clock between typing "X" and closing the page, so the draft
// must survive without the delay having been stepped over.
TEST_F(ChatDraftsTest, APageClosedDuringAnEditKeepsTheDraftTypedBeforeIt) {
    RoomSyncBuilder &room = sync.joined(roomId);
    room.message(sync.ownUserId(), QStringLiteral("my words"));
    const QString ownMessage = room.lastEventId();
    sync.applyTo(*client);
    openPage(roomId);
    type(QStringLiteral("X"));
    page->startEdit(ownMessage);
    ASSERT_TRUE(page->composer().editing());
    type(QStringLiteral("my words, changed"));
    closePage();
    ASSERT_TRUE(eventually([&] { return listedDraft() == QStringLiteral("X"); }));
    openPage(roomId);
    EXPECT_EQ(page->composer().text(), QStringLiteral("X"));
    EXPECT_FALSE(page->composer().editing());
}

} // namespace
} // namespace zv::testing
