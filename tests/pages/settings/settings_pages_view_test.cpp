#include "api/network_http_client.h"
#include "app/app_lock_state.h"
#include "app/app_router.h"
#include "app/app_settings_builder.h"
#include "app/case_alerts.h"
#include "app/chat_app.h"
#include "app/qml_root_view_host.h"
#include "client/client.h"
#include "client/in_memory_credential_store.h"
#include "client/open_client_database.h"
#include "client/recording_plain_notifier.h"
#include "company/api/company_openid.h"
#include "company/case_service.h"
#include "company/cases/case_records.h"
#include "pages/admin/admin_forms.h"
#include "pages/settings/general_settings_controller.h"
#include "services/app_setting.h"
#include "services/settings_store.h"
#include "support/admin_company_fixture.h"
#include "support/coro.h"
#include "support/fake_company_server.h"
#include "support/fake_homeserver.h"
#include "support/signal_recorder.h"
#include "support/stored_session.h"
#include "support/sync_fixture_builder.h"

#include <QJsonArray>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <cmath>
#include <gtest/gtest.h>

namespace zv {
namespace {

using testing::await;
using testing::processEventsUntil;

const QString alice = QStringLiteral("@alice:localhost");

// The real app window with one account signed in to the fake homeserver, offscreen.
class SettingsPagesViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        store = await(SettingsStore::open(dir.filePath(QStringLiteral("settings.json"))));
        homeserver.addUser(alice, QStringLiteral("pw"), QStringLiteral("Alice"));
        session = homeserver.createSession(alice, QStringLiteral("DEV"));
        ClientDatabaseEnvironment environment;
        environment.credentialStore = std::make_shared<InMemoryCredentialStore>();
        environment.notifier = std::make_shared<RecordingPlainNotifier>();
        environment.supportDirectory = dir.path();
        environment.cacheDirectory = dir.path();
        ClientOptions options;
        options.httpClient = std::make_shared<NetworkHttpClient>();
        // As the app's accounts keep them: the company roles and the cases.
        options.importantStateEvents.insert(eventType::companyRoles);
        options.importantStateEvents.insert(msgType::companyCase);
        auto database = await(openClientDatabase(QStringLiteral("shell"), environment));
        await(database->insertClient(testing::storedSession(homeserver, session)));
        client = std::make_shared<Client>(QStringLiteral("shell"), std::move(database), options);
        await(client->init());
        clients->append(client);
    }
    void TearDown() override {
        host.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (client && !client->isStopped()) {
            await(client->dispose());
        }
    }

    void showApp(int width) {
        host->showChatApp(clients, {}, store.get());
        app = qobject_cast<ChatApp *>(host->controller());
        window = qobject_cast<QQuickWindow *>(host->rootObject());
        ASSERT_TRUE(app && window);
        window->setWidth(width);
        ASSERT_TRUE(processEventsUntil(
            [&] { return app->router()->location() == QStringLiteral("/rooms"); }));
    }

    void go(const QString &location) {
        await(app->router()->goTo(location));
        QCoreApplication::processEvents();
    }

    // The shown item of that name, looked for through the items on screen and the popups.
    static QQuickItem *shownItem(QQuickItem *root, const QString &name) {
        if (!root || !root->isVisible()) {
            return nullptr;
        }
        if (root->objectName() == name) {
            return root;
        }
        for (QQuickItem *child : root->childItems()) {
            if (QQuickItem *found = shownItem(child, name)) {
                return found;
            }
        }
        return nullptr;
    }
    QQuickItem *item(const QString &name) const { return shownItem(window->contentItem(), name); }
    QQuickItem *within(QQuickItem *parent, const QString &name) const {
        if (!parent) {
            return nullptr;
        }
        for (QQuickItem *child : parent->childItems()) {
            if (child->objectName() == name) {
                return child;
            }
            if (QQuickItem *found = within(child, name)) {
                return found;
            }
        }
        return nullptr;
    }
    QString textOf(QQuickItem *found) const {
        return found ? found->property("text").toString() : QStringLiteral("<none>");
    }
    void click(QQuickItem *target) {
        ASSERT_TRUE(target);
        QMetaObject::invokeMethod(target, "clicked");
    }

    QTemporaryDir dir;
    testing::FakeHomeserver homeserver;
    testing::FakeSession session;
    std::unique_ptr<SettingsStore> store;
    std::shared_ptr<ClientList> clients = std::make_shared<ClientList>();
    std::shared_ptr<Client> client;
    QQmlEngine engine;
    std::unique_ptr<QmlRootViewHost> host = std::make_unique<QmlRootViewHost>(engine);
    ChatApp *app = nullptr;
    QQuickWindow *window = nullptr;
};

TEST_F(SettingsPagesViewTest, TheWideHomeHasATitleBarAndSubtitles) {
    struct Case {
        const char *name;
        int width;
        bool titleBar;
    };
    showApp(1100);
    go(QStringLiteral("/rooms/settings"));
    for (const Case &c : {Case{"841 is wide", 841, true}, Case{"840 is narrow", 840, false}}) {
        SCOPED_TRACE(c.name);
        window->setWidth(c.width);
        QCoreApplication::processEvents();
        ASSERT_TRUE(processEventsUntil([&] { return item("settings_row_general") != nullptr; }));
        // Rows take up room on the page: a row of no width is listed but never drawn.
        QQuickItem *general = item("settings_row_general");
        EXPECT_GT(general->width(), 0);
        EXPECT_GT(item("settings_general_section")->height(), general->height() - 1);
        QQuickItem *header = item("settings_page_header");
        EXPECT_EQ(header != nullptr, c.titleBar);
        if (header) {
            EXPECT_EQ(textOf(within(header, "sheet_header_title")), QStringLiteral("ตั้งค่า"));
        }
        QQuickItem *subtitle = within(item("settings_row_general"), "settings_tile_subtitle");
        ASSERT_TRUE(subtitle);
        EXPECT_EQ(subtitle->isVisible(), c.titleBar);
        // A destructive row and a row without action show no chevron.
        EXPECT_FALSE(within(item("settings_row_logout"), "settings_tile_chevron")->isVisible());
        EXPECT_TRUE(within(item("settings_row_about"), "settings_tile_chevron")->isVisible());
    }
}

// The accounts on the settings page each show their own profile: picture and name.
TEST_F(SettingsPagesViewTest, TheAccountRowsShowEachAccountsPictureAndName) {
    homeserver.setAvatarUrl(alice, QStringLiteral("mxc://localhost/alice"));
    showApp(1100);
    go(QStringLiteral("/rooms/settings"));
    ASSERT_TRUE(processEventsUntil([&] {
        QQuickItem *avatar = within(item("kivo_account_shell"), "account_avatar");
        return avatar && avatar->property("uri").toString() == "mxc://localhost/alice";
    }));
    QQuickItem *row = item("kivo_account_shell");
    EXPECT_EQ(row->property("title").toString(), QStringLiteral("Alice"));
    QQuickItem *avatar = within(row, "account_avatar");
    EXPECT_TRUE(avatar->isVisible());
    EXPECT_EQ(avatar->property("size").toReal(), 36);
    EXPECT_TRUE(item("kivo_add_account")) << "one account leaves room for more";
}

TEST_F(SettingsPagesViewTest, BothProfileCardsOpenMyQrCode) {
    showApp(1100);
    go(QStringLiteral("/rooms/settings"));
    for (const auto &[width, button] : {std::pair{1100, "settings_my_qr_button"},
                                        std::pair{600, "settings_my_qr_button_narrow"}}) {
        SCOPED_TRACE(button);
        window->setWidth(width);
        ASSERT_TRUE(
            processEventsUntil([&] { return item(QString::fromLatin1(button)) != nullptr; }));
        QObject *sheet = window->findChild<QObject *>(QStringLiteral("my_qr_code_sheet"));
        ASSERT_TRUE(sheet);
        EXPECT_FALSE(sheet->property("opened").toBool());
        click(item(QString::fromLatin1(button)));
        ASSERT_TRUE(processEventsUntil([&] { return sheet->property("opened").toBool(); }));
        EXPECT_TRUE(item("my_qr_code"));
        QMetaObject::invokeMethod(sheet, "close");
        ASSERT_TRUE(processEventsUntil([&] { return !sheet->property("visible").toBool(); }));
    }
}

TEST_F(SettingsPagesViewTest, EnglishSwitchesThePagesAtOnce) {
    showApp(1100);
    go(QStringLiteral("/rooms/settings"));
    ASSERT_TRUE(processEventsUntil([&] { return item("settings_row_language") != nullptr; }));
    EXPECT_EQ(textOf(within(item("settings_row_language"), "settings_tile_trailing")),
              QStringLiteral("ไทย"));
    click(item("settings_row_language"));
    ASSERT_TRUE(processEventsUntil([&] { return item("settings_language_english") != nullptr; }));
    // A modal bottom sheet: it comes to rest on the window's bottom edge.
    auto *sheet = qobject_cast<QQuickItem *>(
        window->findChild<QObject *>(QStringLiteral("settings_language_sheet"))
            ->property("contentItem")
            .value<QObject *>());
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(processEventsUntil([&] {
        return std::abs(sheet->mapToScene(QPointF(0, sheet->height())).y() - window->height()) < 1;
    })) << "the sheet's bottom is at "
        << sheet->mapToScene(QPointF(0, sheet->height())).y();
    click(item("settings_language_english"));
    ASSERT_TRUE(processEventsUntil([&] {
        return textOf(within(item("settings_row_language"), "settings_tile_title")) ==
               QStringLiteral("Language");
    }));
    EXPECT_EQ(store->getString(AppSettingsBuilder::appLocaleKey), QStringLiteral("en"));
    EXPECT_EQ(textOf(within(item("settings_row_language"), "settings_tile_trailing")),
              QStringLiteral("English"));
    EXPECT_EQ(textOf(within(item("settings_page_header"), "sheet_header_title")),
              QStringLiteral("Settings"));
}

TEST_F(SettingsPagesViewTest, TheGeneralPageShowsTheWallpaperTiles) {
    await(store->setString(AppSettingsBuilder::themeModeKey, QStringLiteral("dark")));
    showApp(1100);
    go(QStringLiteral("/rooms/settings/chat"));
    ASSERT_TRUE(processEventsUntil([&] { return item("wallpaper_tile_blue") != nullptr; }));
    EXPECT_TRUE(item("wallpaper_tile_pattern"));
    EXPECT_TRUE(item("send_key_row_enter"));
    EXPECT_TRUE(item("theme_row_dark"));

    // The slider's label is the size it follows, rounded.
    QQuickItem *slider = item("text_size_slider");
    ASSERT_TRUE(slider);
    auto *label = slider->findChild<QObject *>(QStringLiteral("text_size_slider_label"));
    ASSERT_TRUE(label);
    EXPECT_EQ(label->property("text").toString(), QStringLiteral("16"));

    // The dark blue tile as drawn: its gradient runs from the top-left corner to the
    // bottom-right one through the tile's colours.
    auto *controller = qobject_cast<GeneralSettingsController *>(
        item("general_settings_page")->property("controller").value<QObject *>());
    ASSERT_TRUE(controller);
    QList<QColor> stops;
    for (const WallpaperTile &tile : controller->wallpaperTiles()) {
        if (tile.name == QLatin1String("blue")) {
            stops = tile.colors;
        }
    }
    ASSERT_GE(stops.size(), 2);
    EXPECT_EQ(stops.first(), QColor(QStringLiteral("#0E1621")));
    const auto along = [&](qreal t) {
        const qreal scaled = t * (stops.size() - 1);
        const int i = std::min(int(scaled), int(stops.size()) - 2);
        const qreal f = scaled - i;
        const QColor a = stops.at(i);
        const QColor b = stops.at(i + 1);
        return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * f,
                                a.greenF() + (b.greenF() - a.greenF()) * f,
                                a.blueF() + (b.blueF() - a.blueF()) * f);
    };
    QQuickItem *tile = item("wallpaper_tile_blue");
    ASSERT_TRUE(processEventsUntil([&] {
        const QImage shot = window->grabWindow();
        const QPointF corner = tile->mapToScene(QPointF(6, 6));
        const QColor seen = shot.pixelColor(corner.toPoint());
        return std::abs(seen.red() - along(0.125).red()) <= 6 &&
               std::abs(seen.green() - along(0.125).green()) <= 6 &&
               std::abs(seen.blue() - along(0.125).blue()) <= 6;
    })) << "top-left";
    const QImage shot = window->grabWindow();
    const qreal side = tile->width();
    for (const qreal at : {0.125, 0.875}) {
        const QPointF point = tile->mapToScene(QPointF(side * at, side * at));
        const QColor seen = shot.pixelColor(point.toPoint());
        const QColor expected = along((point.x() - tile->mapToScene(QPointF(0, 0)).x()) / side);
        EXPECT_LE(std::abs(seen.red() - expected.red()), 12) << at;
        EXPECT_LE(std::abs(seen.green() - expected.green()), 12) << at;
        EXPECT_LE(std::abs(seen.blue() - expected.blue()), 12) << at;
    }
}

TEST_F(SettingsPagesViewTest, NotificationsAndBlockedUsersHaveTheirPages) {
    showApp(1100);
    go(QStringLiteral("/rooms/settings/notifications"));
    ASSERT_TRUE(processEventsUntil([&] { return item("mute_all_row") != nullptr; }));
    EXPECT_TRUE(item("settings_row_notifications")->property("highlighted").toBool());
    go(QStringLiteral("/rooms/settings/security/ignorelist"));
    ASSERT_TRUE(processEventsUntil([&] { return item("blocked_users_none") != nullptr; }));
    EXPECT_EQ(textOf(within(item("blocked_users_none"), "settings_tile_title")),
              QStringLiteral("ขณะนี้มีผู้ใช้ถูกบล็อก 0 คน"));
}

TEST_F(SettingsPagesViewTest, TheLinkedSystemsPageShowsACardPerLinkAndTheNote) {
    testing::FakeCompanyServer company;
    company.setOpenIdVerifier(
        [this](const QString &token) { return homeserver.openIdUserId(token); });
    const QJsonArray links{
        QJsonObject{{"site", "hr"},
                    {"site_name", "<b>HR portal</b>"},
                    {"account", "alice.w"},
                    {"linked_at", QDateTime::currentDateTimeUtc().toString(Qt::ISODate)}}};
    company.routeWithOpenId(
        QStringLiteral("ext/links"), [links](const testing::RecordedRequest &, const QString &) {
            return testing::ScriptedResponse::json(QJsonObject{{"links", links}});
        });
    showApp(1100);
    // In place of the address the app reads from its settings.
    const QString base = company.baseUrl().toString();
    setCompanyServiceUrlSource([base] { return base; });
    const auto restore = qScopeGuard([] { setCompanyServiceUrlSource({}); });
    go(QStringLiteral("/rooms/settings/linked-systems"));
    ASSERT_TRUE(processEventsUntil([&] { return item("linked_system_card") != nullptr; }))
        << "page " << (item("linked_systems_page") != nullptr) << " asked "
        << company.requestCount(QStringLiteral("ext/links")) << " at "
        << app->router()->location().toStdString();
    QQuickItem *card = item("linked_system_card");
    QQuickItem *name = within(card, "linked_system_name");
    ASSERT_TRUE(name);
    // The server's texts are drawn as they are.
    EXPECT_EQ(textOf(name), QStringLiteral("<b>HR portal</b>"));
    EXPECT_EQ(name->property("textFormat").toInt(), Qt::PlainText);
    QStringList lines;
    for (QQuickItem *child : name->parentItem()->childItems()) {
        if (child->objectName() == QStringLiteral("linked_system_line")) {
            lines.append(textOf(child));
        }
    }
    EXPECT_EQ(lines, QStringList({QStringLiteral("บัญชี alice.w"), QStringLiteral("เชื่อมเมื่อ วันนี้")}));
    EXPECT_EQ(textOf(item("linked_systems_footer")),
              QStringLiteral("บัญชี ZaviVari นี้ใช้สแกน QR เข้าระบบเหล่านี้ได้ "
                             "ยกเลิกการเชื่อมได้จากหน้าจัดการแอดมินของระบบนั้น"));
    // The settings home lists the entry now that the account has a link.
    ASSERT_TRUE(processEventsUntil([&] { return item("settings_row_linkedSystems") != nullptr; }));
}

TEST_F(SettingsPagesViewTest, TheEmployeePageIssuesACodeOnceAndDeactivatesAfterAsking) {
    testing::FakeCompanyServer company;
    company.setOpenIdVerifier(
        [this](const QString &token) { return homeserver.openIdUserId(token); });
    company.setCompanyRoles(alice, true, false);
    const QString bob = QStringLiteral("@bob:localhost");
    company.addAdminEmployee(testing::adminEmployeeJson(bob, QStringLiteral("Bob")));
    showApp(1100);
    // In place of the address the app reads from its settings.
    const QString base = company.baseUrl().toString();
    setCompanyServiceUrlSource([base] { return base; });
    const auto restore = qScopeGuard([] { setCompanyServiceUrlSource({}); });
    const auto messages = testing::recordSignal(app, &ChatApp::appMessageShown);
    go(adminEmployeeRoute(bob));
    const auto enabled = [&](const char *name) {
        QQuickItem *found = item(QString::fromLatin1(name));
        return found && found->isEnabled() ? found : nullptr;
    };
    ASSERT_TRUE(processEventsUntil([&] { return enabled("employee_reset_code") != nullptr; }))
        << "page " << (item("admin_employee_page") != nullptr) << " at "
        << app->router()->location().toStdString() << ", "
        << company.requestCount(QStringLiteral("admin/users")) << " loads";

    // "New code" asks first; the ID and code show once, without "Delete this account".
    click(item("employee_reset_code"));
    ASSERT_TRUE(processEventsUntil([&] { return enabled("employee_reset_code_confirm"); }));
    EXPECT_EQ(company.requestCount(QStringLiteral("admin/users/reset-code")), 0);
    click(item("employee_reset_code_confirm"));
    ASSERT_TRUE(processEventsUntil([&] { return item("employee_credentials_code") != nullptr; }));
    EXPECT_EQ(company.requestCount(QStringLiteral("admin/users/reset-code")), 1);
    EXPECT_EQ(company.lastRequest(QStringLiteral("admin/users/reset-code"))
                  .json()
                  .value(QStringLiteral("user_id"))
                  .toString(),
              bob);
    EXPECT_EQ(textOf(item("employee_credentials_id")), QStringLiteral("bob"));
    EXPECT_EQ(textOf(item("employee_credentials_code")), QStringLiteral("Q7XK2M9PLR4T"));
    EXPECT_EQ(item("employee_delete_created"), nullptr);
    auto *codeSheet = item("admin_employee_page")->findChild<QObject *>("employee_code_dialog");
    ASSERT_TRUE(codeSheet);
    QMetaObject::invokeMethod(codeSheet, "close");
    ASSERT_TRUE(processEventsUntil([&] { return item("employee_credentials_code") == nullptr; }));
    ASSERT_TRUE(processEventsUntil([&] { return enabled("employee_deactivate") != nullptr; }));

    // "Deactivate account" asks, deactivates, says so and goes back to the list.
    click(item("employee_deactivate"));
    ASSERT_TRUE(processEventsUntil([&] { return enabled("employee_deactivate_confirm"); }));
    EXPECT_EQ(company.requestCount(QStringLiteral("admin/users/deactivate")), 0);
    click(item("employee_deactivate_confirm"));
    ASSERT_TRUE(processEventsUntil([&] {
        return app->router()->location() == QStringLiteral("/rooms/settings/admin/employees");
    }));
    EXPECT_EQ(company.requestCount(QStringLiteral("admin/users/deactivate")), 1);
    EXPECT_TRUE(company.adminEmployee(bob).value(QStringLiteral("deactivated")).toBool());
    ASSERT_FALSE(messages->isEmpty());
    EXPECT_EQ(messages->last().at(0).toString(), qtTrId("adminAccountDeactivated"));
}

// The administration home page's tiles, as the viewer's company roles let them show.
class AdminHomeViewTest : public SettingsPagesViewTest {
protected:
    void TearDown() override {
        SettingsPagesViewTest::TearDown();
        setCompanyServiceUrlSource({});
    }

    // The names of the home's tiles that are shown, once the gate has let the viewer in.
    QStringList shownTilesFor(bool admin, bool approver) {
        company.setOpenIdVerifier(
            [this](const QString &token) { return homeserver.openIdUserId(token); });
        company.setCompanyRoles(alice, admin, approver);
        company.addAdminEmployee(
            testing::adminEmployeeJson(QStringLiteral("@bob:localhost"), QStringLiteral("Bob")));
        QJsonObject gone =
            testing::adminEmployeeJson(QStringLiteral("@carol:localhost"), QStringLiteral("Carol"));
        gone.insert(QStringLiteral("deactivated"), true);
        company.addAdminEmployee(gone);
        showApp(1100);
        const QString base = company.baseUrl().toString();
        setCompanyServiceUrlSource([base] { return base; });
        go(QStringLiteral("/rooms/settings/admin"));
        EXPECT_TRUE(processEventsUntil([&] { return item("admin_requests_entry") != nullptr; }));
        QStringList shown;
        for (const char *name : {"admin_requests_entry", "admin_reports_entry",
                                 "admin_employees_entry", "admin_roles_entry"}) {
            if (item(QString::fromLatin1(name))) {
                shown.append(QString::fromLatin1(name));
            }
        }
        return shown;
    }

    testing::FakeCompanyServer company;
};

TEST_F(AdminHomeViewTest, AnApproverSeesTheSignInRequestsOnly) {
    EXPECT_EQ(shownTilesFor(false, true), QStringList{"admin_requests_entry"});
    EXPECT_EQ(item("admin_gate_denied"), nullptr);
}

TEST_F(AdminHomeViewTest, AnAdministratorAlsoSeesReportsEmployeesAndRoles) {
    EXPECT_EQ(shownTilesFor(true, false),
              (QStringList{"admin_requests_entry", "admin_reports_entry", "admin_employees_entry",
                           "admin_roles_entry"}));
    // The employees who are not deactivated, once the list has come.
    EXPECT_TRUE(processEventsUntil([&] {
        return item("admin_employees_entry")->property("trailingText") == "1";
    })) << item("admin_employees_entry")->property("trailingText").toString().toStdString();
}

// An administration page opened by a link while the company server cannot say who the viewer
// is: the frame reads "Manage system" with the failure and "Try again", which asks again and
// then opens the page itself.
TEST_F(AdminHomeViewTest, AFailedWhoamiOnAnAdministrationPageOffersTryAgain) {
    company.setOpenIdVerifier(
        [this](const QString &token) { return homeserver.openIdUserId(token); });
    company.setCompanyRoles(alice, true, false);
    company.enqueue(QStringLiteral("admin/whoami"),
                    testing::ScriptedResponse::json(QJsonObject{}, 500));
    showApp(1100);
    const QString base = company.baseUrl().toString();
    setCompanyServiceUrlSource([base] { return base; });
    go(QStringLiteral("/rooms/settings/admin/employees"));
    ASSERT_TRUE(processEventsUntil([&] { return item("admin_gate_failed") != nullptr; }));
    EXPECT_EQ(company.requestCount(QStringLiteral("admin/whoami")), 1);
    EXPECT_EQ(textOf(item("admin_page_title")), qtTrId("adminManageSystem"));
    EXPECT_EQ(item("admin_gate_denied"), nullptr);
    EXPECT_EQ(item("employee_search_field"), nullptr);

    click(within(item("admin_gate_failed"), "admin_error_retry"));
    ASSERT_TRUE(processEventsUntil([&] { return item("employee_search_field") != nullptr; }));
    EXPECT_EQ(company.requestCount(QStringLiteral("admin/whoami")), 2);
    EXPECT_EQ(textOf(item("admin_page_title")), qtTrId("adminEmployees"));
    EXPECT_EQ(item("admin_gate_failed"), nullptr);
}

// A holder's remove button sits at the end of the holder's own row, and takes the role away.
TEST_F(AdminHomeViewTest, TheRolesPageRemovesAHolderFromTheEndOfTheHoldersRow) {
    const QString bob = QStringLiteral("@bob:localhost");
    ASSERT_TRUE(shownTilesFor(true, false).contains("admin_roles_entry"));
    go(QStringLiteral("/rooms/settings/admin/roles"));
    const QString removeName = QStringLiteral("role_remove_") + bob;
    ASSERT_TRUE(processEventsUntil([&] {
        QQuickItem *remove = item(removeName);
        return remove && remove->isEnabled();
    }));
    QQuickItem *remove = item(removeName);
    QQuickItem *slot = remove->parentItem();
    ASSERT_TRUE(slot);
    EXPECT_EQ(slot->objectName(), QStringLiteral("employee_tile_trailing"));
    QQuickItem *tile = slot;
    while (tile && tile->objectName() != QStringLiteral("employee_tile_") + bob) {
        tile = tile->parentItem();
    }
    ASSERT_TRUE(tile) << "the button lies outside Bob's tile";
    // Drawn inside the tile, at its end.
    EXPECT_TRUE(processEventsUntil([&] {
        const QRectF placed =
            remove->mapRectToItem(tile, QRectF(0, 0, remove->width(), remove->height()));
        return remove->width() > 0 &&
               QRectF(0, 0, tile->width(), tile->height()).contains(placed) &&
               placed.right() > tile->width() / 2;
    }));

    click(remove);
    ASSERT_TRUE(processEventsUntil(
        [&] { return company.requestCount(QStringLiteral("admin/roles/set")) == 1; }));
    const QJsonObject body = company.lastRequest(QStringLiteral("admin/roles/set")).json();
    EXPECT_EQ(body.value(QStringLiteral("user_id")).toString(), bob);
    EXPECT_EQ(body.value(QStringLiteral("role")).toString(), QStringLiteral("developer"));
    EXPECT_FALSE(body.value(QStringLiteral("enabled")).toBool());
    // Bob no longer holds the role: his row leaves the developers.
    EXPECT_TRUE(processEventsUntil([&] { return item(removeName) == nullptr; }));
    EXPECT_TRUE(company.adminEmployee(bob).value(QStringLiteral("roles")).toArray().isEmpty());
}

// Whether the row lies inside its section and takes room there.
bool liesInside(QQuickItem *row, QQuickItem *section) {
    if (!row || !section || row->width() <= 0 || row->height() <= 0) {
        return false;
    }
    const QRectF placed = row->mapRectToItem(section, QRectF(0, 0, row->width(), row->height()));
    return QRectF(0, 0, section->width(), section->height()).contains(placed);
}

// The same, once the page's layout has placed them (on the next frame).
void expectInside(QQuickItem *row, QQuickItem *section) {
    EXPECT_TRUE(processEventsUntil([&] { return liesInside(row, section); }))
        << (row ? row->objectName().toStdString() : std::string("(no row)"));
}

TEST_F(SettingsPagesViewTest, ThePrivacyPageRowsLieInTheirSections) {
    showApp(1100);
    go(QStringLiteral("/rooms/settings/security"));
    ASSERT_TRUE(processEventsUntil([&] { return item("privacy_calls_contacts") != nullptr; }));
    for (const char *section : {"messages", "calls"}) {
        QQuickItem *frame = item(QStringLiteral("privacy_%1_section").arg(QLatin1String(section)));
        ASSERT_TRUE(frame);
        for (const char *audience : {"everyone", "contacts"}) {
            const QString name = QStringLiteral("privacy_%1_%2")
                                     .arg(QLatin1String(section), QLatin1String(audience));
            SCOPED_TRACE(name.toStdString());
            expectInside(item(name), frame);
        }
    }
    EXPECT_EQ(textOf(within(item("privacy_messages_everyone"), "settings_tile_title")),
              QStringLiteral("ทุกคน"));
    // The PIN rows come with the lock only.
    EXPECT_TRUE(item("app_lock_switch_row"));
    EXPECT_FALSE(item("app_lock_reset_pin"));
    click(item("privacy_blocked_users"));
    ASSERT_TRUE(processEventsUntil([&] {
        return app->router()->location() == QStringLiteral("/rooms/settings/security/ignorelist");
    }));
}

TEST_F(SettingsPagesViewTest, TheLockScreenAsksItsOwnQuestion) {
    showApp(1100);
    AppLockState *lock = app->appLock();
    ASSERT_TRUE(lock);
    await(lock->setPin(QStringLiteral("123456")));
    lock->lockNow();
    ASSERT_TRUE(processEventsUntil([&] { return item("app_lock_forgot_pin") != nullptr; }));
    EXPECT_GT(item("app_lock_pin")->width(), 0);
    click(item("app_lock_forgot_pin"));
    ASSERT_TRUE(processEventsUntil([&] { return item("app_lock_question") != nullptr; }));
    EXPECT_EQ(textOf(item("app_lock_question_title")), QStringLiteral("ออกจากระบบบนเครื่องนี้?"));
    QQuickItem *cancel = item("app_lock_question_cancel");
    ASSERT_TRUE(cancel);
    EXPECT_GT(cancel->width(), 0);
    click(cancel);
    ASSERT_TRUE(processEventsUntil([&] { return item("app_lock_question") == nullptr; }));
    EXPECT_TRUE(lock->locked());
    ASSERT_TRUE(await(lock->tryUnlock(QStringLiteral("123456"))));
}

TEST_F(SettingsPagesViewTest, TheDevicesPageShowsThisDeviceAndTheOthers) {
    homeserver.createSession(alice, QStringLiteral("PHONE"));
    homeserver.nameDevice(alice, QStringLiteral("PHONE"), QStringLiteral("Android phone"));
    showApp(1100);
    go(QStringLiteral("/rooms/settings/devices"));
    ASSERT_TRUE(processEventsUntil([&] { return item("device_row_PHONE") != nullptr; }));
    expectInside(item("device_row_DEV"), item("devices_this_device_section"));
    expectInside(item("device_row_PHONE"), item("devices_others_section"));
    expectInside(item("devices_sign_out_others"), item("devices_sign_out_others_section"));
    EXPECT_EQ(textOf(within(item("device_row_PHONE"), "settings_tile_title")),
              QStringLiteral("Android phone"));
    EXPECT_FALSE(item("devices_none"));

    // A tap on a row offers to rename or sign out that device.
    QMetaObject::invokeMethod(item("device_row_PHONE"), "activated");
    ASSERT_TRUE(processEventsUntil([&] { return item("device_action_1") != nullptr; }));
    EXPECT_EQ(textOf(item("device_actions_title")), QStringLiteral("Android phone"));
    EXPECT_EQ(textOf(within(item("device_action_0"), "settings_tile_title")),
              QStringLiteral("เปลี่ยนชื่ออุปกรณ์"));
    EXPECT_EQ(textOf(within(item("device_action_1"), "settings_tile_title")),
              QStringLiteral("ออกจากระบบ"));
    EXPECT_TRUE(item("device_action_1")->property("destructive").toBool());
    click(item("device_actions_cancel"));
    EXPECT_TRUE(processEventsUntil([&] { return item("device_actions_title") == nullptr; }));
}

TEST_F(SettingsPagesViewTest, TheProfilePageShowsTheFieldsAndTheId) {
    showApp(1100);
    go(QStringLiteral("/rooms/settings/profile"));
    ASSERT_TRUE(processEventsUntil([&] {
        QQuickItem *name = item("profile_name_field");
        return name && name->isEnabled();
    }));
    expectInside(item("profile_name_field"), item("profile_name_section"));
    expectInside(item("profile_status_field"), item("profile_status_section"));
    expectInside(item("profile_id_row"), item("profile_contact_section"));
    EXPECT_EQ(textOf(item("profile_name_field")), QStringLiteral("Alice"));
    EXPECT_EQ(textOf(within(item("profile_id_row"), "settings_tile_trailing")),
              QStringLiteral("alice"));
    EXPECT_FALSE(item("profile_done_button")->isEnabled());
}

// The window draws the case alerts of an account: the ring dialog with its answers, and the
// banner that opens the case.
TEST_F(SettingsPagesViewTest, TheWindowRingsForAnEscalatedCaseAndShowsTheBanner) {
    CaseService *service = CaseService::attachTo(*client);
    const QString bob = QStringLiteral("@bob:localhost");
    const QString bot = QStringLiteral("@casebot:localhost");
    testing::SyncFixtureBuilder sync{alice};
    sync.joined(QStringLiteral("news"))
        .canonicalAlias(QStringLiteral("#announcements:localhost"))
        .state(eventType::companyRoles, QString(), {{"developer", QJsonArray{alice}}});
    sync.joined(QStringLiteral("dev"))
        .create(bot)
        .canonicalAlias(QStringLiteral("#developers:localhost"))
        .member(alice)
        .member(bob, QStringLiteral("join"), QStringLiteral("Bob"));
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    for (const auto &[caseId, level] : {std::pair{"$ring", 2}, std::pair{"$note", 1}}) {
        sync.joined(QStringLiteral("dev"))
            .event(eventType::roomMessage, bob,
                   caseMessageContent(QStringLiteral("Printer on fire"), CasePriority::critical),
                   now, QString::fromLatin1(caseId))
            .state(msgType::companyCase, QString::fromLatin1(caseId),
                   {{"number", level == 2 ? 12 : 13}, {"priority", "critical"}}, bot);
    }
    sync.applyTo(*client);
    showApp(1100);
    const std::shared_ptr<Room> room = client->getRoomById(sync.roomIdFor(QStringLiteral("dev")));
    ASSERT_TRUE(room);

    await(service->loadEscalatedCase(room, QStringLiteral("$note"), 1));
    EXPECT_TRUE(app->caseAlerts()->bannerShown());
    ASSERT_TRUE(processEventsUntil([&] { return item("case_alert_banner") != nullptr; }));
    EXPECT_EQ(textOf(item("case_alert_banner_text")),
              QStringLiteral("เคสยังไม่มีคนรับเรื่อง\nPrinter on fire"));
    // The banner covers none of the pages: they start below it, and move back up once it goes.
    QQuickItem *banner = item("case_alert_banner");
    QQuickItem *pages = item("chat_app_page");
    ASSERT_TRUE(pages);
    ASSERT_TRUE(processEventsUntil([&] {
        return pages->mapToScene(QPointF()).y() >=
               banner->mapToScene(QPointF(0, banner->height())).y();
    })) << "the pages start at "
        << pages->mapToScene(QPointF()).y();

    await(service->loadEscalatedCase(room, QStringLiteral("$ring"), 2));
    ASSERT_TRUE(processEventsUntil([&] { return item("case_ring_claim") != nullptr; }));
    EXPECT_EQ(item("case_alert_banner"), nullptr) << "only the top alert is shown";
    EXPECT_EQ(pages->mapToScene(QPointF()).y(), 0.0);
    EXPECT_EQ(textOf(item("case_ring_reporter")), QStringLiteral("แจ้งโดย Bob"));
    EXPECT_EQ(textOf(item("case_ring_waiting")), QStringLiteral("รออีก 1 เคส"));
    click(item("case_ring_unavailable"));
    ASSERT_TRUE(processEventsUntil([&] { return item("case_ring_claim") == nullptr; }));
    EXPECT_FALSE(service->ringShown());
}

} // namespace
} // namespace zv
