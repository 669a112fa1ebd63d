#include "app/about_app_dialog.h"
#include "app/app_router.h"
#include "app/app_shortcuts_scope.h"
#include "app/chat_app.h"
#include "app/clients_controller.h"
#include "app/qml_root_view_host.h"
#include "client/client.h"
#include "client/in_memory_credential_store.h"
#include "client/recording_plain_notifier.h"
#include "company/client_factory.h"
#include "services/settings_store.h"
#include "support/coro.h"
#include "support/factory_accounts.h"
#include "support/fake_clock.h"
#include "support/fake_homeserver.h"

#include <QQmlEngine>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zv {
namespace {

using testing::await;
using testing::FakeHomeserver;
using testing::processEventsUntil;

// The real app window, offscreen, with two accounts signed in to the fake homeserver.
class AccountMenuViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        store = await(SettingsStore::open(dir.filePath(QStringLiteral("settings.json"))));
        environment = testing::loopbackFactoryEnvironment(dir.path(), clock);
        clients->append(signedInClient(QStringLiteral("anna"), QStringLiteral("@anna:localhost"),
                                       QStringLiteral("Anna Lee")));
        clients->append(signedInClient(QStringLiteral("ben"), QStringLiteral("@ben:localhost"),
                                       QStringLiteral("Ben Ross")));
        host->showChatApp(clients, {}, store.get());
        app = qobject_cast<ChatApp *>(host->controller());
        window = qobject_cast<QQuickWindow *>(host->rootObject());
        ASSERT_TRUE(app && window);
        ASSERT_TRUE(processEventsUntil(
            [&] { return app->router()->location() == QStringLiteral("/rooms"); }));
    }
    void TearDown() override {
        host.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (const auto &client : *clients) {
            await(client->dispose());
        }
    }

    std::shared_ptr<Client> signedInClient(const QString &name, const QString &userId,
                                           const QString &displayName) {
        homeserver.addUser(userId, QStringLiteral("secret"), displayName);
        std::shared_ptr<Client> client = await(createMatrixClient(name, environment));
        testing::signInAt(homeserver, *client, userId);
        return client;
    }

    // Delegates and popups sit in the item tree, not among the window's QObject children.
    static QObject *findIn(QQuickItem *item, const QString &name) {
        if (item->objectName() == name) {
            return item;
        }
        if (QObject *child = item->findChild<QObject *>(name, Qt::FindDirectChildrenOnly)) {
            return child;
        }
        for (QQuickItem *child : item->childItems()) {
            if (QObject *found = findIn(child, name)) {
                return found;
            }
        }
        return nullptr;
    }
    QObject *item(const QString &name) const { return findIn(window->contentItem(), name); }
    // The menu's rows carry the keys of the settings home's account rows: looked up in the
    // menu alone.
    QObject *inMenu(const QString &name) const {
        QObject *menu = item(QStringLiteral("account_menu"));
        auto *content = menu ? qvariant_cast<QQuickItem *>(menu->property("contentItem")) : nullptr;
        return content ? findIn(content, name) : nullptr;
    }
    bool isShownInMenu(const QString &name) const {
        auto *found = qobject_cast<QQuickItem *>(inMenu(name));
        return found && found->isVisible() && found->width() > 0;
    }
    void tapInMenu(const QString &name) {
        QObject *button = inMenu(name);
        ASSERT_TRUE(button) << name.toStdString();
        QMetaObject::invokeMethod(button, "clicked");
    }
    bool isShown(const QString &name) const {
        QObject *found = item(name);
        if (auto *quickItem = qobject_cast<QQuickItem *>(found)) {
            return quickItem->isVisible() && quickItem->width() > 0;
        }
        return found && found->property("visible").toBool();
    }
    // Taps the button as the user would, through its clicked signal.
    void tap(const QString &name) {
        QObject *button = item(name);
        ASSERT_TRUE(button) << name.toStdString();
        QMetaObject::invokeMethod(button, "clicked");
    }
    // A long press, as the account avatar opens the account switcher with.
    void pressAndHold(const QString &name) {
        QObject *button = item(name);
        ASSERT_TRUE(button) << name.toStdString();
        QMetaObject::invokeMethod(button, "pressAndHold");
    }
    QString textOf(const QString &name) const {
        QObject *found = item(name);
        return found ? QQmlProperty::read(found, QStringLiteral("text")).toString() : QString();
    }

    QTemporaryDir dir;
    FakeHomeserver homeserver;
    std::shared_ptr<testing::FakeClock> clock = std::make_shared<testing::FakeClock>();
    ClientFactoryEnvironment environment;
    std::unique_ptr<SettingsStore> store;
    std::shared_ptr<ClientList> clients = std::make_shared<ClientList>();
    QQmlEngine engine;
    std::unique_ptr<QmlRootViewHost> host = std::make_unique<QmlRootViewHost>(engine);
    ChatApp *app = nullptr;
    QQuickWindow *window = nullptr;
};

TEST_F(AccountMenuViewTest, TheAccountAvatarOpensTheMenuThatSwitchesAccounts) {
    ASSERT_EQ(app->clientsController()->activeClientName(), QStringLiteral("anna"));
    EXPECT_FALSE(isShown(QStringLiteral("account_menu")));

    pressAndHold(QStringLiteral("home_tab_settings"));
    ASSERT_TRUE(processEventsUntil([&] { return isShown(QStringLiteral("account_menu")); }));
    // In the app's first language, Thai.
    EXPECT_EQ(textOf(QStringLiteral("account_menu_title")), QStringLiteral("บัญชี"));
    // Both accounts by their profile names, as they arrive.
    ASSERT_TRUE(processEventsUntil([&] {
        return textOf(QStringLiteral("account_menu_name_anna")) == QStringLiteral("Anna Lee") &&
               textOf(QStringLiteral("account_menu_name_ben")) == QStringLiteral("Ben Ross");
    }));
    EXPECT_TRUE(isShown(QStringLiteral("account_menu_current_anna")));
    EXPECT_FALSE(isShown(QStringLiteral("account_menu_current_ben")));
    EXPECT_TRUE(isShownInMenu(QStringLiteral("kivo_add_account")));

    tapInMenu(QStringLiteral("kivo_account_ben"));
    ASSERT_TRUE(processEventsUntil([&] { return !isShown(QStringLiteral("account_menu")); }));
    EXPECT_EQ(app->clientsController()->activeClientName(), QStringLiteral("ben"));
    EXPECT_EQ(app->router()->location(), QStringLiteral("/rooms"));
}

TEST_F(AccountMenuViewTest, ATapOnTheAccountAvatarShowsTheSettings) {
    tap(QStringLiteral("home_tab_settings"));
    ASSERT_TRUE(processEventsUntil(
        [&] { return app->router()->location() == QStringLiteral("/rooms/settings"); }));
    EXPECT_FALSE(isShown(QStringLiteral("account_menu")));
    // The cell shows the account's own picture-less avatar, by its profile name.
    ASSERT_TRUE(processEventsUntil([&] {
        QObject *avatar = item(QStringLiteral("home_tab_account_avatar"));
        return avatar && avatar->property("name").toString() == QStringLiteral("Anna Lee");
    }));
}

// A new name saved on the profile page reaches the account's avatar and its row of the menu
// without a restart.
TEST_F(AccountMenuViewTest, ARenameOnTheProfilePageShowsInTheMenuAndOnTheAvatar) {
    const auto avatarName = [&] {
        QObject *avatar = item(QStringLiteral("home_tab_account_avatar"));
        return avatar ? avatar->property("name").toString() : QString();
    };
    ASSERT_TRUE(processEventsUntil([&] { return avatarName() == QStringLiteral("Anna Lee"); }));
    app->router()->go(QStringLiteral("/rooms/settings/profile"));
    QObject *page = nullptr;
    ASSERT_TRUE(processEventsUntil([&] {
        page = item(QStringLiteral("edit_profile_page"));
        QObject *field = item(QStringLiteral("profile_name_field"));
        return page && field && field->property("enabled").toBool();
    }));
    // What typing into the name field hands the page.
    auto *controller = page->property("controller").value<QObject *>();
    ASSERT_TRUE(controller);
    controller->setProperty("nameText", QStringLiteral("Anna Chan"));
    ASSERT_TRUE(processEventsUntil(
        [&] { return item(QStringLiteral("profile_done_button"))->property("enabled").toBool(); }));
    tap(QStringLiteral("profile_done_button"));
    ASSERT_TRUE(processEventsUntil([&] {
        const auto anna = homeserver.user(QStringLiteral("@anna:localhost"));
        return anna && anna->displayName == QStringLiteral("Anna Chan");
    }));

    EXPECT_TRUE(processEventsUntil([&] { return avatarName() == QStringLiteral("Anna Chan"); }))
        << avatarName().toStdString();
    pressAndHold(QStringLiteral("home_tab_settings"));
    ASSERT_TRUE(processEventsUntil([&] { return isShown(QStringLiteral("account_menu")); }));
    EXPECT_TRUE(processEventsUntil([&] {
        return textOf(QStringLiteral("account_menu_name_anna")) == QStringLiteral("Anna Chan");
    })) << textOf(QStringLiteral("account_menu_name_anna")).toStdString();
    // The other account keeps its own name.
    EXPECT_EQ(textOf(QStringLiteral("account_menu_name_ben")), QStringLiteral("Ben Ross"));
}

TEST_F(AccountMenuViewTest, TheNarrowBarsSearchButtonStartsTheChatSearchFromAnyTab) {
    window->setWidth(600);
    ASSERT_TRUE(processEventsUntil([&] { return isShown(QStringLiteral("home_search_button")); }));
    tap(QStringLiteral("home_bar_calls"));
    ASSERT_TRUE(processEventsUntil(
        [&] { return app->router()->location() == QStringLiteral("/rooms/calls"); }));

    tap(QStringLiteral("home_search_button"));
    ASSERT_TRUE(
        processEventsUntil([&] { return app->router()->location() == QStringLiteral("/rooms"); }));
    QObject *page = item(QStringLiteral("chat_list_page"));
    ASSERT_TRUE(page);
    auto *controller = page->property("controller").value<QObject *>();
    ASSERT_TRUE(controller);
    // The search starts once the chat list is the page shown.
    EXPECT_TRUE(processEventsUntil([&] { return controller->property("searchActive").toBool(); }));
    // The bar names its items under their icons.
    EXPECT_EQ(textOf(QStringLiteral("home_bar_name_chats")), QStringLiteral("แชท"));
}

// The button is the search shortcut's own action: like Ctrl+F it leaves the chat list's
// field focused with the earlier search selected, ready to be typed over.
TEST_F(AccountMenuViewTest, TheNarrowBarsSearchButtonIsTheSearchShortcutsSearch) {
    window->setWidth(600);
    ASSERT_TRUE(processEventsUntil([&] { return isShown(QStringLiteral("home_search_button")); }));
    auto *field = qobject_cast<QQuickItem *>(item(QStringLiteral("chat_search_field")));
    ASSERT_TRUE(field);
    auto *controller =
        item(QStringLiteral("chat_list_page"))->property("controller").value<QObject *>();
    ASSERT_TRUE(controller);
    QMetaObject::invokeMethod(controller, "search", Q_ARG(QString, QStringLiteral("old query")));
    ASSERT_TRUE(processEventsUntil(
        [&] { return field->property("text").toString() == QStringLiteral("old query"); }));
    tap(QStringLiteral("home_bar_contacts"));
    ASSERT_TRUE(processEventsUntil(
        [&] { return app->router()->location() == QStringLiteral("/rooms/contacts"); }));
    ASSERT_FALSE(field->hasActiveFocus());

    tap(QStringLiteral("home_search_button"));
    ASSERT_TRUE(
        processEventsUntil([&] { return app->router()->location() == QStringLiteral("/rooms"); }));
    ASSERT_TRUE(processEventsUntil([&] {
        return field->hasActiveFocus() &&
               field->property("selectedText").toString() == QStringLiteral("old query");
    }));
    EXPECT_TRUE(controller->property("searchActive").toBool());
    EXPECT_FALSE(app->shortcuts()->searchPending());
}

TEST_F(AccountMenuViewTest, AddAccountOpensTheSignInForAnotherAccount) {
    pressAndHold(QStringLiteral("home_tab_settings"));
    ASSERT_TRUE(
        processEventsUntil([&] { return isShownInMenu(QStringLiteral("kivo_add_account")); }));
    EXPECT_EQ(inMenu(QStringLiteral("kivo_add_account"))->property("text").toString(),
              QStringLiteral("เพิ่มบัญชี"));

    tapInMenu(QStringLiteral("kivo_add_account"));
    ASSERT_TRUE(processEventsUntil(
        [&] { return app->router()->location() == QStringLiteral("/rooms/settings/addaccount"); }));
    EXPECT_EQ(app->router()->page(), QStringLiteral("addAccount"));
    ASSERT_TRUE(processEventsUntil([&] { return isShown(QStringLiteral("LoginScaffold")); }));
    // The accounts already signed in stay.
    EXPECT_EQ(app->clientsController()->clientNames(),
              (QStringList{QStringLiteral("anna"), QStringLiteral("ben")}));
}

TEST_F(AccountMenuViewTest, TheMenuLeadsToTheAboutDialog) {
    bool aboutShown = false;
    QObject::connect(app, &ChatApp::aboutDialogShown, app, [&] { aboutShown = true; });
    pressAndHold(QStringLiteral("home_tab_settings"));
    ASSERT_TRUE(processEventsUntil([&] { return isShown(QStringLiteral("account_menu")); }));
    EXPECT_EQ(textOf(QStringLiteral("account_menu_about")), QStringLiteral("เกี่ยวกับ ZaviVari"));
    tap(QStringLiteral("account_menu_about"));
    ASSERT_TRUE(processEventsUntil([&] { return aboutShown; }));
    EXPECT_TRUE(processEventsUntil([&] { return !isShown(QStringLiteral("account_menu")); }));
    EXPECT_TRUE(processEventsUntil([&] { return isShown(QStringLiteral("app_about_dialog")); }));
}

} // namespace
} // namespace zv
