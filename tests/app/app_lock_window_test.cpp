/*
 * Checks that the app lock follows what happens to the real window: input restarts the idle wait,
 * minimising or hiding locks, and the lock screen takes the keys away from dialogs and pages.
 * SetUp builds client, host and app in that order and ends unlocked, so the tests share one
 * starting point. They find QML items by object name and read their properties. Idle time moves
 * with the fake clock, while changes of the window and of QML need the event loop to run, hence
 * the calls to processEvents between an action and its check.
 */
#include "api/network_http_client.h"
#include "app/app_router.h"
#include "app/chat_app.h"
#include "app/qml_root_view_host.h"
#include "client/client.h"
#include "client/in_memory_credential_store.h"
#include "client/open_client_database.h"
#include "client/recording_plain_notifier.h"
#include "services/settings_store.h"
#include "support/coro.h"
#include "support/fake_clock.h"
#include "support/quick_input.h"

#include <QKeyEvent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zv {
namespace {

using namespace std::chrono_literals;
using testing::await;
using testing::processEventsUntil;
using testing::sendMouse;

const QString pin = QStringLiteral("135790");

// The real app window offscreen, signed in, with a PIN set and the app unlocked; its time
// comes from a fake clock.
class AppLockWindowTest : public ::testing::Test {
protected:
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
            QStringLiteral("locked"),
            await(openClientDatabase(QStringLiteral("locked"), environment)), options);
        client->bearerToken = QStringLiteral("token");
        clients->append(client);

        // The same hashed entry goes into the store and into the start state, so the lock starts
        // out closed with a PIN that unlock() can answer.
        const QString entry = StoredPin::fromPin(pin).toText();
        await(credentials.write(app_lock_keys::pin, entry));
        ChatAppAccountServices services;
        services.credentials = &credentials;
        services.clock = clock;
        host->setAccountServices(services);
        AppLockStartState start;
        start.pin = entry;
        host->showChatApp(clients, start, store.get());
        app = qobject_cast<ChatApp *>(host->controller());
        window = qobject_cast<QQuickWindow *>(host->rootObject());
        ASSERT_TRUE(app && window);
        // The app reaches the chat list over the event loop; the tests would otherwise begin in
        // the middle of its start.
        ASSERT_TRUE(processEventsUntil(
            [&] { return app->router()->location() == QStringLiteral("/rooms"); }));
        lock = app->appLock();
        ASSERT_TRUE(lock->locked());
        unlock();
    }
    void TearDown() override {
        host.reset();
        // Objects given to deleteLater are destroyed here, so that nothing of the window is left
        // when the client is disposed below.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // There is no client if SetUp failed before making one; TearDown runs even then.
        if (client) {
            await(client->dispose());
        }
    }

    void unlock() {
        ASSERT_TRUE(await(lock->tryUnlock(pin)));
        ASSERT_FALSE(lock->locked());
    }
    // For digits only: the key code is counted up from Qt::Key_0, so '7' gives Qt::Key_7. The
    // events go to the window, which hands them to the item with the focus; that is how a test
    // sees who gets the typing.
    void type(const QString &text) {
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_0 + (c.unicode() - '0'), Qt::NoModifier,
                            QString(c));
            QCoreApplication::sendEvent(window, &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_0 + (c.unicode() - '0'), Qt::NoModifier,
                              QString(c));
            QCoreApplication::sendEvent(window, &release);
        }
    }
    // Gives null when no child has that name and type. The dialog and the message bar are looked
    // up as QObject, not as the default QQuickItem.
    template <typename T = QQuickItem>
    T *find(const char *name) const {
        return window->findChild<T *>(QString::fromLatin1(name));
    }

    QTemporaryDir dir;
    std::unique_ptr<SettingsStore> store;
    InMemoryCredentialStore credentials;
    std::shared_ptr<testing::FakeClock> clock = std::make_shared<testing::FakeClock>();
    std::shared_ptr<ClientList> clients = std::make_shared<ClientList>();
    std::shared_ptr<Client> client;
    // Declared before the host that is built on it, so it is destroyed after the host.
    QQmlEngine engine;
    std::unique_ptr<QmlRootViewHost> host = std::make_unique<QmlRootViewHost>(engine);
    ChatApp *app = nullptr;
    QQuickWindow *window = nullptr;
    AppLockState *lock = nullptr;
};

TEST_F(AppLockWindowTest, AWindowLeftIdleForTheSetTimeLocks) {
    struct Case {
        const char *name;
        // Input into the window after 299 s.
        std::function<void(QQuickWindow &)> input;
    };
    const Case cases[] = {
        {"no input", nullptr},
        {"a key press",
         [](QQuickWindow &window) {
             // Shift alone types nothing, yet it counts as activity.
             QKeyEvent press(QEvent::KeyPress, Qt::Key_Shift, Qt::NoModifier);
             QCoreApplication::sendEvent(&window, &press);
         }},
        {"the pointer moved",
         [](QQuickWindow &window) {
             ASSERT_NO_FATAL_FAILURE(sendMouse(&window, QEvent::MouseMove, QPointF(40, 40),
                                               Qt::NoButton, Qt::NoButton));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        clock->advance(299s);
        EXPECT_FALSE(lock->locked());
        if (c.input) {
            ASSERT_NO_FATAL_FAILURE(c.input(*window));
            // After input at 299 s the wait ends at 599 s: still open at 299 + 299 = 598 s, locked
            // 1 s later. Without input the same last second makes 300 s.
            clock->advance(299s);
            EXPECT_FALSE(lock->locked());
        }
        clock->advance(1s);
        EXPECT_TRUE(lock->locked());
        // Lets the QML side show the lock screen.
        QCoreApplication::processEvents();
        EXPECT_TRUE(find("app_lock_screen")->isVisible());
        // Leaves the next row an open app with a fresh idle wait.
        unlock();
    }
}

TEST_F(AppLockWindowTest, MinimisingOrHidingTheWindowLocksIt) {
    struct Case {
        const char *name;
        std::function<void(QQuickWindow &)> leave;
    };
    const Case cases[] = {
        {"minimised", [](QQuickWindow &window) { window.showMinimized(); }},
        {"hidden to the tray", [](QQuickWindow &window) { window.hide(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.leave(*window);
        // The clock stands still here, so the lock can come from the window's state alone and not
        // from idling.
        ASSERT_TRUE(processEventsUntil([&] { return lock->locked(); }));
        window->showNormal();
        ASSERT_TRUE(processEventsUntil([&] { return window->visibility() == QWindow::Windowed; }));
        EXPECT_TRUE(lock->locked());
        unlock();
        // Shown again, the window counts as in the foreground: no lock at once, the idle
        // wait runs again.
        clock->advance(1s);
        EXPECT_FALSE(lock->locked());
        // 1 + 299 s since the unlock make the full wait.
        clock->advance(299s);
        EXPECT_TRUE(lock->locked());
        unlock();
    }
}

TEST_F(AppLockWindowTest, DialogsAndTheMessageBarAreOutOfReachWhileLocked) {
    // The outer optional tells whether the dialog has ended at all, the inner one whether it ended
    // with a text.
    std::optional<std::optional<QString>> answer;
    auto ask = [&]() -> QCoro::Task<void> {
        AlertDialog::Options options;
        options.title = QStringLiteral("Name");
        answer = co_await showTextInputDialog(app->dialogs(), options);
    };
    // The coroutine reads its captures from the ask object, so ask, and the answer it writes to,
    // must live until the task has ended.
    QCoro::Task<void> asking = ask();
    auto *dialog = find<QObject>("app_alert_dialog");
    auto *input = find("app_alert_dialog_input");
    ASSERT_TRUE(dialog && input);
    ASSERT_TRUE(processEventsUntil([&] { return dialog->property("opened").toBool(); }));
    input->forceActiveFocus();
    type(QStringLiteral("1"));
    EXPECT_EQ(input->property("text").toString(), QStringLiteral("1"));
    // The bar is put up before the lock, to see it disappear together with the dialog.
    app->showAppMessage(QStringLiteral("A message from Bob"));
    auto *bar = find<QObject>("app_message_bar");
    ASSERT_TRUE(processEventsUntil([&] { return bar->property("visible").toBool(); }));

    lock->lockNow();
    QCoreApplication::processEvents();
    QQuickItem *pinField = find("app_lock_pin");
    EXPECT_EQ(window->activeFocusItem(), pinField);
    type(QStringLiteral("24"));
    // The dialog keeps the "1" from before, and the two new digits land in the PIN field: the
    // focus really moved.
    EXPECT_EQ(input->property("text").toString(), QStringLiteral("1"));
    EXPECT_EQ(pinField->property("text").toString(), QStringLiteral("24"));
    EXPECT_FALSE(dialog->property("visible").toBool());
    EXPECT_FALSE(bar->property("visible").toBool());
    // The pages stay built, out of reach; the back button closes no dialog under the lock.
    QQuickItem *pages = find("chat_app_page");
    EXPECT_FALSE(pages->isEnabled());
    // Even a direct request for the focus must fail while the pages are disabled.
    pages->forceActiveFocus();
    EXPECT_FALSE(pages->hasActiveFocus());
    ASSERT_NO_FATAL_FAILURE(sendMouse(window, QEvent::MouseButtonPress, QPointF(40, 40),
                                      Qt::BackButton, Qt::BackButton));
    QCoreApplication::processEvents();
    // Still empty, so the dialog is merely hidden and its task goes on waiting.
    EXPECT_FALSE(answer.has_value());

    unlock();
    QCoreApplication::processEvents();
    EXPECT_TRUE(dialog->property("visible").toBool());
    EXPECT_TRUE(pages->isEnabled());
    // Raises the button's signal directly, without the pointer having to hit it.
    QMetaObject::invokeMethod(find("ok_cancel_alert_dialog_cancel_button"), "clicked");
    ASSERT_TRUE(processEventsUntil([&] { return answer.has_value(); }));
    // Ends the task before the locals it refers to go out of scope.
    await(std::move(asking));
}

} // namespace
} // namespace zv
