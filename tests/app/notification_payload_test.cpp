/*
 * Pins down the text forms a notification travels in: the payload string, the locations it opens,
 * its numeric id, its picture file names, the map of a response and the action ids. Most tests
 * compare with literal results, so a change of format shows up here even if writer and reader
 * change together. The response and the action ids are also sent there and back.
 */
#include "app/notification_payload.h"

#include <gtest/gtest.h>

namespace zv {
namespace {

// The number of separators decides, not whether the parts have content: an empty middle part is
// kept, while two or four parts give the same default payload as an empty text.
TEST(NotificationPayloadTest, OnlyThreePartsMakeAPayload) {
    struct Case {
        const char *name;
        QString text;
        NotificationPayload expected;
    };
    const Case cases[] = {
        {"three parts", "main|!room:x|$event", {"main", "!room:x", "$event"}},
        {"empty middle", "main||$event", {"main", "", "$event"}},
        {"two parts", "main|!room:x", {}},
        {"four parts", "main|!room:x|$event|more", {}},
        {"empty text", "", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(NotificationPayload::parse(c.text), c.expected);
    }
    EXPECT_EQ(NotificationPayload::write("main", "!room:x", "$event"), "main|!room:x|$event");
}

TEST(NotificationPayloadTest, LocationsEncodeTheClientNameAndTheEvent) {
    // The default client name of an account holds spaces and brackets.
    const QString name = QStringLiteral("ZaviVari [1] &x=y");
    // Unencoded, the & in the name would end the client value early and x=y would read as a
    // parameter of its own. The room id stands in the path as it is.
    EXPECT_EQ(notificationChatLocation(name, "!abc:localhost"),
              "/rooms/!abc:localhost?client=ZaviVari%20%5B1%5D%20%26x%3Dy");
    EXPECT_EQ(notificationChatLocation("main", "!abc:localhost", QStringLiteral("$ev/1+2")),
              "/rooms/!abc:localhost?client=main&event=%24ev%2F1%2B2");
    EXPECT_EQ(notificationChatsLocation(name), "/rooms?client=ZaviVari%20%5B1%5D%20%26x%3Dy");
}

TEST(NotificationPayloadTest, IdsAreStableAndNonNegative) {
    EXPECT_EQ(notificationIdOf("main_!a:x"), notificationIdOf("main_!a:x"));
    EXPECT_NE(notificationIdOf("main_!a:x"), notificationIdOf("main_!b:x"));
    // The texts cover no characters, one ASCII letter and characters outside Latin-1.
    for (const QString &text :
         {QStringLiteral(""), QStringLiteral("a"), QStringLiteral("ยังไม่ได้อ่าน")}) {
        EXPECT_GE(notificationIdOf(text), 0);
    }
    // FNV-1a over UTF-16 code units: the offset basis for nothing, a known value for "a".
    EXPECT_EQ(fnv1a32(""), 0x811C9DC5u);
    EXPECT_EQ(fnv1a32("a"), 0xE40C292Cu);
    // The number is the hash 0xE40C292C from the line above, written in decimal as an unsigned
    // value; read as a signed 32-bit number it would carry a minus sign.
    EXPECT_EQ(lettersNotificationPictureName("a"), "notification_letters_3826002220.png");
}

TEST(NotificationPayloadTest, AvatarPictureNamesStayInTheCacheFolder) {
    // The address holds slashes and parent-folder steps; neither may reach the name, which has to
    // remain a single file name.
    const QString name = avatarNotificationPictureName("mxc://evil.example/../../etc/passwd");
    EXPECT_TRUE(name.startsWith("notification_"));
    EXPECT_TRUE(name.endsWith(".png"));
    EXPECT_FALSE(name.contains('/'));
    EXPECT_FALSE(name.contains(".."));
    // Two addresses that a replacement of "." by "_" would merge keep their own files.
    EXPECT_NE(avatarNotificationPictureName("mxc://a.b/c"),
              avatarNotificationPictureName("mxc://a_b/c"));
}

TEST(NotificationPayloadTest, AResponseCrossesToTheMainWorkerWhole) {
    NotificationResponse response;
    response.type = NotificationResponseType::selectedNotificationAction;
    response.id = 42;
    response.actionId = "reply";
    response.input = "ok";
    response.payload = "main|!r:x|$e";
    const QVariantMap map = response.toMap();
    EXPECT_EQ(map.value("type").toString(), "selectedNotificationAction");
    const NotificationResponse back = NotificationResponse::fromMap(map);
    EXPECT_EQ(back.type, response.type);
    EXPECT_EQ(back.id, 42);
    EXPECT_EQ(back.actionId, response.actionId);
    EXPECT_EQ(back.input, response.input);
    EXPECT_EQ(back.payload, response.payload);
    // An action id that was never set comes back unset, not as an empty string.
    EXPECT_EQ(NotificationResponse::fromMap(NotificationResponse{}.toMap()).actionId, std::nullopt);
}

TEST(NotificationPayloadTest, ActionIdsReadBack) {
    for (const NotificationAction action :
         {NotificationAction::markAsRead, NotificationAction::reply, NotificationAction::mute,
          NotificationAction::open, NotificationAction::enterCall,
          NotificationAction::declineCall}) {
        // Reading back is the inverse of writing for each listed action, so no two of them can
        // share an id.
        EXPECT_EQ(notificationActionOf(notificationActionId(action)), action);
    }
    EXPECT_EQ(notificationActionId(NotificationAction::markAsRead), "markAsRead");
    EXPECT_EQ(notificationActionOf("archive"), std::nullopt);
}

} // namespace
} // namespace zv
