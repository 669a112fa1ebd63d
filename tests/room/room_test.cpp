#include "room/event.h"
#include "room/room.h"
#include "room/room_member.h"
#include "room/stored_profile.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace zv {
namespace {

const QString creator = QStringLiteral("@creator:localhost");
const QString extra = QStringLiteral("@extra:localhost");
const QString member = QStringLiteral("@member:localhost");

Event stateEvent(Room &room, const QString &type, const QString &sender, QJsonObject content,
                 const QString &stateKey = {}) {
    return Event(std::move(content), type, QStringLiteral("$") + type, sender,
                 QDateTime::fromMSecsSinceEpoch(1000, Qt::UTC), &room, EventStatus::synced,
                 std::nullopt, stateKey);
}

TEST(RoomPowerLevels, FollowTheTableThenItsDefaultAndTheCreatorOnlyWithoutPowerLevels) {
    struct Case {
        const char *name;
        std::optional<QString> roomVersion;
        std::optional<QJsonObject> powerLevels;
        QString user;
        qint64 expected;
    };
    const QJsonObject withoutUser{{QStringLiteral("users"), QJsonObject{{member, 50}}}};
    const QJsonObject withDefault{{QStringLiteral("users"), QJsonObject{{member, 50}}},
                                  {QStringLiteral("users_default"), 10}};
    const QJsonObject listingCreator{{QStringLiteral("users"), QJsonObject{{creator, 50}}}};
    const QJsonObject textDefault{{QStringLiteral("users_default"), QStringLiteral("10")}};
    const Case cases[] = {
        {"no power levels: creator", QStringLiteral("10"), std::nullopt, creator, 100},
        {"no power levels: anyone else", QStringLiteral("10"), std::nullopt, member, 0},
        {"power levels without the creator or a default", QStringLiteral("10"), withoutUser,
         creator, 0},
        {"power levels list the member", QStringLiteral("10"), withoutUser, member, 50},
        {"a default that is no integer counts as none", QStringLiteral("10"), textDefault, creator,
         0},
        {"empty power levels", QStringLiteral("10"), QJsonObject{}, creator, 0},
        {"users_default applies to the creator", QStringLiteral("10"), withDefault, creator, 10},
        {"users entry wins for the creator", QStringLiteral("10"), listingCreator, creator, 50},
        {"v12 creator outranks the table", QStringLiteral("12"), listingCreator, creator,
         Room::creatorPowerLevel},
        {"v12 additional creator", QStringLiteral("12"), withoutUser, extra,
         Room::creatorPowerLevel},
        {"v11 additional creator is ordinary", QStringLiteral("11"), withDefault, extra, 10},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Room room(nullptr, QStringLiteral("!room:localhost"));
        QJsonObject create{{QStringLiteral("additional_creators"), QJsonArray{extra}}};
        if (c.roomVersion) {
            create.insert(QStringLiteral("room_version"), *c.roomVersion);
        }
        room.storeStateEvent(stateEvent(room, QStringLiteral("m.room.create"), creator, create));
        if (c.powerLevels) {
            room.storeStateEvent(
                stateEvent(room, QStringLiteral("m.room.power_levels"), creator, *c.powerLevels));
        }
        EXPECT_EQ(room.powerLevelOf(c.user), c.expected);
    }
}

TEST(RoomEventRecord, StatusComesFromStatusThenTheMarkerThenSynced) {
    struct Case {
        const char *name;
        QJsonObject extra;
        EventStatus expected;
    };
    const QString marker = QStringLiteral("com.tamrisk.tamrisksdk.message_sending_status");
    const Case cases[] = {
        {"neither", {}, EventStatus::synced},
        {"status sending", {{QStringLiteral("status"), -1}}, EventStatus::sending},
        {"status wins over marker",
         {{QStringLiteral("status"), 0}, {QStringLiteral("unsigned"), QJsonObject{{marker, -2}}}},
         EventStatus::sent},
        {"marker only",
         {{QStringLiteral("unsigned"), QJsonObject{{marker, -2}}}},
         EventStatus::error},
    };
    Room room(nullptr, QStringLiteral("!room:localhost"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QJsonObject json{{QStringLiteral("type"), QStringLiteral("m.room.message")},
                         {QStringLiteral("sender"), member},
                         {QStringLiteral("room_id"), QStringLiteral("!elsewhere:localhost")},
                         {QStringLiteral("content"), QJsonObject{}}};
        for (auto it = c.extra.constBegin(); it != c.extra.constEnd(); ++it) {
            json.insert(it.key(), it.value());
        }
        const Event event = Event::fromJson(json, &room);
        EXPECT_EQ(event.status, c.expected);
        EXPECT_EQ(event.roomId, room.id());
        EXPECT_EQ(Event::fromJson(event.toJson(), &room).status, c.expected);
    }
}

TEST(RoomEventRecord, DamagedRecordsAreRefused) {
    Room room(nullptr, QStringLiteral("!room:localhost"));
    const QJsonObject base{{QStringLiteral("type"), QStringLiteral("m.room.message")},
                           {QStringLiteral("sender"), member}};
    const QList<std::pair<const char *, QJsonObject>> damaged = {
        {"no type", QJsonObject{{QStringLiteral("sender"), member}}},
        {"status out of range",
         [&] {
             QJsonObject j = base;
             j.insert(QStringLiteral("status"), 2);
             return j;
         }()},
        {"timestamp is text",
         [&] {
             QJsonObject j = base;
             j.insert(QStringLiteral("origin_server_ts"), QStringLiteral("now"));
             return j;
         }()},
    };
    for (const auto &[name, json] : damaged) {
        SCOPED_TRACE(name);
        EXPECT_THROW(Event::fromJson(json, &room), Exception);
    }
}

TEST(RoomEventRecord, RedactionKeepsOnlyTheKeysOfItsType) {
    Room room(nullptr, QStringLiteral("!room:localhost"));
    Event powerLevels = stateEvent(room, QStringLiteral("m.room.power_levels"), creator,
                                   {{QStringLiteral("users"), QJsonObject{{creator, 100}}},
                                    {QStringLiteral("users_default"), 0},
                                    {QStringLiteral("notifications"), QJsonObject{}}});
    Event message(QJsonObject{{QStringLiteral("body"), QStringLiteral("secret")}},
                  QStringLiteral("m.room.message"), QStringLiteral("$m"), member,
                  QDateTime::fromMSecsSinceEpoch(5, Qt::UTC), &room);
    const Event redaction(QJsonObject{}, QStringLiteral("m.room.redaction"), QStringLiteral("$r"),
                          creator, QDateTime::fromMSecsSinceEpoch(6, Qt::UTC), &room);
    powerLevels.applyRedaction(redaction);
    message.applyRedaction(redaction);
    EXPECT_EQ(powerLevels.content.keys(),
              (QStringList{QStringLiteral("users"), QStringLiteral("users_default")}));
    EXPECT_TRUE(message.content.isEmpty());
    ASSERT_TRUE(message.redactedBecause());
    EXPECT_EQ(message.redactedBecause()->eventId, "$r");
}

TEST(RoomRecord, MinimalRecordReadsBackWithDefaults) {
    const QJsonObject stored{{QStringLiteral("id"), QStringLiteral("!room:localhost")},
                             {QStringLiteral("membership"), QStringLiteral("unknown")},
                             {QStringLiteral("notification_count"), 0},
                             {QStringLiteral("highlight_count"), 0},
                             {QStringLiteral("summary"), QJsonObject{}}};
    const auto room = Room::fromJson(stored, nullptr);
    EXPECT_EQ(room->membership(), Membership::join);
    EXPECT_TRUE(room->partial());
    const QJsonObject expected{{QStringLiteral("id"), QStringLiteral("!room:localhost")},
                               {QStringLiteral("membership"), QStringLiteral("join")},
                               {QStringLiteral("highlight_count"), 0},
                               {QStringLiteral("notification_count"), 0},
                               {QStringLiteral("prev_batch"), QJsonValue()},
                               {QStringLiteral("summary"), QJsonObject{}},
                               {QStringLiteral("last_event"), QJsonValue()}};
    EXPECT_EQ(room->toJson(), expected);

    QJsonObject damaged = stored;
    damaged.insert(QStringLiteral("summary"), QStringLiteral("none"));
    EXPECT_THROW(Room::fromJson(damaged, nullptr), Exception);
}

TEST(RoomMembers, FilterByMembershipAndFallBackToThePreviousName) {
    Room room(nullptr, QStringLiteral("!room:localhost"));
    const auto memberEvent = [&](const QString &user, const QString &membership,
                                 std::optional<QString> previousName) {
        std::optional<QJsonObject> unsignedData;
        if (previousName) {
            unsignedData =
                QJsonObject{{QStringLiteral("prev_content"),
                             QJsonObject{{QStringLiteral("displayname"), *previousName}}}};
        }
        return Event(QJsonObject{{QStringLiteral("membership"), membership}},
                     QStringLiteral("m.room.member"), QStringLiteral("$") + user, user,
                     QDateTime::fromMSecsSinceEpoch(1, Qt::UTC), &room, EventStatus::synced,
                     unsignedData, user);
    };
    room.storeStateEvent(memberEvent(member, QStringLiteral("join"), QStringLiteral("Old")));
    room.storeStateEvent(memberEvent(extra, QStringLiteral("leave"), QStringLiteral("Gone")));
    room.storeStateEvent(memberEvent(creator, QStringLiteral("ban"), std::nullopt));

    const QList<RoomMember> present = room.members();
    ASSERT_EQ(present.size(), 1);
    EXPECT_EQ(present[0].userId(), member);
    EXPECT_EQ(present[0].rawDisplayName(), std::nullopt);
    const QList<RoomMember> left = room.members({Membership::leave});
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(left[0].rawDisplayName(), QStringLiteral("Gone"));
    EXPECT_EQ(room.memberOrPlaceholder(QStringLiteral("@nobody:localhost")).membership(),
              Membership::join);
}

TEST(StoredProfileRecord, KeepsUnknownKeysAndTheMillisecondAndRefusesWebAvatars) {
    const QJsonObject stored{{QStringLiteral("displayname"), QStringLiteral("Alice")},
                             {QStringLiteral("m.tz"), QStringLiteral("Asia/Bangkok")},
                             {QStringLiteral("io.example.pronouns"), QStringLiteral("she")},
                             {QStringLiteral("avatar_url"), QStringLiteral("mxc://localhost/a")},
                             {QStringLiteral("outdated"), false},
                             {QStringLiteral("updated"), 1'700'000'000'123LL}};
    const StoredProfile profile = StoredProfile::fromJson(stored);
    EXPECT_EQ(profile.extra.value(QStringLiteral("io.example.pronouns")).toString(), "she");
    EXPECT_EQ(profile.updated.toMSecsSinceEpoch(), 1'700'000'000'123LL);
    EXPECT_EQ(profile.toJson(), stored);

    QJsonObject web = stored;
    web.insert(QStringLiteral("avatar_url"), QStringLiteral("https://example.com/a.png"));
    EXPECT_THROW(StoredProfile::fromJson(web), Exception);
    QJsonObject noTime = stored;
    noTime.remove(QStringLiteral("updated"));
    EXPECT_THROW(StoredProfile::fromJson(noTime), Exception);
}

} // namespace
} // namespace zv
