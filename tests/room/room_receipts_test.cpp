/*
 * Follows read receipts from a sync update into the room's state and its database record, and
 * tests how damaged input is read. applyReceipts wraps contents as m.receipt events and applies
 * them to a joined room; the tests then look at the Room or, through stored(), at the record.
 * Receipts are sorted by thread and by owner: own ones fill the private, public and latest slots,
 * and those of other users go into a map by user id. Bad parts in event content are skipped,
 * whereas a bad stored record throws.
 */
#include "api/format_exception.h"
#include "room/room.h"
#include "room/room_receipts.h"
#include "support/event_json.h"
#include "support/matrix_spec_fixtures.h"
#include "support/signed_in_client_fixture.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace zv {
namespace {

using testing::await;

// Has to be the user of the private receipt in the specification example. The fixture signs in
// under this id, and with another one that receipt would not count as the own one.
const QString self = QStringLiteral("@self:example.org");
const QString roomId = QStringLiteral("!receipts:example.org");
const QString specEventId = QStringLiteral("$1435641916114394fHBLK:matrix.org");

// One receipt: event id -> type -> user -> {"ts", "thread_id"}.
QJsonObject receipt(const QString &eventId, const QString &type, const QString &userId, qint64 ts,
                    std::optional<QString> threadId = std::nullopt) {
    // Without a threadId the key is left out and not set to null, which sends the receipt to the
    // global part.
    QJsonObject info{{QStringLiteral("ts"), ts}};
    if (threadId) {
        info.insert(QStringLiteral("thread_id"), *threadId);
    }
    return QJsonObject{{eventId, QJsonObject{{type, QJsonObject{{userId, info}}}}}};
}

class RoomReceiptsTest : public testing::SignedInClientFixture {
protected:
    QString ownUserId() const override { return self; }

    // Receipts and timeline travel in one update, so the events that the receipts point to arrive
    // together with them. Each content becomes an event of its own, in list order.
    void applyReceipts(const QList<QJsonObject> &contents, const QJsonArray &timeline = {}) {
        QJsonArray ephemeral;
        for (const QJsonObject &content : contents) {
            ephemeral.append(testing::basicEventJson(QStringLiteral("m.receipt"), content));
        }
        applyJoined(roomId,
                    QJsonObject{{QStringLiteral("timeline"), testing::eventList(timeline)},
                                {QStringLiteral("ephemeral"), testing::eventList(ephemeral)}});
    }

    // Reads the database and not the Room, so it shows what was persisted. A missing record is
    // reported without ending the test, and an empty object is parsed in its place.
    RoomReceipts stored() {
        const auto json = await(client->database().readReceiptsBox().get(roomId));
        EXPECT_TRUE(json);
        return RoomReceipts::fromJson(json.value_or(QJsonObject()));
    }
};

TEST_F(RoomReceiptsTest, TheSpecExampleIsAppliedStoredAndReadBack) {
    ZV_REQUIRE_TEST_INPUT(testing::missingSpecFixtures());
    const QJsonObject example =
        testing::loadSpecJson(testing::specDataDir() + "event-schemas/examples/m.receipt.yaml")
            .toObject();
    ASSERT_EQ(example.value(QStringLiteral("type")), "m.receipt");
    applyReceipts({example.value(QStringLiteral("content")).toObject()});

    RoomReceipts expected;
    expected.global.others.insert(QStringLiteral("@erikj:jki.re"),
                                  ReceiptData{specEventId, 1436451550453});
    // The own private receipt has no public one beside it, so it is also the latest.
    expected.global.privateReceipt = ReceiptData{specEventId, 1661384801651};
    expected.global.latest = expected.global.privateReceipt;
    const auto room = client->getRoomById(roomId);
    ASSERT_TRUE(room);
    EXPECT_EQ(room->receiptState(), expected);
    EXPECT_EQ(room->ephemerals().value(QStringLiteral("m.receipt")).content,
              example.value(QStringLiteral("content")).toObject());
    EXPECT_EQ(stored(), expected);

    // The receipts are not applied again after the restart, so an equal state must come from what
    // was stored.
    restartClient();
    const auto reloaded = client->getRoomById(roomId);
    ASSERT_TRUE(reloaded);
    EXPECT_EQ(reloaded->receiptState(), expected);
}

TEST_F(RoomReceiptsTest, TheLatestOwnReceiptIsTheNewerStoredEvent) {
    const QJsonArray timeline{testing::messageJson("$old", self, 1000, "x"),
                              testing::messageJson("$new", self, 2000, "x")};
    struct Case {
        const char *name;
        QString privateEvent;
        QString publicEvent;
        QString latest;
    };
    // The order of the stored events decides, not the ts of the receipts: the private receipt
    // carries 10 and the public one 20, yet with the private one on $new the latest is $new.
    // $unknown is not in the timeline and cannot be placed, so the private receipt on $old stays
    // the latest.
    const QList<Case> cases = {
        {"private on the newest", "$new", "$old", "$new"},
        {"public on the newest", "$old", "$new", "$new"},
        {"public on an unknown event", "$old", "$unknown", "$old"},
        {"both on one event", "$new", "$new", "$new"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one room, so later receipts must replace earlier ones, even where the
        // private one moves back from $new to $old with its ts still at 10.
        applyReceipts({receipt(c.privateEvent, "m.read.private", self, 10),
                       receipt(c.publicEvent, "m.read", self, 20)},
                      timeline);
        const ReceiptsOfThread global = stored().global;
        ASSERT_TRUE(global.latest);
        EXPECT_EQ(global.latest->eventId, c.latest);
        EXPECT_EQ(global.publicReceipt->eventId, c.publicEvent);
        EXPECT_EQ(global.privateReceipt->eventId, c.privateEvent);
    }
}

TEST_F(RoomReceiptsTest, ThreadsAndReceiptTypesFillTheirSlots) {
    // The thread id "main" selects mainThread, a missing one selects global, and $root gets its
    // own entry in thread. The different ts values 5, 6 and 7 show which receipt landed where.
    applyReceipts({receipt("$a", "m.read", "@bob:example.org", 5, QStringLiteral("main")),
                   receipt("$b", "m.read", self, 6),
                   receipt("$c", "m.read", "@carol:example.org", 7, QStringLiteral("$root"))});
    RoomReceipts receipts = stored();
    ASSERT_TRUE(receipts.mainThread);
    EXPECT_EQ(receipts.mainThread->others.value("@bob:example.org"), (ReceiptData{"$a", 5}));
    EXPECT_EQ(receipts.global.publicReceipt, (ReceiptData{"$b", 6}));
    EXPECT_EQ(receipts.global.latest, (ReceiptData{"$b", 6}));
    EXPECT_EQ(receipts.thread.value("$root").others.value("@carol:example.org"),
              (ReceiptData{"$c", 7}));

    // The own fully-read marker fills no slot but still settles latest.
    applyReceipts({receipt("$z", "m.fully_read", self, 8, QStringLiteral("$root2"))});
    receipts = stored();
    const ReceiptsOfThread thread = receipts.thread.value("$root2");
    EXPECT_FALSE(thread.privateReceipt || thread.publicReceipt || thread.latest);
    // value() would return the same empty slots for a missing key, so contains() is what proves
    // that the entry was created.
    EXPECT_TRUE(receipts.thread.contains("$root2"));
}

TEST(ReceiptEventContentTest, MalformedPartsAreSkipped) {
    struct Case {
        const char *name;
        QJsonObject content;
        int kept;
    };
    // A row holds one receipt, so kept is 1 or 0. The text "1" is not converted to a ts, and a
    // thread id of the wrong type discards the receipt instead of moving it to the global part.
    const QList<Case> cases = {
        {"valid", receipt("$e", "m.read", "@u:x", 1), 1},
        {"key without $", receipt("e", "m.read", "@u:x", 1), 0},
        {"unknown type", receipt("$e", "m.seen", "@u:x", 1), 0},
        {"invalid user id", receipt("$e", "m.read", "nobody", 1), 0},
        {"ts not an integer",
         QJsonObject{
             {"$e", QJsonObject{{"m.read", QJsonObject{{"@u:x", QJsonObject{{"ts", "1"}}}}}}}},
         0},
        {"thread id not text",
         QJsonObject{
             {"$e", QJsonObject{{"m.read", QJsonObject{{"@u:x", QJsonObject{{"ts", 1},
                                                                            {"thread_id", 3}}}}}}}},
         0},
        {"type not an object", QJsonObject{{"$e", QJsonObject{{"m.read", 1}}}}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        int kept = 0;
        // The loop refers to a member of a temporary, which keeps the whole returned object alive
        // until the loop ends. The levels are event id, type and user, so adding up the innermost
        // sizes counts the receipts.
        for (const auto &types : ReceiptEventContent::fromJson(c.content).receipts) {
            for (const auto &users : types) {
                kept += int(users.size());
            }
        }
        EXPECT_EQ(kept, c.kept);
    }
}

TEST(RoomReceiptsRecordTest, StoredFormAndDamagedRecords) {
    // An empty record still writes global with an empty others, but leaves out the unset slots,
    // main and the threads.
    EXPECT_EQ(RoomReceipts().toJson(),
              (QJsonObject{{"global", QJsonObject{{"others", QJsonObject()}}}}));
    // An empty main object is no error and reads as no main thread, unlike the text in its place
    // below.
    EXPECT_FALSE(RoomReceipts::fromJson(QJsonObject{{"main", QJsonObject()}}).mainThread);

    struct Case {
        const char *name;
        QJsonObject json;
    };
    // One wrong type at whatever depth these rows reach rejects the whole record instead of
    // dropping the entry. A ts of 1.5 throws too and is not cut to 1.
    const QList<Case> damaged = {
        {"global not an object", {{"global", 1}}},
        {"main not an object", {{"main", "x"}}},
        {"thread entry not an object", {{"thread", QJsonObject{{"$t", 1}}}}},
        {"slot not an object", {{"global", QJsonObject{{"private", 1}}}}},
        {"others entry not an object",
         {{"global", QJsonObject{{"others", QJsonObject{{"@u:x", 1}}}}}}},
        {"e not text", {{"global", QJsonObject{{"latest", QJsonObject{{"e", 1}, {"ts", 1}}}}}}},
        {"ts not an integer",
         {{"global", QJsonObject{{"public", QJsonObject{{"e", "$e"}, {"ts", 1.5}}}}}}},
    };
    for (const Case &c : damaged) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(RoomReceipts::fromJson(c.json), FormatException);
    }
}

} // namespace
} // namespace zv
