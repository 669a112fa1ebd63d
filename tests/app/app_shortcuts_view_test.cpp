/*
 * Runs the shortcuts in the real QML window, sending key and mouse events into it and reading the
 * result from QML objects found by their object names. SetUp opens client databases, gives the
 * clients a token and shows the app through its root view host, without a homeserver. Tests that
 * need chats build a sync and apply it to the client before they open the switcher. Popups and
 * focus settle over several turns of the event loop, so a change is awaited, and where nothing may
 * happen the events are processed once before the check. The scope's own state is compared with
 * what the window shows.
 */
#include "api/network_http_client.h"
#include "app/app_router.h"
#include "app/app_shortcuts_scope.h"
#include "app/chat_app.h"
#include "app/clients_controller.h"
#include "app/qml_root_view_host.h"
#include "app/theme.h"
#include "client/client.h"
#include "client/in_memory_credential_store.h"
#include "client/open_client_database.h"
#include "client/recording_plain_notifier.h"
#include "services/settings_store.h"
#include "support/coro.h"
#include "support/fake_clock.h"
#include "support/quick_input.h"
#include "support/sync_fixture_builder.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QKeyEvent>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zv {
namespace {

using testing::await;
using testing::processEventsUntil;

// X11 key codes of the K and F keys.
constexpr quint32 scanCodeK = 45;
// Sent as the native scan code, which stays the same whatever layout turns the key into a
// character.
constexpr quint32 scanCodeF = 41;

// The real window, offscreen, with a signed-in account: the shortcuts as the user presses
// them, into the window.
class AppShortcutsViewTest : public ::testing::Test {
protected:
    // Builds the window from the accounts upwards: databases, clients, services, then the app.
    // Whatever a test wants changed in the accounts has to be set before this runs, as
    // secondAccount is.
    void SetUp() override {
        store = await(SettingsStore::open(dir.filePath(QStringLiteral("settings.json"))));
        // Both accounts share this environment; their databases are told apart by the client's
        // name.
        ClientDatabaseEnvironment environment;
        environment.credentialStore = std::make_shared<InMemoryCredentialStore>();
        environment.notifier = std::make_shared<RecordingPlainNotifier>();
        environment.supportDirectory = dir.path();
        environment.cacheDirectory = dir.path();
        ClientOptions options;
        options.httpClient = std::make_shared<NetworkHttpClient>();
        client = std::make_shared<Client>(
            QStringLiteral("anna"), await(openClientDatabase(QStringLiteral("anna"), environment)),
            options);
        // The token is set by hand, so the app starts at the chat list as for a signed-in account.
        // The account has no chats until a test applies a built sync to it.
        client->bearerToken = QStringLiteral("token");
        clients->append(client);
        if (secondAccount) {
            second = std::make_shared<Client>(
                QStringLiteral("ben"),
                await(openClientDatabase(QStringLiteral("ben"), environment)), options);
            second->bearerToken = QStringLiteral("token");
            clients->append(second);
        }
        ChatAppAccountServices services;
        services.credentials = &credentials;
        services.clock = clock;
        // Handed over before showChatApp, so the app is shown with these services in place.
        host->setAccountServices(services);
        host->showChatApp(clients, {}, store.get());
        app = qobject_cast<ChatApp *>(host->controller());
        window = qobject_cast<QQuickWindow *>(host->rootObject());
        // A cast of the wrong type gives null as well, so this also checks that the host's root
        // really is a window.
        ASSERT_TRUE(app && window);
        ASSERT_TRUE(processEventsUntil(
            [&] { return app->router()->location() == QStringLiteral("/rooms"); }));
        // The route can be right before the page exists; the search field's presence shows that
        // the chat list has been built.
        ASSERT_TRUE(processEventsUntil([&] { return find("chat_search_field") != nullptr; }));
    }
    void TearDown() override {
        // The window and the app go before the clients they show. Deferred deletions are carried
        // out here, while the clients have not been disposed yet.
        host.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // second is null unless the fixture asked for a second account, hence the check.
        for (const std::shared_ptr<Client> &account : {client, second}) {
            if (account) {
                await(account->dispose());
            }
        }
    }

    // Searches the visual tree depth first and returns the first match, or null. The walk uses
    // childItems because a row made by a view has a visual parent but need not be a QObject child
    // of it. At each item the direct QObject children are tried as well, which finds named objects
    // that are not items, such as popups.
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
    // A popup is a QObject but not an item, so the window's object tree is asked first and the
    // visual tree second. The result is a plain pointer to an object that QML may later destroy,
    // so tests look it up again where it may have been rebuilt.
    QObject *find(const char *name) const {
        const QString wanted = QString::fromLatin1(name);
        if (QObject *popup = window->findChild<QObject *>(wanted)) {
            return popup;
        }
        return findIn(window->contentItem(), wanted);
    }
    // A key press and release into the window, as the keyboard gives them.
    void press(int key, Qt::KeyboardModifiers modifiers, quint32 scanCode,
               const QString &text = {}) {
        // sendEvent delivers at once, so the shortcut has been handled when this returns. Popup
        // transitions and changes of focus can still take further turns of the event loop.
        QKeyEvent down(QEvent::KeyPress, key, modifiers, scanCode, 0, 0, text);
        QCoreApplication::sendEvent(window, &down);
        QKeyEvent up(QEvent::KeyRelease, key, modifiers, scanCode, 0, 0, text);
        QCoreApplication::sendEvent(window, &up);
    }
    // The chat list's rows that show their shimmering placeholder.
    static int shimmeringRows(QQuickItem *item) {
        // Each match adds 1 to the sum over the tree. isVisible also takes hidden ancestors into
        // account, so a placeholder on a hidden page is not counted.
        int shown =
            item->objectName() == QStringLiteral("chat_list_row_shimmer") && item->isVisible();
        for (QQuickItem *child : item->childItems()) {
            shown += shimmeringRows(child);
        }
        return shown;
    }
    // "opened" turns true only when the opening transition has finished, so a test that waits for
    // this does not press keys into a half-open popup.
    bool switcherOpen() const {
        QObject *switcher = find("quick_chat_switcher");
        return switcher && switcher->property("opened").toBool();
    }
    // "visible" stays true during the closing transition, so this means fully closed. During
    // either transition both helpers return false, and therefore one is not the negation of the
    // other. A switcher that cannot be found does not count as gone.
    bool switcherGone() const {
        QObject *switcher = find("quick_chat_switcher");
        return switcher && !switcher->property("visible").toBool();
    }

    // Declared first, so the directory outlives the store and the databases kept in it.
    QTemporaryDir dir;
    std::unique_ptr<SettingsStore> store;
    InMemoryCredentialStore credentials;
    std::shared_ptr<testing::FakeClock> clock = std::make_shared<testing::FakeClock>();
    std::shared_ptr<ClientList> clients = std::make_shared<ClientList>();
    std::shared_ptr<Client> client;
    // Set by a test's fixture before SetUp: a second account, "ben", after "anna".
    bool secondAccount = false;
    std::shared_ptr<Client> second;
    // The host is built on this engine and has to be destroyed before it, which the order of these
    // two members ensures.
    QQmlEngine engine;
    std::unique_ptr<QmlRootViewHost> host = std::make_unique<QmlRootViewHost>(engine);
    // Taken from the host in SetUp, like the window below; neither may be used after TearDown has
    // reset the host.
    ChatApp *app = nullptr;
    QQuickWindow *window = nullptr;
};

TEST_F(AppShortcutsViewTest, CtrlFOnAThaiLayoutFocusesTheChatListSearchWithItsTextSelected) {
    auto *field = qobject_cast<QQuickItem *>(find("chat_search_field"));
    ASSERT_TRUE(field);
    // A search typed earlier.
    QObject *page = find("chat_list_page");
    ASSERT_TRUE(page);
    auto *controller = page->property("controller").value<QObject *>();
    ASSERT_TRUE(controller);
    // Goes through the page's controller and not the keyboard, so the text arrives without the
    // field getting the focus.
    QMetaObject::invokeMethod(controller, "search", Q_ARG(QString, QStringLiteral("old query")));
    ASSERT_TRUE(processEventsUntil(
        [&] { return field->property("text").toString() == QStringLiteral("old query"); }));
    // Moves the focus elsewhere first; otherwise the field might already have it and the shortcut
    // would prove nothing.
    window->contentItem()->forceActiveFocus();
    ASSERT_FALSE(field->hasActiveFocus());

    // Ctrl+Shift+F does nothing.
    press(Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier, scanCodeF);
    // An unwanted change of focus could come late, so the queued events get their turn before the
    // check.
    QCoreApplication::processEvents();
    EXPECT_FALSE(field->hasActiveFocus());

    // The physical F key, where a Thai layout puts ด.
    press(0x0e14, Qt::ControlModifier, scanCodeF, QStringLiteral("ด"));
    // Focus and selection are awaited together. The whole text is selected, so the next typed
    // character would replace the old query.
    ASSERT_TRUE(processEventsUntil([&] {
        return field->hasActiveFocus() &&
               field->property("selectedText").toString() == QStringLiteral("old query");
    }));
    // The key press went to the shortcut, not into the field.
    EXPECT_EQ(field->property("text").toString(), QStringLiteral("old query"));
}

// Checks both sides of the switcher: the popup in the window and the model in the scope. They must
// agree after every way of closing it.
TEST_F(AppShortcutsViewTest, CtrlKTwiceOpensThenClosesTheSwitcherButNotOverADialog) {
    press(Qt::Key_K, Qt::ControlModifier, scanCodeK);
    ASSERT_TRUE(processEventsUntil([&] { return switcherOpen(); }));
    auto *filter = qobject_cast<QQuickItem *>(find("quick_switcher_search"));
    ASSERT_TRUE(filter);
    // The filter takes the focus by itself, so the user can type straight after the shortcut.
    EXPECT_TRUE(processEventsUntil([&] { return filter->hasActiveFocus(); }));
    // No chats yet: the switcher says so, in the app's language.
    QObject *empty = find("quick_chat_switcher_empty");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->property("visible").toBool());
    EXPECT_EQ(empty->property("text").toString(), QStringLiteral("ไม่พบแชท"));
    EXPECT_EQ(filter->property("placeholderText").toString(), QStringLiteral("ไปที่แชท"));

    // Pressed while the switcher's field has the focus.
    press(Qt::Key_K, Qt::ControlModifier, scanCodeK);
    // The focused text field must not swallow the key, or the shortcut could open the switcher but
    // not close it.
    ASSERT_TRUE(processEventsUntil([&] { return switcherGone(); }));
    // The popup has gone from the window; the scope must have dropped its model too, or the next
    // press would try to close a switcher nobody sees.
    EXPECT_FALSE(app->shortcuts()->switcher());

    // Escape closes it as any dialog.
    press(Qt::Key_K, Qt::ControlModifier, scanCodeK);
    ASSERT_TRUE(processEventsUntil([&] { return switcherOpen(); }));
    // Escape is handled by the popup, not by the shortcut, and still has to reach the scope's
    // state.
    press(Qt::Key_Escape, Qt::NoModifier, 9);
    ASSERT_TRUE(processEventsUntil([&] { return switcherGone(); }));
    EXPECT_FALSE(app->shortcuts()->switcher());

    // Under a dialog, nothing.
    app->showAboutAppDialog();
    QObject *about = find("app_about_dialog");
    ASSERT_TRUE(about);
    // Waits until the dialog is fully open, so the press below certainly meets it.
    ASSERT_TRUE(processEventsUntil([&] { return about->property("opened").toBool(); }));
    press(Qt::Key_K, Qt::ControlModifier, scanCodeK);
    QCoreApplication::processEvents();
    EXPECT_FALSE(app->shortcuts()->switcher());
    // The dialog itself must survive the refused press.
    EXPECT_TRUE(about->property("visible").toBool());
}

// The switcher stands at the window's top centre, an eighth of its height down, at most 560
// wide and 16 from the sides, and at most 0.6 of the window high however many chats it lists;
// the mouse moved onto a row selects it.
TEST_F(AppShortcutsViewTest, TheSwitcherStandsAtTheTopCentreAndTheMouseSelectsARow) {
    // Thirty chats make the list taller than the window allows, so the popup's height is decided
    // by its limit and not by its content.
    testing::SyncFixtureBuilder sync(QStringLiteral("@anna:localhost"));
    for (int i = 0; i < 30; ++i) {
        sync.joined(QStringLiteral("!room%1:localhost").arg(i))
            .create(QStringLiteral("@anna:localhost"))
            .name(QStringLiteral("Room %1").arg(i))
            .member(QStringLiteral("@anna:localhost"))
            .member(QStringLiteral("@bob:localhost"));
    }
    sync.applyTo(*client);

    struct Case {
        const char *name;
        int width;
        int height;
    };
    // One window is wide enough for the full 560, the other is not, so each side of the width rule
    // is used.
    const Case cases[] = {{"a wide window", 1000, 800}, {"a narrow window", 500, 700}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        window->resize(c.width, c.height);
        // The new size may take effect later than the call, and the switcher's place is worked out
        // from it.
        ASSERT_TRUE(processEventsUntil([&] { return window->width() == c.width; }));
        press(Qt::Key_K, Qt::ControlModifier, scanCodeK);
        ASSERT_TRUE(processEventsUntil([&] { return switcherOpen(); }));
        QObject *switcher = find("quick_chat_switcher");
        // For 1000 this is min(560, 968) = 560, for 500 it is min(560, 468) = 468: 32 is the
        // margin of 16 on both sides.
        const qreal width = std::min(560, c.width - 32);
        // The height reaches its limit: 0.6 of 800 is 480, and 0.6 of 700 is 420. It is awaited
        // because the rows behind it are laid out over several turns; half a pixel is allowed for
        // rounding.
        EXPECT_TRUE(processEventsUntil([&] {
            return std::abs(switcher->property("width").toReal() - width) < 0.5 &&
                   std::abs(switcher->property("height").toReal() - 0.6 * c.height) < 0.5;
        })) << "width "
            << switcher->property("width").toReal() << ", height "
            << switcher->property("height").toReal();
        // Centred: (1000 - 560) / 2 = 220 in the wide window and (500 - 468) / 2 = 16 in the
        // narrow one.
        EXPECT_NEAR(switcher->property("x").toReal(), (c.width - width) / 2, 0.5);
        // An eighth of the height: 100 for 800 and 87.5 for 700.
        EXPECT_NEAR(switcher->property("y").toReal(), c.height / 8.0, 0.5);

        QQuickItem *third = nullptr;
        ASSERT_TRUE(processEventsUntil([&] {
            // Rows count from 0, so row 2 is the third. It is looked up again on each turn, as the
            // view creates its rows after the popup has opened.
            third = qobject_cast<QQuickItem *>(find("quick_chat_switcher_row_2"));
            return third && third->isVisible();
        }));
        // Must hold before the mouse moves, or the highlight below could have been there from the
        // start.
        EXPECT_FALSE(third->property("highlighted").toBool());
        // The mouse event takes window coordinates, so the row's middle is mapped from the row to
        // the scene.
        const QPointF over = third->mapToScene(QPointF(third->width() / 2, third->height() / 2));
        ASSERT_NO_FATAL_FAILURE(
            testing::sendMouse(window, QEvent::MouseMove, over, Qt::NoButton, Qt::NoButton));
        EXPECT_TRUE(processEventsUntil([&] { return third->property("highlighted").toBool(); }));

        // Closed again so that the next size starts from a fresh opening; Ctrl+K on an open
        // switcher would close it.
        press(Qt::Key_Escape, Qt::NoModifier, 9);
        ASSERT_TRUE(processEventsUntil([&] { return switcherGone(); }));
    }
}

// The selected row has the hover colour behind it and its text keeps the normal colours, so
// its unread badge reads on it as on any row; the arrows move the selection and the colour.
TEST_F(AppShortcutsViewTest, TheSelectedSwitcherRowHasTheHoverColourAndTheArrowsMoveIt) {
    // Two chats are enough: one row selected, one not, and a single step of the arrow exchanges
    // them.
    testing::SyncFixtureBuilder sync(QStringLiteral("@anna:localhost"));
    sync.joined(QStringLiteral("!alpha:localhost"))
        .create(QStringLiteral("@anna:localhost"))
        .name(QStringLiteral("Alpha"))
        .member(QStringLiteral("@anna:localhost"))
        .member(QStringLiteral("@bob:localhost"));
    sync.joined(QStringLiteral("!beta:localhost"))
        .create(QStringLiteral("@anna:localhost"))
        .name(QStringLiteral("Beta"))
        .member(QStringLiteral("@anna:localhost"))
        .member(QStringLiteral("@bob:localhost"));
    sync.applyTo(*client);

    press(Qt::Key_K, Qt::ControlModifier, scanCodeK);
    ASSERT_TRUE(processEventsUntil([&] { return switcherOpen(); }));
    QQuickItem *first = nullptr;
    // Within this test the name means the second row and hides the fixture's client of the same
    // name.
    QQuickItem *second = nullptr;
    ASSERT_TRUE(processEventsUntil([&] {
        first = qobject_cast<QQuickItem *>(find("quick_chat_switcher_row_0"));
        second = qobject_cast<QQuickItem *>(find("quick_chat_switcher_row_1"));
        return first && second;
    }));
    // Read from the same engine as the window, so the expected colours follow the theme that is in
    // use and are not fixed in the test.
    const Theme &theme = *Theme::of(engine);
    // A part that is not found gives an invalid colour, which matches no theme colour, so the
    // comparison fails without a null pointer being used.
    const auto colourOf = [](QQuickItem *row, const char *name) {
        QObject *part = findIn(row, QString::fromLatin1(name));
        return part ? part->property("color").value<QColor>() : QColor();
    };
    // The background is reached through the row's property, since it has no object name to search
    // for. If there is none, the invalid colour returned has an alpha of 255 and cannot pass for a
    // transparent one.
    const auto backgroundOf = [&](QQuickItem *row) {
        auto *background = row->property("background").value<QQuickItem *>();
        return background ? background->property("color").value<QColor>() : QColor();
    };
    // The first row is selected by the opening itself, with no key pressed yet.
    ASSERT_TRUE(processEventsUntil([&] { return first->property("highlighted").toBool(); }));
    EXPECT_EQ(backgroundOf(first), theme.backgroundAlt());
    // A row that is not selected has a fully transparent background, so the popup shows through.
    EXPECT_EQ(backgroundOf(second).alpha(), 0);
    EXPECT_EQ(colourOf(first, "quick_chat_switcher_row_name"), theme.textPrimary());
    EXPECT_EQ(colourOf(second, "quick_chat_switcher_row_name"), theme.textPrimary());

    // The filter field holds the focus at this point, so the arrow has to reach the list from
    // there.
    press(Qt::Key_Down, Qt::NoModifier, 116);
    ASSERT_TRUE(processEventsUntil([&] { return second->property("highlighted").toBool(); }));
    EXPECT_EQ(backgroundOf(second), theme.backgroundAlt());
    // The colour moves and does not spread: the row left behind turns transparent again.
    EXPECT_EQ(backgroundOf(first).alpha(), 0);
    EXPECT_EQ(colourOf(second, "quick_chat_switcher_row_name"), theme.textPrimary());
}

// A row as the chat list draws the chat: its picture (a bookmark for Saved Messages), its
// name on at most two lines, the muted mark and the unread badge, a count in a pill or a dot,
// in the muted colour for a chat that does not notify.
TEST_F(AppShortcutsViewTest, ASwitcherRowShowsThePictureTwoLinesOfNameTheMutedMarkAndTheBadge) {
    // Serves as the room's id and as the id and pattern of the push rule below; all three must
    // agree for the rule to silence this room.
    const QString quiet = QStringLiteral("!quiet:localhost");
    // Too long for two lines at the window width used here, so the label has to wrap and also cut.
    const QString longName =
        QStringLiteral("The quarterly planning group of the northern region offices, their "
                       "partners abroad, the suppliers of the warehouses and everyone else who "
                       "takes part in the yearly budget round of the company");
    testing::SyncFixtureBuilder sync(QStringLiteral("@anna:localhost"));
    // An enabled override rule matches events whose room_id is this room and has an empty list of
    // actions, so nothing is notified. This is what makes the chat muted; the count of 3 given
    // below stays and is shown in the muted colour.
    sync.accountData(
        QStringLiteral("m.push_rules"),
        QJsonObject{{QStringLiteral("global"),
                     QJsonObject{{QStringLiteral("override"),
                                  QJsonArray{QJsonObject{
                                      {QStringLiteral("rule_id"), quiet},
                                      {QStringLiteral("default"), false},
                                      {QStringLiteral("enabled"), true},
                                      {QStringLiteral("actions"), QJsonArray()},
                                      {QStringLiteral("conditions"),
                                       QJsonArray{QJsonObject{
                                           {QStringLiteral("kind"), QStringLiteral("event_match")},
                                           {QStringLiteral("key"), QStringLiteral("room_id")},
                                           {QStringLiteral("pattern"), quiet}}}}}}}}}});
    sync.joined(quiet)
        .create(QStringLiteral("@anna:localhost"))
        .name(longName)
        .member(QStringLiteral("@anna:localhost"))
        .unreadCounts(3);
    // No counted messages but marked unread by hand: the case that draws a dot and not a number.
    sync.joined(QStringLiteral("!marked:localhost"))
        .create(QStringLiteral("@anna:localhost"))
        .name(QStringLiteral("Marked"))
        .member(QStringLiteral("@anna:localhost"))
        .unreadCounts(0)
        .markedUnread();
    // Given no name here: the tag makes it the saved messages chat, and the app supplies the label
    // the test looks for.
    sync.joined(QStringLiteral("!saved:localhost"))
        .create(QStringLiteral("@anna:localhost"))
        .member(QStringLiteral("@anna:localhost"))
        .tag(QStringLiteral("com.zavivari.saved_messages"));
    sync.applyTo(*client);
    // Makes the switcher 468 wide, narrow enough for the long name to need its second line.
    window->resize(500, 700);
    ASSERT_TRUE(processEventsUntil([&] { return window->width() == 500; }));

    press(Qt::Key_K, Qt::ControlModifier, scanCodeK);
    ASSERT_TRUE(processEventsUntil([&] { return switcherOpen(); }));
    // Finds a row by the text it shows, because the order of the three chats is not what this test
    // is about. Returns null while the row or its label has not been created yet, so it can be
    // called again in a wait.
    const auto rowNamed = [&](const QString &name) -> QQuickItem * {
        for (int i = 0; i < 3; ++i) {
            const QByteArray key = "quick_chat_switcher_row_" + QByteArray::number(i);
            auto *row = qobject_cast<QQuickItem *>(find(key.constData()));
            QObject *label =
                row ? findIn(row, QStringLiteral("quick_chat_switcher_row_name")) : nullptr;
            if (label && label->property("text").toString() == name) {
                return row;
            }
        }
        return nullptr;
    };
    QQuickItem *quietRow = nullptr;
    QQuickItem *markedRow = nullptr;
    QQuickItem *savedRow = nullptr;
    // The three rows are fetched again on every turn until they exist together; the pointers are
    // used only after that.
    ASSERT_TRUE(processEventsUntil([&] {
        quietRow = rowNamed(longName);
        markedRow = rowNamed(QStringLiteral("Marked"));
        savedRow = rowNamed(QStringLiteral("ข้อความที่บันทึก"));
        return quietRow && markedRow && savedRow && quietRow->isVisible();
    }));
    // Each part belongs to a row, so the search starts at the row; from the window it would return
    // the first row's part for every case.
    const auto part = [](QQuickItem *row, const char *name) {
        return qobject_cast<QQuickItem *>(findIn(row, QString::fromLatin1(name)));
    };
    const Theme &theme = *Theme::of(engine);

    // The long name wraps onto a second line and is cut there.
    QQuickItem *name = part(quietRow, "quick_chat_switcher_row_name");
    ASSERT_TRUE(name);
    // Two lines alone could be a name that just fits; together with "truncated" they show that the
    // limit did the cutting.
    EXPECT_EQ(name->property("lineCount").toInt(), 2);
    EXPECT_TRUE(name->property("truncated").toBool());
    // The row has to grow with its name, or the second line would run into the row below.
    EXPECT_GE(quietRow->height(), name->height());

    // count has three meanings: null for no badge, an empty string for the dot, and digits for the
    // pill. The badge colour is compared only when there is a badge.
    struct Case {
        const char *name;
        QQuickItem *row;
        bool picture;
        bool bookmark;
        bool muted;
        const char *count;
        QColor badge;
    };
    // The picture and the bookmark exclude each other. The muted chat keeps its count but uses the
    // secondary text colour, while the chat that notifies has the primary colour.
    const Case cases[] = {
        {"muted with a count", quietRow, true, false, true, "3", theme.textSecondary()},
        {"marked unread", markedRow, true, false, false, "", theme.primary()},
        {"saved messages", savedRow, false, true, false, nullptr, QColor()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(part(c.row, "quick_chat_switcher_row_avatar")->isVisible(), c.picture);
        EXPECT_EQ(part(c.row, "quick_chat_switcher_row_saved")->isVisible(), c.bookmark);
        EXPECT_EQ(part(c.row, "quick_chat_switcher_row_muted")->isVisible(), c.muted);
        QQuickItem *badge = part(c.row, "quick_chat_switcher_row_unread");
        ASSERT_TRUE(badge);
        // The badge object exists in a row without unread messages too; it is hidden there and not
        // left out.
        EXPECT_EQ(badge->isVisible(), c.count != nullptr);
        if (!c.count) {
            continue;
        }
        EXPECT_EQ(badge->property("color").value<QColor>(), c.badge);
        const QString count = QString::fromLatin1(c.count);
        EXPECT_EQ(part(badge, "chat_unread_badge_count")->property("text").toString(), count);
        // The dot has a fixed size of 10 by 10. The pill is at least 22 wide and may grow with its
        // digits, so only its lower bound is checked.
        if (count.isEmpty()) {
            EXPECT_EQ(badge->width(), 10);
            EXPECT_EQ(badge->height(), 10);
        } else {
            EXPECT_GE(badge->width(), 22);
        }
    }
}

// The same window before the account's first sync: the chat list shows its four placeholder
// rows, each shimmering, and no chat yet (the synced list has none: ChatListViewTest).
using ChatListLoadingViewTest = AppShortcutsViewTest;

// The alias gives this test a suite name of its own while it uses the same fixture; no sync is
// applied, which is the state wanted here.
TEST_F(ChatListLoadingViewTest, PlaceholderRowsShimmerUntilTheFirstSync) {
    // No batch token means no sync has been taken in, the condition for the placeholders.
    ASSERT_FALSE(client->prevBatch());
    ASSERT_TRUE(processEventsUntil([&] { return shimmeringRows(window->contentItem()) == 4; }))
        << shimmeringRows(window->contentItem());
    // The notice for an empty list must not appear yet: before the first sync it is not known
    // whether there are chats.
    EXPECT_FALSE(find("chat_list_empty"));
}

// Two accounts in one window: the pages belong to the active one. Another account gets pages
// of its own, so nothing typed under the first is left under the second, and back.
class TwoAccountsViewTest : public AppShortcutsViewTest {
protected:
    // Set in the constructor because the test framework runs it before SetUp, where the flag is
    // read.
    TwoAccountsViewTest() { secondAccount = true; }
};

// Depends on a query typed under anna as the trace: finding it under ben would mean that the pages
// had been kept.
TEST_F(TwoAccountsViewTest, SwitchingTheAccountGivesItPagesOfItsOwn) {
    ClientsController *accounts = app->clientsController();
    ASSERT_EQ(accounts->activeClientName(), QStringLiteral("anna"));
    auto *loader = qobject_cast<QQuickItem *>(find("home_shell_loader"));
    ASSERT_TRUE(loader);
    QQuickItem *annasShell = loader->property("item").value<QQuickItem *>();
    ASSERT_TRUE(annasShell);
    // Turns null if the shell is destroyed, which the plain pointer cannot show. After the switch
    // the plain one is used for comparing addresses only.
    const QPointer<QQuickItem> annasShellAlive(annasShell);
    // What the shown pages hold: the chat list's search.
    const auto shell = [&] { return loader->property("item").value<QQuickItem *>(); };
    // Gives "(none)" when there is no field, so a page that is not built yet is not mistaken for
    // one with an empty search.
    const auto searchText = [&] {
        QObject *field = shell() ? findIn(shell(), QStringLiteral("chat_search_field")) : nullptr;
        return field ? field->property("text").toString() : QStringLiteral("(none)");
    };
    QObject *page = findIn(annasShell, QStringLiteral("chat_list_page"));
    ASSERT_TRUE(page);
    QMetaObject::invokeMethod(page->property("controller").value<QObject *>(), "search",
                              Q_ARG(QString, QStringLiteral("anna's query")));
    ASSERT_TRUE(processEventsUntil([&] { return searchText() == QStringLiteral("anna's query"); }));

    accounts->setActiveClient(second);
    // Waits for a different shell that already has its search field; a changed item alone could
    // still be incomplete.
    ASSERT_TRUE(processEventsUntil([&] {
        return shell() && shell() != annasShell &&
               findIn(shell(), QStringLiteral("chat_search_field"));
    })) << loader->property("key").toString().toStdString();
    EXPECT_EQ(searchText(), QString());
    // The old pages may be destroyed or kept hidden, and either is accepted as long as they are
    // not visible.
    EXPECT_TRUE(!annasShellAlive || !annasShellAlive->isVisible());
    EXPECT_EQ(app->router()->location(), QStringLiteral("/rooms"));

    // The shortcuts and the dialogs outside the pages work on as before.
    press(Qt::Key_K, Qt::ControlModifier, scanCodeK);
    // The switcher sits outside the replaced pages, so it must still open and close after the
    // change of account.
    ASSERT_TRUE(processEventsUntil([&] { return switcherOpen(); }));
    press(Qt::Key_Escape, Qt::NoModifier, 9);
    ASSERT_TRUE(processEventsUntil([&] { return switcherGone(); }));
}

// Cancelling the switcher gives the focus and the selection back to the field that had them.
TEST_F(AppShortcutsViewTest, CancellingTheSwitcherReturnsTheFocusAndTheSelection) {
    auto *field = qobject_cast<QQuickItem *>(find("chat_search_field"));
    ASSERT_TRUE(field);
    QObject *page = find("chat_list_page");
    auto *controller = page->property("controller").value<QObject *>();
    // The text is put in through the controller, so that there is something to select below.
    QMetaObject::invokeMethod(controller, "search", Q_ARG(QString, QStringLiteral("project")));
    ASSERT_TRUE(processEventsUntil(
        [&] { return field->property("text").toString() == QStringLiteral("project"); }));
    field->forceActiveFocus();
    // Selects from 2 up to but not including 5, "oje" of "project". A part in the middle cannot be
    // confused with select-all or with a plain cursor.
    QMetaObject::invokeMethod(field, "select", Q_ARG(int, 2), Q_ARG(int, 5));
    ASSERT_TRUE(field->hasActiveFocus());

    press(Qt::Key_K, Qt::ControlModifier, scanCodeK);
    ASSERT_TRUE(processEventsUntil([&] { return switcherOpen(); }));
    // The switcher must really have taken the focus, or its return would prove nothing.
    ASSERT_FALSE(field->hasActiveFocus());
    press(Qt::Key_Escape, Qt::NoModifier, 9);
    // The three conditions are awaited together, since the focus may come back before the
    // selection is restored.
    ASSERT_TRUE(processEventsUntil([&] {
        return switcherGone() && field->hasActiveFocus() &&
               field->property("selectionStart").toInt() == 2 &&
               field->property("selectionEnd").toInt() == 5;
    }));
}

// A page's own modal popup (not one of the app's dialogs) keeps the shortcuts quiet too.
TEST_F(AppShortcutsViewTest, AModalPopupOfAPageKeepsTheShortcutsQuiet) {
    // The popup is made from QML text in the app's own engine and is opened without
    // app->modalRoutes(), so the app's list of dialogs does not know about it.
    QQmlComponent component(&engine);
    component.setData("import QtQuick.Controls\nPopup { modal: true; width: 10; height: 10 }",
                      QUrl());
    // create hands the object to the caller, so the unique_ptr deletes it at the end of the test.
    std::unique_ptr<QObject> popup(component.create());
    ASSERT_TRUE(popup) << component.errorString().toStdString();
    // Without a visual parent in this window the popup could not open over the page.
    popup->setProperty("parent", QVariant::fromValue(window->contentItem()));
    QMetaObject::invokeMethod(popup.get(), "open");
    ASSERT_TRUE(processEventsUntil([&] { return popup->property("opened").toBool(); }));
    press(Qt::Key_K, Qt::ControlModifier, scanCodeK);
    QCoreApplication::processEvents();
    // The press was refused although no dialog of the app was open: a modal popup in the window is
    // enough.
    EXPECT_FALSE(app->shortcuts()->switcher());

    QMetaObject::invokeMethod(popup.get(), "close");
    // Waits for the popup to be fully closed, so it cannot be what decides the next press.
    ASSERT_TRUE(processEventsUntil([&] { return !popup->property("visible").toBool(); }));
    // The app's message bar is no dialog: it leaves the shortcuts alone.
    app->showAppMessage(QStringLiteral("Saved"));
    QObject *bar = find("app_message_bar");
    ASSERT_TRUE(bar);
    // The bar has to be open while the key is pressed, or the test would not show that it leaves
    // the shortcut working.
    ASSERT_TRUE(processEventsUntil([&] { return bar->property("opened").toBool(); }));
    press(Qt::Key_K, Qt::ControlModifier, scanCodeK);
    ASSERT_TRUE(processEventsUntil([&] { return switcherOpen(); }));
}

} // namespace
} // namespace zv
