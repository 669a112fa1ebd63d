#include "client/client.h"
#include "pages/chat/chat_page_test_fixture.h"
#include "pages/chat/forward_chooser.h"
#include "room/room.h"
#include "room/timeline.h"
#include "support/signal_recorder.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace zv::testing {
namespace {

const QString fromId = QStringLiteral("!from:localhost");
const QString toId = QStringLiteral("!to:localhost");
const QString bob = QStringLiteral("@bob:localhost");

class ForwardChooserTest : public ChatPageFixture {
protected:
    void SetUp() override {
        ChatPageFixture::SetUp();
        homeserver.addUser(bob, QStringLiteral("pw"), QStringLiteral("Bob"));
        homeserver.createRoom(sync.ownUserId(), {bob}, QStringLiteral("Team"), fromId);
        homeserver.createRoom(sync.ownUserId(), {bob}, QStringLiteral("Target"), toId);
        const QString quoted = homeserver.sendTextMessage(fromId, bob, QStringLiteral("earlier"));
        reply = homeserver.appendEvent(
            fromId, bob, QStringLiteral("m.room.message"),
            {{"msgtype", "m.text"},
             {"body", "> earlier\n\nanswer"},
             {"m.relates_to", QJsonObject{{"m.in_reply_to", QJsonObject{{"event_id", quoted}}}}}});
        edited = homeserver.sendTextMessage(fromId, bob, QStringLiteral("first draft"));
        homeserver.appendEvent(
            fromId, bob, QStringLiteral("m.room.message"),
            {{"msgtype", "m.text"},
             {"body", "* final words"},
             {"m.new_content", QJsonObject{{"msgtype", "m.text"}, {"body", "final words"}}},
             {"m.relates_to", QJsonObject{{"rel_type", "m.replace"}, {"event_id", edited}}}});
        ASSERT_NO_FATAL_FAILURE(settleServerRoom(fromId));
        ASSERT_NO_FATAL_FAILURE(settleServerRoom(toId));
    }

    QList<QJsonObject> sentTo(const QString &roomId) const {
        QList<QJsonObject> contents;
        for (const RecordedRequest &request : requests(QStringLiteral("/send/"), "PUT")) {
            if (request.decodedPath.contains(roomId)) {
                contents.append(request.json());
            }
        }
        return contents;
    }

    QString reply;
    QString edited;
};

TEST_F(ForwardChooserTest, OnlyChatsTheUserMayWriteIn) {
    sync.joined(QStringLiteral("!space:localhost"))
        .create(sync.ownUserId(), QStringLiteral("m.space"))
        .member(sync.ownUserId(), QStringLiteral("join"));
    sync.joined(QStringLiteral("!readonly:localhost"))
        .member(sync.ownUserId(), QStringLiteral("join"))
        .state(
            QStringLiteral("m.room.power_levels"), QString(),
            {{"users", QJsonObject{{bob, 100}}}, {"events", QJsonObject{{"m.room.message", 50}}}});
    sync.invited(QStringLiteral("!invite:localhost"), bob);
    sync.applyTo(*client);
    for (const std::shared_ptr<Room> &room : client->rooms) {
        await(room->loadRemainingStates());
    }
    QStringList ids;
    for (const std::shared_ptr<Room> &room : forwardCandidates(*client)) {
        ids.append(room->id());
    }
    EXPECT_TRUE(ids.contains(fromId));
    EXPECT_TRUE(ids.contains(toId));
    EXPECT_EQ(ids.size(), 2) << ids.join(u' ').toStdString();

    EXPECT_EQ(forwardQuestion(1), QStringLiteral("Forward one message?"));
    EXPECT_EQ(forwardQuestion(3), QStringLiteral("Forward 3 messages?"));
}

TEST_F(ForwardChooserTest, SearchKeepsTheChosenChatDimmed) {
    ForwardChooser chooser(sharedClient(), {ForwardItem{{{"body", "x"}}, "m.room.message"}});
    chooser.select(toId);
    chooser.setSearchText(QStringLiteral("  team "));
    for (const QVariant &row : chooser.rows()) {
        const QVariantMap map = row.toMap();
        SCOPED_TRACE(map.value("name").toString().toStdString());
        const bool target = map.value("roomId").toString() == toId;
        EXPECT_TRUE(map.value("shown").toBool());
        EXPECT_EQ(map.value("dimmed").toBool(), target);
        EXPECT_EQ(map.value("selected").toBool(), target);
    }
    chooser.setSearchText(QStringLiteral("   "));
    for (const QVariant &row : chooser.rows()) {
        EXPECT_FALSE(row.toMap().value("dimmed").toBool());
    }
}

TEST_F(ForwardChooserTest, ForwardedMessagesGoOutInOrder) {
    openPage(fromId);
    page->selection().toggle(reply);
    page->selection().toggle(edited);
    const auto opened = recordSignal(page.get(), &ChatPageController::forwardChooserOpened);
    page->forwardSelectedEvents();
    ASSERT_EQ(opened->size(), 1);
    QPointer<ForwardChooser> chooser = opened->first().first().value<ForwardChooser *>();
    ASSERT_TRUE(chooser);
    EXPECT_EQ(chooser->question(), QStringLiteral("Forward 2 messages?"));
    const auto forwarded = recordSignal(chooser.data(), &ForwardChooser::forwarded);
    chooser->select(toId);
    chooser->forward();
    ASSERT_TRUE(settle([&] { return forwarded->size() == 1 && sentTo(toId).size() == 2; }));
    EXPECT_EQ(forwarded->first().first().toString(), toId);

    const QList<QJsonObject> sent = sentTo(toId);
    EXPECT_EQ(sent[0].value("body").toString(), QStringLiteral("> earlier\n\nanswer"));
    EXPECT_FALSE(sent[0].contains("m.relates_to")) << "a forwarded reply is no reply";
    EXPECT_EQ(sent[1].value("body").toString(), QStringLiteral("final words"));
    EXPECT_FALSE(sent[1].contains("m.relates_to"));
    for (const QJsonObject &content : sent) {
        EXPECT_EQ(content.value("com.zavivari.forward").toObject().value("user_id").toString(),
                  bob);
    }
    // Wait for the second send to end (the first ended before it went), so none is left
    // running at the end.
    ASSERT_TRUE(settle([&] {
        const std::shared_ptr<Room> target = client->getRoomById(toId);
        const std::optional<Event> last = target ? target->lastEvent() : std::nullopt;
        return last && isSent(last->status) &&
               last->eventId == homeserver.roomEvents(toId).last().value("event_id").toString();
    }));

    // Closing the chooser ends the page's selection.
    delete chooser.data();
    EXPECT_EQ(page->selection().count(), 0);
}

TEST_F(ForwardChooserTest, OnlyADirectChatWaitsForThePartnersDevices) {
    // Without an encryption manager nobody's devices are known.
    sync.joined(QStringLiteral("!group-e2e:localhost"))
        .encrypted()
        .member(sync.ownUserId(), QStringLiteral("join"))
        .member(bob, QStringLiteral("join"))
        .member(QStringLiteral("@carol:localhost"), QStringLiteral("join"));
    sync.joined(QStringLiteral("!direct-e2e:localhost"))
        .encrypted()
        .member(sync.ownUserId(), QStringLiteral("join"))
        .member(bob, QStringLiteral("join"));
    sync.direct(bob, QStringLiteral("!direct-e2e:localhost"));
    sync.applyTo(*client);
    const std::shared_ptr<Room> group = client->getRoomById(QStringLiteral("!group-e2e:localhost"));
    const std::shared_ptr<Room> direct =
        client->getRoomById(QStringLiteral("!direct-e2e:localhost"));
    ASSERT_TRUE(group && direct);
    await(group->loadRemainingStates());
    await(direct->loadRemainingStates());
    // One member without devices never holds a group's forwards back.
    EXPECT_FALSE(partnerCannotReceive(*client, *group));
    // A direct chat waits for its partner's devices.
    const bool partnerReady = client->othersHaveDevices(*direct);
    EXPECT_EQ(partnerCannotReceive(*client, *direct), !partnerReady);
    if (!partnerReady) {
        EXPECT_FALSE(await(deliverForwardItems(sharedClient(), direct,
                                               {ForwardItem{{{"body", "x"}}, "m.room.message"}})));
    }
}

} // namespace
} // namespace zv::testing
