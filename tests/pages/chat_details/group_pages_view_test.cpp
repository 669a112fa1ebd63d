/*
 * Runs the app's real QML window against a fake Matrix homeserver and checks the information pages
 * of groups and direct chats as the user would see them. The fixture signs one account in, shows
 * the chat app and keeps the router and window at hand. A test then prepares server state, waits
 * until the client has synced it, navigates by location and looks up items by object name among
 * those that are visible. Nearly everything arrives asynchronously, so a step that depends on an
 * earlier one waits with processEventsUntil first. Checks that something is absent come after a
 * wait for the page itself, because an unbuilt page would pass them too.
 */
#include "api/network_http_client.h"
#include "app/app_router.h"
#include "app/chat_app.h"
#include "app/qml_root_view_host.h"
#include "app/theme.h"
#include "client/client.h"
#include "client/in_memory_credential_store.h"
#include "client/open_client_database.h"
#include "client/recording_plain_notifier.h"
#include "media/test_images.h"
#include "message_view/media_viewer_state.h"
#include "pages/chat_details/user_profile_controller.h"
#include "room/room.h"
#include "services/settings_store.h"
#include "support/coro.h"
#include "support/fake_homeserver.h"
#include "support/quick_input.h"
#include "support/stored_session.h"

#include <QJsonObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>

#include <cmath>
#include <gtest/gtest.h>

namespace zv {
namespace {

using testing::await;
using testing::processEventsUntil;

// These ids are used twice: as Matrix ids on the server, and as the tail of object names in the
// QML, so Bob's row is "group_member_@bob:localhost".
const QString alice = QStringLiteral("@alice:localhost");
const QString bob = QStringLiteral("@bob:localhost");
const QString roomId = QStringLiteral("!design:localhost");

// The real app window with one account in a group it owns, offscreen.
class GroupPagesViewTest : public ::testing::Test {
protected:
    // Returns only once the router is at "/rooms" and the client knows the group, so a test can
    // navigate into the room at once. A fatal failure here makes googletest skip the test body,
    // which is why the bodies use app and window without checking them.
    void SetUp() override {
        store = await(SettingsStore::open(dir.filePath(QStringLiteral("settings.json"))));
        homeserver.addUser(alice, QStringLiteral("pw"), QStringLiteral("Alice"));
        homeserver.addUser(bob, QStringLiteral("pw"), QStringLiteral("Bob"));
        // Alice creates the group and so is its owner; Bob is an ordinary member. The role pill,
        // the member actions and the camera badge checked below all follow from this.
        homeserver.createRoom(alice, {bob}, QStringLiteral("Design"), roomId);
        session = homeserver.createSession(alice, QStringLiteral("DEV"));
        ClientDatabaseEnvironment environment;
        environment.credentialStore = std::make_shared<InMemoryCredentialStore>();
        environment.notifier = std::make_shared<RecordingPlainNotifier>();
        // Settings, database and cache share one temporary directory, so a test starts with
        // nothing left from another and its files go away with the fixture.
        environment.supportDirectory = dir.path();
        environment.cacheDirectory = dir.path();
        ClientOptions options;
        options.httpClient = std::make_shared<NetworkHttpClient>();
        auto database = await(openClientDatabase(QStringLiteral("shell"), environment));
        // The session has to be written while the database is still held here: the next statement
        // moves the pointer into the client and leaves this one empty.
        await(database->insertClient(testing::storedSession(homeserver, session)));
        client = std::make_shared<Client>(QStringLiteral("shell"), std::move(database), options);
        await(client->init());
        clients->append(client);
        // The host receives the settings store as a plain pointer, so the store has to outlive it.
        // TearDown drops the host first, and the order of the fields gives the same result.
        host->showChatApp(clients, {}, store.get());
        // Both casts give null when the host shows something other than the chat app, which the
        // assertion below turns into a clear failure instead of a crash in a test.
        app = qobject_cast<ChatApp *>(host->controller());
        window = qobject_cast<QQuickWindow *>(host->rootObject());
        ASSERT_TRUE(app && window);
        window->setWidth(1100);
        ASSERT_TRUE(processEventsUntil([&] {
            return app->router()->location() == QStringLiteral("/rooms") &&
                   client->getRoomById(roomId);
        }));
    }
    // The window goes before the client it displays. Objects released with deleteLater would
    // linger without an event loop, so their deletion is forced here, while the client still runs.
    // googletest also calls this after a failed SetUp, so the client may be null.
    void TearDown() override {
        host.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (client && !client->isStopped()) {
            await(client->dispose());
        }
    }

    // Searches depth first for an item by object name and returns the first match in child order,
    // or null. A hidden item ends the search of its whole branch, so a result means the item is
    // visible, and null means hidden or not there. A null root is accepted, which lets calls be
    // nested: shownItem(item("row"), "pill") is simply null while the row is missing.
    static QQuickItem *shownItem(QQuickItem *root, const QString &name) {
        if (!root || !root->isVisible()) {
            return nullptr;
        }
        if (root->objectName() == name) {
            return root;
        }
        // childItems() walks the visual tree, which is where delegates and reparented items hang,
        // whereas findChild follows QObject ownership. The tests turn to findChild for things that
        // are hidden or are not items.
        for (QQuickItem *child : root->childItems()) {
            if (QQuickItem *found = shownItem(child, name)) {
                return found;
            }
        }
        return nullptr;
    }
    // Starts at the window's root item, so open menus and sheets are found the same way as pages.
    // The result is a borrowed pointer that a rebuilt page or list invalidates, so look the item
    // up again after such a change.
    QQuickItem *item(const QString &name) const { return shownItem(window->contentItem(), name); }

    QTemporaryDir dir;
    testing::FakeHomeserver homeserver;
    testing::FakeSession session;
    // The order of these fields matters, since they are destroyed in reverse: the host goes before
    // the engine it was built with, and both go before the clients and the settings store.
    std::unique_ptr<SettingsStore> store;
    std::shared_ptr<ClientList> clients = std::make_shared<ClientList>();
    std::shared_ptr<Client> client;
    QQmlEngine engine;
    std::unique_ptr<QmlRootViewHost> host = std::make_unique<QmlRootViewHost>(engine);
    // Both pointers belong to what the host shows and dangle once the host is reset.
    ChatApp *app = nullptr;
    QQuickWindow *window = nullptr;
};

TEST_F(GroupPagesViewTest, TheDetailsListTheMembersWithTheirRoles) {
    await(app->router()->goTo(QStringLiteral("/rooms/") + roomId + QStringLiteral("/details")));
    // Both rows are waited for, so the missing pill and the missing button checked below say
    // something about the row and not about a list that is still filling.
    ASSERT_TRUE(processEventsUntil([&] {
        return item(QStringLiteral("group_member_") + bob) != nullptr &&
               item(QStringLiteral("group_member_") + alice) != nullptr;
    }));
    QQuickItem *own = item(QStringLiteral("group_member_") + alice);
    QQuickItem *pill = shownItem(own, QStringLiteral("group_role_pill"));
    ASSERT_TRUE(pill);
    // The interface runs in Thai in these tests; this label reads "Owner".
    EXPECT_EQ(pill->property("text").toString(), QStringLiteral("เจ้าของ"));
    EXPECT_FALSE(
        shownItem(item(QStringLiteral("group_member_") + bob), QStringLiteral("group_role_pill")));
    // The owner may act on Bob, not on themself.
    EXPECT_TRUE(shownItem(item(QStringLiteral("group_member_") + bob),
                          QStringLiteral("member_actions_button")));
    EXPECT_FALSE(shownItem(own, QStringLiteral("member_actions_button")));
}

// The Media tab is a grid of square cells, at most 150 wide with 2 px between them; a tap on
// a picture opens the chat at that message, where the media viewer shows it.
TEST_F(GroupPagesViewTest, TheMediaTabIsAGridOfSquareCellsThatOpenTheirMessage) {
    // Held newest first, as the grid shows them: each new picture is prepended, so first() ends as
    // p6.png and last() as p0.png.
    QStringList pictures;
    for (int i = 0; i < 7; ++i) {
        // The pictures are 40 by 30, not square, so square cells cannot simply come from the shape
        // of the image.
        const QString uri =
            homeserver.addMedia(testing::encodedImage(testing::gradientImage(40, 30)));
        pictures.prepend(homeserver.appendEvent(
            roomId, bob, QStringLiteral("m.room.message"),
            {{"msgtype", "m.image"}, {"body", QStringLiteral("p%1.png").arg(i)}, {"url", uri}}));
    }
    await(app->router()->goTo(QStringLiteral("/rooms/") + roomId + QStringLiteral("/details")));
    ASSERT_TRUE(processEventsUntil([&] { return item(QStringLiteral("chat_info_media")); }));
    testing::tapItem(window, item(QStringLiteral("chat_info_media")));
    ASSERT_TRUE(processEventsUntil(
        [&] { return item(QStringLiteral("shared_media_") + pictures.last()) != nullptr; }));
    // Positions and sizes are only meaningful after layout has settled. The macro is needed
    // because an ASSERT inside a helper returns from the helper alone; without it the test would
    // go on after the failure.
    ASSERT_NO_FATAL_FAILURE(testing::waitUntilPlaced(window));
    QQuickItem *grid = item(QStringLiteral("chat_info_media_grid"));
    ASSERT_TRUE(grid);
    QQuickItem *first = item(QStringLiteral("shared_media_") + pictures.first());
    QQuickItem *second = item(QStringLiteral("shared_media_") + pictures.at(1));
    ASSERT_TRUE(first && second);
    EXPECT_GT(first->width(), 0);
    EXPECT_LE(first->width(), 150);
    EXPECT_DOUBLE_EQ(first->width(), first->height());
    // Newest first, side by side in one row, filling the grid's width.
    EXPECT_DOUBLE_EQ(second->x() - (first->x() + first->width()), 2);
    EXPECT_DOUBLE_EQ(second->y(), first->y());
    // With n columns of width w and 2 px gaps, n * w + (n - 1) * 2 equals the grid's width W, so n
    // = (W + 2) / (w + 2). With w at most 150, n is (W + 2) / 152 rounded up. For W = 500 that is
    // 502 / 152 = 3.3, so 4 columns of (500 - 6) / 4 = 123.5 each; for W = 606 it is exactly 4
    // columns of 150.
    const int columns = int(std::ceil((grid->width() + 2) / 152));
    EXPECT_NEAR(columns * first->width() + (columns - 1) * 2, grid->width(), 0.01);

    // The chat opens at that picture with the media viewer showing it, once.
    testing::tapItem(window, second);
    EXPECT_TRUE(processEventsUntil([&] {
        return app->router()->location() ==
               QStringLiteral("/rooms/") + roomId + QStringLiteral("?event=") + pictures.at(1);
    })) << app->router()->location().toStdString();
    // The action is held by the router beside the location and is not part of it. That is what
    // allows the same location to be visited later without opening the viewer.
    EXPECT_EQ(app->router()->action(), QStringLiteral("media"));
    QQuickItem *pages = nullptr;
    ASSERT_TRUE(processEventsUntil([&] {
        pages = item(QStringLiteral("media_viewer_pages"));
        return pages && pages->isVisible() && pages->width() > 0;
    }));
    // The state object is found by its type among the QObject children of the item that holds the
    // pages, since the visible-item search only knows names.
    auto *state = pages->parentItem()->findChild<MediaViewerState *>();
    ASSERT_TRUE(state);
    EXPECT_TRUE(processEventsUntil([&] { return state->currentEventId() == pictures.at(1); }))
        << state->currentEventId().toStdString();
    // The chat at its kept location, built anew, does not open the viewer a second time.
    QPointer<QQuickItem> opened = item(QStringLiteral("chat_page"));
    ASSERT_TRUE(opened);
    // Takes the name away from the page already on screen, so the wait below can only be met by a
    // newly built one. Otherwise it would find the old page at once.
    opened->setObjectName(QStringLiteral("chat_page_before"));
    // Goes to the very same location, event parameter included, but passes no action, so the event
    // alone must not bring the viewer up.
    app->router()->go(app->router()->location());
    QQuickItem *again = nullptr;
    ASSERT_TRUE(processEventsUntil([&] {
        again = item(QStringLiteral("chat_page"));
        auto *controller = again ? again->property("controller").value<QObject *>() : nullptr;
        // The check waits for loading to end, because a viewer that opens once the chat has loaded
        // would still be closed before that.
        return controller && !controller->property("loading").toBool();
    }));
    EXPECT_TRUE(app->router()->action().isEmpty());
    // findChild is used because the viewer is expected to be closed, and item() passes over hidden
    // items.
    QObject *viewer = again->findChild<QObject *>(QStringLiteral("media_viewer"));
    ASSERT_TRUE(viewer);
    EXPECT_FALSE(viewer->property("visible").toBool());
}

// A tab whose load fails (the member list, older messages) says so and offers "Try again"
// with the refresh icon beside its label; trying again asks once more.
TEST_F(GroupPagesViewTest, AFailedTabLoadOffersTryAgainWithTheRefreshIcon) {
    const QString files = QStringLiteral("!files:localhost");
    // History is served on request while a first sync carries at most two messages. Together these
    // leave something older for "load more" to fetch.
    homeserver.setServesHistory(true);
    homeserver.setInitialTimelineLimit(2);
    // The account first sees the room with only its two newest messages.
    homeserver.setSyncAnswersHeld(true);
    homeserver.createRoom(alice, {bob}, QStringLiteral("Files"), files);
    QStringList sent;
    // Of f0, f1 and f2 the first sync brings f1 and f2. So sent.last() is expected in the Files
    // tab and sent.first() is not.
    for (int i = 0; i < 3; ++i) {
        sent.append(homeserver.appendEvent(
            files, bob, QStringLiteral("m.room.message"),
            {{"msgtype", "m.file"}, {"body", QStringLiteral("f%1.pdf").arg(i)}}));
    }
    homeserver.setSyncAnswersHeld(false);
    ASSERT_TRUE(processEventsUntil([&] { return client->getRoomById(files) != nullptr; }));

    // The server says more people are in than the account knows of, so the Members tab asks
    // for them; the first answer is a refusal.
    const QString roomPath = QStringLiteral("/_matrix/client/v3/rooms/") + files;
    // The room was made with two people, Alice and Bob. A joined count of 5 therefore cannot be
    // met by the members the client already has.
    homeserver.pushSync(QJsonObject{
        {"rooms",
         QJsonObject{
             {"join", QJsonObject{{files, QJsonObject{{"summary", QJsonObject{
                                                                      {"m.joined_member_count", 5},
                                                                  }}}}}}}}});
    ASSERT_TRUE(processEventsUntil(
        [&] { return client->getRoomById(files)->summary().joinedMemberCount == 5; }));
    // One refusal is queued, so it answers the first request for the members, and the request made
    // by "Try again" gets the fake server's regular answer. It has to be queued before the page is
    // opened.
    homeserver.server().enqueue("GET", roomPath + QStringLiteral("/members"),
                                testing::ScriptedResponse::matrixError(
                                    403, QStringLiteral("M_FORBIDDEN"), QStringLiteral("No")));

    // Each failure: its text, and "Try again" with the refresh icon before its label, on one
    // line inside the button.
    const auto expectTryAgain = [&](QQuickItem *retry, const QString &errorName) {
        ASSERT_TRUE(retry);
        ASSERT_NO_FATAL_FAILURE(testing::waitUntilPlaced(window));
        QQuickItem *error = item(errorName);
        ASSERT_TRUE(error);
        // The text reads "Could not do that. Try again"; the button's label further down is just
        // "Try again".
        EXPECT_EQ(error->property("text").toString(), QStringLiteral("ทำไม่ได้ ลองอีกครั้ง"));
        QQuickItem *icon = shownItem(retry, QStringLiteral("retry_button_icon"));
        QQuickItem *label = shownItem(retry, QStringLiteral("retry_button_label"));
        ASSERT_TRUE(icon && label);
        EXPECT_EQ(icon->property("name").toString(), QStringLiteral("refresh"));
        EXPECT_FALSE(icon->property("text").toString().isEmpty()) << "the font has the glyph";
        EXPECT_GT(icon->width(), 0);
        EXPECT_EQ(label->property("text").toString(), QStringLiteral("ลองอีกครั้ง"));
        // Both boxes are mapped into the button's coordinates, because icon and label may have
        // different parents and their own x and y would not compare.
        const QRectF iconBox = icon->mapRectToItem(retry, icon->boundingRect());
        const QRectF labelBox = label->mapRectToItem(retry, label->boundingRect());
        // The icon ends before the label starts, and their vertical centres differ by less than a
        // pixel, which leaves room for rounding. The union of both boxes then has to lie inside
        // the button, so neither part may stick out.
        EXPECT_LE(iconBox.right(), labelBox.left());
        EXPECT_LT(std::abs(iconBox.center().y() - labelBox.center().y()), 1.0);
        EXPECT_TRUE(
            QRectF(0, 0, retry->width(), retry->height()).contains(iconBox.united(labelBox)));
    };

    // The members list, opened on its own, marks its failure with the error icon too.
    await(app->router()->goTo(QStringLiteral("/rooms/") + files +
                              QStringLiteral("/details/members")));
    QQuickItem *retry = nullptr;
    ASSERT_TRUE(processEventsUntil([&] {
        retry = item(QStringLiteral("group_members_retry"));
        return retry != nullptr;
    }));
    ASSERT_NO_FATAL_FAILURE(expectTryAgain(retry, QStringLiteral("group_members_error")));
    QQuickItem *errorIcon = item(QStringLiteral("group_members_error_icon"));
    ASSERT_TRUE(errorIcon);
    EXPECT_EQ(errorIcon->property("name").toString(), QStringLiteral("error_outline"));
    testing::tapItem(window, retry);
    // Success means the list is back and all three traces of the failure are gone: button, text
    // and icon.
    EXPECT_TRUE(processEventsUntil([&] {
        return item(QStringLiteral("group_member_") + bob) &&
               !item(QStringLiteral("group_members_retry")) &&
               !item(QStringLiteral("group_members_error")) &&
               !item(QStringLiteral("group_members_error_icon"));
    }));
    // Exactly two requests, the refused one and the retry. A page that kept asking by itself after
    // the failure would raise this number.
    EXPECT_EQ(homeserver.server().requestCount(roomPath + QStringLiteral("/members")), 2);

    ASSERT_TRUE(processEventsUntil([&] { return item(QStringLiteral("chat_info_files")); }));
    testing::tapItem(window, item(QStringLiteral("chat_info_files")));
    ASSERT_TRUE(processEventsUntil([&] {
        return item(QStringLiteral("shared_item_") + sent.last()) &&
               item(QStringLiteral("chat_info_load_more"));
    }));
    // f0 is older than the two messages of the first sync, so it must not be listed before history
    // has been fetched.
    EXPECT_FALSE(item(QStringLiteral("shared_item_") + sent.first()));

    const QString messages = roomPath + QStringLiteral("/messages");
    // A lambda and not a stored number, because the count is read again after each step and inside
    // the wait at the end.
    const auto history = [&] { return homeserver.server().requestCount(messages); };
    EXPECT_EQ(history(), 0) << "the first visit shows what is stored";
    // Queued only after the count was seen to be 0, so the refusal is certain to meet the request
    // that the tap on "load more" causes.
    homeserver.server().enqueue("GET", messages,
                                testing::ScriptedResponse::matrixError(
                                    403, QStringLiteral("M_FORBIDDEN"), QStringLiteral("No")));
    testing::tapItem(window, item(QStringLiteral("chat_info_load_more")));
    ASSERT_TRUE(processEventsUntil([&] {
        retry = item(QStringLiteral("chat_info_retry"));
        return retry != nullptr;
    }));
    ASSERT_NO_FATAL_FAILURE(expectTryAgain(retry, QStringLiteral("chat_info_error")));

    // Trying again asks for the older messages once more.
    testing::tapItem(window, retry);
    // The count goes from 0 to 1 with the refused request and to 2 with the retry. The error has
    // to disappear as well, so asking again is not enough by itself.
    EXPECT_TRUE(processEventsUntil([&] {
        return history() == 2 && !item(QStringLiteral("chat_info_retry")) &&
               !item(QStringLiteral("chat_info_error"));
    }));
}

TEST_F(GroupPagesViewTest, TheDetailsHeaderShowsTheGroupWithEditAndItsQuickActions) {
    await(app->router()->goTo(QStringLiteral("/rooms/") + roomId + QStringLiteral("/details")));
    // The header is waited for and then used as the root of the searches below, so an item of the
    // same name elsewhere on the page does not count.
    ASSERT_TRUE(processEventsUntil([&] { return item(QStringLiteral("room_info_header")); }));
    QQuickItem *header = item(QStringLiteral("room_info_header"));
    QQuickItem *title = shownItem(header, QStringLiteral("info_title"));
    ASSERT_TRUE(title);
    EXPECT_EQ(title->property("text").toString(), QStringLiteral("Design"));
    // The room's photo, keyed by its id, with the camera badge of its owner.
    EXPECT_TRUE(shownItem(header, roomId));
    EXPECT_TRUE(shownItem(header, QStringLiteral("chat_avatar_camera")));
    for (const char *key : {"info_action_add", "info_action_mute", "info_action_more"}) {
        EXPECT_TRUE(shownItem(header, QString::fromLatin1(key))) << key;
    }
    QQuickItem *mute = shownItem(header, QStringLiteral("info_action_mute"));
    // The label reads "Mute", the offer made while the room is not muted.
    EXPECT_EQ(mute->property("text").toString(), QStringLiteral("ปิดเสียง"));
    EXPECT_FALSE(shownItem(header, QStringLiteral("info_muted_until"))) << "not muted";
    EXPECT_FALSE(shownItem(header, QStringLiteral("info_action_search")));
    // The old list of entries is gone: leaving and deleting are in the more menu.
    EXPECT_FALSE(item(QStringLiteral("group_leave_entry")));

    QQuickItem *edit = item(QStringLiteral("group_info_edit"));
    ASSERT_TRUE(edit);
    // Raises the button's clicked signal directly, so this step checks what the button does and
    // does not depend on where it is laid out.
    QMetaObject::invokeMethod(edit, "clicked");
    EXPECT_TRUE(processEventsUntil([&] {
        return app->router()->location() ==
               QStringLiteral("/rooms/") + roomId + QStringLiteral("/details/group-settings");
    })) << app->router()->location().toStdString();
}

TEST_F(GroupPagesViewTest, ADirectChatsDetailsAreThePartnersProfile) {
    const QString direct = homeserver.createDirectChat(alice, bob);
    // Waits for the partner as well as the room: a direct chat is an ordinary room until the
    // client knows whom it is with, and the details location shows a different page for each kind.
    ASSERT_TRUE(processEventsUntil([&] {
        const std::shared_ptr<Room> room = client->getRoomById(direct);
        return room && room->directChatPartnerId() == bob;
    }));
    await(app->router()->goTo(QStringLiteral("/rooms/") + direct + QStringLiteral("/details")));
    ASSERT_TRUE(processEventsUntil([&] { return item(QStringLiteral("user_profile_page")); }));
    // The same "/details" location serves groups, so the group page and its header must be absent
    // once the profile is up.
    EXPECT_FALSE(item(QStringLiteral("group_details_page")));
    EXPECT_FALSE(item(QStringLiteral("room_info_header")));
    EXPECT_TRUE(processEventsUntil([&] {
        QQuickItem *name = item(QStringLiteral("profile_name"));
        return name && name->property("text").toString() == QStringLiteral("Bob");
    }));
    EXPECT_TRUE(item(QStringLiteral("profile_action_message")));
    // The buttons are Message, Call, Video and More: adding the contact and blocking are
    // entries of the More menu.
    QQuickItem *actions = item(QStringLiteral("profile_actions"));
    ASSERT_TRUE(actions);
    const QStringList offered{
        QStringLiteral("profile_action_message"), QStringLiteral("profile_action_call"),
        QStringLiteral("profile_action_video"), QStringLiteral("profile_action_more")};
    // Hidden buttons are passed over, and a visible one has to be among the four. That Message and
    // More are really there is checked on its own, before and after this loop.
    for (QQuickItem *button : actions->childItems()) {
        if (button->isVisible()) {
            EXPECT_TRUE(offered.contains(button->objectName()))
                << button->objectName().toStdString();
        }
    }
    EXPECT_TRUE(processEventsUntil([&] { return item(QStringLiteral("profile_action_more")); }));
    QObject *page = item(QStringLiteral("user_profile_page"));
    auto *controller = page->property("controller").value<QObject *>();
    ASSERT_TRUE(controller);
    // The profile opened from a chat's details keeps the id of that chat, not just the person.
    EXPECT_EQ(controller->property("roomId").toString(), direct);
}

// The back control of a chat's information page is "info_back": where the page is routed, a
// back arrow that goes back to the chat; beside the chat, a cross with "Close" that closes
// the column and leaves the chat where it is.
TEST_F(GroupPagesViewTest, TheInfoPagesBackControlGoesBackOrBesideTheChatCloses) {
    const QString direct = homeserver.createDirectChat(alice, bob);
    ASSERT_TRUE(processEventsUntil([&] {
        const std::shared_ptr<Room> room = client->getRoomById(direct);
        return room && room->directChatPartnerId() == bob;
    }));
    // Runs at 1400 wide instead of the 1100 of SetUp, and waits for the new width before any page
    // is opened in it.
    window->resize(1400, 800);
    ASSERT_TRUE(processEventsUntil([&] { return window->width() == 1400; }));
    // One kind of information page: a label for failure traces, the room to open, and the object
    // name of the page its details location shows. Both kinds go through the same steps.
    struct Case {
        const char *name;
        QString room;
        QString page;
    };
    const Case cases[] = {
        {"a person's profile", direct, QStringLiteral("user_profile_page")},
        {"a group's details", roomId, QStringLiteral("group_details_page")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString chat = QStringLiteral("/rooms/") + c.room;
        await(app->router()->goTo(chat));
        ASSERT_TRUE(processEventsUntil([&] { return item(QStringLiteral("chat_page")); }));
        // push puts the details on top of the chat, so the back arrow has a place to return to.
        app->router()->push(chat + QStringLiteral("/details"));
        QQuickItem *back = nullptr;
        ASSERT_TRUE(processEventsUntil([&] {
            back = shownItem(item(c.page), QStringLiteral("info_back"));
            return back != nullptr;
        }));
        EXPECT_EQ(back->property("iconName").toString(), QStringLiteral("chevron_left_rounded"));
        // The tooltip reads "Back" here and "Close" for the column below.
        EXPECT_EQ(back->property("tip").toString(), QStringLiteral("ย้อนกลับ"));
        QMetaObject::invokeMethod(back, "clicked");
        ASSERT_TRUE(processEventsUntil([&] { return app->router()->location() == chat; }))
            << app->router()->location().toStdString();

        QQuickItem *chatPage = nullptr;
        // Waits until the routed page is gone, so that the page found next is certain to be the
        // one in the column.
        ASSERT_TRUE(processEventsUntil([&] {
            chatPage = item(QStringLiteral("chat_page"));
            return chatPage && !item(c.page);
        }));
        auto *controller = chatPage->property("controller").value<QObject *>();
        ASSERT_TRUE(controller);
        // The call is a toggle: with the column already open it would close it, so the state is
        // read first.
        if (!controller->property("detailsColumnShown").toBool()) {
            QMetaObject::invokeMethod(controller, "toggleDetailsColumn");
        }
        ASSERT_TRUE(processEventsUntil([&] {
            // The search starts at the chat page, so only an information page inside it counts. A
            // routed one would replace the chat and not be found here.
            back = shownItem(shownItem(chatPage, c.page), QStringLiteral("info_back"));
            return back != nullptr;
        }));
        EXPECT_EQ(back->property("iconName").toString(), QStringLiteral("close"));
        EXPECT_EQ(back->property("tip").toString(), QStringLiteral("ปิด"));
        QMetaObject::invokeMethod(back, "clicked");
        // The controller's flag and the page on screen must both say the column is closed.
        EXPECT_TRUE(processEventsUntil([&] {
            return !controller->property("detailsColumnShown").toBool() &&
                   !shownItem(chatPage, c.page);
        }));
        // An unchanged location shows that the cross closed the column and did not navigate.
        EXPECT_EQ(app->router()->location(), chat);
    }
}

// "Edit contact" of the partner's profile opens the Edit contact sheet on the book's entry.
TEST_F(GroupPagesViewTest, TheProfilesEditContactOpensTheSheetOnTheContactsEntry) {
    // The contact book is account data keyed by user id. The entry says "Bobby" while the
    // account's own name is "Bob", so the name in the sheet shows which of the two was used.
    homeserver.setAccountData(alice, QStringLiteral("com.zavivari.contacts"),
                              QJsonObject{{bob, QJsonObject{{"first_name", "Bobby"},
                                                            {"last_name", ""},
                                                            {"phone", ""},
                                                            {"note", "desk 4"}}}});
    const QString direct = homeserver.createDirectChat(alice, bob);
    ASSERT_TRUE(processEventsUntil([&] {
        const std::shared_ptr<Room> room = client->getRoomById(direct);
        return room && room->directChatPartnerId() == bob;
    }));
    await(app->router()->goTo(QStringLiteral("/rooms/") + direct + QStringLiteral("/details")));
    ASSERT_TRUE(processEventsUntil([&] { return item(QStringLiteral("user_profile_page")); }));
    QObject *page = item(QStringLiteral("user_profile_page"));
    auto *controller = page->property("controller").value<QObject *>();
    ASSERT_TRUE(controller);
    // The entry can be offered only after the contact book has reached the client, so the menu's
    // rows are polled. Each row is a map whose "entry" holds the enum value as a number.
    ASSERT_TRUE(processEventsUntil([&] {
        for (const QVariant &row : controller->property("menuEntries").toList()) {
            if (row.toMap().value(QStringLiteral("entry")).toInt() ==
                ProfileMenuEntry::EditContact) {
                return true;
            }
        }
        return false;
    })) << "Edit contact is offered";
    // Runs the action on the controller without opening the menu. Q_ARG states the parameter type
    // by name, so the enum value is passed as int to match the method.
    QMetaObject::invokeMethod(controller, "runMenuAction",
                              Q_ARG(int, ProfileMenuEntry::EditContact));
    // Looked up through the QObject tree, since the sheet may still be closed or opening. Its
    // fields are searched with item() only after "opened" is true, because that search sees
    // visible items alone.
    QObject *sheet = page->findChild<QObject *>(QStringLiteral("edit_contact_sheet"));
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(processEventsUntil([&] { return sheet->property("opened").toBool(); }));
    QQuickItem *firstName = item(QStringLiteral("contact_first_name_field"));
    ASSERT_TRUE(firstName);
    EXPECT_EQ(firstName->property("text").toString(), QStringLiteral("Bobby"));
    EXPECT_EQ(item(QStringLiteral("contact_note_field"))->property("text").toString(),
              QStringLiteral("desk 4"));
}

TEST_F(GroupPagesViewTest, TheMoreMenusSearchMembersOpensTheMembersWithTheirSearchFocused) {
    await(app->router()->goTo(QStringLiteral("/rooms/") + roomId + QStringLiteral("/details")));
    ASSERT_TRUE(processEventsUntil([&] { return item(QStringLiteral("info_action_more")); }));
    QMetaObject::invokeMethod(item(QStringLiteral("info_action_more")), "clicked");
    // Search, Search members, Leave group, Delete group.
    ASSERT_TRUE(processEventsUntil([&] { return item(QStringLiteral("chat_more_3")); }));
    QQuickItem *members = item(QStringLiteral("chat_more_1"));
    ASSERT_TRUE(members);
    EXPECT_EQ(members->property("text").toString(), QStringLiteral("ค้นหาสมาชิก"));
    QMetaObject::invokeMethod(members, "triggered");
    ASSERT_TRUE(processEventsUntil([&] {
        return app->router()->location() ==
               QStringLiteral("/rooms/") + roomId + QStringLiteral("/details/members");
    })) << app->router()->location().toStdString();
    // The location is tested again together with the focus, so focus gained after the app has
    // moved on to another page would not pass.
    ASSERT_TRUE(processEventsUntil([&] {
        QQuickItem *search = item(QStringLiteral("group_members_search"));
        return app->router()->location() ==
                   QStringLiteral("/rooms/") + roomId + QStringLiteral("/details/members") &&
               search && search->hasActiveFocus();
    }));
}

// The members list of the company announcements room, for a viewer who may not write there:
// the bar and "No permission", nothing of the room.
TEST_F(GroupPagesViewTest, TheAnnouncementsMembersListOfAViewerWhoMayNotWriteSaysNoPermission) {
    // Starts from the room's present levels, because a new state event replaces the former content
    // as a whole. Keys that are not changed here would otherwise be lost.
    QJsonObject levels = homeserver.stateEvent(roomId, QStringLiteral("m.room.power_levels"))
                             ->value(QStringLiteral("content"))
                             .toObject();
    // Alice drops from owner to 0 while sending a message now takes 50, so she may read the room
    // but not write in it. Bob gets 100, so someone still runs it.
    levels.insert(QStringLiteral("users"), QJsonObject{{bob, 100}, {alice, 0}});
    levels.insert(QStringLiteral("events_default"), 50);
    homeserver.appendEvent(roomId, alice, QStringLiteral("m.room.power_levels"), levels, QString());
    homeserver.appendEvent(roomId, alice, QStringLiteral("m.room.canonical_alias"),
                           {{QStringLiteral("alias"), QStringLiteral("#announcements:localhost")}},
                           QString());
    // Both events have to arrive before the page is opened: the alias marks the room as the
    // announcements room, and the levels take away Alice's right to write.
    ASSERT_TRUE(processEventsUntil([&] {
        const std::shared_ptr<Room> room = client->getRoomById(roomId);
        return room && room->powerLevelOf(alice) == 0 &&
               room->canonicalAlias() == QStringLiteral("#announcements:localhost");
    }));
    await(app->router()->goTo(QStringLiteral("/rooms/") + roomId +
                              QStringLiteral("/details/members")));
    QQuickItem *line = nullptr;
    ASSERT_TRUE(processEventsUntil([&] {
        line = item(QStringLiteral("group_details_closed"));
        return line != nullptr;
    }));
    // The text reads "No permission".
    EXPECT_EQ(line->property("text").toString(), QStringLiteral("ไม่มีสิทธิ์"));
    // Checked after the line has appeared, so these items are absent from a finished page and not
    // from one still being built.
    for (const char *name :
         {"info_action_more", "group_members_search", "group_members_section", "group_info_edit"}) {
        EXPECT_FALSE(item(QString::fromLatin1(name))) << name;
    }
}

TEST_F(GroupPagesViewTest, TheSettingsShowTheSwitchesAndTheAdmins) {
    await(app->router()->goTo(QStringLiteral("/rooms/") + roomId +
                              QStringLiteral("/details/group-settings")));
    // One switch and one admin row are awaited, as the two parts of the page may fill at different
    // times. The remaining switches are then checked directly.
    ASSERT_TRUE(processEventsUntil([&] {
        return item(QStringLiteral("group_switch_messages")) != nullptr &&
               item(QStringLiteral("group_admin_") + alice) != nullptr;
    }));
    for (const char *key : {"messages", "addMembers", "pinMessages", "editInfo"}) {
        EXPECT_TRUE(item(QStringLiteral("group_switch_") + QString::fromLatin1(key))) << key;
    }
    QQuickItem *name = item(QStringLiteral("group_edit_name"));
    ASSERT_TRUE(name);
    EXPECT_EQ(name->property("text").toString(), QStringLiteral("Design"));
    EXPECT_FALSE(item(QStringLiteral("group_settings_owner_note")));
}

// The add-members page in the app's own look: the filled search field, a round tick per
// colleague that fills with the primary colour, and the capsule button that counts them.
TEST_F(GroupPagesViewTest, TheAddMembersPageDrawsTheFieldTicksAndButtonInTheAppsLook) {
    const QString carol = QStringLiteral("@carol:localhost");
    homeserver.addUser(carol, QStringLiteral("pw"), QStringLiteral("Carol"));
    // Carol is in Alice's contacts and not in the group, which makes her a person the page can
    // offer to add.
    homeserver.setAccountData(
        alice, QStringLiteral("com.zavivari.contacts"),
        QJsonObject{
            {carol, QJsonObject{
                        {"first_name", "Carol"}, {"last_name", ""}, {"phone", ""}, {"note", ""}}}});
    // Account data arrives by sync, so the page is opened only once the client holds the contact
    // book.
    ASSERT_TRUE(processEventsUntil(
        [&] { return client->accountData().contains(QStringLiteral("com.zavivari.contacts")); }));
    await(app->router()->goTo(QStringLiteral("/rooms/") + roomId + QStringLiteral("/invite")));
    const QString rowName = QStringLiteral("add_members_row_") + carol;
    ASSERT_TRUE(processEventsUntil([&] { return item(rowName) != nullptr; }));
    // Taken from the same engine that draws the window, so the colours are compared with the theme
    // in use and not with fixed values.
    const Theme &theme = *Theme::of(engine);

    QQuickItem *fill = item(QStringLiteral("add_members_search_fill"));
    ASSERT_TRUE(fill);
    EXPECT_EQ(fill->property("color").value<QColor>(), theme.inputFill());
    EXPECT_GT(fill->property("radius").toReal(), 0);

    QQuickItem *button = item(QStringLiteral("group_add_members"));
    // The fill is searched before the button is checked; that works because shownItem accepts
    // null, and the assertion covers both at once. The tick and its ring below follow the same
    // pattern.
    QQuickItem *buttonFill = shownItem(button, QStringLiteral("filled_button_fill"));
    ASSERT_TRUE(button && buttonFill);
    // Reads "Add 0 people", and after one choice "Add 1 person" in the same wording. With nobody
    // chosen the button is disabled and its fill is not the plain primary colour.
    EXPECT_EQ(button->property("text").toString(), QStringLiteral("เพิ่ม 0 คน"));
    EXPECT_FALSE(button->isEnabled());
    // A radius of half the height rounds the ends fully, which makes the capsule. For the ring
    // below, half its width makes a circle in the same way.
    EXPECT_DOUBLE_EQ(buttonFill->property("radius").toReal(), buttonFill->height() / 2);
    EXPECT_NE(buttonFill->property("color").value<QColor>(), theme.primary()) << "faded";

    QQuickItem *tick = shownItem(item(rowName), QStringLiteral("add_members_tick"));
    QQuickItem *ring = shownItem(tick, QStringLiteral("selection_tick_ring"));
    ASSERT_TRUE(tick && ring);
    EXPECT_DOUBLE_EQ(ring->property("radius").toReal(), ring->width() / 2);
    EXPECT_EQ(ring->property("color").value<QColor>().alpha(), 0) << "an empty ring";
    // Raises the signal a tap would raise. The checked state is not set here; it comes back
    // through the new list, so tick and ring must not be used after this line.
    QMetaObject::invokeMethod(tick, "toggled");
    // The rows are drawn again from the new list: look them up afresh.
    ASSERT_TRUE(processEventsUntil([&] {
        QQuickItem *chosen = shownItem(item(rowName), QStringLiteral("add_members_tick"));
        return chosen && chosen->property("checked").toBool() &&
               button->property("text").toString() == QStringLiteral("เพิ่ม 1 คน");
    }));
    EXPECT_TRUE(button->isEnabled());
    EXPECT_TRUE(item(rowName)->property("highlighted").toBool()) << "the chosen row is tinted";
    // The colours are waited for, since they may follow the state with a delay. The button's fill
    // turns to the full primary colour together with the ring.
    EXPECT_TRUE(processEventsUntil([&] {
        QQuickItem *filled = shownItem(item(rowName), QStringLiteral("selection_tick_ring"));
        return filled && filled->property("color").value<QColor>() == theme.primary() &&
               buttonFill->property("color").value<QColor>() == theme.primary();
    }));
}

} // namespace
} // namespace zv
