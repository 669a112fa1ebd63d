#include "app/key_restore_banner_state.h"
#include "app/locked_history_banner.h"
#include "app/verify_device_page_state.h"
#include "company/crypto_identity/key_escrow_service.h"
#include "encryption/escrow_records.h"
#include "encryption/identity_fixture.h"
#include "encryption/secret_storage_keys.h"
#include "support/crypto_identity_job.h"
#include "support/fake_company_server.h"
#include "support/language_scope.h"

#include <gtest/gtest.h>

namespace zv {
namespace {

using testing::await;
using testing::processEventsUntil;

class LockedHistoryBannerTest : public testing::IdentityFixture {
protected:
    void SetUp() override {
        importantStateEvents.insert(escrowType::companyKey);
        IdentityFixture::SetUp();
        company.setOpenIdVerifier(
            [this](const QString &token) { return homeserver.openIdUserId(token); });
        const QString base = company.baseUrl().toString();
        coordinator = std::make_unique<CryptoIdentityCoordinator>(
            credentials, [base](Client &c) { return makeEscrowClient(c, base); });
        services = std::make_unique<KeyEscrowServices>(
            *coordinator, credentials, [](Client &) -> QCoro::Task<bool> { co_return false; });
        LockedHistoryBanner::Environment environment;
        environment.activeClient = [this] {
            // Not owned: the fixture keeps the client.
            return std::shared_ptr<Client>(std::shared_ptr<Client>(), client.get());
        };
        environment.escrow = services.get();
        environment.clock = clock;
        environment.openVerifyDevicePage = [this](Client &c) { verified.append(c.clientName()); };
        banner = std::make_unique<LockedHistoryBanner>(std::move(environment));
    }

    void TearDown() override {
        banner.reset();
        services.reset();
        coordinator.reset();
        IdentityFixture::TearDown();
    }

    void runIdentityJob() {
        ASSERT_TRUE(testing::runCryptoIdentityJob(*coordinator, *client, *clock));
    }

    // A locked account whose escrow names the company key Bob published: the holder can be
    // asked once the account's escrow service runs.
    void askTheHolder() {
        setUpIdentity(true);
        runIdentityJob();
        ASSERT_EQ(coordinator->stateOf(cryptoAccountKey(*client)), CryptoIdentityState::locked);
        const QString roomId = homeserver.createRoom(bobId, {aliceId});
        homeserver.appendEvent(roomId, bobId, "m.room.canonical_alias",
                               {{"alias", "#announcements:localhost"}}, QString());
        homeserver.appendEvent(roomId, bobId, escrowType::companyKey,
                               {{"public_key", companyPair.publicKey}}, QString());
        ASSERT_TRUE(
            processEventsUntil([&] { return companyKeyPublication(*client).has_value(); }, 30000));
        setAccountData(escrowType::keyEscrow, testing::escrowFor(companyPair.publicKey, aliceId,
                                                                 "K", encodeRecoveryKey(ssssKey)));
    }

    const testing::LanguageScope english{Language::english};
    testing::FakeCompanyServer company;
    std::unique_ptr<CryptoIdentityCoordinator> coordinator;
    std::unique_ptr<KeyEscrowServices> services;
    std::unique_ptr<LockedHistoryBanner> banner;
    QStringList verified;
    const PkKeyPair companyPair = generatePkKeyPair();
};

TEST_F(LockedHistoryBannerTest, ShowsNothingWhileCheckingAndAsksForAnotherTryWhenRetrying) {
    EXPECT_FALSE(banner->shown());
    EXPECT_FALSE(banner->escrowPanelShown());

    company.allowIdentityReset(aliceId, QString());
    runIdentityJob();
    ASSERT_EQ(coordinator->stateOf(cryptoAccountKey(*client)), CryptoIdentityState::retrying);
    EXPECT_TRUE(banner->shown());
    EXPECT_EQ(banner->message(), "Message key setup needs another try");
    {
        const testing::LanguageScope thai(Language::thai);
        banner->rebuild();
        EXPECT_EQ(banner->message(), "กำลังเชื่อมต่อคีย์ข้อความ ลองใหม่ได้");
    }
}

TEST_F(LockedHistoryBannerTest, ALockedDeviceIsToldAndNotNowHidesItForAnHour) {
    setUpIdentity(true);
    runIdentityJob();
    ASSERT_EQ(coordinator->stateOf(cryptoAccountKey(*client)), CryptoIdentityState::locked);
    ASSERT_TRUE(banner->shown());
    EXPECT_EQ(banner->message(), "Old messages on this device are locked");
    banner->verifyDevice();
    EXPECT_EQ(verified, QStringList{client->clientName()});

    banner->dismiss();
    EXPECT_FALSE(banner->shown());
    clock->advance(LockedHistoryBanner::dismissDuration - std::chrono::minutes(1));
    banner->rebuild();
    EXPECT_FALSE(banner->shown());
    clock->advance(std::chrono::minutes(1));
    ASSERT_TRUE(processEventsUntil([&] { return banner->shown(); }));
}

TEST_F(LockedHistoryBannerTest, TheEscrowPanelReplacesTheBannerWhileTheHolderIsAsked) {
    ASSERT_NO_FATAL_FAILURE(askTheHolder());
    banner->dismiss();
    services->of(*client);
    ASSERT_TRUE(processEventsUntil([&] { return banner->escrowPanelShown(); }));
    EXPECT_FALSE(banner->shown());
    EXPECT_EQ(banner->escrowText(), "Asking your company to unlock old messages on this device…");
    EXPECT_TRUE(banner->keyRestore()->shown());
}

// The verify-this-device page follows the same unlock while it is open.
TEST_F(LockedHistoryBannerTest, TheVerifyPageShowsTheEscrowWhileTheHolderIsAsked) {
    ASSERT_NO_FATAL_FAILURE(askTheHolder());
    VerifyDevicePageState::Environment environment;
    environment.client = client.get();
    environment.coordinator = coordinator.get();
    environment.escrow = services.get();
    VerifyDevicePageState page(std::move(environment));
    EXPECT_EQ(page.escrowText(), QString());
    services->of(*client);
    ASSERT_TRUE(processEventsUntil([&] { return !page.escrowText().isEmpty(); }));
    EXPECT_EQ(page.escrowText(), "Asking your company to unlock old messages on this device…");
    EXPECT_FALSE(page.verified());
    EXPECT_TRUE(page.keyRestore()->shown());
}

// The holder answers: the escrow restores the history by itself and the open page shows
// "Device verified".
TEST_F(LockedHistoryBannerTest, TheVerifyPageEndsVerifiedWhenTheEscrowRestoredTheHistory) {
    // The account's escrow was retired from the device that made the identity: the answer's
    // key opens it as it is.
    homeserver.setAccountData(aliceId, QStringLiteral("com.zavivari.escrow_retired"),
                              {{"retired_at", "2026-12-01T00:00:00.000Z"}, {"key_id", "K"}});
    ASSERT_NO_FATAL_FAILURE(askTheHolder());
    homeserver.createSession(bobId, "BOBDEV");
    VerifyDevicePageState::Environment environment;
    environment.client = client.get();
    environment.coordinator = coordinator.get();
    environment.escrow = services.get();
    VerifyDevicePageState page(std::move(environment));
    KeyEscrowService &escrow = services->of(*client);
    escrow.start();
    QJsonObject request;
    ASSERT_TRUE(processEventsUntil(
        [&] {
            for (const QJsonObject &event : homeserver.pendingToDevice(bobId, "BOBDEV")) {
                if (event.value("type").toString() == escrowType::unlockRequest) {
                    request = event.value("content").toObject();
                }
            }
            return !request.isEmpty();
        },
        60000));
    EXPECT_FALSE(page.verified());
    homeserver.sendToDevice(bobId, aliceId, "ALICEDEV", escrowType::unlockAnswer,
                            testing::holderAnswer(companyPair.privateKey, request, aliceId,
                                                  request.value("request_id").toString()));
    ASSERT_TRUE(processEventsUntil([&] { return page.verified(); }, 60000));
    EXPECT_EQ(escrow.unlockState(), EscrowUnlockState::restored);
    EXPECT_EQ(page.escrowText(), QString());
    EXPECT_FALSE(page.keyRestore()->shown());
    ASSERT_TRUE(processEventsUntil([&] { return !escrow.busy(); }, 60000));
}

// "Loading old messages…": while the holder can be asked for the account's recovery key, or
// its answer is awaited or applied; not before the account is known to be locked, not when
// the escrow cannot unlock it, not once the old messages are open.
TEST_F(LockedHistoryBannerTest, TheKeyRestoreRowShowsWhileTheEscrowUnlocksTheOldMessages) {
    // The account's escrow was retired from the device that made the identity: the answer's
    // key opens it as it is.
    homeserver.setAccountData(aliceId, QStringLiteral("com.zavivari.escrow_retired"),
                              {{"retired_at", "2026-12-01T00:00:00.000Z"}, {"key_id", "K"}});
    homeserver.createSession(bobId, "BOBDEV");
    KeyRestoreBannerState row(services.get());
    row.setClient(client.get());
    EXPECT_FALSE(row.shown()) << "checking, no escrow service yet";

    ASSERT_NO_FATAL_FAILURE(askTheHolder());
    KeyEscrowService &escrow = services->of(*client);
    EXPECT_EQ(escrow.unlockState(), EscrowUnlockState::idle);
    EXPECT_TRUE(row.shown()) << "locked, and the escrow names the published company key";

    // The escrow names a company key that is no longer the published one.
    setAccountData(escrowType::keyEscrow, testing::escrowFor(generatePkKeyPair().publicKey, aliceId,
                                                             "K", encodeRecoveryKey(ssssKey)));
    escrow.start();
    ASSERT_TRUE(processEventsUntil([&] { return !row.shown(); }));
    ASSERT_TRUE(processEventsUntil([&] { return !escrow.busy(); }, 60000));
    EXPECT_FALSE(escrow.needsUnlock());
    EXPECT_FALSE(row.shown()) << "locked, the escrow names an older company key";

    // What the row showed at every step of the service from here on.
    QList<std::pair<EscrowUnlockState, bool>> seen;
    QObject::connect(services.get(), &KeyEscrowServices::changed, &row, [&] {
        seen.append({escrow.unlockState(), row.shown()});
    });
    setAccountData(escrowType::keyEscrow, testing::escrowFor(companyPair.publicKey, aliceId, "K",
                                                             encodeRecoveryKey(ssssKey)));
    QJsonObject request;
    ASSERT_TRUE(processEventsUntil(
        [&] {
            for (const QJsonObject &event : homeserver.pendingToDevice(bobId, "BOBDEV")) {
                if (event.value("type").toString() == escrowType::unlockRequest) {
                    request = event.value("content").toObject();
                }
            }
            return !request.isEmpty();
        },
        60000));
    EXPECT_EQ(escrow.unlockState(), EscrowUnlockState::waiting);
    EXPECT_TRUE(row.shown()) << "waiting for the holder";

    homeserver.sendToDevice(bobId, aliceId, "ALICEDEV", escrowType::unlockAnswer,
                            testing::holderAnswer(companyPair.privateKey, request, aliceId,
                                                  request.value("request_id").toString()));
    ASSERT_TRUE(processEventsUntil(
        [&] { return escrow.unlockState() == EscrowUnlockState::restored; }, 60000));
    ASSERT_TRUE(processEventsUntil([&] { return !escrow.busy(); }, 60000));
    EXPECT_EQ(coordinator->stateOf(cryptoAccountKey(*client)), CryptoIdentityState::ready);
    EXPECT_FALSE(row.shown()) << "restored";
    EXPECT_TRUE(seen.contains(std::pair(EscrowUnlockState::restoring, true)));
    EXPECT_FALSE(seen.contains(std::pair(EscrowUnlockState::restored, true)));

    row.setClient(nullptr);
    EXPECT_FALSE(row.shown()) << "no account";
}

} // namespace
} // namespace zv
