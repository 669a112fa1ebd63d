/*
 * Drives the keyboard shortcuts without a window: key events go straight into the app's shortcut
 * scope, and the tests read back the switcher's model, the router's location and the pending
 * search. Two suites need no app and check the mapping of a key press to a shortcut and the
 * matching, ranking and limit of the switcher's list. The others share a fixture whose SetUp signs
 * two clients in to a fake homeserver; a test then calls startApp before it presses a key.
 * Navigation and focus arrive through the event loop and are awaited, while the result of a press
 * is read at once. The link and tray suites reuse the same fixture.
 */
#include "api/matrix_permalink.h"
#include "app/app_lock_state.h"
#include "app/app_presence.h"
#include "app/app_router.h"
#include "app/app_shortcuts_scope.h"
#include "app/back_navigation_scope.h"
#include "app/chat_app.h"
#include "app/clients_controller.h"
#include "app/desktop_runner.h"
#include "app/quick_chat_switcher_model.h"
#include "client/client.h"
#include "client/in_memory_credential_store.h"
#include "company/client_factory.h"
#include "services/settings_store.h"
#include "support/coro.h"
#include "support/factory_accounts.h"
#include "support/fake_clock.h"
#include "support/fake_homeserver.h"
#include "support/language_scope.h"
#include "support/signal_recorder.h"

#include <QKeyEvent>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zv {
namespace {

using testing::await;
using testing::FakeHomeserver;
using testing::processEventsUntil;

// A search field as the shortcut sees it: it records being focused and its text selected.
class RecordingField : public QObject {
    Q_OBJECT
public:
    // Kept in call order, so a test can tell focusing before selecting from the reverse.
    QStringList calls;
    Q_INVOKABLE void forceActiveFocus() { calls.append(QStringLiteral("focus")); }
    Q_INVOKABLE void selectAll() { calls.append(QStringLiteral("selectAll")); }
};

// X11 key codes of the K and F keys, as Qt reports them on Linux.
constexpr quint32 scanCodeK = 45;
constexpr quint32 scanCodeF = 41;

// The scan code defaults to 0, which leaves the key value alone to decide; the cases for another
// layout pass a real one. The two zeros after it are the native virtual key and the native
// modifiers, which these tests leave unset.
QKeyEvent keyPress(int key, Qt::KeyboardModifiers modifiers, quint32 scanCode = 0,
                   const QString &text = {}, bool autoRepeat = false) {
    return QKeyEvent(QEvent::KeyPress, key, modifiers, scanCode, 0, 0, text, autoRepeat);
}

TEST(AppShortcutTest, KeyPressesGiveTheirShortcut) {
    // The Thai Kedmanee layout puts ด on F and า on K.
    const int thaiOnF = 0x0e14;
    // Qt reports such a key by the character's code point, here 0x0e32, which equals neither
    // Qt::Key_K nor Qt::Key_F. With a Thai layout the scan code is therefore what leads to the
    // shortcut.
    const int thaiOnK = 0x0e32;
    struct Case {
        const char *name;
        QKeyEvent event;
        // Empty when the event must give no shortcut.
        std::optional<AppShortcut> shortcut;
    };
    // The two plain cases have scan code 0 and so must be recognised by their key, the Thai ones
    // by their scan code. A group switch modifier beside Ctrl is tolerated, since a second layout
    // group sets it, but Shift, Alt or Meta makes it another combination. "F alone" has the right
    // scan code and still gives nothing without Ctrl. Repeats are refused because a second Ctrl+K
    // closes the switcher: a held key would open and close it in turn.
    const Case cases[] = {
        {"Ctrl+K", keyPress(Qt::Key_K, Qt::ControlModifier), AppShortcut::goToChat},
        {"Ctrl+F", keyPress(Qt::Key_F, Qt::ControlModifier), AppShortcut::search},
        {"Ctrl+F, Thai layout", keyPress(thaiOnF, Qt::ControlModifier, scanCodeF, "ด"),
         AppShortcut::search},
        {"Ctrl+K, Thai layout", keyPress(thaiOnK, Qt::ControlModifier, scanCodeK, "า"),
         AppShortcut::goToChat},
        {"Ctrl+F, the Thai layout as a second group",
         keyPress(thaiOnF, Qt::ControlModifier | Qt::GroupSwitchModifier, scanCodeF, "ด"),
         AppShortcut::search},
        {"Ctrl+Shift+F", keyPress(Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier), {}},
        {"Ctrl+Alt+K", keyPress(Qt::Key_K, Qt::ControlModifier | Qt::AltModifier), {}},
        {"Ctrl+Meta+F", keyPress(Qt::Key_F, Qt::ControlModifier | Qt::MetaModifier), {}},
        {"F alone", keyPress(Qt::Key_F, Qt::NoModifier, scanCodeF), {}},
        {"Ctrl+G", keyPress(Qt::Key_G, Qt::ControlModifier, 42), {}},
        {"held Ctrl+K repeating",
         keyPress(Qt::Key_K, Qt::ControlModifier, scanCodeK, {}, true),
         {}},
        {"Ctrl+K released", QKeyEvent(QEvent::KeyRelease, Qt::Key_K, Qt::ControlModifier), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(shortcutOfKeyEvent(c.event), c.shortcut);
    }
}

TEST(AppShortcutTest, AChatGoesFirstWhenTheQueryStartsAWordOfItsNameOrItsOtherText) {
    struct Case {
        const char *name;
        const char *otherText;
        const char *query;
        // 0 puts the chat in the leading list, 1 in the one after it, and an empty value leaves it
        // out of the results.
        std::optional<int> list;
    };
    // For example, "ject" occurs in "Project Alpha" after the letter "o", so it is a match inside
    // a word and gives 1, while " ALP " becomes "alp", which starts the second word and gives 0.
    // The Thai name has no space before the part searched for, so that part counts as inside a
    // word. For "Somchai" the other text "xsom" alone would give 1; the better of the two results
    // counts.
    const Case cases[] = {
        {"Project Alpha", "", "proj", 0},
        {"Project Alpha", "", " ALP ", 0},          // trimmed and lower-cased
        {"Project Alpha", "", "ject", 1},           // inside a word
        {"Project Alpha", "", "pja", std::nullopt}, // letters spread out are no match
        {"Project Alpha", "", "xyz", std::nullopt},
        {"Sales (north)", "", "north", 0},         // after a punctuation mark
        {"Team2go", "", "go", 1},                  // a digit starts no word
        {"Café Crème", "", "creme", std::nullopt}, // accents are kept
        {"Café Crème", "", "crè", 0},
        {"ทีมขาย", "", "ขาย", 1},
        {"Bob Turner", "bob", "bo", 0}, // the partner's localpart starts with it
        {"Somchai", "xsom", "som", 0},  // the name's start wins over the other text
        {"Nok", "partner.nok", "nok", 0},
        {"Nok", "partner.nok", "ner", 1}, // only inside the other text
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.name) + " / " + c.query);
        // The literals hold Thai and accented letters in UTF-8, so they are decoded as such; read
        // as Latin-1, one letter would become several characters and the word starts would shift.
        EXPECT_EQ(quickSwitcherMatchList(QString::fromUtf8(c.name), QString::fromUtf8(c.otherText),
                                         QString::fromUtf8(c.query)),
                  c.list);
    }
}

// The app without a window, two accounts of the fake homeserver signed in, each with chats.
class AppShortcutsScopeTest : public ::testing::Test {
protected:
    // The message times rise from 1'000 to 3'000, which fixes the order by activity: Beta Team is
    // newer than Project Alpha, and ben's Alpine Trip is newer than both. That last one would head
    // anna's switcher if the accounts were mixed. The app is not started here, so a test can still
    // prepare a lock, a presence or more rooms.
    void SetUp() override {
        store = await(SettingsStore::open(dir.filePath(QStringLiteral("settings.json"))));
        environment = testing::loopbackFactoryEnvironment(dir.path(), clock);
        homeserver.addUser(QStringLiteral("@anna:localhost"), QStringLiteral("secret"),
                           QStringLiteral("Anna Lee"));
        homeserver.addUser(QStringLiteral("@ben:localhost"), QStringLiteral("secret"),
                           QStringLiteral("Ben Ross"));
        alpha = homeserver.createRoom(QStringLiteral("@anna:localhost"), {},
                                      QStringLiteral("Project Alpha"));
        homeserver.sendTextMessage(alpha, QStringLiteral("@anna:localhost"), "a", 1'000);
        beta = homeserver.createRoom(QStringLiteral("@anna:localhost"), {},
                                     QStringLiteral("Beta Team"));
        homeserver.sendTextMessage(beta, QStringLiteral("@anna:localhost"), "b", 2'000);
        bens = homeserver.createRoom(QStringLiteral("@ben:localhost"), {},
                                     QStringLiteral("Alpine Trip"));
        homeserver.sendTextMessage(bens, QStringLiteral("@ben:localhost"), "c", 3'000);
        // The order matters: tests take ben from index 1 and expect anna, at index 0, to be the
        // active account after the start.
        clients->append(signedInClient(QStringLiteral("anna"), QStringLiteral("@anna:localhost")));
        clients->append(signedInClient(QStringLiteral("ben"), QStringLiteral("@ben:localhost")));
        // Tests list the chats soon after the start, so the fixture waits until each client knows
        // its own rooms; otherwise a switcher could open on a partial list.
        ASSERT_TRUE(processEventsUntil([&] {
            return clients->at(0)->getRoomById(alpha) && clients->at(0)->getRoomById(beta) &&
                   clients->at(1)->getRoomById(bens);
        }));
    }
    void TearDown() override {
        // The app works on the clients, so it goes first. The posted deletions are then carried
        // out by hand, so that objects left to deleteLater are gone before the clients are
        // disposed.
        app.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (const auto &client : *clients) {
            await(client->dispose());
        }
    }

    // Creates the client in the fixture's shared environment, then signs it in at the fake
    // homeserver. The user must have been added there beforehand, and the caller appends the
    // result to the client list.
    std::shared_ptr<Client> signedInClient(const QString &name, const QString &userId) {
        std::shared_ptr<Client> client = await(createMatrixClient(name, environment));
        testing::signInAt(homeserver, *client, userId);
        return client;
    }

    // Call it inside ASSERT_NO_FATAL_FAILURE: a failed ASSERT in here returns from this helper
    // alone, and the test would go on with a null shortcuts pointer. The defaults start the app
    // unlocked and without a presence.
    void startApp(AppLockStartState lock = {}, AppPresence *presence = nullptr) {
        ChatAppAccountServices services;
        services.credentials = &credentials;
        services.clock = clock;
        services.presence = presence;
        app = std::make_unique<ChatApp>(clients, lock, store.get(), nullptr, services);
        // The start ends at the chat list with a lock set as well, which the lock test relies on,
        // so this wait serves both kinds of start.
        ASSERT_TRUE(processEventsUntil(
            [&] { return app->router()->location() == QStringLiteral("/rooms"); }));
        shortcuts = app->shortcuts();
        ASSERT_TRUE(shortcuts);
    }
    // Waits for the navigation to finish, so the next line already sees the new location.
    void goTo(const QString &location) { await(app->router()->goTo(location)); }
    // Returns whether the scope took the key as a shortcut. Ctrl is held unless the caller says
    // otherwise, and the event bypasses any window or focused item.
    bool press(int key, quint32 scanCode = 0,
               Qt::KeyboardModifiers modifiers = Qt::ControlModifier) {
        return shortcuts->onKeyEvent(keyPress(key, modifiers, scanCode));
    }
    QStringList switcherNames() const {
        QStringList names;
        QuickChatSwitcherModel *model = shortcuts->switcher();
        // With no switcher open the model is null and the loop ends at once, so the result is an
        // empty list and not a crash.
        for (int row = 0; model && row < model->rowCount(); ++row) {
            names.append(model->entryAt(row).name);
        }
        return names;
    }

    // Declared first and therefore destroyed last: the settings store and the clients' environment
    // use this directory.
    QTemporaryDir dir;
    FakeHomeserver homeserver;
    std::shared_ptr<testing::FakeClock> clock = std::make_shared<testing::FakeClock>();
    ClientFactoryEnvironment environment;
    // The app gets a bare pointer to this, so it has to outlive the app; TearDown resets the app
    // while the fixture's members still exist.
    InMemoryCredentialStore credentials;
    std::unique_ptr<SettingsStore> store;
    std::shared_ptr<ClientList> clients = std::make_shared<ClientList>();
    std::unique_ptr<ChatApp> app;
    // Null until startApp has fetched it from the app, and not to be used once TearDown has reset
    // the app.
    AppShortcutsScope *shortcuts = nullptr;
    // Room ids, filled in by SetUp. alpha and beta belong to anna, bens to ben alone.
    QString alpha;
    QString beta;
    QString bens;
};

// Works on hand-made entries, so the order given here is the order expected back among entries of
// equal rank. The second and third constructor arguments name the open chat by account and room.
TEST(QuickChatSwitcherModelTest, WithoutAQueryArchivedAndOpenChatsStayOutAndAtMost50Show) {
    const auto entry = [](QString client, QString roomId, QString name, bool archived) {
        QuickChatSwitcherEntry e;
        e.clientName = std::move(client);
        e.roomId = std::move(roomId);
        e.name = std::move(name);
        e.archived = archived;
        return e;
    };
    QList<QuickChatSwitcherEntry> entries{
        entry("anna", "!open", "Open chat", false),
        entry("anna", "!old", "Archived chat", true),
        entry("anna", "!bob", "Bobcat", false),
        entry("anna", "!team", "Team cat", false),
    };
    for (int i = 0; i < 60; ++i) {
        entries.append(
            entry("anna", "!r" + QString::number(i), "Room " + QString::number(i), false));
    }
    QuickChatSwitcherModel model(entries, QStringLiteral("anna"), QStringLiteral("!open"));
    const auto names = [&] {
        QStringList shown;
        for (int row = 0; row < model.count(); ++row) {
            shown.append(model.entryAt(row).name);
        }
        return shown;
    };
    // Four named entries and 60 rooms make 64; without the open and the archived chat 62 remain,
    // and the limit cuts them to 50.
    ASSERT_EQ(model.count(), 50);
    EXPECT_EQ(names().mid(0, 3), (QStringList{"Bobcat", "Team cat", "Room 0"}));
    model.setFilter(QStringLiteral("   "));
    EXPECT_EQ(model.count(), 50) << "only spaces is no query";
    EXPECT_FALSE(names().contains("Open chat"));

    // A query brings both back; a word's start ranks first.
    model.setFilter(QStringLiteral("chat"));
    // In both names "chat" starts a word, so they rank alike and keep the order of the entries.
    EXPECT_EQ(names(), (QStringList{"Open chat", "Archived chat"}));
    model.setFilter(QStringLiteral("cat"));
    ASSERT_GE(names().size(), 2);
    // "Bobcat" comes earlier in the entries but has "cat" inside a word, so "Team cat" overtakes
    // it.
    EXPECT_EQ(names().mid(0, 2), (QStringList{"Team cat", "Bobcat"}));
    model.setFilter(QStringLiteral("room"));
    // The limit holds for a query too: 60 rooms match and 50 are shown.
    EXPECT_EQ(model.count(), 50);

    // The arrows wrap round at both ends.
    model.setFilter(QStringLiteral("chat"));
    // Two rows are listed, so one step back from row 0 lands on row 1, and one step on from row 1
    // lands on row 0.
    EXPECT_EQ(model.steppedRow(0, -1), 1);
    EXPECT_EQ(model.steppedRow(1, 1), 0);
    EXPECT_EQ(model.steppedRow(0, 1), 1);
    model.setFilter(QStringLiteral("zzz"));
    // With nothing listed there is no row to step to, and -1 says so.
    EXPECT_EQ(model.steppedRow(0, -1), -1);
}

// The model pointer and the modal route must appear and vanish together, as other code can look at
// either one.
TEST_F(AppShortcutsScopeTest, CtrlKTwiceOpensThenClosesTheSwitcher) {
    ASSERT_NO_FATAL_FAILURE(startApp());
    EXPECT_TRUE(press(Qt::Key_K));
    ASSERT_TRUE(shortcuts->switcher());
    EXPECT_EQ(app->modalRoutes().topName(), AppShortcutsScope::switcherRouteName);

    // The closing press counts as taken too, and it leaves the location as it was.
    EXPECT_TRUE(press(Qt::Key_K));
    EXPECT_FALSE(shortcuts->switcher());
    EXPECT_EQ(app->modalRoutes().count(), 0);
    EXPECT_EQ(app->router()->location(), QStringLiteral("/rooms"));

    // The back action closes it too, as every dialog.
    EXPECT_TRUE(press(Qt::Key_K));
    ASSERT_TRUE(shortcuts->switcher());
    // True means the back action was used up by the switcher and goes no further.
    EXPECT_TRUE(app->backNavigation()->handleBack(true));
    EXPECT_FALSE(shortcuts->switcher());
}

// Relies on the fixture's message times for the order and on anna being active after the start.
TEST_F(AppShortcutsScopeTest, TheSwitcherOffersTheActiveAccountsChatsAndOpensTheChosenOne) {
    ASSERT_NO_FATAL_FAILURE(startApp());
    ASSERT_EQ(app->clientsController()->activeClientName(), QStringLiteral("anna"));
    ASSERT_TRUE(press(Qt::Key_K));
    QuickChatSwitcherModel *model = shortcuts->switcher();
    ASSERT_TRUE(model);
    // Newest activity first; the other account's newer chat is not offered.
    EXPECT_EQ(switcherNames(),
              (QStringList{QStringLiteral("Beta Team"), QStringLiteral("Project Alpha")}));

    // "Alpine Trip" starts with the same letters, so this would list two names if ben's chats were
    // offered.
    model->setFilter(QStringLiteral("alp"));
    EXPECT_EQ(switcherNames(), QStringList{QStringLiteral("Project Alpha")});
    model->setFilter(QStringLiteral("trip"));
    // "trip" occurs in ben's chat alone, so an empty list shows that filtering does not reach into
    // the other account.
    EXPECT_EQ(model->count(), 0);
    // Found inside the name too, past the word starts.
    model->setFilter(QStringLiteral("ct al"));
    // "ct al" begins inside "Project" and runs over the space into "Alpha", so the query is
    // matched as one piece and not split at its space.
    ASSERT_EQ(switcherNames(), QStringList{QStringLiteral("Project Alpha")});
    // Choosing closes the switcher at once, but the navigation follows through the event loop and
    // has to be awaited.
    model->choose(0);
    EXPECT_FALSE(shortcuts->switcher());
    ASSERT_TRUE(processEventsUntil(
        [&] { return app->router()->location() == QStringLiteral("/rooms/") + alpha; }));
}

// Covers a switch of account both while the switcher is open and between two openings, because the
// list belongs to the account that was active when it opened.
TEST_F(AppShortcutsScopeTest, TheSwitcherFollowsTheActiveAccountFromOneOpeningToTheNext) {
    ASSERT_NO_FATAL_FAILURE(startApp());
    ClientsController *accounts = app->clientsController();
    ASSERT_EQ(accounts->activeClientName(), QStringLiteral("anna"));
    ASSERT_TRUE(press(Qt::Key_K));
    ASSERT_TRUE(shortcuts->switcher());
    EXPECT_EQ(switcherNames(),
              (QStringList{QStringLiteral("Beta Team"), QStringLiteral("Project Alpha")}));

    // Another account becomes active while it is open: the list stays the one it opened with,
    // and a chat chosen from it opens under its own account.
    accounts->setActiveClient(clients->at(1));
    ASSERT_TRUE(shortcuts->switcher());
    EXPECT_EQ(switcherNames(),
              (QStringList{QStringLiteral("Beta Team"), QStringLiteral("Project Alpha")}));
    shortcuts->switcher()->setFilter(QStringLiteral("beta"));
    shortcuts->switcher()->choose(0);
    // The chosen chat is anna's while ben is active, so the location has to name its account.
    // Without "?client=anna" the room would be looked for under ben, who is not in it.
    ASSERT_TRUE(processEventsUntil([&] {
        return app->router()->location() ==
               QStringLiteral("/rooms/") + beta + QStringLiteral("?client=anna");
    })) << app->router()->location().toStdString();
    EXPECT_EQ(accounts->activeClientName(), QStringLiteral("anna"));

    // The next opening under the other account offers its chats only.
    accounts->setActiveClient(clients->at(1));
    // The press is tried again between events until the scope takes it, since the change of
    // account may still be settling.
    ASSERT_TRUE(processEventsUntil([&] { return press(Qt::Key_K); }));
    ASSERT_TRUE(shortcuts->switcher());
    EXPECT_EQ(switcherNames(), QStringList{QStringLiteral("Alpine Trip")});
    shortcuts->switcher()->choose(0);
    // This time the chat belongs to the account that is already active, so the location carries no
    // client part.
    ASSERT_TRUE(processEventsUntil([&] {
        return app->router()->location() == QStringLiteral("/rooms/") + bens;
    })) << app->router()->location().toStdString();
    EXPECT_EQ(accounts->activeClientName(), QStringLiteral("ben"));
}

TEST_F(AppShortcutsScopeTest, CtrlFFocusesTheChatListSearchWithItsTextSelected) {
    ASSERT_NO_FATAL_FAILURE(startApp());
    RecordingField field;
    SearchShortcutTarget list;
    int revealed = 0;
    // Counts the reveal requests, by which a page is told to show its search before the field gets
    // the focus.
    QObject::connect(&list, &SearchShortcutTarget::revealRequested, &list, [&] { ++revealed; });
    list.setField(&field);
    list.setCurrent(true);
    // Set last, so the target joins the scope with its field and its current state already in
    // place.
    list.setScope(shortcuts);

    EXPECT_FALSE(press(Qt::Key_F, scanCodeF, Qt::ControlModifier | Qt::ShiftModifier));
    EXPECT_EQ(revealed, 0);
    // The F key of a Thai layout.
    EXPECT_TRUE(press(0x0e14, scanCodeF));
    EXPECT_EQ(revealed, 1);
    // The reveal has been counted by the time the press returns, but the two calls on the field
    // come later. Both are awaited before their order is compared.
    ASSERT_TRUE(processEventsUntil([&] { return field.calls.size() == 2; }));
    EXPECT_EQ(field.calls, (QStringList{QStringLiteral("focus"), QStringLiteral("selectAll")}));

    // From another tab the list comes first, then its field.
    list.setCurrent(false);
    goTo(QStringLiteral("/rooms/contacts"));
    field.calls.clear();
    EXPECT_TRUE(press(Qt::Key_F));
    // The press is taken although no field can be focused yet; the search stays pending until a
    // target becomes current.
    EXPECT_TRUE(shortcuts->searchPending());
    ASSERT_TRUE(
        processEventsUntil([&] { return app->router()->location() == QStringLiteral("/rooms"); }));
    // Becoming current is what hands the waiting search to the target; the calls were cleared
    // before, so the two counted next are new.
    list.setCurrent(true);
    ASSERT_TRUE(processEventsUntil([&] { return field.calls.size() == 2; }));
    EXPECT_FALSE(shortcuts->searchPending());
}

// A pending search belongs to one chat: targets carry a room's key, and a target with another key
// must not receive it.
TEST_F(AppShortcutsScopeTest, CtrlFOnTheChatDetailsGoesToTheChatsSearch) {
    ASSERT_NO_FATAL_FAILURE(startApp());
    goTo(QStringLiteral("/rooms/") + alpha + QStringLiteral("/details"));
    ASSERT_EQ(app->router()->page(), QStringLiteral("chatDetails"));
    EXPECT_TRUE(press(Qt::Key_F));
    ASSERT_TRUE(processEventsUntil([&] {
        return app->router()->location() ==
               QStringLiteral("/rooms/") + alpha + QStringLiteral("?action=search");
    }));
    EXPECT_TRUE(shortcuts->searchPending());

    // The chat page's search registers: it gets the search that waited for it.
    RecordingField field;
    // Registered first and current, yet keyed to beta, so it has to be passed over. If keys were
    // ignored it would use up the search, and the chat's own target would see no reveal.
    SearchShortcutTarget other;
    other.setKey(beta);
    other.setCurrent(true);
    other.setScope(shortcuts);
    SearchShortcutTarget chat;
    int revealed = 0;
    QObject::connect(&chat, &SearchShortcutTarget::revealRequested, &chat, [&] { ++revealed; });
    chat.setKey(alpha);
    chat.setField(&field);
    chat.setCurrent(true);
    chat.setScope(shortcuts);
    ASSERT_TRUE(processEventsUntil([&] { return field.calls.size() == 2; }));
    EXPECT_EQ(revealed, 1);
    EXPECT_FALSE(shortcuts->searchPending());

    // On the chat itself, without a search of its own there, the chat is not built anew.
    goTo(QStringLiteral("/rooms/") + beta);
    // Now neither target fits: this one is no longer current, and the other is keyed to alpha
    // while beta is shown.
    other.setCurrent(false);
    // Recording starts after the move to beta, so a single change is expected in the end: the move
    // to the calls page. A second one would mean that the press itself had navigated and so
    // rebuilt the chat.
    const auto shown = testing::recordSignal(app->router(), &AppRouter::locationChanged);
    EXPECT_TRUE(press(Qt::Key_F));
    EXPECT_TRUE(shortcuts->searchPending());
    goTo(QStringLiteral("/rooms/calls"));
    EXPECT_EQ(shown->size(), 1);
}

// A refused press returns false and changes nothing, which leaves the key to whatever else wants
// it.
TEST_F(AppShortcutsScopeTest, NothingActsUnderTheAppLockADialogOrOutsideTheChats) {
    AppLockStartState lock;
    lock.pin = StoredPin::fromPin(QStringLiteral("135790")).toText();
    // The same stored form goes into the start state and the credential store: the first makes the
    // app start locked, the second is there for the unlock further down.
    await(credentials.write(app_lock_keys::pin, *lock.pin));
    ASSERT_NO_FATAL_FAILURE(startApp(lock));
    ASSERT_TRUE(app->appLock()->locked());
    EXPECT_FALSE(press(Qt::Key_K));
    EXPECT_FALSE(press(Qt::Key_F));
    EXPECT_FALSE(shortcuts->switcher());
    // The steps below need the app unlocked, or a refusal there would prove nothing about dialogs.
    ASSERT_TRUE(await(app->appLock()->tryUnlock(QStringLiteral("135790"))));

    {
        // The route stays open for as long as the subscription lives, so the end of the block
        // closes the alert again.
        Subscription dialog = app->modalRoutes().open(QStringLiteral("alert"), true, {});
        EXPECT_FALSE(press(Qt::Key_K));
        EXPECT_FALSE(press(Qt::Key_F));
        EXPECT_FALSE(shortcuts->switcher());
    }
    // A dialog over the switcher: Ctrl+K leaves both alone.
    EXPECT_TRUE(press(Qt::Key_K));
    {
        Subscription dialog = app->modalRoutes().open(QStringLiteral("alert"), true, {});
        // The switcher is open but not on top, so the press that would normally close it is
        // refused.
        EXPECT_FALSE(press(Qt::Key_K));
        EXPECT_TRUE(shortcuts->switcher());
    }
    // With the alert gone the same press closes the switcher, so it was the alert that held it
    // back.
    EXPECT_TRUE(press(Qt::Key_K));
    EXPECT_FALSE(shortcuts->switcher());

    // A page outside the chats: here the shortcut is refused without a lock or a dialog.
    goTo(QStringLiteral("/backup"));
    EXPECT_FALSE(press(Qt::Key_K));
    EXPECT_FALSE(shortcuts->switcher());
}

// The app's incoming links: a user link opens the profile link page, another link of the app's
// own scheme the new chat page, and anything else the chat list.
class ChatAppLinksTest : public AppShortcutsScopeTest {};

TEST_F(ChatAppLinksTest, AUserLinkOpensTheProfileLinkPageAndOtherLinksTheNewChatOrTheChatList) {
    ASSERT_NO_FATAL_FAILURE(startApp());
    const QString host = matrixPermalinkHost();
    EXPECT_EQ(app->redirectLocation(QStringLiteral("https://www.") + host + "/u/@Carl"),
              QStringLiteral("/rooms/u/carl"));
    // The whole link is kept behind the "#", so the new chat page can still read it.
    EXPECT_EQ(app->redirectLocation(QStringLiteral("com.zavivari.chat://chat/abc")),
              QStringLiteral("/rooms/newprivatechat#com.zavivari.chat://chat/abc"));
    EXPECT_EQ(app->redirectLocation(QStringLiteral("mailto:x")), QStringLiteral("/rooms"));
    // No value means no redirect: a location of the app's own is left as it is.
    EXPECT_EQ(app->redirectLocation(QStringLiteral("/rooms/newprivatechat")), std::nullopt);

    // The router applies the same redirect when it is given the link itself.
    await(app->router()->goTo(QStringLiteral("https://") + host + "/u/carl"));
    EXPECT_EQ(app->router()->location(), QStringLiteral("/rooms/u/carl"));
}

// The runner's tray over the running app: the unread chats of every account, labelled in the
// app's language, again after a switch of language.
class ChatAppRunnerTest : public AppShortcutsScopeTest {};

TEST_F(ChatAppRunnerTest, TheTrayCountsTheUnreadChatsOfEveryAccountInTheAppsLanguage) {
    homeserver.setCountsUnread(true);
    const QString carl = QStringLiteral("@carl:localhost");
    homeserver.addUser(carl, QStringLiteral("secret"), QStringLiteral("Carl"));
    // Both accounts are in this room, so one message from carl makes one unread chat for anna and
    // one for ben, two in the tray.
    const QString lunch = homeserver.createRoom(
        carl, {QStringLiteral("@anna:localhost"), QStringLiteral("@ben:localhost")},
        QStringLiteral("Lunch"));
    DesktopRunner runner({}, nullptr, {});
    AppPresence presence(&runner);
    // The runner and the presence refer to each other; the link is complete before startApp hands
    // the presence to the app.
    runner.setPresence(&presence);
    ASSERT_NO_FATAL_FAILURE(startApp({}, &presence));
    EXPECT_EQ(runner.unreadCount(), 0);
    // The label is Thai because no other language has been chosen yet, and a count of zero is
    // still written out.
    EXPECT_EQ(runner.unreadLabel(), QStringLiteral("ยังไม่ได้อ่าน 0"));

    homeserver.sendTextMessage(lunch, carl, QStringLiteral("Lunch at noon?"));
    ASSERT_TRUE(processEventsUntil([&] { return runner.unreadCount() == 2; }));
    EXPECT_EQ(runner.unreadLabel(), QStringLiteral("ยังไม่ได้อ่าน 2"));

    // No message arrives after this line, so the new label can come from the change of language
    // alone; the count stays at 2.
    const testing::LanguageScope english(Language::english);
    ASSERT_TRUE(
        processEventsUntil([&] { return runner.unreadLabel() == QStringLiteral("Unread: 2"); }));
    EXPECT_EQ(runner.labels().value(QStringLiteral("quit")).toString(),
              QStringLiteral("Quit ZaviVari"));
}

} // namespace
} // namespace zv

#include "app_shortcuts_scope_test.moc"
