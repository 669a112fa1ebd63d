/*
 * Plays the other device of a key verification against the state behind the verification dialog,
 * and checks what the dialog shows and which steps leave this device. Events are delivered through
 * the fixture, the state reacts while the event loop runs, and the sent steps are read back from
 * the other device's inbox. Reading takes the steps away, so each check sees what was sent since
 * the one before. The last two tests cover which incoming requests are put to the user and how one
 * from another user's chat is declined.
 */
#include "app/clients_controller.h"
#include "app/verification_dialog_state.h"
#include "encryption/olm_sas.h"
#include "encryption/verification_fixture.h"
#include "services/settings_store.h"
#include "support/language_scope.h"

#include <QCryptographicHash>

namespace zv {
namespace {

using testing::await;
using testing::processEventsUntil;

// Adds the other side's half of the emoji exchange to the fixture, so a test can compute the emoji
// independently of the dialog.
class VerificationDialogStateTest : public testing::VerificationFixture {
protected:
    // The request carries the current time of the fixture, so it does not count as an old one. The
    // returned verification is shared: a test may keep it beyond the state that uses it.
    std::shared_ptr<KeyVerification> incoming() {
        deliver("m.key.verification.request", request(nowMs()));
        return open();
    }

    // Returns the types of the steps that arrived since the last call. If steps is given, its
    // former content is replaced by the full events, so one list can be reused from call to call.
    QStringList sentTypes(QList<QJsonObject> *steps = nullptr) {
        QStringList types;
        const QList<QJsonObject> received = receivedBy(other);
        for (const QJsonObject &step : received) {
            types.append(step.value("type").toString());
        }
        if (steps) {
            *steps = received;
        }
        return types;
    }

    // ALICE2 starts SAS after our ready and sends its key after our accept.
    void reachEmoji(VerificationDialogState &state) {
        // Accepting sends the ready step asynchronously; the start may be delivered once the state
        // is no longer busy.
        state.accept();
        ASSERT_TRUE(processEventsUntil([&] { return !state.busy(); }));
        ASSERT_EQ(sentTypes(), QStringList{"m.key.verification.ready"});
        // Offers a single choice for each part of the agreement, so the accept that follows has
        // nothing else to pick.
        const QJsonObject start{{"from_device", "ALICE2"},
                                {"method", "m.sas.v1"},
                                {"key_agreement_protocols", QJsonArray{"curve25519-hkdf-sha256"}},
                                {"hashes", QJsonArray{"sha256"}},
                                {"message_authentication_codes", QJsonArray{"hkdf-hmac-sha256.v2"}},
                                {"short_authentication_string", QJsonArray{"emoji"}},
                                {"transaction_id", "txn1"}};
        deliver("m.key.verification.start", start);
        // The order is fixed: our accept answers the start, then their key is delivered, and our
        // key is sent in reply. Reading the accept first leaves the key step alone in the next
        // read.
        QList<QJsonObject> steps;
        ASSERT_EQ(sentTypes(&steps), QStringList{"m.key.verification.accept"});
        deliver("m.key.verification.key",
                {{"key", theirSas.publicKey()}, {"transaction_id", "txn1"}});
        ASSERT_EQ(sentTypes(&steps), QStringList{"m.key.verification.key"});
        // Kept in a member because the emoji test needs the same key again for its info string.
        ourSasKey = steps.first().value("content").toObject().value("key").toString();
        theirSas.setTheirKey(ourSasKey);
        ASSERT_TRUE(processEventsUntil([&] { return state.view() == "emoji"; }));
    }

    // The key pair of ALICE2, made anew for each test along with the fixture.
    OlmSas theirSas;
    QString ourSasKey;
};

TEST_F(VerificationDialogStateTest, AnUnansweredRequestIsCancelledWhenTheLimitEnds) {
    VerificationDialogState state(incoming(), false, {});
    EXPECT_EQ(state.view(), "accept");
    // Replaces the limit with 50 ms, so the test need not wait for the usual one.
    state.setLimit(std::chrono::milliseconds(50));
    // The view alone is not enough: waiting for busy to end as well lets the cancel step reach the
    // server before it is read.
    ASSERT_TRUE(processEventsUntil([&] { return state.view() == "failed" && !state.busy(); }));
    QList<QJsonObject> steps;
    ASSERT_EQ(sentTypes(&steps), QStringList{"m.key.verification.cancel"});
    EXPECT_EQ(steps.first().value("content").toObject().value("code").toString(), "m.timeout");
}

// The second call comes while the first is still running and must be ignored. If it were not, two
// ready steps would arrive instead of one.
TEST_F(VerificationDialogStateTest, VerifyTwiceAcceptsOnce) {
    VerificationDialogState state(incoming(), false, {});
    state.accept();
    state.accept();
    EXPECT_TRUE(state.busy());
    ASSERT_TRUE(processEventsUntil([&] { return !state.busy(); }));
    EXPECT_EQ(sentTypes(), QStringList{"m.key.verification.ready"});
    EXPECT_EQ(state.view(), "waiting");
}

TEST_F(VerificationDialogStateTest, TheEmojiOfBothSidesAgreeAndLeavingCancelsWithUser) {
    // Held outside the inner block, so that the end of the block destroys the dialog state while
    // the verification itself lives on. Leaving the dialog is what must send the cancel.
    const auto verification = incoming();
    {
        VerificationDialogState state(verification, false, {});
        reachEmoji(state);
        const QVariantList emojis = state.emojis();
        ASSERT_EQ(emojis.size(), 7);
        // ALICE2 started: its user, device and key come first.
        const QString info = "MATRIX_KEY_VERIFICATION_SAS|@alice:localhost|ALICE2|" +
                             theirSas.publicKey() + "|@alice:localhost|ALICEDEV|" + ourSasKey +
                             "|txn1";
        // Six bytes are 48 bits; seven emoji of 6 bits each use 42 of them. Both sides must build
        // the info string in the same order, starter first, or the derived bytes and with them the
        // emoji differ.
        const QList<SasEmoji> expected = sasEmojis(theirSas.generateBytes(info, 6));
        for (int i = 0; i < 7; ++i) {
            EXPECT_EQ(emojis[i].toMap().value("emoji").toString(), expected[i].emoji);
        }
    }
    QList<QJsonObject> steps;
    // The cancel is sent after the state is gone, so the inbox is polled until something arrives.
    // Appending keeps the steps, since each read empties the inbox.
    ASSERT_TRUE(processEventsUntil([&] {
        steps.append(receivedBy(other));
        return !steps.isEmpty();
    }));
    EXPECT_EQ(steps.first().value("type").toString(), "m.key.verification.cancel");
    EXPECT_EQ(steps.first().value("content").toObject().value("code").toString(), "m.user");
}

TEST_F(VerificationDialogStateTest, AFailedFollowUpIsRetriedAlone) {
    const auto verification = incoming();
    // Both counters are captured by reference and declared before the state, so they outlive it.
    int runs = 0;
    int finished = 0;
    auto followUp = [&runs]() -> QCoro::Task<void> {
        // The first run fails and the second succeeds, which gives two runs but one call of the
        // finish callback.
        if (++runs == 1) {
            throw Exception("no keys");
        }
        co_return;
    };
    VerificationDialogState state(verification, false, followUp, [&] { ++finished; });
    // Set directly, without an exchange with the other device. This is why no step may have been
    // sent by the end: the retry repeats the follow-up and not the verification.
    verification->setState(KeyVerificationState::done);
    ASSERT_TRUE(processEventsUntil([&] { return state.keysMissing(); }));
    EXPECT_EQ(state.view(), "keysMissing");
    state.retry();
    ASSERT_TRUE(processEventsUntil([&] { return state.verified(); }));
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(finished, 1);
    EXPECT_TRUE(sentTypes().isEmpty());
}

TEST_F(VerificationDialogStateTest, ARequestOfAnOwnDeviceNamesIt) {
    testing::LanguageScope english{Language::english};
    VerificationDialogState state(incoming(), false, {});
    // Until the name is known there is no prompt text, so the dialog does not show a sentence with
    // a gap in it.
    EXPECT_EQ(state.promptText(), QString());
    state.setAskingDeviceName(QStringLiteral("Alice's phone"));
    EXPECT_EQ(state.promptText(),
              QStringLiteral("Another device of yours wants to verify: Alice's phone"));
    state.close();
}

// The user is compared first, then the device, then its verified mark. A missing device means its
// keys are not known yet; it still prompts, because it may be a new device of the user's.
TEST(IncomingVerificationTest, OnlyAnUnverifiedOtherOwnDeviceIsAskedAbout) {
    const QString me = QStringLiteral("@alice:localhost");
    struct Case {
        const char *name;
        QString user;
        std::optional<QString> device;
        bool verified;
        IncomingVerificationAnswer answer;
    };
    const Case cases[] = {
        {"another own device", me, QStringLiteral("PHONE"), false,
         IncomingVerificationAnswer::prompt},
        {"an own device of unknown keys", me, std::nullopt, false,
         IncomingVerificationAnswer::prompt},
        {"an own device already verified", me, QStringLiteral("PHONE"), true,
         IncomingVerificationAnswer::cancel},
        {"this device itself", me, QStringLiteral("DEV"), false,
         IncomingVerificationAnswer::cancel},
        {"another user", QStringLiteral("@bob:localhost"), QStringLiteral("PHONE"), false,
         IncomingVerificationAnswer::cancel},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(
            answerIncomingVerification(me, QStringLiteral("DEV"), c.user, c.device, c.verified),
            c.answer);
    }
}

// Bob asks Alice in their chat to verify; the app verifies only the user's own devices and
// declines it in the chat.
TEST_F(VerificationDialogStateTest, ARequestOfAnotherUserInAChatIsDeclinedThere) {
    testing::LibolmPeer bob{"@bob:localhost", "BOBDEV"};
    homeserver.setDeviceKeys(bobId, bob.deviceId, bob.deviceKeys());
    const QString roomId = homeserver.createRoom(bobId, {aliceId});
    // The client must have synced the room before the request is put into it.
    ASSERT_TRUE(processEventsUntil([&] { return client->getRoomById(roomId) != nullptr; }));
    // In a room the id of the request event serves as the transaction id, so it is used below both
    // to find the verification and to match the cancel.
    const QString txn = homeserver.appendEvent(roomId, bobId, "m.room.message",
                                               {{"msgtype", "m.key.verification.request"},
                                                {"body", "Attempting verification request."},
                                                {"from_device", bob.deviceId},
                                                {"methods", QJsonArray{"m.sas.v1"}},
                                                {"to", aliceId}},
                                               std::nullopt, nowMs());
    ASSERT_TRUE(processEventsUntil([&] { return open(txn) != nullptr; }));
    // Held here: a finished verification leaves the manager at the next sync.
    const std::shared_ptr<KeyVerification> request = open(txn);

    QTemporaryDir settingsDir;
    const std::unique_ptr<SettingsStore> store =
        await(SettingsStore::open(settingsDir.filePath(QStringLiteral("settings.json"))));
    auto clients = std::make_shared<ClientList>();
    // The fixture owns the client.
    clients->append(std::shared_ptr<Client>(client.get(), [](Client *) {}));
    ClientsController controller(
        clients, *store,
        [](QString) -> QCoro::Task<std::shared_ptr<Client>> {
            // The co_return after the throw makes this lambda a coroutine, so the exception would
            // come out when the task is awaited and not at the call.
            throw Exception("No sign-in here");
            co_return std::shared_ptr<Client>();
        },
        clock);
    controller.onIncomingVerification(*client, request);

    QJsonObject cancel;
    ASSERT_TRUE(processEventsUntil([&] {
        for (const QJsonObject &event : homeserver.roomEvents(roomId)) {
            const QJsonObject content = event.value("content").toObject();
            // The relation must name this request's event; a cancel that belongs to something else
            // in the room does not end the wait.
            if (event.value("type").toString() == "m.key.verification.cancel" &&
                content.value("m.relates_to").toObject().value("event_id").toString() == txn) {
                cancel = content;
                return true;
            }
        }
        return false;
    }));
    EXPECT_EQ(cancel.value("code").toString(), "m.user");
    // Declining must also end the verification on this side, not just announce it in the room.
    EXPECT_TRUE(processEventsUntil([&] { return request->state == KeyVerificationState::error; }));
    // Nothing went to Bob's device directly.
    EXPECT_TRUE(homeserver.takeToDevice(bobId, bob.deviceId).isEmpty());
}

} // namespace
} // namespace zv
