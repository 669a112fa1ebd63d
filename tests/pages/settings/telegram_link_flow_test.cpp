#include "api/network_http_client.h"
#include "company/telegram/telegram_bridge_status.h"
#include "pages/settings/telegram_link_flow.h"
#include "pages/settings/telegram_login_controller.h"
#include "support/fake_telegram_bridge.h"
#include "support/language_scope.h"
#include "support/signed_in_client_fixture.h"

#include <QPointer>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace zv {
namespace {

using testing::FakeTelegramBridge;
using testing::LanguageScope;

std::unique_ptr<TelegramBridgeApi> loopbackApi(Client &client, const QString &url) {
    const CompanyHostRule rule{
        CompanyHostRule::builtIn().hosts, true, {QStringLiteral("127.0.0.1")}};
    return std::make_unique<TelegramBridgeApi>(
        client.bearerToken.value_or(QString()), url, client.userID().value_or(QString()),
        std::make_shared<NetworkHttpClient>(), client.sharedClock(), rule);
}

// Linking from the settings and the new-chat page, over the fake bridge.
class TelegramLinkFlowTest : public testing::SignedInClientFixture {
protected:
    void SetUp() override {
        TelegramBridgeStatus::clearCache();
        SignedInClientFixture::SetUp();
        TelegramLinkEnvironment environment;
        environment.bridgeUrl = [this] { return bridgeUrl; };
        environment.makeApi = loopbackApi;
        environment.show = [this](TelegramLoginController *sheet) { shown.append(sheet); };
        environment.showMessage = [this](const QString &text, int durationMs) {
            messages.append(text + QLatin1Char('/') + QString::number(durationMs));
        };
        environment.monitor = [this](Client &account) {
            const QString url = bridgeUrl;
            Client *target = &account;
            return &TelegramBridgeMonitor::of(account,
                                              [target, url] { return loopbackApi(*target, url); });
        };
        flow = std::make_unique<TelegramLinkFlow>(std::move(environment));
    }
    void TearDown() override {
        flow.reset();
        SignedInClientFixture::TearDown();
        TelegramBridgeStatus::clearCache();
    }
    TelegramBridgeMonitor &monitor() { return *TelegramBridgeMonitor::find(*client); }

    const LanguageScope english{Language::english};
    FakeTelegramBridge bridge;
    QString bridgeUrl = bridge.baseUrl().toString();
    QList<QPointer<TelegramLoginController>> shown;
    QStringList messages;
    std::unique_ptr<TelegramLinkFlow> flow;
};

TEST_F(TelegramLinkFlowTest, ALinkMarksTheNewAccountLoadingRunsTheFollowUpAndSaysSo) {
    int followUps = 0;
    TelegramLoginController *sheet = flow->open(*client, std::nullopt, [&] { ++followUps; });
    ASSERT_NE(sheet, nullptr);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown.first(), sheet);
    EXPECT_EQ(sheet->flow(), QStringLiteral("qr"));
    EXPECT_EQ(flow->open(*client, std::nullopt), nullptr) << "one sheet at a time";
    EXPECT_EQ(shown.size(), 1);

    QSignalSpy finished(flow.get(), &TelegramLinkFlow::finished);
    ASSERT_TRUE(testing::processEventsUntil([&] { return bridge.heldQrWaits() == 1; }));
    bridge.scanQrCode();
    ASSERT_TRUE(testing::processEventsUntil([&] { return finished.size() == 1; }));
    EXPECT_TRUE(finished.first().first().toBool());
    EXPECT_EQ(followUps, 1);
    EXPECT_EQ(messages, QStringList{QStringLiteral("Syncing your chats/4000")});
    EXPECT_TRUE(monitor().hasPendingLogin(QStringLiteral("!any:localhost")))
        << "a new account's mark counts for every space";
    ASSERT_TRUE(testing::processEventsUntil([&] { return shown.first().isNull(); }))
        << "the sheet's controller and its bridge client end with it";
    EXPECT_FALSE(flow->isOpen());
    EXPECT_EQ(bridge.logins(ownUserId()).size(), 1);
}

TEST_F(TelegramLinkFlowTest, LinkingAnAccountAgainMarksOnlyItsSpace) {
    TelegramBridgeLogin existing;
    existing.id = QStringLiteral("tg1");
    existing.spaceRoom = QStringLiteral("!space:localhost");
    ASSERT_NE(flow->open(*client, existing), nullptr);
    QSignalSpy finished(flow.get(), &TelegramLinkFlow::finished);
    ASSERT_TRUE(testing::processEventsUntil([&] { return bridge.heldQrWaits() == 1; }));
    bridge.scanQrCode();
    ASSERT_TRUE(testing::processEventsUntil([&] { return finished.size() == 1; }));
    EXPECT_TRUE(monitor().hasPendingLogin(QStringLiteral("!space:localhost")));
    EXPECT_FALSE(monitor().hasPendingLogin(QStringLiteral("!other:localhost")));
    clock->advance(TelegramBridgeMonitor::pendingMark);
    ASSERT_TRUE(testing::processEventsUntil(
        [&] { return !monitor().hasPendingLogin(QStringLiteral("!space:localhost")); }));
}

TEST_F(TelegramLinkFlowTest, LeavingTheSheetLinksNothingAndSaysNothing) {
    int followUps = 0;
    TelegramLoginController *sheet = flow->open(*client, std::nullopt, [&] { ++followUps; });
    ASSERT_NE(sheet, nullptr);
    QSignalSpy finished(flow.get(), &TelegramLinkFlow::finished);
    ASSERT_TRUE(testing::processEventsUntil([&] { return bridge.heldQrWaits() == 1; }));
    sheet->cancel();
    ASSERT_TRUE(testing::processEventsUntil([&] { return finished.size() == 1; }));
    EXPECT_FALSE(finished.first().first().toBool());
    EXPECT_EQ(followUps, 0);
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(TelegramBridgeMonitor::find(*client), nullptr) << "no monitor was needed";
    EXPECT_FALSE(flow->isOpen());
    // The held wait of the left sheet is answered, so no request stays open.
    bridge.scanQrCode();
    ASSERT_TRUE(testing::processEventsUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return shown.first().isNull();
    })) << "the sheet's controller goes";
}

TEST_F(TelegramLinkFlowTest, WithoutABridgeNothingOpens) {
    bridgeUrl.clear();
    EXPECT_EQ(flow->open(*client, std::nullopt), nullptr);
    EXPECT_TRUE(shown.isEmpty());
}

} // namespace
} // namespace zv
