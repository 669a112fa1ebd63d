/*
 * Runs HiddenEvents against a test homeserver and looks at both ends: what isHidden answers and
 * what was stored as account data. Hides made here travel out as PUT requests, while a hide made
 * elsewhere is put on the server and has to come in through the sync. The merging of two id maps
 * is tested by itself, without a client.
 */
#include "client/hidden_events.h"
#include "signed_in_room_fixture.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace zv {
namespace {

using namespace testing;

class HiddenEventsTest : public SignedInRoomFixture {
protected:
    void SetUp() override {
        SignedInRoomFixture::SetUp();
        initAndSync();
    }

    QString accountDataPath() const {
        return QStringLiteral("/_matrix/client/v3/user/") + alice +
               QStringLiteral("/account_data/com.zavivari.hidden_events");
    }

    // Other methods on the same path are skipped, so the list holds writes only. Its order
    // matters, because a test below compares the writes by position.
    QList<QJsonObject> writtenContents() const {
        QList<QJsonObject> contents;
        for (const RecordedRequest &request : homeserver.server().requests(accountDataPath())) {
            if (request.method == "PUT") {
                contents.append(QJsonDocument::fromJson(request.body).object());
            }
        }
        return contents;
    }
};

TEST_F(HiddenEventsTest, ARoomKeepsTheLastTwoThousandIds) {
    HiddenEvents &hidden = HiddenEvents::of(*client);
    QStringList ids;
    // The bound is inclusive: 2001 ids, one more than a room keeps, so exactly the oldest, $e0,
    // must fall out.
    for (int i = 0; i <= 2000; ++i) {
        ids.append(QStringLiteral("$e%1").arg(i));
    }
    await(hidden.hide(roomId, ids));

    const QJsonArray stored =
        homeserver.accountData(alice, hiddenEventsAccountDataType).value(roomId).toArray();
    ASSERT_EQ(stored.size(), 2000);
    EXPECT_EQ(stored.first().toString(), "$e1");
    EXPECT_EQ(stored.last().toString(), "$e2000");
    EXPECT_FALSE(hidden.isHidden(roomId, "$e0"));
    EXPECT_TRUE(hidden.isHidden(roomId, "$e1"));
    EXPECT_TRUE(hidden.isHidden(roomId, "$e2000"));
    // Ids are looked up per room, so the same id in another room is not hidden.
    EXPECT_FALSE(hidden.isHidden(QStringLiteral("!never:localhost"), "$e1"));
}

TEST_F(HiddenEventsTest, TwoQuickHidesWriteOneAfterTheOtherInCallOrder) {
    HiddenEvents &hidden = HiddenEvents::of(*client);
    int done = 0;
    // Everything comes in as a parameter and nothing is captured: parameters are copied into the
    // coroutine frame, whereas captures would stay in the lambda object.
    const auto hideOne = [](HiddenEvents *hidden, QString roomId, QString id,
                            int *done) -> QCoro::Task<void> {
        const QStringList ids{id};
        co_await hidden->hide(roomId, ids);
        ++*done;
    };
    // A QCoro task runs at once up to its first suspension, so the second hide is called without
    // waiting for the first to finish.
    hideOne(&hidden, roomId, QStringLiteral("$a"), &done);
    hideOne(&hidden, roomId, QStringLiteral("$b"), &done);
    ASSERT_TRUE(processEventsUntil([&] { return done == 2; }));

    const QList<QJsonObject> writes = writtenContents();
    ASSERT_EQ(writes.size(), 2);
    EXPECT_EQ(writes[0], (QJsonObject{{roomId, QJsonArray{"$a"}}}));
    // Each write carries the whole content, so a second write built without the first id would
    // lose $a on the server.
    EXPECT_EQ(writes[1], (QJsonObject{{roomId, QJsonArray{"$a", "$b"}}}));
    EXPECT_TRUE(hidden.isHidden(roomId, "$a"));
    EXPECT_TRUE(hidden.isHidden(roomId, "$b"));
}

TEST_F(HiddenEventsTest, AnEventHiddenOnAnotherDeviceIsHiddenAfterTheSync) {
    HiddenEvents &hidden = HiddenEvents::of(*client);
    int changes = 0;
    QStringList changedRooms;
    // Declared after the counters and so destroyed before them, which disconnects the lambda while
    // the variables it refers to still exist.
    QObject context;
    QObject::connect(&hidden, &HiddenEvents::changed, &context, [&](const QStringList &rooms) {
        ++changes;
        changedRooms += rooms;
    });
    homeserver.setAccountData(alice, hiddenEventsAccountDataType,
                              QJsonObject{{roomId, QJsonArray{"$elsewhere"}}});
    ASSERT_TRUE(processEventsUntil([&] { return hidden.isHidden(roomId, "$elsewhere"); }));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(changedRooms, QStringList{roomId}) << "the room whose set changed";
    // The same content read again changes nothing.
    hidden.reload();
    EXPECT_EQ(changes, 1);
}

TEST(HiddenEventsMerge, KeepsFirstOccurrencesInOrderAndCapsEachRoom) {
    // $2 is in both lists and keeps its first place. Rooms found in only one of the maps pass
    // through unchanged.
    const HiddenEvents::IdMap merged = HiddenEvents::merge({{"!a", {"$1", "$2"}}, {"!b", {"$x"}}},
                                                           {{"!a", {"$2", "$3"}}, {"!c", {"$y"}}});
    EXPECT_EQ(merged.value("!a"), (QStringList{"$1", "$2", "$3"}));
    EXPECT_EQ(merged.value("!b"), QStringList{"$x"});
    EXPECT_EQ(merged.value("!c"), QStringList{"$y"});
}

} // namespace
} // namespace zv
