#include "pages/chat/chat_page_test_fixture.h"
#include "pages/chat/replacement_room.h"
#include "room/room.h"
#include "support/signal_recorder.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace zv::testing {
namespace {

const QString oldId = QStringLiteral("!old:localhost");
const QString newId = QStringLiteral("!new:localhost");
const QString directId = QStringLiteral("!direct:localhost");
const QString alice = QStringLiteral("@alice:localhost");
const QString bob = QStringLiteral("@bob:localhost");
const QString managedType = QStringLiteral("com.zavivari.managed_room");

class ChatPageReplacedRoomTest : public ChatPageFixture {
protected:
    void SetUp() override {
        ChatPageFixture::SetUp();
        homeserver.routeAuthed("POST", QStringLiteral("/_matrix/client/v3/rooms/{roomId}/invite"),
                               [](const RecordedRequest &, const FakeSession &) {
                                   return ScriptedResponse::json(QJsonObject());
                               });
    }

    // A room on the homeserver that Alice is in, known to the client with all its members
    // and state, so that no later server answer overwrites the state the test adds.
    void serverRoom(const QString &roomId, const QStringList &members = {}) {
        homeserver.createRoom(alice, members, {}, roomId);
        settleServerRoom(roomId);
    }

    // A direct chat with Bob, who has left it.
    RoomSyncBuilder &partnerLeftChat() {
        RoomSyncBuilder &room = sync.joined(directId);
        room.member(alice, QStringLiteral("join"), QStringLiteral("Alice"))
            .member(bob, QStringLiteral("leave"), QStringLiteral("Bob"))
            .summary({bob}, 1, 0);
        sync.direct(bob, directId);
        return room;
    }
};

// The members of the old room, each with its level: the lowest first decide the servers.
struct Member {
    QString userId;
    int level;
};

TEST_F(ChatPageReplacedRoomTest, FollowingAReplacementJoinsThroughTenServersAndLeavesWhereAllowed) {
    const QList<Member> members = {
        {QStringLiteral("@a:one.org"), 0},
        {QStringLiteral("@b:one.org"), 0},
        {bob, 1},
        {QStringLiteral("@c:two.org"), 2},
        {QStringLiteral("@d:three.org"), 3},
        {QStringLiteral("@e:four.org"), 4},
        {QStringLiteral("@f:five.org"), 5},
        {QStringLiteral("@g:six.org"), 6},
        {QStringLiteral("@h:seven.org"), 7},
        {QStringLiteral("@i:eight.org"), 8},
        {QStringLiteral("@j:nine.org"), 9},
        {QStringLiteral("@k:ten.org"), 10},
        {QStringLiteral("@l:eleven.org"), 11},
    };
    const QStringList expectedVia = {QStringLiteral("one.org"),   QStringLiteral("localhost"),
                                     QStringLiteral("two.org"),   QStringLiteral("three.org"),
                                     QStringLiteral("four.org"),  QStringLiteral("five.org"),
                                     QStringLiteral("six.org"),   QStringLiteral("seven.org"),
                                     QStringLiteral("eight.org"), QStringLiteral("nine.org")};
    struct Case {
        const char *name;
        bool managed;
        bool joinRefused;
        bool opens;
        int leaves;
    };
    const Case cases[] = {
        {"an ordinary group is left", false, false, true, 1},
        {"a managed group is kept", true, false, true, 0},
        {"a refused join keeps the old room", false, true, false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        homeserver.server().clearRequests();
        const QString roomId = oldId + QString::fromLatin1(c.name).left(4).simplified();
        const QString replacement = newId + QString::fromLatin1(c.name).left(4).simplified();
        QStringList ids;
        QJsonObject levels{{alice, 50}};
        for (const Member &m : members) {
            ids.append(m.userId);
            levels.insert(m.userId, m.level);
        }
        ASSERT_NO_FATAL_FAILURE(serverRoom(roomId, ids));
        RoomSyncBuilder &room = sync.joined(roomId);
        room.state(QStringLiteral("m.room.power_levels"), {},
                   QJsonObject{{QStringLiteral("users"), levels},
                               {QStringLiteral("users_default"), 0},
                               {QStringLiteral("state_default"), 50}})
            .state(QStringLiteral("m.room.tombstone"), {},
                   QJsonObject{{QStringLiteral("body"), QStringLiteral("moved")},
                               {QStringLiteral("replacement_room"), replacement}});
        if (c.managed) {
            room.state(managedType, {}, QJsonObject());
        }
        sync.applyTo(*client);
        // Bob made the new room and invited Alice.
        homeserver.createRoom(bob, {}, {}, replacement);
        homeserver.invite(replacement, bob, alice);
        homeserver.setJoinRefusal(c.joinRefused ? QStringLiteral("M_FORBIDDEN") : QString());

        openPage(roomId);
        EXPECT_TRUE(page->tombstoneBarShown());
        EXPECT_FALSE(page->canSend());
        const auto opened = recordSignal(page.get(), &ChatPageController::roomOpenRequested);
        const auto errors = recordSignal(page.get(), &ChatPageController::errorReported);
        await(page->openReplacementRoomTask());

        const QList<RecordedRequest> joins = requests(QStringLiteral("/join/"), "POST");
        ASSERT_EQ(joins.size(), 1);
        EXPECT_EQ(joins.first().decodedPath,
                  QStringLiteral("/_matrix/client/v3/join/") + replacement);
        EXPECT_EQ(joins.first().query.allQueryItemValues(QStringLiteral("via")), expectedVia);
        EXPECT_EQ(joins.first().json(), QJsonObject());
        if (c.opens) {
            ASSERT_EQ(opened->size(), 1);
            EXPECT_EQ(opened->first().value(0).toString(), QStringLiteral("/rooms/") + replacement);
            EXPECT_TRUE(errors->isEmpty());
        } else {
            EXPECT_TRUE(opened->isEmpty());
            EXPECT_EQ(errors->size(), 1);
        }
        EXPECT_EQ(requests(roomId + QStringLiteral("/leave"), "POST").size(), c.leaves);
        closePage();
    }
    homeserver.setJoinRefusal({});
}

// The page is open when sync brings the change, as when the partner leaves meanwhile.
TEST_F(ChatPageReplacedRoomTest, TheBottomBarFollowsTheRoom) {
    struct Case {
        const char *name;
        QString roomId;
        bool direct;
        std::function<void(RoomSyncBuilder &)> change;
        bool tombstone;
        bool partnerLeft;
        bool mayLeave;
    };
    const QJsonObject tombstone{{QStringLiteral("replacement_room"), newId}};
    const Case cases[] = {
        {"a direct chat whose partner left", QStringLiteral("!d1:localhost"), true,
         [](RoomSyncBuilder &r) {
             r.member(bob, QStringLiteral("leave"), QStringLiteral("Bob")).summary({bob}, 1, 0);
         },
         false, true, true},
        {"the same, managed: no Leave", QStringLiteral("!d2:localhost"), true,
         [](RoomSyncBuilder &r) {
             r.member(bob, QStringLiteral("leave"), QStringLiteral("Bob"))
                 .summary({bob}, 1, 0)
                 .state(managedType, {}, QJsonObject());
         },
         false, true, false},
        {"a replaced direct chat whose partner left", QStringLiteral("!d3:localhost"), true,
         [&tombstone](RoomSyncBuilder &r) {
             r.member(bob, QStringLiteral("leave"), QStringLiteral("Bob"))
                 .summary({bob}, 1, 0)
                 .state(QStringLiteral("m.room.tombstone"), {}, tombstone);
         },
         true, false, true},
        {"a replaced room the user has left", QStringLiteral("!g1:localhost"), false,
         [&tombstone](RoomSyncBuilder &r) {
             r.state(QStringLiteral("m.room.tombstone"), {}, tombstone)
                 .member(alice, QStringLiteral("leave"));
         },
         true, false, true},
        {"a group whose other member left", QStringLiteral("!g2:localhost"), false,
         [](RoomSyncBuilder &r) { r.member(bob, QStringLiteral("leave")).summary({bob}, 1, 0); },
         false, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        sync.joined(c.roomId)
            .member(alice, QStringLiteral("join"), QStringLiteral("Alice"))
            .member(bob, QStringLiteral("join"), QStringLiteral("Bob"))
            .summary({bob}, 2, 0);
        if (c.direct) {
            sync.direct(bob, c.roomId);
        }
        sync.applyTo(*client);
        openPage(c.roomId);
        EXPECT_FALSE(page->tombstoneBarShown());
        EXPECT_FALSE(page->partnerLeftBarShown());
        const auto changed = recordSignal(page.get(), &ChatPageController::appBarChanged);

        c.change(sync.joined(c.roomId));
        sync.applyTo(*client);
        ASSERT_TRUE(settle([&] { return !changed->isEmpty(); }));
        EXPECT_EQ(page->tombstoneBarShown(), c.tombstone);
        EXPECT_EQ(page->partnerLeftBarShown(), c.partnerLeft);
        if (c.partnerLeft) {
            EXPECT_EQ(page->partnerLeftMayLeave(), c.mayLeave);
        }
        closePage();
    }
}

TEST_F(ChatPageReplacedRoomTest, ReopeningInvitesThePartnerAndLeavingGoesToTheList) {
    ASSERT_NO_FATAL_FAILURE(serverRoom(directId));
    sync.joined(directId)
        .member(alice, QStringLiteral("join"), QStringLiteral("Alice"))
        .member(bob, QStringLiteral("join"), QStringLiteral("Bob"));
    sync.direct(bob, directId);
    sync.applyTo(*client);
    openPage(directId);
    partnerLeftChat();
    sync.applyTo(*client);
    ASSERT_TRUE(page->partnerLeftBarShown());

    await(page->recreateDirectChatTask());
    const QList<RecordedRequest> invites = requests(directId + QStringLiteral("/invite"), "POST");
    ASSERT_EQ(invites.size(), 1);
    EXPECT_EQ(invites.first().json(), (QJsonObject{{QStringLiteral("user_id"), bob}}));

    const auto left = recordSignal(page.get(), &ChatPageController::leftChat);
    await(page->leaveAndGoToListTask());
    EXPECT_EQ(left->size(), 1);
    EXPECT_EQ(requests(directId + QStringLiteral("/leave"), "POST").size(), 1);
    EXPECT_TRUE(requests(directId + QStringLiteral("/forget"), "POST").isEmpty())
        << "the chat stays in the archive";
}

// A join, leave or invite the server refuses tells the user what the server said, not one
// sentence for every failure, and the page stays.
TEST_F(ChatPageReplacedRoomTest, ARefusedJoinLeaveOrInviteShowsTheServersReason) {
    ASSERT_NO_FATAL_FAILURE(serverRoom(directId));
    sync.joined(directId)
        .member(alice, QStringLiteral("join"), QStringLiteral("Alice"))
        .state(QStringLiteral("m.room.tombstone"), {},
               QJsonObject{{QStringLiteral("body"), QStringLiteral("moved")},
                           {QStringLiteral("replacement_room"), newId}});
    partnerLeftChat();
    sync.applyTo(*client);
    homeserver.createRoom(bob, {}, {}, newId);
    homeserver.invite(newId, bob, alice);
    openPage(directId);

    struct Answer {
        int status;
        QString code;
        QString text;
    };
    const Answer answers[] = {{403, QStringLiteral("M_FORBIDDEN"), qtTrId("noPermission")},
                              {429, QStringLiteral("M_LIMIT_EXCEEDED"), qtTrId("tooManyRequests")}};
    // Every join, leave and invite is refused with the answer of the moment.
    auto refusing = std::make_shared<Answer>();
    for (const QString &path : {QStringLiteral("/_matrix/client/v3/join/{roomIdOrAlias}"),
                                QStringLiteral("/_matrix/client/v3/rooms/{roomId}/leave"),
                                QStringLiteral("/_matrix/client/v3/rooms/{roomId}/invite")}) {
        homeserver.routeAuthed("POST", path,
                               [refusing](const RecordedRequest &, const FakeSession &) {
                                   return ScriptedResponse::matrixError(
                                       refusing->status, refusing->code, QStringLiteral("refused"));
                               });
    }
    struct Action {
        const char *name;
        QString path;
        std::function<QCoro::Task<void>()> run;
    };
    const Action actions[] = {
        {"entering the new chat", QStringLiteral("/join/"),
         [this] { return page->openReplacementRoomTask(); }},
        {"leaving from the bar", directId + QStringLiteral("/leave"),
         [this] { return page->leaveAndGoToListTask(); }},
        {"leaving from the menu", directId + QStringLiteral("/leave"),
         [this] { return page->leaveChatTask(); }},
        {"reopening the chat", directId + QStringLiteral("/invite"),
         [this] { return page->recreateDirectChatTask(); }},
    };
    for (const Action &action : actions) {
        for (const Answer &answer : answers) {
            SCOPED_TRACE(std::string(action.name) + ", " + answer.code.toStdString());
            *refusing = answer;
            const qsizetype tries = requests(action.path, "POST").size();
            const auto errors = recordSignal(page.get(), &ChatPageController::errorReported);
            const auto left = recordSignal(page.get(), &ChatPageController::leftChat);
            const auto opened = recordSignal(page.get(), &ChatPageController::roomOpenRequested);
            await(action.run());
            EXPECT_EQ(requests(action.path, "POST").size(), tries + 1);
            ASSERT_EQ(errors->size(), 1);
            EXPECT_EQ(errors->first().value(0).toString(), answer.text);
            EXPECT_TRUE(left->isEmpty());
            EXPECT_TRUE(opened->isEmpty());
        }
    }
    EXPECT_EQ(client->getRoomById(directId)->membership(), Membership::join);
}

} // namespace
} // namespace zv::testing
