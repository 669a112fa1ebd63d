/*
 * Checks the link between an encryption identity becoming ready and the offer to save its recovery
 * key. The fixture stores the encoded key, joins a coordinator and a prompt through
 * promptWhenIdentityReady, and the test then sets the chain going with ensureCryptoIdentity. It
 * runs once for an owner, who must get the dialog, and once for somebody else, whose check must
 * end with no dialog title recorded.
 */
#include "app/alert_dialog.h"
#include "app/run_with_loading_dialog.h"
#include "app/save_recovery_key_prompt.h"
#include "company/crypto_identity/crypto_identity_coordinator.h"
#include "encryption/identity_fixture.h"
#include "encryption/secret_storage_keys.h"
#include "services/l10n.h"
#include "support/held_dialog_host.h"
#include "support/language_scope.h"

#include <QPointer>

#include <gtest/gtest.h>

namespace zv {
namespace {

using testing::await;
using testing::processEventsUntil;

// The identity the app unlocks with the recovery key it stored leads to the owner's offer
// to write the key down.
class SaveRecoveryKeyOnReadyTest : public testing::IdentityFixture,
                                   public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        IdentityFixture::SetUp();
        setUpIdentity(true);
        homeserver.setAccountData(aliceId, QStringLiteral("com.zavivari.escrow_retired"),
                                  {{"retired_at", "2026-12-01T00:00:00.000Z"}, {"key_id", "K"}});
        // The key must be in the store before the test ensures the identity, which is unlocked
        // with it.
        await(credentials->write(recoveryKeyStorageKey(aliceId), encodeRecoveryKey(ssssKey)));
        coordinator = std::make_unique<CryptoIdentityCoordinator>(credentials, nullptr);
        SaveRecoveryKeyPrompt::Environment env;
        env.credentials = credentials.get();
        const bool owner = GetParam();
        env.isOwner = [owner](Client &) -> QCoro::Task<bool> { co_return owner; };
        env.rememberedRecoveryKey = [this](Client &c) {
            return coordinator->rememberedRecoveryKey(c);
        };
        prompt = std::make_unique<SaveRecoveryKeyPrompt>(std::move(env));
        // The empty deleter only lends out the client, which the base fixture owns.
        shownClient = std::shared_ptr<Client>(client.get(), [](Client *) {});
        promptWhenIdentityReady(
            *prompt, *coordinator, dialogs, [this] { return shownClient; }, &context);
    }

    void TearDown() override {
        // An open dialog keeps the prompt's coroutine suspended, so it is cancelled and left to
        // finish before the prompt is destroyed.
        if (dialogs.open) {
            dialogs.open->cancel();
            processEventsUntil([&] { return !prompt->busy(); });
        }
        // The prompt goes first because its callback calls the coordinator.
        prompt.reset();
        coordinator.reset();
        shownClient.reset();
        IdentityFixture::TearDown();
    }

    QObject context;
    testing::HeldDialogHost dialogs;
    std::unique_ptr<CryptoIdentityCoordinator> coordinator;
    std::unique_ptr<SaveRecoveryKeyPrompt> prompt;
    std::shared_ptr<Client> shownClient;
};

TEST_P(SaveRecoveryKeyOnReadyTest, TheOwnerIsOfferedTheKeyOnceTheIdentityIsReady) {
    const testing::LanguageScope english(Language::english);
    const bool owner = GetParam();
    await(coordinator->ensureCryptoIdentity(*client));
    // Without a ready identity, the missing dialog in the non-owner's run would prove nothing.
    ASSERT_EQ(coordinator->stateOf(cryptoAccountKey(*client)), CryptoIdentityState::ready);
    if (owner) {
        ASSERT_TRUE(processEventsUntil([&] { return dialogs.open != nullptr; }));
        EXPECT_EQ(dialogs.titles, QStringList{"Save your recovery key"});
    } else {
        ASSERT_TRUE(processEventsUntil([&] { return !prompt->busy(); }));
        EXPECT_TRUE(dialogs.titles.isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(OwnerOrNot, SaveRecoveryKeyOnReadyTest, ::testing::Values(true, false));

} // namespace
} // namespace zv
