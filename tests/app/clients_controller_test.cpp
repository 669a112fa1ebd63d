/*
 * Exercises the account handling of the app: adding, removing and switching signed-in Matrix
 * accounts, restoring the stored choice, counting unread chats, checking calls, and the rows the
 * account switcher shows. One fixture joins a real controller, settings store and router to a fake
 * homeserver and a fake clock, and a recording hooks object takes what the controller hands on. A
 * typical test fills the shared client list directly, calls start() on the controller and then
 * acts. Much of the work finishes on the Qt event loop, so tests wait with await or
 * processEventsUntil before they compare results.
 */
#include "app/account_switcher.h"
#include "app/app_router.h"
#include "app/clients_controller.h"
#include "client/client.h"
#include "client/in_memory_credential_store.h"
#include "client/recording_plain_notifier.h"
#include "company/api/company_openid.h"
#include "company/client_factory.h"
#include "room/room.h"
#include "services/settings_store.h"
#include "support/coro.h"
#include "support/factory_accounts.h"
#include "support/fake_clock.h"
#include "support/fake_company_server.h"
#include "support/fake_homeserver.h"
#include "support/held_dialog_host.h"
#include "support/language_scope.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zv {
namespace {

using testing::await;
using testing::FakeHomeserver;
using testing::processEventsUntil;

// Records what the controller hands on to the parts of the app that come later.
class RecordingHooks : public ClientsControllerHooks {
public:
    void setUnreadCount(int count) override { unreadCounts.append(count); }
    void ensureCryptoIdentity(Client &client) override {
        identityChecks.append(client.clientName());
    }
    void onCallEvent(Client &, const Event &event) override { callEvents.append(event.eventId); }
    void reviewRings(Client &client) override { reviews.append(client.clientName()); }
    // Adds to both lists in one step, so the same position in calls and intents describes the same
    // call.
    void startCall(Client &, const QString &roomId, CallIntent intent) override {
        calls.append(roomId);
        intents.append(intent);
    }
    // The co_return makes this a coroutine although it has nothing to wait for. Taking the event
    // by value gives the coroutine its own copy.
    QCoro::Task<void> showEventNotification(Client &, Event event) override {
        notified.append(event.eventId);
        co_return;
    }

    QList<int> unreadCounts;
    // Clients are kept by name and not by reference, so a record stays readable after its client
    // is gone.
    QStringList identityChecks;
    QStringList callEvents;
    QStringList reviews;
    QList<CallIntent> intents;
    QStringList notified;
    QStringList calls;
};

// Fixture shared by the controller and switcher tests. Members are destroyed in reverse order of
// declaration, so the directory, the homeserver and the clock outlast the store, the clients and
// the controller that use them. Keep that order when adding a member.
class ClientsControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The store comes first because the controller takes it by reference. It lives in a
        // temporary directory, so each test starts without settings from another.
        store = await(SettingsStore::open(dir.filePath(QStringLiteral("settings.json"))));
        environment = testing::loopbackFactoryEnvironment(dir.path(), clock);
        controller = std::make_unique<ClientsController>(
            clients, *store,
            [this](QString name) -> QCoro::Task<std::shared_ptr<Client>> {
                // The name is a by-value parameter, so the coroutine still owns it after this
                // suspension. The client comes back without a session; a test signs it in itself
                // before passing it to addClient.
                std::shared_ptr<Client> client = co_await createMatrixClient(name, environment);
                // Recorded here as well as in signedInClient, so TearDown also reaches clients
                // that never entered the list or have left it.
                made.append(client);
                co_return client;
            },
            clock, &hooks);
        // Router and controller need each other: the router is built on the controller, and the
        // controller then gets a plain pointer back. The fixture owns both.
        router = std::make_unique<AppRouter>(*controller);
        controller->setRouter(router.get());
    }

    void TearDown() override {
        // The controller goes first, so it is no longer there to react while the clients are shut
        // down one by one.
        controller.reset();
        for (const auto &client : made) {
            // Some tests end with clients that are already stopped, for example after a second
            // sign-in as the same user. Those are not disposed again.
            if (!client->isStopped()) {
                await(client->dispose());
            }
        }
    }

    // A client of the factory, signed in as the user with a session of its own.
    std::shared_ptr<Client> signedInClient(const QString &name, const QString &userId) {
        std::shared_ptr<Client> client = await(createMatrixClient(name, environment));
        made.append(client);
        signIn(*client, userId);
        return client;
    }

    void signIn(Client &client, const QString &userId) {
        testing::signInAt(homeserver, client, userId);
    }

    void addLoaded(const QStringList &names) {
        for (const QString &name : names) {
            // The name doubles as the localpart, so "work" signs in as "@work:localhost".
            // Appending here bypasses addClient: no name is written to the store and no signal is
            // sent, so a test has to call start() or emit clientsChanged afterwards.
            clients->append(signedInClient(name, QStringLiteral("@") + name + ":localhost"));
        }
    }

    // The switcher's rows as "name|localpart|unread|current" lines.
    static QStringList rowsOf(const AccountSwitcher &switcher) {
        QStringList rows;
        for (const AccountSwitcher::Row &row : switcher.rows()) {
            // The client name comes first, before a colon. Client "sam" shown as "Sam Lee" with
            // localpart "sam", no unread chats and active gives "sam:Sam Lee|sam|0|current"; an
            // empty localpart leaves two bars side by side.
            rows.append(row.clientName + QLatin1Char(':') + row.displayName + QLatin1Char('|') +
                        row.localpart + QLatin1Char('|') + QString::number(row.unreadCount) +
                        (row.current ? QStringLiteral("|current") : QString()));
        }
        return rows;
    }

    QTemporaryDir dir;
    FakeHomeserver homeserver;
    // The clients' environment and the controller share this one clock, so advancing it moves time
    // for both.
    std::shared_ptr<testing::FakeClock> clock = std::make_shared<testing::FakeClock>();
    std::unique_ptr<SettingsStore> store;
    ClientFactoryEnvironment environment;
    // Shared with the controller, so what a test appends or clears here is what the controller
    // sees.
    std::shared_ptr<ClientList> clients = std::make_shared<ClientList>();
    // Holds every client made through the fixture until the end of the test, even after the
    // controller has dropped it from its list.
    QList<std::shared_ptr<Client>> made;
    RecordingHooks hooks;
    std::unique_ptr<ClientsController> controller;
    std::unique_ptr<AppRouter> router;
};

using AccountSwitcherTest = ClientsControllerTest;

TEST_F(ClientsControllerTest, ASignInNeedsAFreeAccountPlace) {
    addLoaded({QStringLiteral("one"), QStringLiteral("two")});
    controller->start();
    const std::shared_ptr<Client> third = await(controller->loginClient());
    // Asking for a sign-in client does not take a place yet. The client joins the list through
    // addClient, once it has a session.
    EXPECT_FALSE(clients->contains(third));
    // The name is the application name, a dash and the clock's milliseconds times 1000. The fake
    // clock has not been advanced, so the value can be worked out again here.
    EXPECT_EQ(third->clientName(), QCoreApplication::applicationName() + QLatin1Char('-') +
                                       QString::number(clock->nowMs() * 1000));
    // Asking again before the sign-in ends gives the same client.
    const std::shared_ptr<Client> again = await(controller->loginClient());
    EXPECT_EQ(again, third) << again->clientName().toStdString() << " " << made.size();

    signIn(*third, QStringLiteral("@three:localhost"));
    // With two accounts loaded this fills the third and last place. Adding also makes the client
    // active and stores its name, both as the active account and in the list of stored clients.
    EXPECT_EQ(await(controller->addClient(third)), third);
    EXPECT_EQ(controller->activeClient(), third);
    EXPECT_EQ(store->getString(ClientsController::activeAccountKey), third->clientName());
    EXPECT_TRUE(store->getStringList(settings_keys::storedClients)->contains(third->clientName()));
    try {
        await(controller->loginClient());
        // Reached when loginClient returns normally; without this line the test would pass even if
        // no exception came.
        ADD_FAILURE() << "a fourth account was offered";
    } catch (const AccountLimitReachedException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Account limit reached"));
    }
}

TEST_F(ClientsControllerTest, SigningInAgainAsTheSameUserKeepsTheExistingClient) {
    addLoaded({QStringLiteral("work")});
    controller->start();
    const std::shared_ptr<Client> again = await(controller->loginClient());
    signIn(*again, QStringLiteral("@work:localhost"));
    // Copied before addClient, which signs this client out. The token is needed below to tell
    // which of the two sessions was ended.
    const QString newToken = *again->bearerToken;

    EXPECT_EQ(await(controller->addClient(again)), clients->first());
    EXPECT_EQ(controller->activeClient(), clients->first());
    EXPECT_EQ(clients->size(), 1);
    // The fresh session is the one given up: exactly one logout arrives and it carries the new
    // token, while the client already in the list stays signed in.
    const auto logouts = homeserver.server().requests(QStringLiteral("/_matrix/client/v3/logout"));
    ASSERT_EQ(logouts.size(), 1);
    EXPECT_EQ(logouts.first().headers.value("authorization"),
              QByteArray("Bearer " + newToken.toUtf8()));
    EXPECT_TRUE(again->isStopped());
    EXPECT_TRUE(clients->first()->isLogged());
}

TEST_F(ClientsControllerTest, RemovingAClientMovesTheActiveAccountAndTheRoute) {
    struct Case {
        const char *name;
        int count;
        int active;
        int removed;
        // Position in the list as it is after the removal. With three clients, 1 active and 2
        // removed, the active one is still at 1. With 0 active and 0 removed, position 0 is the
        // client that was at 1 before. Empty means that no account is left.
        std::optional<int> activeAfter;
        // An empty string means the route must stay on the devices page opened before the removal.
        QString location;
        bool activeAccountKept;
    };
    const Case cases[] = {
        {"active at position 2 of 3", 3, 2, 2, 0, QStringLiteral("/rooms"), true},
        {"active at position 0 of 3", 3, 0, 0, 0, QStringLiteral("/rooms"), true},
        {"another than the active one", 3, 1, 2, 1, QString(), true},
        {"the last one", 1, 0, 0, std::nullopt, QStringLiteral("/home"), false},
    };
    int round = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Clients of earlier rounds live on in the fixture's record, so their subscriptions are
        // ended before the list is emptied. Afterwards their names could no longer be read from
        // the list.
        for (const auto &client : *clients) {
            controller->cancelClientSubscriptions(client->clientName());
        }
        clients->clear();
        QStringList names;
        for (int i = 0; i < c.count; ++i) {
            // The round number keeps names apart: the first case uses "c0_0" to "c0_2", the second
            // starts at "c1_0". No account is signed in twice over the rounds.
            names.append(QStringLiteral("c%1_%2").arg(round).arg(i));
        }
        ++round;
        addLoaded(names);
        // addLoaded does not store names, so they are written by hand. Otherwise the later check
        // that the removed name is gone from the store would hold without any removal.
        await(store->setStringList(settings_keys::storedClients, names));
        controller->start();
        // A copy, because the positions in the case refer to the list before the removal.
        const ClientList before = *clients;
        controller->setActiveClient(before.at(c.active));
        const std::shared_ptr<Client> removed = before.at(c.removed);
        await(router->goTo(QStringLiteral("/rooms/settings/devices")));
        // Signed out as the login-state stream would report it.
        removed->bearerToken.reset();

        await(controller->removeClient(removed));

        EXPECT_FALSE(clients->contains(removed));
        EXPECT_FALSE(
            store->getStringList(settings_keys::storedClients)->contains(removed->clientName()));
        if (c.activeAfter) {
            EXPECT_EQ(controller->activeClient(), clients->at(*c.activeAfter));
        } else {
            // The removed client stays as the fallback until another signs in.
            EXPECT_EQ(controller->activeClient(), removed);
        }
        EXPECT_EQ(router->location(),
                  c.location.isEmpty() ? QStringLiteral("/rooms/settings/devices") : c.location);
        EXPECT_EQ(store->contains(ClientsController::activeAccountKey), c.activeAccountKept);
    }
}

TEST_F(ClientsControllerTest, TheStoredActiveAccountIsRestored) {
    struct Case {
        const char *name;
        std::optional<QString> stored;
        QString active;
    };
    const Case cases[] = {
        {"stored name", QStringLiteral("b"), QStringLiteral("b")},
        {"unknown name", QStringLiteral("gone"), QStringLiteral("a")},
        {"nothing stored", std::nullopt, QStringLiteral("a")},
    };
    // Loaded once for all cases. The fixture's own controller is not started in this test, so the
    // stored value is read and written by the fresh one.
    addLoaded({QStringLiteral("a"), QStringLiteral("b")});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.stored) {
            await(store->setString(ClientsController::activeAccountKey, *c.stored));
        } else {
            await(store->remove(ClientsController::activeAccountKey));
        }
        // A new controller on the same list and store plays the part of an app restart. It gets an
        // empty client factory, since no sign-in is asked for here.
        ClientsController fresh(clients, *store, {}, clock, &hooks);
        fresh.start();
        EXPECT_EQ(fresh.activeClientName(), c.active);
        // The name in use is also written back: "gone" and a missing value both end up as "a", the
        // first client in the list.
        EXPECT_EQ(store->getString(ClientsController::activeAccountKey), c.active);
        // A client that is not in the list changes nothing.
        fresh.setActiveClient(made.first() == clients->first() ? nullptr : made.first());
        EXPECT_EQ(fresh.activeClientName(), c.active);
    }
}

TEST_F(ClientsControllerTest, AClientQueryMakesThatAccountActiveBeforeThePageShows) {
    addLoaded({QStringLiteral("first"), QStringLiteral("second")});
    controller->start();
    ASSERT_EQ(controller->activeClientName(), QStringLiteral("first"));
    QString activeWhenShown;
    // Reads the active account at the moment the route changes. A check after goTo alone could not
    // tell whether the switch came before or after the page change.
    QObject::connect(router.get(), &AppRouter::locationChanged,
                     [&] { activeWhenShown = controller->activeClientName(); });

    await(router->goTo(QStringLiteral("/rooms/!abc:localhost?client=second")));
    EXPECT_EQ(router->page(), QStringLiteral("chat"));
    EXPECT_EQ(activeWhenShown, QStringLiteral("second"));

    // A name that no account has leaves the active one.
    await(router->goTo(QStringLiteral("/rooms?client=nobody")));
    EXPECT_EQ(activeWhenShown, QStringLiteral("second"));
}

TEST_F(ClientsControllerTest, SubscriptionsExistOncePerClientAndEndWithTheClient) {
    addLoaded({QStringLiteral("solo")});
    Client &client = *clients->first();
    controller->start();
    // start() has already subscribed this client, so this is the second registration. The unknown
    // name after it must be ignored.
    controller->registerClientSubscriptions(QStringLiteral("solo"));
    controller->registerClientSubscriptions(QStringLiteral("unknown"));

    const auto syncWith = [&](const QString &accountDataType) {
        SyncUpdate update;
        update.nextBatch = QStringLiteral("s1");
        update.accountData = QList<BasicEvent>{BasicEvent(accountDataType, QJsonObject())};
        // Puts the update straight into the client's sync stream, so the test decides exactly
        // which account data type arrives.
        client.onSync.add(update);
    };
    // Starting may already have caused identity checks, so the test counts from here and not from
    // zero.
    const int checksBefore = int(hooks.identityChecks.size());
    syncWith(QStringLiteral("m.cross_signing.master"));
    syncWith(QStringLiteral("m.push_rules"));
    ASSERT_TRUE(processEventsUntil([&] { return hooks.reviews.size() >= 2; }));
    // The wait ends at the second review. One more turn of the event loop lets a surplus one
    // arrive, which a doubled subscription would cause, before the exact count is compared.
    QCoreApplication::processEvents();
    // One sync subscription despite two registrations; only the cross-signing key
    // starts the identity check again.
    EXPECT_EQ(hooks.reviews.size(), 2);
    EXPECT_EQ(hooks.identityChecks.size(), checksBefore + 1);

    controller->cancelClientSubscriptions(QStringLiteral("solo"));
    syncWith(QStringLiteral("m.cross_signing.master"));
    QCoreApplication::processEvents();
    EXPECT_EQ(hooks.reviews.size(), 2);
}

TEST_F(ClientsControllerTest, ASignOutSeenOnTheLoginStateRemovesTheClient) {
    addLoaded({QStringLiteral("x"), QStringLiteral("y")});
    controller->start();
    await(router->goTo(QStringLiteral("/rooms")));
    const std::shared_ptr<Client> x = clients->first();
    // A state of loggedIn must leave the list alone; the logout below is what removes the client.
    x->onLoginState.add(LoginState::loggedIn);
    QCoreApplication::processEvents();
    EXPECT_TRUE(clients->contains(x));

    await(x->logout());
    ASSERT_TRUE(processEventsUntil([&] { return !clients->contains(x); }));
    EXPECT_EQ(controller->activeClientName(), QStringLiteral("y"));
}

// The suite name is an alias of the controller fixture, so these tests get the same set-up under a
// name of their own.
TEST_F(AccountSwitcherTest, ListsTheSignedInAccountsWithTheirNamesAndUnreadChats) {
    homeserver.addUser(QStringLiteral("@sam:localhost"), QStringLiteral("secret"),
                       QStringLiteral("Sam Lee"));
    homeserver.addUser(QStringLiteral("@samuel:localhost"), QStringLiteral("secret"),
                       QStringLiteral("Sam Lee"));
    homeserver.addUser(QStringLiteral("@kim:localhost"), QStringLiteral("secret"));
    addLoaded({QStringLiteral("sam"), QStringLiteral("samuel")});
    controller->start();
    AccountSwitcher switcher(*controller);
    EXPECT_TRUE(switcher.canAddAccount());

    clients->append(signedInClient(QStringLiteral("kim"), QStringLiteral("@kim:localhost")));
    // The client was appended behind the controller's back, so the signal that tells the switcher
    // to read the list again is sent by hand.
    emit controller->clientsChanged();
    const QString roomId =
        homeserver.createRoom(QStringLiteral("@samuel:localhost"), {}, QStringLiteral("Plans"));
    // Two notifications in one room count as one unread chat, which is why samuel's row ends in 1
    // and not 2.
    const QJsonObject unread{{QStringLiteral("unread_notifications"),
                              QJsonObject{{QStringLiteral("notification_count"), 2}}}};
    const QJsonObject rooms{{QStringLiteral("join"), QJsonObject{{roomId, unread}}}};
    homeserver.pushSync(QJsonObject{{QStringLiteral("rooms"), rooms}},
                        QStringLiteral("@samuel:localhost"));

    // The same display name twice shows the localparts; a user without one shows the
    // localpart as the name. The third account leaves no place for another.
    const QStringList expected = {QStringLiteral("sam:Sam Lee|sam|0|current"),
                                  QStringLiteral("samuel:Sam Lee|samuel|1"),
                                  QStringLiteral("kim:kim||0")};
    // Names come from profile requests and the count from a sync, in no fixed order, so the test
    // waits until all rows match at once.
    EXPECT_TRUE(processEventsUntil([&] { return rowsOf(switcher) == expected; }))
        << rowsOf(switcher).join(QLatin1Char(' ')).toStdString();
    EXPECT_FALSE(switcher.canAddAccount());
    EXPECT_EQ(switcher.rowCount(), 3);
    EXPECT_EQ(switcher.data(switcher.index(1), AccountSwitcher::unreadCountRole).toInt(), 1);
    // No profile request outlives the test.
    EXPECT_TRUE(processEventsUntil([&] { return !switcher.loadingProfiles(); }));
}

// Each row shows its account's own profile: the picture, and the name unless it is blank.
TEST_F(AccountSwitcherTest, EachRowShowsItsAccountsOwnProfile) {
    homeserver.addUser(QStringLiteral("@ann:localhost"), QStringLiteral("secret"),
                       QStringLiteral("Ann Wong"));
    homeserver.setAvatarUrl(QStringLiteral("@ann:localhost"),
                            QStringLiteral("mxc://localhost/ann"));
    // A display name of spaces counts as none, so the row falls back to the localpart "blank".
    homeserver.addUser(QStringLiteral("@blank:localhost"), QStringLiteral("secret"),
                       QStringLiteral("   "));
    addLoaded({QStringLiteral("ann"), QStringLiteral("blank")});
    controller->start();
    AccountSwitcher switcher(*controller);
    const QStringList expected = {QStringLiteral("ann:Ann Wong||0|current"),
                                  QStringLiteral("blank:blank||0")};
    EXPECT_TRUE(processEventsUntil([&] {
        return !switcher.loadingProfiles() && rowsOf(switcher) == expected;
    })) << rowsOf(switcher).join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(switcher.data(switcher.index(0), AccountSwitcher::avatarUrlRole).toString(),
              QStringLiteral("mxc://localhost/ann"));
    EXPECT_EQ(switcher.data(switcher.index(1), AccountSwitcher::avatarUrlRole).toString(),
              QString());
}

TEST_F(ClientsControllerTest, TheUnreadBadgesAreToldAgainOnlyWhenACountMoved) {
    const QString sam = QStringLiteral("@sam:localhost");
    homeserver.addUser(sam, QStringLiteral("secret"));
    addLoaded({QStringLiteral("sam")});
    controller->start();
    int told = 0;
    QObject::connect(controller.get(), &ClientsController::unreadCountChanged, [&] { ++told; });
    const QString roomId = homeserver.createRoom(sam, {}, QStringLiteral("Plans"));
    const auto pushUnread = [&](int notifications) {
        const QJsonObject unread{
            {QStringLiteral("unread_notifications"),
             QJsonObject{{QStringLiteral("notification_count"), notifications}}}};
        const QJsonObject rooms{{QStringLiteral("join"), QJsonObject{{roomId, unread}}}};
        homeserver.pushSync(QJsonObject{{QStringLiteral("rooms"), rooms}}, sam);
    };
    pushUnread(2);
    // Waits for the signal as well as the count, so that the number of signals kept below includes
    // the one for this change.
    ASSERT_TRUE(processEventsUntil([&] { return controller->activeUnreadCount() == 1 && told; }));
    const int toldOnce = told;
    EXPECT_EQ(store->getInt(ClientsController::unreadKeyPrefix + QStringLiteral("sam")), 1);

    // A third message in the same unread chat: still one unread chat, nothing to redraw.
    const qsizetype reviewed = hooks.reviews.size();
    pushUnread(3);
    ASSERT_TRUE(processEventsUntil([&] { return hooks.reviews.size() > reviewed; }));
    EXPECT_EQ(told, toldOnce);
    EXPECT_EQ(hooks.unreadCounts.last(), 1);

    pushUnread(0);
    ASSERT_TRUE(processEventsUntil([&] { return controller->activeUnreadCount() == 0; }));
    // Going from one unread chat to none is a real change, so exactly one more signal is due, and
    // the stored count follows to 0.
    EXPECT_TRUE(processEventsUntil([&] { return told == toldOnce + 1; }));
    EXPECT_EQ(store->getInt(ClientsController::unreadKeyPrefix + QStringLiteral("sam")), 0);
}

TEST_F(AccountSwitcherTest, ChoosingAnAccountMakesItActiveAndGoesToTheChats) {
    struct Case {
        const char *name;
        QString chosen;
        QString active;
    };
    // The cases build on each other: the first makes "right" active, the second chooses it again,
    // and the third must leave it active. Their order matters.
    const Case cases[] = {
        {"another account", QStringLiteral("right"), QStringLiteral("right")},
        {"the active one", QStringLiteral("right"), QStringLiteral("right")},
        {"an unknown name", QStringLiteral("gone"), QStringLiteral("right")},
    };
    addLoaded({QStringLiteral("left"), QStringLiteral("right")});
    controller->start();
    AccountSwitcher switcher(*controller);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each round starts inside a chat, so that arriving at /rooms shows that select() moved
        // the route, even when the active account stays the same.
        await(router->goTo(QStringLiteral("/rooms/!abc:localhost")));
        switcher.select(c.chosen);
        ASSERT_TRUE(
            processEventsUntil([&] { return router->location() == QStringLiteral("/rooms"); }));
        EXPECT_EQ(controller->activeClientName(), c.active);
        EXPECT_EQ(store->getString(ClientsController::activeAccountKey), c.active);
        EXPECT_TRUE(switcher.rows().at(1).current);
        EXPECT_FALSE(switcher.rows().at(0).current);
    }
    // No profile request outlives the test.
    EXPECT_TRUE(processEventsUntil([&] { return !switcher.loadingProfiles(); }));
}

TEST_F(AccountSwitcherTest, AddAccountSignsInAnotherAccountWhileAPlaceIsFree) {
    addLoaded({QStringLiteral("first"), QStringLiteral("second")});
    controller->start();
    AccountSwitcher switcher(*controller);
    await(router->goTo(QStringLiteral("/rooms")));

    ASSERT_TRUE(switcher.addAccount());
    ASSERT_TRUE(processEventsUntil(
        [&] { return router->location() == QStringLiteral("/rooms/settings/addaccount"); }));
    EXPECT_EQ(router->page(), QStringLiteral("addAccount"));

    // What the sign-in page does with the code the user typed.
    const std::shared_ptr<Client> added = await(controller->loginClient());
    signIn(*added, QStringLiteral("@third:localhost"));
    await(controller->addClient(added));

    ASSERT_TRUE(processEventsUntil([&] { return switcher.rows().size() == 3; }));
    EXPECT_EQ(switcher.rows().at(0).clientName, QStringLiteral("first"));
    EXPECT_EQ(switcher.rows().at(1).clientName, QStringLiteral("second"));
    EXPECT_EQ(switcher.rows().at(2).clientName, added->clientName());
    EXPECT_TRUE(switcher.rows().at(2).current);
    EXPECT_FALSE(switcher.rows().at(0).current);
    EXPECT_EQ(controller->activeClient(), added);

    // Three accounts: the entry goes and a call from a view still showing it is refused.
    EXPECT_FALSE(switcher.canAddAccount());
    // Leaves the sign-in page first. Otherwise the location could not show whether the refused
    // call had opened it again.
    await(router->goTo(QStringLiteral("/rooms")));
    EXPECT_FALSE(switcher.addAccount());
    QCoreApplication::processEvents();
    EXPECT_EQ(router->location(), QStringLiteral("/rooms"));
    // No profile request outlives the test.
    EXPECT_TRUE(processEventsUntil([&] { return !switcher.loadingProfiles(); }));
}

TEST_F(ClientsControllerTest, ASessionThatCannotBeRenewedAsksTheUserToSignInAgain) {
    struct Case {
        const char *name;
        QStringList accounts;
        QString location;
    };
    const Case cases[] = {
        {"the only account", {QStringLiteral("solo")}, QStringLiteral("/home")},
        {"one of two",
         {QStringLiteral("first"), QStringLiteral("second")},
         QStringLiteral("/rooms")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Ends what the previous case left subscribed, so its clients cannot add messages or route
        // changes to this one.
        for (const auto &client : *clients) {
            controller->cancelClientSubscriptions(client->clientName());
        }
        clients->clear();
        addLoaded(c.accounts);
        controller->start();
        const std::shared_ptr<Client> ended = clients->first();
        await(router->goTo(QStringLiteral("/rooms")));
        QStringList bars;
        const QMetaObject::Connection shown =
            QObject::connect(controller.get(), &ClientsController::messageBarShown,
                             [&](const QString &text, int) { bars.append(text); });
        // The server lets the first account's token expire; no refresh token was given
        // with it, so nothing can renew the session.
        ASSERT_TRUE(processEventsUntil([&] {
            return homeserver.heldSyncCount("@" + c.accounts.first() + ":localhost") == 1;
        }));
        homeserver.expireAccessToken(*ended->bearerToken);

        ASSERT_TRUE(processEventsUntil([&] { return !clients->contains(ended); }));
        EXPECT_EQ(ended->onSessionClear.latest(), SessionClearReason::softLogoutRefreshFailed);
        // With no account left the user lands on /home. When "second" remains, the app stays among
        // the chats at /rooms.
        ASSERT_TRUE(processEventsUntil([&] { return router->location() == c.location; }));
        EXPECT_EQ(bars, QStringList{qtTrId("sessionEndedSignInAgain")});
        // qtTrId returns the id itself when no translation is found. This shows that the message
        // compared above is real text and not two equal ids.
        EXPECT_NE(qtTrId("sessionEndedSignInAgain"), QStringLiteral("sessionEndedSignInAgain"));
        // The slot writes to a list that lives for one round, while the controller lives on, so
        // the connection has to end here.
        QObject::disconnect(shown);
    }
}

TEST_F(ClientsControllerTest, ACallToAColleagueWhoTakesCallsOnlyFromContactsIsRefused) {
    // The dialog title is compared as English text, so the language is fixed for the test.
    testing::LanguageScope english(Language::english);
    testing::FakeCompanyServer company;
    // The company server checks a caller's OpenID token by asking the fake homeserver which user
    // it belongs to, so both servers agree on who is calling.
    company.setOpenIdVerifier(
        [this](const QString &token) { return homeserver.openIdUserId(token); });
    company.serveContacts();
    const QString base = company.baseUrl().toString();
    setCompanyServiceUrlSource([base] { return base; });
    // The address source is set outside the fixture and would outlast this test. The guard is
    // declared after the server, so it clears the source before the server is destroyed, also when
    // an assertion returns early.
    const auto restore = qScopeGuard([] { setCompanyServiceUrlSource({}); });
    const QString bob = QStringLiteral("@bob:localhost");
    homeserver.addUser(bob, QStringLiteral("pw"), QStringLiteral("Bob"));
    addLoaded({QStringLiteral("solo")});
    Client &client = *clients->first();
    const QString direct = homeserver.createDirectChat(QStringLiteral("@solo:localhost"), bob);
    // The call check depends on knowing the chat partner, so the room must have reached the client
    // and be known as a direct chat with Bob first.
    ASSERT_TRUE(processEventsUntil([&] {
        const std::shared_ptr<Room> room = client.getRoomById(direct);
        return room && room->directChatPartnerId() == bob;
    }));
    testing::HeldDialogHost dialogs;
    controller->setDialogHost(&dialogs);

    // The two answers in this test differ in the last argument alone: false leads to the refusal,
    // true lets the call through.
    company.setPrivacyAnswer(bob, true, false);
    controller->startCall(std::nullopt, direct);
    ASSERT_TRUE(processEventsUntil([&] { return dialogs.open != nullptr; }));
    EXPECT_EQ(dialogs.titles,
              QStringList{QStringLiteral("Bob only accepts calls from their contacts")});
    // The dialog merely informs, so it offers no cancel, and accepting it must not start the call.
    EXPECT_FALSE(dialogs.open->hasCancel());
    dialogs.open->accept();
    EXPECT_TRUE(hooks.calls.isEmpty());

    // The answer is kept for two minutes; a later one lets the call through.
    clock->advance(std::chrono::seconds(121));
    company.setPrivacyAnswer(bob, true, true);
    controller->startCall(std::nullopt, direct, CallIntent::video);
    ASSERT_TRUE(processEventsUntil([&] { return !hooks.calls.isEmpty(); }));
    EXPECT_EQ(hooks.calls, QStringList{direct});
    EXPECT_EQ(hooks.intents, QList<CallIntent>{CallIntent::video}) << "the check keeps the intent";
}

} // namespace
} // namespace zv
