#include "api/network_http_client.h"
#include "pages/settings/telegram_login_controller.h"
#include "support/coro.h"
#include "support/fake_telegram_bridge.h"
#include "support/language_scope.h"

#include <QJsonArray>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace zv {
namespace {

using testing::FakeTelegramBridge;
using testing::processEventsUntil;
using testing::RecordedRequest;
using testing::ScriptedResponse;

class TelegramLoginControllerTest : public ::testing::Test {
protected:
    std::unique_ptr<TelegramLoginController>
    open(std::optional<TelegramBridgeLogin> reconnect = {}) {
        const CompanyHostRule rule{
            CompanyHostRule::builtIn().hosts, true, {QStringLiteral("127.0.0.1")}};
        auto api = std::make_unique<TelegramBridgeApi>(
            QStringLiteral("tok"), bridge.baseUrl().toString(), QStringLiteral("@alice:localhost"),
            std::make_shared<NetworkHttpClient>(), Clock::system(), rule);
        return std::make_unique<TelegramLoginController>(std::move(api), std::move(reconnect));
    }
    int stepRequests() { return bridge.requestCount(QStringLiteral("login/step")); }

    const testing::LanguageScope english{Language::english};
    FakeTelegramBridge bridge;
};

TEST_F(TelegramLoginControllerTest, QrFlowWaitsByItselfTakesNewCodesAndClosesLinked) {
    auto dialog = open();
    QSignalSpy finished(dialog.get(), &TelegramLoginController::finished);
    dialog->startFlow(QStringLiteral("qr"));
    ASSERT_TRUE(processEventsUntil([&] { return bridge.heldQrWaits() == 1; }));
    EXPECT_EQ(dialog->title(), "Log in by QR code");
    const QString first = dialog->qrData();
    EXPECT_FALSE(first.isEmpty());
    EXPECT_TRUE(dialog->message().isEmpty());
    EXPECT_FALSE(dialog->showProgress());

    bridge.renewQrCode();
    ASSERT_TRUE(
        processEventsUntil([&] { return bridge.heldQrWaits() == 1 && dialog->qrData() != first; }));
    EXPECT_FALSE(dialog->qrData().isEmpty());

    bridge.scanQrCode();
    ASSERT_TRUE(processEventsUntil([&] { return finished.size() == 1; }));
    EXPECT_TRUE(finished[0][0].toBool());
    EXPECT_TRUE(dialog->closed());
    EXPECT_EQ(bridge.logins(QStringLiteral("@alice:localhost")).size(), 1);
}

// The bridge writes its instructions in English; the QR step's are the app's own, in the
// app's language.
TEST_F(TelegramLoginControllerTest, TheQrInstructionsFollowTheAppsLanguage) {
    auto dialog = open();
    dialog->startFlow(QStringLiteral("qr"));
    ASSERT_TRUE(processEventsUntil([&] { return bridge.heldQrWaits() == 1; }));
    ASSERT_FALSE(dialog->qrData().isEmpty());
    const struct {
        Language language;
        QString instructions;
    } cases[] = {
        {Language::english, QStringLiteral("Scan the code with Telegram")},
        {Language::thai, QStringLiteral("สแกนโค้ดด้วย Telegram")},
    };
    for (const auto &c : cases) {
        const testing::LanguageScope language(c.language);
        EXPECT_EQ(dialog->instructions(), c.instructions);
    }
    dialog->cancel();
    ASSERT_TRUE(processEventsUntil([&] { return dialog->closed(); }));
}

TEST_F(TelegramLoginControllerTest, PhoneFlowPrefillsMasksAndSendsOneStepForTwoPresses) {
    TelegramBridgeLogin known;
    known.id = QStringLiteral("tg9");
    known.phone = QStringLiteral("66812345678");
    auto dialog = open(known);
    dialog->startFlow(QStringLiteral("phone"));
    ASSERT_TRUE(processEventsUntil([&] { return dialog->showNext() && !dialog->busy(); }));
    EXPECT_EQ(dialog->title(), "Log in by phone number");
    ASSERT_EQ(dialog->fields().size(), 1);
    QVariantMap field = dialog->fields()[0].toMap();
    EXPECT_EQ(field.value("value").toString(), "66812345678");
    EXPECT_EQ(field.value("keyboard").toString(), "phone");
    EXPECT_EQ(field.value("label").toString(), "Phone number");
    EXPECT_EQ(field.value("key").toString(), "telegram_field_phone_number");

    dialog->submit();
    dialog->submit();
    ASSERT_TRUE(processEventsUntil([&] { return !dialog->busy(); }));
    EXPECT_EQ(stepRequests(), 1);
    EXPECT_EQ(bridge.requests(QStringLiteral("login/step")).last().json(),
              (QJsonObject{{QStringLiteral("phone_number"), QStringLiteral("66812345678")}}));
    field = dialog->fields()[0].toMap();
    EXPECT_EQ(field.value("keyboard").toString(), "digits");

    dialog->setFieldValue(QStringLiteral("code"), QString::fromLatin1(bridge.loginCode));
    dialog->submit();
    ASSERT_TRUE(processEventsUntil([&] { return !dialog->busy(); }));
    field = dialog->fields()[0].toMap();
    EXPECT_TRUE(field.value("password").toBool());
    EXPECT_EQ(field.value("label").toString(), "Password");

    // A wrong password is the bridge's text; the user corrects it without "Try again".
    dialog->setFieldValue(QStringLiteral("password"), QStringLiteral("wrong"));
    dialog->submit();
    ASSERT_TRUE(processEventsUntil([&] { return !dialog->busy(); }));
    EXPECT_EQ(dialog->message(), "Wrong password");
    EXPECT_FALSE(dialog->showTryAgain());
}

TEST_F(TelegramLoginControllerTest, SwitchingFlowDuringAWaitDropsTheLateAnswer) {
    auto dialog = open();
    QSignalSpy finished(dialog.get(), &TelegramLoginController::finished);
    dialog->startFlow(QStringLiteral("qr"));
    ASSERT_TRUE(processEventsUntil([&] { return bridge.heldQrWaits() == 1; }));
    dialog->switchFlow();
    ASSERT_TRUE(processEventsUntil([&] { return dialog->showNext(); }));
    bridge.scanQrCode();
    QCoreApplication::processEvents();
    ASSERT_TRUE(processEventsUntil(
        [&] { return bridge.requestCount(QStringLiteral("login/start")) == 2; }));
    EXPECT_EQ(finished.size(), 0);
    EXPECT_EQ(dialog->flow(), "phone");
    EXPECT_TRUE(dialog->message().isEmpty());
    EXPECT_TRUE(bridge.logins(QStringLiteral("@alice:localhost")).isEmpty());
}

TEST_F(TelegramLoginControllerTest, EmptyQrCodeIsAConnectionProblemWithTryAgain) {
    bridge.server().enqueue("POST", bridge.path(QStringLiteral("login/start/qr")),
                            ScriptedResponse::json(QJsonObject{
                                {QStringLiteral("type"), QStringLiteral("display_and_wait")},
                                {QStringLiteral("step_id"), QStringLiteral("qr")},
                                {QStringLiteral("login_id"), QStringLiteral("p1")},
                                {QStringLiteral("display_and_wait"),
                                 QJsonObject{{QStringLiteral("type"), QStringLiteral("qr")},
                                             {QStringLiteral("data"), QString()}}}}));
    auto dialog = open();
    dialog->startFlow(QStringLiteral("qr"));
    ASSERT_TRUE(processEventsUntil([&] { return !dialog->busy(); }));
    EXPECT_EQ(dialog->message(), "Connection problem");
    EXPECT_TRUE(dialog->showTryAgain());
    EXPECT_TRUE(dialog->qrData().isEmpty());
    EXPECT_EQ(stepRequests(), 0);

    // Try again starts the flow anew, which now shows a code.
    dialog->tryAgain();
    ASSERT_TRUE(processEventsUntil([&] { return bridge.heldQrWaits() == 1; }));
    EXPECT_FALSE(dialog->qrData().isEmpty());
    dialog->cancel();
}

TEST_F(TelegramLoginControllerTest, UnavailableBridgeIsWordedAsSuch) {
    bridge.server().enqueue("POST", bridge.path(QStringLiteral("login/start/qr")),
                            ScriptedResponse::empty(502));
    auto dialog = open();
    dialog->startFlow(QStringLiteral("qr"));
    ASSERT_TRUE(processEventsUntil([&] { return !dialog->busy(); }));
    EXPECT_EQ(dialog->message(), "Telegram connection unavailable");
    EXPECT_TRUE(dialog->showTryAgain());
}

} // namespace
} // namespace zv
