/*
 * Covers the offer to save the recovery key: who is asked, how the answer is remembered for a key,
 * and the dialogs that lead to copying it. The environment's callbacks read and count in the
 * fixture's members, so a test changes owner, keyId or recoveryKey and starts the prompt again.
 * The host holds each dialog open, so a test keeps the running task, waits for a dialog by its
 * number, answers it and then awaits the task.
 */
#include "app/save_recovery_key_prompt.h"
#include "app/secure_values.h"
#include "client/in_memory_credential_store.h"
#include "services/l10n.h"
#include "support/held_dialog_host.h"
#include "support/language_scope.h"
#include "support/signed_in_client_fixture.h"

#include <QPointer>

#include <gtest/gtest.h>

namespace zv::testing {
namespace {

class SaveRecoveryKeyPromptTest : public SignedInClientFixture {
protected:
    void SetUp() override {
        SignedInClientFixture::SetUp();
        SaveRecoveryKeyPrompt::Environment env;
        env.credentials = &credentials;
        // The callbacks read the members when called, so a value changed after SetUp counts from
        // the next check on.
        env.defaultKeyId = [this](Client &) { return keyId; };
        env.isOwner = [this](Client &) -> QCoro::Task<bool> {
            ++ownerChecks;
            co_return owner;
        };
        env.rememberedRecoveryKey = [this](Client &) -> QCoro::Task<std::optional<QString>> {
            co_return recoveryKey;
        };
        env.showRecoveryKeySheet = [this](Client &) { ++sheets; };
        env.copyToClipboard = [this](const QString &text) { clipboard = text; };
        env.showMessage = [](const QString &, std::chrono::milliseconds) {};
        // Kept so that a test can build a second prompt with the same callbacks but without the
        // first one's memory.
        environmentTemplate = env;
        prompt = std::make_unique<SaveRecoveryKeyPrompt>(env);
    }

    void TearDown() override {
        // Nothing may stay suspended on a dialog past the test.
        while (host.open) {
            // Answering one dialog may let the flow open another, so this repeats until none is
            // open.
            host.open->dismiss();
            processEventsUntil([&] { return !prompt->busy(); });
        }
        SignedInClientFixture::TearDown();
    }

    // Runs the prompt up to its first open dialog, or to its end when it shows none.
    QCoro::Task<void> start() { return prompt->maybePrompt(host, sharedClient()); }

    std::shared_ptr<Client> sharedClient() {
        return std::shared_ptr<Client>(client.get(), [](Client *) {});
    }

    bool waitForDialog(int count) {
        // The host counts dialogs over the whole test and not for one run, so the first dialog of
        // a second run is number 2. The open check is needed too, as the count stays after a
        // dialog closes.
        return processEventsUntil([&] { return host.shown >= count && host.open; });
    }

    void runToEnd(QCoro::Task<void> task) { await(std::move(task)); }

    // Holds the id of the key the question was answered for, and is empty while there is no
    // answer.
    std::optional<QString> marker() {
        return await(readSecureValue(credentials, SaveRecoveryKeyPrompt::markerEntry(*client)));
    }

    InMemoryCredentialStore credentials;
    HeldDialogHost host;
    SaveRecoveryKeyPrompt::Environment environmentTemplate;
    std::unique_ptr<SaveRecoveryKeyPrompt> prompt;
    std::optional<QString> keyId = QStringLiteral("KEY1");
    std::optional<QString> recoveryKey = QStringLiteral("EsTc 1234 5678");
    bool owner = true;
    int ownerChecks = 0;
    int sheets = 0;
    QString clipboard;
};

// Three accounts in turn get no question: one that isn't the owner's, one with no remembered
// recovery key, and one without a key id as well. No marker is written, so each could still be
// asked later.
TEST_F(SaveRecoveryKeyPromptTest, ANonOwnerOrAnAccountWithoutAKeyIsNeverAsked) {
    owner = false;
    runToEnd(start());
    EXPECT_EQ(host.shown, 0);
    owner = true;
    recoveryKey.reset();
    runToEnd(start());
    keyId.reset();
    runToEnd(start());
    EXPECT_EQ(host.shown, 0);
    EXPECT_FALSE(marker());
}

TEST_F(SaveRecoveryKeyPromptTest, NotNowIsRememberedForTheKeyAndANewKeyAsksAgainOnce) {
    LanguageScope english(Language::english);
    QCoro::Task<void> run = start();
    ASSERT_TRUE(waitForDialog(1));
    EXPECT_EQ(host.open->title(), "Save your recovery key");
    EXPECT_EQ(host.open->cancelLabel(), "Not now");
    EXPECT_EQ(host.open->okLabel(), "Show recovery key");
    host.open->cancel();
    runToEnd(std::move(run));
    EXPECT_EQ(marker(), "KEY1");

    // The same prompt object has the answer already, so no second dialog opens.
    runToEnd(start());
    // Another page (fresh memory) reads the credential store.
    prompt = std::make_unique<SaveRecoveryKeyPrompt>(environmentTemplate);
    runToEnd(start());
    EXPECT_EQ(host.shown, 1);

    // The stored marker is KEY1 and no longer matches, so the question comes back once. Its answer
    // replaces the marker with KEY2.
    keyId = QStringLiteral("KEY2");
    QCoro::Task<void> again = start();
    ASSERT_TRUE(waitForDialog(2));
    host.open->cancel();
    runToEnd(std::move(again));
    runToEnd(start());
    EXPECT_EQ(host.shown, 2);
    EXPECT_EQ(marker(), "KEY2");
}

TEST_F(SaveRecoveryKeyPromptTest, APageClosedWhileTheQuestionIsUpAsksAgainLater) {
    QCoro::Task<void> run = start();
    ASSERT_TRUE(waitForDialog(1));
    // The page is gone before the dialog is dismissed, so the prompt finds it unmounted when it
    // resumes and doesn't take the dismissal for "Not now".
    host.mounted = false;
    host.open->dismiss();
    runToEnd(std::move(run));
    EXPECT_FALSE(marker());

    // This is still the same prompt object, so the second question shows that its memory holds no
    // answer either.
    host.mounted = true;
    QCoro::Task<void> again = start();
    ASSERT_TRUE(waitForDialog(2));
    host.open->cancel();
    runToEnd(std::move(again));
    EXPECT_EQ(marker(), "KEY1");
}

TEST_F(SaveRecoveryKeyPromptTest, TwoFramesWhileTheQuestionIsUpOpenOneDialog) {
    QCoro::Task<void> run = start();
    ASSERT_TRUE(waitForDialog(1));
    EXPECT_TRUE(prompt->busy());
    // The second start has to return while the first dialog is still held open; if it waited for
    // that dialog, this await could not finish.
    runToEnd(start());
    EXPECT_EQ(host.shown, 1);
    host.open->cancel();
    runToEnd(std::move(run));
    EXPECT_FALSE(prompt->busy());
}

// Three dialogs follow one another: the offer, a warning about people watching the screen, and the
// key itself. Accepting the last one copies the key.
TEST_F(SaveRecoveryKeyPromptTest, ShowingTheKeyAsksFirstThenOffersCopy) {
    LanguageScope thai(Language::thai);
    QCoro::Task<void> run = start();
    ASSERT_TRUE(waitForDialog(1));
    host.open->accept();
    ASSERT_TRUE(waitForDialog(2));
    EXPECT_EQ(host.open->title(), "คีย์กู้คืน");
    EXPECT_EQ(host.open->message(), "คีย์นี้ใช้ปลดล็อกข้อความของคุณ "
                                    "เปิดดูเมื่อไม่มีคนอื่นมองหน้าจอเท่านั้น");
    host.open->accept();
    ASSERT_TRUE(waitForDialog(3));
    EXPECT_EQ(host.open->monospaceText(), *recoveryKey);
    EXPECT_EQ(host.open->okLabel(), "คัดลอก");
    EXPECT_EQ(host.open->cancelLabel(), "ปิด");
    host.open->accept();
    runToEnd(std::move(run));
    EXPECT_EQ(clipboard, *recoveryKey);
    // The owner was asked again before the key was shown.
    EXPECT_EQ(ownerChecks, 2);
}

TEST_F(SaveRecoveryKeyPromptTest, WithoutAKeyTheFlowOffersToVerifyThisDevice) {
    LanguageScope english(Language::english);
    recoveryKey.reset();
    // The flow is started directly, because maybePrompt asks nothing when no key is remembered.
    // Its second dialog offers verification where the key would be, and accepting it opens the
    // sheet and leaves the clipboard empty.
    QCoro::Task<void> run = prompt->showFlow(host, sharedClient());
    ASSERT_TRUE(waitForDialog(1));
    host.open->accept();
    ASSERT_TRUE(waitForDialog(2));
    EXPECT_EQ(host.open->okLabel(), "Verify this device");
    EXPECT_TRUE(host.open->monospaceText().isEmpty());
    host.open->accept();
    runToEnd(std::move(run));
    EXPECT_EQ(sheets, 1);
    EXPECT_TRUE(clipboard.isEmpty());
}

} // namespace
} // namespace zv::testing
