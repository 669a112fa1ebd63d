/*
 * Runs calls from the button or the ring to the server and back: tests start them through page
 * controllers, clicks or a fake colleague, then check the homeserver's room events, the app's call
 * state and the window's items. The fixture adds two rooms, a company server and a media server to
 * a signed-in client and shows the app on top. The media service is announced before the client's
 * first request, and both rooms have synced before the app appears. Effects arrive later than the
 * action that causes them, so tests wait on a condition before they read. TearDown ends a running
 * call while client and servers still exist.
 */
#include "api/matrix_names.h"
#include "api/network_http_client.h"
#include "app/active_call.h"
#include "app/alert_dialog.h"
#include "app/animated_views.h"
#include "app/app_notifications.h"
#include "app/call_overlay_state.h"
#include "app/chat_app.h"
#include "app/qml_root_view_host.h"
#include "calls/group_call_controller.h"
#include "calls/loopback_call_engine.h"
#include "calls/matrix_rtc_support.h"
#include "company/api/company_openid.h"
#include "encryption/encryption_factory.h"
#include "pages/calls/calls_page_controller.h"
#include "pages/chat/chat_page_controller.h"
#include "pages/chat_details/chat_details_page_factory.h"
#include "pages/chat_details/user_profile_controller.h"
#include "recording_desktop_notifier.h"
#include "services/settings_store.h"
#include "support/fake_company_server.h"
#include "support/fake_media_server.h"
#include "support/fake_ringing_colleague.h"
#include "support/language_scope.h"
#include "support/quick_input.h"
#include "support/signed_in_client_fixture.h"

#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <gtest/gtest.h>

namespace zv {
namespace {

using testing::await;
using testing::processEventsUntil;

const QString aliceId = QStringLiteral("@alice:localhost");

// The network of the test: the server name's well-known ("https://localhost/...") is the fake
// homeserver's, over loopback.
class WellKnownAtHomeserver : public HttpClient {
public:
    // Takes the base URL whose scheme, host and port replace those of a well-known request.
    explicit WellKnownAtHomeserver(QUrl homeserver)
        : homeserver_(std::move(homeserver)) {}
    // The host is not compared, so any server name's https well-known is redirected. The new URL
    // is a copy of the homeserver's with the path put in; other requests pass unchanged. The
    // request is a by-value parameter and lives in the coroutine's frame, so it can be edited
    // before the await.
    QCoro::Task<HttpResponse> send(HttpRequest request) override {
        if (request.url.scheme() == QLatin1String("https") &&
            request.url.path() == QLatin1String("/.well-known/matrix/client")) {
            QUrl url = homeserver_;
            url.setPath(request.url.path());
            request.url = url;
        }
        co_return co_await network_.send(std::move(request));
    }

private:
    QUrl homeserver_;
    NetworkHttpClient network_;
};
const QString bobId = QStringLiteral("@bob:localhost");

// The app as the desktop build makes it (the root view with the desktop notifications as the
// accounts' hooks), Alice signed in with a direct chat with her colleague Bob, the company
// server answering the privacy check and the media server announced by the homeserver, as
// the development server has them.
class ChatCallButtonTest : public testing::SignedInClientFixture {
protected:
    // Starts from the base fixture's options and adds to them, so what that fixture set stays in
    // force.
    ClientOptions clientOptions() override {
        ClientOptions options = SignedInClientFixture::clientOptions();
        options.createEncryption = encryptionFactory(environment.credentialStore);
        options.importantStateEvents.insert(eventType::callMember);
        options.httpClient = std::make_shared<WellKnownAtHomeserver>(homeserver.baseUrl());
        return options;
    }

    // The media service the homeserver's well-known names.
    virtual QString announcedServiceUrl() const { return media.serviceUrl(); }

    void SetUp() override {
        // Announced before the client first asks.
        homeserver.setRtcFoci(
            QJsonObject{{"type", "livekit"}, {"livekit_service_url", announcedServiceUrl()}});
        // The client exists from here on, so whatever it may ask for while starting has to be in
        // place above this line.
        SignedInClientFixture::SetUp();
        homeserver.addUser(bobId, QStringLiteral("pw"), QStringLiteral("Bob"));
        directId = homeserver.createDirectChat(aliceId, bobId);
        groupId = homeserver.createRoom(aliceId, {bobId}, QStringLiteral("Team"));
        // The rooms come in by sync. Matrix keeps the mark of a direct chat in the account data,
        // apart from the room, so the partner is waited for as well as the room.
        ASSERT_TRUE(processEventsUntil([&] {
            const std::shared_ptr<Room> direct = client->getRoomById(directId);
            return direct && direct->directChatPartnerId() == bobId && client->getRoomById(groupId);
        }));
        // Lets the company server turn an OpenID token into a user id by asking the homeserver
        // that gave it out.
        company.setOpenIdVerifier(
            [this](const QString &token) { return homeserver.openIdUserId(token); });
        company.serveContacts();
        homeserver.setRtcFoci(
            QJsonObject{{"type", "livekit"}, {"livekit_service_url", announcedServiceUrl()}});

        store = await(SettingsStore::open(dir.filePath(QStringLiteral("settings.json"))));
        // The fixture owns the client.
        clients->append(std::shared_ptr<Client>(client.get(), [](Client *) {}));
        ChatAppAccountServices services;
        // The app runs on the fixture's clock, the one the fake colleague's rings are timed by as
        // well.
        services.clock = clock;
        services.credentials = environment.credentialStore.get();
        services.notifications = &notifications;
        // Handed over before showChatApp, so the app has them when it is made.
        host->setAccountServices(services);
        host->showChatApp(clients, {}, store.get());
        app = qobject_cast<ChatApp *>(host->controller());
        ASSERT_TRUE(app);
        const QString base = company.baseUrl().toString();
        // Holds a copy of the address, so the function refers to nothing of the fixture after the
        // test.
        setCompanyServiceUrlSource([base] { return base; });
        ASSERT_TRUE(processEventsUntil(
            [&] { return app->clientsController()->activeClient() != nullptr; }));
    }

    // Also runs when SetUp stopped early, with app still null. The order matters: leaving the call
    // needs the client and the servers, the page's controller goes before the app that made it,
    // and the base fixture takes its client down last, since the app's list merely borrows it.
    void TearDown() override {
        if (app && app->activeCall()) {
            await(app->activeCall()->end());
        }
        page.reset();
        host.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        SignedInClientFixture::TearDown();
    }

    // The chat's page as the window makes it, loaded.
    ChatPageController *openChat(const QString &roomId) {
        // Replaces the object given to the page as its parent, so a controller from an earlier
        // openChat must not be used after this.
        page = std::make_unique<QObject>();
        ChatPageController *shown = app->createChatPage(roomId, QString(), page.get());
        // ASSERT needs a function returning void, so this one records the failure and returns
        // null; callers assert on the result.
        EXPECT_TRUE(shown);
        if (shown) {
            await(shown->waitUntilLoaded());
        }
        return shown;
    }

    // Alice's call membership as the homeserver holds it in the room.
    bool aliceJoinedCallIn(const QString &roomId) const {
        // Looks at the whole history: one non-empty membership is enough. Leaving adds an empty
        // one, so this stays true after the call; aliceMembershipIn tells the present state.
        for (const QJsonObject &event : homeserver.roomEvents(roomId)) {
            if (event.value("type").toString() == eventType::callMember &&
                event.value("sender").toString() == aliceId &&
                !event.value("content").toObject().isEmpty()) {
                return true;
            }
        }
        return false;
    }

    // The content of Alice's call membership in the room, empty while she is not in a call.
    QJsonObject aliceMembershipIn(const QString &roomId) const {
        QJsonObject content;
        for (const QJsonObject &event : homeserver.roomEvents(roomId)) {
            if (event.value("type").toString() == eventType::callMember &&
                event.value("sender").toString() == aliceId) {
                // Later events overwrite earlier ones, so the last one counts: a video membership
                // followed by an empty one gives an empty object.
                content = event.value("content").toObject();
            }
        }
        return content;
    }

    // The content of the room's ring notification, when one was sent.
    std::optional<QJsonObject> ringIn(const QString &roomId) const {
        // Gives the first ring in the room's history and does not look at who sent it.
        for (const QJsonObject &event : homeserver.roomEvents(roomId)) {
            if (event.value("type").toString() ==
                QLatin1String("org.matrix.msc4075.rtc.notification")) {
                return event.value("content").toObject();
            }
        }
        return std::nullopt;
    }

    // The shown item of that name, popups included (they hang in the window's overlay).
    QQuickItem *shownItem(const char *name) const {
        auto *window = qobject_cast<QQuickWindow *>(host->rootObject());
        if (!window) {
            return nullptr;
        }
        QQuickItem *root = window->contentItem();
        // Climbs to the topmost item, so that what hangs beside the content item is searched too.
        while (root && root->parentItem()) {
            root = root->parentItem();
        }
        return shownIn(root, QString::fromLatin1(name));
    }
    // Searches the visual tree depth first, parents before children. A hidden item ends its whole
    // branch, since nothing below it can be seen. An item with the right name but no width is
    // passed over, and its children and siblings are still tried.
    static QQuickItem *shownIn(QQuickItem *item, const QString &name) {
        if (!item || !item->isVisible()) {
            return nullptr;
        }
        if (item->objectName() == name && item->width() > 0) {
            return item;
        }
        for (QQuickItem *child : item->childItems()) {
            if (QQuickItem *found = shownIn(child, name)) {
                return found;
            }
        }
        return nullptr;
    }
    // A popup of the window (it is no item), by object name.
    QObject *popup(const char *name) const {
        auto *window = qobject_cast<QQuickWindow *>(host->rootObject());
        return window ? testing::findByName(window->contentItem(), QString::fromLatin1(name))
                      : nullptr;
    }
    // Read as properties because a popup is no QQuickItem. Its x and y are relative to its parent
    // item, so they compare with scene coordinates where that parent starts at the window's
    // origin.
    static QRectF popupRect(QObject *popup) {
        return {popup->property("x").toReal(), popup->property("y").toReal(),
                popup->property("width").toReal(), popup->property("height").toReal()};
    }
    static QRectF sceneRect(QQuickItem *item) {
        return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    }

    // Alice's group call with Bob, started quietly, joined and shown.
    void startQuietGroupCall() {
        // In a group, voiceCall first asks whether to ring the members and goes on when ringChosen
        // answers; false starts the call without ringing. The assertions leave just this function,
        // so callers wrap it in ASSERT_NO_FATAL_FAILURE.
        ChatPageController *chat = openChat(groupId);
        ASSERT_TRUE(chat);
        bool asked = false;
        // Connected before voiceCall, so a question asked during that call is not missed.
        QObject::connect(chat, &ChatPageController::ringChoiceRequested,
                         [&asked](int) { asked = true; });
        chat->voiceCall();
        ASSERT_TRUE(processEventsUntil([&] { return asked; }));
        chat->ringChosen(false);
        ASSERT_TRUE(processEventsUntil([&] { return aliceJoinedCallIn(groupId); }, 30000));
        // The membership on the server comes first and the call page's controls may follow, so
        // both are waited for.
        ASSERT_TRUE(processEventsUntil([&] { return shownItem("call_more") != nullptr; }, 30000));
    }

    // Emits the button's signal without a pointer event, so it works wherever the button lies and
    // whatever covers it. Tests about reaching a control use tapItem.
    void click(const char *name) {
        QQuickItem *button = shownItem(name);
        ASSERT_TRUE(button) << name;
        QMetaObject::invokeMethod(button, "clicked");
    }

    // Every call button of the chat header, the group's information page, the direct chat's
    // information page and Bob's profile, once the page around it is shown: shown or not.
    void expectCallButtons(bool shown) {
        auto *window = qobject_cast<QQuickWindow *>(host->rootObject());
        ASSERT_TRUE(window);
        window->setWidth(1100);
        // The one answer every page goes by, asked here to know it has come.
        EXPECT_EQ(await(MatrixRtcSupport::of(*client).check()), shown);
        struct Case {
            QString location;
            // Shown on that page whether calls are offered or not.
            const char *page;
            QList<const char *> buttons;
        };
        // The profile's location carries the user id percent-encoded: @bob:localhost becomes
        // %40bob%3Alocalhost.
        const Case cases[] = {
            {"/rooms/" + groupId, "chat_search_button", {"chat_call_button"}},
            {"/rooms/" + groupId + "/details", "info_action_mute", {"info_action_call"}},
            {"/rooms/" + directId + "/details",
             "profile_action_message",
             {"profile_action_call", "profile_action_video"}},
            {"/rooms/profile/" + QString::fromUtf8(QUrl::toPercentEncoding(bobId)),
             "profile_action_message",
             {"profile_action_call", "profile_action_video"}},
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(c.location.toStdString());
            await(app->router()->goTo(c.location));
            // The landmark item shows that the page is up, so a missing button below is really
            // missing and not just late.
            ASSERT_TRUE(processEventsUntil([&] { return shownItem(c.page) != nullptr; }, 30000));
            for (const char *button : c.buttons) {
                SCOPED_TRACE(button);
                if (shown) {
                    EXPECT_TRUE(processEventsUntil([&] { return shownItem(button) != nullptr; }));
                } else {
                    // An absence cannot be waited for, so pending events run once before the
                    // check.
                    QCoreApplication::processEvents();
                    EXPECT_EQ(shownItem(button), nullptr);
                }
            }
        }
    }

    QString directId;
    QString groupId;
    testing::FakeCompanyServer company;
    // Hangs under the company server, so its address is on a company host, which the app accepts.
    // It uses homeserver and company and has to be declared after them.
    testing::FakeMediaServer media{homeserver, company.server(), QStringLiteral("/livekit")};
    std::unique_ptr<SettingsStore> store;
    std::shared_ptr<ClientList> clients = std::make_shared<ClientList>();
    testing::RecordingDesktopNotifier notifier;
    AppNotifications notifications{notifier, clock};
    QQmlEngine engine;
    // Declared after the engine and the notifications it works with, so it would go before them
    // even without the reset in TearDown.
    std::unique_ptr<QmlRootViewHost> host = std::make_unique<QmlRootViewHost>(engine);
    ChatApp *app = nullptr;
    std::unique_ptr<QObject> page;
};

TEST_F(ChatCallButtonTest, EveryCallButtonShowsWhenTheHomeserverOffersAMediaService) {
    expectCallButtons(true);
}

// The homeserver names a media service outside the company's hosts, which the app never
// reaches: it offers no calls.
class NoMediaServiceTest : public ChatCallButtonTest {
protected:
    // SetUp runs on the finished object, so its calls reach this override; from the base fixture's
    // constructor they would not.
    QString announcedServiceUrl() const override {
        return QStringLiteral("https://media.example.org/livekit");
    }
};

TEST_F(NoMediaServiceTest, NoCallButtonShowsWhenTheHomeserverOffersNoMediaService) {
    expectCallButtons(false);
}

TEST_F(ChatCallButtonTest, TheCallButtonOfADirectChatJoinsTheCallAndOpensTheCallWindow) {
    // With the last flag true Bob takes calls from Alice; the refusal test sets it to false.
    company.setPrivacyAnswer(bobId, true, true);
    ChatPageController *chat = openChat(directId);
    ASSERT_TRUE(chat);
    // Availability is found out asynchronously, so the call waits until the page offers it.
    ASSERT_TRUE(processEventsUntil([&] { return chat->callsAvailable(); }));
    chat->voiceCall();
    ASSERT_TRUE(processEventsUntil([&] { return aliceJoinedCallIn(directId); }, 30000));
    ClientsController &accounts = *app->clientsController();
    EXPECT_EQ(accounts.activeCallRoomId(), directId);
    ASSERT_TRUE(app->callOverlay());
    EXPECT_TRUE(app->callOverlay()->active());
    // One press makes one request; the call page stays with its controller until the next request.
    EXPECT_EQ(app->callOverlay()->callRequestCounter(), 1);
    EXPECT_TRUE(app->callOverlay()->fullScreen());
}

TEST_F(ChatCallButtonTest, TheProfilesVideoButtonStartsAVideoCallThatRingsAsOne) {
    company.setPrivacyAnswer(bobId, true, true);
    auto *profile = createUserProfileController(*app, bobId, nullptr);
    // The controller was made without a parent, so this pointer deletes it at the end of the test.
    const std::unique_ptr<UserProfileController> owner(profile);
    ASSERT_TRUE(processEventsUntil([&] { return profile->canVideoCall(); }, 30000));
    EXPECT_TRUE(await(profile->callTask(true)));
    ASSERT_TRUE(processEventsUntil([&] { return !aliceMembershipIn(directId).isEmpty(); }, 30000));
    // The intent is checked in both events: the membership that joins the call and the ring that
    // tells Bob.
    EXPECT_EQ(aliceMembershipIn(directId).value("m.call.intent").toString(), "video");
    ASSERT_TRUE(processEventsUntil([&] { return ringIn(directId).has_value(); }, 30000));
    EXPECT_EQ(ringIn(directId)->value("m.call.intent").toString(), "video");
    ASSERT_TRUE(app->activeCall() && app->activeCall()->controller());
    EXPECT_TRUE(app->activeCall()->controller()->mediaState().cameraOn);

    // The calls tab's row of that call says video, and calling back starts a video call again.
    await(app->activeCall()->end());
    // Calling back has to start a new call, so the first one must be over.
    ASSERT_TRUE(processEventsUntil([&] { return !app->clientsController()->callActive(); }));
    QObject view;
    CallsPageController *calls = app->createCallsPage(&view);
    ASSERT_TRUE(calls);
    ASSERT_TRUE(processEventsUntil([&] { return !calls->rows().isEmpty(); }, 30000));
    EXPECT_TRUE(calls->rows().first().video);
    // The first call's membership stays in the history, so aliceJoinedCallIn would be true at
    // once. Events from this index on are new: with 12 events before, the search starts at index
    // 12.
    const int before = int(homeserver.roomEvents(directId).size());
    calls->callBack(0);
    ASSERT_TRUE(processEventsUntil(
        [&] {
            const QList<QJsonObject> events = homeserver.roomEvents(directId);
            for (qsizetype i = before; i < events.size(); ++i) {
                if (events[i].value("type").toString() == eventType::callMember &&
                    !events[i].value("content").toObject().isEmpty()) {
                    return true;
                }
            }
            return false;
        },
        30000));
    EXPECT_EQ(aliceMembershipIn(directId).value("m.call.intent").toString(), "video");
}

TEST_F(ChatCallButtonTest, RingEveryoneInAGroupRingsTheMembers) {
    ChatPageController *chat = openChat(groupId);
    ASSERT_TRUE(chat);
    QList<int> asked;
    QObject::connect(chat, &ChatPageController::ringChoiceRequested,
                     [&asked](int people) { asked.append(people); });
    chat->voiceCall();
    ASSERT_TRUE(processEventsUntil([&] { return !asked.isEmpty(); }));
    // The choice is made in the chat but carried out by the call, so the ring on the server is
    // what proves that it got there.
    chat->ringChosen(true);
    ASSERT_TRUE(processEventsUntil([&] { return aliceJoinedCallIn(groupId); }, 30000));
    const auto ring = [&]() -> std::optional<QJsonObject> {
        for (const QJsonObject &event : homeserver.roomEvents(groupId)) {
            if (event.value("type").toString() ==
                QLatin1String("org.matrix.msc4075.rtc.notification")) {
                return event.value("content").toObject();
            }
        }
        return std::nullopt;
    };
    ASSERT_TRUE(processEventsUntil([&] { return ring().has_value(); }, 30000));
    EXPECT_EQ(ring()->value("notification_type").toString(), "ring")
        << "the choice made in the chat reaches the call";
}

TEST_F(ChatCallButtonTest, TheCallPagesPeopleButtonOpensThePeopleSheet) {
    ChatPageController *chat = openChat(groupId);
    ASSERT_TRUE(chat);
    bool asked = false;
    QObject::connect(chat, &ChatPageController::ringChoiceRequested,
                     [&asked](int) { asked = true; });
    chat->voiceCall();
    ASSERT_TRUE(processEventsUntil([&] { return asked; }));
    chat->ringChosen(false);
    ASSERT_TRUE(processEventsUntil([&] { return aliceJoinedCallIn(groupId); }, 30000));
    ASSERT_TRUE(
        processEventsUntil([&] { return shownItem("call_participants") != nullptr; }, 30000));
    // Shows that the sheet is not up by itself, so its appearance below comes from the click.
    EXPECT_FALSE(shownItem("call_participants_sheet"));
    // From the small window the page goes full screen first.
    app->callOverlay()->setFullScreen(false);
    QQuickItem *window = shownItem("call_window");
    ASSERT_TRUE(window);
    // 256 is the small window's width. It is waited for because the window need not have it right
    // after the switch.
    ASSERT_TRUE(processEventsUntil([&] { return window->width() == 256; }));
    click("call_participants");
    ASSERT_TRUE(
        processEventsUntil([&] { return shownItem("call_participants_sheet") != nullptr; }, 30000));
    EXPECT_TRUE(app->callOverlay()->fullScreen());
}

TEST_F(ChatCallButtonTest, NothingUnderTheCallWindowTakesThePointer) {
    auto *appWindow = qobject_cast<QQuickWindow *>(host->rootObject());
    ASSERT_TRUE(appWindow);
    // A view under everything the window shows, which hears the pointer wherever nothing over
    // it takes it.
    QQmlComponent component(qmlEngine(appWindow));
    // The negative z puts the probe below its siblings, and the handler's hovered state is exposed
    // as a property the test can read.
    component.setData(
        "import QtQuick\nItem { z: -1; anchors.fill: parent;"
        " readonly property bool reached: hover.hovered; HoverHandler { id: hover } }",
        QUrl());
    // The parent is given as an initial property, so the anchors have something to fill from the
    // start. The probe has no other owner than this pointer.
    std::unique_ptr<QObject> under(component.createWithInitialProperties(
        {{QStringLiteral("parent"), QVariant::fromValue<QObject *>(appWindow->contentItem())}}));
    ASSERT_TRUE(under) << component.errorString().toStdString();
    quint64 time = 1'000'000;
    const auto pointAt = [&](QPointF at) {
        // Each event is stamped 100 later than the one before, so Qt sees the pointer's moves in
        // order.
        time += 100;
        testing::sendMouse(appWindow, QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton, time);
    };
    const auto reached = [&] { return under->property("reached").toBool(); };
    const QPointF middle(appWindow->width() / 2.0, appWindow->height() / 2.0);
    pointAt(middle);
    // Proves that the probe hears the pointer while nothing covers it; otherwise the checks for
    // silence below would show nothing.
    ASSERT_TRUE(processEventsUntil(reached));

    // Full screen, the call covers the whole window.
    ASSERT_NO_FATAL_FAILURE(startQuietGroupCall());
    // No mouse event is sent here: the hover has to end because the call came up under a resting
    // pointer.
    ASSERT_TRUE(processEventsUntil([&] { return !reached(); }))
        << "the pointer resting where the call opened";
    pointAt(middle + QPointF(3, 2));
    EXPECT_FALSE(reached());

    // The small window covers only its own place.
    app->callOverlay()->setFullScreen(false);
    QQuickItem *window = shownItem("call_window");
    ASSERT_TRUE(window);
    ASSERT_TRUE(processEventsUntil([&] { return window->width() == 256; }));
    ASSERT_NO_FATAL_FAILURE(testing::waitUntilPlaced(appWindow));
    const QRectF small = window->mapRectToScene(QRectF(0, 0, window->width(), window->height()));
    pointAt(small.center());
    EXPECT_FALSE(reached());
    // Picks a point 10 outside the window, on the left when there is more than 20 of room and else
    // on the right. For a window starting at 836 the point is at x 826.
    const QPointF beside = small.left() > 20 ? QPointF(small.left() - 10, small.center().y())
                                             : QPointF(small.right() + 10, small.center().y());
    pointAt(beside);
    EXPECT_TRUE(processEventsUntil(reached));
}

TEST_F(ChatCallButtonTest, TheCallPagesDeviceMenuOpensAtItsButtonAndSetsTheChosenDevice) {
    const QString kind = QStringLiteral("audioinput");
    // The engine is shared by the whole process, so devices set here would reach later tests
    // unless taken back.
    LoopbackCallEngine &engine = LoopbackCallEngine::shared();
    engine.setDevices(kind, QList<CallMediaDevice>{{"mic-a", "Desk microphone", kind},
                                                   {"mic-b", "Headset", kind}});
    // Works as a scope guard: a shared_ptr runs its deleter even for a null pointer, so the
    // devices are cleared however the test ends, also after a failed assertion.
    const std::shared_ptr<void> restore(nullptr,
                                        [&engine, kind](void *) { engine.setDevices(kind, {}); });
    ASSERT_NO_FATAL_FAILURE(startQuietGroupCall());
    // Fetched before the menu opens and kept, because the menu's place is compared with this
    // button further down.
    QQuickItem *more = shownItem("call_more");
    click("call_more");
    ASSERT_TRUE(processEventsUntil([&] { return shownItem("call_menu_audioinput") != nullptr; }));
    click("call_menu_audioinput");
    ASSERT_TRUE(processEventsUntil([&] { return shownItem("call_device_1") != nullptr; }));
    // The label is searched for inside the second row, index 1, which belongs to the second device
    // set above.
    QQuickItem *label = shownIn(shownItem("call_device_1"), QStringLiteral("call_device_label"));
    ASSERT_TRUE(label);
    EXPECT_EQ(label->property("text").toString(), QStringLiteral("Headset"));

    // Under the button that opened it, their right edges together.
    QObject *menu = popup("call_device_menu_popup");
    ASSERT_TRUE(menu);
    const QRectF button = sceneRect(more);
    // The popup's place is compared once it has a height, for before its layout the numbers would
    // say nothing.
    ASSERT_TRUE(processEventsUntil([&] { return popupRect(menu).height() > 0; }));
    const QRectF placed = popupRect(menu);
    EXPECT_NEAR(placed.top(), button.bottom(), 1);
    EXPECT_NEAR(placed.right(), button.right(), 1);
    // The first row starts where the button ends, so there is no gap within the menu above it.
    EXPECT_NEAR(sceneRect(shownItem("call_device_0")).top(), button.bottom(), 1);

    click("call_device_1");
    GroupCallController *call = app->activeCall()->controller();
    ASSERT_TRUE(call && call->mediaRoom());
    // Checked in the call's media room and not in the menu, so the choice is followed to where it
    // takes effect.
    ASSERT_TRUE(processEventsUntil(
        [&] { return call->mediaRoom()->selectedDevice(kind) == QStringLiteral("mic-b"); }));
    ASSERT_TRUE(processEventsUntil([&] { return shownItem("call_device_0") == nullptr; }));
}

TEST_F(ChatCallButtonTest, TheScreenChooserOpensInTheMiddleOfTheWindow) {
    ASSERT_NO_FATAL_FAILURE(startQuietGroupCall());
    click("call_screen_share");
    ASSERT_TRUE(processEventsUntil([&] { return shownItem("screen_source_0") != nullptr; }));
    QObject *dialog = popup("screen_share_dialog");
    ASSERT_TRUE(dialog);
    auto *window = qobject_cast<QQuickWindow *>(host->rootObject());
    ASSERT_TRUE(window);
    // The centre depends on the size, so the dialog must have its width first.
    ASSERT_TRUE(processEventsUntil([&] { return popupRect(dialog).width() > 0; }));
    const QRectF placed = popupRect(dialog);
    EXPECT_NEAR(placed.center().x(), window->width() / 2.0, 1);
    EXPECT_NEAR(placed.center().y(), window->height() / 2.0, 1);
    click("screen_share_cancel");
    ASSERT_TRUE(processEventsUntil([&] { return shownItem("screen_source_0") == nullptr; }));
}

// The refusal is an information dialog titled with it, its one button "Close".
TEST_F(ChatCallButtonTest, AColleagueWhoRefusesCallsIsToldInADialog) {
    // The texts expected below are English, so the language is set for the length of this test.
    testing::LanguageScope english(Language::english);
    // The last flag refuses the call, which must end in the dialog before anything is joined.
    company.setPrivacyAnswer(bobId, true, false);
    QPointer<AlertDialog> shown;
    // Connected before the call is tried, so the dialog is caught however soon it is shown.
    QObject::connect(app, &ChatApp::alertDialogShown,
                     [&shown](AlertDialog *dialog) { shown = dialog; });
    ChatPageController *chat = openChat(directId);
    ASSERT_TRUE(chat);
    chat->voiceCall();
    ASSERT_TRUE(processEventsUntil([&] { return shown != nullptr; }));
    EXPECT_EQ(shown->title(), QStringLiteral("Bob only accepts calls from their contacts"));
    EXPECT_FALSE(shown->hasCancel());
    EXPECT_EQ(shown->okLabel(), QStringLiteral("Close"));
    shown->accept();
    EXPECT_FALSE(app->clientsController()->callActive());
    // Reads the whole history, so it also rules out a call that was joined and left again at once.
    EXPECT_FALSE(aliceJoinedCallIn(directId));
}

TEST_F(ChatCallButtonTest, AColleaguesRingShowsTheSheetAndAnsweringOpensTheCallWindow) {
    using namespace std::chrono_literals;
    testing::FakeRingingColleague colleague(
        homeserver, directId, bobId, aliceId, media.serviceUrl(),
        testing::FakeRingingColleague::Timing{1ms, 40000ms, 1h});
    // The ring takes its times from the clock the app runs on, so both sides reckon its age alike.
    colleague.setNow([this] { return clock->now().toMSecsSinceEpoch(); });
    ASSERT_TRUE(
        processEventsUntil([&] { return shownItem("incoming_call_answer") != nullptr; }, 30000));
    EXPECT_TRUE(shownItem("incoming_call_decline"));
    EXPECT_FALSE(shownItem("incoming_call_answerVideo")) << "a voice ring has two buttons";
    EXPECT_FALSE(shownItem("call_page"));
    // The caller's avatar pulses inside its halo; still while animations are off.
    QQuickItem *halo = shownItem("incoming_call_halo");
    ASSERT_TRUE(halo);
    EXPECT_EQ(halo->property("spread").toInt(), 10);
    QQuickItem *avatar = shownItem("incoming_call_avatar");
    ASSERT_TRUE(avatar);
    EXPECT_TRUE(halo->isAncestorOf(avatar));
    EXPECT_EQ(halo->width(), avatar->width());
    EXPECT_TRUE(shownIn(halo, QStringLiteral("pulsing_halo_shadow")));
    // Switched for the whole engine, not for this one item. The shadow must go while the avatar
    // stays, and animations are turned on again because the test goes on with the same window.
    AnimatedViews::of(engine)->setAnimationsDisabled(true);
    EXPECT_FALSE(shownIn(halo, QStringLiteral("pulsing_halo_shadow")));
    EXPECT_TRUE(shownItem("incoming_call_avatar"));
    AnimatedViews::of(engine)->setAnimationsDisabled(false);
    click("incoming_call_answer");
    ASSERT_TRUE(processEventsUntil([&] { return shownItem("call_page") != nullptr; }));
    ASSERT_TRUE(processEventsUntil([&] { return aliceJoinedCallIn(directId); }, 30000));
    EXPECT_EQ(app->clientsController()->activeCallRoomId(), directId);
    // Answering also moves the page behind the call to the caller's chat.
    EXPECT_EQ(app->router()->path(), "/rooms/" + directId);
    QQuickItem *window = shownItem("call_window");
    ASSERT_TRUE(window);
    QQuickItem *area = shownItem("call_overlay");
    ASSERT_TRUE(area);
    // At full screen the call window has the size of the overlay area; the checks further down
    // measure the small window against that same area.
    EXPECT_EQ(window->width(), area->width());
    EXPECT_EQ(window->height(), area->height());

    // The small window, then the page's hang-up takes the call window away.
    app->callOverlay()->setFullScreen(false);
    ASSERT_TRUE(processEventsUntil([&] { return window->width() == 256; }));
    EXPECT_EQ(window->height(), 256);
    // The small window keeps 8 from the right edge: in an area 1100 wide it starts at 1100 - 8 -
    // 256 = 836.
    EXPECT_EQ(window->x(), area->width() - 8 - 256);
    EXPECT_EQ(window->y(), 86);
    // Raised by a soft shadow around it, a little deeper below; none at full screen.
    auto *shadow =
        qobject_cast<QQuickItem *>(testing::findByName(area, QStringLiteral("call_window_shadow")));
    ASSERT_TRUE(shadow);
    EXPECT_EQ(shadow->property("elevation").toInt(), 4);
    EXPECT_EQ(shadow->property("glowRadius").toReal(), 8);
    // 26, the sum of 18 and the glow radius checked above.
    EXPECT_EQ(shadow->property("cornerRadius").toReal(), 18 + 8);
    // The shadow has the size of the window and lies 2 lower.
    EXPECT_EQ(sceneRect(shadow), sceneRect(window).translated(0, 2));
    // The small window's own controls take their taps; a tap beside them opens it full screen.
    auto *appWindow = qobject_cast<QQuickWindow *>(host->rootObject());
    ASSERT_TRUE(appWindow);
    // A real tap and not click(), so the pointer has to find its way to the window through
    // whatever lies over it.
    ASSERT_NO_FATAL_FAILURE(testing::tapItem(appWindow, window));
    ASSERT_TRUE(processEventsUntil([&] { return app->callOverlay()->fullScreen(); }));
    app->callOverlay()->setFullScreen(false);
    ASSERT_TRUE(processEventsUntil([&] { return window->width() == 256; }));
    QQuickItem *hangUp = shownItem("call_hang_up");
    ASSERT_TRUE(hangUp);
    ASSERT_TRUE(window->isAncestorOf(hangUp));
    // The controls take their places in the small window at its next layout.
    ASSERT_TRUE(processEventsUntil([&] {
        // A button without a size yet has an empty rectangle. Tapping before it lies inside the
        // window would hit something else.
        const QRectF button = sceneRect(hangUp);
        return !button.isEmpty() && sceneRect(window).contains(button);
    })) << "the hang-up button lies outside the small window";
    ASSERT_NO_FATAL_FAILURE(testing::tapItem(appWindow, hangUp));
    ASSERT_TRUE(processEventsUntil([&] { return !app->clientsController()->callActive(); }));
    ASSERT_TRUE(processEventsUntil([&] { return shownItem("call_page") == nullptr; }));
}

TEST_F(ChatCallButtonTest, TheCallPageKeepsItsControllerUntilANewCallRequest) {
    using namespace std::chrono_literals;
    company.setPrivacyAnswer(bobId, true, true);
    ChatPageController *chat = openChat(directId);
    ASSERT_TRUE(chat);
    chat->voiceCall();
    ASSERT_TRUE(processEventsUntil([&] { return shownItem("call_page") != nullptr; }, 30000));
    QQuickItem *callPage = shownItem("call_page");
    // Looks the page up anew each time, since a new call may bring another page; null while none
    // is shown.
    const auto controllerOf = [&]() -> QObject * {
        QQuickItem *shown = shownItem("call_page");
        return shown ? qvariant_cast<QObject *>(shown->property("controller")) : nullptr;
    };
    ASSERT_TRUE(processEventsUntil([&] { return controllerOf() != nullptr; }));
    // Becomes null by itself when the controller is destroyed, which the end of the test waits
    // for.
    QPointer<QObject> first = controllerOf();

    // The small window, full screen again and a resized window keep the controller.
    app->callOverlay()->setFullScreen(false);
    QQuickItem *window = shownItem("call_window");
    ASSERT_TRUE(window);
    ASSERT_TRUE(processEventsUntil([&] { return window->width() == 256; }));
    app->callOverlay()->setFullScreen(true);
    auto *appWindow = qobject_cast<QQuickWindow *>(host->rootObject());
    ASSERT_TRUE(appWindow);
    QQuickItem *area = shownItem("call_overlay");
    ASSERT_TRUE(area);
    const qreal before = area->width();
    appWindow->setWidth(appWindow->width() + 200);
    // Both conditions are needed: before the resize takes effect the two widths are already equal,
    // so the growth shows that the new size has arrived.
    ASSERT_TRUE(processEventsUntil(
        [&] { return area->width() > before && window->width() == area->width(); }));
    // The same page item and the same controller show that nothing was made anew on the way
    // through the three sizes.
    EXPECT_EQ(shownItem("call_page"), callPage);
    EXPECT_EQ(controllerOf(), first.data());
    EXPECT_FALSE(shownIn(area, QStringLiteral("call_window_shadow"))) << "full screen is flat";

    // A colleague rings in the group during the call: End & answer gives a new controller for
    // the group's call, and the old one goes.
    testing::FakeRingingColleague colleague(
        homeserver, groupId, bobId, aliceId, media.serviceUrl(),
        testing::FakeRingingColleague::Timing{1ms, 40000ms, 1h});
    colleague.setNow([this] { return clock->now().toMSecsSinceEpoch(); });
    ASSERT_TRUE(
        processEventsUntil([&] { return shownItem("call_ring_banner_answer") != nullptr; }, 30000));
    EXPECT_FALSE(shownItem("incoming_call_answer")) << "during a call a ring shows the banner only";
    click("call_ring_banner_answer");
    ASSERT_TRUE(processEventsUntil(
        [&] {
            // A page may be shown before the switch is done, so the controller has to be a
            // different one and the overlay has to name the group's room.
            QObject *shown = controllerOf();
            return shown && shown != first.data() && app->callOverlay()->roomId() == groupId;
        },
        30000));
    // The room name is waited for separately, as the new controller may not have it at first.
    ASSERT_TRUE(processEventsUntil(
        [&] { return controllerOf()->property("roomName").toString() == QStringLiteral("Team"); }));
    ASSERT_TRUE(processEventsUntil([&] {
        // Sent on each pass, because the old controller may be queued for deletion at any moment
        // of the wait.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return first.isNull();
    }));
    ASSERT_TRUE(processEventsUntil([&] { return aliceJoinedCallIn(groupId); }, 30000));
    // The old call was left: Alice's last membership in the direct chat is empty.
    const auto leftDirectCall = [&] {
        QJsonObject last;
        for (const QJsonObject &event : homeserver.roomEvents(directId)) {
            if (event.value("type").toString() == eventType::callMember &&
                event.value("sender").toString() == aliceId) {
                last = event;
            }
        }
        // Both parts matter. With no event found, last is empty and its content would look empty
        // too, so the first part says no. A membership followed by an empty one gives true, a
        // membership alone false.
        return !last.isEmpty() && last.value("content").toObject().isEmpty();
    };
    ASSERT_TRUE(processEventsUntil(leftDirectCall, 30000));
}

} // namespace
} // namespace zv
