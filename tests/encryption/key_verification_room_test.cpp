/*
 * Runs verifications between Alice's client and a simulated device of Bob inside a shared room on
 * the test homeserver. Bob's steps are appended as room events, the client picks them up by
 * syncing, and Alice's answers are read back from the room's event list. The event id of the
 * request takes the place of a transaction id: later steps point to it through m.relates_to, and
 * open finds the verification by it. Because syncing takes time, tests wait for a state or an
 * event before checking it, and use a later event as proof that earlier ones were handled.
 */
#include "encryption/olm_sas.h"
#include "encryption/sas_emoji.h"
#include "room/room.h"
#include "verification_fixture.h"

#include <QJsonArray>

namespace zv {
namespace {

using testing::await;
using testing::processEventsUntil;

// Alice and Bob share a room; Bob's device BOBDEV verifies with Alice's in it, each step a
// room event that refers to the request.
class KeyVerificationRoomTest : public testing::VerificationFixture {
protected:
    // The base has to run first, as it provides the homeserver and client used here. The wait at
    // the end lets tests fetch the room by id without a null check; if it fails, the fatal failure
    // in SetUp keeps the test body from running.
    void SetUp() override {
        VerificationFixture::SetUp();
        homeserver.setDeviceKeys(bobId, bob.deviceId, bob.deviceKeys());
        roomId = homeserver.createRoom(bobId, {aliceId});
        ASSERT_TRUE(processEventsUntil([&] { return client->getRoomById(roomId) != nullptr; }));
    }

    // The room message of a request from Bob's device to the user.
    QString bobRequests(const QString &to, const QString &sender = {}) {
        // The device stays BOBDEV even when another sender is passed, so such a request differs in
        // its user alone. The event id returned is what tests use as the transaction id.
        const QJsonObject content{{"msgtype", "m.key.verification.request"},
                                  {"body", "Attempting verification request."},
                                  {"from_device", bob.deviceId},
                                  {"methods", QJsonArray{"m.sas.v1"}},
                                  {"to", to}};
        return homeserver.appendEvent(roomId, sender.isEmpty() ? bobId : sender, "m.room.message",
                                      content, std::nullopt, nowMs());
    }

    // A step of the verification that the request event began, sent by Bob's device.
    void bobSends(const QString &type, QJsonObject content, const QString &request,
                  const QString &sender = {}, const QString &device = {}) {
        // Sender and device can be set separately, which lets a test pose as another user, as
        // another device of Bob's, or as another device of Alice's. Both inserts overwrite what
        // the caller put under these keys.
        content.insert("from_device", device.isEmpty() ? bob.deviceId : device);
        content.insert("m.relates_to",
                       QJsonObject{{"rel_type", "m.reference"}, {"event_id", request}});
        homeserver.appendEvent(roomId, sender.isEmpty() ? bobId : sender, type, content,
                               std::nullopt, nowMs());
    }

    // This device's room events of the verification that the request event began, in order.
    QList<QJsonObject> aliceSteps(const QString &request) const {
        QList<QJsonObject> steps;
        for (const QJsonObject &event : homeserver.roomEvents(roomId)) {
            const QJsonObject content = event.value("content").toObject();
            // The device check matters as much as the sender: a ready sent as Alice from ALICE2
            // must not count as a step of this client. A request we sent ourselves is left out
            // too, since it has no m.relates_to.
            if (event.value("sender").toString() == aliceId &&
                content.value("from_device").toString() == "ALICEDEV" &&
                content.value("m.relates_to").toObject().value("event_id").toString() == request) {
                steps.append(event);
            }
        }
        return steps;
    }

    // Waits until Alice sent the step of that type and gives its content.
    QJsonObject awaitAliceStep(const QString &request, const QString &type) {
        QJsonObject found;
        const bool sent = processEventsUntil([&] {
            for (const QJsonObject &event : aliceSteps(request)) {
                if (event.value("type").toString() == type) {
                    // Steps come in room order, so the earliest one of the type is taken if there
                    // are several.
                    found = event.value("content").toObject();
                    return true;
                }
            }
            return false;
        });
        // After a timeout the test is marked as failed but runs on, and the empty object makes the
        // lookups that follow yield empty values.
        EXPECT_TRUE(sent) << type.toStdString();
        return found;
    }

    // Gives null if the verification never opens, so callers assert on the result before they use
    // it. EXPECT is used because gtest's ASSERT macros return without a value and don't compile in
    // a function that returns one.
    std::shared_ptr<KeyVerification> awaitOpen(const QString &id) {
        EXPECT_TRUE(processEventsUntil([&] { return open(id) != nullptr; }));
        return open(id);
    }

    testing::LibolmPeer bob{"@bob:localhost", "BOBDEV"};
    QString roomId;
};

// Walks through a whole verification with Bob as the starter: request, ready, start, accept, keys,
// emoji, MACs and done. Bob's side is computed here with its own OlmSas, so emoji and MACs are
// compared with values derived from the other end of the key exchange.
TEST_F(KeyVerificationRoomTest, BobRequestsInTheRoomAndBothSidesCompareTheSameEmoji) {
    std::shared_ptr<KeyVerification> published;
    const auto subscription = client->onKeyVerificationRequest.listen(
        client.get(), [&](const std::shared_ptr<KeyVerification> &r) { published = r; });
    const QString txn = bobRequests(aliceId);
    const std::shared_ptr<KeyVerification> ours = awaitOpen(txn);
    ASSERT_TRUE(ours);
    EXPECT_EQ(ours->state, KeyVerificationState::askAccept);
    EXPECT_EQ(ours->room->id(), roomId);
    EXPECT_EQ(ours->deviceId, bob.deviceId);
    EXPECT_TRUE(processEventsUntil([&] { return published == ours; }));

    await(ours->acceptVerification());
    const QJsonObject ready = awaitAliceStep(txn, "m.key.verification.ready");
    EXPECT_EQ(ready.value("from_device").toString(), "ALICEDEV");
    EXPECT_EQ(ready.value("methods").toArray(), QJsonArray{"m.sas.v1"});
    // In a room the relation to the request names the verification, so a transaction_id would be
    // redundant.
    EXPECT_FALSE(ready.contains("transaction_id"));
    // Accepting sends a ready but no start, which leaves Bob free to send his.
    EXPECT_EQ(ours->state, KeyVerificationState::askChoice);

    const QJsonObject start{{"method", "m.sas.v1"},
                            {"key_agreement_protocols", QJsonArray{"curve25519-hkdf-sha256"}},
                            {"hashes", QJsonArray{"sha256"}},
                            {"message_authentication_codes", QJsonArray{"hkdf-hmac-sha256.v2"}},
                            {"short_authentication_string", QJsonArray{"emoji", "decimal"}}};
    bobSends("m.key.verification.start", start, txn);
    const QJsonObject accept = awaitAliceStep(txn, "m.key.verification.accept");
    EXPECT_EQ(accept.value("message_authentication_code").toString(), "hkdf-hmac-sha256.v2");

    OlmSas theirs;
    // Bob started, so his key goes first and Alice's key comes as the answer to it.
    bobSends("m.key.verification.key", {{"key", theirs.publicKey()}}, txn);
    const QString ourKey = awaitAliceStep(txn, "m.key.verification.key").value("key").toString();
    // The emoji can be read once ours has both keys, which this state stands for; seeing our key
    // event in the room is not enough.
    ASSERT_TRUE(processEventsUntil([&] { return ours->state == KeyVerificationState::askSas; }));
    // Has to come before generateBytes and calculateMac, since both derive from the secret shared
    // with this key.
    theirs.setTheirKey(ourKey);

    // Bob started, so his side comes first; the request's event id is the transaction id.
    const QString ownDevice = *client->deviceID();
    const QString info = "MATRIX_KEY_VERIFICATION_SAS|" + bobId + "|BOBDEV|" + theirs.publicKey() +
                         "|" + aliceId + "|" + ownDevice + "|" + ourKey + "|" + txn;
    QStringList theirEmoji, ourEmoji;
    // Six bytes are 48 bits; each emoji takes 6 of them, so seven emoji use the first 42 and the
    // last 6 bits are left over.
    for (const SasEmoji &emoji : sasEmojis(theirs.generateBytes(info, 6))) {
        theirEmoji.append(emoji.emoji);
    }
    for (const SasEmoji &emoji : ours->method->emojis()) {
        ourEmoji.append(emoji.emoji);
    }
    EXPECT_EQ(ourEmoji.size(), 7);
    EXPECT_EQ(ourEmoji, theirEmoji);

    await(ours->method->acceptSas());
    const QJsonObject ourMac = awaitAliceStep(txn, "m.key.verification.mac");
    // The MAC info names the sending side first, then the receiving side, then the transaction,
    // with the key id appended last. Any other order gives a different MAC even for the right key.
    const QString toBob =
        "MATRIX_KEY_VERIFICATION_MAC" + aliceId + ownDevice + bobId + "BOBDEV" + txn;
    const QString deviceKeyId = "ed25519:" + ownDevice;
    EXPECT_EQ(ourMac.value("mac").toObject().value(deviceKeyId).toString(),
              theirs.calculateMac(*encryption().fingerprintKey(), toBob + deviceKeyId));

    // The same string with the two sides swapped, because now Bob is the sender. Reusing toBob
    // would make Alice reject his MACs.
    const QString toUs =
        "MATRIX_KEY_VERIFICATION_MAC" + bobId + "BOBDEV" + aliceId + ownDevice + txn;
    bobSends("m.key.verification.mac",
             {{"mac", QJsonObject{{"ed25519:BOBDEV",
                                   theirs.calculateMac(bob.ed25519, toUs + "ed25519:BOBDEV")}}},
              {"keys", theirs.calculateMac("ed25519:BOBDEV", toUs + "KEY_IDS")}},
             txn);
    awaitAliceStep(txn, "m.key.verification.done");
    // Bob sends no done of his own; his valid MAC after Alice accepted the emoji is enough for
    // ours to finish.
    EXPECT_TRUE(processEventsUntil([&] { return ours->state == KeyVerificationState::done; }));
    EXPECT_TRUE(
        encryption().userDeviceKeys().value(bobId).deviceKeys.value("BOBDEV")->verified.value_or(
            false));
    // Every step stayed in the room: nothing went to Bob's device directly.
    EXPECT_TRUE(homeserver.takeToDevice(bobId, bob.deviceId).isEmpty());
}

TEST_F(KeyVerificationRoomTest, OurRequestIsARoomMessageWhoseEventIdNamesTheVerification) {
    // Has no device yet, as any of Bob's devices may answer the request. The ready further down
    // fills it in.
    const auto ours = std::make_shared<KeyVerification>(encryption(), bobId, std::nullopt,
                                                        client->getRoomById(roomId));
    await(ours->start());
    // The id is unknown until the server has stored the message, so start() sets it from the event
    // id and the manager lists the verification under it.
    ASSERT_TRUE(ours->transactionId);
    const QString txn = *ours->transactionId;
    EXPECT_EQ(open(txn), ours);
    EXPECT_EQ(ours->state, KeyVerificationState::waitingAccept);
    EXPECT_TRUE(ours->startedVerification);
    QJsonObject sent;
    for (const QJsonObject &event : homeserver.roomEvents(roomId)) {
        if (event.value("event_id").toString() == txn) {
            sent = event;
        }
    }
    EXPECT_EQ(sent.value("type").toString(), "m.room.message");
    const QJsonObject content = sent.value("content").toObject();
    EXPECT_EQ(content.value("msgtype").toString(), "m.key.verification.request");
    EXPECT_EQ(content.value("to").toString(), bobId);
    EXPECT_EQ(content.value("from_device").toString(), "ALICEDEV");
    EXPECT_EQ(content.value("methods").toArray(), QJsonArray{"m.sas.v1"});
    EXPECT_EQ(content.value("body").toString(),
              "Attempting verification request. (m.key.verification.request) Apparently your "
              "client doesn't support this");
    // The server's time on the event is what counts for a room request, and the request is the
    // event that others relate to, so it carries neither field.
    EXPECT_FALSE(content.contains("timestamp"));
    EXPECT_FALSE(content.contains("m.relates_to"));

    bobSends("m.key.verification.ready", {{"methods", QJsonArray{"m.sas.v1"}}}, txn);
    const QJsonObject start = awaitAliceStep(txn, "m.key.verification.start");
    EXPECT_EQ(start.value("method").toString(), "m.sas.v1");
    EXPECT_EQ(ours->deviceId, bob.deviceId);

    // Bob declines: his cancel ends ours, and nothing answers it.
    const int before = int(aliceSteps(txn).size());
    bobSends("m.key.verification.cancel", {{"code", "m.user"}, {"reason", "m.user"}}, txn);
    EXPECT_TRUE(processEventsUntil([&] { return ours->state == KeyVerificationState::error; }));
    EXPECT_EQ(ours->cancelCode, "m.user");
    EXPECT_EQ(aliceSteps(txn).size(), before);
}

// Rejecting an incoming request must tell Bob through the same room, with a cancel that refers to
// his request like any other step.
TEST_F(KeyVerificationRoomTest, DecliningSendsTheCancelIntoTheRoom) {
    const QString txn = bobRequests(aliceId);
    const std::shared_ptr<KeyVerification> ours = awaitOpen(txn);
    ASSERT_TRUE(ours);
    await(ours->rejectVerification());
    const QJsonObject cancel = awaitAliceStep(txn, "m.key.verification.cancel");
    EXPECT_EQ(cancel.value("code").toString(), "m.user");
    EXPECT_EQ(cancel.value("from_device").toString(), "ALICEDEV");
    EXPECT_EQ(cancel.value("m.relates_to").toObject().value("rel_type").toString(), "m.reference");
}

TEST_F(KeyVerificationRoomTest, OnlyTheVerificationsUserAndDeviceTakeItFurther) {
    homeserver.addUser("@carol:localhost", "pw");
    const QString txn = bobRequests(aliceId);
    const std::shared_ptr<KeyVerification> ours = awaitOpen(txn);
    ASSERT_TRUE(ours);
    // Another member of the room, and another device of Bob's.
    bobSends("m.key.verification.cancel", {{"code", "m.user"}}, txn, "@carol:localhost");
    // The right user with the wrong device: matching the sender alone would let this cancel
    // through.
    bobSends("m.key.verification.cancel", {{"code", "m.user"}}, txn, bobId, "BOBOTHER");
    // And Bob's device naming the verification in a to-device message.
    deliver("m.key.verification.cancel",
            {{"code", "m.user"}, {"from_device", bob.deviceId}, {"transaction_id", txn}}, bobId);
    // A marker after them: once it arrived, both steps were seen.
    const QString marker = homeserver.sendTextMessage(roomId, bobId, "marker", nowMs());
    // Without this wait the checks below could pass simply because the cancels had not been synced
    // yet.
    ASSERT_TRUE(processEventsUntil([&] {
        const auto room = client->getRoomById(roomId);
        return room && room->lastEvent() && room->lastEvent()->eventId == marker;
    }));
    EXPECT_EQ(ours->state, KeyVerificationState::askAccept);
    EXPECT_FALSE(ours->canceled);
}

// Poses as ALICE2 accepting Bob's request. Ours must then leave the manager, and Bob must not see
// a cancel from this device, as that could end the verification he is having with the other one.
// The shared pointer kept here still allows reading the final state after removal.
TEST_F(KeyVerificationRoomTest, AnotherOwnDeviceAnsweringEndsOursSilently) {
    const QString txn = bobRequests(aliceId);
    const std::shared_ptr<KeyVerification> ours = awaitOpen(txn);
    ASSERT_TRUE(ours);
    bobSends("m.key.verification.ready", {{"methods", QJsonArray{"m.sas.v1"}}}, txn, aliceId,
             "ALICE2");
    EXPECT_TRUE(processEventsUntil([&] { return open(txn) == nullptr; }));
    EXPECT_EQ(ours->state, KeyVerificationState::error);
    EXPECT_TRUE(aliceSteps(txn).isEmpty());
}

TEST_F(KeyVerificationRoomTest, RequestsNotForUsAndStartsWithoutRequestOpenNothing) {
    std::shared_ptr<KeyVerification> published;
    const auto subscription = client->onKeyVerificationRequest.listen(
        client.get(), [&](const std::shared_ptr<KeyVerification> &r) { published = r; });
    const QString forCarol = bobRequests("@carol:localhost");
    // Sent as Alice to Bob, like a request begun on another of her devices; it is not addressed to
    // this user, so nobody is to be asked.
    const QString ownRequest = bobRequests(bobId, aliceId);
    // Built directly because bobSends would add a relation, and this start must refer to no
    // request.
    const QString startOnly =
        homeserver.appendEvent(roomId, bobId, "m.key.verification.start",
                               {{"from_device", bob.deviceId},
                                {"method", "m.sas.v1"},
                                {"key_agreement_protocols", QJsonArray{"curve25519-hkdf-sha256"}},
                                {"hashes", QJsonArray{"sha256"}},
                                {"message_authentication_codes", QJsonArray{"hkdf-hmac-sha256.v2"}},
                                {"short_authentication_string", QJsonArray{"emoji"}}},
                               std::nullopt, nowMs());
    // A request for us after them: once it is open, the others were handled before it.
    const QString forUs = bobRequests(aliceId);
    ASSERT_TRUE(awaitOpen(forUs));
    // One entry means just the request for us was opened; a verification listed under some
    // unexpected id would show up here though the lookups below miss it.
    EXPECT_EQ(encryption().keyVerificationManager().requests().size(), 1);
    for (const QString &id : {forCarol, ownRequest, startOnly}) {
        EXPECT_FALSE(open(id));
        // The start without request is cancelled without a word.
        EXPECT_TRUE(aliceSteps(id).isEmpty());
    }
}

TEST_F(KeyVerificationRoomTest, ARequestTakesTheServersTimeOfItsEvent) {
    const QJsonObject content{{"msgtype", "m.key.verification.request"},
                              {"body", "Attempting verification request."},
                              {"from_device", bob.deviceId},
                              {"methods", QJsonArray{"m.sas.v1"}},
                              {"to", aliceId},
                              // A timestamp in the content does not count.
                              {"timestamp", nowMs()}};
    // The event is 11 minutes old while its content claims the present. Were the content's
    // timestamp used, the request would pass as fresh and open; the timeout proves that the
    // event's time decides. Eleven minutes is also recent enough for the cancel to be sent.
    const QString txn = homeserver.appendEvent(roomId, bobId, "m.room.message", content,
                                               std::nullopt, nowMs() - 11 * 60 * 1000);
    const QJsonObject cancel = awaitAliceStep(txn, "m.key.verification.cancel");
    EXPECT_EQ(cancel.value("code").toString(), "m.timeout");
    EXPECT_FALSE(open(txn));
}

} // namespace
} // namespace zv
