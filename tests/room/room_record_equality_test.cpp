/*
 * Fixes which fields decide equality for tags, profiles and room members, and which differences
 * are ignored. The values are built from short JSON texts or directly in memory, with rooms that
 * have a null client pointer. Tags compare by order, profiles by three fields and their kind, and
 * members by user, room id and membership. Code that uses == to notice changes will therefore miss
 * a change in the other fields.
 */
#include "room/room.h"
#include "room/room_member.h"
#include "room/stored_profile.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace zv {
namespace {

// Text that cannot be parsed gives an empty object and no error, so a typo in one of the JSON
// literals would show up as missing fields in a comparison.
QJsonObject decode(const char *json) {
    return QJsonDocument::fromJson(json).object();
}

TEST(RoomRecordEqualityTest, TagsCompareByTheirOrderAlone) {
    Room room(nullptr, QStringLiteral("!room:x"));
    room.applyRoomAccountData(BasicEvent(QStringLiteral("m.tag"), decode(R"({"tags": {
            "a": {"order": 0.5, "note": 1}, "b": {"order": 0.5, "note": 2},
            "c": {"order": 0.25}, "d": {"note": 1}}})")));
    // Tags a and b share the order 0.5 and differ in their note. Tag d has a note but no order,
    // which makes it equal to a default Tag and different from a.
    const QMap<QString, Tag> tags = room.tags();
    EXPECT_TRUE(tags == room.tags());
    EXPECT_TRUE(tags["a"] == tags["b"]);
    EXPECT_FALSE(tags["a"] == tags["c"]);
    EXPECT_FALSE(tags["a"] == tags["d"]);
    EXPECT_TRUE(tags["d"] == Tag{});
}

TEST(RoomRecordEqualityTest, ProfilesCompareByTheirThreeFieldsAndKind) {
    // The keys avatar_url, displayname and m.tz take part in the comparison; k is the further key
    // that must not.
    const char *profile =
        R"({"avatar_url": "mxc://x/a", "displayname": "A", "m.tz": "Asia/Bangkok", "k": 1})";
    // The helpers differ in the type they return, and that type takes part in the comparison: the
    // same displayname read by both gives unequal profiles.
    const auto plain = [](const char *json) { return ProfileInformation::fromJson(decode(json)); };
    const auto stored = [](const char *json) { return StoredProfile::fromJson(decode(json)); };
    struct Case {
        const char *name;
        bool equal;
        bool expected;
    };
    // The comparisons run while the array is built, so the loop just reports their results by
    // name. Stored profiles ignore outdated and updated: false with 1 equals true with 2. Plain
    // and stored are compared in both orders, because the operand on the left can decide which
    // comparison runs.
    const Case cases[] = {
        {"two reads of one profile", plain(profile) == plain(profile), true},
        {"further keys take no part",
         plain(profile) == plain(R"({"avatar_url": "mxc://x/a", "displayname": "A",
                                     "m.tz": "Asia/Bangkok", "k": 2, "more": []})"),
         true},
        {"another time zone",
         plain(profile) == plain(R"({"avatar_url": "mxc://x/a", "displayname": "A",
                                     "m.tz": "Europe/Berlin"})"),
         false},
        {"no avatar", plain(profile) == plain(R"({"displayname": "A", "m.tz": "Asia/Bangkok"})"),
         false},
        {"stored profiles by the same three fields",
         stored(R"({"displayname": "A", "outdated": false, "updated": 1})") ==
             stored(R"({"displayname": "A", "outdated": true, "updated": 2})"),
         true},
        {"stored profiles with other names",
         stored(R"({"displayname": "A", "outdated": false, "updated": 1})") ==
             stored(R"({"displayname": "B", "outdated": false, "updated": 1})"),
         false},
        {"a plain profile never equals a stored one",
         plain(R"({"displayname": "A"})") ==
             stored(R"({"displayname": "A", "outdated": false, "updated": 1})"),
         false},
        {"nor a stored one a plain one",
         stored(R"({"displayname": "A", "outdated": false, "updated": 1})") ==
             plain(R"({"displayname": "A"})"),
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.equal, c.expected);
    }
}

TEST(RoomRecordEqualityTest, MembersCompareByUserRoomAndMembership) {
    Room room(nullptr, QStringLiteral("!room:x"));
    // A second object with the same id tells a comparison by room id from one by address, which
    // would find the two rooms different.
    Room sameId(nullptr, QStringLiteral("!room:x"));
    Room other(nullptr, QStringLiteral("!other:x"));
    const QString alice = QStringLiteral("@alice:x");
    const RoomMember joined = RoomMember::fromProfile(alice, &room, QStringLiteral("join"),
                                                      std::nullopt, QStringLiteral("Alice"));
    RoomMember withoutStateKey = RoomMember::fromProfile(alice, &room);
    // The member was made for Alice, but the user id is taken from the state key, so removing it
    // also removes her identity.
    withoutStateKey.stateKey.reset();
    struct Case {
        const char *name;
        RoomMember member;
        bool expected;
    };
    // The second row leaves out the membership, which is read as join, and so equals the reference
    // despite another name and avatar. The row without a room checks that a null room compares as
    // different.
    const Case cases[] = {
        {"itself", joined, true},
        {"another name and no membership key (read as join)",
         RoomMember::fromProfile(alice, &room, std::nullopt, QStringLiteral("mxc://x/a"),
                                 QStringLiteral("Al")),
         true},
        {"another room object with the same id",
         RoomMember::fromProfile(alice, &sameId, QStringLiteral("join")), true},
        {"another room", RoomMember::fromProfile(alice, &other, QStringLiteral("join")), false},
        {"no room", RoomMember::fromProfile(alice, nullptr, QStringLiteral("join")), false},
        {"invited", RoomMember::fromProfile(alice, &room, QStringLiteral("invite")), false},
        {"another user", RoomMember::fromProfile(QStringLiteral("@bob:x"), &room), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Both orders are checked to keep equality symmetric, also when the room is null on one
        // side.
        EXPECT_EQ(c.member == joined, c.expected);
        EXPECT_EQ(joined == c.member, c.expected);
    }
    // A missing state key counts as the placeholder user id.
    EXPECT_TRUE(withoutStateKey ==
                RoomMember::fromProfile(QString::fromLatin1(RoomMember::unknownUserId), &room));
    // Having been created with Alice's id does not count once the state key is gone.
    EXPECT_FALSE(withoutStateKey == joined);
}

} // namespace
} // namespace zv
