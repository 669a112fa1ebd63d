/*
 * Runs AppStartup against fakes that append to one shared step list, so a test can compare a whole
 * start-up sequence as strings. The fixture passes pointers to its fakes through
 * AppStartupServices, and a test scripts failures by setting their fields before it calls into
 * AppStartup. A failed start arrives as a StartupFailure kept by the fake root view, and the test
 * awaits its retry callback to drive the second attempt. Log output is read from the process-wide
 * Logger, so the fixture clears it before each test body runs.
 */
#include "api/logger.h"
#include "app/app_startup.h"
#include "client/in_memory_credential_store.h"
#include "client/open_client_database.h"
#include "services/settings_store.h"
#include "support/coro.h"
#include "support/fake_clock.h"
#include "support/gate.h"
#include "support/test_json.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <qcorosignal.h>

#include <gtest/gtest.h>

namespace zv {
namespace {

using testing::await;
using testing::processEventsUntil;

// Records the start-up steps, in order, across every fake service.
struct Steps {
    // Fakes append their step before they decide to throw, so a call that fails still shows up
    // here.
    QStringList list;
    void add(const QString &step) { list.append(step); }
};

using testing::Gate;

class FakeEncryption : public EncryptionLibrary {
public:
    explicit FakeEncryption(Steps &steps)
        : steps(steps) {}
    QCoro::Task<void> initialise(QString folder) override {
        // The folder is part of the recorded step, so the order test also pins the path that is
        // passed in.
        steps.add(QStringLiteral("encryption ") + folder);
        co_return;
    }
    Steps &steps;
};

class FakeClients : public StoredClientsLoader {
public:
    explicit FakeClients(Steps &steps)
        : steps(steps) {}
    QCoro::Task<std::shared_ptr<ClientList>> loadStoredClients(SettingsStore &) override {
        steps.add(QStringLiteral("load clients"));
        // Counts down per call: with 1, the first load throws and a retry gets through.
        // keyUnreadable below has no countdown and throws for as long as it is set.
        if (failuresLeft > 0) {
            --failuresLeft;
            throw Exception(QStringLiteral("no client at all"));
        }
        if (keyUnreadable) {
            throw DatabaseKeyUnreadableError(QStringLiteral("keyring locked"));
        }
        auto list = std::make_shared<ClientList>();
        // The elements are null pointers. Tests look at the size and identity of the list, so a
        // clientCount above 0 does not give clients that can be dereferenced.
        for (int i = 0; i < clientCount; ++i) {
            list->append(std::shared_ptr<Client>());
        }
        co_return list;
    }
    // Returns no tasks; the preload tests build their own and hand them straight to
    // preloadFirstClient.
    std::vector<QCoro::Task<void>> startupLoads(Client &) override { return {}; }

    Steps &steps;
    int failuresLeft = 0;
    int clientCount = 0;
    bool keyUnreadable = false;
};

class FakeMedia : public MediaEngine {
public:
    explicit FakeMedia(Steps &steps)
        : steps(steps) {}
    void initialise() override {
        steps.add(QStringLiteral("media"));
        if (failuresLeft > 0) {
            --failuresLeft;
            throw Exception(QStringLiteral("no media engine"));
        }
    }
    void initVideoPlayback() override {
        steps.add(QStringLiteral("video"));
        // Fails on each call while video is false, unlike initialise, which recovers once
        // failuresLeft reaches 0.
        if (!video) {
            throw Exception(QStringLiteral("no video"));
        }
    }
    QString soundCopiesFolder() const override { return folder; }

    Steps &steps;
    int failuresLeft = 0;
    bool video = true;
    QString folder;
};

class FakeRunner : public RunnerChannel {
public:
    explicit FakeRunner(Steps &steps)
        : steps(steps) {}
    QCoro::Task<QVariant> invokeMethod(QString method, QVariant) override {
        steps.add(QStringLiteral("runner ") + method);
        // A test may set an answer that throws. The exception is then held by the task and
        // rethrown where it is awaited. With no answer set, the reply is an invalid QVariant, not
        // a map.
        if (answer) {
            co_return answer();
        }
        co_return QVariant();
    }
    Steps &steps;
    std::function<QVariant()> answer;
};

class FakeRootView : public RootViewHost {
public:
    explicit FakeRootView(Steps &steps)
        : steps(steps) {}
    void showChatApp(std::shared_ptr<ClientList> clients, AppLockStartState lock,
                     SettingsStore *) override {
        steps.add(QStringLiteral("ChatApp"));
        // Throws before the assignments below, so a failed attempt leaves shownClients and appLock
        // untouched.
        if (failuresLeft > 0) {
            --failuresLeft;
            throw Exception(QStringLiteral("the root view could not be built"));
        }
        shownClients = clients;
        appLock = lock;
    }
    void showStartupErrorApp(StartupFailure f) override {
        steps.add(QStringLiteral("StartupErrorApp"));
        // Keeps the whole failure, including the retry callback that tests call later.
        failure = f;
    }
    Steps &steps;
    int failuresLeft = 0;
    std::shared_ptr<ClientList> shownClients;
    AppLockStartState appLock;
    std::optional<StartupFailure> failure;
};

class AppStartupTest : public ::testing::Test {
protected:
    AppStartupTest() {
        store = await(SettingsStore::open(dir.filePath(QStringLiteral("settings.json"))));
        // The Logger outlives each test, so entries from an earlier one are dropped here. The
        // level is set after the app logging set-up, so that verbose is what the test runs with.
        Logger::instance().initAppLogging();
        Logger::instance().entries.clear();
        Logger::instance().level = LogLevel::verbose;
        AppStartupServices services;
        // Hands out a raw pointer while the fixture keeps ownership. The step is recorded on each
        // call, which is how a retry shows that it asks for the settings again.
        services.loadSettings = [this]() -> QCoro::Task<SettingsStore *> {
            steps.add(QStringLiteral("settings"));
            co_return store.get();
        };
        services.encryption = &encryption;
        services.clients = &clients;
        services.credentials = &credentials;
        services.media = &media;
        services.runner = &runner;
        services.rootView = &rootView;
        services.clock = &clock;
        // The two parts are joined with a plus sign in the stored build marker, giving 1.2.0+7 in
        // the tests below.
        services.package = {QStringLiteral("1.2.0"), QStringLiteral("7")};
        startup = std::make_unique<AppStartup>(std::move(services));
    }
    ~AppStartupTest() override { Logger::instance().level = LogLevel::info; }

    // Declaration order matters here. The fakes bind a reference to steps, so steps comes before
    // them; startup comes last, so it is destroyed first, while the services it points to still
    // exist. The directory is declared before the store and outlives it.
    QTemporaryDir dir;
    std::unique_ptr<SettingsStore> store;
    Steps steps;
    FakeEncryption encryption{steps};
    FakeClients clients{steps};
    InMemoryCredentialStore credentials;
    FakeMedia media{steps};
    FakeRunner runner{steps};
    FakeRootView rootView{steps};
    testing::FakeClock clock;
    std::unique_ptr<AppStartup> startup;
};

TEST_F(AppStartupTest, StartsInOrderAndShowsTheApp) {
    clients.clientCount = 1;
    await(startup->start());
    // The complete list is compared, so an extra step fails the test as well as a missing or
    // misplaced one. No media step appears during start().
    EXPECT_EQ(steps.list, (QStringList{"settings", "encryption ./assets/assets/vodozemac/0.8.1/",
                                       "load clients", "runner getState", "ChatApp"}));
    const QStringList info = testing::loggedMessages(LogLevel::info);
    // A fatal check, because the at() calls below need two entries. Further info lines are
    // allowed.
    ASSERT_GE(info.size(), 2);
    EXPECT_EQ(info.at(0), QStringLiteral("Welcome to ZaviVari <3"));
    EXPECT_EQ(info.at(1), QStringLiteral("ZaviVari started in foreground mode. Rendering GUI..."));
    EXPECT_EQ(rootView.shownClients->size(), 1);
    // The media engine is set up when something first asks whether videos play, once.
    EXPECT_TRUE(startup->videoPlaybackAvailable());
    EXPECT_TRUE(startup->videoPlaybackAvailable());
    // The second query must add nothing: a repeated video step would make the last two entries
    // video, video.
    EXPECT_EQ(steps.list.mid(steps.list.size() - 2), (QStringList{"media", "video"}));
    EXPECT_EQ(steps.list.count(QStringLiteral("media")), 1);
    EXPECT_EQ(store->getString("chat.zavivari.sound_copies_build"), QStringLiteral("1.2.0+7"));
}

TEST_F(AppStartupTest, AFailedStartShowsTheFailureScreenAndRetryLoadsAgain) {
    clients.failuresLeft = 1;
    await(startup->start());
    EXPECT_EQ(steps.list.last(), QStringLiteral("StartupErrorApp"));
    // Fatal, because the optional is dereferenced right after.
    ASSERT_TRUE(rootView.failure);
    EXPECT_EQ(rootView.failure->error, QStringLiteral("no client at all"));
    EXPECT_FALSE(rootView.failure->databaseKeyFailure);
    EXPECT_EQ(testing::loggedMessages(LogLevel::wtf), QStringList{"The app could not start"});

    // Cleared so that the next comparison sees the steps of the retry alone.
    steps.list.clear();
    await(rootView.failure->retry());
    // The encryption library stays initialised; the accounts are loaded again.
    EXPECT_EQ(steps.list, (QStringList{"settings", "load clients", "runner getState", "ChatApp"}));
}

TEST_F(AppStartupTest, AnUnreadableDatabaseKeyIsFlagged) {
    // This error type is what sets the flag; the plain Exception in the test above leaves it
    // false.
    clients.keyUnreadable = true;
    await(startup->start());
    ASSERT_TRUE(rootView.failure);
    EXPECT_TRUE(rootView.failure->databaseKeyFailure);
}

TEST_F(AppStartupTest, ARetryAfterTheAccountsLoadedReusesThem) {
    // Fails at the last step, when the client list already exists. The retry must therefore skip
    // the load step.
    rootView.failuresLeft = 1;
    await(startup->start());
    ASSERT_TRUE(rootView.failure);
    const std::shared_ptr<ClientList> loaded = startup->loadedClients();
    steps.list.clear();
    await(rootView.failure->retry());
    EXPECT_EQ(steps.list, (QStringList{"settings", "runner getState", "ChatApp"}));
    // Compares the pointers, so an equal but newly loaded list would not pass.
    EXPECT_EQ(rootView.shownClients, loaded);
}

TEST_F(AppStartupTest, AMediaEngineThatFailsOnlyTurnsPlaybackOff) {
    media.failuresLeft = 1;
    await(startup->start());
    EXPECT_FALSE(rootView.failure);
    EXPECT_EQ(steps.list.last(), QStringLiteral("ChatApp"));
    // The engine was not touched during start(), so its single scripted failure is still pending
    // for the query below.
    EXPECT_FALSE(steps.list.contains(QStringLiteral("media")));
    EXPECT_FALSE(startup->videoPlaybackAvailable());
    EXPECT_TRUE(steps.list.contains(QStringLiteral("media")));
    // Once the engine fails to initialise, video set-up is not attempted.
    EXPECT_FALSE(steps.list.contains(QStringLiteral("video")));
    EXPECT_TRUE(
        testing::loggedMessages(LogLevel::error).contains("Unable to initialise the media player"));
}

TEST_F(AppStartupTest, MissingVideoOnlyWarns) {
    // Here the engine itself starts and only video throws, which is logged as a warning instead of
    // an error.
    media.video = false;
    await(startup->start());
    EXPECT_EQ(steps.list.last(), QStringLiteral("ChatApp"));
    EXPECT_FALSE(startup->videoPlaybackAvailable());
    EXPECT_TRUE(testing::loggedMessages(LogLevel::warning)
                    .contains("Video cannot be played in the app on this computer"));
}

TEST_F(AppStartupTest, AppLockStateComesFromTheCredentialStore) {
    struct Case {
        const char *name;
        QMap<QString, QString> entries;
        InMemoryCredentialStore::Failure failure;
        // The values are, in order, whether reading the PIN failed, the PIN, and whether
        // biometrics are on. Only the text true turns biometrics on in these cases: yes gives
        // false.
        AppLockStartState expected;
    };
    const Case cases[] = {
        {"nothing stored",
         {},
         InMemoryCredentialStore::Failure::none,
         {false, std::nullopt, false}},
        {"pin and biometrics",
         {{"chat.zavivari.app_lock", "1234"}, {"chat.zavivari.use_biometrics", "true"}},
         InMemoryCredentialStore::Failure::none,
         {false, QStringLiteral("1234"), true}},
        {"pin under the older key",
         {{"chat.dolbex.app_lock", "9999"}, {"chat.zavivari.use_biometrics", "yes"}},
         InMemoryCredentialStore::Failure::none,
         {false, QStringLiteral("9999"), false}},
        {"unreadable store",
         {{"chat.zavivari.app_lock", "1234"}},
         InMemoryCredentialStore::Failure::error,
         {true, std::nullopt, false}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        InMemoryCredentialStore fresh;
        for (auto it = c.entries.begin(); it != c.entries.end(); ++it) {
            fresh.setEntry(it.key(), it.value());
        }
        fresh.setReadFailure(c.failure);
        // Only the credential store is set, so readAppLockStartState must get by without the other
        // services. The store is declared before the AppStartup that points to it and so outlives
        // it.
        AppStartupServices services;
        services.credentials = &fresh;
        AppStartup local(std::move(services));
        Logger::instance().entries.clear();
        EXPECT_EQ(await(local.readAppLockStartState()), c.expected);
        // Checks both directions: the warning must appear when the read fails and must be absent
        // otherwise.
        EXPECT_EQ(testing::loggedMessages(LogLevel::warning)
                      .contains("Unable to read PIN from Secure storage"),
                  c.expected.pinReadFailed);
    }
}

TEST_F(AppStartupTest, RunnerStateIsLoggedByWhatItSays) {
    struct Case {
        const char *name;
        std::function<QVariant()> answer;
        LogLevel level;
        QString line;
    };
    const auto state = [](bool tray, bool drop, bool elevated) {
        // Copies the three flags, since the returned closure runs after the parameters are gone.
        return [=] {
            return QVariant(QVariantMap{
                {"menuBarVisible", tray}, {"dropTarget", drop}, {"elevated", elevated}});
        };
    };
    const Case cases[] = {
        {"all well", state(true, true, false), LogLevel::info,
         "Windows runner: tray icon true, accepts dropped files true, runs as administrator false"},
        {"elevated", state(true, true, true), LogLevel::warning,
         "Windows runner: tray icon true, accepts dropped files true, runs as administrator true"},
        {"no map", [] { return QVariant(); }, LogLevel::warning,
         "Windows runner: tray icon false, accepts dropped files false, runs as administrator "
         "false"},
        {"text is not true",
         [] {
             // QVariant would convert this text to true, so the case checks that only a real
             // boolean counts.
             return QVariant(QVariantMap{{"menuBarVisible", "true"}});
         },
         LogLevel::warning,
         "Windows runner: tray icon false, accepts dropped files false, runs as administrator "
         "false"},
        {"runner error", []() -> QVariant { throw RunnerChannelException("DENIED", "denied"); },
         LogLevel::warning, "Unable to read the Windows runner state"},
        {"no handler", []() -> QVariant { throw MissingRunnerHandlerException("none"); },
         LogLevel::debug, "Windows app presence unavailable"},
    };
    // The app's logging keeps no debug entries, so every entry is caught as it is written.
    QList<LogEvent> written;
    Logger::instance().listener = [&](const LogEvent &e) { written.append(e); };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        runner.answer = c.answer;
        written.clear();
        await(startup->readWindowsRunnerState());
        // Each read must log exactly one entry. The check is fatal because first() needs a
        // non-empty list.
        ASSERT_EQ(written.size(), 1);
        EXPECT_EQ(written.first().level, c.level);
        EXPECT_EQ(written.first().message, c.line);
    }
    // The listener refers to the local list, so the app logging is set up again before that list
    // goes away.
    Logger::instance().initAppLogging();
}

TEST_F(AppStartupTest, PreloadWaitsAtMostTwentySeconds) {
    Gate gate;
    bool loaded = false;
    std::vector<QCoro::Task<void>> loads;
    // The gate and flag are parameters, not captures: this temporary lambda is destroyed at the
    // end of the statement, while the parameters live on in the coroutine frame.
    loads.push_back([](Gate &gate, bool &loaded) -> QCoro::Task<void> {
        co_await gate.wait();
        loaded = true;
    }(gate, loaded));
    bool done = false;
    // Named, so its captures outlive the coroutine.
    auto run = [&]() -> QCoro::Task<void> {
        co_await startup->preloadFirstClient(std::move(loads));
        done = true;
    };
    // QCoro tasks start at once, so the wait is already under way before the clock moves.
    QCoro::Task<void> preload = run();
    clock.advance(std::chrono::seconds(19));
    // Gives a continuation that came due too early the chance to run, so the check for 19 seconds
    // means something.
    QCoreApplication::processEvents();
    EXPECT_FALSE(done);
    // 19 + 1 reaches the limit of 20 seconds while the gate is still closed, so only the timeout
    // can finish the preload.
    clock.advance(std::chrono::seconds(1));
    EXPECT_TRUE(processEventsUntil([&] { return done; }));
    EXPECT_EQ(testing::loggedMessages(LogLevel::warning),
              QStringList{"Chats still loading after 20 s, opening the app anyway"});
    await(std::move(preload));
    // Loading goes on after the app opened.
    gate.open();
    EXPECT_TRUE(processEventsUntil([&] { return loaded; }));
}

TEST_F(AppStartupTest, PreloadFailureOpensTheAppAnyway) {
    std::vector<QCoro::Task<void>> loads;
    loads.push_back([]() -> QCoro::Task<void> {
        throw Exception(QStringLiteral("broken rooms"));
        // Never reached, but it makes the lambda a coroutine. Without it the exception would
        // escape here instead of being stored in the task.
        co_return;
    }());
    await(startup->preloadFirstClient(std::move(loads)));
    EXPECT_EQ(testing::loggedMessages(LogLevel::error),
              QStringList{"Unable to preload chats, opening the app anyway"});
}

TEST_F(AppStartupTest, SoundCopiesAreRemovedOncePerBuild) {
    const QString folder = dir.filePath(QStringLiteral("sounds"));
    media.folder = folder;
    // The nested folder makes the directory non-empty, so the removal has to be recursive.
    QDir().mkpath(folder + QStringLiteral("/nested"));
    await(startup->resetSoundCacheOnNewBuild(*store));
    EXPECT_FALSE(QDir(folder).exists());
    EXPECT_EQ(store->getString("chat.zavivari.sound_copies_build"), QStringLiteral("1.2.0+7"));

    // The folder is put back while the stored build still matches, so the second call must leave
    // it alone.
    QDir().mkpath(folder);
    await(startup->resetSoundCacheOnNewBuild(*store));
    EXPECT_TRUE(QDir(folder).exists());
}

} // namespace
} // namespace zv
