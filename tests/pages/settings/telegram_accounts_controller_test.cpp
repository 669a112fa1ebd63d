#include "api/network_http_client.h"
#include "pages/settings/telegram_accounts_controller.h"
#include "support/fake_telegram_bridge.h"
#include "support/language_scope.h"
#include "support/open_dialog_host.h"
#include "support/signed_in_client_fixture.h"
#include "support/sync_fixture_builder.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace zv {
namespace {

using testing::FakeTelegramBridge;
using testing::LanguageScope;

// A bridge client that may reach the fake bridge on the loopback address.
std::unique_ptr<TelegramBridgeApi> loopbackBridgeApi(Client &client, const QString &url) {
    const CompanyHostRule rule{
        CompanyHostRule::builtIn().hosts, true, {QStringLiteral("127.0.0.1")}};
    return std::make_unique<TelegramBridgeApi>(
        client.bearerToken.value_or(QString()), url, client.userID().value_or(QString()),
        std::make_shared<NetworkHttpClient>(), client.sharedClock(), rule);
}

class TelegramAccountsControllerTest : public testing::SignedInClientFixture {
protected:
    void SetUp() override {
        TelegramBridgeStatus::clearCache();
        SignedInClientFixture::SetUp();
    }
    void TearDown() override {
        page.reset();
        TelegramBridgeStatus::clearCache();
        SignedInClientFixture::TearDown();
    }

    void openPage(const std::function<void(TelegramAccountsEnvironment &)> &adjust = {}) {
        TelegramAccountsEnvironment environment;
        environment.dialogs = &dialogs;
        environment.bridgeUrl = [this] { return bridge.baseUrl().toString(); };
        environment.makeApi = loopbackBridgeApi;
        environment.go = [this](const QString &location) { visited.append(location); };
        if (adjust) {
            adjust(environment);
        }
        page = std::make_unique<TelegramAccountsController>(std::move(environment));
        page->setActiveClient(std::shared_ptr<Client>(client.get(), [](Client *) {}));
        ASSERT_TRUE(testing::processEventsUntil(
            [&] { return bridge.requestCount(QStringLiteral("whoami")) > 0 && !page->loading(); }));
    }
    QVariantMap account(int index) const { return page->accounts().value(index).toMap(); }

    const LanguageScope english{Language::english};
    FakeTelegramBridge bridge;
    testing::OpenDialogHost dialogs;
    QStringList visited;
    std::unique_ptr<TelegramAccountsController> page;
};

TEST_F(TelegramAccountsControllerTest, CardsShowTheFoldedStateOfEachAccount) {
    FakeTelegramBridge::Login syncing =
        FakeTelegramBridge::Login::make(QStringLiteral("tg1"), QStringLiteral("CONNECTING"));
    syncing.phone = QStringLiteral("66812345678");
    syncing.username = QStringLiteral("somchai");
    bridge.addLogin(ownUserId(), syncing);
    bridge.addLogin(ownUserId(), FakeTelegramBridge::Login::make(QStringLiteral("tg2"),
                                                                 QStringLiteral("LOGGED_OUT")));
    openPage();
    EXPECT_EQ(page->title(), "Telegram accounts");
    ASSERT_EQ(page->accounts().size(), 2);
    EXPECT_EQ(account(0).value("status").toString(), "Syncing your chats");
    EXPECT_TRUE(account(0).value("dot").toBool());
    EXPECT_EQ(account(0).value("dotRole").toString(), "primary");
    EXPECT_FALSE(account(0).value("reconnect").toBool());
    EXPECT_EQ(account(0).value("phone").toString(), "+66 81 234 5678");
    EXPECT_EQ(account(0).value("username").toString(), "@somchai");
    EXPECT_EQ(account(1).value("status").toString(), "Not connected");
    EXPECT_FALSE(account(1).value("dot").toBool());
    EXPECT_TRUE(account(1).value("reconnect").toBool());
    EXPECT_TRUE(page->showLink());
    EXPECT_TRUE(page->errorText().isEmpty());
}

TEST_F(TelegramAccountsControllerTest, DisconnectLogsOutRefreshesAndSaysSo) {
    FakeTelegramBridge::Login login = FakeTelegramBridge::Login::make(QStringLiteral("tg1"));
    login.profileName = QStringLiteral("Somchai");
    bridge.addLogin(ownUserId(), login);
    openPage();
    QSignalSpy messages(page.get(), &TelegramAccountsController::messageShown);

    // Cancelled in the dialog: nothing is sent.
    page->disconnectAccount(QStringLiteral("tg1"));
    ASSERT_TRUE(testing::processEventsUntil([&] { return dialogs.current() != nullptr; }));
    EXPECT_EQ(dialogs.current()->title(), "Disconnect");
    dialogs.current()->cancel();
    QCoreApplication::processEvents();
    EXPECT_EQ(bridge.requestCount(QStringLiteral("logout")), 0);

    const int whoamisBefore = bridge.requestCount(QStringLiteral("whoami"));
    page->disconnectAccount(QStringLiteral("tg1"));
    ASSERT_TRUE(testing::processEventsUntil([&] { return dialogs.current() != nullptr; }));
    dialogs.current()->accept();
    ASSERT_TRUE(testing::processEventsUntil([&] { return messages.size() == 1; }));
    EXPECT_EQ(messages[0][0].toString(), "Somchai: Not connected");
    EXPECT_EQ(bridge.requests(QStringLiteral("logout")).size(), 1);
    EXPECT_EQ(bridge.requests(QStringLiteral("logout"))[0].path,
              bridge.path(QStringLiteral("logout/tg1")));
    EXPECT_EQ(bridge.requestCount(QStringLiteral("whoami")), whoamisBefore + 1);
    EXPECT_TRUE(page->accounts().isEmpty());
    EXPECT_TRUE(page->controlsEnabled());
}

TEST_F(TelegramAccountsControllerTest, RequestedAccountIsKeptUntilItsCardIsRevealed) {
    bridge.addLogin(ownUserId(), FakeTelegramBridge::Login::make(QStringLiteral("tg1")));
    openPage();
    page->setLocation(QStringLiteral("/rooms/settings/telegram?account=tg1"));
    EXPECT_EQ(page->requestedAccount(), "tg1");
    page->accountRevealed(QStringLiteral("other"));
    EXPECT_EQ(page->requestedAccount(), "tg1");
    page->accountRevealed(QStringLiteral("tg1"));
    EXPECT_TRUE(page->requestedAccount().isEmpty());
}

TEST_F(TelegramAccountsControllerTest, UnavailableBridgeShowsItsLineAndNoLinkButton) {
    bridge.server().setOutage(testing::ScriptedResponse::empty(502));
    openPage();
    EXPECT_EQ(page->errorText(), "Telegram connection unavailable");
    EXPECT_FALSE(page->errorDot());
    EXPECT_FALSE(page->showLink());
    EXPECT_EQ(page->title(), "Telegram");
}

} // namespace
} // namespace zv

namespace zv {
namespace {

TEST_F(TelegramAccountsControllerTest, LinkingAnAccountAgainMarksItsSpaceAndSaysSyncing) {
    bridge.addLogin(ownUserId(), FakeTelegramBridge::Login::make(
                                     QStringLiteral("tg1"), QStringLiteral("LOGGED_OUT"),
                                     QStringLiteral("!space:localhost")));
    TelegramBridgeMonitor *monitor = nullptr;
    openPage([&](TelegramAccountsEnvironment &environment) {
        environment.monitor = [&](Client &account) {
            const QString url = bridge.baseUrl().toString();
            Client *target = &account;
            monitor = &TelegramBridgeMonitor::of(
                account, [target, url] { return loopbackBridgeApi(*target, url); });
            return monitor;
        };
    });
    ASSERT_TRUE(account(0).value("reconnect").toBool());
    QSignalSpy dialogs(page.get(), &TelegramAccountsController::loginRequested);
    QSignalSpy messages(page.get(), &TelegramAccountsController::messageShown);
    const int whoamiBefore = bridge.requestCount(QStringLiteral("whoami"));
    page->relinkAccount(QStringLiteral("tg1"));
    ASSERT_EQ(dialogs.size(), 1);
    ASSERT_TRUE(testing::processEventsUntil([&] { return bridge.heldQrWaits() == 1; }));
    bridge.scanQrCode();
    ASSERT_TRUE(testing::processEventsUntil([&] { return messages.size() == 1; }));
    EXPECT_EQ(messages.first().first().toString(), "Syncing your chats");
    EXPECT_EQ(messages.first().at(1).toInt(), 4000);
    ASSERT_NE(monitor, nullptr);
    EXPECT_TRUE(monitor->hasPendingLogin(QStringLiteral("!space:localhost")));
    EXPECT_FALSE(monitor->hasPendingLogin(QStringLiteral("!other:localhost")));
    ASSERT_TRUE(testing::processEventsUntil([&] {
        return bridge.requestCount(QStringLiteral("whoami")) > whoamiBefore && !page->loading();
    })) << "the status is asked again at once";
}

TEST_F(TelegramAccountsControllerTest, TheAccountsTelegramChatsAreListedAndOpen) {
    testing::SyncFixtureBuilder sync(ownUserId());
    sync.joined(QStringLiteral("tg"))
        .create(QStringLiteral("@telegrambot:localhost"))
        .name(QStringLiteral("Telegram friend"))
        .message(QStringLiteral("@telegram_42:localhost"), QStringLiteral("privet"));
    sync.joined(QStringLiteral("plain"))
        .name(QStringLiteral("Plain group"))
        .message(QStringLiteral("@bob:localhost"), QStringLiteral("hi"));
    sync.applyTo(*client);
    openPage();
    ASSERT_EQ(page->chats().size(), 1);
    const QVariantMap chat = page->chats().first().toMap();
    EXPECT_EQ(chat.value("name").toString(), "Telegram friend");
    EXPECT_EQ(chat.value("roomId").toString(), sync.roomIdFor(QStringLiteral("tg")));
    page->openChat(chat.value("roomId").toString());
    EXPECT_EQ(visited.last(), QStringLiteral("/rooms/") + sync.roomIdFor(QStringLiteral("tg")));
}

} // namespace
} // namespace zv

namespace zv {
namespace {

TEST(TelegramStatusChipTest, TheChipFollowsTheStateUnlessTheBridgeFailed) {
    const testing::LanguageScope english{Language::english};
    using Summary = TelegramBridgeLoginSummary;
    using Error = TelegramBridgeErrorKind;
    const struct {
        Summary summary;
        std::optional<Error> error;
        TelegramStatusChip chip;
    } cases[] = {
        {Summary::connected, std::nullopt, {"Connected", "success", true}},
        {Summary::syncing, std::nullopt, {"Syncing your chats", "primary", true}},
        {Summary::problem, std::nullopt, {"Connection problem", "error", true}},
        {Summary::notConnected, std::nullopt, {"Not connected", "", false}},
        {Summary::connected,
         Error::unavailable,
         {"Telegram connection unavailable", "error", false}},
        {Summary::syncing,
         Error::unauthorized,
         {"Telegram connection unavailable", "error", false}},
        // Any other failure of the bridge is a problem, whatever the account's state.
        {Summary::connected, Error::other, {"Connection problem", "error", true}},
        {Summary::notConnected, Error::other, {"Connection problem", "error", true}},
    };
    for (const auto &entry : cases) {
        const TelegramStatusChip chip = telegramStatusChip(entry.summary, entry.error);
        EXPECT_EQ(chip.text, entry.chip.text);
        EXPECT_EQ(chip.role, entry.chip.role) << chip.text.toStdString();
        EXPECT_EQ(chip.dot, entry.chip.dot) << chip.text.toStdString();
    }
}

} // namespace
} // namespace zv
