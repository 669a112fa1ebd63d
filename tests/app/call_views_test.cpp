// The call's participants sheet, device menu and screen chooser, loaded offscreen over a real
// group call of Alice and Bob on the loopback media engine.

#include "api/matrix_names.h"
#include "app/avatar.h"
#include "app/qml_views.h"
#include "calls/call_device_menu_model.h"
#include "calls/call_participants_model.h"
#include "calls/group_call_controller.h"
#include "calls/loopback_call_engine.h"
#include "calls/screen_share_chooser_model.h"
#include "encryption/encryption_factory.h"
#include "room/room.h"
#include "services/settings_store.h"
#include "support/fake_company_server.h"
#include "support/fake_media_server.h"
#include "support/language_scope.h"
#include "support/quick_input.h"
#include "support/room_test_access.h"
#include "support/signed_in_client_fixture.h"

#include <QGuiApplication>
#include <QJsonDocument>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>

#include <gtest/gtest.h>

namespace zv::testing {
namespace {

using namespace std::chrono_literals;

// The local parts matter too: a later test expects them as names, with a capital first letter.
const QString aliceId = QStringLiteral("@alice:localhost");
const QString bobId = QStringLiteral("@bob:localhost");
const QString carolId = QStringLiteral("@carol:localhost");
// A longer limit for steps that pass through the media connection: connecting, seeing the
// participants, and starting or stopping a share.
constexpr int callTimeoutMs = 30000;

// Alice (DEV, the group's creator) and Bob (BOB) in the group "Team" with Carol, who is not in
// the call; Alice's call is connected and Bob's joins it.
class CallViewsTest : public SignedInClientFixture {
protected:
    // The tests compare texts shown to the user, so the language is fixed for the fixture's
    // lifetime.
    LanguageScope english{Language::english};

    // Extends the base fixture's options rather than replacing them: encryption is added, and call
    // membership joins the state event types the client treats as important.
    ClientOptions clientOptions() override {
        ClientOptions options = SignedInClientFixture::clientOptions();
        options.createEncryption = encryptionFactory(environment.credentialStore);
        options.importantStateEvents.insert(eventType::callMember);
        return options;
    }

    // The order matters. The users must exist before Bob signs in and the room is made, and both
    // clients must have the room before a call is set up, since the controller is given the room
    // object.
    void SetUp() override {
        SignedInClientFixture::SetUp();
        homeserver.addUser(bobId, QStringLiteral("pw"));
        homeserver.addUser(carolId, QStringLiteral("pw"));
        bobClient = signInAnother(QStringLiteral("bob"), bobId, QStringLiteral("BOB"));
        groupId = homeserver.createRoom(aliceId, {bobId, carolId}, QStringLiteral("Team"));
        ASSERT_TRUE(processEventsUntil(
            [&] { return client->getRoomById(groupId) && bobClient->getRoomById(groupId); }));
        // The company server checks a caller's token with the fake homeserver, so a moderation
        // request is tied to a user who exists there.
        company.setOpenIdVerifier(
            [this](const QString &token) { return homeserver.openIdUserId(token); });
        company.serveCallModeration([](const QString &, const QJsonObject &) { return 1; });
        // Bob's call is not started here: the tests that need him in the call connect him
        // themselves.
        alice = connectedCall(client.get());
        ASSERT_TRUE(alice);
        prepareQmlViews();
        prepareQmlEngine(engine);
        window.resize(800, 700);
        window.show();
    }

    // The view goes first because it uses the controllers. The calls are closed before their
    // clients are disposed of. Either controller may be null, when a test has no Bob or SetUp
    // stopped early.
    void TearDown() override {
        view.reset();
        for (GroupCallController *controller : {bob.get(), alice.get()}) {
            if (controller) {
                await(controller->close());
            }
        }
        bob.reset();
        alice.reset();
        if (bobClient) {
            await(bobClient->dispose());
        }
        SignedInClientFixture::TearDown();
    }

    // Builds a controller for the client's own copy of the group and runs events until its media
    // is connected. Alice's and Bob's controllers share the one loopback engine. On a timeout the
    // failure is recorded and the controller is still returned, so a test's null check alone does
    // not show that the call connected.
    std::unique_ptr<GroupCallController> connectedCall(Client *of) {
        GroupCallSetup setup;
        setup.client = of;
        setup.room = of->getRoomById(groupId);
        setup.engine = &media;
        setup.clock = clock;
        const QString url = mediaServer.serviceUrl();
        // The address is captured by value, so the function does not depend on this method's local
        // variable.
        setup.authorisation.discover = [url]() -> QCoro::Task<QStringList> {
            co_return QStringList{url};
        };
        setup.authorisation.hostRule.allowLoopback = true;
        setup.companyServiceUrl = company.baseUrl().toString();
        auto controller = std::make_unique<GroupCallController>(setup);
        EXPECT_TRUE(processEventsUntil(
            [&] {
                // The media room is tested first because it is null until the call has got that
                // far.
                return controller->mediaRoom() && !controller->mediaState().connecting &&
                       controller->mediaRoom()->connectionState() == CallConnectionState::connected;
            },
            callTimeoutMs));
        return controller;
    }

    // Makes the named component the current view and destroys the one before. Null, with the
    // component's errors reported, when it does not build or is not an item. The fixture keeps
    // ownership of the returned item.
    QQuickItem *load(const QString &file, const QVariantMap &properties) {
        QQmlComponent component(
            &engine, QUrl(QStringLiteral("qrc:/qt/qml/ZaviVari/qml/components/") + file));
        view.reset(qobject_cast<QQuickItem *>(component.createWithInitialProperties(properties)));
        EXPECT_TRUE(view) << component.errorString().toStdString();
        if (view) {
            // This sets only the visual parent, which puts the item in the window; the unique
            // pointer still owns it.
            view->setParentItem(window.contentItem());
            view->setSize(QSizeF(window.width(), window.height()));
        }
        return view.get();
    }

    // A control of the loaded view or of its popups, by object name.
    QObject *find(const QString &name) const {
        // A popup's content is placed in the window's overlay and not below the view, so the
        // window is searched when the view has no such name. Null when neither has it.
        if (QObject *found = findByName(view.get(), name)) {
            return found;
        }
        return findByName(window.contentItem(), name);
    }
    // False for null as well, so the result of a search can be passed straight in. It follows that
    // "not shown" covers both a hidden control and one that was never made. An item below a hidden
    // parent also counts as not shown.
    static bool isShown(QObject *item) {
        auto *quick = qobject_cast<QQuickItem *>(item);
        return quick && quick->isVisible();
    }
    // The chooser's tile shows the source's picture, or the placeholder in its place.
    bool pictureShown(int tile) const {
        return isShown(findByName(find(QStringLiteral("screen_source_%1").arg(tile)),
                                  QStringLiteral("screen_source_thumbnail")));
    }
    // The tile's picture has loaded at the thumbnail's own size.
    bool pictureLoaded(int tile) const {
        const QObject *image = findByName(find(QStringLiteral("screen_source_%1").arg(tile)),
                                          QStringLiteral("screen_source_thumbnail"));
        // Status 1 is Image.Ready. The size is compared as well, so a picture decoded at another
        // size does not pass.
        return image && image->property("status").toInt() == 1 &&
               image->property("sourceSize").toSize() == QSize(320, 180);
    }
    bool placeholderShown(int tile) const {
        return isShown(findByName(find(QStringLiteral("screen_source_%1").arg(tile)),
                                  QStringLiteral("screen_source_placeholder")));
    }
    // Emits the button's signal instead of sending a pointer event, so neither the position nor
    // the enabled state plays a part. A null button fails the test but ends only this helper; the
    // caller goes on.
    static void click(QObject *button) {
        ASSERT_TRUE(button);
        QMetaObject::invokeMethod(button, "clicked");
    }
    // Parses the moderation requests received since the test began, oldest first. The list is not
    // emptied between steps, so the tests count on: the first request is at 0, the next at 1.
    QList<QJsonObject> moderationRequests() const {
        QList<QJsonObject> bodies;
        for (const auto &request : company.requests("calls/moderate")) {
            bodies.append(QJsonDocument::fromJson(request.body).object());
        }
        return bodies;
    }

    std::shared_ptr<Client> bobClient;
    QString groupId;
    FakeMediaServer mediaServer{homeserver};
    // Declared before the controllers, which hold its address, so it is destroyed after them.
    LoopbackCallEngine media;
    FakeCompanyServer company;
    std::unique_ptr<GroupCallController> alice;
    std::unique_ptr<GroupCallController> bob;
    Avatar avatars;
    QQmlEngine engine;
    QQuickWindow window;
    // Declared last, so the view is destroyed before the engine and the window it lives in.
    std::unique_ptr<QQuickItem> view;
};

TEST_F(CallViewsTest, TheSheetListsThePeopleModeratesAfterAskingAndRingsTheOthers) {
    bob = connectedCall(bobClient.get());
    ASSERT_TRUE(bob);
    ASSERT_TRUE(load("CallParticipantsSheet.qml",
                     {{"controller", QVariant::fromValue<QObject *>(alice.get())},
                      {"avatarHelper", QVariant::fromValue<QObject *>(&avatars)}}));
    auto *model = view->property("model").value<CallParticipantsModel *>();
    ASSERT_TRUE(model);
    // Bob's call is connected, but Alice's side may learn of him later, so the list is waited for
    // and not read at once.
    ASSERT_TRUE(processEventsUntil([&] { return model->people().size() == 2; }, callTimeoutMs));
    EXPECT_EQ(model->people()[0].userId, aliceId) << "the own user first";
    EXPECT_TRUE(model->people()[0].name.endsWith(QStringLiteral(" · You")));
    EXPECT_FALSE(model->people()[0].moderatable);
    EXPECT_TRUE(model->people()[1].moderatable) << "100 acts on 0";
    EXPECT_EQ(find("call_participants_title")->property("text").toString(),
              QStringLiteral("In the call · 2"));
    ASSERT_TRUE(find("call_person_" + bobId));
    // Alice may act on Bob and not on herself, so the button for more actions appears on his row
    // alone.
    EXPECT_TRUE(isShown(find("call_person_more_" + bobId)));
    EXPECT_FALSE(isShown(find("call_person_more_" + aliceId)));

    // Mute everyone asks first; cancelling sends nothing.
    click(find("call_mute_everyone"));
    ASSERT_TRUE(processEventsUntil([&] { return isShown(find("call_moderation_confirm_ok")); }));
    EXPECT_EQ(find("call_moderation_confirm")->property("title").toString(),
              QStringLiteral("Mute everyone"));
    click(find("call_moderation_confirm_cancel"));
    // The dialog has closed by now, so a request sent by mistake on cancelling would have had its
    // chance to start.
    ASSERT_TRUE(processEventsUntil([&] { return !model->confirming(); }));
    EXPECT_TRUE(moderationRequests().isEmpty());
    click(find("call_mute_everyone"));
    ASSERT_TRUE(processEventsUntil([&] { return isShown(find("call_moderation_confirm_ok")); }));
    click(find("call_moderation_confirm_ok"));
    ASSERT_TRUE(processEventsUntil([&] { return moderationRequests().size() == 1; }));
    EXPECT_EQ(moderationRequests()[0].value("action"), "mute");
    // A request without a user id is meant for the whole call; Bob's mute below carries his id.
    EXPECT_FALSE(moderationRequests()[0].contains("user_id"));
    // The first request must be finished before the refusal is queued, so that the refusal answers
    // Bob's mute and not this one.
    ASSERT_TRUE(processEventsUntil([&] { return !model->muteEveryonePending(); }));

    // One person's mute asks nothing; a refusal shows its line.
    company.enqueue(QStringLiteral("calls/moderate"),
                    ScriptedResponse::json(QJsonObject{{"error", "forbidden"}}, 403));
    // Called on the model, as the row's menu would add steps this part does not check. The request
    // reaches the server and is then refused, so it is counted too.
    model->mute(bobId);
    ASSERT_TRUE(processEventsUntil([&] { return moderationRequests().size() == 2; }));
    EXPECT_FALSE(model->confirming());
    EXPECT_EQ(moderationRequests()[1].value("user_id"), bobId);
    ASSERT_TRUE(processEventsUntil([&] {
        return find("call_participants_failure")->property("text").toString() ==
               QStringLiteral("You don’t have permission");
    }));

    // Carol is outside the call: "Ring", then "Ringing" while it runs.
    EXPECT_EQ(find("call_not_in_call_title")->property("text").toString(),
              QStringLiteral("Not in the call · 1"));
    // The rows are made again at every change: each look finds the present button.
    const auto ring = [&] { return find("call_ring_" + carolId); };
    ASSERT_TRUE(ring());
    EXPECT_EQ(ring()->property("text").toString(), QStringLiteral("Ring"));
    click(ring());
    // The button is looked up again on each pass and may be missing while the rows are remade,
    // hence the null test before its text.
    ASSERT_TRUE(processEventsUntil([&] {
        return ring() && ring()->property("text").toString() == QStringLiteral("Ringing") &&
               !ring()->property("enabled").toBool();
    }));
    // Checks what the homeserver stored, not just the button. Both the type and the mention must
    // match, so a call notification that does not name Carol is not taken for this ring.
    ASSERT_TRUE(processEventsUntil([&] {
        const QList<QJsonObject> events = homeserver.roomEvents(groupId);
        return std::any_of(events.cbegin(), events.cend(), [](const QJsonObject &event) {
            const QJsonObject mentions =
                event.value("content").toObject().value("m.mentions").toObject();
            return event.value("type") == eventType::rtcNotification &&
                   mentions.value("user_ids").toArray().contains(carolId);
        });
    })) << "the ring went to Carol";
    EXPECT_TRUE(model->failureText().isEmpty()) << "a new action clears the failure";
}

TEST_F(CallViewsTest, TheSheetListsThePeopleOutsideTheCallOnceTheMembersHaveLoaded) {
    // Carol's membership is not in memory when the sheet opens: the sheet loads the joined
    // members and lists her once they are there, with nothing else changing in the call.
    bob = connectedCall(bobClient.get());
    ASSERT_TRUE(bob);
    // Removes Carol from the memory of Alice's client alone. The homeserver still has her as a
    // member, so the sheet can get her back by loading the members.
    RoomTestAccess::states(*client->getRoomById(groupId))[eventType::roomMember].remove(carolId);
    ASSERT_TRUE(load("CallParticipantsSheet.qml",
                     {{"controller", QVariant::fromValue<QObject *>(alice.get())},
                      {"avatarHelper", QVariant::fromValue<QObject *>(&avatars)}}));
    // The title may not exist until Carol is listed, so a null result means keep waiting.
    ASSERT_TRUE(processEventsUntil(
        [&] {
            QObject *title = find("call_not_in_call_title");
            return title &&
                   title->property("text").toString() == QStringLiteral("Not in the call · 1");
        },
        callTimeoutMs));
    // The rows are made again at every change: the look waits for the present button.
    ASSERT_TRUE(processEventsUntil([&] {
        QObject *ring = find("call_ring_" + carolId);
        return ring && ring->property("text").toString() == QStringLiteral("Ring");
    }));
    // Without display names the people are named after their user ids' local parts.
    auto *model = view->property("model").value<CallParticipantsModel *>();
    ASSERT_TRUE(model);
    ASSERT_EQ(model->notInCall().size(), 1);
    // "@carol:localhost" gives the local part "carol", shown as "Carol"; the own user's name also
    // gets the " · You" ending.
    EXPECT_EQ(model->notInCall()[0].name, QStringLiteral("Carol"));
    ASSERT_FALSE(model->people().isEmpty());
    EXPECT_EQ(model->people()[0].name, QStringLiteral("Alice · You"));
}

TEST_F(CallViewsTest, TheOnePersonSheetRemovesAfterAsking) {
    bob = connectedCall(bobClient.get());
    ASSERT_TRUE(bob);
    // The user id narrows the sheet to one person: the list has one entry although two are in the
    // call, the title has no count, and muting everyone is not offered.
    ASSERT_TRUE(load("CallParticipantsSheet.qml",
                     {{"controller", QVariant::fromValue<QObject *>(alice.get())},
                      {"userId", bobId},
                      {"avatarHelper", QVariant::fromValue<QObject *>(&avatars)}}));
    auto *model = view->property("model").value<CallParticipantsModel *>();
    ASSERT_TRUE(processEventsUntil([&] { return model->people().size() == 1; }, callTimeoutMs));
    EXPECT_EQ(find("call_participants_title")->property("text").toString(),
              QStringLiteral("In the call"));
    EXPECT_FALSE(isShown(find("call_mute_everyone")));
    ASSERT_TRUE(isShown(find("call_person_action_remove")));
    click(find("call_person_action_remove"));
    ASSERT_TRUE(processEventsUntil([&] { return isShown(find("call_moderation_confirm_ok")); }));
    // The dialog's text and its destructive mark come from the model, so they are read while the
    // question is open, before it is confirmed.
    EXPECT_EQ(model->confirmTitle(), QStringLiteral("Remove from call"));
    EXPECT_TRUE(model->confirmDestructive());
    click(find("call_moderation_confirm_ok"));
    ASSERT_TRUE(processEventsUntil([&] { return moderationRequests().size() == 1; }));
    EXPECT_EQ(moderationRequests()[0].value("action"), "remove");
    EXPECT_EQ(moderationRequests()[0].value("user_id"), bobId);
    // Lets the request finish, so that TearDown does not close the call in the middle of it.
    ASSERT_TRUE(processEventsUntil([&] { return !model->personRemovePending(); }));
}

TEST_F(CallViewsTest, TheDeviceMenuMarksThePresentDeviceAndSetsTheChosenOne) {
    const QString kind = QStringLiteral("audioinput");
    // The engine's devices are replaced before the menu is loaded; the position in this list is
    // the number in the entry's object name, so "call_device_1" is the headset.
    media.setDevices(kind, QList<CallMediaDevice>{{"mic-a", "Desk microphone", kind},
                                                  {"mic-b", "Headset", kind}});
    ASSERT_TRUE(
        load("CallDeviceMenu.qml",
             {{"controller", QVariant::fromValue<QObject *>(alice.get())}, {"kind", kind}}));
    auto *model = view->property("model").value<CallDeviceMenuModel *>();
    ASSERT_TRUE(model);
    // The method is called by name, since the view is known here only as a plain item.
    QMetaObject::invokeMethod(view.get(), "open");
    ASSERT_TRUE(processEventsUntil([&] { return isShown(find("call_device_1")); }));
    ASSERT_EQ(model->entries().size(), 2);
    EXPECT_EQ(model->entries()[1].label, QStringLiteral("Headset"));
    click(find("call_device_1"));
    // Choosing does two things, closing the menu and switching the device, and they need not
    // happen together, so the wait asks for both.
    ASSERT_TRUE(processEventsUntil(
        [&] { return !model->shown() && alice->mediaRoom()->selectedDevice(kind) == "mic-b"; }));
    // Again: the chosen one is marked.
    QMetaObject::invokeMethod(view.get(), "open");
    ASSERT_TRUE(processEventsUntil([&] { return model->shown(); }));
    // The mark must have moved to the chosen device and not be on both.
    EXPECT_FALSE(model->entries()[0].selected);
    EXPECT_TRUE(model->entries()[1].selected);
    model->dismiss();
    ASSERT_TRUE(processEventsUntil([&] { return !model->shown(); }));

    // None: one disabled entry.
    media.setDevices(kind, QList<CallMediaDevice>{});
    QMetaObject::invokeMethod(view.get(), "open");
    // Three things must hold: the menu is open, the two old entries have given way to one, and
    // that entry is on screen. Checking only the first could still see the old list.
    ASSERT_TRUE(processEventsUntil([&] {
        return model->shown() && model->entries().size() == 1 && isShown(find("call_device_0"));
    }));
    EXPECT_EQ(model->entries()[0].label, QStringLiteral("No devices found"));
    EXPECT_FALSE(find("call_device_0")->property("enabled").toBool());
    // The model is called directly because a disabled entry could not be clicked by a user; the
    // model itself has to refuse it.
    model->choose(0);
    EXPECT_TRUE(model->shown()) << "the entry is not a choice";
    model->dismiss();
    ASSERT_TRUE(processEventsUntil([&] { return !model->shown(); }));
    // Neither the empty list nor the refused choice changes the selected microphone.
    EXPECT_EQ(alice->mediaRoom()->selectedDevice(kind), "mic-b");
}

TEST_F(CallViewsTest, TheScreenChooserSharesTheChosenScreenAndStopsWithoutAsking) {
    ASSERT_TRUE(load("ScreenShareChooser.qml",
                     {{"controller", QVariant::fromValue<QObject *>(alice.get())}}));
    auto *model = view->property("model").value<ScreenShareChooserModel *>();
    ASSERT_TRUE(model);
    // Asks the media room afresh at each call, so it can be used as a wait condition. No local
    // participant counts as not sharing.
    const auto sharing = [&] {
        const std::optional<CallMediaParticipant> own = alice->mediaRoom()->localParticipant();
        return own && own->hasSourceOn(CallTrackSource::screenShare);
    };

    // Nothing to share: no chooser, the screen failure.
    media.setCaptureSources(QList<CallCaptureSource>{});
    QMetaObject::invokeMethod(view.get(), "toggle");
    ASSERT_TRUE(processEventsUntil([&] {
        return view->property("errorText").toString() ==
               QStringLiteral("No screen capture sources");
    }));
    EXPECT_FALSE(model->shown());
    EXPECT_FALSE(sharing());

    // The picture has the size the loading check expects, 320 by 180. The second source gets a
    // null image, so one chooser shows both kinds of tile.
    QImage shot(320, 180, QImage::Format_RGB32);
    shot.fill(Qt::darkCyan);
    media.setCaptureSources(QList<CallCaptureSource>{{"screen:0", "Main screen", true, shot},
                                                     {"screen:1", "Side screen", true, QImage()}});
    QMetaObject::invokeMethod(view.get(), "toggle");
    ASSERT_TRUE(processEventsUntil([&] { return isShown(find("screen_source_1")); }));
    ASSERT_EQ(model->sources().size(), 2);
    // The picture travels to the view as a PNG in a data URL; a null image becomes an empty
    // string, which brings up the placeholder.
    EXPECT_TRUE(model->sources()[0].thumbnail.startsWith(QStringLiteral("data:image/png;base64,")));
    EXPECT_TRUE(model->sources()[1].thumbnail.isEmpty());
    EXPECT_TRUE(pictureShown(0));
    // The image item is visible before its data is decoded, so loading is waited for separately.
    EXPECT_TRUE(processEventsUntil([&] { return pictureLoaded(0); }));
    EXPECT_FALSE(placeholderShown(0));
    EXPECT_FALSE(pictureShown(1));
    EXPECT_TRUE(placeholderShown(1));
    click(find("screen_source_0"));
    // The share starts some time after the click, once its track is published; by then the chooser
    // must be closed.
    ASSERT_TRUE(processEventsUntil(sharing, callTimeoutMs));
    EXPECT_FALSE(model->shown());

    // A running share stops without the chooser.
    QMetaObject::invokeMethod(view.get(), "toggle");
    // The same toggle that opened the chooser now ends the share, since one is running.
    ASSERT_TRUE(processEventsUntil([&] { return !sharing(); }, callTimeoutMs));
    EXPECT_FALSE(model->shown());
}

// The platform's own screens, grabbed on the thread pool: each tile shows its screen's
// picture, or the placeholder where there is none, as on the offscreen platform.
TEST_F(CallViewsTest, TheChooserListsThePlatformsScreensWithTheirPicturesOrThePlaceholder) {
    ASSERT_TRUE(load("ScreenShareChooser.qml",
                     {{"controller", QVariant::fromValue<QObject *>(alice.get())}}));
    auto *model = view->property("model").value<ScreenShareChooserModel *>();
    ASSERT_TRUE(model);
    // No value means the platform's own screens, unlike the empty list in the test above, which
    // means that there are no sources.
    media.setCaptureSources(std::nullopt);
    QMetaObject::invokeMethod(view.get(), "toggle");
    ASSERT_TRUE(processEventsUntil([&] { return isShown(find("screen_source_0")); }));
    const QList<QScreen *> screens = QGuiApplication::screens();
    ASSERT_EQ(model->sources().size(), screens.size());
    for (int i = 0; i < screens.size(); ++i) {
        SCOPED_TRACE(i);
        // The ids number the screens from 0 in Qt's order, so the first is "screen:0".
        EXPECT_EQ(model->sources()[i].sourceId, QStringLiteral("screen:%1").arg(i));
        EXPECT_EQ(model->sources()[i].name, screens[i]->name());
        // Whether a grab succeeds depends on the platform, so the tile is compared with what the
        // model got. Only the offscreen platform has a fixed answer: no picture.
        const bool picture = !model->sources()[i].thumbnail.isEmpty();
        if (QGuiApplication::platformName() == QLatin1String("offscreen")) {
            EXPECT_FALSE(picture);
        }
        EXPECT_EQ(pictureShown(i), picture);
        EXPECT_EQ(placeholderShown(i), !picture);
    }
    click(find("screen_share_cancel"));
    ASSERT_TRUE(processEventsUntil([&] { return !model->shown(); }));
    // Cancelling must leave nothing shared. The local participant is there to be read because
    // SetUp connected Alice's call.
    EXPECT_FALSE(alice->mediaRoom()->localParticipant()->hasSourceOn(CallTrackSource::screenShare));
}

} // namespace
} // namespace zv::testing
