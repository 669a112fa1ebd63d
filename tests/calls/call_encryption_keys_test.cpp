#include "calls/call_encryption_keys.h"
#include "support/coro.h"
#include "support/fake_clock.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace zv {
namespace {

using namespace testing;
using namespace std::chrono_literals;

const QString roomId = QStringLiteral("!call:localhost");
const QString bob = QStringLiteral("@bob:localhost");

CallEncryptionKeysContent keyOf(const QString &device, int index,
                                QByteArray key = "0123456789abcdef") {
    CallEncryptionKeysContent content;
    content.index = index;
    content.key = std::move(key);
    content.memberId = callParticipantIdentity(bob, device);
    content.claimedDeviceId = device;
    content.roomId = roomId;
    return content;
}

CallMembership memberOf(const QString &sender, const QString &device) {
    CallMembership membership;
    membership.sender = sender;
    membership.deviceId = device;
    membership.membershipId = callParticipantIdentity(sender, device);
    return membership;
}

TEST(CallEncryptionKeys, ContentRoundTripsAndRefusesMissingParts) {
    CallEncryptionKeysContent content = keyOf("BOBDEV", 7);
    content.sentTs = 1'700'000'000'000;
    const QJsonObject json = content.toJson();
    EXPECT_EQ(json["keys"].toObject()["key"],
              QString::fromLatin1(QByteArray("0123456789abcdef").toBase64()));
    EXPECT_EQ(json["session"].toObject()["application"], "m.call");
    const CallEncryptionKeysContent read = CallEncryptionKeysContent::fromJson(json);
    EXPECT_EQ(read.key, content.key);
    EXPECT_EQ(read.index, 7);
    EXPECT_EQ(read.memberId, "@bob:localhost:BOBDEV");
    EXPECT_EQ(read.sentTs, content.sentTs);

    const auto without = [&](const QString &key) {
        QJsonObject broken = json;
        broken.remove(key);
        return broken;
    };
    QJsonObject badIndex = json;
    badIndex["keys"] = QJsonObject{{"index", 256}, {"key", "AAAA"}};
    QJsonObject badKey = json;
    badKey["keys"] = QJsonObject{{"index", 1}, {"key", "not base64!"}};
    QJsonObject badSession = json;
    badSession["session"] = QJsonObject{{"application", "m.call"}};
    for (const QJsonObject &broken : {without("keys"), without("member"), without("room_id"),
                                      without("session"), badIndex, badKey, badSession}) {
        EXPECT_ANY_THROW(CallEncryptionKeysContent::fromJson(broken));
    }
    EXPECT_NO_THROW(CallEncryptionKeysContent::fromJson(without("sent_ts")));
}

TEST(CallEncryptionKeys, ANewKeyTakesTheNextIndexAndWrapsAfter255) {
    EXPECT_EQ(nextCallKeyIndex(0, true), 0);
    EXPECT_EQ(nextCallKeyIndex(4, false), 5);
    EXPECT_EQ(nextCallKeyIndex(255, false), 0);
}

TEST(CallEncryptionKeys, OnlyOlmKeysFromTheNamedDeviceOfACurrentMemberAreTaken) {
    const QList<CallMembership> members{memberOf(bob, "BOBDEV")};
    struct Case {
        const char *name;
        CallKeyOrigin origin;
        CallEncryptionKeysContent content;
        QList<CallMembership> members;
        bool accepted;
    };
    CallEncryptionKeysContent otherIdentity = keyOf("BOBDEV", 0);
    otherIdentity.memberId = "@carol:localhost:BOBDEV";
    const Case cases[] = {
        {"olm from that device", {bob, "BOBDEV"}, keyOf("BOBDEV", 0), members, true},
        {"plaintext", {bob, std::nullopt}, keyOf("BOBDEV", 0), members, false},
        {"olm from another device of the sender",
         {bob, "BOBPHONE"},
         keyOf("BOBDEV", 0),
         members,
         false},
        {"member id of someone else", {bob, "BOBDEV"}, otherIdentity, members, false},
        {"no current membership", {bob, "BOBDEV"}, keyOf("BOBDEV", 0), {}, false},
        {"membership of another device",
         {bob, "BOBDEV"},
         keyOf("BOBDEV", 0),
         {memberOf(bob, "BOBPHONE")},
         false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(acceptsCallKey(c.content, c.origin, c.members), c.accepted) << c.name;
    }
}

TEST(ReceivedCallKeys, EarlyKeysAreBufferedOnePerDeviceAndIndexAndAppliedInOrder) {
    ReceivedCallKeys keys(roomId);
    keys.receive({{bob, "A"}, keyOf("A", 0, "first-A-0-------")});
    keys.receive({{bob, "B"}, keyOf("B", 0, "B-0-------------")});
    keys.receive({{bob, "A"}, keyOf("A", 1, "A-1-------------")});
    keys.receive({{bob, "A"}, keyOf("A", 0, "later-A-0-------")});
    CallEncryptionKeysContent elsewhere = keyOf("A", 2);
    elsewhere.roomId = "!other:localhost";
    keys.receive({{bob, "A"}, elsewhere});
    EXPECT_EQ(keys.bufferedCount(), 3);
    QList<QByteArray> applied;
    keys.attachApplier([&](const ReceivedCallKey &key) { applied.append(key.content.key); });
    EXPECT_EQ(applied,
              (QList<QByteArray>{"later-A-0-------", "B-0-------------", "A-1-------------"}));
    keys.receive({{bob, "C"}, keyOf("C", 0, "C-0-------------")});
    EXPECT_EQ(applied.size(), 4);
    keys.dispose();
    keys.receive({{bob, "C"}, keyOf("C", 1)});
    EXPECT_EQ(applied.size(), 4);
}

TEST(CallKeyShareScheduler, FailedRunsBackOffTo30sAndASuccessWaits30s) {
    auto clock = std::make_shared<FakeClock>();
    int runs = 0;
    bool succeed = false;
    const auto scheduler = CallKeyShareScheduler::create(
        [&](bool) -> QCoro::Task<bool> {
            ++runs;
            co_return succeed;
        },
        clock);
    await(scheduler->share(true));
    QList<qint64> delays;
    for (int i = 0; i < 7; ++i) {
        ASSERT_TRUE(scheduler->nextRunIn());
        delays.append(scheduler->nextRunIn()->count());
        const int before = runs;
        clock->advance(*scheduler->nextRunIn());
        ASSERT_TRUE(processEventsUntil([&] { return runs > before && scheduler->nextRunIn(); }));
    }
    EXPECT_EQ(delays, (QList<qint64>{1, 2, 4, 8, 16, 30, 30}));
    succeed = true;
    const int before = runs;
    clock->advance(30s);
    ASSERT_TRUE(processEventsUntil([&] { return runs > before && scheduler->nextRunIn(); }));
    EXPECT_EQ(scheduler->nextRunIn(), 30s);
    scheduler->stop();
    const int stoppedAt = runs;
    clock->advance(60s);
    await(scheduler->share(true));
    EXPECT_EQ(runs, stoppedAt);
}

} // namespace
} // namespace zv
