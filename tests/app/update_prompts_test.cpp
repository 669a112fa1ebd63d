#include "api/network_http_client.h"
#include "app/back_navigation_scope.h"
#include "app/chat_app.h"
#include "app/qml_root_view_host.h"
#include "app/qml_views.h"
#include "app/theme.h"
#include "app/update_prompts.h"
#include "app/update_test_launchers.h"
#include "company/http/company_only_http_client.h"
#include "services/settings_store.h"
#include "support/coro.h"
#include "support/fake_clock.h"
#include "support/fake_company_server.h"
#include "support/language_scope.h"
#include "support/quick_input.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zv {
namespace {

using testing::await;
using testing::FakeCompanyServer;
using testing::inLanguage;
using testing::processEventsUntil;
using testing::RecordingLauncher;
using testing::ScriptedResponse;
using testing::sendMouse;

const QString installerName = QStringLiteral("ZaviVari-Setup.exe");

// The update prompts of an installation of build 120 ("1.4") against the fake company
// server's feed; process starts are recorded.
class UpdatePromptsTest : public ::testing::Test {
protected:
    UpdatePromptsTest() {
        store = await(SettingsStore::open(dir.filePath(QStringLiteral("settings.json"))));
        installerBytes = QByteArray(64 * 1024, 'i');
        company.publishUpdateFile(installerName, installerBytes);
    }

    UpdatePrompts::Environment environment() {
        UpdatePrompts::Environment environment;
        environment.service.feedUrl = company.updateFeedUrl();
        environment.service.platform = UpdatePlatform::windows;
        environment.service.store = store.get();
        environment.service.http = std::make_shared<CompanyOnlyHttpClient>(
            std::make_shared<NetworkHttpClient>(), CompanyHostRule{{}, true, {}});
        environment.service.clock = clock;
        environment.service.package = {QStringLiteral("1.4"), QStringLiteral("120")};
        environment.installer.launcher = launcher;
        environment.installer.mode = UpdateInstallMode::windowsInstaller;
        environment.installer.temporaryRoot = dir.path();
        environment.installer.quit = [this]() -> QCoro::Task<void> {
            ++quits;
            co_return;
        };
        environment.showMessage = [this](const QString &text) { messages.append(text); };
        return environment;
    }
    UpdatePrompts &prompts() {
        if (!prompts_) {
            UpdatePrompts::Environment made = environment();
            made.modalRoutes = &routes;
            prompts_ = std::make_unique<UpdatePrompts>(std::move(made));
        }
        return *prompts_;
    }
    QJsonObject feed(qint64 build, qint64 minBuild, bool windows = true) const {
        QJsonObject document{{QStringLiteral("version"), QStringLiteral("1.5")},
                             {QStringLiteral("build"), double(build)},
                             {QStringLiteral("min_build"), double(minBuild)},
                             {QStringLiteral("notes"),
                              QJsonObject{{QStringLiteral("en"), QStringLiteral("Faster sync")},
                                          {QStringLiteral("th"), QStringLiteral("ซิงค์เร็วขึ้น")}}}};
        if (windows) {
            document.insert(QStringLiteral("windows"), company.updateDownloadEntry(installerName));
        }
        return document;
    }
    UpdateCheckResult resultFor(const QJsonObject &document, UpdateDecision decision) const {
        UpdateCheckResult result;
        result.feed = parseUpdateFeed(QJsonDocument(document).toJson(), company.updateFeedUrl());
        result.decision = decision;
        result.installedVersion = QStringLiteral("1.4");
        result.installedBuild = 120;
        return result;
    }

    QTemporaryDir dir;
    std::unique_ptr<SettingsStore> store;
    std::shared_ptr<testing::FakeClock> clock = std::make_shared<testing::FakeClock>();
    FakeCompanyServer company;
    std::shared_ptr<RecordingLauncher> launcher = std::make_shared<RecordingLauncher>();
    ModalRouteStack routes;
    QByteArray installerBytes;
    QStringList messages;
    int quits = 0;
    std::unique_ptr<UpdatePrompts> prompts_;
};

// What the button shows in each phase of its download, in both languages.
TEST_F(UpdatePromptsTest, TheButtonFollowsEveryPhaseInThaiAndEnglish) {
    struct Seen {
        QString label;
        QString message;
        bool manual;
        bool enabled;
    };
    QHash<int, QList<Seen>> seen;
    prompts().showRequiredUpdate(resultFor(feed(130, 125), UpdateDecision::required));
    UpdateActionButton *button = prompts().requiredView()->button();
    bool recording = false;
    const auto record = [&] {
        // Switching the language below tells the button again.
        if (recording) {
            return;
        }
        recording = true;
        for (const Language language : {Language::thai, Language::english}) {
            const testing::LanguageScope scope(language);
            seen[button->phase()].append(Seen{button->label(), button->message(),
                                              button->isManualVisible(), button->isEnabled()});
        }
        recording = false;
    };
    record();
    QObject::connect(button, &UpdateActionButton::changed, button, record);
    // A failure, then a verification failure.
    auto *installer = prompts().installer();
    const UpdateDownload right =
        *downloadFor(prompts().requiredView()->feed(), UpdatePlatform::windows);
    company.server().enqueue("GET", right.url.path(), ScriptedResponse::empty(500));
    await(installer->install(right, company.updateFeedUrl(), UpdatePlatform::windows));
    UpdateDownload wrong = right;
    wrong.sha256 = QString(64, QLatin1Char('0'));
    await(installer->install(wrong, company.updateFeedUrl(), UpdatePlatform::windows));
    // Then the update through the button, to its end.
    button->start();
    ASSERT_TRUE(processEventsUntil([&] { return quits == 1; }));
    EXPECT_EQ(launcher->started.size(), 1);

    struct Case {
        int phase;
        QString thai;
        QString english;
        QString thaiMessage;
        QString englishMessage;
        bool manual;
        bool enabled;
    };
    const Case cases[] = {
        {UpdateInstallPhase::Idle,
         QStringLiteral("อัปเดต"),
         QStringLiteral("Update"),
         {},
         {},
         false,
         true},
        {UpdateInstallPhase::Downloading,
         QStringLiteral("กำลังดาวน์โหลด… 100%"),
         QStringLiteral("Downloading… 100%"),
         {},
         {},
         false,
         false},
        {UpdateInstallPhase::Installing,
         QStringLiteral("กำลังติดตั้ง…"),
         QStringLiteral("Installing…"),
         {},
         {},
         false,
         false},
        {UpdateInstallPhase::Restarting,
         QStringLiteral("กำลังเปิด ZaviVari ใหม่…"),
         QStringLiteral("Restarting ZaviVari…"),
         {},
         {},
         false,
         false},
        {UpdateInstallPhase::Failed, QStringLiteral("อัปเดต"), QStringLiteral("Update"),
         QStringLiteral("อัปเดตไม่สำเร็จ ลองใหม่หรือดาวน์โหลดเอง"),
         QStringLiteral("Update failed. Try again or download manually."), true, true},
        {UpdateInstallPhase::VerifyFailed, QStringLiteral("อัปเดต"), QStringLiteral("Update"),
         QStringLiteral("ตรวจสอบไฟล์อัปเดตไม่ผ่าน ลบไฟล์แล้ว"),
         QStringLiteral("The update file failed verification and was deleted."), true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.phase);
        ASSERT_GE(seen[c.phase].size(), 2);
        // The last sight of the phase, Thai then English.
        const Seen &thai = seen[c.phase][seen[c.phase].size() - 2];
        const Seen &english = seen[c.phase].last();
        EXPECT_EQ(thai.label, c.thai);
        EXPECT_EQ(english.label, c.english);
        EXPECT_EQ(thai.message, c.thaiMessage);
        EXPECT_EQ(english.message, c.englishMessage);
        EXPECT_EQ(english.manual, c.manual);
        EXPECT_EQ(english.enabled, c.enabled);
    }
    // Downloading counts up from 0.
    EXPECT_EQ(seen[UpdateInstallPhase::Downloading][1].label, QStringLiteral("Downloading… 0%"));
}

TEST_F(UpdatePromptsTest, TheManualPhaseOffersTheDownloadAndClosesTheOptionalPromptAsUpdate) {
    UpdatePrompts::Environment made = environment();
    made.installer.mode = UpdateInstallMode::systemOpener;
    made.modalRoutes = &routes;
    prompts_ = std::make_unique<UpdatePrompts>(std::move(made));
    QCoro::Task<void> showing =
        prompts().showOptionalUpdate(resultFor(feed(130, 100), UpdateDecision::optional));
    ASSERT_TRUE(prompts().optionalView());
    UpdateActionButton *button = prompts().optionalView()->button();
    button->start();
    await(std::move(showing));
    EXPECT_EQ(prompts().optionalView(), nullptr);
    EXPECT_EQ(prompts().installer()->phase(), UpdateInstallPhase::Manual);
    EXPECT_EQ(launcher->opened.size(), 1);
    // Chosen, not put off.
    EXPECT_FALSE(store->getInt(update_keys::snoozedBuild).has_value());
}

TEST_F(UpdatePromptsTest, LaterIsDisabledWhileBusyAndPutsTheBuildOffAndTheBannerAway) {
    company.setUpdateFeed(feed(130, 100));
    await(prompts().checkForUpdates(false, true));
    EXPECT_TRUE(prompts().isBannerVisible());
    EXPECT_EQ(inLanguage(Language::english, [&] { return prompts().bannerText(); }),
              QStringLiteral("ZaviVari 1.5 is available"));
    EXPECT_EQ(inLanguage(Language::thai, [&] { return prompts().bannerText(); }),
              QStringLiteral("ZaviVari 1.5 พร้อมอัปเดต"));
    EXPECT_EQ(prompts().optionalView(), nullptr) << "an automatic check only fills the banner";

    await(prompts().checkForUpdates(true));
    UpdateView *view = prompts().optionalView();
    ASSERT_TRUE(view);
    EXPECT_EQ(routes.topName(), QStringLiteral("optional_update"));
    // A second manual check does not open another prompt.
    await(prompts().checkForUpdates(true));
    EXPECT_EQ(prompts().optionalView(), view);

    testing::Responder held;
    company.server().routeDeferred("GET", QStringLiteral("/app/files/") + installerName,
                                   [&held](const testing::RecordedRequest &,
                                           testing::Responder responder) { held = responder; });
    view->button()->start();
    ASSERT_TRUE(processEventsUntil([&] { return held.connected(); }));
    EXPECT_FALSE(view->isLaterEnabled());
    EXPECT_FALSE(view->button()->isEnabled());
    view->later();
    EXPECT_EQ(prompts().optionalView(), view);
    held.respond(ScriptedResponse::raw(QByteArray("short"), "application/octet-stream", 404));
    ASSERT_TRUE(processEventsUntil([&] { return !prompts().installer()->isBusy(); }));
    EXPECT_TRUE(view->isLaterEnabled());
    view->later();
    ASSERT_TRUE(processEventsUntil([&] {
        return store->getInt(update_keys::snoozedBuild) == 130 &&
               store->getInt(update_keys::snoozedUntil) == clock->nowMs() + updateSnoozeMs;
    }));
    await(store->flush());
    EXPECT_EQ(prompts().optionalView(), nullptr);
    EXPECT_FALSE(prompts().isBannerVisible());
    EXPECT_EQ(routes.count(), 0);
}

TEST_F(UpdatePromptsTest, ARequiredUpdateClosesTheOptionalPromptWithoutPuttingItOff) {
    QCoro::Task<void> showing =
        prompts().showOptionalUpdate(resultFor(feed(130, 100), UpdateDecision::optional));
    ASSERT_TRUE(prompts().optionalView());
    company.setUpdateFeed(feed(130, 125));
    await(prompts().checkForUpdates(false, true));
    await(std::move(showing));
    EXPECT_EQ(prompts().optionalView(), nullptr);
    ASSERT_TRUE(prompts().requiredView());
    EXPECT_FALSE(prompts().requiredView()->isLaterVisible());
    EXPECT_FALSE(store->getInt(update_keys::snoozedBuild).has_value());
    // Back keeps it.
    EXPECT_EQ(routes.topName(), QStringLiteral("required_update"));
    EXPECT_TRUE(routes.maybePop());
    EXPECT_TRUE(prompts().requiredView());
}

TEST_F(UpdatePromptsTest, AManualCheckSaysWhatItFound) {
    QJsonObject withoutDigest = feed(130, 100);
    QJsonObject entry = withoutDigest.value(QStringLiteral("windows")).toObject();
    entry.remove(QStringLiteral("sha256"));
    withoutDigest.insert(QStringLiteral("windows"), entry);
    struct Case {
        const char *name;
        std::optional<QJsonObject> feed;
        QString english;
        QString thai;
    };
    const Case cases[] = {
        {"same build", feed(120, 100), QStringLiteral("Up to date · 1.4"),
         QStringLiteral("เวอร์ชันล่าสุดแล้ว · 1.4")},
        {"no download for this device", feed(130, 100, false),
         QStringLiteral("Version 1.5 is out, but this device cannot update itself from the app "
                        "yet. Ask your administrator to install it."),
         QStringLiteral("มีรุ่นใหม่ 1.5 แล้ว แต่เครื่องนี้ยังอัปเดตในแอปเองไม่ได้ "
                        "ต้องให้ผู้ดูแลระบบติดตั้งให้")},
        {"a download without digest", withoutDigest,
         QStringLiteral("Version 1.5 is out, but this device cannot update itself from the app "
                        "yet. Ask your administrator to install it."),
         QStringLiteral("มีรุ่นใหม่ 1.5 แล้ว แต่เครื่องนี้ยังอัปเดตในแอปเองไม่ได้ "
                        "ต้องให้ผู้ดูแลระบบติดตั้งให้")},
        {"no feed", std::nullopt, QStringLiteral("Could not check for updates."),
         QStringLiteral("ตรวจหาอัปเดตไม่สำเร็จ")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        prompts_.reset();
        if (c.feed) {
            company.setUpdateFeed(*c.feed);
        } else {
            company.server().enqueue("GET", QString::fromLatin1(FakeCompanyServer::updateFeedPath),
                                     ScriptedResponse::empty(503));
            company.server().enqueue("GET", QString::fromLatin1(FakeCompanyServer::updateFeedPath),
                                     ScriptedResponse::empty(503));
        }
        messages.clear();
        {
            const testing::LanguageScope english(Language::english);
            await(prompts().checkForUpdates(true));
        }
        {
            const testing::LanguageScope thai(Language::thai);
            await(prompts().checkForUpdates(true));
        }
        EXPECT_EQ(messages, (QStringList{c.english, c.thai}));
        EXPECT_EQ(prompts().optionalView(), nullptr);
        EXPECT_FALSE(prompts().isBannerVisible());
    }
}

// The views, loaded from the app's QML module offscreen.
TEST_F(UpdatePromptsTest, TheBannerAndThePaneShowTheControllersTexts) {
    QQmlEngine engine;
    prepareQmlEngine(engine);
    QQmlComponent banner(
        &engine, QUrl(QStringLiteral("qrc:/qt/qml/ZaviVari/qml/components/UpdateBanner.qml")));
    std::unique_ptr<QObject> bannerItem(banner.createWithInitialProperties(
        {{QStringLiteral("updates"), QVariant::fromValue(&prompts())}}));
    ASSERT_TRUE(bannerItem) << banner.errorString().toStdString();
    EXPECT_EQ(bannerItem->property("implicitHeight").toReal(), 0);
    EXPECT_FALSE(bannerItem->property("shown").toBool());

    company.setUpdateFeed(feed(130, 100));
    await(prompts().checkForUpdates(false, true));
    ASSERT_TRUE(bannerItem->property("shown").toBool());
    auto *text = bannerItem->findChild<QObject *>(QStringLiteral("chat_list_update_banner_text"));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->property("text").toString(), QStringLiteral("ZaviVari 1.5 พร้อมอัปเดต"));
    EXPECT_EQ(text->property("textFormat").toInt(), Qt::PlainText);
    ASSERT_TRUE(processEventsUntil([&] {
        return bannerItem->findChild<QObject *>(QStringLiteral("update_banner_action")) != nullptr;
    }));
    auto *action = bannerItem->findChild<QObject *>(QStringLiteral("update_banner_action"));
    EXPECT_TRUE(processEventsUntil([&] { return action->property("visible").toBool(); }));
    EXPECT_EQ(action->property("text").toString(), QStringLiteral("อัปเดต"));

    QCoro::Task<void> showing =
        prompts().showOptionalUpdate(resultFor(feed(130, 100), UpdateDecision::optional));
    QQmlComponent pane(&engine,
                       QUrl(QStringLiteral("qrc:/qt/qml/ZaviVari/qml/components/UpdatePane.qml")));
    std::unique_ptr<QObject> paneItem(pane.createWithInitialProperties(
        {{QStringLiteral("view"), QVariant::fromValue(prompts().optionalView())}}));
    ASSERT_TRUE(paneItem) << pane.errorString().toStdString();
    const auto textOf = [&](const char *name) {
        QObject *item = paneItem->findChild<QObject *>(QString::fromLatin1(name));
        return item ? item->property("text").toString() : QStringLiteral("<missing>");
    };
    EXPECT_EQ(textOf("update_title"), QStringLiteral("มีเวอร์ชันใหม่"));
    EXPECT_EQ(textOf("update_subtitle"), QStringLiteral("ZaviVari 1.5"));
    EXPECT_EQ(textOf("update_notes_heading"), QStringLiteral("มีอะไรใหม่"));
    EXPECT_EQ(textOf("update_notes"), QStringLiteral("ซิงค์เร็วขึ้น"));
    EXPECT_EQ(textOf("install_update_button"), QStringLiteral("อัปเดต"));
    EXPECT_EQ(textOf("update_later"), QStringLiteral("ไว้ทีหลัง"));
    {
        const testing::LanguageScope english(Language::english);
        EXPECT_EQ(textOf("update_title"), QStringLiteral("Update available"));
        EXPECT_EQ(textOf("update_notes_heading"), QStringLiteral("What's new"));
        EXPECT_EQ(textOf("update_notes"), QStringLiteral("Faster sync"));
        EXPECT_EQ(textOf("update_later"), QStringLiteral("Later"));
    }
    QMetaObject::invokeMethod(paneItem->findChild<QObject *>(QStringLiteral("update_later")),
                              "clicked");
    await(std::move(showing));
    EXPECT_EQ(store->getInt(update_keys::snoozedBuild), 130);
    EXPECT_FALSE(bannerItem->property("shown").toBool());
}

// The real app window with the development server's feed of the running build.
class UpdateWindowTest : public UpdatePromptsTest {
protected:
    void show(bool desktop = true,
              std::optional<UpdatePlatform> platform = UpdatePlatform::windows) {
        ChatAppAccountServices services;
        services.updates = environment();
        services.updates->desktop = desktop;
        services.updates->service.platform = platform;
        services.updates->service.feedUrl = company.updateFeedUrl();
        host = std::make_unique<QmlRootViewHost>(engine);
        host->setAccountServices(std::move(services));
        host->showChatApp(std::make_shared<ClientList>(), {}, store.get());
        app = qobject_cast<ChatApp *>(host->controller());
        window = qobject_cast<QQuickWindow *>(host->rootObject());
    }
    ~UpdateWindowTest() override {
        host.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QObject *find(const char *name) const {
        return host->rootObject()->findChild<QObject *>(QString::fromLatin1(name));
    }

    QQmlEngine engine;
    std::unique_ptr<QmlRootViewHost> host;
    ChatApp *app = nullptr;
    QQuickWindow *window = nullptr;
};

TEST_F(UpdateWindowTest, TheRequiredPageSurvivesEscapeAndTheMouseBackButton) {
    company.setUpdateFeed(feed(130, 125));
    show();
    ASSERT_TRUE(app && window && app->updates());
    // The start's check is forced and finds the required build.
    ASSERT_TRUE(processEventsUntil([&] { return find("required_update_page") != nullptr; }));
    auto *page = qobject_cast<QQuickItem *>(find("required_update_page"));
    ASSERT_TRUE(processEventsUntil([&] { return page->isVisible(); }));
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &escape);
    ASSERT_NO_FATAL_FAILURE(sendMouse(window, QEvent::MouseButtonPress, QPointF(40, 40),
                                      Qt::BackButton, Qt::BackButton));
    QCoreApplication::processEvents();
    EXPECT_TRUE(app->backNavigation()->handleKey(Qt::Key_Escape, Qt::NoModifier));
    QCoreApplication::processEvents();
    ASSERT_EQ(find("required_update_page"), page);
    EXPECT_TRUE(page->isVisible());
    EXPECT_TRUE(app->updates()->requiredView());
    auto *title = page->findChild<QObject *>(QStringLiteral("update_title"));
    ASSERT_TRUE(title);
    EXPECT_EQ(title->property("text").toString(), QStringLiteral("ต้องอัปเดตแอป"));
    EXPECT_EQ(page->findChild<QObject *>(QStringLiteral("update_later"))->property("visible"),
              false);
}

TEST_F(UpdateWindowTest, TheAboutDialogsCheckSaysUpToDateWithTheVersion) {
    company.setUpdateFeed(feed(120, 100));
    show();
    ASSERT_TRUE(app && app->updates());
    ASSERT_TRUE(processEventsUntil([&] {
        return company.server().requestCount(
                   QString::fromLatin1(FakeCompanyServer::updateFeedPath)) == 1;
    }));
    app->showAboutAppDialog();
    QObject *check = nullptr;
    ASSERT_TRUE(processEventsUntil([&] {
        check = find("about_check_updates_button");
        return check && check->property("visible").toBool();
    }));
    EXPECT_EQ(check->property("title").toString(), QStringLiteral("ตรวจหาอัปเดต"));
    QString shown;
    QObject::connect(app, &ChatApp::appMessageShown, app,
                     [&shown](const QString &text, int) { shown = text; });
    QMetaObject::invokeMethod(check, "clicked");
    ASSERT_TRUE(processEventsUntil([&] { return !shown.isEmpty(); }));
    EXPECT_EQ(shown, QStringLiteral("เวอร์ชันล่าสุดแล้ว · 1.4"));
    EXPECT_TRUE(processEventsUntil([&] { return check->property("hasAction").toBool(); }));
}

TEST_F(UpdateWindowTest, OnlyTheFirstStartStepFetchesAtOnceLaterOnesWaitForTheFeedsHours) {
    company.setUpdateFeed(feed(120, 100));
    show();
    ASSERT_TRUE(app && app->updates());
    const QString feedPath = QString::fromLatin1(FakeCompanyServer::updateFeedPath);
    ASSERT_TRUE(processEventsUntil([&] { return company.server().requestCount(feedPath) == 1; }));
    // A chat list page opened again in the same process: the feed is fresh.
    await(app->runStartupUpdateStep());
    await(app->runStartupUpdateStep());
    EXPECT_EQ(company.server().requestCount(feedPath), 1);
    clock->advance(std::chrono::milliseconds(updateCheckIntervalMs + 1000));
    await(app->runStartupUpdateStep());
    EXPECT_EQ(company.server().requestCount(feedPath), 2);
}

TEST_F(UpdateWindowTest, WhereTheAppCannotUpdateItselfTheStartStepDoesNothing) {
    company.setUpdateFeed(feed(130, 125));
    ChatAppAccountServices services;
    services.updates = environment();
    services.updates->service.platform = std::nullopt;
    services.updates->service.feedUrl = company.updateFeedUrl();
    host = std::make_unique<QmlRootViewHost>(engine);
    host->setAccountServices(std::move(services));
    host->showChatApp(std::make_shared<ClientList>(), {}, store.get());
    app = qobject_cast<ChatApp *>(host->controller());
    ASSERT_TRUE(app && app->updates());
    // The start's own step is posted; deliver it, then run a page's.
    QCoreApplication::sendPostedEvents(app);
    await(app->runStartupUpdateStep());
    EXPECT_EQ(company.server().requestCount(QString::fromLatin1(FakeCompanyServer::updateFeedPath)),
              0);
    EXPECT_FALSE(app->updates()->requiredView());
}

TEST_F(UpdateWindowTest, AManualCheckOpensTheOptionalPromptAndBackPutsItOff) {
    company.setUpdateFeed(feed(130, 100));
    show();
    ASSERT_TRUE(app && app->updates());
    QObject *dialog = find("optional_update_dialog");
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(processEventsUntil([&] { return app->updates()->isBannerVisible(); }));
    EXPECT_FALSE(dialog->property("opened").toBool()) << "the start's check only fills the banner";
    runDetached(app->updates()->checkForUpdates(true));
    ASSERT_TRUE(processEventsUntil([&] { return dialog->property("opened").toBool(); }));
    QObject *title = nullptr;
    ASSERT_TRUE(processEventsUntil([&] {
        title = dialog->findChild<QObject *>(QStringLiteral("update_title"));
        return title != nullptr;
    }));
    EXPECT_EQ(title->property("text").toString(), QStringLiteral("มีเวอร์ชันใหม่"));
    EXPECT_TRUE(app->backNavigation()->handleKey(Qt::Key_Escape, Qt::NoModifier));
    ASSERT_TRUE(processEventsUntil([&] {
        return store->getInt(update_keys::snoozedBuild) == 130 &&
               store->getInt(update_keys::snoozedUntil).has_value();
    }));
    EXPECT_TRUE(processEventsUntil([&] { return !dialog->property("visible").toBool(); }));
    EXPECT_EQ(app->updates()->optionalView(), nullptr);
    await(store->flush());
}

TEST_F(UpdateWindowTest, TheOptionalPromptIsASheetOnlyInANarrowWindowAwayFromTheDesktop) {
    struct Case {
        bool desktop;
        int width;
        bool sheet;
        int radius;
        int maxWidth;
    };
    const Case cases[] = {
        {true, 1200, false, 20, 520},
        {true, 600, false, 20, 520},
        {false, 1200, false, 20, 520},
        {false, 600, true, 24, 560},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << "desktop " << c.desktop << ", width " << c.width);
        company.setUpdateFeed(feed(130, 100));
        show(c.desktop);
        ASSERT_TRUE(app && window && app->updates());
        window->resize(c.width, 800);
        QObject *prompt = find("optional_update_dialog");
        ASSERT_TRUE(prompt);
        runDetached(app->updates()->checkForUpdates(true));
        ASSERT_TRUE(processEventsUntil([&] { return prompt->property("opened").toBool(); }));
        EXPECT_EQ(prompt->property("sheet").toBool(), c.sheet);
        const qreal width = prompt->property("width").toReal();
        const qreal height = prompt->property("height").toReal();
        EXPECT_LE(width, c.maxWidth);
        auto *surface = prompt->findChild<QObject *>(QStringLiteral("optional_update_surface"));
        ASSERT_TRUE(surface);
        EXPECT_EQ(surface->property("radius").toInt(), c.radius);
        if (c.sheet) {
            // Along the bottom edge, the window's width up to its widest, at most 90% high.
            EXPECT_EQ(width, std::min(560, c.width));
            EXPECT_LE(height, 800 * 0.9);
            EXPECT_EQ(prompt->property("y").toReal(), 800 - height);
        } else {
            EXPECT_EQ(prompt->property("y").toReal(), (800 - height) / 2);
        }
        EXPECT_EQ(prompt->property("x").toReal(), (c.width - width) / 2);
        EXPECT_TRUE(app->backNavigation()->handleKey(Qt::Key_Escape, Qt::NoModifier));
        ASSERT_TRUE(processEventsUntil([&] { return !prompt->property("visible").toBool(); }));
        await(store->flush());
        host.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        await(store->remove(update_keys::snoozedBuild));
    }
}

TEST(UpdatePromptLook, TheBarrierAndCornersOfTheOptionalPrompt) {
    Theme theme;
    const QColor barrier = theme.property("promptBarrier").value<QColor>();
    EXPECT_EQ(barrier.rgb() & 0xFFFFFF, 0u);
    EXPECT_NEAR(barrier.alphaF(), 0.32, 0.005);
    EXPECT_EQ(theme.property("radiusPrompt").toInt(), 20);
    EXPECT_EQ(theme.property("radiusPromptSheet").toInt(), 24);
}

TEST_F(UpdatePromptsTest, TheCachedFeedOffersTheAboutDialogANewerBuildWithADownload) {
    const PackageInfo installed{QStringLiteral("1.4"), QStringLiteral("120")};
    QJsonObject noWindows = feed(130, 100, false);
    noWindows.insert(QStringLiteral("android"), company.updateDownloadEntry(installerName));
    struct Case {
        const char *name;
        std::optional<QByteArray> cache;
        PackageInfo package;
        std::optional<UpdatePlatform> platform;
        std::optional<qint64> offered;
    };
    const Case cases[] = {
        {"no cache", std::nullopt, installed, UpdatePlatform::windows, std::nullopt},
        {"newer build", QJsonDocument(feed(130, 100)).toJson(), installed, UpdatePlatform::windows,
         130},
        {"the installed build", QJsonDocument(feed(120, 100)).toJson(), installed,
         UpdatePlatform::windows, std::nullopt},
        {"no download here", QJsonDocument(noWindows).toJson(), installed, UpdatePlatform::windows,
         std::nullopt},
        {"no platform", QJsonDocument(feed(130, 100)).toJson(), installed, std::nullopt,
         std::nullopt},
        {"invalid cache", QByteArray(R"({"version":"1.5","build":130,"min_build":140})"), installed,
         UpdatePlatform::windows, std::nullopt},
        {"build number not a number",
         QJsonDocument(feed(130, 100)).toJson(),
         {QStringLiteral("1.4"), QStringLiteral("dev")},
         UpdatePlatform::windows,
         std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.cache) {
            await(store->setString(update_keys::cachedFeed, QString::fromUtf8(*c.cache)));
        } else {
            await(store->remove(update_keys::cachedFeed));
        }
        const std::optional<UpdateFeed> offered =
            cachedAvailableUpdate(c.package, store.get(), c.platform, company.updateFeedUrl());
        ASSERT_EQ(offered.has_value(), c.offered.has_value());
        if (offered) {
            EXPECT_EQ(offered->build, *c.offered);
            EXPECT_EQ(offered->version, QStringLiteral("1.5"));
        }
    }
}

TEST_F(UpdateWindowTest, TheAboutDialogOffersTheCachedBuildWhenTheCheckFindsNothing) {
    // The feed is gone from the server; the last good one offered build 130.
    await(store->setString(update_keys::cachedFeed,
                           QString::fromUtf8(QJsonDocument(feed(130, 100)).toJson())));
    show();
    ASSERT_TRUE(app && app->updates());
    ASSERT_TRUE(processEventsUntil([&] {
        return company.server().requestCount(
                   QString::fromLatin1(FakeCompanyServer::updateFeedPath)) == 1;
    }));
    EXPECT_FALSE(app->updates()->isBannerVisible()) << "the cache never offers the banner";
    app->showAboutAppDialog();
    QObject *card = nullptr;
    ASSERT_TRUE(processEventsUntil([&] {
        card = find("about_update_card");
        return card && card->property("visible").toBool();
    }));
    auto *version = card->findChild<QObject *>(QStringLiteral("about_update_version"));
    ASSERT_TRUE(version);
    EXPECT_EQ(version->property("text").toString(), QStringLiteral("ZaviVari 1.5"));
    auto *button = card->findChild<QObject *>(QStringLiteral("install_update_button"));
    ASSERT_TRUE(button);
    EXPECT_EQ(button->property("text").toString(), QStringLiteral("อัปเดต"));
    EXPECT_EQ(card->findChild<QObject *>(QStringLiteral("about_update_notes"))
                  ->property("text")
                  .toString(),
              QStringLiteral("ซิงค์เร็วขึ้น"));

    // A check that finds the installed build current takes the offer away.
    company.setUpdateFeed(feed(120, 100));
    runDetached(app->updates()->checkForUpdates(true));
    EXPECT_TRUE(processEventsUntil([&] { return !card->property("visible").toBool(); }));
}

TEST_F(UpdateWindowTest, WithoutAnUpdatePlatformAboutOffersNoCheckAndNoCardEvenFromTheCache) {
    await(store->setString(update_keys::cachedFeed,
                           QString::fromUtf8(QJsonDocument(feed(130, 100)).toJson())));
    show(true, std::nullopt);
    ASSERT_TRUE(app && app->updates());
    app->showAboutAppDialog();
    QObject *version = nullptr;
    ASSERT_TRUE(processEventsUntil([&] {
        version = find("about_version");
        return version && version->property("visible").toBool();
    }));
    QObject *check = find("about_check_updates_button");
    ASSERT_TRUE(check);
    EXPECT_FALSE(check->property("visible").toBool());
    QObject *card = find("about_update_card");
    ASSERT_TRUE(card);
    EXPECT_FALSE(card->property("visible").toBool());
}

TEST_F(UpdateWindowTest, TwoQuickChecksFromAboutRunOneCheck) {
    company.setUpdateFeed(feed(120, 100));
    show();
    ASSERT_TRUE(app && app->updates());
    const QString feedPath = QString::fromLatin1(FakeCompanyServer::updateFeedPath);
    ASSERT_TRUE(processEventsUntil([&] { return company.server().requestCount(feedPath) == 1; }));
    app->showAboutAppDialog();
    QObject *check = nullptr;
    ASSERT_TRUE(processEventsUntil([&] {
        check = find("about_check_updates_button");
        return check && check->property("visible").toBool();
    }));
    QStringList shown;
    QObject::connect(app, &ChatApp::appMessageShown, app,
                     [&shown](const QString &text, int) { shown.append(text); });
    QMetaObject::invokeMethod(check, "clicked");
    // While it runs, a spinner stands in for the row's icon and the row does nothing.
    EXPECT_TRUE(check->property("busy").toBool());
    EXPECT_FALSE(check->property("hasAction").toBool());
    QMetaObject::invokeMethod(check, "clicked");
    ASSERT_TRUE(processEventsUntil([&] { return check->property("hasAction").toBool(); }));
    // One check ran to its end and said so once.
    EXPECT_EQ(shown, QStringList{QStringLiteral("เวอร์ชันล่าสุดแล้ว · 1.4")});
}

TEST_F(UpdateWindowTest, ThaiOnlyNotesShowNoWhatsNewInEnglish) {
    QJsonObject thaiOnly = feed(130, 100);
    thaiOnly.insert(QStringLiteral("notes"),
                    QJsonObject{{QStringLiteral("th"), QStringLiteral("ซิงค์เร็วขึ้น")}});
    await(store->setString(update_keys::cachedFeed,
                           QString::fromUtf8(QJsonDocument(thaiOnly).toJson())));
    show();
    ASSERT_TRUE(app && app->updates());
    // The app starts in Thai; the user has switched to English.
    const testing::LanguageScope english(Language::english);
    app->showAboutAppDialog();
    QObject *card = nullptr;
    ASSERT_TRUE(processEventsUntil([&] {
        card = find("about_update_card");
        return card && card->property("visible").toBool();
    }));
    EXPECT_FALSE(card->findChild<QObject *>(QStringLiteral("about_update_notes_heading"))
                     ->property("visible")
                     .toBool());
    EXPECT_FALSE(card->findChild<QObject *>(QStringLiteral("about_update_notes"))
                     ->property("visible")
                     .toBool());
}

} // namespace
} // namespace zv
