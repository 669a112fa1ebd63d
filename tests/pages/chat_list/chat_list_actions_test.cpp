#include "api/matrix_names.h"
#include "client/archived_chats_watcher.h"
#include "pages/chat_list/chat_list_fixture.h"
#include "pages/chat_list/pinned_chat_order.h"
#include "room/timed_mute.h"
#include "support/open_dialog_host.h"

#include <QJsonArray>

namespace zv::testing {
namespace {

// What the chat rows' menu and swipe entries do, against the fake homeserver.
class ChatListActionsTest : public ChatListFixture {
protected:
    void SetUp() override {
        ChatListFixture::SetUp();
        homeserver.addUser(bob, QStringLiteral("pw"), QStringLiteral("Bob"));
    }

    // A group with Bob that the client lists.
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

    void pin(const std::shared_ptr<Room> &room, double order) {
        await(client->setRoomTag(alice, room->id(), roomTag::favourite,
                                 {{QStringLiteral("order"), order}}));
        EXPECT_TRUE(eventually([&] {
            return room->tags().value(roomTag::favourite).order == std::optional<double>(order);
        }));
    }

    std::optional<double> serverOrder(const std::shared_ptr<Room> &room) const {
        const QJsonValue order = homeserver.roomTags(alice, room->id())
                                     .value(roomTag::favourite)
                                     .toObject()
                                     .value(QStringLiteral("order"));
        return order.isDouble() ? std::optional<double>(order.toDouble()) : std::nullopt;
    }

    int requestsTo(const QByteArray &method, const QString &pathEnd) const {
        int count = 0;
        for (const RecordedRequest &request : homeserver.server().requests()) {
            count += request.method == method && request.decodedPath.endsWith(pathEnd);
        }
        return count;
    }

    const QString alice = QStringLiteral("@alice:localhost");
    const QString bob = QStringLiteral("@bob:localhost");
};

TEST_F(ChatListActionsTest, PinningPutsTheChatFirstAndAnEleventhPinIsRefused) {
    ChatListController &page = openPage();
    QList<std::shared_ptr<Room>> pinned;
    for (int i = 0; i < 10; ++i) {
        pinned.append(group(QStringLiteral("Pinned %1").arg(i)));
    }
    const std::shared_ptr<Room> first = pinned.takeFirst();
    pin(pinned.first(), 0.5);
    // Pinned before a first favourite at 0.5, the chat gets 0.25 and nothing else moves.
    await(page.runChatContextAction(first->id(), ChatContextAction::favorite));
    EXPECT_EQ(serverOrder(first), 0.25);
    EXPECT_EQ(requestsTo("PUT", QStringLiteral("/tags/m.favourite")), 2);
    EXPECT_FALSE(page.pinBusy());
    EXPECT_EQ(page.pinnedChatIds().value(0), first->id());

    for (int i = 1; i < pinned.size(); ++i) {
        await(page.runChatContextAction(pinned.at(i)->id(), ChatContextAction::favorite));
    }
    ASSERT_EQ(page.pinnedChatIds().size(), 10);
    const std::shared_ptr<Room> eleventh = group(QStringLiteral("One too many"));
    const int puts = requestsTo("PUT", QStringLiteral("/tags/m.favourite"));
    await(page.runChatContextAction(eleventh->id(), ChatContextAction::favorite));
    EXPECT_EQ(messages.value(messages.size() - 1), QStringLiteral("You can pin up to 10 chats"));
    EXPECT_EQ(requestsTo("PUT", QStringLiteral("/tags/m.favourite")), puts);
    EXPECT_FALSE(eleventh->isFavourite());

    // Unpinning works with ten pinned: the tag goes on the server, then here.
    await(page.runChatContextAction(first->id(), ChatContextAction::favorite));
    EXPECT_FALSE(homeserver.roomTags(alice, first->id()).contains(roomTag::favourite));
    EXPECT_FALSE(first->isFavourite());
}

TEST_F(ChatListActionsTest, APinRightAfterATagChangeReadsTheRoomsTagsNotTheLastRebuild) {
    ChatListController &page = openPage();
    QList<std::shared_ptr<Room>> rooms;
    for (int i = 0; i < 11; ++i) {
        rooms.append(group(QStringLiteral("Chat %1").arg(i)));
    }
    ASSERT_TRUE(eventually([&] { return page.pinnedChatIds().isEmpty(); }));
    ArchivedChatsWatcher &watcher = ArchivedChatsWatcher::forClient(*client);
    // Set here in the same turn as the pin: the list has not heard of it yet.
    const QJsonObject half{{QStringLiteral("order"), 0.5}};
    watcher.setTagLocally(*rooms.at(0), roomTag::favourite, half);
    await(page.runChatContextAction(rooms.at(1)->id(), ChatContextAction::favorite));
    EXPECT_EQ(serverOrder(rooms.at(1)), 0.25);

    for (int i = 2; i < 10; ++i) {
        const QJsonObject order{{QStringLiteral("order"), 0.5 + i / 100.0}};
        watcher.setTagLocally(*rooms.at(i), roomTag::favourite, order);
    }
    const int puts = requestsTo("PUT", QStringLiteral("/tags/m.favourite"));
    await(page.runChatContextAction(rooms.at(10)->id(), ChatContextAction::favorite));
    EXPECT_EQ(messages.value(messages.size() - 1), QStringLiteral("You can pin up to 10 chats"));
    EXPECT_EQ(requestsTo("PUT", QStringLiteral("/tags/m.favourite")), puts);
    EXPECT_FALSE(rooms.at(10)->isFavourite());
}

TEST_F(ChatListActionsTest, ARefusedOrderOfAMoveRestoresOnlyTheChatsTheServerDidNotTake) {
    ChatListController &page = openPage();
    const std::shared_ptr<Room> a = group(QStringLiteral("A"));
    const std::shared_ptr<Room> b = group(QStringLiteral("B"));
    const std::shared_ptr<Room> c = group(QStringLiteral("C"));
    // Equal orders do not rise: a move renumbers all three, one request each.
    pin(a, 0.5);
    pin(b, 0.5);
    pin(c, 0.5);
    // The list learns of a tag after the room does.
    QStringList shown;
    ASSERT_TRUE(eventually([&] {
        shown = page.pinnedChatIds();
        return shown.size() == 3;
    }));
    const QString moved = shown.at(2);
    // The second request of the move is refused.
    const QStringList order{moved, shown.at(0), shown.at(1)};
    homeserver.server().enqueue(
        "PUT",
        QStringLiteral("/_matrix/client/v3/user/") + alice + QStringLiteral("/rooms/") +
            order.at(1) + QStringLiteral("/tags/m.favourite"),
        ScriptedResponse::matrixError(403, QStringLiteral("M_FORBIDDEN"), QStringLiteral("No")));

    await(page.reorderPinnedChats(shown, 2, 0));
    EXPECT_EQ(messages.value(messages.size() - 1),
              QStringLiteral("Couldn't complete this. Try again."));
    EXPECT_FALSE(page.pinBusy());
    // Every chat shows the order the server holds: the first took its new one.
    for (const QString &id : order) {
        const std::shared_ptr<Room> room = client->getRoomById(id);
        EXPECT_EQ(room->tags().value(roomTag::favourite).order, serverOrder(room))
            << id.toStdString();
    }
    EXPECT_EQ(serverOrder(client->getRoomById(order.at(0))), 0.25);
    EXPECT_EQ(serverOrder(client->getRoomById(order.at(1))), 0.5);
    EXPECT_EQ(serverOrder(client->getRoomById(order.at(2))), 0.5);
    EXPECT_EQ(requestsTo("PUT", QStringLiteral("/tags/m.favourite")), 3 + 2);
}

TEST_F(ChatListActionsTest, ADragWhileAPinRunsIsIgnored) {
    ChatListController &page = openPage();
    const std::shared_ptr<Room> a = group(QStringLiteral("A"));
    const std::shared_ptr<Room> b = group(QStringLiteral("B"));
    const std::shared_ptr<Room> c = group(QStringLiteral("C"));
    pin(a, 0.2);
    pin(b, 0.4);
    QStringList shown;
    ASSERT_TRUE(eventually([&] {
        shown = page.pinnedChatIds();
        return shown.size() == 2;
    }));
    QCoro::Task<void> pinning = page.runChatContextAction(c->id(), ChatContextAction::favorite);
    ASSERT_TRUE(page.pinBusy());
    await(page.reorderPinnedChats(shown, 1, 0));
    await(std::move(pinning));
    EXPECT_FALSE(page.pinBusy());
    EXPECT_EQ(requestsTo("PUT", QStringLiteral("/tags/m.favourite")), 2 + 1);
    EXPECT_EQ(serverOrder(a), 0.2);
    EXPECT_EQ(serverOrder(b), 0.4);
    EXPECT_EQ(serverOrder(c), 0.1);
}

TEST_F(ChatListActionsTest, MarkReadSendsOneReadMarkerAndMarkUnreadSetsTheFlag) {
    ChatListController &page = openPage();
    const std::shared_ptr<Room> room = group(QStringLiteral("Lunch"));
    ASSERT_TRUE(chatCountsAsUnread(*room));
    await(page.runChatContextAction(room->id(), ChatContextAction::markUnread));
    const QList<RecordedRequest> markers = homeserver.server().requests(
        QStringLiteral("/_matrix/client/v3/rooms/") + room->id() + QStringLiteral("/read_markers"));
    ASSERT_EQ(markers.size(), 1);
    EXPECT_EQ(markers.first().json().value(QStringLiteral("m.fully_read")).toString(),
              room->lastEvent()->eventId);
    EXPECT_EQ(requestsTo("PUT", QStringLiteral("/account_data/m.marked_unread")), 0);

    // A chat whose last message is the user's own is read: the menu marks it unread.
    const std::shared_ptr<Room> read = group(QStringLiteral("Quiet"));
    homeserver.sendTextMessage(read->id(), alice, QStringLiteral("my last word"));
    ASSERT_TRUE(
        eventually([&] { return read->lastEvent() && read->lastEvent()->sender == alice; }));
    ASSERT_FALSE(chatCountsAsUnread(*read));
    await(page.runChatContextAction(read->id(), ChatContextAction::markUnread));
    EXPECT_EQ(requestsTo("PUT", QStringLiteral("/account_data/m.marked_unread")), 1);
    EXPECT_TRUE(read->isMarkedUnread());
    EXPECT_EQ(int(homeserver.server()
                      .requests(QStringLiteral("/_matrix/client/v3/rooms/") + read->id() +
                                QStringLiteral("/read_markers"))
                      .size()),
              0);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();
}

TEST_F(ChatListActionsTest, MutingForAnHourKeepsMentionsAndStoresItsEnd) {
    ChatListController &page = openPage();
    const std::shared_ptr<Room> room = group(QStringLiteral("Noisy"));
    QString asked;
    QObject::connect(&page, &ChatListController::muteOptionsRequested,
                     [&](const QString &roomId) { asked = roomId; });
    await(page.runChatContextAction(room->id(), ChatContextAction::mute));
    EXPECT_EQ(asked, room->id());
    const qint64 now = clock->now().toMSecsSinceEpoch();
    page.muteChatFor(room->id(), 3'600'000);
    // The push rule and the end of the mute are two writes; both reach the chat in time.
    ASSERT_TRUE(eventually(
        [&] { return room->pushRuleState() == PushRuleState::mentionsOnly && muteUntil(*room); }));
    EXPECT_GE(*muteUntil(*room), now + 3'600'000);
    EXPECT_LT(*muteUntil(*room), now + 3'600'000 + 60'000);
    EXPECT_EQ(requestsTo("PUT", QStringLiteral("/rooms/") + room->id() +
                                    QStringLiteral("/account_data/") + muteUntilType),
              1);

    // Unmuting needs no question.
    await(page.runChatContextAction(room->id(), ChatContextAction::mute));
    EXPECT_TRUE(eventually([&] { return room->pushRuleState() == PushRuleState::notify; }));
}

TEST_F(ChatListActionsTest, BlockingTheDirectPartnerIgnoresHim) {
    ChatListController &page = openPage();
    const QString id = homeserver.createDirectChat(alice, bob);
    homeserver.sendTextMessage(id, bob, QStringLiteral("hi"));
    std::shared_ptr<Room> room;
    ASSERT_TRUE(eventually([&] {
        room = client->getRoomById(id);
        return room && room->directChatPartnerId() == bob;
    }));
    QString title;
    QObject::connect(&page, &ChatListController::blockConfirmationRequested,
                     [&](const QString &, const QString &text) { title = text; });
    await(page.runChatContextAction(id, ChatContextAction::block));
    EXPECT_EQ(title, QStringLiteral("Block ") + room->displayName() + QStringLiteral("?"));
    page.confirmBlock(id);
    EXPECT_TRUE(eventually([&] {
        return homeserver.accountData(alice, QStringLiteral("m.ignored_user_list"))
            .value(QStringLiteral("ignored_users"))
            .toObject()
            .contains(bob);
    }));
}

TEST_F(ChatListActionsTest, LeavingAGroupAndDeletingADirectChatAskFirstThenTellTheServer) {
    OpenDialogHost dialogs;
    ChatListController &page =
        openPage(true, [&](ChatListEnvironment &environment) { environment.dialogs = &dialogs; });
    const std::shared_ptr<Room> team = group(QStringLiteral("Team"));
    const QString direct = homeserver.createDirectChat(alice, bob);
    homeserver.sendTextMessage(direct, bob, QStringLiteral("hi"));
    const auto listed = [&](const QString &roomId) {
        const QList<ChatListRow> &rows = page.model().rows();
        return std::any_of(rows.cbegin(), rows.cend(),
                           [&](const ChatListRow &row) { return row.roomId == roomId; });
    };
    ASSERT_TRUE(eventually([&] {
        const std::shared_ptr<Room> room = client->getRoomById(direct);
        return room && room->directChatPartnerId() == bob && listed(direct) && listed(team->id());
    }));

    struct Case {
        const char *name;
        QString roomId;
        const char *action;
        QString title;
        QString question;
        int forgets;
    };
    const QList<Case> cases{
        {"joined group", team->id(), "leave", QStringLiteral("Leave group"),
         QStringLiteral("Leave this group?"), 0},
        {"direct chat", direct, "delete", QStringLiteral("Delete chat"),
         QStringLiteral("Delete this chat? You will leave it and it will disappear from your "
                        "chat list."),
         1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString leavePath = QStringLiteral("/rooms/") + c.roomId + QStringLiteral("/leave");
        const QString forgetPath = QStringLiteral("/rooms/") + c.roomId + QStringLiteral("/forget");
        // Cancelled, nothing goes out.
        page.performChatContextAction(c.roomId, QString::fromLatin1(c.action));
        ASSERT_TRUE(eventually([&] { return dialogs.current() != nullptr; }));
        EXPECT_EQ(dialogs.current()->title(), c.title);
        EXPECT_EQ(dialogs.current()->message(), c.question);
        EXPECT_TRUE(dialogs.current()->destructive());
        dialogs.current()->cancel();
        // Asked again and confirmed.
        page.performChatContextAction(c.roomId, QString::fromLatin1(c.action));
        ASSERT_TRUE(eventually([&] { return dialogs.current() != nullptr; }));
        EXPECT_EQ(requestsTo("POST", leavePath), 0) << "left before the user agreed";
        dialogs.current()->accept();
        EXPECT_TRUE(eventually(
            [&] { return requestsTo("POST", forgetPath) == c.forgets && !listed(c.roomId); }));
        EXPECT_EQ(requestsTo("POST", leavePath), 1);
        EXPECT_EQ(requestsTo("POST", forgetPath), c.forgets);
        EXPECT_EQ(homeserver.membership(c.roomId, alice), QStringLiteral("leave"));
    }
    EXPECT_EQ(dialogs.titles,
              (QStringList{"Leave group", "Leave group", "Delete chat", "Delete chat"}));
}

TEST_F(ChatListActionsTest, AFolderNameIsTrimmedAndArchivingRemembersTheLastEvent) {
    ChatListController &page = openPage();
    const std::shared_ptr<Room> room = group(QStringLiteral("Team"));
    QString askedName;
    QObject::connect(&page, &ChatListController::folderNameRequested,
                     [&](const QString &roomId) { askedName = roomId; });
    await(page.runChatContextAction(room->id(), ChatContextAction::addTag));
    EXPECT_EQ(askedName, room->id()) << "no folder yet: the name is asked for";
    EXPECT_FALSE(page.addChatToFolder(room->id(), QStringLiteral("   ")));
    EXPECT_TRUE(page.addChatToFolder(room->id(), QStringLiteral("  Work ")));
    EXPECT_TRUE(eventually(
        [&] { return homeserver.roomTags(alice, room->id()).contains(QStringLiteral("u.Work")); }));
    EXPECT_TRUE(eventually([&] { return room->tags().contains(QStringLiteral("u.Work")); }));

    await(page.runChatContextAction(room->id(), ChatContextAction::archive));
    EXPECT_EQ(homeserver.roomTags(alice, room->id()).value(roomTag::archived).toObject(),
              (QJsonObject{{QStringLiteral("last_event_id"), room->lastEvent()->eventId},
                           {QStringLiteral("last_event_ts"),
                            room->lastEvent()->originServerTs.toMSecsSinceEpoch()}}));
    EXPECT_EQ(page.menuEntries(room->id()).value(3).actionName(), QStringLiteral("unarchive"));
}

TEST_F(ChatListActionsTest, AColleaguesInvitationThatCouldNotBeJoinedIsListedToAnswer) {
    homeserver.setJoinRefusal(QStringLiteral("M_FORBIDDEN"));
    ChatListController &page = openPage();
    const QString id = homeserver.createRoom(bob, {}, QStringLiteral("Project"));
    homeserver.sendTextMessage(id, bob, QStringLiteral("welcome"));
    homeserver.invite(id, bob, alice);
    ASSERT_TRUE(eventually([&] {
        const ChatListRow *row = rowOf(page, id);
        return row && row->invite && !row->joining;
    }));
    QStringList actions;
    for (const ChatRowMenuEntry &entry : page.menuEntries(id)) {
        actions.append(entry.actionName());
    }
    EXPECT_EQ(actions, (QStringList{"accept", "decline"}));
}

TEST_F(ChatListActionsTest, SavedMessagesOpensTheOneRoomMadeForIt) {
    ChatListController &page = openPage();
    page.openSavedMessages();
    page.openSavedMessages();
    ASSERT_TRUE(eventually([&] { return routes.size() == 2; }));
    EXPECT_EQ(routes.at(0), routes.at(1));
    EXPECT_EQ(homeserver.server().requests(QStringLiteral("/_matrix/client/v3/createRoom")).size(),
              1);
    const QString id = routes.at(0).mid(QStringLiteral("/rooms/").size());
    EXPECT_TRUE(homeserver.roomTags(alice, id).contains(roomTag::savedMessages));
    EXPECT_EQ(homeserver.server()
                  .requests(QStringLiteral("/_matrix/client/v3/createRoom"))
                  .first()
                  .json()
                  .value(QStringLiteral("name"))
                  .toString(),
              QStringLiteral("Saved Messages"));
}

TEST(PinnedDropIndex, TakesTheNearestPlaceWithinTheSection) {
    struct Case {
        int start;
        double offset;
        int expected;
    };
    const Case cases[] = {{2, -140, 0}, {2, -80, 1},  {0, 29, 0}, {0, 31, 1},
                          {1, 500, 2},  {1, -500, 0}, {1, 0, 1}};
    for (const Case &c : cases) {
        EXPECT_EQ(pinnedDropIndex(c.start, c.offset, 60, 3), c.expected)
            << c.start << " by " << c.offset;
    }
    EXPECT_EQ(pinnedDropIndex(1, 100, 0, 3), 1) << "a row without height stays";
    EXPECT_EQ(pinnedDropIndex(1, 1e300, 1e-300, 3), 2) << "a far drop lands at the end";
}

TEST_F(ChatListActionsTest, APinnedRowDroppedTwoRowsUpTakesTheTopOrder) {
    ChatListController &page = openPage();
    const std::shared_ptr<Room> a = group(QStringLiteral("A"));
    const std::shared_ptr<Room> b = group(QStringLiteral("B"));
    const std::shared_ptr<Room> c = group(QStringLiteral("C"));
    pin(a, 0.2);
    pin(b, 0.4);
    pin(c, 0.6);
    page.rebuild();
    QStringList reorderable;
    for (const ChatListRow &row : page.model().rows()) {
        if (row.reorderable) {
            reorderable.append(row.roomId);
        }
    }
    ASSERT_EQ(reorderable, (QStringList{a->id(), b->id(), c->id()}));
    EXPECT_TRUE(page.dropPinnedRow(c->id(), -130, 70));
    ASSERT_TRUE(eventually([&] { return !page.pinBusy() && serverOrder(c) == 0.1; }));
    EXPECT_EQ(serverOrder(a), 0.2);
    EXPECT_EQ(serverOrder(b), 0.4);
    EXPECT_EQ(requestsTo("PUT", QStringLiteral("/tags/m.favourite")), 3 + 1);

    EXPECT_FALSE(page.dropPinnedRow(a->id(), 10, 70));
    EXPECT_FALSE(page.pinBusy()) << "a drop where it started moves nothing";

    page.search(QStringLiteral("A"));
    for (const ChatListRow &row : page.model().rows()) {
        EXPECT_FALSE(row.reorderable) << "search results are not dragged";
    }
    page.cancelSearch();
}

TEST_F(ChatListActionsTest, ATagFoldersMenuOffersEditFolderWhichAsksForItsEditor) {
    ChatListController &page = openPage();
    const std::shared_ptr<Room> a = group(QStringLiteral("A"));
    ASSERT_TRUE(page.addChatToFolder(a->id(), QStringLiteral("Work")));
    ASSERT_TRUE(eventually([&] {
        page.rebuild();
        for (const ChatListFolder &folder : page.folders()) {
            if (folder.isTag()) {
                return true;
            }
        }
        return false;
    }));
    QStringList asked;
    QObject::connect(&page, &ChatListController::folderEditorRequested,
                     [&](const QString &tag) { asked.append(tag); });
    for (int i = 0; i < page.folders().size(); ++i) {
        const ChatListFolder folder = page.folders().at(i);
        const QList<ChatRowMenuEntry> entries = page.folderMenuEntries(i);
        if (!folder.isTag()) {
            EXPECT_TRUE(entries.isEmpty()) << folder.name().toStdString();
            page.editFolder(i);
            continue;
        }
        ASSERT_EQ(entries.size(), 1);
        EXPECT_EQ(entries[0].label, QStringLiteral("Edit folder"));
        EXPECT_EQ(entries[0].actionName(), QStringLiteral("editFolder"));
        EXPECT_EQ(entries[0].icon, QStringLiteral("edit"));
        page.editFolder(i);
    }
    EXPECT_EQ(asked, QStringList{QStringLiteral("u.Work")});
}

} // namespace
} // namespace zv::testing
