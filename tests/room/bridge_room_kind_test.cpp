/*
 * Checks the rules that sort bridged rooms, read a login out of a stored filter name and tell
 * kinds of user ids apart. The functions under test work on plain JSON and strings, so no client
 * or server is set up. The room kind comes from three inputs together, the bridge content, the
 * power levels and the direct flag, and the table fixes which one wins when they disagree.
 */
#include "room/room_kinds.h"

#include <gtest/gtest.h>

namespace zv {
namespace {

QJsonObject channel(const QString &id) {
    return QJsonObject{{QStringLiteral("protocol"),
                        QJsonObject{{QStringLiteral("id"), QStringLiteral("telegram")}}},
                       {QStringLiteral("channel"), QJsonObject{{QStringLiteral("id"), id}}}};
}

// In Matrix, events_default is the level needed to send message events, so 50 keeps ordinary
// members from posting and 0 lets everyone post.
QJsonObject levels(int eventsDefault) {
    return QJsonObject{{QStringLiteral("events_default"), eventsDefault}};
}

TEST(BridgeRoomKindTest, ChannelIdsRoomTypesAndDirectPartnerDecideTheKind) {
    using K = BridgeRoomKind;
    // The id alone would mean a direct chat, and the case also sets the direct flag, yet the space
    // type has to win over both.
    QJsonObject spaceWins = channel(QStringLiteral("user:42"));
    spaceWins.insert(QStringLiteral("com.beeper.room_type.v2"), QStringLiteral("space"));
    QJsonObject dmType;
    dmType.insert(QStringLiteral("com.beeper.room_type"), QStringLiteral("dm"));
    struct Case {
        const char *name;
        QJsonObject bridge;
        QJsonObject powerLevels;
        bool isDirect;
        K kind;
    };
    // The id must match as a whole: a capital letter, a trailing space or a non-numeric user part
    // makes it count for nothing, and the direct flag then decides. A plain channel is K::channel
    // only at level 50, otherwise a group, while a third part of -100 makes a space and 7 a group
    // whatever the level.
    const Case cases[] = {
        {"user", channel(QStringLiteral("user:42")), {}, false, K::direct},
        {"chat", channel(QStringLiteral("chat:42")), {}, true, K::group},
        {"broadcast", channel(QStringLiteral("channel:42")), levels(50), false, K::channel},
        {"open channel", channel(QStringLiteral("channel:42")), levels(0), false, K::group},
        {"channel without levels", channel(QStringLiteral("channel:42")), {}, false, K::group},
        {"forum space", channel(QStringLiteral("channel:42:-100")), levels(50), false, K::space},
        {"topic", channel(QStringLiteral("channel:42:7")), levels(50), false, K::group},
        {"user not numeric, direct", channel(QStringLiteral("user:abc")), {}, true, K::direct},
        {"user not numeric", channel(QStringLiteral("user:abc")), {}, false, K::group},
        {"case matters", channel(QStringLiteral("User:42")), {}, false, K::group},
        {"whole text", channel(QStringLiteral("user:42 ")), {}, false, K::group},
        {"space wins", spaceWins, {}, true, K::space},
        {"dm room type", dmType, {}, false, K::direct},
        {"nothing", {}, {}, false, K::group},
        {"direct partner", {}, {}, true, K::direct},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(classifyBridgeRoom(c.bridge, c.powerLevels, c.isDirect), c.kind) << c.name;
    }
}

TEST(BridgeRoomKindTest, StoredFilterNamesALoginOnlyWithTextAfterThePrefix) {
    EXPECT_EQ(telegramBridgeFilterLogin(QStringLiteral("bridge.telegram.tg1")), "tg1");
    EXPECT_EQ(telegramBridgeFilterLogin(QStringLiteral("bridge.telegram.!space:x")), "!space:x");
    // The final dot belongs to the prefix, and an empty rest gives no login rather than an empty
    // one.
    EXPECT_FALSE(telegramBridgeFilterLogin(QStringLiteral("bridge.telegram.")));
    EXPECT_FALSE(telegramBridgeFilterLogin(QStringLiteral("bridge.telegram")));
    EXPECT_FALSE(telegramBridgeFilterLogin(QStringLiteral("unread")));
}

TEST(BridgeRoomKindTest, UserIdTests) {
    EXPECT_EQ(userIdLocalpart(QStringLiteral("@a:b")), "a");
    // In turn: empty localpart, no @, no colon, empty server name.
    for (const char *bad : {"@:b", "a:b", "@ab", "@ab:"}) {
        EXPECT_FALSE(userIdLocalpart(QString::fromLatin1(bad))) << bad;
    }
    EXPECT_TRUE(isBridgedUser(QStringLiteral("@telegram_12345:server")));
    EXPECT_FALSE(isPersonUser(QStringLiteral("@telegram_12345:server")));
    // Compares addresses, so the lookup must return the shared entry and not a copy.
    EXPECT_EQ(linkedSystemOfBot(QStringLiteral("@telegrambot:server")), &telegramLinkedSystem());
    // Neither a person nor a bridged user: the two tests are not opposites, and an id can fail
    // both.
    EXPECT_FALSE(isPersonUser(QStringLiteral("@casebot:server")));
    EXPECT_FALSE(isBridgedUser(QStringLiteral("@casebot:server")));
}

} // namespace
} // namespace zv
