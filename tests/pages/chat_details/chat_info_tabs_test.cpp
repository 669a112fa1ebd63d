/*
 * Checks ChatInfoTabsController on rooms that are mostly fed straight into the client as sync
 * data, while a test homeserver answers whatever is still asked. open() builds a controller for
 * either a chat or a person; a test then chooses a tab, waits until loading ends and reads the
 * rows or cells. The tests on groups in common also depend on NotInGroupCache, which is shared by
 * the whole process and outlives each controller, so the fixture clears it on both sides of a
 * test. They count the recorded member requests to show when stored state was enough.
 */
#include "api/matrix_names.h"
#include "pages/chat_details/chat_info_tabs_controller.h"
#include "pages/chat_details/common_groups.h"
#include "room/room.h"
#include "support/language_scope.h"
#include "support/room_test_access.h"
#include "support/signed_in_client_fixture.h"
#include "support/sync_fixture_builder.h"

#include <QFile>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <functional>
#include <gtest/gtest.h>

namespace zv::testing {
namespace {

const QString alice = QStringLiteral("@alice:localhost");
const QString bob = QStringLiteral("@bob:localhost");
const QString carol = QStringLiteral("@carol:localhost");

class ChatInfoTabsTest : public SignedInClientFixture {
protected:
    void SetUp() override {
        SignedInClientFixture::SetUp();
        // An answer remembered from an earlier test would spare a request that this one expects to
        // count.
        NotInGroupCache::instance().clear();
    }
    void TearDown() override {
        // The controller's pointer to the client owns nothing, so it has to go before the base
        // fixture is torn down.
        tabs.reset();
        NotInGroupCache::instance().clear();
        SignedInClientFixture::TearDown();
    }

    // The tests fill in one id and leave the other empty: a user id opens a person's profile, a
    // room id a chat. Each call replaces the controller, so signal spies must be set up after it,
    // on the new one.
    void open(const QString &roomId, const QString &userId) {
        tabs = std::make_unique<ChatInfoTabsController>(roomId, userId);
        // The deleter does nothing: the fixture goes on owning the client, and the controller
        // merely borrows it.
        tabs->setActiveClient(std::shared_ptr<Client>(client.get(), [](Client *) {}));
    }

    // Keeps the controller's order, which the comparisons with whole lists therefore check too.
    QStringList shownGroups() const {
        QStringList names;
        for (const ChatInfoRow &row : tabs->rows()) {
            names.append(row.title);
        }
        return names;
    }

    // The server was asked whether Bob is in the room.
    int memberLookups(const QString &roomId) const {
        int asked = 0;
        // Fetches by the shared prefix and then compares the whole decoded path, so ids whose
        // characters are escaped in the URL still match, and lookups for other rooms or other
        // people do not count.
        for (const RecordedRequest &request :
             homeserver.server().requests(QStringLiteral("/_matrix/client/v3/rooms/"))) {
            // The + joins the path before == compares it, and the resulting bool adds 0 or 1.
            asked += request.decodedPath == QStringLiteral("/_matrix/client/v3/rooms/") + roomId +
                                                QStringLiteral("/state/m.room.member/") + bob;
        }
        return asked;
    }

    // Bob, known to the server, and the account's groups: Alpha, where a stored join of his
    // counts without a question, and Beta, whose members are all known and none of them is
    // Bob, so it is never asked about; `more` adds the rooms of one case.
    void seedGroupsWithBob(const std::function<void(SyncFixtureBuilder &)> &more) {
        homeserver.addUser(bob, QStringLiteral("pw"), QStringLiteral("Bob"));
        SyncFixtureBuilder sync(alice);
        // The last two numbers of a summary are the joined and the invited members. Alpha and Beta
        // each store two joins against a summary of 2 and 0, so their lists are whole.
        sync.joined(QStringLiteral("!alpha:localhost"))
            .name(QStringLiteral("Alpha"))
            .member(alice)
            .member(bob)
            .summary({}, 2, 0);
        sync.joined(QStringLiteral("!beta:localhost"))
            .name(QStringLiteral("Beta"))
            .member(alice)
            .member(carol)
            .summary({}, 2, 0);
        // Runs before applyTo(), so the rooms of a case reach the client together with Alpha and
        // Beta.
        more(sync);
        sync.applyTo(*client);
        // These are fatal only within this helper, which is why the callers wrap it in
        // ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(client->getRoomById(QStringLiteral("!alpha:localhost")));
        ASSERT_TRUE(client->getRoomById(QStringLiteral("!beta:localhost")));
    }

    std::unique_ptr<ChatInfoTabsController> tabs;
};

TEST_F(ChatInfoTabsTest, GroupsInCommonTrustStoredStateAndRememberWhoIsNotIn) {
    ASSERT_NO_FATAL_FAILURE(seedGroupsWithBob([](SyncFixtureBuilder &sync) {
        // A stored invite is no group in common.
        sync.joined(QStringLiteral("!delta:localhost"))
            .name(QStringLiteral("Delta"))
            .member(alice)
            .member(bob, QStringLiteral("invite"), {}, {}, false, alice)
            .summary({}, 1, 1);
        // Members missing: the server is asked about Bob, once per process.
        sync.joined(QStringLiteral("!gamma:localhost"))
            .name(QStringLiteral("Gamma"))
            .member(alice)
            .summary({}, 4, 0);
    }));
    ASSERT_TRUE(client->getRoomById(QStringLiteral("!gamma:localhost")));

    open({}, bob);
    // With no room there is no Members tab; Groups is offered in its place, at the end.
    EXPECT_EQ(tabs->tabs(), (QList<int>{ChatInfoTab::Media, ChatInfoTab::Files, ChatInfoTab::Links,
                                        ChatInfoTab::Voice, ChatInfoTab::Groups}));
    const LanguageScope english(Language::english);
    // Still on the tab shown at opening: without a chat there are no messages to list and no older
    // ones to load.
    EXPECT_EQ(tabs->emptyText(), QStringLiteral("No chat with this person yet"));
    EXPECT_FALSE(tabs->canLoadMore());
    tabs->selectTab(ChatInfoTab::Groups);
    // The current tab is part of the condition because "not loading" may also be true of the tab
    // being left.
    ASSERT_TRUE(
        eventually([&] { return !tabs->loading() && tabs->currentTab() == ChatInfoTab::Groups; }));
    // Gamma was fed to the client only and not created on the server, so the question about Bob
    // finds no membership there and the group stays out.
    EXPECT_EQ(shownGroups(), QStringList{QStringLiteral("Alpha")});
    // One member stored against a summary of four leaves Bob's place open, so this room has to be
    // asked about.
    EXPECT_EQ(memberLookups(QStringLiteral("!gamma:localhost")), 1);
    // Two stored of two, and neither is Bob: the list itself is the answer.
    EXPECT_EQ(memberLookups(QStringLiteral("!beta:localhost")), 0);
    // Bob's stored invite settles the matter, with no need to ask whether he joined.
    EXPECT_EQ(memberLookups(QStringLiteral("!delta:localhost")), 0);

    // The profile opened again asks nobody again.
    open({}, bob);
    tabs->selectTab(ChatInfoTab::Groups);
    ASSERT_TRUE(
        eventually([&] { return !tabs->loading() && tabs->currentTab() == ChatInfoTab::Groups; }));
    EXPECT_EQ(shownGroups(), QStringList{QStringLiteral("Alpha")});
    // The record was not cleared in between: one is the total for both openings.
    EXPECT_EQ(memberLookups(QStringLiteral("!gamma:localhost")), 1);
}

TEST_F(ChatInfoTabsTest, GroupsInCommonReadMemberListsFromTheStoreWhenNotInMemory) {
    ASSERT_NO_FATAL_FAILURE(seedGroupsWithBob([](SyncFixtureBuilder &sync) {
        // Carol's invite makes the list whole only together with the stored join.
        sync.joined(QStringLiteral("!epsilon:localhost"))
            .name(QStringLiteral("Epsilon"))
            .member(alice)
            .member(carol, QStringLiteral("invite"), {}, {}, false, alice)
            .summary({}, 1, 1);
        // Two members stored against three in the summary: the one list that stays incomplete even
        // when read from the store.
        sync.joined(QStringLiteral("!gamma:localhost"))
            .name(QStringLiteral("Gamma"))
            .member(alice)
            .member(carol)
            .summary({}, 3, 0);
    }));
    // As after a restart: the member lists are in the store only, but for Alice in Epsilon.
    for (const QString &id :
         {QStringLiteral("!alpha:localhost"), QStringLiteral("!beta:localhost"),
          QStringLiteral("!epsilon:localhost"), QStringLiteral("!gamma:localhost")}) {
        const std::shared_ptr<Room> room = client->getRoomById(id);
        ASSERT_TRUE(room);
        // A reference to the room's live state, so the removals below change what the client has
        // in memory while the stored copy keeps the members.
        QMap<QString, RoomEvent> &members = RoomTestAccess::states(*room)[eventType::roomMember];
        // keys() returns a separate list, so removing from the map does not disturb the loop.
        for (const QString &userId : members.keys()) {
            // Alice stays in Epsilon's memory. Her join there and Carol's stored invite must be
            // counted together to reach the summary's 1 + 1.
            if (id != QStringLiteral("!epsilon:localhost") || userId != alice) {
                members.remove(userId);
            }
        }
        // If a list still counted as complete, the lookup would have no need of the store and the
        // test would prove nothing.
        ASSERT_FALSE(room->participantListComplete());
    }

    open({}, bob);
    tabs->selectTab(ChatInfoTab::Groups);
    ASSERT_TRUE(
        eventually([&] { return !tabs->loading() && tabs->currentTab() == ChatInfoTab::Groups; }));
    // Bob's join in Alpha is now in the store alone, so listing Alpha shows that it was read
    // there.
    EXPECT_EQ(shownGroups(), QStringList{QStringLiteral("Alpha")});
    // Only the room whose stored members are fewer than its summary says is asked.
    EXPECT_EQ(memberLookups(QStringLiteral("!alpha:localhost")), 0);
    EXPECT_EQ(memberLookups(QStringLiteral("!beta:localhost")), 0);
    EXPECT_EQ(memberLookups(QStringLiteral("!epsilon:localhost")), 0);
    EXPECT_EQ(memberLookups(QStringLiteral("!gamma:localhost")), 1);

    // Beta's whole list lacked Bob; once he joins, the next look lists it, and nobody is asked.
    SyncFixtureBuilder joined(alice);
    // Sends just Bob's join and the new count of three; Alice and Carol are known from the first
    // sync.
    joined.joined(QStringLiteral("!beta:localhost")).member(bob).summary({}, 3, 0);
    joined.applyTo(*client);
    open({}, bob);
    tabs->selectTab(ChatInfoTab::Groups);
    ASSERT_TRUE(
        eventually([&] { return !tabs->loading() && tabs->currentTab() == ChatInfoTab::Groups; }));
    // That Bob was missing from Beta's list must not be remembered as an answer, or the group
    // would stay hidden after he joined.
    EXPECT_EQ(shownGroups(), (QStringList{QStringLiteral("Alpha"), QStringLiteral("Beta")}));
    EXPECT_EQ(memberLookups(QStringLiteral("!beta:localhost")), 0);
    // Gamma's answer did come from the server, and it is still remembered after the second sync.
    EXPECT_EQ(memberLookups(QStringLiteral("!gamma:localhost")), 1);
}

TEST_F(ChatInfoTabsTest, ChatsWithoutMembersOpenOnMedia) {
    SyncFixtureBuilder sync(alice);
    sync.joined(QStringLiteral("!group:localhost"))
        .name(QStringLiteral("Group"))
        .member(alice)
        .member(bob);
    // A chat with the saved messages tag and Alice alone in it.
    sync.joined(QStringLiteral("!saved:localhost"))
        .member(alice)
        .tag(QStringLiteral("com.zavivari.saved_messages"));
    sync.applyTo(*client);
    open(QStringLiteral("!group:localhost"), {});
    EXPECT_EQ(tabs->currentTab(), int(ChatInfoTab::Members));
    EXPECT_EQ(tabs->tabs().first(), int(ChatInfoTab::Members));
    open(QStringLiteral("!saved:localhost"), {});
    EXPECT_EQ(tabs->currentTab(), int(ChatInfoTab::Media));
    // Members is not merely passed over at opening: it is not offered at all.
    EXPECT_FALSE(tabs->tabs().contains(ChatInfoTab::Members));
}

TEST_F(ChatInfoTabsTest, TheTimelineTabsListTheChatsMessages) {
    SyncFixtureBuilder sync(alice);
    sync.joined(QStringLiteral("!group:localhost"))
        .name(QStringLiteral("Group"))
        .member(alice)
        .member(bob)
        .message(bob, QStringLiteral("see www.a.th for details"))
        .event(QStringLiteral("m.room.message"), bob,
               {{"msgtype", "m.image"}, {"body", "photo.png"}, {"url", "mxc://localhost/p"}});
    sync.applyTo(*client);
    open(QStringLiteral("!group:localhost"), {});
    tabs->selectTab(ChatInfoTab::Media);
    // Waits for rows as well as for the end of loading, since first() on an empty list is not
    // allowed.
    ASSERT_TRUE(eventually([&] { return !tabs->loading() && !tabs->rows().isEmpty(); }));
    EXPECT_EQ(tabs->rows().first().title, QStringLiteral("photo.png"));
    tabs->selectTab(ChatInfoTab::Links);
    // Read with no wait after the switch, so the messages loaded for Media have to serve this tab
    // too.
    ASSERT_EQ(tabs->rows().size(), 1);
    EXPECT_EQ(tabs->rows().first().link, QStringLiteral("https://www.a.th"));
    tabs->selectTab(ChatInfoTab::Files);
    const LanguageScope english(Language::english);
    // Neither the text nor the picture is a file. The chat exists, so the wording differs from
    // that of a person without a chat.
    EXPECT_EQ(tabs->emptyText(), QStringLiteral("Nothing found"));
}

// Pictures and videos come as grid cells, files, links and voice messages as their rows,
// each of them doing what the chat's own tile does.
TEST_F(ChatInfoTabsTest, TheTimelineTabsGiveTheirCellsAndRows) {
    // One message of each kind, so each tab must pick out exactly one and leave the other three.
    SyncFixtureBuilder sync(alice);
    sync.joined(QStringLiteral("!group:localhost"))
        .name(QStringLiteral("Group"))
        .member(alice)
        .member(bob)
        .event(QStringLiteral("m.room.message"), bob,
               {{"msgtype", "m.image"}, {"body", "photo.png"}, {"url", "mxc://localhost/p"}})
        .event(QStringLiteral("m.room.message"), bob,
               {{"msgtype", "m.file"}, {"body", "report.pdf"}, {"url", "mxc://localhost/f"}})
        .event(QStringLiteral("m.room.message"), bob,
               {{"msgtype", "m.audio"},
                {"body", "voice.ogg"},
                {"url", "mxc://localhost/v"},
                {"org.matrix.msc3245.voice", QJsonObject{}}})
        .message(bob, QStringLiteral("see https://example.com/x"));
    sync.applyTo(*client);
    open(QStringLiteral("!group:localhost"), {});
    tabs->selectTab(ChatInfoTab::Media);
    ASSERT_TRUE(eventually([&] { return !tabs->loading() && !tabs->mediaCells().isEmpty(); }));
    ASSERT_EQ(tabs->mediaCells().size(), 1);
    const SharedMediaCell cell = tabs->mediaCells().first();
    EXPECT_FALSE(cell.video);
    EXPECT_TRUE(cell.opensViewer);
    // Cells and rows exclude each other: Media fills only the cells, and the loop below checks the
    // reverse for the other tabs.
    EXPECT_TRUE(tabs->itemRows().isEmpty());
    EXPECT_EQ(tabs->messageRoute(cell.eventId),
              QStringLiteral("/rooms/!group:localhost?event=") + cell.eventId);

    // What one tab's single row should hold. An empty title means that the exact text is not
    // compared, as for the voice message.
    struct Case {
        int tab;
        QString title;
        QString icon;
        bool tapDownloads;
        QString link;
        bool downloadButton;
    };
    // The three kinds differ in what a tap does: a file row downloads, a link row carries its
    // address, and a voice row does neither but has a download button.
    const Case cases[] = {
        {ChatInfoTab::Files,
         QStringLiteral("report.pdf"),
         QStringLiteral("description"),
         true,
         {},
         false},
        {ChatInfoTab::Links, QStringLiteral("example.com"), QStringLiteral("link"), false,
         QStringLiteral("https://example.com/x"), false},
        {ChatInfoTab::Voice, {}, QStringLiteral("mic"), false, {}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tab);
        tabs->selectTab(c.tab);
        EXPECT_TRUE(tabs->mediaCells().isEmpty());
        ASSERT_EQ(tabs->itemRows().size(), 1);
        const SharedItemRow row = tabs->itemRows().first();
        if (!c.title.isEmpty()) {
            EXPECT_EQ(row.title, c.title);
        } else {
            // A voice message goes under its sender's name.
            EXPECT_FALSE(row.title.isEmpty());
            // The file name in the message body must not be what is shown.
            EXPECT_NE(row.title, QStringLiteral("voice.ogg"));
        }
        EXPECT_EQ(row.icon, c.icon);
        EXPECT_EQ(row.tapDownloads, c.tapDownloads);
        EXPECT_EQ(row.link, c.link);
        EXPECT_EQ(row.downloadButton, c.downloadButton);
        EXPECT_EQ(row.messageRoute, tabs->messageRoute(row.eventId));
    }
}

// A listed file is written where the save dialog said, downloaded from the homeserver.
TEST_F(ChatInfoTabsTest, AListedFileIsSavedWhereTheUserChose) {
    // The address returned here goes into the message below, so the bytes saved at the end can be
    // compared with the ones put in.
    const QString uri = homeserver.addMedia(QByteArray("the report"), QStringLiteral("text/plain"));
    SyncFixtureBuilder sync(alice);
    sync.joined(QStringLiteral("!group:localhost"))
        .name(QStringLiteral("Group"))
        .member(alice)
        .member(bob)
        .event(QStringLiteral("m.room.message"), bob,
               {{"msgtype", "m.file"}, {"body", "report/../final.txt"}, {"url", uri}});
    sync.applyTo(*client);
    open(QStringLiteral("!group:localhost"), {});
    tabs->selectTab(ChatInfoTab::Files);
    ASSERT_TRUE(eventually([&] { return !tabs->loading() && !tabs->itemRows().isEmpty(); }));
    const QString eventId = tabs->itemRows().first().eventId;
    // The message body is "report/../final.txt", text chosen by the sender. The suggested name
    // must hold no slash, so it cannot point into another folder.
    EXPECT_FALSE(tabs->saveName(eventId).contains(QLatin1Char('/')));

    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("saved.txt"));
    // Both spies watch the controller made by open() above and are in place before the save
    // starts.
    QSignalSpy saved(tabs.get(), &ChatInfoTabsController::fileSaved);
    QSignalSpy failed(tabs.get(), &ChatInfoTabsController::actionFailed);
    tabs->saveFile(eventId, QUrl::fromLocalFile(path));
    // Waiting for either signal ends the wait at once on a failure too; the next check then tells
    // which one came.
    ASSERT_TRUE(eventually([&] { return !saved.isEmpty() || !failed.isEmpty(); }));
    ASSERT_EQ(saved.size(), 1);
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), QByteArray("the report"));

    // Not a file on this computer, or not a listed message: nothing is written.
    tabs->saveFile(eventId, QUrl(QStringLiteral("https://example.com/x.txt")));
    // A path of its own, because saved.txt exists by now and would say nothing about this call.
    tabs->saveFile(QStringLiteral("$unknown"), QUrl::fromLocalFile(path + QStringLiteral(".2")));
    // Counted without a wait, so both refusals must be reported during the call itself. Two in all
    // also means that the successful save reported no failure.
    EXPECT_EQ(failed.size(), 2);
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".2")));
}

// The member list is asked for again every time the Members tab is chosen.
TEST_F(ChatInfoTabsTest, ChoosingMembersAsksForTheMemberListEachTime) {
    SyncFixtureBuilder sync(alice);
    sync.joined(QStringLiteral("!group:localhost"))
        .name(QStringLiteral("Group"))
        .member(alice)
        .member(bob);
    sync.applyTo(*client);
    open(QStringLiteral("!group:localhost"), {});
    // Set up after open(): a group chat starts on Members, and a request made while opening is not
    // to be counted.
    QSignalSpy asked(tabs.get(), &ChatInfoTabsController::membersRequested);
    for (int round = 0; round < 2; ++round) {
        // Leaves Members first, so that each round really chooses it anew instead of selecting the
        // tab already shown.
        tabs->selectTab(ChatInfoTab::Media);
        ASSERT_TRUE(eventually([&] { return !tabs->loading(); }));
        tabs->selectTab(ChatInfoTab::Members);
        // The record is not cleared between the rounds, so the count must stand at 1 after the
        // first and at 2 after the second; a list kept from the first round would leave it at 1.
        ASSERT_TRUE(eventually([&] { return asked.size() == round + 1; }));
    }
    EXPECT_EQ(asked.size(), 2);
}

} // namespace
} // namespace zv::testing
