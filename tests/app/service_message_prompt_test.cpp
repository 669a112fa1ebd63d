/*
 * Tests when service messages, such as login codes and sign-in notices, appear in a dialog and how
 * they leave it, along with the route and time helpers they use. Messages enter as timeline events
 * from the bot; the center reads and queues them, and the prompt shows the current one while the
 * route, the window and the app lock allow it. Reading runs on another thread and the prompt
 * re-checks on a fake-clock timer, so settle() stands between most actions and their checks. The
 * user's close finishes a message, while a dialog the prompt takes down leaves it current.
 */
#include "app/app_lock_state.h"
#include "app/app_router.h"
#include "app/qml_root_view_host.h"
#include "app/service_message_prompt.h"
#include "app/settings_service_message_preferences.h"
#include "company/service_messages/service_message_center.h"
#include "services/settings_store.h"
#include "support/event_json.h"
#include "support/signed_in_client_fixture.h"
#include "support/sync_fixture_builder.h"

#include <QJsonArray>
#include <QQmlEngine>

#include <gtest/gtest.h>

namespace zv {
namespace {

using namespace std::chrono_literals;
using testing::await;
using testing::processEventsUntil;

const QString bot = QStringLiteral("@zavivari:localhost");
const QString serviceRoom = QStringLiteral("!service:localhost");

// Answers the router's questions so that it finds an account signed in and no room hidden.
class SignedInAccounts : public RouteEnvironment {
public:
    bool anyClientSignedIn() const override { return true; }
    bool hasClientNamed(const QString &) const override { return true; }
    void activateClientNamed(const QString &) override {}
    QCoro::Task<bool> isHiddenServiceRoom(std::optional<QString>, QString) override {
        co_return false;
    }
    void startCall(std::optional<QString>, QString) override {}
};

TEST(IsSignedInRouteTest, OnlyPagesOfASignedInAccountCount) {
    struct Case {
        const char *path;
        bool signedIn;
    };
    // A shared beginning is not enough either way: "/homes" counts although "/home" does not, and
    // adding an account does not count although it lies under "/rooms".
    const Case cases[] = {{"/", false},           {"/home", false},
                          {"/home/login", false}, {"/login", false},
                          {"/login/qr", false},   {"/rooms/settings/addaccount", false},
                          {"/rooms", true},       {"/rooms/settings/devices", true},
                          {"/homes", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(isSignedInRoute(QString::fromLatin1(c.path)), c.signedIn);
    }
}

TEST(DevicesLocationTest, TheClientNameComesBackWhole) {
    // The names hold characters with a meaning in a location, such as &, =, #, ? and %. Left
    // unescaped, "a&client=b" would split into two parameters and "x#y" would lose its end.
    const QString names[] = {QStringLiteral("main"),       QStringLiteral("ZaviVari [1]"),
                             QStringLiteral("a&client=b"), QStringLiteral("x#y"),
                             QStringLiteral("what?now"),   QStringLiteral("50% & #1?")};
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        const QString location = devicesLocationOf(name);
        const std::optional<RouteMatch> match = matchLocation(location);
        ASSERT_TRUE(match);
        EXPECT_EQ(match->page(), matchLocation(QStringLiteral("/rooms/settings/devices"))->page());
        EXPECT_EQ(match->queryValue(QStringLiteral("client")), name);
        // No part of the name may turn into a parameter of its own.
        EXPECT_FALSE(match->queryValue(QStringLiteral("event")));
    }
    // Here & becomes %26, # becomes %23 and ? becomes %3F.
    EXPECT_EQ(devicesLocationOf(QStringLiteral("a&b#c?d")),
              "/rooms/settings/devices?client=a%26b%23c%3Fd");
}

// One account with its hidden service room, the app's real settings store and router, the
// app lock and the prompt, as the root view puts them together.
class ServiceMessagePromptTest : public testing::SignedInClientFixture {
protected:
    void SetUp() override {
        SignedInClientFixture::SetUp();
        store = await(SettingsStore::open(dir.filePath(QStringLiteral("settings.json"))));
        preferences = std::make_unique<SettingsServiceMessagePreferences>(*store);
        // Not the first start: messages that arrive now are new.
        await(preferences->setBool(serviceMessagesHistoryKey(*client), true));
        // The center, the app lock and the prompt share the fixture's clock, which also dates the
        // messages, so one advance moves them all together.
        center = std::make_unique<ServiceMessageCenter>(*preferences, clock);

        testing::SyncFixtureBuilder sync(session.userId);
        // The bot creates the room, and both it and the account are members before the center is
        // attached to the client.
        sync.joined(serviceRoom).create(bot).member(bot).member(session.userId);
        sync.applyTo(*client);
        router = std::make_unique<AppRouter>(accounts);
        await(router->goTo(QStringLiteral("/rooms")));

        AppLockState::Environment lockEnvironment;
        lockEnvironment.credentials = &credentials;
        lockEnvironment.clock = clock;
        lockEnvironment.desktop = true;
        lockEnvironment.anyClientSignedIn = [] { return true; };
        appLock = std::make_unique<AppLockState>(std::move(lockEnvironment), AppLockStartState{});
        // The tests lock the app with lockNow() and unlock it again with this PIN.
        await(appLock->setPin(QStringLiteral("1234")));

        // The prompt shares this list and doesn't get a copy, so an account appended later shows
        // in it at once.
        clients = std::make_shared<ClientList>();
        // The fixture owns the client.
        clients->append(std::shared_ptr<Client>(client.get(), [](Client *) {}));

        ServiceMessagePrompt::Environment environment;
        environment.center = center.get();
        environment.router = router.get();
        environment.appLock = appLock.get();
        environment.clients = clients;
        environment.clock = clock;
        // The language is shared by the whole process, so it is set here for the English texts the
        // tests compare.
        L10n::instance().setLanguage(Language::english);
        environment.openDevices = [this](Client &c) { openedDevicesOf.append(c.clientName()); };
        prompt = std::make_unique<ServiceMessagePrompt>(std::move(environment));
        // Attached last, when the prompt that shows the center's messages already exists.
        center->attachClient(*client);
    }

    void TearDown() override {
        // The prompt holds plain pointers to the center, the router and the lock, so it goes
        // before them. The center goes before the base fixture takes down the client it reads.
        prompt.reset();
        center.reset();
        SignedInClientFixture::TearDown();
    }

    // A bot message in the service room, sent `agoMs` before now.
    QString sendBotMessage(const QJsonObject &content, qint64 agoMs = 1000) {
        // Both senders draw on one counter, so event ids don't repeat within a test.
        const QString eventId = QStringLiteral("$bot%1").arg(++eventCounter);
        applyTimeline(serviceRoom, QJsonArray{testing::roomEventJson(
                                       "m.room.message", eventId, bot,
                                       clock->now().toMSecsSinceEpoch() - agoMs, content)});
        return eventId;
    }
    QString sendLoginCode(const QString &code) {
        // The code travels in its own field, and the body is just plain text. It expires 300'000
        // ms, or five minutes, after the fake clock's present time, so each advance of that clock
        // brings the expiry nearer.
        return sendBotMessage(
            {{"msgtype", "m.text"},
             {"body", "code"},
             {"com.zavivari.login_code",
              QJsonObject{{"code", code},
                          {"expires_at", clock->now().toMSecsSinceEpoch() + 300'000}}}});
    }
    // Security notices arriving in one sync, each {device, milliseconds ago}; their event ids.
    QStringList sendSecurityNotices(const QList<QPair<QString, qint64>> &notices) {
        QJsonArray events;
        QStringList ids;
        for (const auto &[device, agoMs] : notices) {
            ids.append(QStringLiteral("$bot%1").arg(++eventCounter));
            // One time serves as both the event's timestamp and the sign-in time inside the
            // notice.
            const qint64 at = clock->now().toMSecsSinceEpoch() - agoMs;
            QJsonObject content = testing::textContent("notice");
            content.insert("com.zavivari.security_notice",
                           QJsonObject{{"device_name", device}, {"ip", "203.0.113.7"}, {"at", at}});
            events.append(testing::roomEventJson("m.room.message", ids.last(), bot, at, content));
        }
        // All the notices go in together, so the center can meet them as one group and not one
        // after another.
        applyTimeline(serviceRoom, events);
        return ids;
    }

    // The prompt's checks run after the current events; the re-check timer on the clock.
    // The centre reads the service room through the database thread, which takes any number
    // of event-loop rounds: each round waits for a whole read (the first may join one begun
    // before the latest events came, the next reads those).
    void settle() {
        // The window test has dropped the fixture's center and sets appCenter, so the rounds then
        // wait for the app's own one.
        ServiceMessageCenter *reading = center ? center.get() : appCenter;
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
            if (reading) {
                await(reading->rescanClient(*client));
            }
            // A full interval in each round makes the prompt's re-check timer come due.
            clock->advance(ServiceMessagePrompt::recheckInterval);
        }
        // Runs what the last advance of the clock has posted.
        QCoreApplication::processEvents();
    }

    // Reads the marks from the settings, so a test flushes the center's saves first. With nothing
    // stored the list is empty.
    QStringList shownEventIds() {
        return preferences->getStringList(serviceMessagesShownKey(*client)).value_or(QStringList());
    }

    int eventCounter = 0;
    SignedInAccounts accounts;
    InMemoryCredentialStore credentials;
    std::unique_ptr<SettingsStore> store;
    std::unique_ptr<SettingsServiceMessagePreferences> preferences;
    std::unique_ptr<ServiceMessageCenter> center;
    // The app's own centre in the window test.
    ServiceMessageCenter *appCenter = nullptr;
    std::unique_ptr<AppRouter> router;
    std::unique_ptr<AppLockState> appLock;
    std::shared_ptr<ClientList> clients;
    std::unique_ptr<ServiceMessagePrompt> prompt;
    QStringList openedDevicesOf;
};

TEST_F(ServiceMessagePromptTest, ACodeWaitsUntilTheUserCanSeeItAndOnlyTheUserDismissesIt) {
    // Locked before the code arrives, so the message is queued with no chance to be shown.
    appLock->lockNow();
    const QString codeEvent = sendLoginCode(QStringLiteral("123456"));
    settle();
    EXPECT_FALSE(prompt->dialogOpen());
    EXPECT_FALSE(center->displayAllowed());

    // Unlocked: up within the re-check interval.
    ASSERT_TRUE(await(appLock->tryUnlock(QStringLiteral("1234"))));
    QCoreApplication::processEvents();
    clock->advance(ServiceMessagePrompt::recheckInterval);
    ASSERT_TRUE(processEventsUntil([&] { return prompt->dialogOpen(); }));
    EXPECT_EQ(prompt->kind(), QStringLiteral("loginCode"));
    EXPECT_EQ(prompt->title(), QStringLiteral("Login code"));
    // The digits are shown in groups of three, so 123456 becomes "123 456".
    EXPECT_EQ(prompt->code(), QStringLiteral("123 456"));
    EXPECT_EQ(prompt->accountLine(), QString()) << "one account names none";
    EXPECT_EQ(prompt->notes().value(0),
              QStringLiteral("Use this code on the device you are signing in on"));
    EXPECT_EQ(prompt->closeLabel(), QStringLiteral("Close"));

    struct Case {
        const char *name;
        std::function<void()> leave;
        std::function<void()> back;
    };
    // Each row takes away one condition for showing the dialog and then gives it back: the route,
    // the visible window, the unlocked app.
    const Case cases[] = {
        {"adding an account",
         [&] { await(router->goTo(QStringLiteral("/rooms/settings/addaccount"))); },
         [&] { await(router->goTo(QStringLiteral("/rooms"))); }},
        {"the window hidden", [&] { prompt->onLifecycleChanged(Qt::ApplicationHidden); },
         [&] { prompt->onLifecycleChanged(Qt::ApplicationActive); }},
        {"the app locked", [&] { appLock->lockNow(); },
         [&] { ASSERT_TRUE(await(appLock->tryUnlock(QStringLiteral("1234")))); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.leave();
        settle();
        EXPECT_FALSE(prompt->dialogOpen());
        ASSERT_TRUE(center->current()) << "closed by the prompt, the message stays";
        c.back();
        settle();
        EXPECT_TRUE(prompt->dialogOpen());
        // The same code comes back without being sent again, as the center kept it as its current
        // message.
        EXPECT_EQ(prompt->code(), QStringLiteral("123 456"));
    }

    // With a second signed-in account the dialog names the one the code is for.
    clients->append(std::shared_ptr<Client>(client.get(), [](Client *) {}));
    // The list holds the same client twice, which is enough to make the account line appear.
    EXPECT_EQ(prompt->accountLine(), QStringLiteral("alice"));

    prompt->close();
    settle();
    EXPECT_FALSE(prompt->dialogOpen());
    EXPECT_FALSE(center->current());
    // The shown marks are saved in the background, so they are flushed before the settings are
    // read.
    await(center->flushSaves());
    EXPECT_TRUE(shownEventIds().contains(codeEvent));
}

TEST_F(ServiceMessagePromptTest, ClosingBringsTheNextMessageAndSeeDevicesOpensTheAccount) {
    // Three sign-ins make one notice with its two earlier ones.
    const QString newest = sendSecurityNotices({{QStringLiteral("Old laptop"), 3'600'000},
                                                {QStringLiteral("Tablet"), 1'800'000},
                                                {QStringLiteral("Office PC"), 60'000}})
                               .last();
    settle();
    ASSERT_TRUE(prompt->dialogOpen());
    EXPECT_EQ(prompt->kind(), QStringLiteral("securityNotice"));
    EXPECT_EQ(prompt->title(), QStringLiteral("New sign-in"));
    // The sign-ins are 60, 30 and 1 minutes old. The newest gives the notice its device, and the
    // other two are only counted.
    EXPECT_EQ(prompt->deviceName(), QStringLiteral("Office PC"));
    // Just the start is compared; the sign-in time that follows is left to the time helper's own
    // test.
    EXPECT_TRUE(prompt->detail().startsWith(QStringLiteral("IP 203.0.113.7 · ")));
    EXPECT_EQ(prompt->earlierSignIns(), QStringLiteral("Sign-ins before this one: 2"));
    EXPECT_TRUE(prompt->offersDevices());
    EXPECT_EQ(prompt->closeLabel(), QStringLiteral("Ok"));

    // A login code comes first; the notice goes back to the queue.
    sendLoginCode(QStringLiteral("654321"));
    settle();
    ASSERT_TRUE(prompt->dialogOpen());
    EXPECT_EQ(prompt->code(), QStringLiteral("654 321"));
    // The three grouped sign-ins wait in the queue as one message, so the count is 1 and not 3.
    EXPECT_EQ(center->queuedCount(), 1);

    // Closed by the user: the next one shows.
    prompt->close();
    settle();
    ASSERT_TRUE(prompt->dialogOpen());
    EXPECT_EQ(prompt->deviceName(), QStringLiteral("Office PC"));

    // Seeing the devices also finishes the message: the dialog closes, nothing stays pending, and
    // the callback gets the client of the account concerned.
    prompt->seeDevices();
    settle();
    EXPECT_FALSE(prompt->dialogOpen());
    EXPECT_FALSE(center->hasPendingMessage());
    EXPECT_EQ(openedDevicesOf, QStringList{client->clientName()});
    await(center->flushSaves());
    EXPECT_TRUE(shownEventIds().contains(newest));
    // Three notices and one login code make four marks, so the two earlier sign-ins are marked as
    // shown along with the newest.
    EXPECT_EQ(shownEventIds().size(), 4);
}

// The root view puts the prompt's dialog on screen with what it says.
TEST_F(ServiceMessagePromptTest, TheAppWindowShowsTheCodeOnceTheChatsShow) {
    // The app brings its own; the store's shown marks are shared.
    prompt.reset();
    center.reset();
    QQmlEngine engine;
    auto host = std::make_unique<QmlRootViewHost>(engine);
    ChatAppAccountServices services;
    services.clock = clock;
    host->setAccountServices(services);
    host->showChatApp(clients, {}, store.get());
    auto *app = qobject_cast<ChatApp *>(host->controller());
    ASSERT_TRUE(app);
    // From here on settle() waits for this center, since the fixture's own one is gone.
    appCenter = app->serviceMessages();
    // Looks the item up anew on each call, so a dialog created later is still found.
    const auto find = [&](const char *name) {
        return host->rootObject()->findChild<QObject *>(QString::fromLatin1(name));
    };
    // The app moves to its chats by itself through events; if it doesn't get there, the failure
    // prints where it stopped.
    ASSERT_TRUE(processEventsUntil([&] { return isSignedInRoute(app->router()->path()); }))
        << app->router()->location().toStdString();

    sendLoginCode(QStringLiteral("482913"));
    settle();
    // A popup's opened property turns true only when its opening transition has ended, so this may
    // take further rounds of events.
    ASSERT_TRUE(processEventsUntil([&] {
        QObject *dialog = find("service_message_dialog");
        return dialog && dialog->property("opened").toBool();
    }));
    // Thai although SetUp chose English, so bringing up the app has set the language anew.
    EXPECT_EQ(find("service_message_title")->property("text").toString(),
              QStringLiteral("รหัสเข้าสู่ระบบ"));
    EXPECT_EQ(find("service_message_code")->property("text").toString(), QStringLiteral("482 913"));
    // Emits the button's clicked signal, which runs its handler without a mouse event.
    QMetaObject::invokeMethod(find("service_message_close"), "clicked");
    settle();
    // The popup stays visible through its closing transition, so its disappearance is waited for
    // too.
    EXPECT_TRUE(processEventsUntil(
        [&] { return !find("service_message_dialog")->property("visible").toBool(); }));
    EXPECT_FALSE(app->serviceMessages()->current());

    // This center belongs to the app and goes with the host, so the pointer is cleared first.
    appCenter = nullptr;
    host.reset();
    // Runs the deletions the host left posted while the engine, declared before it, still exists.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(ServiceNoticeTimeTest, TodayIsTheTimeOfDayOtherDaysTheDateInTheAppsLanguage) {
    struct Case {
        const char *name;
        Language language;
        QDateTime at;
        QString expected;
    };
    // Only the calendar day decides: 23:59 on January 1 is 16 hours and 6 minutes before this
    // moment, yet it gets its date. In the Thai row the month is translated while the year stays
    // 2026.
    const QDateTime now(QDate(2027, 1, 2), QTime(16, 5));
    const std::vector<Case> cases{
        {"today", Language::english, QDateTime(QDate(2027, 1, 2), QTime(9, 7)), "09:07"},
        {"today in Thai", Language::thai, QDateTime(QDate(2027, 1, 2), QTime(0, 30)), "00:30"},
        {"yesterday", Language::english, QDateTime(QDate(2027, 1, 1), QTime(23, 59)),
         "Jan 1, 2027, 23:59"},
        {"last year", Language::english, QDateTime(QDate(2026, 11, 20), QTime(8, 0)),
         "Nov 20, 2026, 08:00"},
        {"last year in Thai", Language::thai, QDateTime(QDate(2026, 11, 20), QTime(8, 0)),
         QStringLiteral("20 พ.ย. 2026, 08:00")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        L10n::instance().setLanguage(c.language);
        EXPECT_EQ(serviceNoticeTime(c.at, now), c.expected);
    }
    // Puts the shared language back to English, so that the last row's Thai doesn't carry over
    // into later tests.
    L10n::instance().setLanguage(Language::english);
}

} // namespace
} // namespace zv
