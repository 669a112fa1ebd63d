/*
 * Checks how a room's power levels turn into what Alice may do, from the numeric levels on Room,
 * through free functions such as canSendMessages, to the roles and member actions of
 * RoomPermissions. The rooms are built in memory: makeRoom stores a create event, member events
 * and an optional power levels event, and the questions are answered from that state. Tables pair
 * a power levels content with the expected answers. The sync in SetUp matters for direct chats,
 * which are recognised through Alice's account data.
 */
#include "room/room.h"
#include "room/room_permissions.h"
#include "signed_in_room_fixture.h"

#include <QJsonArray>

#include <array>
#include <gtest/gtest.h>

namespace zv {
namespace {

using namespace testing;

const QString powerLevelsType = QStringLiteral("m.room.power_levels");
// Sends the create event but gets no member event and no entry in the users maps. An owner role
// for this user can therefore come only from having created the room.
const QString creator = QStringLiteral("@creator:localhost");
// SetUp lists this id under Bob in m.direct, so a room built with it is a direct chat.
const QString directRoomId = QStringLiteral("!dm:localhost");

class RoomPowerLevelsTest : public SignedInRoomFixture {
protected:
    void SetUp() override {
        SignedInRoomFixture::SetUp();
        // Has to be on the server before initAndSync, which brings it to the client. Set
        // afterwards, the direct chat row of PermissionTable would be tested on an ordinary room.
        homeserver.setAccountData(alice, QStringLiteral("m.direct"),
                                  {{bob, QJsonArray{directRoomId}}});
        initAndSync();
    }

    // The event id is made of the type and the state key, so the member events of Alice, Bob and
    // Carol get three different ids, while two events with the same type and key share one.
    static Event state(Room &room, const QString &type, const QString &sender, QJsonObject content,
                       const QString &stateKey = {}) {
        return Event(std::move(content), type, QStringLiteral("$") + type + stateKey, sender,
                     QDateTime::fromMSecsSinceEpoch(1000, Qt::UTC), &room, EventStatus::synced,
                     std::nullopt, stateKey);
    }

    // A room created by someone who is no longer in it; Alice is the own user.
    std::unique_ptr<Room> makeRoom(std::optional<QJsonObject> powerLevels,
                                   Membership own = Membership::join,
                                   const QString &roomId = QStringLiteral("!pl:localhost"),
                                   QJsonObject create = {{"room_version", "10"}}) {
        // The own membership goes into both the Room and Alice's member event so that the two
        // agree; Bob and Carol are joined. With std::nullopt the room has no power levels event at
        // all. The caller owns the room, which is built with the client's pointer but not
        // registered with it here.
        auto room = std::make_unique<Room>(client.get(), roomId, own);
        room->storeStateEvent(state(*room, QStringLiteral("m.room.create"), creator, create));
        for (const QString &user : {alice, bob, carol}) {
            room->storeStateEvent(state(*room, QStringLiteral("m.room.member"), user,
                                        {{"membership", user == alice ? toText(own) : "join"}},
                                        user));
        }
        if (powerLevels) {
            room->storeStateEvent(state(*room, powerLevelsType, creator, *powerLevels));
        }
        return room;
    }

    RoomMember member(Room &room, const QString &userId) {
        return room.memberOrPlaceholder(userId);
    }
};

TEST_F(RoomPowerLevelsTest, NeededLevelsAndTheOwnPower) {
    // ownLevel and renameNeeds are the plain numbers, and the flags compare such numbers but also
    // require that Alice has joined: in the invite row 0 meets 0, yet the three flags are false.
    struct Case {
        const char *name;
        std::optional<QJsonObject> powerLevels;
        Membership own;
        qint64 ownLevel;
        qint64 renameNeeds;
        bool mayRename;
        bool maySetAvatar;
        bool maySendMessages;
    };
    // In the second row m.room.name is listed at 0, so Alice at 0 may rename. The avatar is not
    // listed, falls to state_default 50 and is refused, while messages fall to the missing
    // events_default, which counts as 0. In the mistyped row the text "0" is ignored, so renaming
    // needs the default 50, and Alice's 60 from users_default meets it.
    const Case cases[] = {
        {"no power levels: everyone may do everything", std::nullopt, Membership::join, 0, 0, true,
         true, true},
        {"a listed state type overrides state_default",
         QJsonObject{{"events", QJsonObject{{"m.room.name", 0}}}, {"state_default", 50}},
         Membership::join, 0, 0, true, false, true},
        {"state_default missing needs 50, events_default missing needs 0",
         QJsonObject{{"users", QJsonObject{{bob, 100}}}}, Membership::join, 0, 50, false, false,
         true},
        {"events_default applies to messages",
         QJsonObject{{"events_default", 10}, {"users", QJsonObject{{alice, 5}}}}, Membership::join,
         5, 50, false, false, false},
        {"a mistyped level counts as absent",
         QJsonObject{{"events", QJsonObject{{"m.room.name", "0"}}}, {"users_default", 60}},
         Membership::join, 60, 50, true, true, true},
        {"not joined: nothing", std::nullopt, Membership::invite, 0, 0, false, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto room = makeRoom(c.powerLevels, c.own);
        EXPECT_EQ(room->ownPowerLevel(), c.ownLevel);
        EXPECT_EQ(room->powerLevelNeededFor(QStringLiteral("m.room.name")), c.renameNeeds);
        EXPECT_EQ(room->hasPowerFor(QStringLiteral("m.room.name")), c.mayRename);
        EXPECT_EQ(room->hasPowerFor(QStringLiteral("m.room.avatar")), c.maySetAvatar);
        EXPECT_EQ(canSendEventType(*room, QStringLiteral("m.room.message")), c.maySendMessages);
        EXPECT_EQ(canSendMessages(*room), c.maySendMessages);
    }
}

TEST_F(RoomPowerLevelsTest, ComposerIsOffInTombstonedAndUnreadyEncryptedRooms) {
    // Level 100 rules out missing power as the cause of the refusals below.
    const QJsonObject adminAlice{{"users", QJsonObject{{alice, 100}}}};
    const auto tombstoned = makeRoom(adminAlice);
    tombstoned->storeStateEvent(state(*tombstoned, QStringLiteral("m.room.tombstone"), bob, {}));
    EXPECT_TRUE(isRoomTombstoned(*tombstoned));
    EXPECT_FALSE(canSendMessages(*tombstoned));

    // This client has no encryption manager, so an encrypted room stays read-only.
    const auto encrypted = makeRoom(adminAlice);
    encrypted->storeStateEvent(state(*encrypted, QStringLiteral("m.room.encryption"), bob,
                                     {{"algorithm", "m.megolm.v1.aes-sha2"}}));
    EXPECT_FALSE(canSendMessages(*encrypted));
    // The power check passes in the same room, which shows that canSendMessages refuses because of
    // the encryption and not because of the level.
    EXPECT_TRUE(canSendEventType(*encrypted, QStringLiteral("m.room.encrypted")));
}

TEST_F(RoomPowerLevelsTest, WhoseLevelTheViewerMayChange) {
    // canChange is asked of the member, canMakeAdmin is compared with canActOnMember, and
    // canRemoveAdmin with canDemoteAdmin. The answers can differ for one target, since the last
    // two also look at roles.
    struct Case {
        const char *name;
        QJsonObject powerLevels;
        QString target;
        bool canChange;
        bool canMakeAdmin;
        bool canRemoveAdmin;
    };
    // With Alice at 60 and Carol at 50 the level may be changed, because 60 exceeds 50 and meets
    // the default 50 for changing power levels. Demoting still fails, since 60 makes Alice an
    // admin and not an owner. At 50 against 50 the change is refused as well. In the last row the
    // entry of 100 for m.room.power_levels stops Alice at 50, although Carol is at 0.
    const Case cases[] = {
        {"owner over an admin",
         {{"users", QJsonObject{{alice, 100}, {bob, 50}}}},
         bob,
         true,
         false,
         true},
        {"owner over a member", {{"users", QJsonObject{{alice, 100}}}}, carol, true, true, false},
        {"equal levels: no",
         {{"users", QJsonObject{{alice, 50}, {carol, 50}}}},
         carol,
         false,
         false,
         false},
        {"an admin may not remove another admin",
         {{"users", QJsonObject{{alice, 60}, {carol, 50}}}},
         carol,
         true,
         false,
         false},
        {"oneself, always", {{"users", QJsonObject{{alice, 50}}}}, alice, true, false, false},
        {"no power to change power levels",
         {{"users", QJsonObject{{alice, 50}}}, {"events", QJsonObject{{powerLevelsType, 100}}}},
         carol,
         false,
         false,
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto room = makeRoom(c.powerLevels);
        const RoomMember target = member(*room, c.target);
        const RoomPermissions permissions(*room);
        EXPECT_EQ(target.canChangePowerLevel(), c.canChange);
        EXPECT_EQ(permissions.canActOnMember(target), c.canMakeAdmin);
        EXPECT_EQ(permissions.canDemoteAdmin(target), c.canRemoveAdmin);
    }
}

TEST_F(RoomPowerLevelsTest, RolesAndTheEditableCopy) {
    const auto room = makeRoom(QJsonObject{{"users", QJsonObject{{alice, 50}, {bob, 100}}}});
    const RoomPermissions permissions(*room);
    // The creator is missing from the users map and is an owner through the create event, while
    // Bob reaches the same role with level 100.
    EXPECT_EQ(permissions.roleOf(creator), RoomRole::owner);
    EXPECT_EQ(permissions.roleOf(bob), RoomRole::owner);
    EXPECT_EQ(permissions.roleOf(alice), RoomRole::admin);
    EXPECT_EQ(permissions.roleOf(carol), RoomRole::member);
    EXPECT_TRUE(isAdminOrOwnerMember(member(*room, bob)));
    EXPECT_FALSE(isAdminOrOwnerMember(member(*room, carol)));

    QJsonObject copy = permissions.powerLevelsContent();
    // Replaces the whole users map, but in the copy alone: Carol gets 50 there and the room still
    // reports 0 for her.
    copy.insert(QStringLiteral("users"), QJsonObject{{carol, 50}});
    EXPECT_EQ(room->powerLevelOf(carol), 0);
    // The temporary room lives until the end of the full expression, so RoomPermissions can still
    // use it here. Without a power levels event the content is an empty object.
    EXPECT_EQ(RoomPermissions(*makeRoom(std::nullopt)).powerLevelsContent(), QJsonObject());
}

TEST_F(RoomPowerLevelsTest, PermissionTable) {
    // The defaults describe an ordinary joined member, so a row gives values only up to the last
    // one that differs. Those of membersCan follow from absent keys: events_default and invite
    // count as 0, which lets members write and invite, and state_default as 50, which keeps
    // pinning and editing off.
    struct Case {
        const char *name;
        std::optional<QJsonObject> powerLevels;
        Membership own = Membership::join;
        bool direct = false;
        RoomRole ownRole = RoomRole::member;
        bool joinedAdmin = false;
        bool mayKick = false;
        bool mayInvite = true;
        // messages, addMembers, pinMessages, editInfo
        std::array<bool, 4> membersCan{true, true, false, false};
    };
    const QJsonObject alice100{{"users", QJsonObject{{alice, 100}}}};
    // Owner starts at 100 and admin at 50, so 99 is still an admin and 49 a member. Unlike the
    // level lookup on Room, text counts here: events_default "50" closes messages to members and
    // state_default "0" opens pinning. The topic at 10 leaves editing on, while the avatar at 50
    // in the next row turns it off. In the text row Alice at 50 misses both kick 51 and invite 60.
    const Case cases[] = {
        {"no power levels: only the creator is owner", std::nullopt},
        {"level 100 is owner", alice100, Membership::join, false, RoomRole::owner, true, true},
        {"level 99 is admin", QJsonObject{{"users", QJsonObject{{alice, 99}}}}, Membership::join,
         false, RoomRole::admin, true, true},
        {"level 50 is admin", QJsonObject{{"users", QJsonObject{{alice, 50}}}}, Membership::join,
         false, RoomRole::admin, true, true},
        {"level 49 is member", QJsonObject{{"users", QJsonObject{{alice, 49}}}}, Membership::join,
         false, RoomRole::member, false, false},
        {"a direct chat has no joined admin", alice100, Membership::join, true, RoomRole::owner,
         false, true},
        {"invited: nothing", alice100, Membership::invite, false, RoomRole::owner, false, false,
         false},
        {"left: nothing", alice100, Membership::leave, false, RoomRole::owner, false, false, false},
        {"levels written as text count",
         QJsonObject{{"users", QJsonObject{{alice, 50}}},
                     {"events_default", "50"},
                     {"invite", 60},
                     {"kick", 51},
                     {"state_default", "0"},
                     {"events", QJsonObject{{"m.room.topic", 10}}}},
         Membership::join, false, RoomRole::admin, true, false, false,
         std::array<bool, 4>{false, false, true, true}},
        {"one info type at 50 turns editing off",
         QJsonObject{{"state_default", 0}, {"events", QJsonObject{{"m.room.avatar", 50}}}},
         Membership::join, false, RoomRole::member, false, false, true,
         std::array<bool, 4>{true, true, true, false}},
        {"true counts as missing",
         QJsonObject{{"users", QJsonObject{{alice, 50}}},
                     {"kick", true},
                     {"invite", true},
                     {"events_default", true},
                     {"state_default", true},
                     {"events", true}},
         Membership::join, false, RoomRole::admin, true, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto room = makeRoom(c.powerLevels, c.own,
                                   c.direct ? directRoomId : QStringLiteral("!pl:localhost"));
        const RoomPermissions permissions(*room);
        EXPECT_EQ(permissions.roleOf(creator), RoomRole::owner);
        EXPECT_EQ(permissions.roleOf(carol), RoomRole::member);
        // The role follows from the level even when Alice is invited or has left, where she stays
        // owner at 100 but may neither kick nor invite. In a direct chat isJoinedAdmin is false
        // although kicking is still allowed.
        EXPECT_EQ(permissions.ownRole(), c.ownRole);
        EXPECT_EQ(permissions.isJoinedAdmin(), c.joinedAdmin);
        EXPECT_EQ(canKick(*room), c.mayKick);
        EXPECT_EQ(canInvite(*room), c.mayInvite);
        // Expected in the invited and left rows too, so unlike canInvite it does not ask for a
        // joined membership.
        EXPECT_TRUE(canPostHere(*room));
        // Must keep the order of Case::membersCan, because the loop pairs the two by index.
        const MemberPermission switches[] = {
            MemberPermission::messages, MemberPermission::addMembers, MemberPermission::pinMessages,
            MemberPermission::editInfo};
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            // The row with true values shows that true is not read as 1: state_default falls back
            // to 50, so pinning stays off for members.
            EXPECT_EQ(permissions.membersCan(switches[i]), c.membersCan[size_t(i)]);
        }
    }
}

TEST_F(RoomPowerLevelsTest, AdditionalCreatorsAreOwners) {
    // In a version 12 room the create event can name further creators. Carol has no entry in the
    // users map, yet Alice's 100 against her 0 does not allow a removal, because Carol is an
    // owner. Bob, who is not named, stays a member.
    const auto room =
        makeRoom(QJsonObject{{"users", QJsonObject{{alice, 100}}}}, Membership::join,
                 QStringLiteral("!v12:localhost"),
                 {{"room_version", "12"}, {"additional_creators", QJsonArray{carol}}});
    const RoomPermissions permissions(*room);
    EXPECT_EQ(permissions.roleOf(carol), RoomRole::owner);
    EXPECT_FALSE(permissions.canRemoveMember(member(*room, carol)));
    EXPECT_EQ(permissions.roleOf(bob), RoomRole::member);
}

TEST_F(RoomPowerLevelsTest, MemberActionTable) {
    struct Case {
        const char *name;
        QJsonObject powerLevels;
        QString target;
        bool makeAdmin;
        bool removeAdmin;
        bool remove;
    };
    // Making someone admin needs a target who is not one yet, demoting needs an owner acting on an
    // admin, and removing needs a target below the own level who is not an owner. Alice at 50
    // against Carol at 0 therefore gives true, false, true, and Alice at 100 against Bob at 50
    // gives false, true, true.
    const Case cases[] = {
        {"an admin makes a member admin but never demotes",
         {{"users", QJsonObject{{alice, 50}, {bob, 50}}},
          {"events", QJsonObject{{powerLevelsType, 50}}}},
         carol,
         true,
         false,
         true},
        {"two admins at 50 cannot remove each other",
         {{"users", QJsonObject{{alice, 50}, {bob, 50}}},
          {"events", QJsonObject{{powerLevelsType, 50}}}},
         bob,
         false,
         false,
         false},
        {"an owner demotes and removes an admin",
         {{"users", QJsonObject{{alice, 100}, {bob, 50}}}},
         bob,
         false,
         true,
         true},
        {"nothing demotes or removes another owner",
         {{"users", QJsonObject{{alice, 100}, {bob, 100}}}},
         bob,
         false,
         false,
         false},
        {"never oneself", {{"users", QJsonObject{{alice, 100}}}}, alice, false, false, false},
        {"the room's creator is an owner",
         {{"users", QJsonObject{{alice, 100}}}},
         creator,
         false,
         false,
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto room = makeRoom(c.powerLevels);
        const RoomPermissions permissions(*room);
        const RoomMember target = member(*room, c.target);
        EXPECT_EQ(permissions.canActOnMember(target), c.makeAdmin);
        EXPECT_EQ(permissions.canDemoteAdmin(target), c.removeAdmin);
        EXPECT_EQ(permissions.canRemoveMember(target), c.remove);
        // One permitted action is enough to make a member manageable, so this must stay the "or"
        // of the three answers above.
        EXPECT_EQ(permissions.canManageMember(target), c.makeAdmin || c.removeAdmin || c.remove);
    }

    // An invited member below the own level may be removed.
    const auto room = makeRoom(QJsonObject{{"users", QJsonObject{{alice, 100}}}});
    // The state key makes Dave the member concerned; Alice is the sender, as the one who invited
    // him.
    room->storeStateEvent(state(*room, QStringLiteral("m.room.member"), alice,
                                {{"membership", "invite"}}, QStringLiteral("@dave:localhost")));
    const RoomMember invited = member(*room, QStringLiteral("@dave:localhost"));
    EXPECT_TRUE(RoomPermissions(*room).canRemoveMember(invited));
    // Dave's level 0 is below 100, which suffices for a removal, but he cannot be made admin while
    // he is merely invited.
    EXPECT_FALSE(RoomPermissions(*room).canActOnMember(invited));
}

TEST(ParseIntOr, ReadsNumbersAndIntegerTexts) {
    struct Case {
        const char *name;
        QJsonValue value;
        qint64 expected;
    };
    // The fallback is 50, so that result marks a value which could not be read. A fraction loses
    // its decimals without being rounded, 12.7 giving 12, and true gives 50 and not 1.
    const Case cases[] = {
        {"number", 12, 12},
        {"text", QStringLiteral("12"), 12},
        {"fraction is truncated", 12.7, 12},
        {"text that is no integer", QStringLiteral("twelve"), 50},
        {"nothing", QJsonValue(), 50},
        {"a truth value", true, 50},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parseIntOr(c.value, 50), c.expected);
    }
}

} // namespace
} // namespace zv
