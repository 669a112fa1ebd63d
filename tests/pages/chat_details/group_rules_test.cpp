#include "pages/chat_details/chat_info_items.h"
#include "pages/chat_details/group_operations.h"
#include "pages/chat_details/group_photo.h"
#include "room/room.h"
#include "room/room_permissions.h"
#include "room/timeline_display.h"

#include <QBuffer>
#include <QImage>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace zv::testing {
namespace {

QJsonObject json(const char *text) {
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

std::shared_ptr<Room> roomWithLevels(const QJsonObject &levels) {
    auto room = std::make_shared<Room>(nullptr, QStringLiteral("!r:localhost"));
    room->storeStateEvent(Event(levels, QStringLiteral("m.room.power_levels"),
                                QStringLiteral("$pl"), QStringLiteral("@a:localhost"),
                                QDateTime::currentDateTimeUtc(), room.get(), EventStatus::synced,
                                std::nullopt, QString()));
    return room;
}

TEST(GroupRules, MembersCanReadsLevelsAsNumbersOrNumericText) {
    struct Case {
        const char *name;
        const char *levels;
        bool messages, addMembers, pinMessages, editInfo;
    };
    const Case cases[] = {
        {"missing keys", "{}", true, true, false, false},
        {"state default as text", R"({"state_default": "0"})", true, true, true, true},
        {"a true is no level", R"({"events_default": true, "invite": true,
          "events": {"m.room.pinned_events": true}})",
         true, true, false, false},
        {"one of three at 50", R"({"events": {"m.room.name": 0, "m.room.avatar": 0,
          "m.room.topic": 50, "m.room.pinned_events": "10"}})",
         true, true, true, false},
        {"members silenced", R"({"events_default": 50, "invite": "50"})", false, false, false,
         false},
        {"events not a map", R"({"events": [1], "state_default": 0})", true, true, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::shared_ptr<Room> room = roomWithLevels(json(c.levels));
        const RoomPermissions permissions(*room);
        EXPECT_EQ(permissions.membersCan(MemberPermission::messages), c.messages);
        EXPECT_EQ(permissions.membersCan(MemberPermission::addMembers), c.addMembers);
        EXPECT_EQ(permissions.membersCan(MemberPermission::pinMessages), c.pinMessages);
        EXPECT_EQ(permissions.membersCan(MemberPermission::editInfo), c.editInfo);
    }
}

TEST(GroupRules, SwitchesWriteOnlyTheirKeys) {
    const QJsonObject start = json(R"({"users": {"@a:localhost": 100}, "kick": 50,
        "events": {"m.room.power_levels": 100}})");
    const QJsonObject info = withMembersCan(start, MemberPermission::editInfo, true);
    EXPECT_EQ(info.value(QStringLiteral("events")).toObject(),
              json(R"({"m.room.power_levels": 100, "m.room.name": 0, "m.room.avatar": 0,
                       "m.room.topic": 0})"));
    EXPECT_EQ(info.value(QStringLiteral("kick")), start.value(QStringLiteral("kick")));
    EXPECT_EQ(info.value(QStringLiteral("users")), start.value(QStringLiteral("users")));
    const QJsonObject silenced = withMembersCan(start, MemberPermission::messages, false);
    EXPECT_EQ(silenced.value(QStringLiteral("events_default")), QJsonValue(50));
    EXPECT_EQ(silenced.value(QStringLiteral("events")), start.value(QStringLiteral("events")));
    const QJsonObject pins = withMembersCan(json("{}"), MemberPermission::pinMessages, true);
    EXPECT_EQ(pins, json(R"({"events": {"m.room.pinned_events": 0}})"));
}

TEST(GroupRules, MessageLinksAreDistinctAndLeaveTheQuotedReplyOut) {
    struct Case {
        const char *name;
        const char *plain;
        const char *html;
        QStringList links;
    };
    const Case cases[] = {
        {"www and its https href are one",
         "see www.a.th.",
         R"(see <a href="https://www.a.th">www.a.th</a>)",
         {QStringLiteral("https://www.a.th")}},
        {"only in the quoted reply",
         "my answer",
         R"(<mx-reply><blockquote><a href="https://quoted.example">q</a></blockquote></mx-reply>my answer)",
         {}},
        {"permalinks and other schemes",
         "https://matrix.to/#/@a:b ftp://x.example",
         R"x(<a href="mailto:a@b.c">m</a><a href="javascript:alert(1)">j</a>)x",
         {}},
        {"text first, then hrefs",
         "https://one.example and https://two.example",
         R"(<a href="https://three.example">3</a><a href="https://one.example">1</a>)",
         {QStringLiteral("https://one.example"), QStringLiteral("https://two.example"),
          QStringLiteral("https://three.example")}},
        {"broken html keeps the text's links",
         "http://plain.example",
         "<a href=<<<",
         {QStringLiteral("http://plain.example")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QStringList found;
        for (const QUrl &url :
             extractMessageLinks(QString::fromUtf8(c.plain), QString::fromUtf8(c.html))) {
            found.append(url.toString());
        }
        EXPECT_EQ(found, c.links);
    }
}

Event message(const QString &id, const QJsonObject &content, qint64 ts) {
    return Event(content, QStringLiteral("m.room.message"), id, QStringLiteral("@a:localhost"),
                 QDateTime::fromMSecsSinceEpoch(ts), nullptr);
}

TEST(GroupRules, TabsListEachMessageOnceInItsShownVersion) {
    const Event picture =
        message(QStringLiteral("$pic"), json(R"({"msgtype": "m.image", "body": "old caption",
                                           "url": "mxc://localhost/p"})"),
                1);
    const Event captionEdit =
        message(QStringLiteral("$edit"), json(R"({"msgtype": "m.image", "body": "* new caption",
                 "m.new_content": {"msgtype": "m.image", "body": "new caption"},
                 "m.relates_to": {"rel_type": "m.replace", "event_id": "$pic"}})"),
                2);
    const Event text =
        message(QStringLiteral("$text"), json(R"({"body": "go to https://a.example"})"), 3);
    const Event file =
        message(QStringLiteral("$file"), json(R"({"msgtype": "m.file", "body": "f.pdf",
                                        "url": "mxc://localhost/f"})"),
                4);
    const Event voice =
        message(QStringLiteral("$voice"), json(R"({"msgtype": "m.audio", "body": "v.ogg",
                                         "url": "mxc://localhost/v"})"),
                5);
    const QList<Event> newestFirst{voice, file, text, captionEdit, picture};
    const auto shown = [&](const Event &event) {
        if (event.eventId == picture.eventId) {
            Event edited = captionEdit;
            edited.content = captionEdit.content.value(QStringLiteral("m.new_content")).toObject();
            return mediaWithEditedCaption(event, edited);
        }
        return event;
    };
    const ChatInfoItems items = collectChatInfoItems(newestFirst, shown);
    ASSERT_EQ(items.media.size(), 1);
    EXPECT_EQ(items.media.first().eventId, picture.eventId);
    EXPECT_EQ(items.media.first().content.value(QStringLiteral("url")).toString(),
              QStringLiteral("mxc://localhost/p"));
    EXPECT_EQ(items.media.first().content.value(QStringLiteral("body")).toString(),
              QStringLiteral("new caption"));
    ASSERT_EQ(items.files.size(), 1);
    ASSERT_EQ(items.voice.size(), 1);
    ASSERT_EQ(items.links.size(), 1);
    EXPECT_EQ(items.links.first().link, QUrl(QStringLiteral("https://a.example")));
}

QByteArray encoded(const QImage &image, const char *format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

TEST(GroupRules, GroupPhotosAreScaledToTheirLongerSideAndKeepPngOnlyForSeeThrough) {
    struct Case {
        const char *name;
        QSize size;
        bool seeThrough;
        QSize expected;
        const char *suffix;
        const char *mime;
    };
    const Case cases[] = {
        {"wide", {3000, 2000}, false, {1024, 683}, ".jpg", "image/jpeg"},
        {"tall", {2000, 3000}, false, {683, 1024}, ".jpg", "image/jpeg"},
        {"small opaque png", {800, 600}, false, {800, 600}, ".jpg", "image/jpeg"},
        {"see-through", {400, 300}, true, {400, 300}, ".png", "image/png"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QImage image(c.size, QImage::Format_ARGB32);
        image.fill(QColor(10, 120, 200));
        if (c.seeThrough) {
            image.setPixelColor(0, 0, QColor(0, 0, 0, 0));
        }
        const std::optional<AvatarImage> prepared =
            prepareAvatarImage(encoded(image, "png"), QStringLiteral("holiday.photo.png"));
        ASSERT_TRUE(prepared);
        EXPECT_EQ(QSize(prepared->width, prepared->height), c.expected);
        EXPECT_EQ(prepared->name, QStringLiteral("holiday.photo") + QString::fromLatin1(c.suffix));
        EXPECT_EQ(prepared->mimeType, QString::fromLatin1(c.mime));
        EXPECT_EQ(QImage::fromData(prepared->bytes).size(), c.expected);
    }
    EXPECT_FALSE(prepareAvatarImage(QByteArrayLiteral("not a picture"), QStringLiteral("x.png")));
}

TEST(GroupRules, APickedPhotoIsNamedWithoutItsFolders) {
    EXPECT_EQ(pickedFileName(QStringLiteral("/home/somchai/Pictures/team.png")),
              QStringLiteral("team.png"));
    EXPECT_EQ(pickedFileName(QStringLiteral("team.png")), QStringLiteral("team.png"));
}

} // namespace
} // namespace zv::testing
