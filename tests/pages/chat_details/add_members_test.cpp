/*
 * Drives AddMembersController for Alice's signed-in client against a test homeserver, checking who
 * can be ticked, who is really invited, when a search runs and what a viewer without the right to
 * invite gets. A test builds the room on the server, waits until the client holds it with its
 * state, and only then opens the page. Searches read the contacts through a counting reader and
 * wait on the test's clock, so time is moved by hand and the event loop then brings the answers.
 * Who was asked is judged by the requests the server recorded, apart from what the page says of
 * itself.
 */
#include "company/contacts/contact_book.h"
#include "pages/chat_details/add_members_controller.h"
#include "pages/chat_details/answering_dialogs.h"
#include "pages/chat_details/group_details_controller.h"
#include "pages/chat_details/group_operations.h"
#include "room/room.h"
#include "room/room_permissions.h"
#include "support/language_scope.h"
#include "support/next_signal.h"
#include "support/signal_recorder.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace zv::testing {
namespace {

const QString alice = QStringLiteral("@alice:localhost");
const QString bob = QStringLiteral("@bob:localhost");
const QString bonnie = QStringLiteral("@bonnie:localhost");
const QString carol = QStringLiteral("@carol:localhost");
const QString dave = QStringLiteral("@dave:localhost");
const QString roomId = QStringLiteral("!group:localhost");
// Spells out the same room id as roomId, so the two must change together: invitedIds() and the
// scripted refusal both find their requests by this path.
const QString invitePath = QStringLiteral("/_matrix/client/v3/rooms/!group:localhost/invite");

// The viewer's contact book, counting how often a search read it.
class CountingContacts final : public ContactBookReader {
public:
    ContactBook contactBook(const Client &) const override {
        ++reads;
        // Built anew from the JSON on each call, so an entry that a test inserts while the page is
        // open is there for the next read.
        return ContactBook(content);
    }
    QJsonObject content;
    // Mutable because the reader's interface is const, yet each read has to be counted.
    mutable int reads = 0;
};

class AddMembersTest : public ChatDetailsFixture {
protected:
    void SetUp() override {
        ChatDetailsFixture::SetUp();
        // Only the first pair names its type; it fixes the element type as QString with const
        // char*, and the other braces are converted to that.
        for (const auto &[userId, name] :
             {std::pair{bob, "Bob"}, {bonnie, "Bonnie"}, {carol, "Carol"}, {dave, "Dave"}}) {
            homeserver.addUser(userId, QStringLiteral("pw"), QString::fromLatin1(name));
            // The entry is given no name, so the "Bob" that a test later reads in a row does not
            // come from the contact book.
            contacts.content.insert(userId, ContactEntry().toJson());
        }
    }
    void TearDown() override {
        // No search is left waiting on the server.
        if (page) {
            EXPECT_TRUE(eventually([&] { return page->runningSearches() == 0; }));
        }
        // The page's pointer to the client owns nothing, so the page goes before the base fixture
        // is torn down.
        page.reset();
        ChatDetailsFixture::TearDown();
    }

    // Alice's group with Carol invited, not yet joined.
    void buildGroup() {
        homeserver.createRoom(alice, {}, QStringLiteral("Team"), roomId);
        homeserver.invite(roomId, alice, carol);
        // A fatal assertion in a helper only returns from that helper. The wrapper makes the
        // caller stop too, so the next line cannot reach a room that did not arrive.
        ASSERT_NO_FATAL_FAILURE(settleRoom());
        ASSERT_EQ(client->getRoomById(roomId)->members({Membership::invite}).size(), 1);
    }

    // The client holds the room as the server has it once its next sync waits there; its
    // whole state is then loaded, as the pages load it.
    void settleRoom() {
        // The room is part of the condition because the load below dereferences it; on a timeout
        // the assertion returns first.
        ASSERT_TRUE(processEventsUntil(
            [&] { return client->getRoomById(roomId) && homeserver.heldSyncCount(alice) >= 1; }));
        await(loadRoomState(client->getRoomById(roomId)));
    }

    // Opening with no text typed already runs a search, which lists the contacts. Returning only
    // once it has ended lets a test read results() and tick rows straight away.
    void openPage() {
        page = std::make_unique<AddMembersController>(clock, &contacts);
        page->setRoomId(roomId);
        page->setActiveClient(sharedClient());
        ASSERT_TRUE(eventually([&] { return !page->searching(); }));
    }

    // Someone who is not listed gives an empty map, whose flags all read false and whose texts are
    // empty. A false flag alone therefore does not tell that the row is there.
    QVariantMap row(const QString &userId) const {
        for (const QVariant &value : page->results()) {
            const QVariantMap map = value.toMap();
            if (map.value(QStringLiteral("userId")).toString() == userId) {
                return map;
            }
        }
        return {};
    }

    // Lists the ids in the order of the recorded requests and includes those the server refused:
    // it tells who was asked, not who ended up invited.
    QStringList invitedIds() const {
        QStringList ids;
        for (const RecordedRequest &request : homeserver.server().requests(invitePath)) {
            ids.append(request.json().value(QStringLiteral("user_id")).toString());
        }
        return ids;
    }

    // Declared before the page, which is given its address. Members are destroyed in reverse
    // order, so the reader is still there when the page goes, even without the reset in
    // TearDown().
    CountingContacts contacts;
    std::unique_ptr<AddMembersController> page;
};

TEST_F(AddMembersTest, NothingTickedReadsAddZeroPeopleAndAMemberCannotBeTicked) {
    LanguageScope english(Language::english);
    ASSERT_NO_FATAL_FAILURE(buildGroup());
    ASSERT_NO_FATAL_FAILURE(openPage());
    EXPECT_EQ(page->access(), int(GroupAccess::Ready));
    EXPECT_EQ(page->addLabel(), QStringLiteral("Add 0 people"));
    EXPECT_FALSE(page->canAdd());
    // The four contacts from SetUp(): Carol keeps her row although she is invited, and Alice
    // herself has none.
    ASSERT_EQ(page->results().size(), 4);
    // Carol is invited already: "Member", never ticked.
    EXPECT_TRUE(row(carol).value(QStringLiteral("member")).toBool());
    page->toggle(carol);
    EXPECT_EQ(page->selectedCount(), 0);
    EXPECT_FALSE(row(bob).value(QStringLiteral("member")).toBool());
    page->toggle(bob);
    EXPECT_TRUE(row(bob).value(QStringLiteral("selected")).toBool());
    EXPECT_EQ(page->addLabel(), QStringLiteral("Add 1 people"));
    EXPECT_TRUE(page->canAdd());
    page->toggle(bob);
    EXPECT_EQ(page->selectedCount(), 0);
}

TEST_F(AddMembersTest, AJoinedUserIsSkippedAndARefusedOneStaysTicked) {
    LanguageScope english(Language::english);
    ASSERT_NO_FATAL_FAILURE(buildGroup());
    homeserver.invite(roomId, alice, dave);
    // Two invitations are Carol's and Dave's. The page must open with Dave already counted as a
    // member, or his leaving below would change nothing.
    ASSERT_TRUE(processEventsUntil(
        [&] { return client->getRoomById(roomId)->members({Membership::invite}).size() == 2; }));
    ASSERT_NO_FATAL_FAILURE(openPage());
    // Dave takes back his invitation before the page ticks him: he can be ticked again.
    // (The page's rows follow the room as it holds its members.)
    homeserver.appendEvent(roomId, dave, QStringLiteral("m.room.member"),
                           QJsonObject{{"membership", "leave"}}, dave);
    ASSERT_TRUE(eventually([&] { return !row(dave).value(QStringLiteral("member")).toBool(); }));
    // Dave, then Bonnie, then Bob ticked; Bonnie joins before the invitations go out (the
    // page's rows still show her as a contact), and Dave's invitation is refused.
    page->toggle(dave);
    page->toggle(bonnie);
    page->toggle(bob);
    // The order of ticking is kept, and the order of the requests checked below rests on it.
    ASSERT_EQ(page->selectedUserIds(), (QStringList{dave, bonnie, bob}));
    homeserver.invite(roomId, alice, bonnie);
    homeserver.appendEvent(roomId, bonnie, QStringLiteral("m.room.member"),
                           QJsonObject{{"membership", "join"}}, bonnie);
    // Alice and Bonnie make two. The client itself must know of Bonnie's join before the
    // invitations start, since that is what lets the page leave her out.
    ASSERT_TRUE(processEventsUntil(
        [&] { return client->getRoomById(roomId)->members({Membership::join}).size() == 2; }));
    // Serves one request only. Dave was ticked first and uses it up, so Bob's request, and Dave's
    // in the second round, get the server's ordinary answer.
    homeserver.server().enqueue(
        "POST", invitePath,
        ScriptedResponse::matrixError(403, QStringLiteral("M_FORBIDDEN"), QStringLiteral("No")));
    // Empties the record, so that invitedIds() sees just what the page sends from here on.
    homeserver.server().clearRequests();
    const auto messages = recordSignal(page.get(), &AddMembersController::messageShown);
    const auto closes = recordSignal(page.get(), &AddMembersController::closeRequested);
    // finish() keeps the result in an optional and so needs a value, hence the wrapper returning
    // true. The lambda is a temporary whose captures the coroutine still uses after suspending;
    // finish() has to run the task to its end within this same expression.
    finish([&]() -> QCoro::Task<bool> {
        co_await page->inviteSelectedTask();
        co_return true;
    }());
    // Dave was asked (and refused), Bonnie not at all, Bob invited.
    EXPECT_EQ(invitedIds(), (QStringList{dave, bob}));
    EXPECT_EQ(homeserver.membership(roomId, bob), QStringLiteral("invite"));
    // Bob, now invited, and Bonnie, who was skipped, both lose their tick; the refused one keeps
    // his, which is what makes the second round possible.
    EXPECT_EQ(page->selectedUserIds(), QStringList{dave});
    ASSERT_EQ(messages->size(), 1);
    EXPECT_EQ(messages->first().first().toString(),
              QStringLiteral("Could not add Dave. Try again"));
    EXPECT_TRUE(closes->isEmpty()) << "the page stays open";
    EXPECT_FALSE(page->busy());

    // Dave once more, now accepted: the page closes.
    finish([&]() -> QCoro::Task<bool> {
        co_await page->inviteSelectedTask();
        co_return true;
    }());
    EXPECT_EQ(homeserver.membership(roomId, dave), QStringLiteral("invite"));
    EXPECT_TRUE(page->selectedUserIds().isEmpty());
    EXPECT_EQ(closes->size(), 1);
}

TEST_F(AddMembersTest, AThirdLetterWithin350MillisecondsSearchesOnce) {
    LanguageScope english(Language::english);
    ASSERT_NO_FATAL_FAILURE(buildGroup());
    ASSERT_NO_FATAL_FAILURE(openPage());
    // Opening the page has read the book already, so the counts below are taken relative to this
    // one.
    const int before = contacts.reads;
    page->setQuery(QStringLiteral("bo"));
    clock->advance(std::chrono::milliseconds(200));
    page->setQuery(QStringLiteral("bob"));
    // Typing alone marks the page as searching and empties the old rows, well before any request
    // is due.
    EXPECT_TRUE(page->searching());
    EXPECT_TRUE(page->results().isEmpty());
    // The second text came at 200 ms and started the wait afresh, so the search is due at 550 ms
    // and this stops at 549. Had the first wait gone on, it would have ended at 350 and raised the
    // count.
    clock->advance(std::chrono::milliseconds(349));
    EXPECT_EQ(contacts.reads, before) << "nothing searched before 350 ms of quiet";
    clock->advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(eventually([&] { return !page->searching(); }));
    // One read in all: "bo" was replaced before its wait ended and was not searched.
    EXPECT_EQ(contacts.reads, before + 1);
    ASSERT_EQ(page->results().size(), 1);
    EXPECT_EQ(row(bob).value(QStringLiteral("name")).toString(), QStringLiteral("Bob"));

    // An answer for an older text that comes after a newer text was typed is dropped.
    page->setQuery(QStringLiteral("bo"));
    // Exactly the delay, so the search for "bo" has started, but its answer has no chance to
    // arrive before the next text is typed.
    clock->advance(std::chrono::milliseconds(350));
    page->setQuery(QStringLiteral("bonn"));
    // Waiting for runningSearches() to reach zero gives the old answer time to come in as well.
    // "bo" fits both Bob and Bonnie, so a single row shows that it was dropped.
    ASSERT_TRUE(eventually([&] { return !page->searching() && page->runningSearches() == 0; }));
    ASSERT_EQ(page->results().size(), 1);
    EXPECT_EQ(row(bonnie).value(QStringLiteral("name")).toString(), QStringLiteral("Bonnie"));

    // Nothing found names the text (one that cannot be a user name: no add-contact row).
    page->setQuery(QStringLiteral(" z ed "));
    ASSERT_TRUE(eventually([&] { return !page->searching(); }));
    EXPECT_FALSE(page->offersAddContact());
    // The outer spaces are trimmed from the quoted text while the inner one stays.
    EXPECT_EQ(page->statusText(),
              QStringLiteral("Unfortunately no user could be found with \"z ed\". Please check "
                             "whether you made a typo."));
}

TEST_F(AddMembersTest, AnUnknownUserNameOffersToAddThemAsAContactWhoThenJoinsTheList) {
    LanguageScope english(Language::english);
    ASSERT_NO_FATAL_FAILURE(buildGroup());
    const QString zed = QStringLiteral("@zed:localhost");
    const QString yves = QStringLiteral("@yves:localhost");
    // Yves is in the book without being found by this search's directory.
    contacts.content.insert(yves, ContactEntry{QStringLiteral("Yves"), {}, {}, {}}.toJson());
    ASSERT_NO_FATAL_FAILURE(openPage());
    const auto asked = recordSignal(page.get(), &AddMembersController::addContactRequested);

    struct Case {
        const char *typed;
        bool offered;
    };
    // "zed" alone is offered. Bob is found by name and by full id, Yves is in the book whatever
    // the case of the letters, and the last two are refused although they match nobody.
    for (const Case &c :
         {Case{" zed ", true}, Case{"bob", false}, Case{"@bob:localhost", false},
          Case{"yves", false}, Case{"Yves", false}, Case{"12345", false}, Case{"z ed", false}}) {
        SCOPED_TRACE(c.typed);
        page->setQuery(QString::fromUtf8(c.typed));
        EXPECT_FALSE(page->offersAddContact()) << "not while searching";
        ASSERT_TRUE(eventually([&] { return !page->searching(); }));
        EXPECT_EQ(page->offersAddContact(), c.offered);
        // The row stands in for the "nothing found" text.
        EXPECT_EQ(page->statusText().isEmpty(), c.offered || !page->results().isEmpty());
    }

    // Typed again because the loop ended on "z ed", for which nothing is offered.
    page->setQuery(QStringLiteral(" zed "));
    ASSERT_TRUE(eventually([&] { return !page->searching(); }));
    EXPECT_EQ(page->addContactLabel(), QStringLiteral("Add “zed” as a contact"));
    page->addTypedContact();
    ASSERT_EQ(asked->size(), 1);
    EXPECT_EQ(asked->first().first().toString(), QStringLiteral("zed"));
    // The sheet's state belongs to the view and looks the typed name up for this account.
    {
        QObject view;
        // The view given as parent owns the sheet and deletes it at the end of this block; the
        // page must not delete it too.
        const AddContactController *sheet = page->createAddContact(QStringLiteral("zed"), &view);
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->parent(), &view);
        EXPECT_EQ(sheet->username(), QStringLiteral("zed"));
    }

    // While another search is under way the sheet gives Zed back, named as the book names
    // him: the older answer is dropped, and Zed is listed last, not ticked.
    contacts.content.insert(
        zed, ContactEntry{QStringLiteral("Zed"), QStringLiteral("Z."), {}, {}}.toJson());
    page->setQuery(QStringLiteral("b"));
    // Starts the search for "b" without letting its answer in, so contactAdded() arrives in the
    // middle of it.
    clock->advance(std::chrono::milliseconds(AddMembersController::searchDelayMs));
    AddContactResult result;
    result.userId = zed;
    // Differs on purpose from the book's name, so "Zed Z." in the row can only be the book's. The
    // avatar is the reverse case: the entry has none and the result supplies it.
    result.displayName = QStringLiteral("zed");
    result.avatarUrl = QStringLiteral("mxc://localhost/zed");
    result.added = true;
    page->contactAdded(result);
    ASSERT_TRUE(eventually([&] { return page->runningSearches() == 0; }));
    EXPECT_FALSE(page->searching());
    const QVariantList rows = page->results();
    // An accepted answer for "b" would have brought Bob and Bonnie as well.
    ASSERT_EQ(rows.size(), 1) << "the answer for \"b\" came after and was dropped";
    const QVariantMap added = rows.last().toMap();
    EXPECT_EQ(added.value(QStringLiteral("userId")).toString(), zed);
    EXPECT_EQ(added.value(QStringLiteral("name")).toString(), QStringLiteral("Zed Z."));
    EXPECT_EQ(added.value(QStringLiteral("avatarUrl")).toString(),
              QStringLiteral("mxc://localhost/zed"));
    EXPECT_FALSE(added.value(QStringLiteral("selected")).toBool());
    EXPECT_EQ(page->selectedCount(), 0);
}

TEST_F(AddMembersTest, AViewerWhoMayNotInviteSeesNoPermission) {
    LanguageScope english(Language::english);
    homeserver.addUser(QStringLiteral("@owner:localhost"), QStringLiteral("pw"));
    homeserver.createRoom(QStringLiteral("@owner:localhost"), {alice}, QStringLiteral("Team"),
                          roomId);
    // A new state event replaces the whole content, so the current levels are read first and only
    // the one for inviting is changed.
    QJsonObject levels = homeserver.stateEvent(roomId, QStringLiteral("m.room.power_levels"))
                             ->value(QStringLiteral("content"))
                             .toObject();
    levels.insert(QStringLiteral("invite"), 50);
    homeserver.appendEvent(roomId, QStringLiteral("@owner:localhost"),
                           QStringLiteral("m.room.power_levels"), levels, QString());
    ASSERT_NO_FATAL_FAILURE(settleRoom());
    // settleRoom() waits for the room and a held sync, not for these levels, so their arrival is
    // awaited separately before the page opens.
    ASSERT_TRUE(processEventsUntil([&] { return !canInvite(*client->getRoomById(roomId)); }));
    ASSERT_NO_FATAL_FAILURE(openPage());
    EXPECT_EQ(page->access(), int(GroupAccess::NoPermission));
    // Ticks and invites regardless of the access shown: the controller itself must send nothing,
    // whatever a view would have disabled.
    page->toggle(bob);
    finish([&]() -> QCoro::Task<bool> {
        co_await page->inviteSelectedTask();
        co_return true;
    }());
    EXPECT_TRUE(invitedIds().isEmpty());
}

} // namespace
} // namespace zv::testing
