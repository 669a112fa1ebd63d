#include "api/logger.h"
#include "api/network_http_client.h"
#include "app/app_router.h"
#include "app/clients_controller.h"
#include "app/run_with_loading_dialog.h"
#include "company/api/company_api.h"
#include "pages/settings/language_choice.h"
#include "pages/settings/settings_home_controller.h"
#include "services/settings_store.h"
#include "support/fake_company_server.h"
#include "support/fake_telegram_bridge.h"
#include "support/language_scope.h"
#include "support/next_signal.h"
#include "support/passive_client_encryption.h"
#include "support/signed_in_client_fixture.h"
#include "support/test_json.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace zv::testing {
namespace {

// Answers the logout question and shows the loading dialog until it closes; a failed one is
// closed at once, as a user would, and its text kept.
class AnsweringDialogHost : public DialogHost {
public:
    bool isMounted() const override { return true; }
    QCoro::Task<void> showLoadingDialog(LoadingDialog &dialog) override {
        if (!dialog.failed()) {
            QObject::connect(&dialog, &LoadingDialog::changed, &dialog, [&dialog] {
                if (dialog.failed()) {
                    dialog.close();
                }
            });
            co_await nextSignal(&dialog, &LoadingDialog::closeRequested);
        }
        errorText = dialog.errorText();
    }
    QCoro::Task<void> showAlertDialog(AlertDialog &dialog) override {
        questions.append(dialog.title());
        if (answerOk) {
            dialog.accept();
        } else {
            dialog.cancel();
        }
        co_return;
    }

    bool answerOk = true;
    QStringList questions;
    QString errorText;
};

// Room keys that cannot reach the server keep the session on a failed logout.
class KeyUploadingEncryption : public PassiveClientEncryption {
public:
    bool failUpload = false;
    QCoro::Task<void> uploadPendingRoomKeys() override {
        if (failUpload) {
            throw Exception(QStringLiteral("The key backup cannot be reached"));
        }
        co_return;
    }
};

class SettingsHomeControllerTest : public SignedInClientFixture {
protected:
    ClientOptions clientOptions() override {
        ClientOptions options = SignedInClientFixture::clientOptions();
        options.createEncryption = [this](Client &) -> std::unique_ptr<ClientEncryption> {
            auto made = std::make_unique<KeyUploadingEncryption>();
            encryption = made.get();
            return made;
        };
        return options;
    }

    void SetUp() override {
        SignedInClientFixture::SetUp();
        Logger::instance().entries.clear();
    }
    void TearDown() override {
        page.reset();
        if (client && !client->isStopped()) {
            await(client->dispose());
        }
        client.reset();
    }

    // The client, not owned, as the accounts hand it to the page.
    std::shared_ptr<Client> shared() {
        return std::shared_ptr<Client>(client.get(), [](Client *) {});
    }

    SettingsHomeEnvironment environment() {
        SettingsHomeEnvironment made;
        made.go = [this](const QString &location) { visited.append(location); };
        made.appLocale = [this] { return locale; };
        made.setAppLocale = [this](std::optional<QLocale> chosen) -> QCoro::Task<void> {
            storedLocales.append(chosen ? chosen->name() : QStringLiteral("system"));
            locale = chosen;
            co_return;
        };
        made.linkedSystemSites = [this](const Client &) { return sites; };
        made.versionText = QStringLiteral("1.4.0 (212)");
        made.dialogs = &dialogs;
        made.clock = clock;
        return made;
    }

    void openPage() {
        page = std::make_unique<SettingsHomeController>(environment());
        page->setActiveClient(shared());
        ASSERT_TRUE(processEventsUntil([&] { return !page->loading(); }));
    }

    std::unique_ptr<SettingsHomeController> page;
    AnsweringDialogHost dialogs;
    KeyUploadingEncryption *encryption = nullptr;
    QStringList visited;
    std::optional<QLocale> locale;
    QStringList storedLocales;
    QStringList sites;
};

QStringList titlesOf(const QList<SettingsEntry> &entries) {
    QStringList titles;
    for (const SettingsEntry &entry : entries) {
        titles.append(entry.title + (entry.subtitle.isEmpty()
                                         ? QString()
                                         : QStringLiteral(" / ") + entry.subtitle));
    }
    return titles;
}

TEST_F(SettingsHomeControllerTest, TheWideLayoutShowsSubtitlesAndGeneralFirst) {
    const LanguageScope english(Language::english);
    openPage();
    page->setWide(true);
    EXPECT_EQ(titlesOf(page->generalEntries()),
              (QStringList{QStringLiteral("General / Theme, wallpaper, text size, keyboard"),
                           QStringLiteral("Notifications / Turn notifications on or off"),
                           QStringLiteral("Privacy and security / Blocked people, app lock"),
                           QStringLiteral("Active sessions / Devices, link a computer"),
                           QStringLiteral("Language")}));
    page->setWide(false);
    EXPECT_EQ(titlesOf(page->generalEntries()),
              (QStringList{QStringLiteral("Notifications"), QStringLiteral("Privacy and security"),
                           QStringLiteral("Active sessions"), QStringLiteral("General"),
                           QStringLiteral("Language")}));
    EXPECT_EQ(titlesOf(page->profileEntries()), QStringList{QStringLiteral("My profile")});
}

TEST_F(SettingsHomeControllerTest, RowsAreHighlightedWhileTheRouteIsTheirs) {
    openPage();
    struct Case {
        const char *location;
        QStringList highlighted;
    };
    const Case cases[] = {
        {"/rooms/settings", {}},
        {"/rooms/settings/notifications", {QStringLiteral("notifications")}},
        {"/rooms/settings/notifications/x", {QStringLiteral("notifications")}},
        {"/rooms/settings/chat", {QStringLiteral("general")}},
        {"/rooms/settings/chat/x", {}},
        {"/rooms/settings/security/ignorelist", {QStringLiteral("security")}},
        {"/rooms/settings/devices/abc", {QStringLiteral("devices")}},
        {"/rooms/settings/profile", {QStringLiteral("profile")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.location);
        page->setLocation(QString::fromLatin1(c.location));
        QStringList highlighted;
        for (const SettingsEntry &entry : page->profileEntries() + page->generalEntries()) {
            if (entry.highlighted) {
                highlighted.append(entry.key);
            }
        }
        EXPECT_EQ(highlighted, c.highlighted);
        EXPECT_EQ(page->profileHighlighted(), c.highlighted == QStringList{"profile"});
    }
}

TEST_F(SettingsHomeControllerTest, RowsGoToTheirPages) {
    openPage();
    for (const QString &key :
         {QStringLiteral("profile"), QStringLiteral("general"), QStringLiteral("notifications"),
          QStringLiteral("security"), QStringLiteral("devices")}) {
        page->activate(key);
    }
    EXPECT_EQ(visited, (QStringList{QStringLiteral("/rooms/settings/profile"),
                                    QStringLiteral("/rooms/settings/chat"),
                                    QStringLiteral("/rooms/settings/notifications"),
                                    QStringLiteral("/rooms/settings/security"),
                                    QStringLiteral("/rooms/settings/devices")}));
}

TEST_F(SettingsHomeControllerTest, LinkedSystemsShowTheirSiteOrTheirNumber) {
    openPage();
    struct Case {
        const char *name;
        QStringList sites;
        QStringList trailing;
    };
    const Case cases[] = {
        {"none", {}, {}},
        {"one", {QStringLiteral("Bangkok HQ")}, {QStringLiteral("Bangkok HQ")}},
        {"three", {"A", "B", "C"}, {QStringLiteral("3")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        sites = c.sites;
        QStringList trailing;
        for (const SettingsEntry &entry : page->linkedSystemEntries()) {
            trailing.append(entry.trailing);
            EXPECT_EQ(entry.key, QStringLiteral("linkedSystems"));
        }
        EXPECT_EQ(trailing, c.trailing);
    }
}

TEST_F(SettingsHomeControllerTest, OnlyRowsWithAnActionThatAreNotDestructiveShowAChevron) {
    openPage();
    for (const SettingsEntry &entry : page->generalEntries() + page->aboutEntries()) {
        SCOPED_TRACE(entry.key.toStdString());
        EXPECT_TRUE(entry.chevron());
    }
    const SettingsEntry logout = page->logoutEntries().first();
    EXPECT_TRUE(logout.destructive);
    EXPECT_FALSE(logout.chevron());
    SettingsEntry idle;
    idle.hasAction = false;
    EXPECT_FALSE(idle.chevron());
    EXPECT_EQ(page->aboutEntries().first().trailing, QStringLiteral("1.4.0 (212)"));
}

TEST_F(SettingsHomeControllerTest, TheLanguageRowNamesTheCurrentChoice) {
    const LanguageScope english(Language::english);
    struct Case {
        const char *name;
        std::optional<QLocale> locale;
        QString shown;
    };
    const Case cases[] = {
        {"thai", QLocale(QStringLiteral("th")), QStringLiteral("ไทย")},
        {"english", QLocale(QStringLiteral("en_GB")), QStringLiteral("English")},
        {"system", std::nullopt, QStringLiteral("System default")},
        {"another language", QLocale(QStringLiteral("de")), QStringLiteral("System default")},
    };
    openPage();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        locale = c.locale;
        EXPECT_EQ(page->languageName(), c.shown);
        EXPECT_EQ(page->generalEntries().last().trailing, c.shown);
    }
    // Deprecated codes count as their current ones.
    EXPECT_EQ(currentLanguageChoice(QLocale(QStringLiteral("iw"))), LanguageChoice::system);
}

TEST_F(SettingsHomeControllerTest, ChoosingALanguageStoresItAndADismissedSheetNothing) {
    openPage();
    await(page->chooseLanguageTask(QStringLiteral("english")));
    EXPECT_EQ(page->languageName(), QStringLiteral("English"));
    await(page->chooseLanguageTask(QString()));
    await(page->chooseLanguageTask(QStringLiteral("system")));
    EXPECT_EQ(storedLocales, (QStringList{QStringLiteral("en_US"), QStringLiteral("system")}));
    const QList<SettingsEntry> rows = page->languageEntries();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_TRUE(rows.at(0).highlighted);
    EXPECT_EQ(rows.at(1).title, QStringLiteral("ไทย"));
    EXPECT_EQ(rows.at(2).title, QStringLiteral("English"));
}

TEST_F(SettingsHomeControllerTest, TheCardShowsNameStatusAndPhone) {
    homeserver.addUser(session.userId, QStringLiteral("pw"), QStringLiteral("Alice Wong"));
    homeserver.setPresence(session.userId, QStringLiteral("online"),
                           QStringLiteral("In Chiang Mai"));
    homeserver.setThreePids(session.userId, QJsonArray{QJsonObject{{"medium", "email"},
                                                                   {"address", "alice@example.com"},
                                                                   {"added_at", 1},
                                                                   {"validated_at", 1}},
                                                       QJsonObject{{"medium", "msisdn"},
                                                                   {"address", "66812345678"},
                                                                   {"added_at", 1},
                                                                   {"validated_at", 1}}});
    openPage();
    EXPECT_EQ(page->displayName(), QStringLiteral("Alice Wong"));
    EXPECT_EQ(page->statusMessage(), QStringLiteral("In Chiang Mai"));
    EXPECT_EQ(page->phone(), QStringLiteral("081-234-5678"));
    page->setWide(false);
    EXPECT_EQ(page->handleLine(), QStringLiteral("@alice • 081-234-5678"));
    page->setWide(true);
    EXPECT_EQ(page->handleLine(), QStringLiteral("@alice"));
}

TEST_F(SettingsHomeControllerTest, TheAboutRowShowsADotForANewerBuild) {
    struct Case {
        const char *name;
        QString version;
        bool newer;
        bool dot;
    };
    const Case cases[] = {
        {"newer build", QStringLiteral("1.4.0 (212)"), true, true},
        {"up to date", QStringLiteral("1.4.0 (212)"), false, false},
        {"no version information", QString(), true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SettingsHomeEnvironment made = environment();
        made.versionText = c.version;
        made.updateAvailable = [&c] { return c.newer; };
        page = std::make_unique<SettingsHomeController>(std::move(made));
        EXPECT_EQ(page->aboutEntries().first().dot, c.dot);
        EXPECT_EQ(page->aboutEntries().first().trailing, c.version);
    }
}

TEST_F(SettingsHomeControllerTest, TheDevicesRowCountsAgainAfterTheDevicesPage) {
    const auto devicesCount = [&] {
        for (const SettingsEntry &entry : page->generalEntries()) {
            if (entry.key == QLatin1String("devices")) {
                return entry.trailing;
            }
        }
        return QStringLiteral("<no row>");
    };
    openPage();
    ASSERT_TRUE(processEventsUntil([&] { return devicesCount() == QStringLiteral("1"); }));
    homeserver.createSession(session.userId, QStringLiteral("PHONE"));
    page->setLocation(QStringLiteral("/rooms/settings/devices"));
    page->setLocation(QStringLiteral("/rooms/settings"));
    ASSERT_TRUE(processEventsUntil([&] { return devicesCount() == QStringLiteral("2"); }));
}

TEST_F(SettingsHomeControllerTest, WithoutNameOrPhoneTheCardShowsTheLocalpartAlone) {
    struct Case {
        const char *name;
        std::optional<QJsonObject> answer;
    };
    const Case cases[] = {
        {"no msisdn", QJsonObject{{"threepids", QJsonArray{}}}},
        {"malformed answer", QJsonObject{{"threepids", QStringLiteral("nope")}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        homeserver.setThreePidAnswer(c.answer);
        openPage();
        page->setWide(false);
        EXPECT_EQ(page->displayName(), QStringLiteral("alice"));
        EXPECT_EQ(page->phone(), QString());
        EXPECT_EQ(page->handleLine(), QStringLiteral("@alice"));
    }
}

// The logout through the real accounts controller.
// The administration entry against the fake company server.
class SettingsHomeAdminEntryTest : public SettingsHomeControllerTest {
protected:
    void SetUp() override {
        SettingsHomeControllerTest::SetUp();
        company.setOpenIdVerifier([this](const QString &token) -> std::optional<QString> {
            if (token == QStringLiteral("token")) {
                return session.userId;
            }
            return std::nullopt;
        });
        company.setClock([this] { return clock->now(); });
        api = std::make_shared<CompanyApi>(
            company.baseUrl().toString(), std::make_shared<NetworkHttpClient>(),
            [](AbortTrigger) -> QCoro::Task<OpenIdCredentials> {
                co_return OpenIdCredentials{QStringLiteral("token"), 3600,
                                            QStringLiteral("localhost"), QStringLiteral("Bearer")};
            },
            clock);
    }

    void openAdminPage() {
        SettingsHomeEnvironment made = environment();
        std::shared_ptr<CompanyApi> held = api;
        made.companyApiOf = [held](Client &) { return held; };
        page = std::make_unique<SettingsHomeController>(std::move(made));
        page->onLifecycleChanged(Qt::ApplicationActive);
        page->setLocation(QStringLiteral("/rooms/settings"));
        page->setActiveClient(shared());
        ASSERT_TRUE(processEventsUntil([&] {
            return !page->loading() && company.requestCount(QStringLiteral("admin/whoami")) > 0 &&
                   !page->adminEntry().busy();
        }));
    }

    void addRequest(int n) {
        FakeCompanyServer::ApprovalRecord record;
        record.requestId = QStringLiteral("req-%1").arg(n);
        record.userId = QStringLiteral("@bob:localhost");
        record.displayName = QStringLiteral("Bob");
        record.phoneMasked = QStringLiteral("081-xxx-0004");
        record.deviceName = QStringLiteral("Laptop");
        record.createdAtMs = clock->now().toMSecsSinceEpoch();
        record.expiresAtMs = record.createdAtMs + 300'000;
        company.addApprovalRequest(record);
    }

    FakeCompanyServer company;
    std::shared_ptr<CompanyApi> api;
};

TEST_F(SettingsHomeAdminEntryTest, AnAdministratorSeesManageSystemWithPendingAndReportsCounted) {
    const LanguageScope english(Language::english);
    company.setCompanyRoles(session.userId, true, true);
    addRequest(1);
    addRequest(2);
    for (qint64 id = 1; id <= 3; ++id) {
        company.addReport(QJsonObject{{"report_id", id},
                                      {"received_ts", 1'700'000'000},
                                      {"room_id", "!room:localhost"},
                                      {"event_id", QStringLiteral("$e%1").arg(id)},
                                      {"reporter_id", "@bob:localhost"}});
    }
    openAdminPage();
    ASSERT_EQ(page->adminEntries().size(), 1);
    const SettingsEntry entry = page->adminEntries()[0];
    EXPECT_EQ(entry.key, "admin_console_settings_entry");
    EXPECT_EQ(entry.title, "Manage system");
    EXPECT_EQ(entry.subtitle, "Sign-in requests, employees, roles");
    EXPECT_FALSE(entry.highlighted);
    EXPECT_EQ(page->adminBadgeCount(), 5);

    page->activate(entry.key);
    EXPECT_EQ(visited, QStringList{QStringLiteral("/rooms/settings/admin")});
    page->setLocation(QStringLiteral("/rooms/settings/admin/employees"));
    EXPECT_TRUE(page->adminEntries()[0].highlighted);
}

TEST_F(SettingsHomeAdminEntryTest, NeitherAdministratorNorApproverSeesNoEntry) {
    company.setCompanyRoles(session.userId, false, false);
    // The company's owner alone is not enough.
    company.setCompanyOwner(session.userId);
    openAdminPage();
    EXPECT_TRUE(page->adminEntries().isEmpty());
    EXPECT_EQ(page->adminBadgeCount(), 0);

    // A later answer naming an approver shows it.
    company.setCompanyRoles(session.userId, false, true);
    clock->advance(AdminEntryRefresher::interval);
    EXPECT_TRUE(processEventsUntil([&] { return !page->adminEntries().isEmpty(); }));
}

class SettingsHomeLogoutTest : public SettingsHomeControllerTest {
protected:
    void SetUp() override {
        SettingsHomeControllerTest::SetUp();
        store = await(SettingsStore::open(dir.filePath(QStringLiteral("settings.json"))));
        clients->append(shared());
        accounts = std::make_unique<ClientsController>(
            clients, *store,
            [](QString) -> QCoro::Task<std::shared_ptr<Client>> {
                co_return std::shared_ptr<Client>();
            },
            clock);
        accounts->setActiveClient(shared());
    }
    void TearDown() override {
        page.reset();
        accounts.reset();
        SettingsHomeControllerTest::TearDown();
    }

    void openLogoutPage() {
        SettingsHomeEnvironment made = environment();
        // The loading dialog's short waits run on the real clock.
        made.clock = Clock::system();
        made.logoutActiveClient = [this]() -> QCoro::Task<void> {
            co_await accounts->logoutActiveClient();
        };
        page = std::make_unique<SettingsHomeController>(std::move(made));
        page->setActiveClient(shared());
    }

    std::unique_ptr<SettingsStore> store;
    std::shared_ptr<ClientList> clients = std::make_shared<ClientList>();
    std::unique_ptr<ClientsController> accounts;
};

TEST_F(SettingsHomeLogoutTest, AFailedLogoutThatKeepsTheSessionShowsTheErrorAndKeepsTheAccount) {
    const LanguageScope english(Language::english);
    openLogoutPage();
    encryption->failUpload = true;
    homeserver.setAway(FakeHomeserver::Away::connectionRefused);
    await(page->logoutTask());
    EXPECT_EQ(dialogs.questions, QStringList{QStringLiteral("Are you sure you want to log out?")});
    EXPECT_EQ(dialogs.errorText, QStringLiteral("Couldn't complete this. Try again."));
    EXPECT_TRUE(client->isLogged());
    EXPECT_EQ(accounts->clients().size(), 1);
    homeserver.setAway(FakeHomeserver::Away::none);
}

TEST_F(SettingsHomeLogoutTest, AServerFailureAfterTheLocalSignOutRemovesTheAccount) {
    openLogoutPage();
    homeserver.setAway(FakeHomeserver::Away::connectionRefused);
    await(page->logoutTask());
    EXPECT_TRUE(dialogs.errorText.isEmpty());
    EXPECT_FALSE(client->isLogged());
    EXPECT_TRUE(accounts->clients().isEmpty());
    EXPECT_TRUE(loggedMessages(LogLevel::warning)
                    .contains(QStringLiteral("Signed out locally; server logout failed")));
    homeserver.setAway(FakeHomeserver::Away::none);
}

TEST_F(SettingsHomeLogoutTest, CancellingTheQuestionKeepsTheAccount) {
    openLogoutPage();
    dialogs.answerOk = false;
    await(page->logoutTask());
    EXPECT_TRUE(client->isLogged());
    EXPECT_EQ(accounts->clients().size(), 1);
}

} // namespace
} // namespace zv::testing

namespace zv::testing {
namespace {

class SettingsHomeTelegramTest : public SettingsHomeControllerTest {
protected:
    void openTelegramPage() {
        TelegramBridgeStatus::clearCache();
        SettingsHomeEnvironment made = environment();
        made.telegramBridgeUrl = [this] { return bridge.baseUrl().toString(); };
        made.makeBridgeApi = [](Client &account, const QString &url) {
            const CompanyHostRule rule{
                CompanyHostRule::builtIn().hosts, true, {QStringLiteral("127.0.0.1")}};
            return std::make_unique<TelegramBridgeApi>(
                account.bearerToken.value_or(QString()), url, account.userID().value_or(QString()),
                std::make_shared<NetworkHttpClient>(), account.sharedClock(), rule);
        };
        made.storeChatFilter = [this](QString filter) -> QCoro::Task<void> {
            storedFilters.append(filter);
            co_return;
        };
        made.openTelegramLinkSheet = [this](Client &account, std::function<void()> onLinked) {
            linkSheets.append(&account);
            linked = std::move(onLinked);
            return true;
        };
        page = std::make_unique<SettingsHomeController>(std::move(made));
        page->setActiveClient(shared());
        ASSERT_TRUE(processEventsUntil([&] {
            return !page->loading() && page->telegramStatus() && page->telegramStatus()->whoami() &&
                   !page->telegramStatus()->loading();
        }));
    }
    void TearDown() override {
        SettingsHomeControllerTest::TearDown();
        TelegramBridgeStatus::clearCache();
    }

    const LanguageScope english{Language::english};
    FakeTelegramBridge bridge;
    QStringList storedFilters;
    // The link sheets the page asked the app for, and the last one's follow-up.
    QList<Client *> linkSheets;
    std::function<void()> linked;
};

TEST_F(SettingsHomeTelegramTest, RowsShowEachAccountAndOpenItsFolder) {
    FakeTelegramBridge::Login withSpace = FakeTelegramBridge::Login::make(
        QStringLiteral("tg1"), QStringLiteral("BAD_CREDENTIALS"), QStringLiteral("!space:x"));
    withSpace.username = QStringLiteral("somchai");
    withSpace.phone = QStringLiteral("66812345678");
    bridge.addLogin(ownUserId(), withSpace);
    FakeTelegramBridge::Login phoneOnly =
        FakeTelegramBridge::Login::make(QStringLiteral("tg2"), QStringLiteral("CONNECTING"));
    phoneOnly.phone = QStringLiteral("66812345678");
    bridge.addLogin(ownUserId(), phoneOnly);
    openTelegramPage();
    ASSERT_TRUE(page->telegramShown());
    const QVariantList rows = page->telegramAccounts();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].toMap().value("key").toString(), "settings_telegram_account_tg1");
    EXPECT_EQ(rows[0].toMap().value("subtitle").toString(), "@somchai");
    EXPECT_TRUE(rows[0].toMap().value("problem").toBool());
    EXPECT_EQ(rows[1].toMap().value("subtitle").toString(), "+66 81 234 5678");
    EXPECT_FALSE(rows[1].toMap().value("problem").toBool());
    // Two accounts and no folder of either in this account: nothing counts.
    EXPECT_EQ(rows[0].toMap().value("unread").toInt(), 0);
    EXPECT_EQ(page->telegramLinkText(), "Link another Telegram account");

    await(page->openTelegramFolderTask(QStringLiteral("tg1")));
    await(page->openTelegramFolderTask(QStringLiteral("tg2")));
    EXPECT_EQ(storedFilters, (QStringList{QStringLiteral("bridge.telegram.!space:x"),
                                          QStringLiteral("bridge.telegram")}));
    EXPECT_EQ(visited, (QStringList{QStringLiteral("/rooms"), QStringLiteral("/rooms")}));
    page->openTelegramAccount(QStringLiteral("tg1"));
    EXPECT_EQ(visited.last(), "/rooms/settings/telegram?account=tg1");
}

TEST_F(SettingsHomeTelegramTest, TheLinkButtonOpensTheLinkSheetAndALinkAsksTheBridgeAgain) {
    openTelegramPage();
    const int before = bridge.requestCount(QStringLiteral("whoami"));
    page->linkTelegram();
    ASSERT_EQ(linkSheets.size(), 1);
    EXPECT_EQ(linkSheets.first(), client.get());
    ASSERT_TRUE(linked);
    linked();
    ASSERT_TRUE(processEventsUntil([&] {
        return bridge.requestCount(QStringLiteral("whoami")) > before &&
               !page->telegramStatus()->loading();
    })) << "forced past the 30 s cache";
}

TEST_F(SettingsHomeTelegramTest, WithoutAccountsTheSectionOffersToConnect) {
    openTelegramPage();
    EXPECT_TRUE(page->telegramShown());
    EXPECT_TRUE(page->telegramAccounts().isEmpty());
    EXPECT_EQ(page->telegramLinkText(), "Connect Telegram");
    EXPECT_TRUE(page->telegramLinkEnabled());
}

} // namespace
} // namespace zv::testing
