/*
 * Checks what a viewer can see and do in a group, a direct chat or her Saved Messages, from the
 * member menu and power levels to deleting, leaving, muting and calling. A room is first built on
 * a test homeserver, then the client syncs it and has its state loaded, because levels read
 * earlier could be stale or absent. A details or settings controller is then pointed at the room
 * and its tasks are run to the end, with `dialogs` standing in for the user's answers. Results are
 * compared on both sides: what the controller now shows, and which requests or state the
 * homeserver holds.
 */
#include "../../../tools/dev_server/demo_group_calls.h"
#include "app/avatar.h"
#include "calls/matrix_rtc_support.h"
#include "pages/chat/call_ring_mode.h"
#include "pages/chat/mute_duration.h"
#include "pages/chat_details/answering_dialogs.h"
#include "pages/chat_details/group_details_controller.h"
#include "pages/chat_details/group_operations.h"
#include "pages/chat_details/group_settings_controller.h"
#include "pages/chat_list/mute_label_source.h"
#include "pages/chat_list/new_group_controller.h"
#include "pages/text_avatar/text_avatar.h"
#include "pages/text_avatar/text_avatar_editor.h"
#include "room/push_rule_state.h"
#include "room/room.h"
#include "room/room_permissions.h"
#include "room/timeline_display.h"
#include "support/language_scope.h"
#include "support/next_signal.h"
#include "support/signal_recorder.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace zv::testing {
namespace {

// Alice is the viewer: the client under test syncs as her, so permissions are worked out from her
// level. The others exist to be acted upon or to own rooms she merely joined.
const QString alice = QStringLiteral("@alice:localhost");
const QString bob = QStringLiteral("@bob:localhost");
const QString carol = QStringLiteral("@carol:localhost");
const QString dave = QStringLiteral("@dave:localhost");
// Passed to createRoom() so that the id is known beforehand and request paths can be written as
// literals.
const QString roomId = QStringLiteral("!group:localhost");
// Repeats the id in `roomId`. If the two drifted apart, powerLevelWrites() would find nothing and
// the tests that expect no write would pass without proving anything.
const QString statePath =
    QStringLiteral("/_matrix/client/v3/rooms/!group:localhost/state/m.room.power_levels");

// Adds group building, waiting and request filters to the chat details fixture. The two
// controllers live here rather than in the tests so that TearDown() controls when they go.
class GroupOperationsTest : public ChatDetailsFixture {
protected:
    // The controllers were given a pointer to the fixture's dialogs, its clock and its client.
    // They are destroyed before the base class tears down, since as members they would otherwise
    // outlive that step.
    void TearDown() override {
        details.reset();
        settings.reset();
        ChatDetailsFixture::TearDown();
    }

    // A group the viewer created with the others joined; `levels` goes into its power levels.
    void buildGroup(const QStringList &others, const QJsonObject &users = {},
                    const QJsonObject &events = {}) {
        // Accounts that already exist are left alone, so a test can add a user with a display name
        // first and still pass that user here.
        for (const QString &userId : others) {
            if (!homeserver.user(userId)) {
                homeserver.addUser(userId, QStringLiteral("pw"));
            }
        }
        homeserver.createRoom(alice, others, QStringLiteral("Team"), roomId);
        // Starts from the levels the room was created with and merges the users into them, so
        // entries that `users` does not name are kept. With {bob, 50} Bob is added beside whoever
        // is there; with {alice, 0} the creator's own level is overwritten.
        QJsonObject levels = homeserver.stateEvent(roomId, QStringLiteral("m.room.power_levels"))
                                 ->value(QStringLiteral("content"))
                                 .toObject();
        QJsonObject userLevels = levels.value(QStringLiteral("users")).toObject();
        for (auto it = users.begin(); it != users.end(); ++it) {
            userLevels.insert(it.key(), it.value());
        }
        levels.insert(QStringLiteral("users"), userLevels);
        // Unlike the users, a given `events` map replaces the created one as a whole: event types
        // it does not name fall back to the room's default levels. An empty map leaves the created
        // one in place.
        if (!events.isEmpty()) {
            levels.insert(QStringLiteral("events"), events);
        }
        // Written straight into the homeserver's room, not sent by the client, so
        // powerLevelWrites() does not count it and a test may expect exactly one write afterwards.
        homeserver.appendEvent(roomId, alice, QStringLiteral("m.room.power_levels"), levels,
                               QString());
        // A failed ASSERT in a helper returns from that helper alone. The wrapper makes this
        // function stop too, before it uses a room that may be null.
        ASSERT_NO_FATAL_FAILURE(settleRoom());
        const std::shared_ptr<Room> room = client->getRoomById(roomId);
        // The creator is not in `others`, hence the one more: {bob, carol} must give three joined
        // members.
        EXPECT_EQ(room->members({Membership::join}).size(), others.size() + 1);
        // Shows that the client holds the levels appended above and not those from the room's
        // creation, which a test would otherwise mistake for its own setup.
        EXPECT_EQ(RoomPermissions(*room).powerLevelsContent().value(QStringLiteral("users")),
                  QJsonValue(userLevels));
    }

    // Looked up anew on each call, and null until a sync has brought the room, so wait for it
    // before dereferencing.
    std::shared_ptr<Room> room() { return client->getRoomById(roomId); }

    // The client holds the room as the server has it once its next sync waits there; its
    // whole state is then loaded, as the pages load it.
    void settleRoom() {
        // The room alone is not enough, since it can appear before later events have arrived. A
        // held sync means the server has nothing more to hand over for now.
        ASSERT_TRUE(
            processEventsUntil([&] { return room() && homeserver.heldSyncCount(alice) >= 1; }));
        await(loadRoomState(room()));
    }

    void openDetails() {
        // Replaces an earlier controller, which lets a test open the page again after changing the
        // room. Connections made to the earlier one end with it, so connect after this call.
        details = std::make_unique<GroupDetailsController>(&dialogs, clock);
        details->setActiveClient(sharedClient());
        details->setRoomId(roomId);
        // What the controller answers is meaningful once loading has ended; reading it sooner
        // would test the loading state.
        ASSERT_TRUE(processEventsUntil([&] { return !details->loading(); }));
        // Whether the homeserver offers calls is known before the page is looked at.
        await(MatrixRtcSupport::of(*sharedClient()).check());
    }

    // The kick requests that reached the homeserver, so the size can be compared with the number
    // of members removed, and an empty list shows that nobody was even tried.
    QList<RecordedRequest> kicks() const {
        return homeserver.server().requests(
            QStringLiteral("/_matrix/client/v3/rooms/!group:localhost/kick"));
    }
    // The same path could also be read with GET, so the method is checked and only real writes are
    // counted.
    QList<RecordedRequest> powerLevelWrites() const {
        QList<RecordedRequest> writes;
        for (const RecordedRequest &request : homeserver.server().requests(statePath)) {
            if (request.method == "PUT") {
                writes.append(request);
            }
        }
        return writes;
    }

    // The timed-mute records written for the group, oldest first.
    QList<QJsonObject> muteRecords() const {
        // In the Matrix API this path begins with the user's id, so just its end is compared. The
        // decoded form is used because the characters of a room id may travel percent-encoded.
        // Requests are walked in the order the server lists them, so last() is the latest record.
        QList<QJsonObject> records;
        for (const RecordedRequest &request : homeserver.server().requests()) {
            if (request.method == "PUT" &&
                request.decodedPath.endsWith(
                    QStringLiteral("/rooms/") + roomId +
                    QStringLiteral("/account_data/com.zavivari.mute_until"))) {
                records.append(request.json());
            }
        }
        return records;
    }

    // Null until openDetails() or the test itself creates it.
    std::unique_ptr<GroupDetailsController> details;
    // Null until a test creates it; there is no helper for this one, so the test sets the client
    // and the room and waits for loading to end.
    std::unique_ptr<GroupSettingsController> settings;
};

TEST_F(GroupOperationsTest, MemberMenusFollowTheViewersRole) {
    // Alice owns the group; Bob is an admin, Carol a member.
    buildGroup({bob, carol}, {{bob, 50}});
    // Members are read after buildGroup() has loaded the state, so they carry the levels Alice
    // 100, Bob 50 and Carol none of her own.
    const RoomMember bobMember = room()->memberOrPlaceholder(bob);
    const RoomMember carolMember = room()->memberOrPlaceholder(carol);
    // Comparing whole lists also fixes the order of the entries. Bob at 50 can be demoted, while
    // Carol, below that, is offered the promotion instead.
    EXPECT_EQ(memberActionsFor(bobMember),
              (QList<MemberAction>{MemberAction::removeAdmin, MemberAction::remove}));
    EXPECT_EQ(memberActionsFor(carolMember),
              (QList<MemberAction>{MemberAction::makeAdmin, MemberAction::remove}));
    // The viewer gets no entry for herself, although she owns the group; leaving goes through a
    // different action.
    EXPECT_TRUE(memberActionsFor(room()->memberOrPlaceholder(alice)).isEmpty());
}

TEST_F(GroupOperationsTest, AnAdminSeesNothingOnAnOwner) {
    // Bob owns the group and made Alice an admin.
    homeserver.addUser(bob, QStringLiteral("pw"));
    // buildGroup() makes Alice the creator, so the room is made by hand here with Bob as its
    // owner.
    homeserver.createRoom(bob, {alice, carol}, QStringLiteral("Team"), roomId);
    QJsonObject levels = homeserver.stateEvent(roomId, QStringLiteral("m.room.power_levels"))
                             ->value(QStringLiteral("content"))
                             .toObject();
    // Replaces the users as a whole. Carol is not named and so has the room's default level, which
    // is why Alice at 50 may still act on her.
    levels.insert(QStringLiteral("users"), QJsonObject{{bob, 100}, {alice, 50}});
    homeserver.appendEvent(roomId, bob, QStringLiteral("m.room.power_levels"), levels, QString());
    ASSERT_NO_FATAL_FAILURE(settleRoom());
    // Checked first, because an empty menu on Bob would also come out if Alice's level had not
    // arrived and she had no rights at all.
    ASSERT_EQ(room()->powerLevelOf(alice), 50);
    EXPECT_TRUE(memberActionsFor(room()->memberOrPlaceholder(bob)).isEmpty());
    EXPECT_EQ(memberActionsFor(room()->memberOrPlaceholder(carol)),
              (QList<MemberAction>{MemberAction::makeAdmin, MemberAction::remove}));
}

TEST_F(GroupOperationsTest, AnOwnerLowersThePowerLevelsLevelOnceAndAnAdminNever) {
    // Changing the power levels needs 100 here, so an admin at 50 could not do it. This is the
    // state the call below has to repair.
    buildGroup({bob}, {}, {{QStringLiteral("m.room.power_levels"), 100}});
    EXPECT_TRUE(await(ensureAdminsCanManage(room())));
    // The result says whether a change was made, and the request count confirms that it took a
    // single write.
    ASSERT_EQ(powerLevelWrites().size(), 1);
    // Reads the body of the request itself, to check what the client sent and not what the server
    // made of it.
    const QJsonObject sent = QJsonDocument::fromJson(powerLevelWrites().first().body).object();
    EXPECT_EQ(sent.value(QStringLiteral("events"))
                  .toObject()
                  .value(QStringLiteral("m.room.power_levels")),
              QJsonValue(50));
    // Applied at once: a second call has nothing to change.
    EXPECT_FALSE(await(ensureAdminsCanManage(room())));
    // Still one: the second call found 50 already in the client's own copy of the levels and sent
    // nothing.
    EXPECT_EQ(powerLevelWrites().size(), 1);
}

TEST_F(GroupOperationsTest, AnAdminIsToldTheOwnerMustOpenTheSettingsFirst) {
    homeserver.addUser(bob, QStringLiteral("pw"));
    // Set before createRoom(), since it has to shape the levels the room is created with.
    homeserver.setPrivateChatPowerLevels(true);
    homeserver.createRoom(bob, {alice}, QStringLiteral("Team"), roomId);
    QJsonObject levels = homeserver.stateEvent(roomId, QStringLiteral("m.room.power_levels"))
                             ->value(QStringLiteral("content"))
                             .toObject();
    // Only the users are replaced. The level needed to change the power levels stays as the room
    // was created, and Alice at 50 does not reach it.
    levels.insert(QStringLiteral("users"), QJsonObject{{bob, 100}, {alice, 50}});
    homeserver.appendEvent(roomId, bob, QStringLiteral("m.room.power_levels"), levels, QString());
    ASSERT_NO_FATAL_FAILURE(settleRoom());
    ASSERT_EQ(room()->powerLevelOf(alice), 50);
    settings = std::make_unique<GroupSettingsController>(&dialogs, clock);
    settings->setActiveClient(sharedClient());
    settings->setRoomId(roomId);
    ASSERT_TRUE(processEventsUntil([&] { return !settings->loading(); }));
    EXPECT_FALSE(settings->loadFailed());
    // Two separate questions: at 50 Alice counts as someone who manages the group, yet she cannot
    // write its levels. The page has to show the settings while keeping the switches still.
    EXPECT_TRUE(settings->canManage());
    EXPECT_FALSE(settings->canChangeLevels());
    // Opening the page must not try to lower the level on an admin's behalf; that write is left to
    // an owner.
    EXPECT_TRUE(powerLevelWrites().isEmpty());
    // No switch reacts.
    settings->setPermission(int(MemberPermission::messages), false);
    // Asked together with the writes, because a request that had just been started might not have
    // reached the server yet.
    EXPECT_FALSE(settings->busy());
    EXPECT_TRUE(powerLevelWrites().isEmpty());
}

TEST_F(GroupOperationsTest, RemovingAskedAgainAfterTheDialogSendsNothingWhenTheRightWentAway) {
    buildGroup({bob, carol});
    openDetails();
    // While the dialog is open Bob becomes an owner.
    dialogs.whileOpen = [&] {
        // Runs while the dialog is up, after the menu's first check has passed. Bob goes to 100,
        // level with Alice, and a member can be removed only by someone above them.
        QJsonObject content = RoomPermissions(*room()).powerLevelsContent();
        QJsonObject users = content.value(QStringLiteral("users")).toObject();
        users.insert(bob, 100);
        content.insert(QStringLiteral("users"), users);
        // Stored directly in the client's room rather than sent through the homeserver, so the new
        // levels are in place before the dialog returns, without waiting for a sync.
        room()->storeStateEvent(Event(content, QStringLiteral("m.room.power_levels"),
                                      QStringLiteral("$raised"), alice,
                                      QDateTime::currentDateTimeUtc(), room().get(),
                                      EventStatus::synced, std::nullopt, QString()));
    };
    await(details->runMemberActionTask(bob, int(MemberAction::remove)));
    // One title shows that the dialog really opened, so the missing kick comes from the second
    // check and not from a refusal before asking.
    EXPECT_EQ(dialogs.titles.size(), 1);
    EXPECT_TRUE(kicks().isEmpty());
    // The early way out must release the busy state too, or the next action on this page would be
    // blocked.
    EXPECT_FALSE(details->busy());

    // Carol stays below Alice under the raised levels, so the same action now goes through; this
    // rules out that removing was broken altogether.
    dialogs.whileOpen = {};
    await(details->runMemberActionTask(carol, int(MemberAction::remove)));
    ASSERT_EQ(kicks().size(), 1);
    EXPECT_EQ(homeserver.membership(roomId, carol), QStringLiteral("leave"));
    // The list drops the row once the leave is back.
    ASSERT_TRUE(processEventsUntil([&] {
        // The rows are searched by id instead of counted, so the wait ends when Carol's own row is
        // gone.
        for (const MemberRowItem &row : details->members()) {
            if (row.userId == carol) {
                return false;
            }
        }
        return true;
    }));
}

TEST_F(GroupOperationsTest, DeletingWithTenMembersRemovesEachThenLeavesAndForgets) {
    // Gives @member0 to @member9, so with Alice eleven people are joined.
    QStringList others;
    for (int i = 0; i < 10; ++i) {
        others.append(QStringLiteral("@member%1:localhost").arg(i));
    }
    buildGroup(others);
    openDetails();
    EXPECT_TRUE(details->canDeleteGroup());
    EXPECT_TRUE(await(details->deleteGroupTask()));
    // Ten and not eleven: the owner is not kicked but leaves by herself, once the others are out.
    EXPECT_EQ(kicks().size(), 10);
    EXPECT_EQ(homeserver.membership(roomId, alice), QStringLiteral("leave"));
    // Matrix allows a room to be forgotten only after leaving it, so this request also depends on
    // the order of the steps.
    EXPECT_EQ(homeserver.server()
                  .requests(QStringLiteral("/_matrix/client/v3/rooms/!group:localhost/forget"))
                  .size(),
              1);
}

TEST_F(GroupOperationsTest, DeletingWithASecondOwnerRemovesNobody) {
    // Dave is at 100 like Alice, so she cannot remove him and the group cannot be emptied.
    buildGroup({bob, carol, dave}, {{dave, 100}});
    openDetails();
    QString shown;
    QObject::connect(details.get(), &GroupDetailsController::messageShown,
                     [&](const QString &text, int) { shown = text; });
    // The message is compared word for word below, so the language is fixed before the task that
    // produces it runs.
    const LanguageScope english(Language::english);
    // The task is called directly, without the menu, so the refusal has to come from the task
    // itself.
    EXPECT_FALSE(await(details->deleteGroupTask()));
    // The obstacle is found before the first kick. Removing Bob and Carol and then failing on Dave
    // would leave the group half emptied.
    EXPECT_TRUE(kicks().isEmpty());
    EXPECT_EQ(homeserver.membership(roomId, bob), QStringLiteral("join"));
    EXPECT_EQ(homeserver.membership(roomId, alice), QStringLiteral("join"));
    EXPECT_EQ(shown, QStringLiteral("Could not do that. Try again"));
}

// The labels of the details' "more" menu for the room, once the client holds it as the
// server has it.
QStringList menuLabelsOf(GroupDetailsController &details) {
    // Red entries get a suffix, so that one list comparison covers the wording, the order and the
    // destructive mark.
    QStringList labels;
    for (const MemberActionItem &entry : details.menuEntries()) {
        labels.append(entry.label + (entry.destructive ? QStringLiteral(" (red)") : QString()));
    }
    return labels;
}

TEST_F(GroupOperationsTest, TheMoreMenuOffersWhatEachChatAllows) {
    const LanguageScope english(Language::english);
    homeserver.addUser(bob, QStringLiteral("pw"));
    // Alice owns "Team"; Bob owns "Bobs" and made Alice an admin; a direct chat with Bob; her
    // Saved Messages.
    homeserver.createRoom(alice, {bob}, QStringLiteral("Team"), roomId);
    // A second room is needed because the four cases are compared in one test, with all rooms
    // present in the client at once.
    const QString adminRoom = QStringLiteral("!admin:localhost");
    homeserver.createRoom(bob, {alice}, QStringLiteral("Bobs"), adminRoom);
    QJsonObject levels = homeserver.stateEvent(adminRoom, QStringLiteral("m.room.power_levels"))
                             ->value(QStringLiteral("content"))
                             .toObject();
    // Alice gets 50 in Bob's room: enough to be an admin there, not to own it.
    levels.insert(QStringLiteral("users"), QJsonObject{{bob, 100}, {alice, 50}});
    homeserver.appendEvent(adminRoom, bob, QStringLiteral("m.room.power_levels"), levels,
                           QString());
    const QString direct = homeserver.createDirectChat(alice, bob);
    const QString saved = QStringLiteral("!saved:localhost");
    homeserver.createRoom(alice, {}, QStringLiteral("Saved Messages"), saved);
    // The tag is what marks the room as Saved Messages; its name would not do, as a group could be
    // called the same.
    homeserver.setRoomTag(alice, saved, QStringLiteral("com.zavivari.saved_messages"),
                          QJsonObject());
    // Tags and the list of direct chats are account data in Matrix and can arrive apart from the
    // room. Without waiting for them, the direct chat and the saved room could be taken for
    // ordinary groups.
    ASSERT_TRUE(processEventsUntil([&] {
        const std::shared_ptr<Room> savedRoom = client->getRoomById(saved);
        const std::shared_ptr<Room> directRoom = client->getRoomById(direct);
        const std::shared_ptr<Room> bobs = client->getRoomById(adminRoom);
        return savedRoom &&
               savedRoom->tags().contains(QStringLiteral("com.zavivari.saved_messages")) &&
               directRoom && directRoom->directChatPartnerId() && bobs &&
               client->getRoomById(roomId) && homeserver.heldSyncCount(alice) >= 1;
    }));
    await(loadRoomState(client->getRoomById(adminRoom)));
    ASSERT_EQ(client->getRoomById(adminRoom)->powerLevelOf(alice), 50);
    struct Case {
        QString roomId;
        QStringList labels;
    };
    // The owner may delete the group, the admin may just leave it. A direct chat offers neither a
    // member search nor leaving under that name, and Saved Messages can only be searched.
    const QList<Case> cases{
        {roomId,
         {QStringLiteral("Search"), QStringLiteral("Search members"),
          QStringLiteral("Leave group (red)"), QStringLiteral("Delete group (red)")}},
        {adminRoom,
         {QStringLiteral("Search"), QStringLiteral("Search members"),
          QStringLiteral("Leave group (red)")}},
        {direct, {QStringLiteral("Search"), QStringLiteral("Delete chat (red)")}},
        {saved, {QStringLiteral("Search")}},
    };
    for (const Case &one : cases) {
        await(loadRoomState(client->getRoomById(one.roomId)));
        // A fresh page for each room, so nothing carries over from the previous case.
        GroupDetailsController page(&dialogs, clock);
        page.setActiveClient(sharedClient());
        page.setRoomId(one.roomId);
        ASSERT_TRUE(processEventsUntil([&] { return !page.loading(); }));
        EXPECT_EQ(menuLabelsOf(page), one.labels) << one.roomId.toStdString();
        // An entry the menu does not offer does nothing.
        if (!page.menuActions().contains(ChatMenuAction::Delete)) {
            // "Delete chat" of a direct chat is the Leave action, as its own test further down
            // runs it, so Delete is not on offer there either. The task is run past the menu and
            // must stop before any dialog.
            await(page.runMenuActionTask(ChatMenuAction::Delete));
            EXPECT_TRUE(dialogs.titles.isEmpty()) << one.roomId.toStdString();
        }
    }
}

TEST_F(GroupOperationsTest, OnlyAnAnnouncementsMemberWhoMayNotPostSeesNoPermission) {
    // Members write from 50; Alice is held at 0.
    buildGroup({bob}, {{alice, 0}}, {});
    // Reads the levels back from the server, so that Alice's 0 is kept and one key is added to
    // them.
    QJsonObject levels = homeserver.stateEvent(roomId, QStringLiteral("m.room.power_levels"))
                             ->value(QStringLiteral("content"))
                             .toObject();
    // Writing a message now needs 50 and Alice has 0, although she created the room.
    levels.insert(QStringLiteral("events_default"), 50);
    homeserver.appendEvent(roomId, alice, QStringLiteral("m.room.power_levels"), levels, QString());
    // Waits until the client itself sees that she may not post; opening the page sooner would
    // check it against the old levels.
    ASSERT_TRUE(processEventsUntil([&] { return !canSendMessages(*room()); }));
    ASSERT_NO_FATAL_FAILURE(openDetails());
    EXPECT_EQ(details->access(), int(GroupAccess::Ready)) << "any other room shows its members";

    // The alias is what turns the room into the announcements room. Nothing else changes, so the
    // switch to NoPermission below is due to it alone.
    homeserver.appendEvent(roomId, alice, QStringLiteral("m.room.canonical_alias"),
                           {{QStringLiteral("alias"), QStringLiteral("#announcements:localhost")}},
                           QString());
    ASSERT_TRUE(processEventsUntil([&] { return isAnnouncementsRoom(*room()); }));
    // The same page is still open: it has to follow the new alias without being opened again.
    ASSERT_TRUE(
        processEventsUntil([&] { return details->access() == int(GroupAccess::NoPermission); }));

    // `levels` still holds the 50 needed for writing. Raising Alice from 0 to 50 reaches it
    // exactly, so the boundary itself counts as allowed.
    QJsonObject users = levels.value(QStringLiteral("users")).toObject();
    users.insert(alice, 50);
    levels.insert(QStringLiteral("users"), users);
    homeserver.appendEvent(roomId, alice, QStringLiteral("m.room.power_levels"), levels, QString());
    ASSERT_TRUE(processEventsUntil([&] { return details->access() == int(GroupAccess::Ready); }))
        << "one who may post there sees the members";
}

TEST_F(GroupOperationsTest, SearchAndSearchMembersOpenTheirPages) {
    buildGroup({bob});
    openDetails();
    // The controller does not navigate; it asks for a location through a signal. The paths are
    // collected in one list, which also shows that each action asked once and in turn.
    QStringList shown;
    QObject::connect(details.get(), &GroupDetailsController::locationRequested,
                     [&](const QString &location) { shown.append(location); });
    await(details->runMenuActionTask(ChatMenuAction::Search));
    await(details->runMenuActionTask(ChatMenuAction::Members));
    EXPECT_EQ(shown, (QStringList{QStringLiteral("/rooms/!group:localhost/search"),
                                  QStringLiteral("/rooms/!group:localhost/details/members")}));
}

TEST_F(GroupOperationsTest, DeletingAnUnnamedGroupAsksAboutTheQuotedWordGroup) {
    const LanguageScope english(Language::english);
    homeserver.addUser(bob, QStringLiteral("pw"));
    // Created without a name, so the dialog has to fall back to the word "Group".
    homeserver.createRoom(alice, {bob}, QString(), roomId);
    ASSERT_NO_FATAL_FAILURE(settleRoom());
    openDetails();
    bool closed = false;
    QObject::connect(details.get(), &GroupDetailsController::groupClosed, [&] { closed = true; });
    // The user says no. The title is still recorded, which shows that the question came before any
    // removal.
    dialogs.accept = false;
    await(details->runMenuActionTask(ChatMenuAction::Delete));
    EXPECT_EQ(dialogs.titles, QStringList{QStringLiteral("Delete \"Group\"?")});
    EXPECT_TRUE(kicks().isEmpty());
    EXPECT_FALSE(closed);
    EXPECT_EQ(homeserver.membership(roomId, alice), QStringLiteral("join"));

    // Confirmed: Bob is removed, the owner leaves, and the app goes back to the list.
    dialogs.accept = true;
    // The dialogs accept now, and the same action on the same page must work after an earlier
    // refusal.
    await(details->runMenuActionTask(ChatMenuAction::Delete));
    EXPECT_EQ(kicks().size(), 1);
    EXPECT_EQ(homeserver.membership(roomId, alice), QStringLiteral("leave"));
    EXPECT_TRUE(closed);
    // The task has to give up its busy state even though the room it worked on is gone.
    EXPECT_FALSE(details->busy());
}

TEST_F(GroupOperationsTest, DeleteChatOfADirectChatLeavesAndForgetsItOrSaysItCouldNot) {
    const LanguageScope english(Language::english);
    homeserver.addUser(bob, QStringLiteral("pw"));
    const QString direct = homeserver.createDirectChat(alice, bob);
    // Until the partner is known the room looks like a group, and the page would take the group's
    // way out.
    ASSERT_TRUE(processEventsUntil([&] {
        const std::shared_ptr<Room> room = client->getRoomById(direct);
        return room && room->directChatPartnerId();
    }));
    // Built by hand because openDetails() always opens `roomId`, while a direct chat gets its id
    // from the homeserver.
    details = std::make_unique<GroupDetailsController>(&dialogs, clock);
    details->setActiveClient(sharedClient());
    details->setRoomId(direct);
    ASSERT_TRUE(processEventsUntil([&] { return !details->loading(); }));
    int closed = 0;
    QObject::connect(details.get(), &GroupDetailsController::groupClosed, [&] { ++closed; });
    const QString leavePath =
        QStringLiteral("/_matrix/client/v3/rooms/") + direct + QStringLiteral("/leave");
    const QString forgetPath =
        QStringLiteral("/_matrix/client/v3/rooms/") + direct + QStringLiteral("/forget");

    // The server refuses: the progress dialog says so in one sentence and the chat stays.
    homeserver.server().enqueue(
        "POST", leavePath,
        ScriptedResponse::matrixError(403, QStringLiteral("M_FORBIDDEN"), QStringLiteral("No")));
    // Wraps the action so that finish() has a value to return. A coroutine lambda reads its
    // captures from the lambda object, so `run` is a named local that outlives the task; calling a
    // temporary would leave the captures dangling.
    const auto run = [&]() -> QCoro::Task<bool> {
        co_await details->runMenuActionTask(ChatMenuAction::Leave);
        co_return true;
    };
    EXPECT_TRUE(finish(run()));
    EXPECT_EQ(dialogs.titles, QStringList{QStringLiteral("Delete chat")});
    EXPECT_EQ(dialogs.errorText, QStringLiteral("Couldn't complete this. Try again."));
    // A failed leave must not close the page, since the chat is still there to go back to.
    EXPECT_EQ(closed, 0);
    EXPECT_EQ(homeserver.membership(direct, alice), QStringLiteral("join"));
    EXPECT_FALSE(details->busy());

    // Cleared so that an empty text after the second run means that this run reported nothing.
    dialogs.errorText.clear();
    // The scripted refusal was used up by the first run, so the homeserver answers this one
    // itself.
    EXPECT_TRUE(finish(run()));
    EXPECT_EQ(dialogs.errorText, QString());
    EXPECT_EQ(homeserver.membership(direct, alice), QStringLiteral("leave"));
    EXPECT_EQ(homeserver.server().requests(forgetPath).size(), 1);
    EXPECT_EQ(closed, 1);
}

TEST_F(GroupOperationsTest, AnOwnerWithOnlyMembersChoosesAnAdminAndCancelKeepsThemIn) {
    // The group has no admin besides the owner, and changing the levels needs 100. Whoever is
    // chosen must therefore get a new level and a lower requirement.
    buildGroup({bob, carol}, {}, {{QStringLiteral("m.room.power_levels"), 100}});
    openDetails();
    QList<MemberRowItem> offered;
    QObject::connect(details.get(), &GroupDetailsController::memberChoiceRequested,
                     [&](const QString &, const QList<MemberRowItem> &candidates) {
                         // Answers from within the signal, with an empty id for cancel. The
                         // controller has to be ready for an answer before its own emission
                         // returns.
                         offered = candidates;
                         details->answerMemberChoice(QString());
                     });
    EXPECT_FALSE(await(details->leaveGroupTask()));
    EXPECT_EQ(offered.size(), 2);
    EXPECT_EQ(homeserver.membership(roomId, alice), QStringLiteral("join"));
    // Cancelling promotes nobody: the levels are written after the choice, not in preparation for
    // it.
    EXPECT_TRUE(powerLevelWrites().isEmpty());

    // Choosing Bob makes him an admin who can manage, then the owner leaves.
    QObject::disconnect(details.get(), &GroupDetailsController::memberChoiceRequested, nullptr,
                        nullptr);
    // The first handler had to be disconnected before this. Handlers run in the order they were
    // connected, so its empty answer would come first and cancel the choice.
    QObject::connect(
        details.get(), &GroupDetailsController::memberChoiceRequested,
        [&](const QString &, const QList<MemberRowItem> &) { details->answerMemberChoice(bob); });
    EXPECT_TRUE(await(details->leaveGroupTask()));
    EXPECT_EQ(homeserver.membership(roomId, alice), QStringLiteral("leave"));
    const QJsonObject levels = homeserver.stateEvent(roomId, QStringLiteral("m.room.power_levels"))
                                   ->value(QStringLiteral("content"))
                                   .toObject();
    // Both values are needed: Bob at 50 could not change the levels if they still asked for 100,
    // and after the owner has left nobody could repair that.
    EXPECT_EQ(levels.value(QStringLiteral("users")).toObject().value(bob), QJsonValue(50));
    EXPECT_EQ(levels.value(QStringLiteral("events"))
                  .toObject()
                  .value(QStringLiteral("m.room.power_levels")),
              QJsonValue(50));
}

TEST_F(GroupOperationsTest, AnOwnerWhoseOthersAreAllInvitedLeavesWithoutAChooser) {
    // Alice is alone at first. Bob is added to the homeserver afterwards and merely invited, so no
    // joined member is left to choose.
    buildGroup({});
    homeserver.addUser(bob, QStringLiteral("pw"));
    homeserver.invite(roomId, alice, bob);
    ASSERT_TRUE(
        processEventsUntil([&] { return room()->members({Membership::invite}).size() == 1; }));
    openDetails();
    bool asked = false;
    // Answers although no question is expected, so that a wrong one fails the check below instead
    // of leaving the task waiting for an answer.
    QObject::connect(details.get(), &GroupDetailsController::memberChoiceRequested,
                     [&](const QString &, const QList<MemberRowItem> &) {
                         asked = true;
                         details->answerMemberChoice(QString());
                     });
    EXPECT_TRUE(await(details->leaveGroupTask()));
    EXPECT_FALSE(asked);
    EXPECT_EQ(homeserver.membership(roomId, alice), QStringLiteral("leave"));
}

TEST_F(GroupOperationsTest, TheMembersListFollowsInvitesAndSearches) {
    // Added before buildGroup(), which skips existing accounts; otherwise Bob would have no
    // display name to search for.
    homeserver.addUser(FakeUser{bob, QStringLiteral("pw"), QStringLiteral("Robert"), {}});
    buildGroup({bob, carol});
    openDetails();
    // Alice, Bob and Carol. The viewer, who owns the group, comes first.
    ASSERT_EQ(details->members().size(), 3);
    EXPECT_EQ(details->members().first().userId, alice);
    homeserver.addUser(dave, QStringLiteral("pw"));
    homeserver.invite(roomId, alice, dave);
    ASSERT_TRUE(processEventsUntil([&] { return details->members().size() == 4; }));
    // Dave has been invited but has not joined; he is listed after the joined members and marked.
    EXPECT_TRUE(details->members().last().invited);
    // Bob has a display name that the query does not hold: his id does not count.
    details->setQuery(QStringLiteral("  bob "));
    EXPECT_TRUE(details->members().isEmpty());
    // Capitals and the spaces around a query make no difference: "ROBE" finds "Robert", and " caro
    // " below finds Carol.
    details->setQuery(QStringLiteral("ROBE"));
    ASSERT_EQ(details->members().size(), 1);
    EXPECT_EQ(details->members().first().userId, bob);
    // Carol has none: her localpart counts.
    details->setQuery(QStringLiteral(" caro "));
    ASSERT_EQ(details->members().size(), 1);
    EXPECT_EQ(details->members().first().userId, carol);
}

TEST_F(GroupOperationsTest, MemberRowsSayWhoIsOnlineAndWhenOthersWereLastActive) {
    LanguageScope english(Language::english);
    buildGroup({bob, carol});
    openDetails();
    // A missing row gives its own text, since an empty one is a valid answer meaning that nothing
    // is known about the member.
    const auto presenceOf = [&](const QString &userId) {
        for (const MemberRowItem &row : details->members()) {
            if (row.userId == userId) {
                return row.presence;
            }
        }
        return QStringLiteral("(no row)");
    };
    EXPECT_EQ(presenceOf(bob), QString()) << "nothing known: no line";
    // Presence is applied to the client directly, without a sync, and the rows are read right
    // after it. The change therefore has to show at once.
    CachedPresence online;
    online.userid = bob;
    online.presence = PresenceType::online;
    client->applyPresence(online);
    CachedPresence away;
    away.userid = carol;
    away.presence = PresenceType::offline;
    away.lastActiveTimestamp = QDateTime(QDate(2024, 3, 5), QTime(9, 30));
    client->applyPresence(away);
    EXPECT_EQ(presenceOf(bob), QStringLiteral("Online"));
    EXPECT_TRUE(presenceOf(carol).startsWith(QStringLiteral("Last active: ")))
        << presenceOf(carol).toStdString();
    // The time itself is not compared; it is enough that something follows the prefix, so the
    // format may change.
    EXPECT_GT(presenceOf(carol).size(), QStringLiteral("Last active: ").size());
}

TEST_F(GroupOperationsTest, RemovePhotoSendsAnEmptyAvatar) {
    buildGroup({bob});
    // Gives the room a photo first, or removing one would prove nothing.
    homeserver.appendEvent(roomId, alice, QStringLiteral("m.room.avatar"),
                           {{QStringLiteral("url"), QStringLiteral("mxc://localhost/old")}},
                           QString());
    ASSERT_TRUE(
        processEventsUntil([&] { return room()->stateEvent(QStringLiteral("m.room.avatar")); }));
    settings = std::make_unique<GroupSettingsController>(&dialogs, clock);
    settings->setActiveClient(sharedClient());
    settings->setRoomId(roomId);
    ASSERT_TRUE(processEventsUntil([&] { return !settings->loading(); }));
    EXPECT_TRUE(settings->hasPhoto());
    // No value means no photo, so this single task serves both setting and removing.
    EXPECT_TRUE(finish(settings->setPhotoTask(std::nullopt)));
    const std::optional<QJsonObject> avatar =
        homeserver.stateEvent(roomId, QStringLiteral("m.room.avatar"));
    // Matrix state cannot be deleted, only overwritten. The event is therefore still there after
    // the removal, with empty content.
    ASSERT_TRUE(avatar);
    EXPECT_EQ(avatar->value(QStringLiteral("content")).toObject(), QJsonObject());
}

TEST_F(GroupOperationsTest, UseTextStartsWithTheGroupsInitialsAndSetsTheDrawnPhoto) {
    buildGroup({bob});
    settings = std::make_unique<GroupSettingsController>(&dialogs, clock);
    settings->setActiveClient(sharedClient());
    settings->setRoomId(roomId);
    ASSERT_TRUE(processEventsUntil([&] { return !settings->loading(); }));
    QObject view;
    TextAvatarEditorState *editor = settings->createTextPhotoEditor(&view);
    ASSERT_TRUE(editor);
    // The editor starts from the room's name, "Team", and the expected text comes from the same
    // function that gives avatars their initials.
    EXPECT_EQ(editor->normalizedText(), Avatar::initialsOf(QStringLiteral("Team")));
    const QByteArray png = renderTextAvatarPng(QColor(0x25, 0x63, 0xEB), QStringLiteral("T"));
    ASSERT_FALSE(png.isEmpty());
    // Forgets the requests made while the page loaded, so the upload counted below belongs to this
    // photo.
    homeserver.server().clearRequests();
    EXPECT_TRUE(finish(settings->setTextPhotoTask(png)));
    EXPECT_EQ(homeserver.server().requests(QStringLiteral("/_matrix/media/v3/upload")).size(), 1);
    const std::optional<QJsonObject> avatar =
        homeserver.stateEvent(roomId, QStringLiteral("m.room.avatar"));
    ASSERT_TRUE(avatar);
    // The state must name the uploaded image by its media address. The rest of it is chosen by the
    // server, so only the scheme is compared.
    EXPECT_TRUE(avatar->value(QStringLiteral("content"))
                    .toObject()
                    .value(QStringLiteral("url"))
                    .toString()
                    .startsWith(QStringLiteral("mxc://")));
}

TEST_F(GroupOperationsTest, SwitchesWriteTheirKeysAndShowAtOnce) {
    buildGroup({bob});
    settings = std::make_unique<GroupSettingsController>(&dialogs, clock);
    settings->setActiveClient(sharedClient());
    settings->setRoomId(roomId);
    ASSERT_TRUE(processEventsUntil([&] { return !settings->loading(); }));
    // The list is indexed by the value of MemberPermission below, so its order must stay that of
    // the enum.
    ASSERT_EQ(settings->switches().size(), 4);
    EXPECT_FALSE(settings->switches().at(int(MemberPermission::editInfo)).on);
    // The room is captured as a shared pointer by value, which keeps it alive for as long as the
    // callable is held.
    await(settings->saveSetting(
        [r = room()] { return setMembersCan(r, MemberPermission::editInfo, true); }));
    // One switch covers three event types but goes out as a single write, so the group never has
    // just part of the permission.
    ASSERT_EQ(powerLevelWrites().size(), 1);
    const QJsonObject events = QJsonDocument::fromJson(powerLevelWrites().first().body)
                                   .object()
                                   .value(QStringLiteral("events"))
                                   .toObject();
    // 0 is the level of a plain member, so anyone in the group may now change the name, the photo
    // and the topic.
    EXPECT_EQ(events.value(QStringLiteral("m.room.name")), QJsonValue(0));
    EXPECT_EQ(events.value(QStringLiteral("m.room.avatar")), QJsonValue(0));
    EXPECT_EQ(events.value(QStringLiteral("m.room.topic")), QJsonValue(0));
    // Read as soon as the task is done, with no wait for the switch to come back through a sync.
    EXPECT_TRUE(settings->switches().at(int(MemberPermission::editInfo)).on);
    EXPECT_FALSE(settings->busy());
}

TEST_F(GroupOperationsTest, TheHeaderNamesTheRoomAndOffersWhatTheViewersLevelAllows) {
    const LanguageScope english(Language::english);
    homeserver.addUser(bob, QStringLiteral("pw"), QStringLiteral("Bob"));
    // Bob's unnamed group: other apps would call it "Bob".
    homeserver.createRoom(bob, {alice}, QString(), roomId);
    ASSERT_NO_FATAL_FAILURE(settleRoom());
    // `levels` is the complete content of the event for that case; the flags are the expected
    // answers for adding members, changing the photo and opening the settings.
    struct Case {
        const char *name;
        QJsonObject levels;
        bool add;
        bool avatar;
        bool edit;
    };
    // Alice stands at 10, so levels of 10 and 11 lie right at and just above what she may do.
    const QJsonObject users{{bob, 100}, {alice, 10}};
    // An invite level of 10 lets her add members (10 >= 10), one of 11 does not. The photo and the
    // name need 50 unless `events` names them, and either one at 10 opens the settings. In the
    // last case she has no entry and there is no invite level: both default to 0, so she may add
    // members.
    const Case cases[] = {
        {"exactly the invite level",
         {{"users", users}, {"invite", 10}, {"state_default", 50}, {"events", QJsonObject()}},
         true,
         false,
         false},
        {"one below it",
         {{"users", users}, {"invite", 11}, {"state_default", 50}, {"events", QJsonObject()}},
         false,
         false,
         false},
        {"may set the photo",
         {{"users", users},
          {"invite", 11},
          {"state_default", 50},
          {"events", QJsonObject{{"m.room.avatar", 10}}}},
         false,
         true,
         true},
        {"may rename",
         {{"users", users},
          {"invite", 11},
          {"state_default", 50},
          {"events", QJsonObject{{"m.room.name", 10}}}},
         false,
         false,
         true},
        {"no invite level",
         {{"users", QJsonObject{{bob, 100}}}, {"state_default", 50}},
         true,
         false,
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        homeserver.appendEvent(roomId, bob, QStringLiteral("m.room.power_levels"), c.levels,
                               QString());
        // Compares the whole content, because the previous case's levels may still be in the
        // client and differ by a single number.
        ASSERT_TRUE(processEventsUntil(
            [&] { return RoomPermissions(*room()).powerLevelsContent() == c.levels; }));
        // Opens a new page for every case, replacing the one from the case before.
        openDetails();
        EXPECT_EQ(details->headerTitle(), QStringLiteral("Group"));
        EXPECT_FALSE(details->savedMessages());
        EXPECT_EQ(details->canInvite(), c.add);
        EXPECT_EQ(details->canChangeAvatar(), c.avatar);
        EXPECT_EQ(details->canOpenSettings(), c.edit);
    }
}

TEST_F(GroupOperationsTest, SavedMessagesHeaderHasItsNameAndNoEditOrPhotoChange) {
    const LanguageScope english(Language::english);
    // The room is called "Notes" on purpose: the title has to come from the tag and not from this
    // name.
    homeserver.createRoom(alice, {}, QStringLiteral("Notes"), roomId);
    homeserver.setRoomTag(alice, roomId, QStringLiteral("com.zavivari.saved_messages"),
                          QJsonObject());
    ASSERT_TRUE(processEventsUntil([&] {
        return room() && room()->tags().contains(QStringLiteral("com.zavivari.saved_messages"));
    }));
    await(loadRoomState(room()));
    openDetails();
    EXPECT_TRUE(details->savedMessages());
    EXPECT_EQ(details->headerTitle(), QStringLiteral("Saved Messages"));
    EXPECT_FALSE(details->canChangeAvatar()) << "the owner could, in any other room";
    EXPECT_FALSE(details->canOpenSettings());
    EXPECT_EQ(menuLabelsOf(*details), QStringList{QStringLiteral("Search")});
}

TEST_F(GroupOperationsTest, TheHeadersMuteAsksHowLongAndAMutedRoomUnmutesAtOnce) {
    const LanguageScope english(Language::english);
    buildGroup({bob});
    openDetails();
    // Records each time the page asks for the list of durations, so the test can tell asking from
    // muting.
    const auto sheets = recordSignal(details.get(), &GroupDetailsController::muteOptionsRequested);
    const auto runMute = [this]() -> QCoro::Task<bool> {
        co_await details->muteOrUnmuteTask();
        co_return true;
    };
    // The room is not muted, so the action only asks. Nothing changes until muteChosenTask()
    // brings the answer.
    finish(runMute());
    EXPECT_EQ(sheets->size(), 1);
    EXPECT_FALSE(details->muted());
    EXPECT_EQ(details->muteLabel()->label(), QString());

    // The clock moves during the task, so the moment of choosing is known only to lie between two
    // readings. The end must fall in the same span, eight hours on: 8 * 3,600,000 = 28,800,000 ms.
    const qint64 now = clock->nowMs();
    EXPECT_TRUE(finish(details->muteChosenTask(MuteDuration::eightHours)));
    const qint64 after = clock->nowMs();
    ASSERT_EQ(muteRecords().size(), 1);
    // Eight hours from when it was chosen (the test's clock runs on while the dialog shows).
    const qint64 until = qint64(muteRecords().first().value(QStringLiteral("until")).toDouble());
    EXPECT_GE(until, now + 8 * 3'600'000);
    EXPECT_LE(until, after + 8 * 3'600'000);
    ASSERT_TRUE(processEventsUntil([&] { return details->muted(); }));
    // Muting leaves mentions on; it does not silence the room completely.
    EXPECT_EQ(room()->pushRuleState(), PushRuleState::mentionsOnly);
    EXPECT_TRUE(details->muteLabel()->label().startsWith(QStringLiteral("Muted until")))
        << details->muteLabel()->label().toStdString();

    // Muted: the same action unmutes without asking.
    finish(runMute());
    // Still one: unmuting did not ask for a duration again.
    EXPECT_EQ(sheets->size(), 1);
    ASSERT_TRUE(processEventsUntil([&] { return !details->muted(); }));
    // Unmuting writes a second record, an empty one, over the first. With the old end left in
    // place, the room would still carry a time for a mute that no longer exists.
    ASSERT_EQ(muteRecords().size(), 2);
    EXPECT_EQ(muteRecords().last(), QJsonObject()) << "the end of the mute is cleared";
    EXPECT_EQ(details->muteLabel()->label(), QString());
    EXPECT_EQ(dialogs.errorText, QString());
}

TEST_F(GroupOperationsTest, TheHeadersVideoCallAsksAGroupWhomToRingAndStartsQuietlyAlone) {
    buildGroup({bob});
    openDetails();
    QStringList started;
    // Takes the place of the code that opens the call, and keeps the room ids in the order they
    // were started.
    details->setStartCall([&](const QString &id) { started.append(id); });
    const auto asked = recordSignal(details.get(), &GroupDetailsController::ringChoiceRequested);
    ASSERT_TRUE(details->canCall());

    await(details->startCallTask());
    // The signal carries the number of people who could be rung, and the call waits for the answer
    // to it.
    ASSERT_EQ(asked->size(), 1);
    EXPECT_EQ(asked->first().first().toInt(), 1) << "Bob, not the caller";
    EXPECT_TRUE(started.isEmpty());
    details->ringChosen(true);
    EXPECT_EQ(started, QStringList{roomId});
    // How to ring is not passed to the callback, which gets just the room id; it is left to be
    // picked up under that id.
    EXPECT_EQ(takeCallRingMode(roomId), CallRingMode::ringEveryone);

    // A dismissed question starts nothing.
    await(details->startCallTask());
    // Dismissing ends the question, so the late ringChosen() that follows has nothing to answer
    // and must not start a call.
    details->ringDismissed();
    details->ringChosen(true);
    EXPECT_EQ(started.size(), 1);

    // Already in a call: nothing at all.
    details->setCallActive([] { return true; });
    await(details->startCallTask());
    // Two in all: the answered question and the dismissed one. During a call no third is asked.
    EXPECT_EQ(asked->size(), 2);
    EXPECT_EQ(started.size(), 1);

    // The only joined member calls quietly without being asked.
    details->setCallActive({});
    // Clearing the function above counts as not being in a call. The new room has Alice as its
    // only member, so there is nobody to ring.
    const QString solo = QStringLiteral("!solo:localhost");
    homeserver.createRoom(alice, {}, QStringLiteral("Solo"), solo);
    ASSERT_TRUE(processEventsUntil([&] { return client->getRoomById(solo) != nullptr; }));
    await(loadRoomState(client->getRoomById(solo)));
    // The same page is moved to another room, so the count of those to ring must be worked out
    // again and not kept from the group.
    details->setRoomId(solo);
    ASSERT_TRUE(processEventsUntil([&] { return !details->loading(); }));
    await(details->startCallTask());
    EXPECT_EQ(asked->size(), 2);
    EXPECT_EQ(started, (QStringList{roomId, solo}));
    EXPECT_EQ(takeCallRingMode(solo), CallRingMode::quiet);
}

// The development server's "Dev team": Somchai made it and the viewer is a member at level 0.
// The levels a new room gets alone ask state_default for the call membership, so only its
// maker may call; named at 0, as in the groups the app makes, every member may.
TEST_F(GroupOperationsTest, TheHeadersVideoCallShowsForAMemberWhereMembersMayCall) {
    homeserver.addUser(bob, QStringLiteral("pw"));
    homeserver.createRoom(bob, {alice}, QStringLiteral("Dev team"), roomId);
    ASSERT_NO_FATAL_FAILURE(settleRoom());
    openDetails();
    // Set so that a missing callback cannot be the reason for canCall() being false.
    details->setStartCall([](const QString &) {});
    EXPECT_EQ(room()->ownPowerLevel(), 0);
    EXPECT_FALSE(details->canCall()) << "the call membership needs state_default (50)";

    // Recording starts once the page has loaded, so any signal caught comes from the change of
    // levels that follows.
    const auto headers = recordSignal(details.get(), &GroupDetailsController::headerChanged);
    // Uses the development server's own helper, so its demo groups and this test rely on the same
    // levels.
    dev::letMembersCall(homeserver, roomId, bob);
    // The header hears of it after the levels are read, a turn or more later.
    ASSERT_TRUE(processEventsUntil([&] { return details->canCall() && !headers->isEmpty(); }))
        << "the header hears of it";
    const QJsonObject events =
        RoomPermissions(*room()).powerLevelsContent().value(QStringLiteral("events")).toObject();
    // Compared with the levels the app gives new groups instead of a number, so the helper cannot
    // drift away from them unnoticed.
    EXPECT_EQ(events.value(eventType::callMember), newGroupPowerLevels()
                                                       .value(QStringLiteral("events"))
                                                       .toObject()
                                                       .value(eventType::callMember))
        << "the level the app gives its own groups";
}

} // namespace
} // namespace zv::testing
