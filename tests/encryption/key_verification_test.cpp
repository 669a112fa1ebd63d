/*
 * Checks emoji verification from the emoji table up to full runs between two devices of one user.
 * The table tests need no server: they cover the entries, the splitting of bytes into numbers and
 * the translated names. The interop tests pair the client, ALICEDEV, with a peer logged in as
 * ALICE2 and steered by JSON commands. The peer is moved on by those commands, so the waiting
 * helpers keep syncing it while the client's events run. Each interop test brings a request to the
 * accepted state in its own way, then hands over to compareAndConfirm, which takes both sides to
 * done.
 */
#include "encryption/cross_signing.h"
#include "encryption/key_verification.h"
#include "encryption/sas_emoji.h"
#include "encryption/secret_storage_keys.h"
#include "identity_fixture.h"
#include "interop_peer.h"
#include "support/language_scope.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

namespace zv {
namespace {

using testing::await;
using testing::processEventsUntil;

TEST(SasEmojiTable, EqualsTheMatrixTable) {
    QFile file(QStringLiteral(ZV_SOURCE_DIR "/src/encryption/sas-emoji.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonArray table = QJsonDocument::fromJson(file.readAll()).array();
    // Six bits can name 64 entries, 0 to 63. JSON that fails to parse gives an empty array, so a
    // broken file stops here and not inside the loop.
    ASSERT_EQ(table.size(), 64);
    for (int i = 0; i < 64; ++i) {
        SCOPED_TRACE(i);
        // An entry's place in the array must equal its number, because sasEmoji is asked by that
        // same index.
        const QJsonObject entry = table[i].toObject();
        EXPECT_EQ(entry.value("number").toInt(), i);
        EXPECT_EQ(sasEmoji(i).emoji, entry.value("emoji").toString());
        EXPECT_EQ(sasEmoji(i).name, entry.value("description").toString());
    }
    // 64 is the first number past the table and must give an entry with an empty name.
    EXPECT_EQ(sasEmoji(64).name, QString());
}

// Seven numbers of six bits use 42 of the 48 bits. Zero bytes give number 0 seven times and 0xff
// bytes give 63, so the two ends of the table are covered.
TEST(SasEmojiTable, SixBytesGiveSevenEmojiHighestBitFirst) {
    const QList<SasEmoji> zeros = sasEmojis(QByteArray(6, '\0'));
    ASSERT_EQ(zeros.size(), 7);
    for (const SasEmoji &emoji : zeros) {
        EXPECT_EQ(emoji.name, "Dog");
    }
    for (const SasEmoji &emoji : sasEmojis(QByteArray(6, '\xff'))) {
        EXPECT_EQ(emoji.name, "Pin");
    }
    // 000001 000010 000011 ...: Cat, Lion, Horse.
    const QList<SasEmoji> counted = sasEmojis(QByteArray::fromHex("0420c41461c8"));
    // 04 20 c4 splits into 000001 000010 000011 000100, and 14 61 c8 into 000101 000110 000111
    // 001000. The eighth group, 8, lies in the six unused bits and must not show up in the list.
    QList<int> numbers;
    for (const SasEmoji &emoji : counted) {
        numbers.append(emoji.number);
    }
    EXPECT_EQ(numbers, (QList<int>{1, 2, 3, 4, 5, 6, 7}));
}

// A name without a translation, such as Walrus, must give the general word for emoji in the
// current language and not an empty text.
TEST(SasEmojiTable, NamesInBothLanguages) {
    {
        // The inner braces end this scope before the Thai one begins, so the two language settings
        // do not overlap.
        const testing::LanguageScope english(Language::english);
        EXPECT_EQ(sasEmojiName("Thumbs Up"), "Thumbs Up");
        EXPECT_EQ(sasEmojiName("Dog"), "Dog");
        EXPECT_EQ(sasEmojiName("Walrus"), "Emoji");
    }
    const testing::LanguageScope thai(Language::thai);
    EXPECT_EQ(sasEmojiName("Thumbs Up"), QString::fromUtf8("นิ้วโป้ง"));
    EXPECT_EQ(sasEmojiName("Pin"), QString::fromUtf8("หมุด"));
    EXPECT_EQ(sasEmojiName("Walrus"), QString::fromUtf8("อีโมจิ"));
}

// Alice's client (ALICEDEV) against her second device ALICE2 on an independent Matrix
// implementation.
class KeyVerificationInteropTest : public testing::IdentityFixture {
protected:
    // ALICE2's session is made early because init hands its access token to the peer. Before a
    // test body runs, each side must know the other's device: the peer is asked for ALICEDEV, then
    // the client for ALICE2.
    void SetUp() override {
        ZV_REQUIRE_TEST_INPUT(testing::InteropPeer::missing());
        // The peer judges the age of a request by its own clock.
        clock->advance(std::chrono::milliseconds(QDateTime::currentMSecsSinceEpoch() -
                                                 clock->now().toMSecsSinceEpoch()));
        otherSession = homeserver.createSession(aliceId, QStringLiteral("ALICE2"));
        peer = std::make_unique<testing::InteropPeer>();
        IdentityFixture::SetUp();
        peer->call({{"cmd", "init"},
                    {"baseUrl", homeserver.baseUrl().toString()},
                    {"userId", aliceId},
                    {"deviceId", "ALICE2"},
                    {"accessToken", otherSession.accessToken}});
        peer->call({{"cmd", "sync"}});
        const QJsonObject known =
            peer->call({{"cmd", "queryDevice"}, {"userId", aliceId}, {"deviceId", "ALICEDEV"}});
        ASSERT_TRUE(known.value("found").toBool());
        // Marking the list as outdated makes the client ask for Alice's devices again, so that
        // ALICE2 is in it by the time the next check runs.
        encryption().mutableUserDeviceKeys()[aliceId].outdated = true;
        await(encryption().updateUserDeviceKeys({}));
        ASSERT_TRUE(otherDevice());
    }

    // The peer talks to the fixture's homeserver, so it goes first. This also runs when SetUp
    // stopped early, and resetting an empty pointer does nothing.
    void TearDown() override {
        peer.reset();
        IdentityFixture::TearDown();
    }

    // Looks the device up anew on every call, so a replaced entry is seen. The result is null when
    // Alice's list holds no ALICE2, which is what SetUp asserts against.
    std::shared_ptr<DeviceKeys> otherDevice() {
        return encryption().userDeviceKeys().value(aliceId).deviceKeys.value("ALICE2");
    }

    // Syncs before asking, so the state takes in what the client has sent so far. This sync is
    // also what lets the peer move on, and some callers poll for that alone and drop the result.
    QJsonObject peerState(const QString &flowId, bool acceptSas = true) {
        peer->call({{"cmd", "sync"}});
        return peer->call({{"cmd", "verifyState"},
                           {"userId", aliceId},
                           {"flowId", flowId},
                           {"acceptSas", acceptSas}});
    }

    // Syncs the peer until its state satisfies the test.
    QJsonObject peerUntil(const QString &flowId,
                          const std::function<bool(const QJsonObject &)> &ok) {
        // Kept outside the lambda so that the last state is returned even when the wait runs out.
        // The helper reports no timeout itself; callers must check the returned state where it
        // matters.
        QJsonObject state;
        processEventsUntil(
            [&] {
                state = peerState(flowId);
                return ok(state);
            },
            30000);
        return state;
    }

    // Joins symbol and name into one string, so a comparison of two lists needs both to match, and
    // in the same order.
    static QStringList names(const QList<SasEmoji> &emojis) {
        QStringList out;
        for (const SasEmoji &emoji : emojis) {
            out.append(emoji.emoji + emoji.name);
        }
        return out;
    }

    // The peer's JSON calls the same two parts "symbol" and "description".
    static QStringList names(const QJsonArray &emojis) {
        QStringList out;
        for (const QJsonValue &emoji : emojis) {
            out.append(emoji["symbol"].toString() + emoji["description"].toString());
        }
        return out;
    }

    // Both confirm the emoji and both end verified.
    void compareAndConfirm(const std::shared_ptr<KeyVerification> &ours, const QString &flowId) {
        QJsonObject theirs;
        // Waits until both sides have emoji to show. isDone ends the wait early if our side
        // finishes before that, and the assert after it then fails with the cancel code in place
        // of a long timeout.
        ASSERT_TRUE(processEventsUntil(
            [&] {
                theirs = peerState(flowId);
                return (ours->state == KeyVerificationState::askSas &&
                        theirs.value("emoji").isArray()) ||
                       ours->isDone();
            },
            30000));
        // A fatal assertion in a helper leaves the helper, not the test that called it, so checks
        // placed after a call to compareAndConfirm still run.
        ASSERT_EQ(ours->state, KeyVerificationState::askSas)
            << ours->cancelCode.value_or("").toStdString();
        const QStringList ourEmoji = names(ours->method->emojis());
        EXPECT_EQ(ourEmoji.size(), 7);
        EXPECT_EQ(ourEmoji, names(theirs.value("emoji").toArray()));

        // We confirm first. The poll then syncs the peer, and it confirms while its state still
        // carries the emoji.
        await(ours->method->acceptSas());
        peerUntil(flowId, [](const QJsonObject &s) { return s.contains("emoji"); });
        peer->call({{"cmd", "verifyConfirm"}, {"userId", aliceId}, {"flowId", flowId}});
        // The peer's state is not looked at here; the call is made for its sync, without which the
        // peer would not take in our last messages.
        ASSERT_TRUE(processEventsUntil(
            [&] {
                peerState(flowId);
                return ours->isDone();
            },
            30000));
        // isDone does not say how the verification ended, so the state itself is compared with
        // done.
        EXPECT_EQ(ours->state, KeyVerificationState::done)
            << ours->cancelCode.value_or("").toStdString();
        // An unset flag counts as not verified.
        EXPECT_TRUE(otherDevice()->verified.value_or(false));
        // The peer's library forgets a finished verification at a later sync, so once done
        // the request may already be gone; whether the peer trusts our device is checked below.
        const QJsonObject finished = peerUntil(flowId, [](const QJsonObject &s) {
            return s.value("done").toBool() || !s.value("found").toBool();
        });
        EXPECT_TRUE(finished.value("done").toBool() || !finished.value("found").toBool())
            << QJsonDocument(finished).toJson(QJsonDocument::Compact).toStdString();
        // A missing field reads as false, so a request the peer has forgotten passes this check
        // too.
        EXPECT_FALSE(finished.value("cancelled").toBool());
        const QJsonObject trusted =
            peer->call({{"cmd", "deviceVerified"}, {"userId", aliceId}, {"deviceId", "ALICEDEV"}});
        EXPECT_TRUE(trusted.value("verified").toBool());
    }

    testing::FakeSession otherSession;
    std::unique_ptr<testing::InteropPeer> peer;
};

TEST_F(KeyVerificationInteropTest, WeRequestThePeerAcceptsAndBothCompareTheSameEmoji) {
    const auto ours = std::make_shared<KeyVerification>(encryption(), aliceId, "ALICE2");
    await(ours->start());
    // This request was made by the test and not announced by the client, so the manager is given
    // it here, before the peer is synced and can answer.
    encryption().keyVerificationManager().addRequest(ours);
    ASSERT_EQ(ours->state, KeyVerificationState::waitingAccept);
    // The id is an optional and is read after start has finished; the peer knows the same
    // verification by this id.
    const QString flowId = *ours->transactionId;
    peerUntil(flowId, [](const QJsonObject &s) { return s.value("found").toBool(); });
    peer->call({{"cmd", "verifyAccept"}, {"userId", aliceId}, {"flowId", flowId}});
    compareAndConfirm(ours, flowId);
}

TEST_F(KeyVerificationInteropTest, ThePeerRequestsAndStartsWeAccept) {
    // Declared before the subscription, whose callback holds a reference to it, so it outlives
    // that callback. The listener is in place before the peer sends its request.
    std::shared_ptr<KeyVerification> ours;
    const auto subscription = client->onKeyVerificationRequest.listen(
        client.get(), [&](const std::shared_ptr<KeyVerification> &request) { ours = request; });
    const QString flowId =
        peer->call({{"cmd", "verifyRequest"}, {"userId", aliceId}, {"deviceId", "ALICEDEV"}})
            .value("flowId")
            .toString();
    // Fatal, because the lines below use the pointer.
    ASSERT_TRUE(processEventsUntil([&] { return ours != nullptr; }, 30000));
    EXPECT_EQ(ours->state, KeyVerificationState::askAccept);
    EXPECT_EQ(ours->possibleMethods, QStringList{"m.sas.v1"});
    await(ours->acceptVerification());
    EXPECT_EQ(ours->state, KeyVerificationState::askChoice);
    // The peer is told to start once its own phase has reached 2. The check uses >= because a sync
    // may already have carried it further.
    peerUntil(flowId, [](const QJsonObject &s) { return s.value("phase").toInt() >= 2; });
    peer->call({{"cmd", "verifyStartSas"}, {"userId", aliceId}, {"flowId", flowId}});
    compareAndConfirm(ours, flowId);
}

// With a cross-signing identity whose secrets this device holds, the verified device is
// signed with the self-signing key, as the peer's own keys query then shows.
TEST_F(KeyVerificationInteropTest, WithAnIdentityTheVerifiedDeviceIsCrossSigned) {
    setUpIdentity(false);
    const std::shared_ptr<OpenSecretStorageKey> key = encryption().ssss().open("K");
    // With postUnlock off, caching the secrets and signing this device are separate calls below.
    // The key must be unlocked before either can use it.
    OpenSecretStorageKey::UnlockArgs args;
    args.recoveryKey = encodeRecoveryKey(ssssKey);
    args.postUnlock = false;
    await(key->unlock(std::move(args)));
    await(key->cacheAll());
    await(encryption().crossSigning().selfSign(*key));
    // Fixes the starting point: ALICEDEV is already cross-signed and ALICE2 is not, so a true flag
    // for ALICE2 at the end must come from the verification in between.
    const QJsonObject before =
        peer->call({{"cmd", "queryIdentity"}, {"userId", aliceId}, {"deviceId", "ALICE2"}});
    ASSERT_TRUE(before.value("found").toBool());
    EXPECT_FALSE(before.value("deviceCrossSigned").toBool());
    EXPECT_TRUE(
        peer->call({{"cmd", "queryIdentity"}, {"userId", aliceId}, {"deviceId", "ALICEDEV"}})
            .value("deviceCrossSigned")
            .toBool());

    const auto ours = std::make_shared<KeyVerification>(encryption(), aliceId, "ALICE2");
    await(ours->start());
    encryption().keyVerificationManager().addRequest(ours);
    ASSERT_EQ(ours->state, KeyVerificationState::waitingAccept);
    const QString flowId = *ours->transactionId;
    peerUntil(flowId, [](const QJsonObject &s) { return s.value("found").toBool(); });
    peer->call({{"cmd", "verifyAccept"}, {"userId", aliceId}, {"flowId", flowId}});
    compareAndConfirm(ours, flowId);

    // The signature may reach the peer's view later than the done state, so the query is repeated
    // until it shows.
    QJsonObject after;
    EXPECT_TRUE(processEventsUntil(
        [&] {
            after =
                peer->call({{"cmd", "queryIdentity"}, {"userId", aliceId}, {"deviceId", "ALICE2"}});
            return after.value("deviceCrossSigned").toBool();
        },
        30000));
}

// With the same user on both sides, the device ids decide. "ALICE2" and "ALICEDEV" first differ at
// the sixth character, where "2" sorts before "D".
TEST_F(KeyVerificationInteropTest, BothStartAtOnceAndTheLowerDeviceKeepsItsStart) {
    std::shared_ptr<KeyVerification> ours;
    const auto subscription = client->onKeyVerificationRequest.listen(
        client.get(), [&](const std::shared_ptr<KeyVerification> &request) { ours = request; });
    const QString flowId =
        peer->call({{"cmd", "verifyRequest"}, {"userId", aliceId}, {"deviceId", "ALICEDEV"}})
            .value("flowId")
            .toString();
    ASSERT_TRUE(processEventsUntil([&] { return ours != nullptr; }, 30000));
    await(ours->acceptVerification());
    peerUntil(flowId, [](const QJsonObject &s) { return s.value("phase").toInt() >= 2; });
    // Each sends its start before it saw the other's.
    await(ours->continueVerification());
    ASSERT_TRUE(ours->method);
    // There is no peer sync between our start and this call, so the two starts cross.
    peer->call({{"cmd", "verifyStartSas"}, {"userId", aliceId}, {"flowId", flowId}});
    // "ALICE2" sorts before "ALICEDEV": the peer's start is kept on both sides.
    compareAndConfirm(ours, flowId);
    // We did send a start, so false here shows that it gave way to the peer's.
    EXPECT_FALSE(ours->startedVerification);
}

} // namespace
} // namespace zv
