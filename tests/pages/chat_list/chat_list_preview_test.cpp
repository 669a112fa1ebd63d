#include "api/matrix_names.h"
#include "client/hidden_events.h"
#include "pages/chat_list/chat_list_fixture.h"
#include "pages/chat_list/chat_list_texts.h"
#include "room/event_texts.h"
#include "room/room.h"
#include "room/timeline_display.h"
#include "support/language_scope.h"

namespace zv::testing {
namespace {

const QString alice = QStringLiteral("@alice:localhost");
const QString bob = QStringLiteral("@bob:localhost");

// The list of an app's client, where history clears are chat previews too, over rooms whose
// power levels are loaded.
class ChatListPreviewTest : public ChatListFixture {
protected:
    ClientOptions clientOptions() override {
        ClientOptions options = ChatListFixture::clientOptions();
        options.importantStateEvents.insert(eventType::companyHistoryCleared);
        options.importantStateEvents.insert(eventType::roomPowerLevels);
        options.roomPreviewLastEvents.insert(eventType::companyHistoryCleared);
        return options;
    }

    // The developers room, where alice may clear the history.
    RoomSyncBuilder &developers(const QString &localpart) {
        return sync.joined(localpart)
            .name(QStringLiteral("Developers"))
            .canonicalAlias(QStringLiteral("#developers:localhost"))
            .state(QStringLiteral("m.room.power_levels"), QString(),
                   QJsonObject{{QStringLiteral("users"), QJsonObject{{alice, 100}}}})
            .member(alice, QStringLiteral("join"), QStringLiteral("Alice A"))
            .member(bob, QStringLiteral("join"), QStringLiteral("Bob B"));
    }

    QString previewOf(ChatListController &page, const char *localpart) {
        const ChatListRow *row = rowOf(page, roomId(QString::fromLatin1(localpart)));
        return row ? row->preview : QStringLiteral("<no row>");
    }
};

QJsonObject clearContent(qint64 before, std::optional<QString> by = std::nullopt) {
    QJsonObject content{{QStringLiteral("before"), before}};
    if (by) {
        content.insert(QStringLiteral("by"), *by);
    }
    return content;
}

TEST_F(ChatListPreviewTest, TheLastMessageReadsAsOneLineOfPlainText) {
    sync.joined(QStringLiteral("markdown"))
        .name(QStringLiteral("Markdown"))
        .member(bob, QStringLiteral("join"), QStringLiteral("Bob B"))
        .message(bob, QStringLiteral("**Big** _news_ for `everyone`\nsee ~~below~~"));
    RoomSyncBuilder &reply = sync.joined(QStringLiteral("reply"));
    reply.name(QStringLiteral("Reply"))
        .member(bob, QStringLiteral("join"), QStringLiteral("Bob B"))
        .message(alice, QStringLiteral("Lunch?"));
    const QString question = reply.lastEventId();
    reply.event(
        QStringLiteral("m.room.message"), bob,
        QJsonObject{{QStringLiteral("msgtype"), QStringLiteral("m.text")},
                    {QStringLiteral("body"), QStringLiteral("> <@alice:localhost> Lunch?\n\nYes")},
                    {QStringLiteral("format"), QStringLiteral("org.matrix.custom.html")},
                    {QStringLiteral("formatted_body"),
                     QStringLiteral("<mx-reply><blockquote>Lunch?</blockquote></mx-reply>Yes "
                                    "<em>please</em>")},
                    {QStringLiteral("m.relates_to"),
                     QJsonObject{{QStringLiteral("m.in_reply_to"),
                                  QJsonObject{{QStringLiteral("event_id"), question}}}}}});
    RoomSyncBuilder &edited = sync.joined(QStringLiteral("edited"));
    edited.name(QStringLiteral("Edited"))
        .member(bob, QStringLiteral("join"), QStringLiteral("Bob B"))
        .message(bob, QStringLiteral("Teh plan"));
    const QString original = edited.lastEventId();
    edited.event(QStringLiteral("m.room.message"), bob,
                 QJsonObject{{QStringLiteral("msgtype"), QStringLiteral("m.text")},
                             {QStringLiteral("body"), QStringLiteral("* The *plan*")},
                             {QStringLiteral("m.new_content"),
                              QJsonObject{{QStringLiteral("msgtype"), QStringLiteral("m.text")},
                                          {QStringLiteral("body"), QStringLiteral("The *plan*")}}},
                             {QStringLiteral("m.relates_to"),
                              QJsonObject{{QStringLiteral("rel_type"), QStringLiteral("m.replace")},
                                          {QStringLiteral("event_id"), original}}}});
    RoomSyncBuilder &removed = sync.joined(QStringLiteral("removed"));
    removed.name(QStringLiteral("Removed"))
        .member(bob, QStringLiteral("join"), QStringLiteral("Bob B"))
        .message(bob, QStringLiteral("oops"));
    const QString oops = removed.lastEventId();
    removed.event(QStringLiteral("m.room.redaction"), bob,
                  QJsonObject{{QStringLiteral("redacts"), oops}});
    developers(QStringLiteral("cleared"))
        .message(bob, QStringLiteral("old news"))
        .timelineState(eventType::companyHistoryCleared, QString(), clearContent(1, bob), alice);
    sync.applyTo(*client);

    ChatListController &page = openPage();
    struct Case {
        const char *room;
        const char *sender;
        const char *english;
        const char *thai;
        bool redacted;
    };
    const Case cases[] = {
        {"markdown", "Bob B", "Big news for everyone see below", "Big news for everyone see below",
         false},
        {"reply", "Bob B", "Yes please", "Yes please", false},
        {"edited", "Bob B", "The plan", "The plan", false},
        {"removed", "Bob B", "Redacted by Bob B", "ลบโดย Bob B", true},
        {"cleared", "", "Bob B cleared the chat", "Bob B ล้างแชท", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.room);
        const ChatListRow *row = rowOf(page, roomId(QString::fromLatin1(c.room)));
        ASSERT_TRUE(row);
        EXPECT_EQ(row->senderName, QString::fromUtf8(c.sender));
        EXPECT_EQ(row->preview.toStdString(), c.english);
        EXPECT_EQ(row->previewRedacted, c.redacted);
        Room &room = *client->getRoomById(roomId(QString::fromLatin1(c.room)));
        EXPECT_EQ(inLanguage(Language::thai, [&] { return chatPreview(room).text; }).toStdString(),
                  c.thai);
    }
}

TEST_F(ChatListPreviewTest, ALastEventTheTimelineHidesGivesWayToTheNewestShownOne) {
    // The clear hides everything sent before 5 s, also a message that comes in after it.
    developers(QStringLiteral("dev"))
        .message(bob, QStringLiteral("before the clear"), 1'000)
        .timelineState(eventType::companyHistoryCleared, QString(), clearContent(5'000), alice,
                       4'000)
        .message(bob, QStringLiteral("late but old"), 3'000);
    sync.applyTo(*client);
    Room &room = *client->getRoomById(roomId(QStringLiteral("dev")));
    ASSERT_TRUE(room.lastEvent());
    ASSERT_EQ(rawBody(*room.lastEvent()), QStringLiteral("late but old"));

    ChatListController &page = openPage();
    EXPECT_TRUE(eventually([&] { return previewOf(page, "dev") == "Alice A cleared the chat"; }))
        << previewOf(page, "dev").toStdString();
    EXPECT_EQ(rowOf(page, roomId(QStringLiteral("dev")))->senderName, QString());

    // A new shown message is the preview at once.
    developers(QStringLiteral("dev")).message(bob, QStringLiteral("fresh"), 6'000);
    sync.applyTo(*client);
    EXPECT_TRUE(eventually([&] { return previewOf(page, "dev") == "fresh"; }))
        << previewOf(page, "dev").toStdString();
}

TEST_F(ChatListPreviewTest, ANewestHundredHiddenEventsReadsTheNextPageForThePreview) {
    RoomSyncBuilder &dev = developers(QStringLiteral("dev"));
    dev.timelineState(eventType::companyHistoryCleared, QString(), clearContent(5'000), alice,
                      4'000)
        .message(bob, QStringLiteral("after the clear"), 6'000);
    // The hundred newest stored events were all sent before the clear.
    for (int i = 0; i < 100; ++i) {
        dev.message(bob, QStringLiteral("old %1").arg(i), 3'000);
    }
    sync.applyTo(*client);

    ChatListController &page = openPage();
    EXPECT_TRUE(eventually([&] { return previewOf(page, "dev") == "after the clear"; }))
        << previewOf(page, "dev").toStdString();
}

TEST_F(ChatListPreviewTest, PreviewsLoadedPastHiddenEventsAreAnnouncedTogether) {
    // Twelve rooms whose newest stored events the clear hides: their loads are announced in
    // one redraw, or a few on a slow machine, not in one per room.
    constexpr int roomCount = 12;
    for (int i = 0; i < roomCount; ++i) {
        RoomSyncBuilder &dev = developers(QStringLiteral("dev%1").arg(i));
        dev.timelineState(eventType::companyHistoryCleared, QString(), clearContent(5'000), alice,
                          4'000)
            .message(bob, QStringLiteral("after the clear"), 6'000)
            .message(bob, QStringLiteral("old"), 3'000);
    }
    int announcements = 0;
    QSet<QString> announced;
    const Subscription updates = client->onSync.listen(client.get(), [&](const SyncUpdate &update) {
        if (update.nextBatch.isEmpty() && update.rooms && update.rooms->join) {
            ++announcements;
            for (auto it = update.rooms->join->cbegin(); it != update.rooms->join->cend(); ++it) {
                announced.insert(it.key());
            }
        }
    });
    sync.applyTo(*client);

    ChatListController &page = openPage();
    EXPECT_TRUE(eventually([&] { return announced.size() == roomCount; })) << announced.size();
    EXPECT_LE(announcements, 3);
    for (int i = 0; i < roomCount; ++i) {
        EXPECT_EQ(previewOf(page, QStringLiteral("dev%1").arg(i).toLatin1().constData()),
                  QStringLiteral("after the clear"));
    }
}

TEST_F(ChatListPreviewTest, ARoomWithNothingShownLeftSaysSoAfterTheLoad) {
    // One hidden event, and thirty: fewer than a page, so the one read ends the load.
    for (const int count : {1, 30}) {
        SCOPED_TRACE(count);
        const QString name = QStringLiteral("dev%1").arg(count);
        RoomSyncBuilder &dev = developers(name);
        for (int i = 0; i < count; ++i) {
            dev.message(bob, QStringLiteral("gone %1").arg(i), 1'000 + i);
        }
        dev.state(eventType::companyHistoryCleared, QString(), clearContent(5'000), alice);
    }
    sync.applyTo(*client);
    for (const char *name : {"dev1", "dev30"}) {
        Room &room = *client->getRoomById(roomId(QString::fromLatin1(name)));
        ASSERT_TRUE(room.lastEvent()) << name;
        ASSERT_TRUE(isHiddenByHistoryClear(*room.lastEvent())) << name;
    }

    ChatListController &page = openPage();
    for (const char *name : {"dev1", "dev30"}) {
        EXPECT_EQ(previewOf(page, name), QStringLiteral("No messages yet")) << name;
        EXPECT_TRUE(rowOf(page, roomId(QString::fromLatin1(name)))->senderName.isEmpty()) << name;
    }
}

TEST_F(ChatListPreviewTest, MessagesDeletedForOneselfLeaveThePreview) {
    // A direct chat with bob whose newest messages alice deletes for herself, here and on
    // another device.
    RoomSyncBuilder &chat = sync.joined(QStringLiteral("bob"));
    chat.member(alice, QStringLiteral("join"), QStringLiteral("Alice A"))
        .member(bob, QStringLiteral("join"), QStringLiteral("Bob B"))
        .message(bob, QStringLiteral("first"), 1'000);
    const QString first = chat.lastEventId();
    chat.message(alice, QStringLiteral("second"), 2'000);
    const QString second = chat.lastEventId();
    chat.message(bob, QStringLiteral("third"), 3'000);
    const QString third = chat.lastEventId();
    const QString id = roomId(QStringLiteral("bob"));
    sync.direct(bob, id);
    sync.applyTo(*client);

    ChatListController &page = openPage();
    ASSERT_TRUE(eventually([&] { return previewOf(page, "bob") == "third"; }))
        << previewOf(page, "bob").toStdString();

    // Deleted here: the account data is written, the row reads the message before.
    await(HiddenEvents::of(*client).hide(id, QStringList{third}));
    EXPECT_TRUE(eventually([&] { return previewOf(page, "bob") == "second"; }))
        << previewOf(page, "bob").toStdString();

    // Deleted on another device: the account data comes with the next sync.
    const auto hideElsewhere = [&](const QJsonArray &ids) {
        sync.accountData(hiddenEventsAccountDataType, QJsonObject{{id, ids}});
        sync.applyTo(*client);
    };
    hideElsewhere(QJsonArray{third, second});
    EXPECT_TRUE(eventually([&] { return previewOf(page, "bob") == "first"; }))
        << previewOf(page, "bob").toStdString();

    // Nothing kept: the chat reads as empty, also once the store was read again.
    bool reread = false;
    const Subscription updates = client->onSync.listen(client.get(), [&](const SyncUpdate &update) {
        reread = reread || (update.nextBatch.isEmpty() && update.rooms && update.rooms->join &&
                            update.rooms->join->contains(id));
    });
    hideElsewhere(QJsonArray{third, second, first});
    EXPECT_TRUE(eventually([&] { return reread; }));
    EXPECT_EQ(previewOf(page, "bob"), QStringLiteral("No messages yet"));
}

TEST_F(ChatListPreviewTest, DeletingEveryLoadedMessageForOneselfReadsOnInTheStore) {
    // More messages than one read from the store brings: the first read stops at its page.
    RoomSyncBuilder &chat = sync.joined(QStringLiteral("bob"));
    chat.member(alice, QStringLiteral("join"), QStringLiteral("Alice A"))
        .member(bob, QStringLiteral("join"), QStringLiteral("Bob B"));
    QStringList newestFirst;
    for (int i = 0; i < 120; ++i) {
        chat.message(bob, QStringLiteral("m%1").arg(i), 1'000 + i);
        newestFirst.prepend(chat.lastEventId());
    }
    const QString id = roomId(QStringLiteral("bob"));
    sync.applyTo(*client);
    ChatListController &page = openPage();
    ASSERT_TRUE(eventually([&] { return previewOf(page, "bob") == "m119"; }));

    HiddenEvents &hidden = HiddenEvents::of(*client);
    await(hidden.hide(id, newestFirst.mid(0, 1)));
    ASSERT_TRUE(eventually([&] { return previewOf(page, "bob") == "m118"; }))
        << previewOf(page, "bob").toStdString();
    // The rest of that page too: the next one holds the newest kept message.
    await(hidden.hide(id, newestFirst.mid(1, 99)));
    EXPECT_TRUE(eventually([&] { return previewOf(page, "bob") == "m19"; }))
        << previewOf(page, "bob").toStdString();
}

TEST_F(ChatListPreviewTest, ANameLoadedAfterTheRowWasBuiltRedrawsIt) {
    // Only senders of messages come with the room; the one who redacted is looked up.
    RoomSyncBuilder &removed = sync.joined(QStringLiteral("removed"));
    removed.name(QStringLiteral("Removed"))
        .member(alice, QStringLiteral("join"), QStringLiteral("Alice A"))
        .member(bob, QStringLiteral("join"), QStringLiteral("Bob B"))
        .message(bob, QStringLiteral("oops"));
    const QString oops = removed.lastEventId();
    removed.event(QStringLiteral("m.room.redaction"), alice,
                  QJsonObject{{QStringLiteral("redacts"), oops}});
    sync.applyTo(*client);

    ChatListController &page = openPage();
    EXPECT_TRUE(eventually([&] { return previewOf(page, "removed") == "Redacted by Alice A"; }))
        << previewOf(page, "removed").toStdString();
}

TEST_F(ChatListPreviewTest, TheSenderOfTheLastMessageIsLookedUpOnlyOnceItsRowIsDrawn) {
    const QString dave = QStringLiteral("@dave:localhost");
    const QString erin = QStringLiteral("@erin:localhost");
    homeserver.addUser(dave, QStringLiteral("pw"), QStringLiteral("Dave D"));
    homeserver.addUser(erin, QStringLiteral("pw"), QStringLiteral("Erin E"));
    sync.joined(QStringLiteral("drawn"))
        .name(QStringLiteral("Drawn"))
        .member(bob, QStringLiteral("join"), QStringLiteral("Bob B"))
        .message(dave, QStringLiteral("hello"));
    sync.joined(QStringLiteral("undrawn"))
        .name(QStringLiteral("Undrawn"))
        .member(bob, QStringLiteral("join"), QStringLiteral("Bob B"))
        .message(erin, QStringLiteral("hi"));
    sync.applyTo(*client);

    ChatListController &page = openPage();
    const auto senderOf = [&](const char *localpart) {
        const ChatListRow *row = rowOf(page, roomId(QString::fromLatin1(localpart)));
        return row ? row->senderName : QString();
    };
    const auto draw = [&](const char *localpart) {
        drawRow(page, roomId(QString::fromLatin1(localpart)));
    };
    const auto lookupsOf = [&](const QString &userId) {
        int asked = 0;
        for (const RecordedRequest &request : homeserver.server().requests()) {
            asked += request.decodedPath.contains(userId);
        }
        return asked;
    };
    ASSERT_FALSE(senderOf("drawn").isEmpty());
    EXPECT_NE(senderOf("drawn"), QStringLiteral("Dave D"));

    draw("drawn");
    draw("drawn");
    EXPECT_TRUE(eventually([&] { return senderOf("drawn") == QStringLiteral("Dave D"); }))
        << senderOf("drawn").toStdString();
    EXPECT_EQ(previewOf(page, "drawn"), QStringLiteral("hello"));
    // Dave's member asked and then his profile, once: a lookup of the other row's sender
    // would have gone out with his.
    EXPECT_EQ(lookupsOf(dave), 2);
    EXPECT_EQ(lookupsOf(erin), 0);
    EXPECT_NE(senderOf("undrawn"), QStringLiteral("Erin E"));

    draw("undrawn");
    EXPECT_TRUE(eventually([&] { return senderOf("undrawn") == QStringLiteral("Erin E"); }))
        << senderOf("undrawn").toStdString();
    draw("drawn");
    draw("undrawn");
    QCoreApplication::processEvents();
    EXPECT_EQ(lookupsOf(dave), 2);
    EXPECT_EQ(lookupsOf(erin), 2);
}

} // namespace
} // namespace zv::testing
