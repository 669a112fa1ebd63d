/*
 * Drives the chat app's QML window through its router and its back navigation, and reads the
 * outcome from the router's location and from items found by object name. SetUp builds settings,
 * database, client and host in that order and ends once the router stands on /rooms, so the tests
 * start from the chat list. A test then sets a width, goes to a location and runs the event loop
 * until a condition holds, because pages load and go asynchronously. Pages that were left go by
 * deferred deletion, so loops that open several pages flush those events between rounds.
 */
#include "api/network_http_client.h"
#include "app/app_router.h"
#include "app/back_navigation_scope.h"
#include "app/chat_app.h"
#include "app/qml_root_view_host.h"
#include "client/client.h"
#include "client/in_memory_credential_store.h"
#include "client/open_client_database.h"
#include "client/recording_plain_notifier.h"
#include "services/settings_store.h"
#include "support/compiled_views.h"
#include "support/coro.h"
#include "support/fake_homeserver.h"
#include "support/quick_input.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zv {
namespace {

using testing::await;
using testing::CompiledViews;
using testing::processEventsUntil;

// The real app window with one signed-in account, offscreen.
class ChatAppShellTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so the tests use app and window
    // without checking them again.
    void SetUp() override {
        store = await(SettingsStore::open(dir.filePath(QStringLiteral("settings.json"))));
        ClientDatabaseEnvironment environment;
        environment.credentialStore = std::make_shared<InMemoryCredentialStore>();
        environment.notifier = std::make_shared<RecordingPlainNotifier>();
        environment.supportDirectory = dir.path();
        environment.cacheDirectory = dir.path();
        ClientOptions options;
        options.httpClient = std::make_shared<NetworkHttpClient>();
        client = std::make_shared<Client>(
            QStringLiteral("shell"),
            await(openClientDatabase(QStringLiteral("shell"), environment)), options);
        // Set by hand, without init: a token is enough for the router to settle on /rooms below.
        client->bearerToken = QStringLiteral("token");
        clients->append(client);
        host->showChatApp(clients, {}, store.get());
        app = qobject_cast<ChatApp *>(host->controller());
        window = qobject_cast<QQuickWindow *>(host->rootObject());
        ASSERT_TRUE(app && window);
        ASSERT_TRUE(processEventsUntil(
            [&] { return app->router()->location() == QStringLiteral("/rooms"); }));
    }
    // Runs after a failed SetUp too, hence the check of client. The window goes first and its
    // queued deletions are carried out, so that dispose runs when the views are gone.
    void TearDown() override {
        host.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (client) {
            await(client->dispose());
        }
    }

    // Gives the first match in the window's object tree, hidden or not, and null when there is
    // none. A page still waiting for its deletion can be found as well.
    QQuickItem *item(const char *name) const {
        return window->findChild<QQuickItem *>(QString::fromLatin1(name));
    }
    // isVisible already takes the ancestors into account; the width rules out an item that was
    // made but has no size.
    bool isShown(const char *name) const {
        QQuickItem *found = item(name);
        return found && found->isVisible() && found->width() > 0;
    }

    // Declared first and so destroyed last: the settings file and the database live in it.
    QTemporaryDir dir;
    std::unique_ptr<SettingsStore> store;
    std::shared_ptr<ClientList> clients = std::make_shared<ClientList>();
    std::shared_ptr<Client> client;
    // The recorder and the host refer to the engine. Members are destroyed in reverse order, so it
    // outlives both.
    QQmlEngine engine;
    CompiledViews compiledViews{engine};
    std::unique_ptr<QmlRootViewHost> host = std::make_unique<QmlRootViewHost>(engine);
    // Borrowed from the host, as window is; neither may be used after TearDown resets it.
    ChatApp *app = nullptr;
    QQuickWindow *window = nullptr;
};

TEST_F(ChatAppShellTest, WideWindowsShowTwoPanesWithTheEmptyChatPane) {
    struct Case {
        const char *name;
        int width;
        QString location;
        bool twoPanes;
        bool emptyPane;
        bool navigationBar;
    };
    // Two panes need more than 840: 841 shows both, 840 shows one with the navigation bar. The
    // rows share one window, so each is also a change from the row before.
    const Case cases[] = {
        {"wide chats", 1100, "/rooms", true, true, false},
        {"wide calls", 1100, "/rooms/calls", true, true, false},
        {"wide chat open", 1100, "/rooms/!a:s", true, false, false},
        {"841 is wide", 841, "/rooms", true, true, false},
        {"840 is narrow", 840, "/rooms", false, false, true},
        {"narrow chat", 600, "/rooms/!a:s", false, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        window->setWidth(c.width);
        await(app->router()->goTo(c.location));
        // The checks below read the state at once, also for items that must be absent, so posted
        // work has to run first.
        QCoreApplication::processEvents();
        EXPECT_EQ(isShown("two_pane_layout"), c.twoPanes);
        EXPECT_EQ(isShown("empty_chat_pane"), c.emptyPane);
        EXPECT_EQ(isShown("home_navigation_bar"), c.navigationBar);
        EXPECT_EQ(isShown("home_routed_pages"), c.location.startsWith(QStringLiteral("/rooms/!")));
    }
    // The last row left a narrow window with a chat open, so the pane is hidden by now; item()
    // finds it all the same.
    QQuickItem *text = item("empty_chat_pane_text");
    ASSERT_TRUE(text);
    EXPECT_EQ(text->property("text").toString(), QStringLiteral("เลือกแชทเพื่อเริ่มส่งข้อความ"));
}

TEST_F(ChatAppShellTest, AStartOnTheChatListCompilesNoPageItDoesNotShow) {
    ASSERT_TRUE(processEventsUntil([&] { return isShown("chat_list_page"); }));
    // Proves that the recorder sees compiled views; without this, the checks on the list below
    // would pass on an empty record too.
    EXPECT_TRUE(compiledViews.compiled(QStringLiteral("ChatListPage.qml")));
    // Matched by exact file name, so a view that is renamed has to be renamed here for its row to
    // go on checking something.
    const char *const notShown[] = {
        "ChatPage.qml",
        "GroupDetailsPage.qml",
        "UserProfilePage.qml",
        "GeneralSettingsPage.qml",
        "SettingsHomePage.qml",
        "ContactsPage.qml",
        "CallsPage.qml",
        "AdminHomePage.qml",
        "AdminEmployeesPage.qml",
        "NewGroupPage.qml",
        "PrivacySecurityPage.qml",
        "ProfileLinkPage.qml",
        "CallOverlay.qml",
        "CallPage.qml",
        "RequiredUpdatePage.qml",
        "AppLockScreen.qml",
        "IncomingCallSheet.qml",
        "QuickChatSwitcher.qml",
        "VerifyDevicePage.qml",
        "TelegramLinkSheet.qml",
        "SignInPage.qml",
        "PostSignInLandingPage.qml",
        "AccountMenu.qml",
        "ChatRowMenu.qml",
        "AddContactSheet.qml",
        "ChatFolderEditorSheet.qml",
    };
    for (const char *file : notShown) {
        EXPECT_FALSE(compiledViews.compiled(QString::fromLatin1(file))) << file;
    }
    // The chat page is compiled when a chat first opens.
    await(app->router()->goTo(QStringLiteral("/rooms/!a:s")));
    ASSERT_TRUE(processEventsUntil([&] { return isShown("chat_page"); }));
    EXPECT_TRUE(compiledViews.compiled(QStringLiteral("ChatPage.qml")));
    EXPECT_FALSE(compiledViews.compiled(QStringLiteral("GeneralSettingsPage.qml")));
}

// The pages made from their view files when shown follow the window across the wide width,
// and their back buttons leave them.
TEST_F(ChatAppShellTest, AShownPageFollowsTheWindowsWidthAndItsBackButtonLeavesIt) {
    struct Case {
        const char *location;
        const char *page;
        bool hasBack;
    };
    const Case cases[] = {
        {"/rooms/settings/chat", "general_settings_page", true},
        {"/rooms/newprivatechat", "new_chat_page", true},
        {"/rooms/profile/@bob:s", "user_profile_page", true},
        {"/rooms/contacts", "contacts_page", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.location);
        window->setWidth(1100);
        // Each round starts wide on the chat list, so the page is opened anew and its first "wide"
        // must be true without waiting.
        await(app->router()->goTo(QStringLiteral("/rooms")));
        await(app->router()->goTo(QString::fromLatin1(c.location)));
        ASSERT_TRUE(processEventsUntil([&] { return isShown(c.page); }));
        QQuickItem *page = item(c.page);
        EXPECT_TRUE(page->property("wide").toBool());
        window->setWidth(600);
        // The same pointer is read after both resizes: the page has to be updated in place, not
        // made again, when the window crosses the edge.
        EXPECT_TRUE(processEventsUntil([&] { return !page->property("wide").toBool(); }));
        window->setWidth(1100);
        EXPECT_TRUE(processEventsUntil([&] { return page->property("wide").toBool(); }));
        if (c.hasBack) {
            // Emits the page's own signal, as its back button would. Leaving the location is what
            // counts, not where the app goes.
            QMetaObject::invokeMethod(page, "backRequested");
            EXPECT_TRUE(processEventsUntil(
                [&] { return app->router()->location() != QString::fromLatin1(c.location); }));
        }
        await(app->router()->goTo(QStringLiteral("/rooms")));
        // Qt holds deferred deletions back while events are processed from within a function, so
        // the test sends them itself.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(ChatAppShellTest, TheCallsTabShowsTheCallsPageInBothLayouts) {
    for (const int width : {1100, 600}) {
        SCOPED_TRACE(width);
        window->setWidth(width);
        await(app->router()->goTo(QStringLiteral("/rooms/calls")));
        ASSERT_TRUE(processEventsUntil([&] { return isShown("calls_page"); }));
        EXPECT_FALSE(isShown("home_side_pane_title"));
        EXPECT_FALSE(isShown("home_narrow_page"));
        await(app->router()->goTo(QStringLiteral("/rooms")));
        ASSERT_TRUE(processEventsUntil([&] { return !isShown("calls_page"); }));
        // The left page's view goes before the next one is looked for.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(ChatAppShellTest, ASessionTheServerWillNotRenewEndsOnTheSignInPageWithTheReason) {
    testing::FakeHomeserver homeserver;
    homeserver.addUser(QStringLiteral("@shell:localhost"), QStringLiteral("pw"));
    const testing::FakeSession session =
        homeserver.createSession(QStringLiteral("@shell:localhost"), QStringLiteral("DEV"));
    // Drops the token set by SetUp, so that init signs in with the fake server's session.
    client->bearerToken.reset();
    ClientInitParameters parameters;
    parameters.token = session.accessToken;
    parameters.homeserver = homeserver.baseUrl();
    parameters.userId = session.userId;
    parameters.deviceId = session.deviceId;
    parameters.waitForFirstSync = false;
    await(client->init(parameters));
    // A held sync shows that the sync loop is running, so the expiry below meets a live session
    // and not a sign-in under way.
    ASSERT_TRUE(processEventsUntil([&] { return homeserver.heldSyncCount() == 1; }));

    // Signed in without a refresh token: once the token expires, nothing can renew it.
    homeserver.expireAccessToken(session.accessToken);
    ASSERT_TRUE(
        processEventsUntil([&] { return app->router()->location() == QStringLiteral("/home"); }));
    // Looked up as a plain QObject, because item() finds QQuickItems and nothing else.
    QObject *bar = window->findChild<QObject *>(QStringLiteral("app_message_bar"));
    ASSERT_TRUE(bar);
    ASSERT_TRUE(processEventsUntil([&] { return bar->property("opened").toBool(); }));
    EXPECT_EQ(bar->property("text").toString(),
              QStringLiteral("เซสชันของคุณสิ้นสุดแล้ว โปรดเข้าสู่ระบบอีกครั้ง"));
    EXPECT_FALSE(client->isLogged());
}

TEST_F(ChatAppShellTest, BackLeavesTheLoadingDialogOfRunningWorkOpen) {
    // A location that back could leave, so that finding it unchanged below means something.
    await(app->router()->goTo(QStringLiteral("/rooms/!a:s/details")));
    detail::CompletionSignal finish;
    // A coroutine lambda keeps its captures in the lambda object, not in the coroutine's frame. So
    // work, and run below, are named variables that outlive their tasks.
    std::function<QCoro::Task<int>()> work = [&finish]() -> QCoro::Task<int> {
        co_await qCoro(&finish, &detail::CompletionSignal::completed);
        co_return 7;
    };
    std::optional<TaskResult<int>> result;
    auto run = [&]() -> QCoro::Task<void> {
        result = co_await runWithLoadingDialog<int>(app->dialogs(), *Clock::system(), work);
    };
    QCoro::Task<void> running = run();
    // Back must meet the dialog; before its route is counted it would go to the page.
    ASSERT_TRUE(processEventsUntil([&] { return app->modalRoutes().count() == 1; }));

    // True means the press was taken: the dialog swallows it, while the work goes on and the page
    // stays.
    EXPECT_TRUE(app->backNavigation()->handleKey(Qt::Key_Escape, Qt::NoModifier));
    EXPECT_TRUE(app->backNavigation()->handleMousePress(Qt::BackButton));
    QCoreApplication::processEvents();
    EXPECT_FALSE(result.has_value());
    EXPECT_EQ(app->router()->location(), QStringLiteral("/rooms/!a:s/details"));

    emit finish.completed();
    ASSERT_TRUE(processEventsUntil([&] { return result.has_value(); }));
    await(std::move(running));
    ASSERT_FALSE(result->isError());
    EXPECT_EQ(result->value(), 7);
    EXPECT_EQ(app->modalRoutes().count(), 0);
}

TEST_F(ChatAppShellTest, EscapeClosesAQuestionDialog) {
    // The outer optional is empty until the dialog is gone, the inner one when it closed without a
    // choice. Escape therefore gives a set outer value holding nullopt.
    std::optional<std::optional<OkCancelResult>> answer;
    auto ask = [&]() -> QCoro::Task<void> {
        AlertDialog::Options options;
        options.title = QStringLiteral("Sure?");
        answer = co_await showOkCancelAlertDialog(app->dialogs(), options);
    };
    QCoro::Task<void> asking = ask();
    ASSERT_TRUE(processEventsUntil([&] { return app->modalRoutes().count() == 1; }));
    EXPECT_TRUE(app->backNavigation()->handleBack(true));
    ASSERT_TRUE(processEventsUntil([&] { return answer.has_value(); }));
    await(std::move(asking));
    EXPECT_EQ(*answer, std::nullopt);
    EXPECT_EQ(app->router()->location(), QStringLiteral("/rooms"));
}

TEST_F(ChatAppShellTest, ATouchFlingTowardTheTrailingSideLeavesANarrowPageOnly) {
    window->setWidth(600);
    await(app->router()->goTo(QStringLiteral("/rooms/!a:s")));
    ASSERT_TRUE(processEventsUntil([&] { return isShown("home_routed_pages"); }));
    // Touches are given in window coordinates, so the page must have its place before the finger
    // lands. The macro ends the test if the helper fails, which an assertion inside the helper
    // could not do.
    ASSERT_NO_FATAL_FAILURE(testing::waitUntilPlaced(window));
    // Moves 90 to the right at a constant height, from 100 over 130 to 190. Both layouts get this
    // same gesture, so the width makes the difference.
    const auto fling = [&] {
        testing::TouchFinger finger(window);
        finger.press(QPointF(100, 300));
        finger.moveTo(QPointF(130, 300), 10);
        finger.moveTo(QPointF(190, 300), 10);
        finger.release(10);
    };

    fling();
    EXPECT_TRUE(processEventsUntil([&] {
        return app->router()->location() == QStringLiteral("/rooms");
    })) << app->router()->location().toStdString();

    window->setWidth(1100);
    await(app->router()->goTo(QStringLiteral("/rooms/!a:s")));
    QCoreApplication::processEvents();
    fling();
    // Nothing is expected to change, so there is no condition to wait for; the events are run once
    // before the look at the location.
    QCoreApplication::processEvents();
    EXPECT_EQ(app->router()->location(), QStringLiteral("/rooms/!a:s"))
        << "the wide layout has no back swipe";
}

} // namespace
} // namespace zv
