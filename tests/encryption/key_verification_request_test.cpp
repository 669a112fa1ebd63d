/*
 * Feeds hand-written to-device steps into the client's key verification code and checks the
 * resulting state and the messages that go back. Most tests share one path: deliver puts a step in
 * as if a device had sent it, open finds the verification by transaction id, and receivedBy gives
 * what a peer device got. Steps that name txn1 have to match the verification under test, whether
 * a delivered request opened it or the test built it and registered it with the manager. Reading a
 * peer's messages also clears the way for the next count, so the order of receivedBy calls
 * matters.
 */
#include "verification_fixture.h"

#include <QJsonArray>

namespace zv {
namespace {

using testing::await;
using testing::processEventsUntil;

using KeyVerificationRequestTest = testing::VerificationFixture;

// One row of the table below: how the request is built, and what must come of it.
struct RequestCase {
    const char *name;
    // Added to the current time to form the request's timestamp; without a value the request
    // carries no timestamp at all, which differs from an offset of 0.
    std::optional<qint64> offsetMs;
    QJsonArray methods;
    const char *fromDevice;
    // None: the request waits for the user.
    std::optional<QString> cancelCode;
    // False with a cancelCode set means the request is dropped and the peer hears nothing. The
    // code of such a row is not compared with anything, as there is no message to read it from.
    bool cancelSent;
};

TEST_F(KeyVerificationRequestTest, IncomingRequestsAreCheckedBeforeTheUserIsAsked) {
    const qint64 minute = 60 * 1000;
    // The ages bracket the limits: 11 minutes old is answered with a timeout, 21 minutes old is
    // dropped silently, 6 minutes ahead is refused and 4 minutes ahead still passes. The row that
    // passes also offers a QR method, so it shows that possibleMethods keeps just the methods both
    // sides know.
    const QList<RequestCase> cases{
        {"11 minutes old", -11 * minute, {"m.sas.v1"}, "ALICE2", "m.timeout", true},
        {"21 minutes old", -21 * minute, {"m.sas.v1"}, "ALICE2", "m.timeout", false},
        {"6 minutes ahead", 6 * minute, {"m.sas.v1"}, "ALICE2", "m.timeout", true},
        {"4 minutes ahead", 4 * minute, {"m.sas.v1", "m.qr_code.show.v1"}, "ALICE2", {}, false},
        {"no timestamp", std::nullopt, {"m.sas.v1"}, "ALICE2", "m.invalid_message", true},
        {"QR only",
         0,
         {"m.qr_code.show.v1", "m.reciprocate.v1"},
         "ALICE2",
         "m.unknown_method",
         true},
        {"unknown device", 0, {"m.sas.v1"}, "ALICE9", "im.dolbexchat.unknown_device", false},
    };
    for (const RequestCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the subscription because the listener writes to it by reference; locals
        // are destroyed in reverse order, so it outlives the subscription. Being local to the
        // loop, it starts null for every row.
        std::shared_ptr<KeyVerification> published;
        const auto subscription = client->onKeyVerificationRequest.listen(
            client.get(), [&](const std::shared_ptr<KeyVerification> &r) { published = r; });
        std::optional<qint64> timestamp;
        if (c.offsetMs) {
            // Taken anew for each row just before delivery, so time spent on earlier rows does not
            // shift the offset.
            timestamp = nowMs() + *c.offsetMs;
        }
        // The row's name doubles as the transaction id. The accepted row stays open while later
        // rows run, and distinct ids keep the lookups apart.
        const QString txn = QString::fromLatin1(c.name);
        QJsonObject content = request(timestamp, c.methods, QString::fromLatin1(c.fromDevice));
        content.insert("transaction_id", txn);
        deliver("m.key.verification.request", content);
        const QList<QJsonObject> sent = receivedBy(other);
        if (!c.cancelCode) {
            ASSERT_TRUE(open(txn));
            EXPECT_EQ(open(txn)->state, KeyVerificationState::askAccept);
            EXPECT_EQ(open(txn)->possibleMethods, QStringList{"m.sas.v1"});
            // The listener may be told later than the manager, hence the wait. Comparing pointers
            // proves that the user is shown the very object the manager holds.
            EXPECT_TRUE(processEventsUntil([&] { return published == open(txn); }));
            EXPECT_TRUE(sent.isEmpty());
            continue;
        }
        EXPECT_FALSE(open(txn));
        EXPECT_FALSE(published);
        if (c.cancelSent) {
            ASSERT_EQ(sent.size(), 1);
            EXPECT_EQ(sent.first().value("type").toString(), "m.key.verification.cancel");
            const QJsonObject cancel = sent.first().value("content").toObject();
            EXPECT_EQ(cancel.value("code").toString(), *c.cancelCode);
            EXPECT_EQ(cancel.value("transaction_id").toString(), txn);
            EXPECT_EQ(cancel.value("from_device").toString(), "ALICEDEV");
        } else {
            EXPECT_TRUE(sent.isEmpty());
        }
    }
}

// Sends the same cancel three times and changes just who it comes from: another user, another
// device of the same user, then the device that made the request. The first two must leave the
// state untouched, otherwise the third would prove nothing.
TEST_F(KeyVerificationRequestTest, StepsFromAnyoneButTheOtherDeviceAreIgnored) {
    deliver("m.key.verification.request", request(nowMs()));
    ASSERT_TRUE(open());
    const QJsonObject cancel{{"code", "m.user"}, {"reason", "m.user"}, {"transaction_id", "txn1"}};
    deliver("m.key.verification.cancel", cancel, bobId);
    // Qt's JSON objects copy on write, so inserting here leaves the shared cancel without a
    // from_device for the copy made further down.
    QJsonObject fromThird = cancel;
    fromThird.insert("from_device", "ALICE3");
    deliver("m.key.verification.cancel", fromThird);
    EXPECT_EQ(open()->state, KeyVerificationState::askAccept);
    EXPECT_FALSE(open()->canceled);

    QJsonObject fromOther = cancel;
    fromOther.insert("from_device", "ALICE2");
    deliver("m.key.verification.cancel", fromOther);
    // A verification cancelled by the other side can still be looked up, which is why its state
    // and code are readable here. The timeout test below differs: there the cleanup removes it.
    EXPECT_EQ(open()->state, KeyVerificationState::error);
    EXPECT_EQ(open()->cancelCode, "m.user");
}

TEST_F(KeyVerificationRequestTest, AnIdleVerificationTimesOutAtTheNextSync) {
    deliver("m.key.verification.request", request(nowMs()));
    ASSERT_TRUE(open());
    // Nine minutes idle must change nothing, and two more make eleven, past the limit. The two
    // checks pin the limit between 9 and 11 minutes without depending on its exact value.
    clock->advance(std::chrono::minutes(9));
    await(encryption().cleanupFinishedVerifications());
    ASSERT_TRUE(open());
    // Proves that the first cleanup sent nothing, so the single message counted later must come
    // from the second one.
    EXPECT_TRUE(receivedBy(other).isEmpty());
    clock->advance(std::chrono::minutes(2));
    await(encryption().cleanupFinishedVerifications());
    EXPECT_FALSE(open());
    const QList<QJsonObject> sent = receivedBy(other);
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent.first().value("content").toObject().value("code").toString(), "m.timeout");
}

TEST_F(KeyVerificationRequestTest, AReadyToABroadcastTellsTheOtherDevices) {
    // Only cross-signed devices get a broadcast request: send to ALICE2 and ALICE3 by hand.
    const auto ours = std::make_shared<KeyVerification>(encryption(), aliceId, "*");
    // The request was never sent, so no id was assigned; the ready below names txn1 and finds the
    // verification by it.
    ours->transactionId = QStringLiteral("txn1");
    encryption().keyVerificationManager().addRequest(ours);
    QJsonObject ready{
        {"from_device", "ALICE2"}, {"methods", QJsonArray{"m.sas.v1"}}, {"transaction_id", "txn1"}};
    deliver("m.key.verification.ready", ready);
    // The first ready turns the broadcast into a verification with one device: "*" is replaced by
    // ALICE2, and steps from then on go there.
    EXPECT_EQ(ours->deviceId, "ALICE2");
    const QList<QJsonObject> toThird = receivedBy(third);
    ASSERT_EQ(toThird.size(), 1);
    EXPECT_EQ(toThird.first().value("type").toString(), "m.key.verification.cancel");
    EXPECT_EQ(toThird.first().value("content").toObject().value("code").toString(), "m.accepted");
    const QList<QJsonObject> toOther = receivedBy(other);
    ASSERT_EQ(toOther.size(), 1);
    // With SAS as the one shared method there is nothing to choose, so the start follows the ready
    // at once and the verification goes on to wait for the accept.
    EXPECT_EQ(toOther.first().value("type").toString(), "m.key.verification.start");
    EXPECT_EQ(ours->state, KeyVerificationState::waitingAccept);
}

TEST_F(KeyVerificationRequestTest, MacsOfKeysNobodyComparedCancel) {
    const auto ours = std::make_shared<KeyVerification>(encryption(), aliceId, "ALICE2");
    ours->transactionId = QStringLiteral("txn1");
    // Approves every MAC, so the mismatch can't come from a wrong MAC. It has to come from the
    // list naming no key of ALICE2, the device being verified.
    const auto right = [](const QString &, const SignableKey &) { return true; };
    // Another device of the user and a key nobody knows.
    const QMap<QString, QString> macs{{"ed25519:ALICE3", "m"}, {"ed25519:UNKNOWN", "m"}};
    await(ours->verifyKeys(macs, right));
    EXPECT_EQ(ours->state, KeyVerificationState::error);
    EXPECT_EQ(ours->cancelCode, "m.key_mismatch");
    // A correct MAC for ALICE3 must not mark it as verified, since its key was not part of this
    // comparison. The lookup relies on ALICE3 being among the cached device keys.
    EXPECT_FALSE(
        encryption().userDeviceKeys().value(aliceId).deviceKeys.value("ALICE3")->verified.value_or(
            false));
}

// Checks the rule that settles two simultaneous starts: the lower user id wins, and device ids
// count when the users are equal. In the last row "@b:x" loses to "@a:x" although its device A
// sorts before B. The mirrored rows make sure that both sides reach opposite answers and so agree
// on one start.
TEST(KeyVerificationOrder, UserIdsDecideBeforeDeviceIds) {
    struct Case {
        const char *ownUser, *ownDevice, *theirUser, *theirDevice;
        bool oursFirst;
    };
    // Joined as "<user>|<device>", "@a:x|B" sorts after "@a:xy|A" ('|' > 'y').
    const QList<Case> cases{
        {"@a:x", "B", "@a:xy", "A", true},     {"@a:xy", "A", "@a:x", "B", false},
        {"@a:x", "DEV", "@a:x", "DEV2", true}, {"@a:x", "DEV2", "@a:x", "DEV", false},
        {"@b:x", "A", "@a:x", "B", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.ownUser) + c.ownDevice + " " + c.theirUser + c.theirDevice);
        EXPECT_EQ(KeyVerification::ourStartWins(c.ownUser, c.ownDevice, c.theirUser, c.theirDevice),
                  c.oursFirst);
    }
}

TEST_F(KeyVerificationRequestTest, WhenBothStartTheLowerDeviceKeepsItsStart) {
    // Our device is ALICEDEV, a prefix of ALICEDEV2, so ours sorts first and our start must win.
    testing::LibolmPeer longer{"@alice:localhost", "ALICEDEV2"};
    homeserver.setDeviceKeys(aliceId, longer.deviceId, longer.deviceKeys());
    homeserver.setOneTimeKeys(aliceId, longer.deviceId, longer.oneTimeKeys(5));
    // Marks the cached list as stale so that the update below fetches it again; the new device was
    // added to the server after the fixture was set up.
    encryption().mutableUserDeviceKeys()[aliceId].outdated = true;
    await(encryption().updateUserDeviceKeys({}));
    const auto ours = std::make_shared<KeyVerification>(encryption(), aliceId, "ALICEDEV2");
    ours->transactionId = QStringLiteral("txn1");
    // Set by hand because start() is not called here; the ready must be handled as an answer to
    // our own request.
    ours->startedVerification = true;
    encryption().keyVerificationManager().addRequest(ours);
    QJsonObject ready{{"from_device", "ALICEDEV2"},
                      {"methods", QJsonArray{"m.sas.v1"}},
                      {"transaction_id", "txn1"}};
    deliver("m.key.verification.ready", ready);
    // A method exists once our start went out, so the start delivered next really collides with
    // ours.
    ASSERT_TRUE(ours->method);
    QJsonObject start{{"from_device", "ALICEDEV2"},
                      {"method", "m.sas.v1"},
                      {"key_agreement_protocols", QJsonArray{"curve25519-hkdf-sha256"}},
                      {"hashes", QJsonArray{"sha256"}},
                      {"message_authentication_codes", QJsonArray{"hkdf-hmac-sha256.v2"}},
                      {"short_authentication_string", QJsonArray{"emoji", "decimal"}},
                      {"transaction_id", "txn1"}};
    deliver("m.key.verification.start", start);
    // Ours wins: theirs is ignored, nothing is accepted.
    QStringList types;
    for (const QJsonObject &step : receivedBy(longer)) {
        types.append(step.value("type").toString());
    }
    // An accept from us would show up as a second entry, so this one check covers both our start
    // going out and theirs being ignored.
    EXPECT_EQ(types, (QStringList{"m.key.verification.start"}));
    EXPECT_TRUE(ours->startedVerification);
    EXPECT_EQ(ours->state, KeyVerificationState::waitingAccept);
}

TEST_F(KeyVerificationRequestTest, AStartWithoutEmojiIsRefused) {
    deliver("m.key.verification.request", request(nowMs()));
    ASSERT_TRUE(open());
    await(open()->acceptVerification());
    // Takes the ready that accepting sent, so that the count below sees the cancel alone.
    receivedBy(other);
    QJsonObject start{{"from_device", "ALICE2"},
                      {"method", "m.sas.v1"},
                      {"key_agreement_protocols", QJsonArray{"curve25519-hkdf-sha256"}},
                      {"hashes", QJsonArray{"sha256"}},
                      {"message_authentication_codes", QJsonArray{"hkdf-hmac-sha256.v2"}},
                      {"short_authentication_string", QJsonArray{"decimal"}},
                      {"transaction_id", "txn1"}};
    deliver("m.key.verification.start", start);
    EXPECT_EQ(open()->cancelCode, "m.unknown_method");
    const QList<QJsonObject> sent = receivedBy(other);
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent.first().value("content").toObject().value("code").toString(),
              "m.unknown_method");
}

// Emoji are the only way to compare: a request that also offers QR codes is answered with SAS
// alone, and a start as after scanning a code is refused.
TEST_F(KeyVerificationRequestTest, QrCodesAreNotOfferedAndAReciprocateStartIsRefused) {
    deliver("m.key.verification.request",
            request(nowMs(), QJsonArray{"m.qr_code.show.v1", "m.qr_code.scan.v1",
                                        "m.reciprocate.v1", "m.sas.v1"}));
    ASSERT_TRUE(open());
    await(open()->acceptVerification());
    // Reading the ready here also keeps it out of the count after the start is refused.
    const QList<QJsonObject> ready = receivedBy(other);
    ASSERT_EQ(ready.size(), 1);
    EXPECT_EQ(ready.first().value("type").toString(), "m.key.verification.ready");
    EXPECT_EQ(ready.first().value("content").toObject().value("methods").toArray(),
              QJsonArray{"m.sas.v1"});

    QJsonObject start{{"from_device", "ALICE2"},
                      {"method", "m.reciprocate.v1"},
                      {"secret", "c2ZlngB1DG8nMXSeTDXes0Bu"},
                      {"transaction_id", "txn1"}};
    deliver("m.key.verification.start", start);
    EXPECT_EQ(open()->cancelCode, "m.unknown_method");
    const QList<QJsonObject> sent = receivedBy(other);
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent.first().value("content").toObject().value("code").toString(),
              "m.unknown_method");
}

} // namespace
} // namespace zv
