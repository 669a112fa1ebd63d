#include "api/network_http_client.h"
#include "app/app_router.h"
#include "app/app_settings_builder.h"
#include "app/chat_app.h"
#include "app/qml_root_view_host.h"
#include "client/client.h"
#include "client/in_memory_credential_store.h"
#include "client/open_client_database.h"
#include "client/recording_plain_notifier.h"
#include "services/app_setting.h"
#include "services/settings_store.h"
#include "support/coro.h"
#include "support/fake_homeserver.h"
#include "support/stored_session.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>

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

TEST_F(SettingsPagesViewTest, EnglishSwitchesThePagesAtOnce) {
    showApp(1100);
    go(QStringLiteral("/rooms/settings"));
    ASSERT_TRUE(processEventsUntil([&] { return item("settings_row_language") != nullptr; }));
    EXPECT_EQ(textOf(within(item("settings_row_language"), "settings_tile_trailing")),
              QStringLiteral("ไทย"));
    click(item("settings_row_language"));
    ASSERT_TRUE(processEventsUntil([&] { return item("settings_language_english") != nullptr; }));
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

} // namespace
} // namespace zv
