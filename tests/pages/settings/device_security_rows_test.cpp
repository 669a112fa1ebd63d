#include "company/crypto_identity/key_escrow_service.h"
#include "encryption/identity_fixture.h"
#include "pages/settings/privacy_security_controller.h"
#include "pages/settings/settings_home_controller.h"
#include "support/crypto_identity_job.h"
#include "support/fake_company_server.h"
#include "support/language_scope.h"
#include "support/open_dialog_host.h"
#include "support/signal_recorder.h"

#include <gtest/gtest.h>

namespace zv {
namespace {

using testing::processEventsUntil;

// The device security rows of the privacy and security page over a real encrypted account.
class DeviceSecurityRowsTest : public testing::IdentityFixture {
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
            *coordinator, credentials,
            [this](Client &) -> QCoro::Task<bool> { co_return isOwner; });
        page =
            std::make_unique<PrivacySecurityController>(nullptr, &dialogs, [](const QString &) {});
        // Not owned: the fixture keeps the client.
        page->setActiveClient(std::shared_ptr<Client>(std::shared_ptr<Client>(), client.get()));
    }

    void TearDown() override {
        page.reset();
        services.reset();
        coordinator.reset();
        IdentityFixture::TearDown();
    }

    void attachRows() {
        DeviceSecurityEnvironment environment;
        environment.escrow = services.get();
        environment.verifyDevice = [this](Client &c) { verified.append(c.clientName()); };
        environment.showRecoveryKey = [this](std::shared_ptr<Client> c) {
            keysShown.append(c->clientName());
        };
        page->setDeviceSecurity(std::move(environment));
    }

    const testing::LanguageScope english{Language::english};
    testing::FakeCompanyServer company;
    testing::OpenDialogHost dialogs;
    bool isOwner = false;
    std::unique_ptr<CryptoIdentityCoordinator> coordinator;
    std::unique_ptr<KeyEscrowServices> services;
    std::unique_ptr<PrivacySecurityController> page;
    QStringList verified;
    QStringList keysShown;
};

TEST_F(DeviceSecurityRowsTest, ALockedDeviceOffersVerificationAndOnlyTheOwnerTheRecoveryKey) {
    // Without the account's key escrow the section stays away.
    EXPECT_FALSE(page->deviceSecurityShown());
    EXPECT_FALSE(page->verifyDeviceShown());

    const auto changes = testing::recordSignal(page.get(), &PrivacySecurityController::changed);
    attachRows();
    EXPECT_TRUE(page->deviceSecurityShown());
    setUpIdentity(true);
    ASSERT_TRUE(testing::runCryptoIdentityJob(*coordinator, *client, *clock));
    ASSERT_EQ(coordinator->stateOf(cryptoAccountKey(*client)), CryptoIdentityState::locked);
    EXPECT_GE(changes->size(), 2) << "the rows follow the identity's state";
    EXPECT_TRUE(page->verifyDeviceShown());
    EXPECT_FALSE(page->recoveryKeyShown()) << "not the company's owner";
    page->verifyDevice();
    EXPECT_EQ(verified, QStringList{client->clientName()});
    page->showRecoveryKey();
    EXPECT_TRUE(keysShown.isEmpty());
}

TEST_F(DeviceSecurityRowsTest, TheCompanysOwnerGetsTheRecoveryKeyRow) {
    isOwner = true;
    attachRows();
    EXPECT_FALSE(page->recoveryKeyShown()) << "until the company server has said so";
    services->registerClient(*client, {});
    ASSERT_TRUE(processEventsUntil([&] { return page->recoveryKeyShown(); }));
    page->showRecoveryKey();
    EXPECT_EQ(keysShown, QStringList{client->clientName()});
}

// The settings home's "Verify this device" row follows the same state as the privacy page's:
// it is there while the device is not verified and goes once it is.
TEST_F(DeviceSecurityRowsTest, TheSettingsHomeOffersVerificationOnlyUntilTheDeviceIsVerified) {
    attachRows();
    QStringList visited;
    SettingsHomeEnvironment environment;
    environment.go = [&visited](const QString &location) { visited.append(location); };
    environment.dialogs = &dialogs;
    environment.clock = clock;
    environment.escrow = services.get();
    auto home = std::make_unique<SettingsHomeController>(std::move(environment));
    home->setActiveClient(std::shared_ptr<Client>(std::shared_ptr<Client>(), client.get()));
    ASSERT_TRUE(processEventsUntil([&] { return !home->loading(); }));

    const QList<SettingsEntry> entries = home->encryptionEntries();
    ASSERT_EQ(entries.size(), 1) << "not verified yet";
    EXPECT_EQ(entries.first().title, QStringLiteral("Verify this device"));
    int asked = 0;
    QObject::connect(home.get(), &SettingsHomeController::verifyDeviceRequested,
                     [&asked] { ++asked; });
    home->activate(entries.first().key);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(visited.isEmpty());

    const auto changes = testing::recordSignal(home.get(), &SettingsHomeController::changed);
    company.allowIdentityReset(aliceId, QStringLiteral("pw"));
    ASSERT_TRUE(testing::runCryptoIdentityJob(*coordinator, *client, *clock));
    ASSERT_EQ(coordinator->stateOf(cryptoAccountKey(*client)), CryptoIdentityState::ready);
    EXPECT_FALSE(changes->isEmpty()) << "the page is drawn again";
    EXPECT_TRUE(home->encryptionEntries().isEmpty());
    EXPECT_FALSE(page->verifyDeviceShown());
    home->activate(entries.first().key);
    EXPECT_EQ(asked, 1) << "nothing to verify any more";
    home.reset();
}

} // namespace
} // namespace zv
