#include "api/matrix_names.h"
#include "app/account_config.h"
#include "app/animated_views.h"
#include "app/app_router.h"
#include "app/back_navigation_scope.h"
#include "app/chat_app.h"
#include "app/qml_root_view_host.h"
#include "app/run_with_loading_dialog.h"
#include "app/theme.h"
#include "message_view/hero_flight.h"
#include "message_view/map_view_state.h"
#include "message_view/media_viewer_state.h"
#include "message_view/mxc_media.h"
#include "pages/chat/chat_page_test_fixture.h"
#include "room/poll.h"
#include "support/lies_within.h"
#include "support/named_item.h"
#include "support/quick_input.h"
#include "support/scripted_video_player.h"
#include "support/signal_recorder.h"

#include <QBuffer>
#include <QDateTime>
#include <QEasingCurve>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QUrl>
#include <QtGui/qtestsupport_gui.h>
#include <qcorosignal.h>

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <optional>

namespace zv::testing {
namespace {

const QString roomId = QStringLiteral("!dev:localhost");
const QString bob = QStringLiteral("@bob:localhost");

// A PNG of one colour.
QByteArray viewTestPng(int width, int height, QColor colour);

QStringList *viewMessages = nullptr;
void captureViewMessage(QtMsgType type, const QMessageLogContext &context, const QString &text) {
    const QString category = QString::fromLatin1(context.category ? context.category : "");
    if (viewMessages && type != QtDebugMsg && type != QtInfoMsg &&
        (category.startsWith(QLatin1String("qml")) || category.startsWith(QLatin1String("js")) ||
         text.contains(QLatin1String(".qml")))) {
        viewMessages->append(text);
    }
}

// The running app: the route of a room shows its chat page, which lists the room's messages
// and sends what is typed into its composer; the server's echo shows up as a row.
class ChatPageViewTest : public ChatPageFixture {
protected:
    void TearDown() override {
        closeView();
        ChatPageFixture::TearDown();
    }

    // Bob's room with five of his messages, known to the client.
    // Bob's 300 x 200 picture as the room's newest message, once the client has it.
    QString seedPicture() {
        const QString uri = homeserver.addMedia(viewTestPng(300, 200, Qt::darkGreen));
        const QString picture = homeserver.appendEvent(
            roomId, bob, QStringLiteral("m.room.message"),
            QJsonObject{{"msgtype", "m.image"},
                        {"body", "p.png"},
                        {"url", uri},
                        {"info", QJsonObject{{"w", 300}, {"h", 200}, {"mimetype", "image/png"}}}});
        EXPECT_TRUE(
            settle([&] { return client->getRoomById(roomId)->lastEvent()->eventId == picture; }));
        return picture;
    }

    // The picture of the newest message as drawn in its tile, once it has a size; null when
    // it never shows.
    QQuickItem *newestPicture() {
        QQuickItem *tile = eventItem(0);
        QQuickItem *shown = nullptr;
        const bool drawn =
            tile && settle([&] {
                shown = findShown(tile, QStringLiteral("pending_local_preview"));
                return shown != nullptr && shown->parentItem() && shown->parentItem()->width() > 0;
            });
        return drawn ? shown->parentItem() : nullptr;
    }

    // The media viewer's pages, once they show.
    QQuickItem *shownViewerPages() {
        QQuickItem *pages = nullptr;
        const bool shown = settle([&] {
            pages = findShown(QStringLiteral("media_viewer_pages"));
            return pages && pages->isVisible() && pages->width() > 0;
        });
        return shown ? pages : nullptr;
    }

    // The newer of Bob's two pictures, opened in the viewer from its tile: its pages, its state
    // and the picture, shown at its own size once the opening flight has landed and the view
    // rests on its page.
    struct ViewerPicture {
        QQuickItem *pages = nullptr;
        MediaViewerState *state = nullptr;
        QQuickItem *picture = nullptr;
    };
    void openNewestPictureInViewer(ViewerPicture &shown) {
        ASSERT_NO_FATAL_FAILURE(seedRoom());
        QStringList pictures;
        for (int i = 0; i < 2; ++i) {
            pictures.append(seedPicture());
        }
        ASSERT_FALSE(HasFailure());
        ASSERT_NO_FATAL_FAILURE(openView());
        QQuickItem *pictureTile = newestPicture();
        ASSERT_TRUE(pictureTile);
        click(pictureTile, Qt::LeftButton);
        QQuickItem *pages = shownViewerPages();
        ASSERT_TRUE(pages);
        auto *state = pages->parentItem()->findChild<MediaViewerState *>();
        ASSERT_TRUE(state);
        ASSERT_EQ(state->gallery(), pictures);
        QQuickItem *page = nullptr;
        QMetaObject::invokeMethod(pages, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, page),
                                  Q_ARG(int, 1));
        ASSERT_TRUE(page);
        QQuickItem *picture = nullptr;
        ASSERT_TRUE(settle([&] {
            picture = findShown(page, QStringLiteral("media_viewer_picture"));
            return picture && picture->property("status").toInt() == 1 && state->index() == 1 &&
                   pages->property("contentX").toReal() == page->x() &&
                   !pages->property("moving").toBool();
        }));
        ASSERT_TRUE(settle([&] { return drawnRect(picture).size() == QSizeF(300, 200); }));
        shown = ViewerPicture{pages, state, picture};
    }

    void seedRoom() {
        homeserver.addUser(bob, QStringLiteral("pw"), QStringLiteral("Bob"));
        homeserver.createRoom(sync.ownUserId(), {bob}, QStringLiteral("Dev team"), roomId);
        for (int i = 0; i < 5; ++i) {
            homeserver.sendTextMessage(roomId, bob, QStringLiteral("hello %1").arg(i));
        }
        ASSERT_TRUE(settle([&] {
            const auto room = client->getRoomById(roomId);
            return room && room->lastEvent() &&
                   room->lastEvent()->content.value("body") == "hello 4";
        }));
    }

    // A room of Bob's with `count` messages of `lines` lines each, known to the client; tall
    // messages let the list scroll well away from its newest end. `sent` gets their ids,
    // oldest first.
    void seedTallRoom(const QString &room, int lines, int count = 5, QStringList *sent = nullptr) {
        homeserver.addUser(bob, QStringLiteral("pw"), QStringLiteral("Bob"));
        homeserver.createRoom(sync.ownUserId(), {bob}, QStringLiteral("Dev team"), room);
        QStringList text;
        for (int i = 0; i < lines; ++i) {
            text.append(QStringLiteral("line %1").arg(i));
        }
        for (int i = 0; i < count; ++i) {
            const QString id = homeserver.sendTextMessage(room, bob, text.join(QLatin1Char('\n')));
            if (sent) {
                sent->append(id);
            }
        }
        ASSERT_TRUE(settle([&] {
            const auto shown = client->getRoomById(room);
            return shown && shown->lastEvent() &&
                   shown->lastEvent()->content.value("body").toString().endsWith(text.last());
        }));
    }

    // Shows the app in its window and goes to the room's route.
    // `atNewest`: waits until the room's last event is the newest row (it is not when that
    // event is an edit or a reaction, which show on their message).
    // `eventId`: the route opens the room around that event, as a link to it does.
    // `untilLoaded` false: returns as soon as the page shows, its timeline maybe still loading.
    void openView(const QString &shownRoomId = roomId, bool atNewest = true,
                  const QString &eventId = {}, bool untilLoaded = true) {
        viewMessages = &messages;
        previousHandler = qInstallMessageHandler(captureViewMessage);
        engine = std::make_unique<QQmlEngine>();
        host = std::make_unique<QmlRootViewHost>(*engine);
        host->showChatApp(std::make_shared<ClientList>(ClientList{sharedClient()}), {},
                          store.get());
        app = qobject_cast<ChatApp *>(host->controller());
        ASSERT_TRUE(app);
        app->router()->go(QStringLiteral("/rooms/") + shownRoomId +
                          (eventId.isEmpty()
                               ? QString()
                               : QStringLiteral("?event=") +
                                     QString::fromLatin1(QUrl::toPercentEncoding(eventId))));
        QObject *root = host->rootObject();
        ASSERT_TRUE(root);
        ASSERT_TRUE(settle([&] {
            pageItem = root->findChild<QQuickItem *>(QStringLiteral("chat_page"));
            return pageItem && pageItem->property("controller").value<QObject *>();
        }));
        controller =
            qobject_cast<ChatPageController *>(pageItem->property("controller").value<QObject *>());
        ASSERT_TRUE(controller);
        list = pageItem->findChild<QQuickItem *>(QStringLiteral("chat_timeline"));
        ASSERT_TRUE(list);
        if (!untilLoaded) {
            return;
        }
        ASSERT_TRUE(settle([&] {
            return atNewest ? controller->model().rowOfEvent(
                                  client->getRoomById(shownRoomId)->lastEvent()->eventId) == 0
                            : !controller->model().rows().isEmpty();
        }));
    }

    void closeView() {
        if (host) {
            app->router()->go(QStringLiteral("/rooms"));
            settleBriefly();
            host.reset();
            engine.reset();
            qInstallMessageHandler(previousHandler);
            viewMessages = nullptr;
            EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();
        }
    }

    // The list's item for a model row (laid out, or null when it is out of reach).
    QQuickItem *rowItem(int row) {
        QQuickItem *item = nullptr;
        QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, item),
                                  Q_ARG(int, row));
        return item;
    }

    QQuickItem *eventItem(int row) {
        QQuickItem *item = rowItem(row);
        return item ? item->findChild<QQuickItem *>(QStringLiteral("chat_event")) : nullptr;
    }

    // Selection mode, and a click on the second newest message, which it selects.
    void selectSecondNewest(QQuickItem *&second) {
        controller->selection().enterMode();
        ASSERT_TRUE(settle([&] {
            second = eventItem(1);
            return second && second->property("selecting").toBool();
        }));
        click(second, Qt::LeftButton);
        ASSERT_TRUE(settle([&] { return controller->selection().count() == 1; }));
    }

    // Anything drawn in the window, popups included.
    static QQuickItem *findShown(QQuickItem *from, const QString &name) {
        if (from->objectName() == name) {
            return from;
        }
        for (QQuickItem *child : from->childItems()) {
            if (QQuickItem *found = findShown(child, name)) {
                return found;
            }
        }
        return nullptr;
    }
    QQuickItem *findShown(const QString &name) {
        return findShown(pageItem->window()->contentItem(), name);
    }

    // A part of the chat page's media viewer, open or not.
    template <typename T>
    T *viewerPart(const QString &name = {}) {
        QObject *popup = pageItem->findChild<QObject *>(QStringLiteral("media_viewer"));
        return popup ? popup->findChild<T *>(name) : nullptr;
    }

    // Where an item is drawn in the window, its transforms included.
    static QRectF drawnRect(const QQuickItem *item) {
        return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    }
    static void expectSameRect(const QRectF &actual, const QRectF &expected, const char *what) {
        SCOPED_TRACE(what);
        EXPECT_NEAR(actual.x(), expected.x(), 0.01);
        EXPECT_NEAR(actual.y(), expected.y(), 0.01);
        EXPECT_NEAR(actual.width(), expected.width(), 0.01);
        EXPECT_NEAR(actual.height(), expected.height(), 0.01);
    }

    // Each step of the media viewer's flights: the progress (0 at the tile, 1 in the viewer)
    // and where the flying item, named `flying`, is drawn then.
    struct FlightStep {
        qreal progress;
        QRectF drawn;
    };
    std::shared_ptr<QList<FlightStep>> recordFlights(HeroFlight *flight, const QString &flying) {
        auto steps = std::make_shared<QList<FlightStep>>();
        QObject::connect(flight, &HeroFlight::progressChanged, flight,
                         [this, flight, flying, steps] {
                             if (flight->eventId().isEmpty()) {
                                 return;
                             }
                             if (QQuickItem *item = findShown(flying)) {
                                 steps->append({flight->progress(), drawnRect(item)});
                             }
                         });
        return steps;
    }

    // An action under the loading dialog is over once no run of it is left (it waits a while
    // before its dialog shows, and a test that ends then leaves it suspended), and a dialog
    // that came up has gone and given up its route (not only hidden). Time passes for what
    // waits on the test's clock. A sleeper the advance woke resumes only when the event loop
    // runs again, so the state must also hold at the next look.
    bool loadingDialogActionsEnded() {
        if (clock->sleepers() > 0) {
            clock->advance(std::chrono::milliseconds(100));
            quietLooks_ = 0;
            return false;
        }
        QObject *loading =
            host->rootObject()->findChild<QObject *>(QStringLiteral("app_loading_dialog"));
        const bool quiet = runningLoadingDialogActions() == 0 && app->modalRoutes().count() == 0 &&
                           !(loading && loading->property("visible").toBool());
        quietLooks_ = quiet ? quietLooks_ + 1 : 0;
        return quietLooks_ >= 2;
    }
    int quietLooks_ = 0;

    // The responses the page's timeline holds for the poll, in their order, to tell why a
    // vote does not show.
    std::string heldPollResponses(const QString &pollId) {
        std::string held;
        const std::shared_ptr<Timeline> timeline = controller->messageDisplay()->timeline();
        if (!timeline) {
            return "no timeline";
        }
        for (const Event &event :
             timeline->relations.value(pollId).value(QStringLiteral("m.reference"))) {
            const QString line =
                QStringList{
                    event.eventId, event.type,
                    QString::number(event.originServerTs.toMSecsSinceEpoch()),
                    QString::number(int(event.status)),
                    QString::fromUtf8(QJsonDocument(event.content).toJson(QJsonDocument::Compact))}
                    .join(QLatin1Char(' '));
            held += line.toStdString() + "\n";
        }
        return held;
    }

    // Waits for the condition while time passes for whatever sleeps on the clock.
    bool settleOnClock(const std::function<bool()> &condition) {
        return settle([&] {
            if (condition()) {
                return true;
            }
            if (clock->sleepers() > 0) {
                clock->advance(std::chrono::milliseconds(100));
            }
            return false;
        });
    }

    // The failed-send sheet's "send again" choice once the sheet shows it laid out: until its
    // column has placed them, both choices lie on one another and a click lands on the other.
    QQuickItem *laidOutResendChoice() {
        QQuickItem *again = findShown(QStringLiteral("failed_send_resend"));
        QQuickItem *remove = findShown(QStringLiteral("failed_send_delete"));
        return again && again->isVisible() && remove && remove->y() >= again->y() + again->height()
                   ? again
                   : nullptr;
    }

    // A click with the mouse at the middle of the item (or at `at` in it), as the window
    // system delivers it.
    void click(QQuickItem *item, Qt::MouseButton button, std::optional<QPointF> at = {}) {
        QQuickWindow *window = item->window();
        ASSERT_NO_FATAL_FAILURE(waitUntilPlaced(window));
        const QPointF scene =
            item->mapToScene(at.value_or(QPointF(item->width() / 2, item->height() / 2)));
        // Far apart in time, so two clicks never count as a double click.
        clickTime += 5000;
        ASSERT_NO_FATAL_FAILURE(
            sendMouse(window, QEvent::MouseButtonPress, scene, button, button, clickTime));
        ASSERT_NO_FATAL_FAILURE(sendMouse(window, QEvent::MouseButtonRelease, scene, button,
                                          Qt::NoButton, clickTime + 50));
        QCoreApplication::processEvents();
    }

    // The mouse pointer moves, no button held, to the middle of the item (or to `at` in it).
    void moveMouse(QQuickItem *item, std::optional<QPointF> at = {}) {
        QQuickWindow *window = item->window();
        ASSERT_NO_FATAL_FAILURE(waitUntilPlaced(window));
        const QPointF scene =
            item->mapToScene(at.value_or(QPointF(item->width() / 2, item->height() / 2)));
        clickTime += 100;
        ASSERT_NO_FATAL_FAILURE(
            sendMouse(window, QEvent::MouseMove, scene, Qt::NoButton, Qt::NoButton, clickTime));
        QCoreApplication::processEvents();
    }

    // Two quick taps with the mouse.
    void doubleClick(QQuickItem *item) {
        QQuickWindow *window = item->window();
        ASSERT_NO_FATAL_FAILURE(waitUntilPlaced(window));
        const QPointF scene = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        clickTime += 5000;
        for (const quint64 at : {clickTime, clickTime + 120}) {
            ASSERT_NO_FATAL_FAILURE(sendMouse(window, QEvent::MouseButtonPress, scene,
                                              Qt::LeftButton, Qt::LeftButton, at));
            ASSERT_NO_FATAL_FAILURE(sendMouse(window, QEvent::MouseButtonRelease, scene,
                                              Qt::LeftButton, Qt::NoButton, at + 40));
        }
        QCoreApplication::processEvents();
    }

    QStringList messages;
    QtMessageHandler previousHandler = nullptr;
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<QmlRootViewHost> host;
    ChatApp *app = nullptr;
    QQuickItem *pageItem = nullptr;
    ChatPageController *controller = nullptr;
    QQuickItem *list = nullptr;
    quint64 clickTime = 100000;
};

TEST_F(ChatPageViewTest, RoutedChatPageReadsAndSendsThroughTheComposer) {
    ASSERT_NO_FATAL_FAILURE(seedRoom());

    QStringList messages;
    viewMessages = &messages;
    const QtMessageHandler previous = qInstallMessageHandler(captureViewMessage);
    {
        QQmlEngine engine;
        QmlRootViewHost host(engine);
        host.showChatApp(std::make_shared<ClientList>(ClientList{sharedClient()}), {}, store.get());
        auto *app = qobject_cast<ChatApp *>(host.controller());
        ASSERT_TRUE(app);
        app->router()->go(QStringLiteral("/rooms/") + roomId);
        QObject *root = host.rootObject();
        ASSERT_TRUE(root);
        QQuickItem *pageItem = nullptr;
        ASSERT_TRUE(settle([&] {
            pageItem = root->findChild<QQuickItem *>(QStringLiteral("chat_page"));
            return pageItem && pageItem->property("controller").value<QObject *>();
        }));
        auto *page =
            qobject_cast<ChatPageController *>(pageItem->property("controller").value<QObject *>());
        ASSERT_TRUE(page);
        auto *list = pageItem->findChild<QQuickItem *>(QStringLiteral("chat_timeline"));
        ASSERT_TRUE(list);
        ASSERT_TRUE(settle([&] {
            return page->model().rowOfEvent(client->getRoomById(roomId)->lastEvent()->eventId) == 0;
        }));
        EXPECT_GE(list->property("count").toInt(), 5);

        auto *field = pageItem->findChild<QQuickItem *>(QStringLiteral("composer_field"));
        QQuickItem *sendButton = shownNamed(pageItem, QStringLiteral("send_button"));
        ASSERT_TRUE(field && sendButton);
        field->setProperty("text", QStringLiteral("hi from the page"));
        EXPECT_EQ(page->composer().text(), QStringLiteral("hi from the page"));
        QMetaObject::invokeMethod(sendButton, "clicked");
        ASSERT_TRUE(settle([&] {
            const QList<TimelineModel::Row> &rows = page->model().rows();
            return !rows.isEmpty() && rows.first().body == QStringLiteral("hi from the page") &&
                   rows.first().status == QStringLiteral("synced");
        })) << "the message comes back from the server";
        EXPECT_TRUE(field->property("text").toString().isEmpty());
        EXPECT_EQ(homeserver.roomEvents(roomId)
                      .last()
                      .value("content")
                      .toObject()
                      .value("body")
                      .toString(),
                  QStringLiteral("hi from the page"));
        app->router()->go(QStringLiteral("/rooms"));
        settleBriefly();
    }
    qInstallMessageHandler(previous);
    viewMessages = nullptr;
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();
}

// Until its timeline is open the chat shows placeholder bubbles with the light band sweeping
// over them; they go once the messages are there.
TEST_F(ChatPageViewTest, ThePlaceholdersShimmerWhileTheTimelineLoads) {
    seedRoom();
    std::optional<Responder> held;
    homeserver.routeAuthedDeferred(
        "GET", QStringLiteral("/_matrix/client/v3/rooms/{roomId}/context/{eventId}"),
        [&held](const RecordedRequest &, const FakeSession &, Responder responder) {
            held = responder;
        });
    openView(roomId, false, QStringLiteral("$gone:localhost"), false);
    ASSERT_TRUE(settle([&] { return held.has_value(); }));
    auto *shimmer = pageItem->findChild<QQuickItem *>(QStringLiteral("chat_loading"));
    ASSERT_TRUE(shimmer);
    EXPECT_TRUE(controller->loading());
    EXPECT_TRUE(shimmer->isVisible());
    const AnimatedViews *views = AnimatedViews::of(*engine);
    EXPECT_TRUE(shimmer->property("animating").toBool() || (views && views->animationsDisabled()));

    held->respond(
        ScriptedResponse::matrixError(404, QStringLiteral("M_NOT_FOUND"), QStringLiteral("gone")));
    ASSERT_TRUE(settle([&] { return !controller->loading(); }));
    EXPECT_FALSE(shimmer->isVisible());
    EXPECT_FALSE(shimmer->property("animating").toBool());
    EXPECT_TRUE(settle([&] { return !controller->model().rows().isEmpty(); }));
}

TEST_F(ChatPageViewTest, SecondaryClickOpensTheActionMenuWhoseReplySetsTheTarget) {
    seedRoom();
    openView();
    QQuickItem *newest = eventItem(0);
    ASSERT_TRUE(newest);
    click(newest, Qt::RightButton);
    ASSERT_TRUE(settle([&] { return newest->property("menuOpen").toBool(); }));

    // A synced message of someone else: reply, copy, forward, select, delete; no retry, no
    // save (it holds no file), no edit (not the user's own).
    struct Shown {
        const char *action;
        bool visible;
    };
    for (const Shown &row : {Shown{"reply", true}, Shown{"copy", true}, Shown{"forward", true},
                             Shown{"select", true}, Shown{"delete", true}, Shown{"retry", false},
                             Shown{"save", false}, Shown{"edit", false}}) {
        SCOPED_TRACE(row.action);
        QQuickItem *entry = findShown(QStringLiteral("message_action_") + row.action);
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->isVisible(), row.visible);
    }
    QQuickItem *reply = findShown(QStringLiteral("message_action_reply"));
    // Labelled in the app's language.
    const QString label = reply->property("text").toString();
    EXPECT_EQ(label, qtTrId("messageActionReply"));
    EXPECT_TRUE(label == QStringLiteral("Reply") || label == QStringLiteral("ตอบกลับ"))
        << label.toStdString();
    click(reply, Qt::LeftButton);
    ASSERT_TRUE(settle([&] { return controller->composer().replying(); }));
    EXPECT_EQ(controller->composer().replyPreview(), QStringLiteral("hello 4"));
    EXPECT_TRUE(settle([&] { return !newest->property("menuOpen").toBool(); }));
}

// The menu's buttons name their action by the enum's bare value: the scoped form reads as
// undefined wherever the engine interprets the binding, and the click then chose "reply".
TEST_F(ChatPageViewTest, TheMenusMoreReactionsButtonOpensTheReactionPicker) {
    seedRoom();
    openView();
    QQuickItem *newest = eventItem(0);
    ASSERT_TRUE(newest);
    const QString newestId = client->getRoomById(roomId)->lastEvent()->eventId;
    QStringList pickerFor;
    QObject::connect(controller, &ChatPageController::reactionPickerRequested, controller,
                     [&](const QString &eventId) { pickerFor.append(eventId); });
    click(newest, Qt::RightButton);
    ASSERT_TRUE(settle([&] { return newest->property("menuOpen").toBool(); }));
    QQuickItem *more = findShown(QStringLiteral("message_action_moreReactions"));
    ASSERT_TRUE(more);
    ASSERT_TRUE(settle([&] { return more->isVisible(); }));
    click(more, Qt::LeftButton);
    ASSERT_TRUE(settle([&] { return !pickerFor.isEmpty(); }));
    EXPECT_EQ(pickerFor, QStringList{newestId});
    EXPECT_FALSE(controller->composer().replying());
}

TEST_F(ChatPageViewTest, InSelectionModeAClickSelectsTheMessage) {
    seedRoom();
    openView();
    QQuickItem *second = nullptr;
    ASSERT_NO_FATAL_FAILURE(selectSecondNewest(second));
    EXPECT_EQ(controller->selectedEventsText(), QStringLiteral("hello 3"));
    // The tile's own taps stay blocked: no menu, no reply.
    EXPECT_FALSE(second->property("menuOpen").toBool());
    EXPECT_FALSE(controller->composer().replying());
    click(second, Qt::LeftButton);
    EXPECT_TRUE(settle([&] { return controller->selection().count() == 0; }));
}

// The selection's actions stand plain in the wide layout and on a glass pill in the narrow.
TEST_F(ChatPageViewTest, TheSelectionsActionsStandOnGlassInTheNarrowLayoutOnly) {
    seedRoom();
    openView();
    QQuickItem *second = nullptr;
    ASSERT_NO_FATAL_FAILURE(selectSecondNewest(second));
    QQuickItem *glass = nullptr;
    ASSERT_TRUE(settle([&] {
        glass = findShown(QStringLiteral("chat_selection_actions_glass"));
        return glass && glass->isVisible();
    }));
    QQuickItem *surface = findShown(glass, QStringLiteral("narrow_layout_glass_surface"));
    QQuickItem *actions = findShown(glass, QStringLiteral("chat_selection_actions"));
    ASSERT_TRUE(surface && actions);
    ASSERT_TRUE(pageItem->property("wide").toBool());
    EXPECT_FALSE(surface->isVisible());
    EXPECT_TRUE(actions->isVisible());

    QQuickWindow *window = pageItem->window();
    window->resize(700, window->height());
    ASSERT_TRUE(settle([&] { return !pageItem->property("wide").toBool(); }));
    EXPECT_TRUE(surface->isVisible());
    EXPECT_EQ(surface->property("radius").toReal(), glass->height() / 2) << "a pill";
    EXPECT_GT(glass->width(), glass->height()) << "a pill round the selected message's actions";
}

TEST_F(ChatPageViewTest, TheComposerAndTheSearchStandOnGlassInTheNarrowLayoutOnly) {
    seedRoom();
    openView();
    controller->openSearch();
    const QStringList glassNames{QStringLiteral("composer_glass"),
                                 QStringLiteral("chat_search_glass")};
    QList<QQuickItem *> surfaces;
    for (const QString &name : glassNames) {
        QQuickItem *glass = nullptr;
        ASSERT_TRUE(settle([&] {
            glass = findShown(name);
            return glass && glass->isVisible() && glass->height() > 0;
        })) << name.toStdString();
        QQuickItem *surface = findShown(glass, QStringLiteral("narrow_layout_glass_surface"));
        ASSERT_TRUE(surface) << name.toStdString();
        surfaces.append(surface);
    }
    auto *composerField = pageItem->findChild<QQuickItem *>(QStringLiteral("composer_field"));
    auto *searchField = pageItem->findChild<QQuickItem *>(QStringLiteral("chat_page_search_field"));
    ASSERT_TRUE(composerField && searchField);
    ASSERT_TRUE(pageItem->property("wide").toBool());
    for (QQuickItem *surface : surfaces)
        EXPECT_FALSE(surface->isVisible()) << "the wide layout draws its bars as they were";

    QQuickWindow *window = pageItem->window();
    const QSize wideSize = window->size();
    window->resize(480, 800);
    ASSERT_TRUE(settle([&] { return !pageItem->property("wide").toBool(); }));
    for (qsizetype i = 0; i < surfaces.size(); ++i) {
        QQuickItem *surface = surfaces[i];
        QQuickItem *glass = surface->parentItem();
        const std::string name = glassNames[i].toStdString();
        EXPECT_TRUE(surface->isVisible()) << name;
        EXPECT_EQ(surface->property("radius").toReal(), glass->height() / 2) << name;
        EXPECT_GT(glass->width(), pageItem->width() / 2) << name << " spans the column";
        EXPECT_LE(glass->width(), pageItem->width()) << name;
    }
    EXPECT_TRUE(composerField->isVisible());
    EXPECT_TRUE(searchField->isVisible());
    const QPointF fieldInSurface = composerField->mapToItem(surfaces[0], QPointF(0, 0));
    EXPECT_GE(fieldInSurface.y(), 0) << "the field stands on the composer's glass";
    EXPECT_LE(fieldInSurface.y() + composerField->height(), surfaces[0]->height() + 0.5);

    window->resize(wideSize);
    ASSERT_TRUE(settle([&] { return pageItem->property("wide").toBool(); }));
    for (QQuickItem *surface : surfaces)
        EXPECT_FALSE(surface->isVisible());
}

TEST_F(ChatPageViewTest, TappingADateChipOffersTheDayPickerAtThatDay) {
    seedRoom();
    openView();
    QList<qint64> offered;
    QObject::connect(controller, &ChatPageController::jumpToDateDialogRequested, controller,
                     [&](qint64 first, qint64 initial, qint64 last) {
                         offered = {first, initial, last};
                     });
    // The oldest item of a day carries the chip; bring it into view.
    const int oldest = list->property("count").toInt() - 1;
    QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, oldest),
                              Q_ARG(int, 0 /* ListView.Beginning */));
    QQuickItem *chip = nullptr;
    int chipRow = -1;
    ASSERT_TRUE(settle([&] {
        for (int row = oldest; row >= 0 && !chip; --row) {
            QQuickItem *item = rowItem(row);
            QQuickItem *separator =
                item ? item->findChild<QQuickItem *>(QStringLiteral("date_separator")) : nullptr;
            if (separator && separator->isVisible()) {
                chip = separator->findChild<QQuickItem *>(QStringLiteral("date_chip"));
                chipRow = row;
            }
        }
        return chip != nullptr;
    }));
    click(chip, Qt::LeftButton);
    ASSERT_TRUE(settle([&] { return !offered.isEmpty(); }));
    const qint64 ts = controller->model().get(chipRow).value("originServerTs").toLongLong();
    const qint64 day =
        QDateTime(QDateTime::fromMSecsSinceEpoch(ts).date(), QTime(0, 0)).toMSecsSinceEpoch();
    EXPECT_EQ(offered.at(1), day);
    EXPECT_LE(offered.at(0), offered.at(1));
    EXPECT_LE(offered.at(1), offered.at(2));
    // The page shows the day picker; cancelling it ends the jump.
    QObject *picker = pageItem->findChild<QObject *>(QStringLiteral("jump_to_date_dialog"));
    ASSERT_TRUE(picker);
    ASSERT_TRUE(settle([&] { return picker->property("opened").toBool(); }));
    EXPECT_TRUE(controller->jumpToDateRunning());
    click(findShown(QStringLiteral("jump_to_date_cancel_button")), Qt::LeftButton);
    EXPECT_TRUE(settleOnClock([&] { return !controller->jumpToDateRunning(); }));
    EXPECT_TRUE(settle([&] { return !picker->property("visible").toBool(); }));
}

TEST_F(ChatPageViewTest, AMessageArrivingAtTheNewestEndRisesInOnce) {
    seedRoom();
    openView();
    settleBriefly();
    // Opening the room animates nothing.
    EXPECT_EQ(list->property("entryAnimationsPlayed").toInt(), 0);
    EXPECT_TRUE(list->property("nearNewestEnd").toBool());

    homeserver.sendTextMessage(roomId, bob, QStringLiteral("fresh"));
    ASSERT_TRUE(settle([&] {
        const QList<TimelineModel::Row> &rows = controller->model().rows();
        return !rows.isEmpty() && rows.first().body == QStringLiteral("fresh");
    }));
    ASSERT_TRUE(settle([&] { return list->property("entryAnimationsPlayed").toInt() == 1; }));
    QQuickItem *fresh = rowItem(0);
    ASSERT_TRUE(fresh);
    EXPECT_TRUE(fresh->property("entryPlayed").toBool());
    ASSERT_TRUE(rowItem(1));
    EXPECT_FALSE(rowItem(1)->property("entryPlayed").toBool());

    // Later rebuilds of the page do not play it again.
    controller->selection().enterMode();
    settleBriefly();
    controller->selection().clear();
    settleBriefly();
    EXPECT_EQ(list->property("entryAnimationsPlayed").toInt(), 1);
}

TEST_F(ChatPageViewTest, TheTypingRowNamesWhoIsTyping) {
    seedRoom();
    openView();
    QQuickItem *typing = findShown(QStringLiteral("typing_row"));
    ASSERT_TRUE(typing);
    EXPECT_FALSE(typing->isVisible());
    const QJsonObject typingEvent{{"type", "m.typing"},
                                  {"content", QJsonObject{{"user_ids", QJsonArray{bob}}}}};
    homeserver.pushSync(QJsonObject{
        {"rooms",
         QJsonObject{
             {"join",
              QJsonObject{
                  {roomId, QJsonObject{{"ephemeral",
                                        QJsonObject{{"events", QJsonArray{typingEvent}}}}}}}}}}});
    ASSERT_TRUE(settle([&] { return typing->isVisible(); }));
    QQuickItem *text = findShown(QStringLiteral("typing_text"));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->property("text").toString(), controller->model().typingText());
    EXPECT_TRUE(text->property("text").toString().startsWith(QStringLiteral("Bob ")));
    // With the typist's avatar.
    QQuickItem *avatar = findShown(QStringLiteral("typing_avatar"));
    ASSERT_TRUE(avatar);
    EXPECT_TRUE(avatar->isVisible());
    EXPECT_EQ(avatar->property("name").toString(), QStringLiteral("Bob"));
    // And the rising dots, running while the row shows.
    QQuickItem *dots = findShown(QStringLiteral("typing_row_dots"));
    ASSERT_TRUE(dots);
    EXPECT_TRUE(dots->isVisible());
    EXPECT_TRUE(dots->property("animating").toBool());
    ASSERT_TRUE(settle([&] { return dots->property("phase").toDouble() > 0; }));
}

TEST_F(ChatPageViewTest, DeleteFromTheMenuAsksFirstAndRedactsForEveryone) {
    seedRoom();
    openView();
    const QString newestId = client->getRoomById(roomId)->lastEvent()->eventId;
    QQuickItem *newest = eventItem(0);
    ASSERT_TRUE(newest);
    click(newest, Qt::RightButton);
    ASSERT_TRUE(settle([&] { return newest->property("menuOpen").toBool(); }));
    click(findShown(QStringLiteral("message_action_delete")), Qt::LeftButton);

    // The room's creator may delete Bob's message for everyone: the box is there, ticked.
    QQuickItem *everyone = nullptr;
    ASSERT_TRUE(settle([&] {
        everyone = findShown(QStringLiteral("delete_for_everyone_checkbox"));
        return everyone && everyone->isVisible();
    }));
    EXPECT_TRUE(everyone->property("checked").toBool());
    EXPECT_TRUE(requests(QStringLiteral("/redact/"), "PUT").isEmpty()) << "nothing before a yes";
    click(findShown(QStringLiteral("ok_cancel_alert_dialog_ok_button")), Qt::LeftButton);
    ASSERT_TRUE(settle([&] { return !requests(QStringLiteral("/redact/"), "PUT").isEmpty(); }));
    EXPECT_TRUE(requests(QStringLiteral("/redact/"), "PUT")
                    .first()
                    .decodedPath.contains(QStringLiteral("/redact/") + newestId));
    // The deletion runs on after its request: it ends when the answer is in and its loading
    // dialog has stopped waiting, and must not be cut off by the test's end.
    ASSERT_TRUE(settle([&] {
        const auto timeline = controller->timeline();
        return timeline && std::any_of(timeline->chunk.events.cbegin(),
                                       timeline->chunk.events.cend(), [&](const Event &event) {
                                           return event.eventId == newestId && event.isRedacted();
                                       });
    })) << "the redaction came back";
    ASSERT_TRUE(settle([&] { return loadingDialogActionsEnded(); }));
}

// The composer keeps 16 px from the area's edges in the wide layout and 8 px in a narrow one.
TEST_F(ChatPageViewTest, TheAreaUnderTheTimelineIsPaddedMoreInTheWideLayout) {
    seedRoom();
    openView();
    auto *area = pageItem->findChild<QQuickItem *>(QStringLiteral("chat_composer_area"));
    auto *composer = pageItem->findChild<QQuickItem *>(QStringLiteral("chat_composer"));
    ASSERT_TRUE(area && composer);
    QQuickWindow *window = pageItem->window();
    ASSERT_TRUE(window);
    const QSize wideSize = window->size();
    ASSERT_GE(wideSize.width(), Theme::wideLayoutMinWidth());
    struct Case {
        int width;
        double padding;
    };
    for (const Case &layout : {Case{wideSize.width(), 16}, Case{480, 8}}) {
        window->resize(layout.width, wideSize.height());
        EXPECT_TRUE(settle([&] {
            const QPointF at = composer->mapToItem(area, QPointF(0, 0));
            return composer->isVisible() && at.x() == layout.padding && at.y() == layout.padding &&
                   area->width() - composer->width() == 2 * layout.padding &&
                   area->height() - composer->height() == 2 * layout.padding;
        })) << "width "
            << layout.width << ": composer at " << composer->mapToItem(area, QPointF(0, 0)).x()
            << " in " << area->width();
    }
    window->resize(wideSize);
}

// In a narrow column the search's counter, person and date move to a row under the
// composer, and back into the bar when the column widens.
TEST_F(ChatPageViewTest, ANarrowColumnMovesTheSearchsButtonsUnderTheComposer) {
    seedRoom();
    openView();
    controller->openSearch();
    auto *compactRow = pageItem->findChild<QQuickItem *>(QStringLiteral("chat_search_compact_bar"));
    auto *barDate = pageItem->findChild<QQuickItem *>(QStringLiteral("chat_search_date"));
    auto *barPerson = pageItem->findChild<QQuickItem *>(QStringLiteral("chat_search_sender"));
    auto *bar = pageItem->findChild<QQuickItem *>(QStringLiteral("chat_search_bar"));
    ASSERT_TRUE(compactRow && barDate && barPerson && bar);
    ASSERT_TRUE(settle([&] { return barDate->isVisible() && barDate->width() > 0; }));
    EXPECT_FALSE(compactRow->isVisible());
    EXPECT_TRUE(barPerson->isVisible());

    QQuickWindow *window = pageItem->window();
    ASSERT_TRUE(window);
    const QSize wideSize = window->size();
    window->resize(480, 800);
    ASSERT_TRUE(settle([&] { return compactRow->isVisible() && compactRow->height() >= 48; }))
        << window->width() << " " << pageItem->width() << " " << bar->property("compact").toBool()
        << " " << compactRow->height();
    EXPECT_FALSE(barDate->isVisible());
    EXPECT_FALSE(barPerson->isVisible());
    auto *composer = pageItem->findChild<QQuickItem *>(QStringLiteral("chat_search_compact_date"));
    ASSERT_TRUE(composer);
    EXPECT_TRUE(composer->isVisible());
    EXPECT_EQ(composer->width(), 44);
    const QPointF rowInPage = compactRow->mapToItem(pageItem, QPointF(0, 0));
    const QPointF barInPage = bar->mapToItem(pageItem, QPointF(0, 0));
    EXPECT_GT(rowInPage.y(), barInPage.y() + bar->height()) << "the row is below, by the composer";
    EXPECT_LE(rowInPage.y() + compactRow->height(), pageItem->height() + 0.5);

    window->resize(wideSize);
    ASSERT_TRUE(settle([&] { return barDate->isVisible() && !compactRow->isVisible(); }));
    controller->closeSearch();
    EXPECT_TRUE(settle([&] { return !bar->isVisible() && !compactRow->isVisible(); }));
}

TEST_F(ChatPageViewTest, TheSearchsPersonButtonPicksWhoseMessagesAreSearched) {
    seedRoom();
    openView();
    controller->openSearch();
    QQuickItem *personButton = nullptr;
    ASSERT_TRUE(settle([&] {
        personButton = findShown(QStringLiteral("chat_search_sender"));
        return personButton && personButton->isVisible() && personButton->width() > 0;
    }));
    click(personButton, Qt::LeftButton);
    QQuickItem *bobRow = nullptr;
    ASSERT_TRUE(settle([&] {
        bobRow = findShown(QStringLiteral("chat_search_person_") + bob);
        return bobRow && bobRow->isVisible() && bobRow->width() > 0;
    })) << "the sheet lists the members";
    click(bobRow, Qt::LeftButton);
    ChatSearchController &search = *controller->search();
    ASSERT_TRUE(settle([&] { return search.senderId() == bob && !search.isBusy(); }));
    EXPECT_EQ(search.senderName(), QStringLiteral("Bob"));
    EXPECT_EQ(search.results().size(), 5) << "all of Bob's messages";
    QQuickItem *chip = findShown(QStringLiteral("chat_search_sender_chip"));
    ASSERT_TRUE(chip);
    EXPECT_TRUE(chip->isVisible());

    // The chip's remove button searches everybody's again.
    QObject *sheet = pageItem->findChild<QObject *>(QStringLiteral("chat_search_people_sheet"));
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(settle([&] { return !sheet->property("visible").toBool(); }))
        << "the sheet has gone";
    QQuickItem *remove = findShown(QStringLiteral("chat_search_sender_remove"));
    ASSERT_TRUE(remove);
    click(remove, Qt::LeftButton);
    ASSERT_TRUE(settle([&] { return search.senderId().isEmpty() && !search.isBusy(); }));
    EXPECT_TRUE(search.results().isEmpty());

    // The bar's calendar button offers the day picker; cancelling it ends the jump.
    click(findShown(QStringLiteral("chat_search_date")), Qt::LeftButton);
    QObject *picker = pageItem->findChild<QObject *>(QStringLiteral("jump_to_date_dialog"));
    ASSERT_TRUE(picker);
    ASSERT_TRUE(settle([&] { return picker->property("opened").toBool(); }));
    click(findShown(QStringLiteral("jump_to_date_cancel_button")), Qt::LeftButton);
    EXPECT_TRUE(settleOnClock([&] { return !controller->jumpToDateRunning(); }));
    EXPECT_TRUE(settle([&] { return !picker->property("visible").toBool(); }));
}

TEST_F(ChatPageViewTest, TheSheetsQuickReactionReactsAndAnotherUsersMessageCanBeReported) {
    seedRoom();
    openView();
    const QString newestId = client->getRoomById(roomId)->lastEvent()->eventId;
    QQuickItem *newest = eventItem(0);
    ASSERT_TRUE(newest);
    click(newest, Qt::RightButton);
    ASSERT_TRUE(settle([&] { return newest->property("menuOpen").toBool(); }));
    QQuickItem *row = findShown(QStringLiteral("message_quick_reactions"));
    ASSERT_TRUE(row);
    EXPECT_TRUE(row->isVisible());
    QQuickItem *report = findShown(QStringLiteral("message_action_report"));
    ASSERT_TRUE(report);
    EXPECT_TRUE(report->isVisible()) << "someone else's sent message";
    // A highlighted row (under the pointer, or reached by the keys) reads in the on-accent
    // colour over the highlight; it read black on the accent.
    report->setProperty("highlighted", true);
    auto *reportText = report->property("contentItem").value<QQuickItem *>();
    ASSERT_TRUE(reportText);
    EXPECT_EQ(reportText->property("color").value<QColor>(), Theme::of(*engine)->onAccent());
    QQuickItem *thumbsUp = findShown(QStringLiteral("quick_reaction_0"));
    ASSERT_TRUE(thumbsUp);
    // The emoji shows whole in its button (it was elided to dots in the window).
    auto *emoji = thumbsUp->findChild<QQuickItem *>(QStringLiteral("quick_reaction_text"));
    ASSERT_TRUE(emoji);
    EXPECT_EQ(emoji->property("text").toString(), QStringLiteral("👍"));
    EXPECT_GT(emoji->property("contentWidth").toReal(), 0);
    EXPECT_LE(emoji->property("contentWidth").toReal(), thumbsUp->width());
    click(thumbsUp, Qt::LeftButton);
    ASSERT_TRUE(
        settle([&] { return !requests(QStringLiteral("/send/m.reaction/"), "PUT").isEmpty(); }));
    const QJsonObject relation = requests(QStringLiteral("/send/m.reaction/"), "PUT")
                                     .first()
                                     .json()
                                     .value("m.relates_to")
                                     .toObject();
    EXPECT_EQ(relation.value("event_id").toString(), newestId);
    EXPECT_EQ(relation.value("key").toString(), QStringLiteral("👍"));
    EXPECT_TRUE(settle([&] { return !newest->property("menuOpen").toBool(); }));
    // The send has ended once the reaction is the server's.
    ASSERT_TRUE(settle([&] {
        const auto timeline = controller->timeline();
        const QList<QJsonObject> events = homeserver.roomEvents(roomId);
        const QString stored = events.last().value("event_id").toString();
        return timeline && events.last().value("type").toString() == "m.reaction" &&
               std::any_of(timeline->chunk.events.cbegin(), timeline->chunk.events.cend(),
                           [&](const Event &event) {
                               return event.eventId == stored &&
                                      event.status == EventStatus::synced;
                           });
    }));

    // Opened again, the menu draws the own reaction on its pill with a halo of spread 1
    // pulsing round it; the others have neither.
    click(newest, Qt::RightButton);
    ASSERT_TRUE(settle([&] { return newest->property("menuOpen").toBool(); }));
    QQuickItem *ownReaction = findShown(QStringLiteral("quick_reaction_0"));
    ASSERT_TRUE(ownReaction);
    ASSERT_TRUE(settle([&] { return ownReaction->property("checked").toBool(); }));
    auto *halo = ownReaction->property("background").value<QQuickItem *>();
    ASSERT_TRUE(halo);
    EXPECT_EQ(halo->objectName(), QStringLiteral("quick_reaction_halo"));
    EXPECT_TRUE(halo->isVisible());
    EXPECT_EQ(halo->property("spread").toReal(), 1.0);
    EXPECT_TRUE(halo->property("animating").toBool());
    auto *shadow = halo->findChild<QQuickItem *>(QStringLiteral("pulsing_halo_shadow"));
    ASSERT_TRUE(shadow);
    EXPECT_TRUE(shadow->isVisible());
    QQuickItem *other = findShown(QStringLiteral("quick_reaction_1"));
    ASSERT_TRUE(other);
    EXPECT_FALSE(other->property("checked").toBool());
    auto *otherHalo = other->property("background").value<QQuickItem *>();
    ASSERT_TRUE(otherHalo);
    EXPECT_FALSE(otherHalo->isVisible());
    auto *menu = newest->property("menu").value<QObject *>();
    ASSERT_TRUE(menu);
    QMetaObject::invokeMethod(menu, "close");
    EXPECT_TRUE(settle([&] { return !newest->property("menuOpen").toBool(); }));
}

TEST_F(ChatPageViewTest, DoubleTapReactsWithTheChosenReaction) {
    seedRoom();
    openView();
    ASSERT_TRUE(controller->doubleTapToReact());
    const QString newestId = client->getRoomById(roomId)->lastEvent()->eventId;
    QQuickItem *newest = eventItem(0);
    ASSERT_TRUE(newest);
    doubleClick(newest);
    ASSERT_TRUE(
        settle([&] { return !requests(QStringLiteral("/send/m.reaction/"), "PUT").isEmpty(); }));
    const QJsonObject relation = requests(QStringLiteral("/send/m.reaction/"), "PUT")
                                     .first()
                                     .json()
                                     .value("m.relates_to")
                                     .toObject();
    EXPECT_EQ(relation.value("event_id").toString(), newestId);
    EXPECT_EQ(relation.value("key").toString(), controller->doubleTapReaction());
    EXPECT_FALSE(newest->property("menuOpen").toBool());
}

TEST_F(ChatPageViewTest, WideLayoutFloatsTheEmojiPanelAboveItsButton) {
    seedRoom();
    openView();
    ASSERT_TRUE(pageItem->property("wide").toBool()) << "a window wider than 840";
    QObject *panel =
        pageItem->findChild<QObject *>(QStringLiteral("composer_emoji_panel_floating"));
    auto *button = pageItem->findChild<QQuickItem *>(QStringLiteral("composer_emoji_button"));
    ASSERT_TRUE(panel && button);
    click(button, Qt::LeftButton);
    ASSERT_TRUE(settle([&] { return panel->property("visible").toBool(); }));
    EXPECT_TRUE(controller->emojiPanelShown());
    QQuickWindow *window = pageItem->window();
    const QPointF origin = button->mapToScene(QPointF(0, 0));
    const EmojiPanelPlacement expected = controller->emojiPanelGeometry(
        window->size(), QRectF(origin, QSizeF(button->width(), button->height())));
    // Held by the button, so its place is relative to the button's.
    EXPECT_EQ(panel->property("x").toReal() + origin.x(), expected.x);
    EXPECT_EQ(panel->property("width").toReal(), expected.width);
    EXPECT_EQ(panel->property("height").toReal(), expected.height);
    // Its bottom sits 8 above the button.
    ASSERT_TRUE(settle([&] { return panel->property("y").toReal() + origin.y() == expected.y; }));
    EXPECT_EQ(expected.y + expected.height, origin.y() - 8);

    // The click pinned it; a second click on the button closes it rather than re-opening it.
    QObject *emojiState = controller->emojiButtonState();
    EXPECT_TRUE(emojiState->property("pinned").toBool());
    click(button, Qt::LeftButton);
    ASSERT_TRUE(settle([&] { return !panel->property("visible").toBool(); }));
    EXPECT_FALSE(controller->emojiPanelShown());
    EXPECT_FALSE(emojiState->property("pinned").toBool());
    // A tap outside button and panel closes it too.
    click(button, Qt::LeftButton);
    ASSERT_TRUE(settle([&] { return panel->property("opened").toBool(); }));
    click(list, Qt::LeftButton, QPointF(10, 10));
    ASSERT_TRUE(settle([&] { return !controller->emojiPanelShown(); }));
    EXPECT_FALSE(emojiState->property("pinned").toBool());
    click(button, Qt::LeftButton);
    ASSERT_TRUE(settle([&] { return panel->property("opened").toBool(); }));
    // The narrow panel under the bar stays away.
    auto *docked = pageItem->findChild<QQuickItem *>(QStringLiteral("composer_emoji_panel"));
    ASSERT_TRUE(docked);
    EXPECT_FALSE(docked->isVisible());

    // Narrowed, the open panel moves under the bar at min(0.42 × window height, 360).
    window->resize(700, 800);
    ASSERT_TRUE(settle([&] { return !pageItem->property("wide").toBool(); }));
    EXPECT_TRUE(controller->emojiPanelShown());
    EXPECT_TRUE(settle([&] { return !panel->property("visible").toBool(); }));
    EXPECT_TRUE(settle([&] { return docked->isVisible() && docked->height() == 336; }))
        << docked->height();
}

// A member chosen from the suggestions goes in as a mention with the caret after it, so the
// next letters follow it (they went to the start of the text); the highlighted suggestion
// reads in the on-accent colour, both its lines (Bob's name read black and his id grey on the
// accent).
TEST_F(ChatPageViewTest, AChosenSuggestionLeavesTheCaretAfterTheMention) {
    seedRoom();
    openView();
    auto *field = pageItem->findChild<QQuickItem *>(QStringLiteral("composer_field"));
    ASSERT_TRUE(field);
    click(field, Qt::LeftButton);
    ASSERT_TRUE(settle([&] { return field->hasActiveFocus(); }));
    const auto type = [&](const QString &letters) {
        for (const QChar letter : letters) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(letter));
            QCoreApplication::sendEvent(pageItem->window(), &press);
            QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(letter));
            QCoreApplication::sendEvent(pageItem->window(), &release);
        }
    };
    type(QStringLiteral("hi @Bo"));
    QQuickItem *row = nullptr;
    ASSERT_TRUE(settle([&] {
        row = findShown(QStringLiteral("composer_suggestion_0"));
        return row && row->property("highlighted").toBool();
    }));
    for (const char *name : {"composer_suggestion_title", "composer_suggestion_detail"}) {
        QQuickItem *label = findShown(row, QString::fromLatin1(name));
        ASSERT_TRUE(label) << name;
        EXPECT_EQ(label->property("color").value<QColor>(), Theme::of(*engine)->onAccent()) << name;
    }
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(pageItem->window(), &enter);
    ASSERT_TRUE(settle([&] { return field->property("text").toString() == "hi @Bob "; }))
        << field->property("text").toString().toStdString();
    EXPECT_EQ(field->property("cursorPosition").toInt(), 8);
    type(QStringLiteral("ok"));
    EXPECT_TRUE(settle([&] { return controller->composer().text() == "hi @Bob ok"; }))
        << controller->composer().text().toStdString();
}

// A sticker pack's tab shows the pack's picture at the avatar size, however large it was
// uploaded (a 256 px picture made a tab taller than the panel).
TEST_F(ChatPageViewTest, AStickerPacksTabShowsItsPictureAtTheAvatarSize) {
    seedRoom();
    const QString icon = homeserver.addMedia(viewTestPng(256, 256, Qt::darkRed));
    homeserver.appendEvent(roomId, bob, QStringLiteral("im.ponies.room_emotes"),
                           {{"pack", QJsonObject{{"display_name", "Team"}, {"avatar_url", icon}}},
                            {"images", QJsonObject{{"wave", QJsonObject{{"url", icon}}}}}},
                           QString());
    homeserver.sendTextMessage(roomId, bob, QStringLiteral("after the pack"));
    ASSERT_TRUE(settle([&] {
        return client->getRoomById(roomId)->lastEvent()->content.value("body") == "after the pack";
    }));
    const std::shared_ptr<Room> room = client->getRoomById(roomId);
    await(room->loadRemainingStates());
    ASSERT_TRUE(room->stateEvent(QStringLiteral("im.ponies.room_emotes")));
    openView();
    auto *button = pageItem->findChild<QQuickItem *>(QStringLiteral("composer_emoji_button"));
    ASSERT_TRUE(button);
    click(button, Qt::LeftButton);
    QQuickItem *stickers = nullptr;
    ASSERT_TRUE(settle([&] {
        stickers = pageItem->findChild<QQuickItem *>(QStringLiteral("composer_sticker_tab"));
        return stickers && stickers->isVisible();
    }));
    click(stickers, Qt::LeftButton);
    QQuickItem *tab = nullptr;
    ASSERT_TRUE(settle([&] {
        for (QQuickItem *view :
             pageItem->findChildren<QQuickItem *>(QStringLiteral("image_pack_picker_view"))) {
            QObject *picker = view->property("picker").value<QObject *>();
            const QVariantList tabs = picker ? picker->property("tabs").toList() : QVariantList();
            if (view->isVisible() && !tabs.isEmpty()) {
                tab = findShown(view, QStringLiteral("image_pack_tab_") +
                                          tabs.first().toMap().value("name").toString());
            }
        }
        QQuickItem *picture =
            tab ? findShown(tab, QStringLiteral("image_pack_tab_picture")) : nullptr;
        // Image.Ready
        return picture && picture->property("status").toInt() == 1;
    }));
    EXPECT_LT(tab->height(), 48) << "the tab's picture at the avatar size (24) and its padding";
}

TEST_F(ChatPageViewTest, FiveMembershipChangesFoldIntoOneLineThatTheToggleOpensAndCloses) {
    seedRoom();
    openView();
    // A minute after the room was made: state sent in its first seconds counts as its setup
    // and is not shown at all.
    const qint64 later = QDateTime::currentMSecsSinceEpoch() + 60'000;
    QStringList joins;
    for (const char *name : {"carol", "dave", "erin", "frank", "grace"}) {
        const QString user = QStringLiteral("@%1:localhost").arg(QLatin1String(name));
        joins.append(homeserver.appendEvent(
            roomId, user, QStringLiteral("m.room.member"),
            QJsonObject{{QStringLiteral("membership"), QStringLiteral("join")}}, user,
            later + joins.size()));
    }
    TimelineModel &model = controller->model();
    ASSERT_TRUE(settle([&] { return model.rowOfEvent(joins.last()) == 0; }))
        << "the joins reach the open page";

    const auto shownJoins = [&] {
        int shown = 0;
        for (const QString &id : joins) {
            const int row = model.rowOfEvent(id);
            QQuickItem *item = row >= 0 ? eventItem(row) : nullptr;
            if (item && item->isVisible() && item->height() > 0) {
                ++shown;
            }
        }
        return shown;
    };
    const auto toggle = [&]() -> QQuickItem * {
        QQuickItem *item = eventItem(model.rowOfEvent(joins.last()));
        QQuickItem *more =
            item ? item->findChild<QQuickItem *>(QStringLiteral("timeline_more_events")) : nullptr;
        return more && more->isVisible() ? more : nullptr;
    };
    ASSERT_TRUE(settle([&] { return toggle() && shownJoins() == 1; }))
        << "one line, the newest, with the toggle";

    // The tile's own link, though the wrapper's gestures cover the tile.
    click(toggle(), Qt::LeftButton);
    ASSERT_TRUE(settle([&] { return shownJoins() == 5; })) << shownJoins();
    ASSERT_TRUE(toggle()) << "the toggle stays to fold them again";

    click(toggle(), Qt::LeftButton);
    EXPECT_TRUE(settle([&] { return shownJoins() == 1; })) << shownJoins();
    EXPECT_TRUE(toggle());
}

TEST_F(ChatPageViewTest, TheAttachMenuTogglesOnItsButtonAndClosesOnATapOutside) {
    seedRoom();
    openView();
    auto *button = pageItem->findChild<QQuickItem *>(QStringLiteral("composer_attach_button"));
    QObject *menu = pageItem->findChild<QObject *>(QStringLiteral("composer_attach_menu"));
    ASSERT_TRUE(button && menu);
    click(button, Qt::LeftButton);
    ASSERT_TRUE(settle([&] { return menu->property("opened").toBool(); }));
    // Its bottom sits 8 above the button.
    const QPointF origin = button->mapToScene(QPointF(0, 0));
    EXPECT_EQ(menu->property("y").toReal() + menu->property("height").toReal() + origin.y(),
              origin.y() - 8);
    click(button, Qt::LeftButton);
    ASSERT_TRUE(settle([&] { return !menu->property("visible").toBool(); })) << "a second press";
    click(button, Qt::LeftButton);
    ASSERT_TRUE(settle([&] { return menu->property("opened").toBool(); }));
    click(list, Qt::LeftButton, QPointF(10, 10));
    EXPECT_TRUE(settle([&] { return !menu->property("visible").toBool(); })) << "a tap outside";
    EXPECT_FALSE(controller->attachMenu().shown()) << "the view's close reaches the controller";
    // The controller's flag opens and closes the popup.
    controller->openAttachMenu();
    ASSERT_TRUE(settle([&] { return menu->property("opened").toBool(); }));
    controller->attachMenu().close();
    EXPECT_TRUE(settle([&] { return !menu->property("visible").toBool(); }));
}

// "Share location" finds the position (the development NMEA log), shows it on a map and sends
// it; a location card opens the full map with its coordinates.
TEST_F(ChatPageViewTest, TheLocationEntrySendsThePositionAndACardOpensTheFullMap) {
    qputenv("ZV_NMEA_LOG", ZV_SOURCE_DIR "/tools/dev_server/bangkok.nmea");
    seedRoom();
    const QString shared =
        homeserver.appendEvent(roomId, bob, QStringLiteral("m.room.message"),
                               QJsonObject{{"msgtype", "m.location"},
                                           {"body", "Office"},
                                           {"geo_uri", "geo:13.7465,100.5348;u=15"}});
    openView();
    // The card takes its room in the timeline: it ends within its row (to the bubble's edge of
    // a pixel or two), above the next one; it used to lie 300 pixels over the next messages.
    QQuickItem *card = nullptr;
    ASSERT_TRUE(settle([&] {
        card = findShown(QStringLiteral("location_card_") + shared);
        return card && card->height() > 200;
    }));
    QQuickItem *row = card;
    while (row->parentItem() && !row->parentItem()->inherits("QQuickItemView") &&
           !(row->parentItem()->parentItem() &&
             row->parentItem()->parentItem()->inherits("QQuickItemView"))) {
        row = row->parentItem();
    }
    EXPECT_LE(card->mapToItem(row, QPointF(0, card->height())).y(), row->height() + 2)
        << "the card's row is " << row->height() << " high";
    controller->runAttachAction(AttachAction::location);
    QObject *dialog = nullptr;
    QQuickItem *send = nullptr;
    ASSERT_TRUE(settle([&] {
        dialog = pageItem->findChild<QObject *>(QStringLiteral("send_location_dialog"));
        send = findShown(QStringLiteral("send_location_send"));
        return dialog && dialog->property("opened").toBool() && send && send->isEnabled();
    }));
    ASSERT_TRUE(settle([&] { return findShown(QStringLiteral("send_location_map")); }));
    click(send, Qt::LeftButton);
    ASSERT_TRUE(settle([&] { return !dialog->property("visible").toBool(); }));
    QJsonObject sent;
    ASSERT_TRUE(settle([&] {
        for (const RecordedRequest &request : homeserver.server().requests(
                 "/_matrix/client/v3/rooms/" + roomId + "/send/m.room.message/")) {
            if (request.method == "PUT" && request.json().value("msgtype") == "m.location") {
                sent = request.json();
            }
        }
        return !sent.isEmpty();
    }));
    EXPECT_EQ(sent.value("geo_uri").toString().left(17), QStringLiteral("geo:13.7563316666"));
    EXPECT_EQ(sent.value("body").toString(), qtTrId("locationTitle"));

    controller->messageDisplay()->openLocation(shared);
    QQuickItem *coordinates = nullptr;
    ASSERT_TRUE(settle([&] {
        coordinates = findShown(QStringLiteral("location_view_coordinates"));
        return coordinates;
    }));
    EXPECT_EQ(coordinates->property("text").toString(), QStringLiteral("13.74650, 100.53480"));
    QObject *page = pageItem->findChild<QObject *>(QStringLiteral("location_view_page"));
    ASSERT_TRUE(page);
    QObject *fullMap = findShown(QStringLiteral("location_view_map"));
    ASSERT_TRUE(fullMap);
    // Until its tiles have all shown, the map is covered by its pin and the point.
    auto *fallback = fullMap->findChild<QQuickItem *>(QStringLiteral("map_fallback"));
    ASSERT_TRUE(fallback);
    auto *mapState = fullMap->property("mapState").value<MapViewState *>();
    ASSERT_TRUE(mapState);
    EXPECT_EQ(fallback->isVisible(), !mapState->loaded());
    QMetaObject::invokeMethod(page, "close");
    qunsetenv("ZV_NMEA_LOG");
}

TEST_F(ChatPageViewTest, ThePollEntryOpensTheStartPollSheetWhichSendsThePoll) {
    seedRoom();
    openView();
    controller->runAttachAction(AttachAction::poll);
    QObject *sheet = pageItem->findChild<QObject *>(QStringLiteral("poll_creation_sheet"));
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(settle([&] { return sheet->property("opened").toBool(); }));
    auto *creation = qvariant_cast<PollCreationController *>(sheet->property("creation"));
    ASSERT_TRUE(creation);
    QQuickItem *start = nullptr;
    QQuickItem *add = nullptr;
    ASSERT_TRUE(settle([&] {
        start = findShown(QStringLiteral("poll_start"));
        add = findShown(QStringLiteral("poll_add_answer"));
        return start && add;
    }));
    EXPECT_FALSE(start->isEnabled());
    creation->setQuestion(QStringLiteral("Lunch?"));
    // An answer typed letter by letter keeps its field and every letter.
    QQuickItem *firstAnswer = findShown(QStringLiteral("poll_answer_0"));
    ASSERT_TRUE(firstAnswer);
    click(firstAnswer, Qt::LeftButton);
    ASSERT_TRUE(settle([&] { return firstAnswer->hasActiveFocus(); }));
    for (const QChar letter : QStringLiteral("Rice")) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(letter));
        QCoreApplication::sendEvent(pageItem->window(), &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(letter));
        QCoreApplication::sendEvent(pageItem->window(), &release);
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(creation->answers().value(0), QStringLiteral("Rice"));
    creation->setAnswer(1, QStringLiteral("Soup"));
    ASSERT_TRUE(settle([&] { return start->isEnabled(); }));
    click(add, Qt::LeftButton);
    ASSERT_TRUE(settle([&] { return !start->isEnabled(); })) << "a third, empty answer";
    creation->removeAnswer(2);
    ASSERT_TRUE(settle([&] { return start->isEnabled(); }));
    for (int i = 2; i < 10; ++i) {
        creation->addAnswer();
        creation->setAnswer(i, QStringLiteral("Answer %1").arg(i));
    }
    ASSERT_TRUE(settle([&] { return !add->isEnabled(); })) << "ten answers";

    click(start, Qt::LeftButton);
    ASSERT_TRUE(settle([&] { return !sheet->property("visible").toBool(); }));
    const auto sent = [&] {
        for (const RecordedRequest &request : homeserver.server().requests()) {
            if (request.method == "PUT" && request.decodedPath.contains(QLatin1String(
                                               "/send/org.matrix.msc3381.poll.start/"))) {
                return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(settle(sent));
}

TEST_F(ChatPageViewTest, TappingAnAnswerOfAPollVotesAndATapOnAnotherChangesTheVote) {
    homeserver.addUser(bob, QStringLiteral("pw"), QStringLiteral("Bob"));
    homeserver.createRoom(sync.ownUserId(), {bob}, QStringLiteral("Dev team"), roomId);
    const PollStartContent start{
        PollKind::disclosed, 1, QStringLiteral("Lunch?"), {{"a", "Rice"}, {"b", "Soup"}}};
    const QString pollId =
        homeserver.appendEvent(roomId, bob, QStringLiteral("org.matrix.msc3381.poll.start"),
                               PollEventContent{QStringLiteral("Lunch?"), start}.toJson());
    homeserver.sendTextMessage(roomId, bob, QStringLiteral("vote please"));
    ASSERT_TRUE(settle([&] {
        const auto room = client->getRoomById(roomId);
        return room && room->lastEvent() &&
               room->lastEvent()->content.value("body") == "vote please";
    }));
    openView();
    const auto votes = [&] {
        QList<QJsonArray> sent;
        for (const RecordedRequest &request :
             requests(QStringLiteral("/send/org.matrix.msc3381.poll.response/"), "PUT")) {
            sent.append(request.json()
                            .value(QStringLiteral("org.matrix.msc3381.poll.response"))
                            .toObject()
                            .value(QStringLiteral("answers"))
                            .toArray());
        }
        return sent;
    };
    for (const auto &[answer, expected] :
         {std::pair(QStringLiteral("a"), QList<QJsonArray>{{"a"}}),
          std::pair(QStringLiteral("b"), QList<QJsonArray>{{"a"}, {"b"}})}) {
        SCOPED_TRACE(answer.toStdString());
        QQuickItem *row = nullptr;
        ASSERT_TRUE(settle([&] {
            row = findShown(QStringLiteral("poll_answer_") + answer);
            return row && row->isEnabled() && row->width() > 0;
        })) << "the poll's row "
            << controller->model().rowOfEvent(pollId);
        click(row, Qt::LeftButton);
        ASSERT_TRUE(settle([&] { return votes() == expected; }));
        // The vote comes back with the next sync and the row shows it chosen.
        ASSERT_TRUE(settle([&] {
            const PollTileState poll = controller->messageDisplay()->pollTile(pollId);
            return !poll.answers.isEmpty() &&
                   poll.answers[answer == QLatin1String("a") ? 0 : 1].chosen;
        })) << heldPollResponses(pollId);
        // The vote ran under the loading dialog.
        ASSERT_TRUE(settle([&] { return loadingDialogActionsEnded(); }));
    }
    // The voter shows by her picture, and the question is drawn as a message text is.
    EXPECT_TRUE(settle([&] { return findShown(QStringLiteral("poll_voter")) != nullptr; }))
        << "the tile follows the votes";
    EXPECT_TRUE(settle([&] { return findShown(QStringLiteral("poll_question_rich")) != nullptr; }));
}

// The app's dialogs go with it: whoever waits on one when the app goes goes on, whether its
// work still runs (under the dialog, or before the dialog came up), failed and shows why, or
// it waits on a question.
TEST_F(ChatPageViewTest, DialogsStillUpWhenTheAppGoesEndTheirWaits) {
    struct Case {
        const char *name;
        // The work fails once it is under its dialog.
        bool fails;
        // The app goes before the dialog is up.
        bool beforeDialog;
        bool question;
    };
    seedRoom();
    for (const Case &c :
         {Case{"running", false, false, false}, Case{"failed", true, false, false},
          Case{"before its dialog", false, true, false}, Case{"question", false, false, true}}) {
        SCOPED_TRACE(c.name);
        openView();
        // The work waits on this until the test lets it go on. Both flags outlive a wait that
        // never ends.
        auto release = std::make_shared<zv::detail::CompletionSignal>();
        auto workEnded = std::make_shared<bool>(false);
        auto waitEnded = std::make_shared<bool>(false);
        std::function<QCoro::Task<bool>()> work = [release, workEnded,
                                                   fails = c.fails]() -> QCoro::Task<bool> {
            co_await qCoro(release.get(), &zv::detail::CompletionSignal::completed);
            *workEnded = true;
            if (fails) {
                throw UserTextException(QStringLiteral("It went wrong"));
            }
            co_return true;
        };
        if (c.question) {
            AlertDialog::Options options;
            options.title = QStringLiteral("Sure?");
            runDetached([](DialogHost &host, AlertDialog::Options options,
                           std::shared_ptr<bool> ended) -> QCoro::Task<void> {
                const std::optional<OkCancelResult> answer =
                    co_await showOkCancelAlertDialog(host, std::move(options));
                EXPECT_FALSE(answer.has_value()) << "taken away, not answered";
                *ended = true;
            }(app->dialogs(), options, waitEnded));
            *workEnded = true;
        } else {
            runDetached([](DialogHost &host, Clock &clock, std::function<QCoro::Task<bool>()> work,
                           std::shared_ptr<bool> ended) -> QCoro::Task<void> {
                co_await runWithLoadingDialog<bool>(host, clock, std::move(work));
                *ended = true;
            }(app->dialogs(), *clock, work, waitEnded));
        }
        if (!c.beforeDialog) {
            ASSERT_TRUE(settle([&] {
                if (clock->sleepers() > 0) {
                    clock->advance(std::chrono::milliseconds(100));
                }
                return app->modalRoutes().count() == 1;
            }));
        }
        if (c.fails) {
            emit release->completed();
            ASSERT_TRUE(settle([&] { return *workEnded; }));
            ASSERT_TRUE(settle([&] {
                QQuickItem *close = findShown(QStringLiteral("app_loading_dialog_close_button"));
                return close && close->isVisible();
            })) << "the dialog shows why";
        }
        closeView();
        if (c.beforeDialog) {
            // Its wait for the dialog is over only after the app has gone.
            ASSERT_TRUE(settle([&] {
                if (clock->sleepers() > 0) {
                    clock->advance(std::chrono::milliseconds(100));
                }
                return clock->sleepers() == 0;
            }));
        }
        if (!*workEnded) {
            emit release->completed();
        }
        EXPECT_TRUE(settle([&] { return *waitEnded && *workEnded; }));
    }
}

TEST_F(ChatPageViewTest, TheMousePassingOverTheEmojiButtonOnlyArmsItsOpenTimer) {
    seedRoom();
    openView();
    auto *button = pageItem->findChild<QQuickItem *>(QStringLiteral("composer_emoji_button"));
    ASSERT_TRUE(button);
    QObject *emojiState = controller->emojiButtonState();
    ASSERT_TRUE(emojiState->property("hoverMode").toBool()) << "the wide layout hovers";
    moveMouse(list, QPointF(10, 10));
    moveMouse(button);
    ASSERT_TRUE(settle([&] { return emojiState->property("openPending").toBool(); }));
    EXPECT_FALSE(controller->emojiPanelShown());
    moveMouse(list, QPointF(10, 10));
    ASSERT_TRUE(settle([&] { return !emojiState->property("openPending").toBool(); }));
    EXPECT_FALSE(controller->emojiPanelShown());
    EXPECT_FALSE(emojiState->property("closePending").toBool());
}

TEST_F(ChatPageViewTest, AMessageArrivingWhileScrolledUpDoesNotRiseIn) {
    ASSERT_NO_FATAL_FAILURE(seedTallRoom(roomId, 12));
    openView();
    QObject *rows = controller->timelineModel();
    EXPECT_TRUE(rows->property("nearNewestEnd").toBool());
    QMetaObject::invokeMethod(list, "positionViewAtEnd");
    ASSERT_TRUE(settle([&] { return !list->property("nearNewestEnd").toBool(); }));
    EXPECT_FALSE(rows->property("nearNewestEnd").toBool()) << "the view tells the rows";

    homeserver.sendTextMessage(roomId, bob, QStringLiteral("fresh"));
    ASSERT_TRUE(settle([&] {
        const QList<TimelineModel::Row> &shown = controller->model().rows();
        return !shown.isEmpty() && shown.first().body == QStringLiteral("fresh");
    }));
    settleBriefly();
    EXPECT_EQ(list->property("entryAnimationsPlayed").toInt(), 0);
}

// Every item under `from` (popups included when from is the window's) with that object name,
// in drawing order.
void collectShown(QQuickItem *from, const QString &name, QList<QQuickItem *> &found) {
    if (from->objectName() == name) {
        found.append(from);
    }
    for (QQuickItem *child : from->childItems()) {
        collectShown(child, name, found);
    }
}

// Each picture of an album has gestures of its own: the menu, the selection and the double
// tap on one picture act on that picture's event, while the rest of the bubble acts on the row.
TEST_F(ChatPageViewTest, EachPictureOfAnAlbumAnswersForItsOwnEvent) {
    ASSERT_NO_FATAL_FAILURE(seedRoom());
    QStringList ids;
    for (int index = 0; index < 3; ++index) {
        ids.append(homeserver.appendEvent(
            roomId, bob, QStringLiteral("m.room.message"),
            QJsonObject{{QStringLiteral("msgtype"), QStringLiteral("m.image")},
                        {QStringLiteral("body"), QStringLiteral("image%1.png").arg(index)},
                        {QStringLiteral("com.zavivari.album"),
                         QJsonObject{{QStringLiteral("id"), QStringLiteral("album1")},
                                     {QStringLiteral("index"), index},
                                     {QStringLiteral("count"), 3}}}}));
    }
    ASSERT_TRUE(settle([&] {
        const auto room = client->getRoomById(roomId);
        return room && room->lastEvent() && room->lastEvent()->eventId == ids.last();
    }));
    ASSERT_NO_FATAL_FAILURE(openView());
    ASSERT_EQ(controller->model().rows().first().kind, QStringLiteral("album"));

    QQuickItem *row = eventItem(0);
    ASSERT_TRUE(row);
    // Every change of the row (a selection, say) draws its pictures anew.
    QList<QQuickItem *> pictures;
    const auto findPictures = [&] {
        pictures.clear();
        collectShown(row, QStringLiteral("chat_album_event"), pictures);
        return pictures.size() == 3;
    };
    ASSERT_TRUE(settle(findPictures));
    const auto pictureOf = [&](const QString &eventId) -> QQuickItem * {
        for (QQuickItem *picture : pictures) {
            if (picture->property("eventId").toString() == eventId) {
                return picture;
            }
        }
        return nullptr;
    };
    QQuickItem *second = pictureOf(ids[1]);
    ASSERT_TRUE(second);
    ASSERT_TRUE(pictureOf(ids[0]) && pictureOf(ids[2]));
    EXPECT_TRUE(second->property("flags").value<TimelineItemFlags>().sent)
        << "the picture's own event is sent";
    const QString rowEventId = row->property("eventId").toString();
    ASSERT_EQ(rowEventId, ids[2]) << "the row's own event is its newest picture";

    // Opens the menu of `target` with a secondary click at `at` in `on`, and picks "Select".
    const auto selectThroughMenu = [&](QQuickItem *on, QPointF at, QQuickItem *target) {
        click(on, Qt::RightButton, at);
        ASSERT_TRUE(settle([&] { return target->property("menuOpen").toBool(); }));
        QList<QQuickItem *> selects;
        collectShown(pageItem->window()->contentItem(), QStringLiteral("message_action_select"),
                     selects);
        ASSERT_EQ(selects.size(), 1) << "one menu opens for one click";
        click(selects.first(), Qt::LeftButton);
        ASSERT_TRUE(settle([&] { return controller->selection().count() == 1; }));
    };

    // On the second picture: its own menu, none for the row.
    ASSERT_NO_FATAL_FAILURE(
        selectThroughMenu(second, QPointF(second->width() / 2, second->height() / 2), second));
    EXPECT_FALSE(row->property("menuOpen").toBool());
    EXPECT_EQ(controller->selection().eventIds(), QList<QString>{ids[1]});
    controller->selection().clear();
    ASSERT_TRUE(settle([&] { return controller->selection().count() == 0; }));

    // Below the pictures, on the bubble: the row's menu, for the row's event.
    ASSERT_TRUE(findPictures());
    qreal gridBottom = 0;
    qreal gridLeft = row->width();
    for (QQuickItem *picture : pictures) {
        const QRectF box =
            picture->mapRectToItem(row, QRectF(0, 0, picture->width(), picture->height()));
        gridBottom = std::max(gridBottom, box.bottom());
        gridLeft = std::min(gridLeft, box.left());
    }
    ASSERT_NO_FATAL_FAILURE(selectThroughMenu(row, QPointF(gridLeft + 12, gridBottom + 8), row));
    EXPECT_EQ(controller->selection().eventIds(), QList<QString>{rowEventId});

    // In selection mode a click on a picture selects that picture.
    ASSERT_TRUE(settle([&] { return row->property("selecting").toBool(); }));
    ASSERT_TRUE(findPictures());
    QQuickItem *firstPicture = pictureOf(ids[0]);
    ASSERT_TRUE(firstPicture);
    click(firstPicture, Qt::LeftButton);
    ASSERT_TRUE(settle([&] { return controller->selection().count() == 2; }));
    EXPECT_TRUE(controller->selection().eventIds().contains(ids[0]));
    controller->selection().clear();

    // A double tap on the second picture reacts to that picture.
    ASSERT_TRUE(settle([&] { return !row->property("selecting").toBool(); }));
    ASSERT_TRUE(findPictures());
    second = pictureOf(ids[1]);
    ASSERT_TRUE(second);
    doubleClick(second);
    ASSERT_TRUE(
        settle([&] { return !requests(QStringLiteral("/send/m.reaction/"), "PUT").isEmpty(); }));
    const QList<RecordedRequest> reactions = requests(QStringLiteral("/send/m.reaction/"), "PUT");
    ASSERT_EQ(reactions.size(), 1);
    EXPECT_EQ(
        reactions.first().json().value("m.relates_to").toObject().value("event_id").toString(),
        ids[1]);
}

// The "latest messages" button shows only while the list is scrolled off its newest end, so
// at the bottom it covers neither the newest message's time nor its ticks.
TEST_F(ChatPageViewTest, TheLatestButtonShowsOnlyAwayFromTheNewestMessage) {
    struct Case {
        const char *name;
        int lines;
    };
    const Case cases[] = {{"a short chat", 1}, {"a chat taller than the window", 12}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString room = QStringLiteral("!latest%1:localhost").arg(c.lines);
        ASSERT_NO_FATAL_FAILURE(seedTallRoom(room, c.lines));
        ASSERT_NO_FATAL_FAILURE(openView(room));
        auto *latest = pageItem->findChild<QQuickItem *>(QStringLiteral("chat_scroll_to_latest"));
        ASSERT_TRUE(list && latest);
        settleBriefly();
        EXPECT_FALSE(latest->isVisible()) << "at the newest message";
        EXPECT_FALSE(controller->showLatest());
        if (c.lines > 1) {
            QMetaObject::invokeMethod(list, "positionViewAtEnd");
            EXPECT_TRUE(settle([&] { return latest->isVisible(); })) << "scrolled up";
            QMetaObject::invokeMethod(latest, "clicked");
            EXPECT_TRUE(settle([&] { return !latest->isVisible(); }))
                << "back at the newest; pixels left below: "
                << list->property("distanceFromNewestEnd").toDouble();
            EXPECT_LT(list->property("distanceFromNewestEnd").toDouble(), 1)
                << "the newest message clears the composer";
        }
        closeView();
        messages.clear();
    }
}

// At the newest message, what arrives next (from the partner or sent here) comes into view
// above the composer, and the latest button stays down.
TEST_F(ChatPageViewTest, ANewMessageAtTheNewestEndComesIntoView) {
    ASSERT_NO_FATAL_FAILURE(seedTallRoom(roomId, 12));
    ASSERT_NO_FATAL_FAILURE(openView());
    auto *latest = pageItem->findChild<QQuickItem *>(QStringLiteral("chat_scroll_to_latest"));
    ASSERT_TRUE(list && latest);
    ASSERT_TRUE(settle([&] { return list->property("nearNewestEnd").toBool(); }));

    struct Step {
        const char *name;
        std::function<void()> arrive;
        QString body;
    };
    const Step steps[] = {
        {"from the partner",
         [&] { homeserver.sendTextMessage(roomId, bob, QStringLiteral("partner's news")); },
         QStringLiteral("partner's news")},
        {"sent here",
         [&] {
             controller->composer().edited(QStringLiteral("my answer"), 9);
             controller->send();
         },
         QStringLiteral("my answer")},
        {"a reply sent here, with its quote",
         [&] {
             controller->replyAction(client->getRoomById(roomId)->lastEvent()->eventId);
             controller->composer().edited(QStringLiteral("quoting you"), 11);
             controller->send();
         },
         QStringLiteral("quoting you")},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        const int before = list->property("count").toInt();
        step.arrive();
        ASSERT_TRUE(settle([&] { return list->property("count").toInt() > before; }));
        EXPECT_TRUE(settle([&] { return list->property("distanceFromNewestEnd").toDouble() < 1; }))
            << "pixels of the newest message under the composer: "
            << list->property("distanceFromNewestEnd").toDouble();
        EXPECT_FALSE(latest->isVisible());
    }

    // The partner reads the newest message: the readers' row grows under it and the list
    // follows, so the row does not sink under the composer.
    // Read once the server's copy of the reply is the room's last event: until then the last
    // event is the message before it, and a receipt for that one has no readers' row.
    const QString replyBody = std::end(steps)[-1].body;
    ASSERT_TRUE(settle([&] {
        const std::optional<Event> &last = client->getRoomById(roomId)->lastEvent();
        return last && last->status == EventStatus::synced &&
               last->content.value(QStringLiteral("body")).toString().endsWith(replyBody);
    }));
    const QString newest = client->getRoomById(roomId)->lastEvent()->eventId;
    // ...and the list shows that copy at its newest end, above the composer.
    ASSERT_TRUE(settle([&] {
        const QList<TimelineModel::Row> &rows = controller->model().rows();
        return !rows.isEmpty() && rows.first().eventId == newest &&
               list->property("distanceFromNewestEnd").toDouble() < 1;
    }));
    homeserver.pushSync(
        QJsonObject{
            {"rooms",
             QJsonObject{
                 {"join",
                  QJsonObject{
                      {roomId,
                       QJsonObject{
                           {"ephemeral",
                            QJsonObject{
                                {"events",
                                 QJsonArray{QJsonObject{
                                     {"type", "m.receipt"},
                                     {"content",
                                      QJsonObject{
                                          {newest,
                                           QJsonObject{
                                               {"m.read",
                                                QJsonObject{
                                                    {bob,
                                                     QJsonObject{
                                                         {"ts",
                                                          QDateTime::
                                                              currentMSecsSinceEpoch()}}}}}}}}}}}}}}}}}}}}},
        sync.ownUserId());
    ASSERT_TRUE(settle([&] {
        return !controller->timelineModel()->property("seenByAvatars").toList().isEmpty();
    }));
    ASSERT_TRUE(settle([&] {
        QQuickItem *row = pageItem->findChild<QQuickItem *>(QStringLiteral("seen_by_row"));
        return row && row->isVisible() && row->height() > 0;
    }));
    EXPECT_TRUE(settle([&] { return list->property("distanceFromNewestEnd").toDouble() < 1; }))
        << "pixels of the readers' row under the composer: "
        << list->property("distanceFromNewestEnd").toDouble();
}

// Where only admins may write, the page says so where the composer would be.
TEST_F(ChatPageViewTest, TheReasonTheUserMayNotWriteStandsInTheComposersPlace) {
    homeserver.addUser(bob, QStringLiteral("pw"), QStringLiteral("Bob"));
    homeserver.setPrivateChatPowerLevels(true);
    homeserver.createRoom(bob, {sync.ownUserId()}, QStringLiteral("News"), roomId);
    QJsonObject levels = homeserver.stateEvent(roomId, QStringLiteral("m.room.power_levels"))
                             ->value(QStringLiteral("content"))
                             .toObject();
    levels.insert(QStringLiteral("events_default"), 50);
    homeserver.appendEvent(roomId, bob, QStringLiteral("m.room.power_levels"), levels, QString());
    homeserver.sendTextMessage(roomId, bob, QStringLiteral("announcement"));
    ASSERT_TRUE(settle([&] {
        const auto room = client->getRoomById(roomId);
        return room && room->lastEvent() &&
               room->lastEvent()->content.value("body") == "announcement";
    }));
    ASSERT_NO_FATAL_FAILURE(openView());
    auto *field = pageItem->findChild<QQuickItem *>(QStringLiteral("composer_field"));
    auto *refusal = pageItem->findChild<QQuickItem *>(QStringLiteral("chat_write_refusal"));
    ASSERT_TRUE(field && refusal);
    EXPECT_FALSE(field->isVisible());
    EXPECT_TRUE(refusal->isVisible());
    EXPECT_EQ(refusal->property("text").toString(), qtTrId("chatOnlyAdminsCanPost"));

    // Made a member who may write, the composer comes back.
    levels.insert(QStringLiteral("users"), QJsonObject{{bob, 100}, {sync.ownUserId(), 50}});
    homeserver.appendEvent(roomId, bob, QStringLiteral("m.room.power_levels"), levels, QString());
    EXPECT_TRUE(settle([&] { return field->isVisible() && !refusal->isVisible(); }));
}

// A message the server refused shows its failure; tapping it offers "Try to send again",
// which sends it once more under its transaction id.
TEST_F(ChatPageViewTest, TappingAFailedMessageSendsItAgain) {
    ASSERT_NO_FATAL_FAILURE(seedRoom());
    const QString sendPath =
        QStringLiteral("/_matrix/client/v3/rooms/{roomId}/send/{eventType}/{txnId}");
    homeserver.server().enqueue(
        "PUT", sendPath,
        ScriptedResponse::matrixError(403, QStringLiteral("M_FORBIDDEN"), QStringLiteral("No")));
    ASSERT_NO_FATAL_FAILURE(openView());
    controller->composer().setValue(QStringLiteral("second try"));
    await(controller->sendNow());
    QQuickItem *failed = nullptr;
    ASSERT_TRUE(settle([&] {
        QQuickItem *item = rowItem(0);
        failed = item ? findShown(item, QStringLiteral("failed_message_status")) : nullptr;
        return failed && failed->isVisible();
    }));
    click(failed, Qt::LeftButton);
    QQuickItem *again = nullptr;
    ASSERT_TRUE(settle([&] { return (again = laidOutResendChoice()) != nullptr; }))
        << "the sheet opens";
    click(again, Qt::LeftButton);
    ASSERT_TRUE(settle([&] {
        return requests(QStringLiteral("/send/m.room.message/"), "PUT").size() == 2;
    })) << "sent again";
    const QList<RecordedRequest> sends = requests(QStringLiteral("/send/m.room.message/"), "PUT");
    EXPECT_EQ(sends[0].decodedPath, sends[1].decodedPath) << "under the same transaction";
    EXPECT_TRUE(settle([&] {
        const QList<TimelineModel::Row> &rows = controller->model().rows();
        return !rows.isEmpty() && rows.first().body == QStringLiteral("second try") &&
               rows.first().status == QStringLiteral("synced");
    }));
}

// Every kind of event the sending queue holds, refused once by the server, is shown failed on
// the message it belongs to and goes out again, once and unchanged, under its first
// transaction: from the failed message's sheet or its menu, in the same run or after a
// restart that brings the failed event back from the store. One test per kind, so that no
// run piles up the rows and restarts of all of them.
class ChatPageResendTest : public ChatPageViewTest {
protected:
    void resendEachWay(const std::string &kind);
};

void ChatPageResendTest::resendEachWay(const std::string &kind) {
    ASSERT_NO_FATAL_FAILURE(seedRoom());
    const QString own = sync.ownUserId();
    const QString picture = homeserver.appendEvent(
        roomId, own, QStringLiteral("m.room.message"),
        QJsonObject{{QStringLiteral("msgtype"), QStringLiteral("m.image")},
                    {QStringLiteral("body"), QStringLiteral("pic.png")},
                    {QStringLiteral("filename"), QStringLiteral("pic.png")},
                    {QStringLiteral("url"), QStringLiteral("mxc://localhost/pic")},
                    {QStringLiteral("info"),
                     QJsonObject{{QStringLiteral("mimetype"), QStringLiteral("image/png")},
                                 {QStringLiteral("w"), 40},
                                 {QStringLiteral("h"), 30},
                                 {QStringLiteral("size"), 100}}}},
        std::nullopt);
    ASSERT_TRUE(settle([&] {
        const auto room = client->getRoomById(roomId);
        return room && room->lastEvent() && room->lastEvent()->eventId == picture;
    }));
    QStringList bobsMessages;
    for (const QJsonObject &event : homeserver.roomEvents(roomId)) {
        if (event.value(QStringLiteral("sender")).toString() == bob &&
            event.value(QStringLiteral("type")).toString() == QStringLiteral("m.room.message")) {
            bobsMessages.append(event.value(QStringLiteral("event_id")).toString());
        }
    }
    ASSERT_EQ(bobsMessages.size(), 5);
    QByteArray png;
    {
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
    }
    for (const char *path : {"/_matrix/client/v1/media/thumbnail/{server}/{mediaId}",
                             "/_matrix/client/v1/media/download/{server}/{mediaId}"}) {
        homeserver.server().route("GET", QString::fromLatin1(path), [png](const RecordedRequest &) {
            return ScriptedResponse::raw(png, "image/png");
        });
    }
    ASSERT_NO_FATAL_FAILURE(openView());

    const auto numbered = [](const char *text, int n) -> QString {
        return QString::fromUtf8(text) + u' ' + QString::number(n);
    };
    // Sends an own text that reaches the server; gives its event id.
    const auto sendDelivered = [&](const QString &text) {
        controller->composer().setValue(text);
        await(controller->sendNow());
        QString id;
        settle([&] {
            for (const QJsonObject &event : homeserver.roomEvents(roomId)) {
                if (event.value(QStringLiteral("content")).toObject().value("body") == text) {
                    id = event.value(QStringLiteral("event_id")).toString();
                }
            }
            return !id.isEmpty() && controller->model().rowOfEvent(id) >= 0;
        });
        return id;
    };
    const auto type = [&](const QString &text) {
        controller->composer().setValue(text);
        await(controller->sendNow());
    };
    // The own message the server refused.
    const auto newestEcho = [&] {
        QString id;
        settle([&] {
            const QList<TimelineModel::Row> &rows = controller->model().rows();
            for (const TimelineModel::Row &row : rows) {
                if (row.isOwn && row.status == QStringLiteral("error")) {
                    id = row.eventId;
                    return true;
                }
            }
            return false;
        });
        return id;
    };

    QStringList editTargets;
    for (int n = 0; n < 4; ++n) {
        editTargets.append(sendDelivered(numbered("before the edit", n)));
        ASSERT_FALSE(editTargets.last().isEmpty());
    }

    struct Case {
        const char *name;
        QString eventType;
        // Sends what the server refuses, different in each of the four rounds; gives the id
        // of the message that shows it.
        std::function<QString(int)> send;
    };
    const std::vector<Case> cases{
        {"text", QStringLiteral("m.room.message"),
         [&](int n) {
             type(numbered("plain words", n));
             return newestEcho();
         }},
        {"markdown", QStringLiteral("m.room.message"),
         [&](int n) {
             type(numbered("**bold** words", n));
             return newestEcho();
         }},
        {"emote", QStringLiteral("m.room.message"),
         [&](int n) {
             type(numbered("/me waves", n));
             return newestEcho();
         }},
        {"plain command", QStringLiteral("m.room.message"),
         [&](int n) {
             type(numbered("/plain *as typed*", n));
             return newestEcho();
         }},
        {"mention", QStringLiteral("m.room.message"),
         [&](int n) {
             controller->composer().setValue(numbered("hi", n) + u' ');
             await(controller->insertMentionOf(bob));
             await(controller->sendNow());
             return newestEcho();
         }},
        {"reply", QStringLiteral("m.room.message"),
         [&](int n) {
             controller->replyAction(bobsMessages[4]);
             type(numbered("an answer", n));
             return newestEcho();
         }},
        {"edit", QStringLiteral("m.room.message"),
         [&](int n) {
             controller->startEdit(editTargets[n]);
             type(numbered("after the edit", n));
             return editTargets[n];
         }},
        {"caption edit", QStringLiteral("m.room.message"),
         [&](int n) {
             controller->startEdit(picture);
             type(numbered("a caption", n));
             return picture;
         }},
        {"reaction", QStringLiteral("m.reaction"),
         [&](int n) {
             controller->messageDisplay()->toggleReaction(bobsMessages[n],
                                                          QStringLiteral("\U0001F44D"));
             return bobsMessages[n];
         }},
    };
    const QString sendPath =
        QStringLiteral("/_matrix/client/v3/rooms/{roomId}/send/{eventType}/{txnId}");
    int round = 0;
    for (const Case &c : cases) {
        if (kind != c.name) {
            continue;
        }
        for (const bool restart : {false, true}) {
            for (const bool fromSheet : {true, false}) {
                SCOPED_TRACE(std::string(c.name) + (restart ? ", after a restart" : "") +
                             (fromSheet ? ", from the sheet" : ", from the menu"));
                const int caseRound = round % 4;
                ++round;
                // Time passes between two sends, so a client started again makes new
                // transaction ids.
                clock->advance(std::chrono::seconds(1));
                const QString pathPart = QStringLiteral("/send/") + c.eventType + u'/';
                const qsizetype before = requests(pathPart, "PUT").size();
                homeserver.server().enqueue(
                    "PUT", sendPath,
                    ScriptedResponse::matrixError(500, QStringLiteral("M_UNKNOWN"),
                                                  QStringLiteral("Try later")));
                const QString shownId = c.send(caseRound);
                ASSERT_FALSE(shownId.isEmpty());
                ASSERT_TRUE(settle([&] { return requests(pathPart, "PUT").size() == before + 1; }));
                const RecordedRequest refused = requests(pathPart, "PUT").last();
                const auto failedBadge = [&]() -> QQuickItem * {
                    const int row = controller->model().rowOfEvent(shownId);
                    QQuickItem *item = row >= 0 ? rowItem(row) : nullptr;
                    if (row < 0) {
                        // Older than the page loaded after a restart: scrolled up to.
                        controller->requestHistory();
                    } else if (!item) {
                        // Scrolled into sight, as the user would.
                        QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, row),
                                                  Q_ARG(int, 1));
                    }
                    QQuickItem *badge =
                        item ? findShown(item, QStringLiteral("failed_message_status")) : nullptr;
                    return badge && badge->isVisible() ? badge : nullptr;
                };
                if (restart) {
                    closeView();
                    messages.clear();
                    ASSERT_NO_FATAL_FAILURE(restartClient());
                    ASSERT_NO_FATAL_FAILURE(openView(roomId, false));
                }
                ASSERT_TRUE(settle([&] { return failedBadge() != nullptr; }))
                    << "the message shows its failure: " << shownId.toStdString() << " row "
                    << controller->model().rowOfEvent(shownId);
                if (fromSheet) {
                    // In sight, as the user sees it before tapping.
                    QMetaObject::invokeMethod(list, "positionViewAtIndex",
                                              Q_ARG(int, controller->model().rowOfEvent(shownId)),
                                              Q_ARG(int, 1));
                    ASSERT_TRUE(settle([&] { return failedBadge() != nullptr; }));
                    click(failedBadge(), Qt::LeftButton);
                    QQuickItem *again = nullptr;
                    ASSERT_TRUE(settle([&] { return (again = laidOutResendChoice()) != nullptr; }))
                        << "the sheet opens";
                    click(again, Qt::LeftButton);
                } else {
                    ASSERT_TRUE(controller->itemFlags(shownId).menuRetry)
                        << "the menu offers to send again";
                    controller->onMessageAction(shownId, MessageAction::retry);
                }
                ASSERT_TRUE(settle([&] { return requests(pathPart, "PUT").size() == before + 2; }))
                    << "sent again";
                const RecordedRequest again = requests(pathPart, "PUT").last();
                EXPECT_EQ(again.decodedPath, refused.decodedPath) << "under the same transaction";
                EXPECT_EQ(again.json(), refused.json()) << "unchanged";
                EXPECT_TRUE(settle([&] { return failedBadge() == nullptr; }))
                    << "the failure is gone";
                const QList<QJsonObject> stored = homeserver.roomEvents(roomId);
                EXPECT_EQ(std::count_if(stored.begin(), stored.end(),
                                        [&](const QJsonObject &event) {
                                            return event.value(QStringLiteral("content")) ==
                                                   refused.json();
                                        }),
                          1)
                    << "arrived once";
                settleBriefly();
                EXPECT_EQ(requests(pathPart, "PUT").size(), before + 2) << "nothing more";
            }
        }
    }
    EXPECT_EQ(round, 4) << "no such kind: " << kind;
}

TEST_F(ChatPageResendTest, AFailedTextGoesOutAgainOnce) {
    resendEachWay("text");
}
TEST_F(ChatPageResendTest, AFailedMarkdownTextGoesOutAgainOnce) {
    resendEachWay("markdown");
}
TEST_F(ChatPageResendTest, AFailedEmoteGoesOutAgainOnce) {
    resendEachWay("emote");
}
TEST_F(ChatPageResendTest, AFailedPlainCommandGoesOutAgainOnce) {
    resendEachWay("plain command");
}
TEST_F(ChatPageResendTest, AFailedMentionGoesOutAgainOnce) {
    resendEachWay("mention");
}
TEST_F(ChatPageResendTest, AFailedReplyGoesOutAgainOnce) {
    resendEachWay("reply");
}
TEST_F(ChatPageResendTest, AFailedEditGoesOutAgainOnce) {
    resendEachWay("edit");
}
TEST_F(ChatPageResendTest, AFailedCaptionEditGoesOutAgainOnce) {
    resendEachWay("caption edit");
}
TEST_F(ChatPageResendTest, AFailedReactionGoesOutAgainOnce) {
    resendEachWay("reaction");
}

// Whether some item in the window shows the text.
bool showsText(QQuickItem *from, const QString &text) {
    if (from->isVisible() && from->property("text").toString() == text) {
        return true;
    }
    const QList<QQuickItem *> children = from->childItems();
    return std::any_of(children.begin(), children.end(),
                       [&](QQuickItem *child) { return showsText(child, text); });
}

// "New chat": the chat list offers it, and its route shows the new chat page, never the
// route's own word.
TEST_F(ChatPageViewTest, TheNewChatRouteShowsItsPage) {
    ASSERT_NO_FATAL_FAILURE(seedRoom());
    ASSERT_NO_FATAL_FAILURE(openView());
    EXPECT_TRUE(app->router()->hasView(QStringLiteral("/rooms/newprivatechat")));
    EXPECT_TRUE(app->router()->hasView(QStringLiteral("/rooms/") + roomId));
    QQuickItem *window = pageItem->window()->contentItem();
    QObject *entry =
        host->rootObject()->findChild<QObject *>(QStringLiteral("new_private_chat_entry"));
    ASSERT_TRUE(entry);
    QObject *button = host->rootObject()->findChild<QObject *>(QStringLiteral("start_chat_button"));
    if (!button) {
        button = host->rootObject()->findChild<QObject *>(QStringLiteral("start_chat_fab"));
    }
    ASSERT_TRUE(button);
    EXPECT_TRUE(button->property("newChatShown").toBool());

    app->router()->go(QStringLiteral("/rooms/newprivatechat"));
    ASSERT_TRUE(settle([&] { return app->router()->page() == QStringLiteral("newPrivateChat"); }));
    ASSERT_TRUE(settle([&] {
        return host->rootObject()->findChild<QObject *>(QStringLiteral("new_chat_page")) != nullptr;
    }));
    settleBriefly();
    EXPECT_FALSE(showsText(window, QStringLiteral("newPrivateChat")));
}

// The server goes away (a proxy in front of a stopped homeserver) while the user writes: the
// message fails once its send gives up, also across a restart; when the server is back and the
// sync resumes, it still shows its failure, once, until it is sent again from its sheet, and
// then the server holds it once.
TEST_F(ChatPageViewTest, AMessageThatFailedWhileTheServerWasAwayIsOfferedAgainOnceItIsBack) {
    ASSERT_NO_FATAL_FAILURE(seedRoom());
    ASSERT_NO_FATAL_FAILURE(openView());
    enum class Restart { none, afterTheFailure, whileSending };
    struct Case {
        const char *name;
        FakeHomeserver::Away away;
        Restart restart;
    };
    const std::vector<Case> cases{
        {"502", FakeHomeserver::Away::badGateway, Restart::none},
        {"refused connections", FakeHomeserver::Away::connectionRefused, Restart::none},
        {"503, restarted after the failure", FakeHomeserver::Away::serviceUnavailable,
         Restart::afterTheFailure},
        {"refused connections, restarted while sending", FakeHomeserver::Away::connectionRefused,
         Restart::whileSending},
    };
    const auto restartWhileAway = [&] {
        closeView();
        messages.clear();
        await(client->dispose());
        client.reset();
        makeClient(openDatabase());
        await(client->init());
        openView(roomId, false);
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString text = QStringLiteral("written while the server was away %1").arg(++n);
        const auto rowsOfText = [&] {
            QList<TimelineModel::Row> found;
            for (const TimelineModel::Row &row : controller->model().rows()) {
                if (row.isOwn && row.body == text) {
                    found.append(row);
                }
            }
            return found;
        };
        const auto heldByServer = [&] {
            const QList<QJsonObject> stored = homeserver.roomEvents(roomId);
            return std::count_if(stored.begin(), stored.end(), [&](const QJsonObject &event) {
                return event.value(QStringLiteral("content")).toObject().value("body") == text;
            });
        };
        const auto failedBadge = [&]() -> QQuickItem * {
            const QList<TimelineModel::Row> shown = rowsOfText();
            const int row =
                shown.size() == 1 ? controller->model().rowOfEvent(shown[0].eventId) : -1;
            QQuickItem *item = row >= 0 ? rowItem(row) : nullptr;
            if (row >= 0 && !item) {
                QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, row),
                                          Q_ARG(int, 1));
            }
            QQuickItem *badge =
                item ? findShown(item, QStringLiteral("failed_message_status")) : nullptr;
            return badge && badge->isVisible() ? badge : nullptr;
        };
        const qsizetype sendsBefore = requests(QStringLiteral("/send/"), "PUT").size();

        homeserver.setAway(c.away);
        controller->composer().setValue(text);
        await(controller->sendNow());
        ASSERT_TRUE(settle([&] {
            return requests(QStringLiteral("/send/"), "PUT").size() > sendsBefore;
        })) << "the send tries the server";
        if (c.restart == Restart::whileSending) {
            ASSERT_EQ(rowsOfText().size(), 1);
            EXPECT_EQ(rowsOfText()[0].status, QStringLiteral("sending"));
            ASSERT_NO_FATAL_FAILURE(restartWhileAway());
            // The send of the closed client is gone; its echo is older than the timeout now.
            clock->advance(client->sendTimeout() + std::chrono::seconds(1));
        }
        // Giving up takes the send's whole retry schedule, slow on a loaded machine.
        ASSERT_TRUE(eventually(
            [&] {
                const QList<TimelineModel::Row> shown = rowsOfText();
                return shown.size() == 1 && shown[0].status == QStringLiteral("error");
            },
            90000))
            << "the message is marked failed when its send gives up";
        if (c.restart == Restart::afterTheFailure) {
            ASSERT_NO_FATAL_FAILURE(restartWhileAway());
        }
        ASSERT_TRUE(settle([&] { return failedBadge() != nullptr; })) << "shown failed";

        homeserver.setAway(FakeHomeserver::Away::none);
        ASSERT_TRUE(eventually([&] { return homeserver.heldSyncCount() >= 1; }))
            << "the sync resumes";
        const QString news =
            homeserver.sendTextMessage(roomId, bob, QStringLiteral("back again %1").arg(n));
        ASSERT_TRUE(eventually([&] { return controller->model().rowOfEvent(news) >= 0; }))
            << "what the server has now arrives";
        settleBriefly();
        ASSERT_EQ(rowsOfText().size(), 1) << "neither dropped nor doubled";
        EXPECT_EQ(rowsOfText()[0].status, QStringLiteral("error")) << "not stuck in sending";
        EXPECT_EQ(heldByServer(), 0);

        QMetaObject::invokeMethod(
            list, "positionViewAtIndex",
            Q_ARG(int, controller->model().rowOfEvent(rowsOfText()[0].eventId)), Q_ARG(int, 1));
        ASSERT_TRUE(settle([&] { return failedBadge() != nullptr; })) << "still shown failed";
        click(failedBadge(), Qt::LeftButton);
        QQuickItem *again = nullptr;
        ASSERT_TRUE(settle([&] { return (again = laidOutResendChoice()) != nullptr; }))
            << "tapping it opens its sheet";
        // The choice in the language the app shows.
        EXPECT_TRUE(showsText(again, QStringLiteral("Try to send again")) ||
                    showsText(again, QStringLiteral("ลองส่งอีกครั้ง")));
        click(again, Qt::LeftButton);
        ASSERT_TRUE(settle([&] { return heldByServer() == 1; })) << "sent again";
        EXPECT_TRUE(settle([&] {
            const QList<TimelineModel::Row> shown = rowsOfText();
            return shown.size() == 1 && shown[0].status != QStringLiteral("error") &&
                   shown[0].status != QStringLiteral("sending") && failedBadge() == nullptr;
        })) << "the failure is gone";
        settleBriefly();
        EXPECT_EQ(heldByServer(), 1) << "the server holds it once";
        EXPECT_EQ(rowsOfText().size(), 1);
    }
}

// The narrow layout leaves a chat by its back button, which counts the unread messages of the
// account's other chats; the wide one has the chat list beside it and no back button.
TEST_F(ChatPageViewTest, TheNarrowBackButtonCountsTheOtherChatsAndLeavesTheChat) {
    ASSERT_NO_FATAL_FAILURE(seedRoom());
    RoomSyncBuilder &other = sync.joined(QStringLiteral("!other:localhost"));
    other.member(sync.ownUserId(), QStringLiteral("join"), QStringLiteral("Alice"))
        .message(bob, QStringLiteral("elsewhere"))
        .unreadCounts(3);
    RoomSyncBuilder &left = sync.left(QStringLiteral("!left:localhost"));
    left.message(bob, QStringLiteral("gone")).unreadCounts(5);
    sync.applyTo(*client);
    ASSERT_NO_FATAL_FAILURE(openView());
    auto *back = pageItem->findChild<QQuickItem *>(QStringLiteral("chat_back_button"));
    auto *pill = pageItem->findChild<QQuickItem *>(QStringLiteral("chat_other_unread_count"));
    ASSERT_TRUE(back && pill);
    EXPECT_FALSE(back->isVisible()) << "the wide layout has the list beside the chat";

    pageItem->window()->resize(700, 800);
    ASSERT_TRUE(settle([&] { return back->isVisible(); }));
    EXPECT_TRUE(pill->isVisible());
    EXPECT_TRUE(showsText(pill, QStringLiteral("3"))) << "the left room does not count";
    // A sync that changes nothing of this chat still counts the others again.
    sync.clear();
    sync.joined(QStringLiteral("!other:localhost")).unreadCounts(4);
    sync.applyTo(*client);
    EXPECT_TRUE(settle([&] { return showsText(pill, QStringLiteral("4")); }));

    click(back, Qt::LeftButton);
    EXPECT_TRUE(settle([&] { return app->router()->location() == QStringLiteral("/rooms"); }));
}

// The title in the wide layout: the chat's avatar, its name and the line under it; a tap opens
// the details beside the chat in an extra-wide window. The composer's hint follows the layout.
TEST_F(ChatPageViewTest, TheTitleShowsTheChatAndTheComposerHintFollowsTheLayout) {
    ASSERT_NO_FATAL_FAILURE(seedRoom());
    ASSERT_NO_FATAL_FAILURE(openView());
    auto *avatar = pageItem->findChild<QQuickItem *>(QStringLiteral("chat_title_avatar"));
    auto *subtitle = pageItem->findChild<QQuickItem *>(QStringLiteral("chat_header_subtitle"));
    auto *title = pageItem->findChild<QQuickItem *>(QStringLiteral("chat_title"));
    auto *field = pageItem->findChild<QQuickItem *>(QStringLiteral("composer_field"));
    ASSERT_TRUE(avatar && subtitle && title && field);
    EXPECT_TRUE(avatar->isVisible());
    // As many members as the server's summary of the room counts.
    const RoomSummary &summary = client->getRoomById(roomId)->summary();
    const int members =
        summary.joinedMemberCount.value_or(0) + summary.invitedMemberCount.value_or(0);
    ASSERT_GT(members, 0);
    EXPECT_TRUE(settle([&] {
        return subtitle->isVisible() &&
               subtitle->property("text").toString() == qtTrId("chatHeaderMembers").arg(members);
    })) << subtitle->property("text").toString().toStdString();
    EXPECT_EQ(field->property("placeholderText").toString(), qtTrId("chatWriteMessage"));

    QQuickWindow *window = pageItem->window();
    window->resize(1400, 800);
    ASSERT_TRUE(settle([&] { return window->width() == 1400; }));
    settleBriefly();
    const bool shown = controller->detailsColumnShown();
    click(title, Qt::LeftButton);
    EXPECT_TRUE(settle([&] { return controller->detailsColumnShown() != shown; }));
    EXPECT_EQ(app->router()->location(), QStringLiteral("/rooms/") + roomId);

    window->resize(700, 800);
    ASSERT_TRUE(settle([&] { return !pageItem->property("wide").toBool(); }));
    EXPECT_FALSE(avatar->isVisible());
    EXPECT_EQ(field->property("placeholderText").toString(), qtTrId("chatMessageHint"));
    // The line under the name stays under it in the narrow layout too.
    auto *name = pageItem->findChild<QQuickItem *>(QStringLiteral("chat_page_title"));
    ASSERT_TRUE(name);
    EXPECT_TRUE(settle([&] {
        const QRectF nameBox = name->mapRectToScene(name->boundingRect());
        const QRectF lineBox = subtitle->mapRectToScene(subtitle->boundingRect());
        return subtitle->isVisible() && lineBox.top() >= nameBox.bottom() - 1;
    })) << "name at "
        << name->mapToScene({}).y() << ", line at " << subtitle->mapToScene({}).y();
}

// A jump to a message (a reply's original, a search result, a pinned message, the first
// unread) brings its row to the middle of what the header with its bars and the composer leave
// in view; the oldest message, which cannot come to the middle, still stands whole below the
// header.
TEST_F(ChatPageViewTest, AJumpCentresItsRowBetweenTheHeaderAndTheComposer) {
    struct Case {
        const char *name;
        bool narrow;
        bool pinned;
        bool oldest;
    };
    const Case cases[] = {
        {"wide, a message in the middle", false, false, false},
        {"narrow, the pinned bar under the header, a message in the middle", true, true, false},
        {"wide, the oldest message", false, false, true},
        {"narrow, the pinned bar under the header, the oldest message", true, true, true}};
    const auto sceneTop = [](QQuickItem *item) { return item->mapToScene(QPointF(0, 0)).y(); };
    int opened = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString room = QStringLiteral("!jump%1:localhost").arg(opened++);
        QStringList sent;
        ASSERT_NO_FATAL_FAILURE(seedTallRoom(room, 4, 16, &sent));
        if (c.pinned) {
            homeserver.appendEvent(room, sync.ownUserId(), QStringLiteral("m.room.pinned_events"),
                                   QJsonObject{{"pinned", QJsonArray{sent.last()}}}, QString());
        }
        ASSERT_NO_FATAL_FAILURE(openView(room, !c.pinned));
        QQuickWindow *window = pageItem->window();
        const QSize size = window->size();
        if (c.narrow) {
            window->resize(700, size.height());
            ASSERT_TRUE(settle([&] { return !pageItem->property("wide").toBool(); }));
        }
        QQuickItem *header = findShown(QStringLiteral("chat_app_bar"));
        QQuickItem *covering = findShown(QStringLiteral("chat_top_bars"));
        QQuickItem *composer = findShown(QStringLiteral("chat_composer_area"));
        ASSERT_TRUE(header && covering && composer);
        ASSERT_TRUE(settle([&] {
            QQuickItem *title = findShown(QStringLiteral("chat_pinned_title"));
            return header->height() > 0 && composer->height() > 0 &&
                   (!c.pinned ||
                    (title && title->isVisible() && covering->height() > header->height())) &&
                   std::abs(list->property("topMargin").toReal() - covering->height()) < 0.5;
        }));

        const QString target = c.oldest ? sent.first() : sent[sent.size() / 2];
        controller->scrollToEventId(target);
        const int row = controller->model().rowOfEvent(target);
        ASSERT_GE(row, 0);
        const auto shownTop = [&] { return sceneTop(covering) + covering->height(); };
        const auto shownMiddle = [&] { return (shownTop() + sceneTop(composer)) / 2; };
        const auto rowMiddle = [&](QQuickItem *item) {
            return sceneTop(item) + item->height() / 2;
        };
        QQuickItem *item = nullptr;
        const bool settled = settle([&] {
            item = rowItem(row);
            return item && item->isVisible() && !list->property("moving").toBool() &&
                   (c.oldest ? list->property("atYBeginning").toBool()
                             : std::abs(rowMiddle(item) - shownMiddle()) <= 2);
        });
        ASSERT_TRUE(item);
        EXPECT_TRUE(settled) << "the row's middle at " << rowMiddle(item)
                             << ", the middle of what is in view at " << shownMiddle()
                             << ", at the oldest end " << list->property("atYBeginning").toBool();
        EXPECT_GE(sceneTop(item), shownTop() - 0.5)
            << "the row's top " << sceneTop(item) << ", covered down to " << shownTop();
        if (c.oldest) {
            EXPECT_LT(rowMiddle(item), shownMiddle())
                << "the oldest message cannot come to the middle";
        }

        if (c.narrow) {
            window->resize(size);
        }
        closeView();
        messages.clear();
    }
}

// A reply bar that comes up under the newest message lifts it, so it stays in view.
TEST_F(ChatPageViewTest, TheReplyBarNeverCoversTheNewestMessage) {
    ASSERT_NO_FATAL_FAILURE(seedTallRoom(roomId, 12));
    ASSERT_NO_FATAL_FAILURE(openView());
    ASSERT_TRUE(settle([&] { return list->property("distanceFromNewestEnd").toDouble() < 1; }));
    auto *banner = pageItem->findChild<QQuickItem *>(QStringLiteral("composer_target_banner"));
    ASSERT_TRUE(banner);
    const qreal margin = list->property("bottomMargin").toReal();
    controller->replyAction(client->getRoomById(roomId)->lastEvent()->eventId);
    ASSERT_TRUE(settle(
        [&] { return banner->isVisible() && list->property("bottomMargin").toReal() > margin; }));
    EXPECT_TRUE(settle([&] { return list->property("distanceFromNewestEnd").toDouble() < 1; }))
        << "pixels of the newest message under the composer: "
        << list->property("distanceFromNewestEnd").toDouble();
    EXPECT_TRUE(list->property("nearNewestEnd").toBool());
}

// The messages run on under the header, whose glass shows them, and the list keeps as much
// clear at its top as the header and the bars under it cover: the oldest message, scrolled
// to the top, stands below them.
TEST_F(ChatPageViewTest, TheTimelineRunsUnderTheHeaderAndItsOldestMessageStandsBelowIt) {
    struct Case {
        const char *name;
        bool narrow;
        bool pinned;
    };
    const Case cases[] = {{"wide, the header alone", false, false},
                          {"narrow, the header alone", true, false},
                          {"narrow, with the pinned bar under the header", true, true}};
    const auto sceneTop = [](QQuickItem *item) { return item->mapToScene(QPointF(0, 0)).y(); };
    int opened = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString room = QStringLiteral("!under%1:localhost").arg(opened++);
        ASSERT_NO_FATAL_FAILURE(seedTallRoom(room, 12));
        if (c.pinned) {
            homeserver.appendEvent(
                room, sync.ownUserId(), QStringLiteral("m.room.pinned_events"),
                QJsonObject{
                    {"pinned", QJsonArray{client->getRoomById(room)->lastEvent()->eventId}}},
                QString());
        }
        ASSERT_NO_FATAL_FAILURE(openView(room, !c.pinned));
        QQuickWindow *window = pageItem->window();
        const QSize size = window->size();
        if (c.narrow) {
            window->resize(700, size.height());
            ASSERT_TRUE(settle([&] { return !pageItem->property("wide").toBool(); }));
        }
        QQuickItem *header = findShown(QStringLiteral("chat_app_bar"));
        QQuickItem *covering = findShown(QStringLiteral("chat_top_bars"));
        QQuickItem *layer = findShown(QStringLiteral("chat_messages_layer"));
        QQuickItem *titleGlass = findShown(QStringLiteral("chat_header_title_glass"));
        ASSERT_TRUE(header && covering && layer && titleGlass);
        if (c.pinned) {
            ASSERT_TRUE(settle([&] {
                QQuickItem *title = findShown(QStringLiteral("chat_pinned_title"));
                return title && title->isVisible();
            }));
        }
        // A bar shown under the header adds its height once the column has laid it out.
        ASSERT_TRUE(settle([&] {
            return header->height() > 0 && (!c.pinned || covering->height() > header->height()) &&
                   std::abs(list->property("topMargin").toReal() - covering->height()) < 0.5;
        })) << "top margin "
            << list->property("topMargin").toReal() << ", covered " << covering->height();
        if (c.pinned) {
            EXPECT_GT(covering->height(), header->height()) << "the bar adds to what is kept clear";
        } else {
            EXPECT_DOUBLE_EQ(list->property("topMargin").toReal(), header->height());
        }
        EXPECT_DOUBLE_EQ(sceneTop(list), sceneTop(header)) << "the list starts under the header";
        EXPECT_DOUBLE_EQ(sceneTop(layer), sceneTop(header));
        EXPECT_TRUE(layer->isAncestorOf(list));

        // The header's glass, the title's and in the narrow layout each button's, shows the
        // messages behind it.
        EXPECT_EQ(titleGlass->property("backdrop").value<QQuickItem *>(), layer);
        int buttonGlasses = 0;
        for (QQuickItem *glass :
             header->findChildren<QQuickItem *>(QStringLiteral("narrow_layout_glass_surface"))) {
            if (glass->isVisible()) {
                ++buttonGlasses;
                EXPECT_EQ(glass->property("backdrop").value<QQuickItem *>(), layer);
            }
        }
        EXPECT_EQ(buttonGlasses > 0, c.narrow);

        // Scrolled to the oldest message with the wheel, as a user scrolls: it stands below
        // all that covers the list's top.
        const qreal coveredBottom = sceneTop(covering) + covering->height();
        const QPointF overList = list->mapToScene(QPointF(list->width() / 2, list->height() / 2));
        QQuickItem *oldest = nullptr;
        ASSERT_TRUE(settle([&] {
            if (list->property("moving").toBool()) {
                return false;
            }
            if (!list->property("atYBeginning").toBool()) {
                sendWheel(window, overList, 120, clickTime += 100);
                return false;
            }
            oldest = rowItem(list->property("count").toInt() - 1);
            return oldest && !controller->loading();
        })) << "scrolled to "
            << list->property("contentY").toReal() << " of "
            << list->property("originY").toReal() - list->property("topMargin").toReal();
        auto *oldestEnd = list->property("footerItem").value<QQuickItem *>();
        ASSERT_TRUE(oldestEnd);
        EXPECT_GE(sceneTop(oldestEnd), coveredBottom - 0.5);
        EXPECT_GE(sceneTop(oldest), coveredBottom - 0.5)
            << "the oldest message's top " << sceneTop(oldest) << ", covered down to "
            << coveredBottom;
        EXPECT_TRUE(oldest->isVisible());

        if (c.narrow) {
            window->resize(size);
        }
        closeView();
        messages.clear();
    }
}

// A room the account first saw with only its newest messages: scrolled up with the wheel to
// the top, the page loads the rest, whose last page comes without an "end" token, and shows
// the room's very first message; with nothing older it offers no more loading.
TEST_F(ChatPageViewTest, ScrollingToTheTopShowsTheRoomsFirstMessage) {
    homeserver.setServesHistory(true);
    homeserver.setInitialTimelineLimit(5);
    homeserver.addUser(bob, QStringLiteral("pw"), QStringLiteral("Bob"));
    homeserver.setSyncAnswersHeld(true);
    homeserver.createRoom(sync.ownUserId(), {bob}, QStringLiteral("Dev team"), roomId);
    QStringList sent;
    for (int i = 0; i < 40; ++i) {
        sent.append(homeserver.sendTextMessage(roomId, bob, QStringLiteral("message %1").arg(i)));
    }
    homeserver.setSyncAnswersHeld(false);
    ASSERT_TRUE(settle([&] {
        const auto room = client->getRoomById(roomId);
        return room && room->lastEvent() && room->lastEvent()->eventId == sent.last();
    }));
    ASSERT_NO_FATAL_FAILURE(openView());
    QQuickWindow *window = pageItem->window();
    const QPointF overList = list->mapToScene(QPointF(list->width() / 2, list->height() / 2));
    QQuickItem *first = nullptr;
    const bool reached = settle([&] {
        const int row = controller->model().rowOfEvent(sent.first());
        first = row >= 0 ? eventItem(row) : nullptr;
        if (first && first->isVisible() && !controller->model().requestingHistory()) {
            return true;
        }
        if (!list->property("moving").toBool() && !list->property("atYBeginning").toBool()) {
            sendWheel(window, overList, 120, clickTime += 100);
        }
        return false;
    });
    ASSERT_TRUE(reached) << "rows " << controller->model().rows().size() << ", asked "
                         << requests(QStringLiteral("/messages"), "GET").size() << " times";
    EXPECT_EQ(requests(QStringLiteral("/messages"), "GET").size(), 1);
    EXPECT_FALSE(controller->model().canRequestHistory()) << "no more to load";
}

// An event the page could not load: the banner offers to jump back to it or to go on reading.
TEST_F(ChatPageViewTest, TheBannerOfAnEventThatCouldNotBeLoadedJumpsOrCloses) {
    ASSERT_NO_FATAL_FAILURE(seedRoom());
    // Opened at an event the server does not know, as a link to it does.
    ASSERT_NO_FATAL_FAILURE(openView(roomId, false, QStringLiteral("$missing:localhost")));
    auto *banner = pageItem->findChild<QQuickItem *>(QStringLiteral("chat_jump_to_last_read"));
    auto *jump = pageItem->findChild<QQuickItem *>(QStringLiteral("chat_jump_to_last_read_jump"));
    auto *close = pageItem->findChild<QQuickItem *>(QStringLiteral("chat_jump_to_last_read_close"));
    ASSERT_TRUE(banner && jump && close);
    ASSERT_TRUE(settle([&] { return banner->isVisible() && !controller->loading(); }));
    EXPECT_TRUE(showsText(banner, qtTrId("chatJumpToLastRead")));
    const auto contexts = [&] { return requests(QStringLiteral("/context/"), "GET").size(); };
    const qsizetype before = contexts();
    click(jump, Qt::LeftButton);
    ASSERT_TRUE(settle([&] { return contexts() == before + 1 && !controller->loading(); }));
    ASSERT_TRUE(settle([&] { return banner->isVisible(); })) << "failed again, offered again";
    // Laid out again before it is clicked.
    ASSERT_TRUE(settle([&] { return close->isVisible() && close->width() > 0; }));

    QMetaObject::invokeMethod(close, "clicked");
    EXPECT_TRUE(settle([&] { return !banner->isVisible(); }));
    EXPECT_FALSE(controller->lastReadJumpOffered());

    // A later jump that finds nothing says so and offers nothing.
    QStringList shownMessages;
    QObject::connect(app, &ChatApp::appMessageShown, pageItem,
                     [&](const QString &text) { shownMessages.append(text); });
    controller->scrollToEventId(QStringLiteral("$missing:localhost"));
    ASSERT_TRUE(settle([&] { return !shownMessages.isEmpty() && !controller->loading(); }));
    EXPECT_EQ(shownMessages, QStringList{qtTrId("chatNothingFound")});
    settleBriefly();
    EXPECT_FALSE(banner->isVisible());
}

// The route of a room the account does not know shows the error page.
TEST_F(ChatPageViewTest, ARoomTheAccountDoesNotKnowShowsTheErrorPage) {
    viewMessages = &messages;
    previousHandler = qInstallMessageHandler(captureViewMessage);
    engine = std::make_unique<QQmlEngine>();
    host = std::make_unique<QmlRootViewHost>(*engine);
    host->showChatApp(std::make_shared<ClientList>(ClientList{sharedClient()}), {}, store.get());
    app = qobject_cast<ChatApp *>(host->controller());
    ASSERT_TRUE(app);
    app->router()->go(QStringLiteral("/rooms/!unknown:localhost"));
    QQuickItem *errorTitle = nullptr;
    QQuickItem *errorText = nullptr;
    ASSERT_TRUE(settle([&] {
        errorTitle = host->rootObject()->findChild<QQuickItem *>(
            QStringLiteral("chat_page_missing_room_title"));
        errorText =
            host->rootObject()->findChild<QQuickItem *>(QStringLiteral("chat_page_missing_room"));
        return errorTitle && errorText && errorTitle->isVisible() && errorText->isVisible();
    }));
    EXPECT_EQ(errorTitle->property("text").toString(), qtTrId("chatPageOops"));
    EXPECT_EQ(errorText->property("text").toString(), qtTrId("chatNotParticipating"));
    pageItem = host->rootObject()->findChild<QQuickItem *>(QStringLiteral("chat_page"));
    ASSERT_TRUE(pageItem);
    EXPECT_FALSE(pageItem->findChild<QQuickItem *>(QStringLiteral("chat_app_bar")));
}

// The company's developers wear the "Developer" badge by their names: in the title of a
// direct chat with one, and over their messages. It follows the roles state as it changes.
class ChatPageDeveloperBadgeTest : public ChatPageViewTest {
protected:
    ClientOptions clientOptions() override {
        ClientOptions options = ChatPageViewTest::clientOptions();
        options.importantStateEvents.insert(eventType::companyRoles);
        return options;
    }

    // The company's announcements room, whose roles state names the developers.
    void makeAnnouncements() {
        announcements =
            homeserver.createRoom(sync.ownUserId(), {bob}, QStringLiteral("Announcements"));
        homeserver.appendEvent(announcements, sync.ownUserId(), eventType::roomCanonicalAlias,
                               QJsonObject{{"alias", "#announcements:localhost"}}, QString());
    }

    void setDevelopers(const QJsonArray &developers) {
        homeserver.appendEvent(announcements, sync.ownUserId(), eventType::companyRoles,
                               QJsonObject{{"developer", developers}}, QString());
    }

    // The page shown now, once it is the room's.
    void showRoom(const QString &shown) {
        app->router()->go(QStringLiteral("/rooms/") + shown);
        ASSERT_TRUE(settle([&] {
            const auto pages =
                host->rootObject()->findChildren<QQuickItem *>(QStringLiteral("chat_page"));
            for (QQuickItem *candidate : pages) {
                auto *shownController = qobject_cast<ChatPageController *>(
                    candidate->property("controller").value<QObject *>());
                if (candidate->isVisible() && shownController &&
                    shownController->roomId() == shown) {
                    pageItem = candidate;
                    controller = shownController;
                    list = pageItem->findChild<QQuickItem *>(QStringLiteral("chat_timeline"));
                    return list != nullptr;
                }
            }
            return false;
        }));
    }

    // The badges over the messages laid out now.
    int shownMessageBadges() {
        int shown = 0;
        for (int row = 0; row < controller->model().rows().size(); ++row) {
            QQuickItem *item = rowItem(row);
            const auto badges =
                item ? item->findChildren<QQuickItem *>(QStringLiteral("developer_badge"))
                     : QList<QQuickItem *>();
            for (QQuickItem *badge : badges) {
                shown += badge->isVisible() && badge->width() > 0 ? 1 : 0;
            }
        }
        return shown;
    }

    QString announcements;
};

TEST_F(ChatPageDeveloperBadgeTest, DevelopersWearItInTheTitleAndOverTheirMessages) {
    ASSERT_NO_FATAL_FAILURE(seedRoom());
    makeAnnouncements();
    setDevelopers(QJsonArray{bob});
    const QString direct = homeserver.createDirectChat(sync.ownUserId(), bob);
    homeserver.sendTextMessage(direct, bob, QStringLiteral("hi"));
    ASSERT_TRUE(settle([&] {
        const auto room = client->getRoomById(direct);
        return room && room->lastEvent() && room->lastEvent()->content.value("body") == "hi";
    }));
    ASSERT_NO_FATAL_FAILURE(openView(direct));
    auto *titleBadge =
        pageItem->findChild<QQuickItem *>(QStringLiteral("chat_title_developer_badge"));
    ASSERT_TRUE(titleBadge);
    EXPECT_TRUE(settle([&] { return titleBadge->isVisible() && titleBadge->width() > 0; }));
    EXPECT_TRUE(showsText(titleBadge, QStringLiteral("Developer")));

    setDevelopers(QJsonArray{});
    EXPECT_TRUE(settle([&] { return !titleBadge->isVisible() && titleBadge->width() == 0; }))
        << "no longer a developer, no badge and no room taken";

    // In a group the sender's line over Bob's messages has it; the title has no partner.
    setDevelopers(QJsonArray{bob});
    ASSERT_NO_FATAL_FAILURE(showRoom(roomId));
    titleBadge = pageItem->findChild<QQuickItem *>(QStringLiteral("chat_title_developer_badge"));
    ASSERT_TRUE(titleBadge);
    EXPECT_TRUE(settle([&] { return shownMessageBadges() > 0; }));
    EXPECT_FALSE(titleBadge->isVisible());
    setDevelopers(QJsonArray{sync.ownUserId()});
    EXPECT_TRUE(settle([&] { return shownMessageBadges() == 0; }))
        << "Bob's messages lose it, and the user's own show no sender line";
}

// The account's m.direct may name a room only after the room came, and after its page opened:
// the title then gains the partner's badge.
TEST_F(ChatPageDeveloperBadgeTest, ARoomThatBecomesDirectShowsThePartnersBadge) {
    ASSERT_NO_FATAL_FAILURE(seedRoom());
    makeAnnouncements();
    setDevelopers(QJsonArray{bob});
    const QString chat = homeserver.createRoom(sync.ownUserId(), {bob});
    homeserver.sendTextMessage(chat, bob, QStringLiteral("hi"));
    ASSERT_TRUE(settle([&] {
        const auto room = client->getRoomById(chat);
        return room && room->lastEvent() && room->lastEvent()->content.value("body") == "hi";
    }));
    ASSERT_NO_FATAL_FAILURE(openView(chat));
    auto *titleBadge =
        pageItem->findChild<QQuickItem *>(QStringLiteral("chat_title_developer_badge"));
    ASSERT_TRUE(titleBadge);
    EXPECT_FALSE(titleBadge->isVisible()) << "not a direct chat yet";

    homeserver.setAccountData(sync.ownUserId(), QStringLiteral("m.direct"),
                              QJsonObject{{bob, QJsonArray{chat}}});
    EXPECT_TRUE(settle([&] { return titleBadge->isVisible() && titleBadge->width() > 0; }));
}

TEST_F(ChatPageDeveloperBadgeTest, TheSelectionCountStandsWithoutThePartnersBadge) {
    ASSERT_NO_FATAL_FAILURE(seedRoom());
    makeAnnouncements();
    setDevelopers(QJsonArray{bob});
    const QString direct = homeserver.createDirectChat(sync.ownUserId(), bob);
    const QString one = homeserver.sendTextMessage(direct, bob, QStringLiteral("one"));
    const QString two = homeserver.sendTextMessage(direct, bob, QStringLiteral("two"));
    ASSERT_TRUE(settle([&] {
        const auto room = client->getRoomById(direct);
        return room && room->lastEvent() && room->lastEvent()->content.value("body") == "two";
    }));
    ASSERT_NO_FATAL_FAILURE(openView(direct));
    auto *titleBadge =
        pageItem->findChild<QQuickItem *>(QStringLiteral("chat_title_developer_badge"));
    auto *title = pageItem->findChild<QQuickItem *>(QStringLiteral("chat_page_title"));
    ASSERT_TRUE(titleBadge && title);
    ASSERT_TRUE(settle([&] { return titleBadge->isVisible() && titleBadge->width() > 0; }));

    ASSERT_TRUE(settle([&] {
        return controller->model().rowOfEvent(one) >= 0 && controller->model().rowOfEvent(two) >= 0;
    }));
    controller->selection().enterMode();
    controller->selection().toggle(one);
    controller->selection().toggle(two);
    ASSERT_TRUE(settle([&] { return title->property("text").toString() == "2"; }))
        << title->property("text").toString().toStdString();
    EXPECT_TRUE(settle([&] { return !titleBadge->isVisible() && titleBadge->width() == 0; }))
        << "the count stands alone";

    controller->selection().clear();
    EXPECT_TRUE(settle([&] { return titleBadge->isVisible() && titleBadge->width() > 0; }))
        << "the normal header shows the partner's badge again";
}

// A chat opened around an older message, as a link to it opens it: the mention button counts
// the server's highlights of the mentions further down. While its search waits for the server
// the button stays, shows a spinner for its icon and takes no click; when the mention is
// reached it shows the one left and works again.
class ChatPageMentionButtonViewTest : public ChatPageViewTest {
protected:
    void SetUp() override {
        homeserver.setServerName(QStringLiteral("localhost"));
        homeserver.setInitialTimelineLimit(10);
        homeserver.setCountsUnread(true);
        // Made before the client's first sync, so that it arrives as one limited answer.
        const QString alice = QStringLiteral("@alice:localhost");
        const qint64 start = QDateTime::currentMSecsSinceEpoch() - 3'600'000;
        homeserver.appendEvent(mentionRoom, bob, QStringLiteral("m.room.create"),
                               QJsonObject{{QStringLiteral("room_version"), QStringLiteral("10")}},
                               QString(), start);
        for (const QString &user : {bob, alice}) {
            homeserver.appendEvent(
                mentionRoom, user, QStringLiteral("m.room.member"),
                QJsonObject{{QStringLiteral("membership"), QStringLiteral("join")}}, user, start);
        }
        // Tall messages, so that the two mentions are never on screen together.
        for (int i = 0; i < 60; ++i) {
            QJsonObject content{
                {QStringLiteral("msgtype"), QStringLiteral("m.text")},
                {QStringLiteral("body"), QStringLiteral("message %1\nsecond line\nthird line\n"
                                                        "fourth line")
                                             .arg(i)}};
            if (i == 35 || i == 50) {
                content.insert(QStringLiteral("m.mentions"),
                               QJsonObject{{QStringLiteral("user_ids"), QJsonArray{alice}}});
            }
            const QString id =
                homeserver.appendEvent(mentionRoom, bob, QStringLiteral("m.room.message"), content,
                                       std::nullopt, start + (i + 1) * 60'000);
            messageIds.append(id);
        }
        ChatPageViewTest::SetUp();
        // Every page of older or newer events waits until released.
        homeserver.routeAuthedDeferred(
            "GET", QStringLiteral("/_matrix/client/v3/rooms/{roomId}/messages"),
            [this](const RecordedRequest &request, const FakeSession &, Responder responder) {
                if (released) {
                    responder.respond(page(request));
                    return;
                }
                held.append({request, responder});
            });
    }

    // The room's events for a "t<n>" token: n events lie before it.
    ScriptedResponse page(const RecordedRequest &request) const {
        const QList<QJsonObject> events = homeserver.roomEvents(mentionRoom);
        const qsizetype from = request.queryValue(QStringLiteral("from")).mid(1).toLongLong();
        const qsizetype limit = request.queryValue(QStringLiteral("limit")).toInt();
        const bool back = request.queryValue(QStringLiteral("dir")) == QLatin1String("b");
        QJsonArray chunk;
        qsizetype end = from;
        if (back) {
            for (; end > 0 && from - end < limit; --end) {
                chunk.append(events[end - 1]);
            }
        } else {
            for (; end < events.size() && end - from < limit; ++end) {
                chunk.append(events[end]);
            }
        }
        QJsonObject answer{{QStringLiteral("chunk"), chunk},
                           {QStringLiteral("start"), QStringLiteral("t%1").arg(from)}};
        if (!chunk.isEmpty()) {
            answer.insert(QStringLiteral("end"), QStringLiteral("t%1").arg(end));
        }
        return ScriptedResponse::json(answer);
    }

    void release() {
        released = true;
        for (const auto &[request, responder] : std::as_const(held)) {
            responder.respond(page(request));
        }
        held.clear();
    }

    const QString mentionRoom = QStringLiteral("!mentions:localhost");
    QStringList messageIds;
    QList<std::pair<RecordedRequest, Responder>> held;
    bool released = false;
};

TEST_F(ChatPageMentionButtonViewTest, TheButtonStaysBusyWhileItsSearchWaitsThenWorksAgain) {
    ASSERT_NO_FATAL_FAILURE(openView(mentionRoom, false, messageIds.value(10)));
    auto *button = pageItem->findChild<QQuickItem *>(QStringLiteral("chat_go_to_mention"));
    auto *spinner = findShown(QStringLiteral("chat_go_to_mention_busy"));
    ASSERT_TRUE(button && spinner);
    ASSERT_TRUE(settle([&] { return button->isVisible() && controller->mentionCount() == 2; }))
        << "the server counts two highlights; loaded mentions: " << controller->mentionCount();
    EXPECT_TRUE(button->isEnabled());
    EXPECT_FALSE(spinner->isVisible());
    const int rowsBefore = int(controller->model().rows().size());

    // A frame, so that the buttons' column is laid out where the click lands.
    button->window()->grabWindow();
    click(button, Qt::LeftButton);
    ASSERT_TRUE(settle([&] { return controller->mentionSearchRunning() && !held.isEmpty(); }));
    settleBriefly();
    EXPECT_TRUE(button->isVisible()) << "the count stays while the search runs";
    EXPECT_EQ(button->property("text").toString(), QStringLiteral("2"));
    EXPECT_FALSE(button->isEnabled());
    EXPECT_TRUE(spinner->isVisible());

    release();
    ASSERT_TRUE(settle([&] { return !controller->mentionSearchRunning(); }));
    EXPECT_GT(controller->model().rows().size(), rowsBefore) << "newer messages came in";
    EXPECT_GE(controller->model().rowOfEvent(messageIds.value(35)), 0);
    ASSERT_TRUE(settle([&] { return controller->mentionCount() == 1; }))
        << "the first mention was reached and seen: " << controller->mentionCount();
    EXPECT_TRUE(settle([&] { return button->isVisible() && button->isEnabled(); }));
    EXPECT_FALSE(spinner->isVisible());
    EXPECT_EQ(button->property("text").toString(), QStringLiteral("1"));
}

TEST_F(ChatPageViewTest, TheSendFileDialogShowsTheFilesAndSendsWithItsButton) {
    seedRoom();
    openView();
    const QString path = dir.filePath(QStringLiteral("notes.txt"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("the notes");
    file.close();
    controller->openSendFileDialog({QUrl::fromLocalFile(path)});
    QQuickItem *sendButton = nullptr;
    ASSERT_TRUE(settle([&] {
        sendButton = findShown(QStringLiteral("media_send_button"));
        return sendButton && sendButton->isVisible() && sendButton->width() > 0 &&
               findShown(QStringLiteral("remove_file_0"));
    }));
    QObject *shown = pageItem->findChild<QObject *>(QStringLiteral("send_file_dialog"));
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->property("title").toString(), sendFileDialogTitle(1, true));
    // Dropping on the page behind the open dialog does nothing.
    EXPECT_FALSE(controller->acceptsDrag());
    click(sendButton, Qt::LeftButton);
    ASSERT_TRUE(settle([&] {
        for (const QJsonObject &content : sentContents()) {
            if (content.value("filename").toString() == QStringLiteral("notes.txt")) {
                return true;
            }
        }
        return false;
    }));
    EXPECT_TRUE(settle([&] { return !findShown(QStringLiteral("media_send_button")); }));
    EXPECT_TRUE(controller->acceptsDrag());
    closeView();
}

QByteArray viewTestPng(int width, int height, QColor colour) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

TEST_F(ChatPageViewTest, TheAccountsWallpaperIsDrawnBehindTheMessages) {
    const QString wallpaper = homeserver.addMedia(viewTestPng(64, 48, Qt::darkBlue));
    homeserver.setAccountData(
        sync.ownUserId(), accountConfigType,
        QJsonObject{{"wallpaper_url", wallpaper}, {"wallpaper_opacity", 0.4}});
    ASSERT_TRUE(settle([&] { return AccountConfig::forClient(*client).wallpaperUrl.has_value(); }));
    seedRoom();
    openView();
    QQuickItem *image = findShown(QStringLiteral("chat_wallpaper"));
    ASSERT_TRUE(image);
    EXPECT_TRUE(image->isVisible());
    EXPECT_EQ(image->property("source").toUrl().toString(), wallpaperPictureSource(wallpaper));
    EXPECT_DOUBLE_EQ(image->opacity(), 0.4);
    // Downloaded through the homeserver's media repository, and drawn.
    ASSERT_TRUE(settle([&] { return image->property("status").toInt() == 1; }));

    // A web address: no wallpaper, and nothing is fetched from outside.
    homeserver.setAccountData(sync.ownUserId(), accountConfigType,
                              QJsonObject{{"wallpaper_url", "https://example.com/w.png"}});
    ASSERT_TRUE(settle([&] { return !image->isVisible(); }));
    EXPECT_EQ(image->property("source").toUrl().toString(), QString());
}

// A pinned picture shows in the pinned bar as a square of 36 with corners of 6: a box of that
// shape until it has loaded, then the picture cut to it.
TEST_F(ChatPageViewTest, APinnedPictureShowsCutToItsRoundedSquare) {
    seedRoom();
    const QString uri = homeserver.addMedia(viewTestPng(120, 80, Qt::darkMagenta));
    const QString picture = homeserver.appendEvent(
        roomId, bob, QStringLiteral("m.room.message"),
        QJsonObject{{"msgtype", "m.image"},
                    {"body", "p.png"},
                    {"url", uri},
                    {"info", QJsonObject{{"w", 120}, {"h", 80}, {"mimetype", "image/png"}}}});
    homeserver.appendEvent(roomId, sync.ownUserId(), QStringLiteral("m.room.pinned_events"),
                           QJsonObject{{"pinned", QJsonArray{picture}}}, QString());
    openView(roomId, false);
    QQuickItem *thumbnail = nullptr;
    ASSERT_TRUE(settle([&] {
        thumbnail = findShown(QStringLiteral("chat_pinned_thumbnail"));
        return thumbnail && thumbnail->isVisible();
    }));
    EXPECT_EQ(thumbnail->width(), 36);
    EXPECT_EQ(thumbnail->height(), 36);
    QQuickItem *placeholder = findShown(thumbnail, QStringLiteral("pinned_thumbnail_placeholder"));
    ASSERT_TRUE(placeholder);
    EXPECT_EQ(placeholder->property("radius").toInt(), 6);
    QQuickItem *image = findShown(thumbnail, QStringLiteral("pinned_thumbnail_picture"));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->property("source").toUrl().toString(),
              eventPictureSource(roomId, picture, true, 6.0 / 36));
    ASSERT_TRUE(settle([&] { return image->property("status").toInt() == 1; }));
    EXPECT_FALSE(placeholder->isVisible()) << "the picture replaces the box";
    const QSize side = image->property("sourceSize").toSize();
    EXPECT_EQ(side.width(), side.height());
    EXPECT_GE(side.width(), 36);
}

TEST_F(ChatPageViewTest, TappingAPictureOpensItOverTheWholeWindow) {
    seedRoom();
    const QString picture = seedPicture();
    ASSERT_FALSE(HasFailure());
    openView();
    QQuickItem *pictureTile = newestPicture();
    ASSERT_TRUE(pictureTile);
    // The flights are watched from before the tap.
    QQuickItem *pages = viewerPart<QQuickItem>(QStringLiteral("media_viewer_pages"));
    ASSERT_TRUE(pages);
    auto *flight = viewerPart<HeroFlight>();
    ASSERT_TRUE(flight);
    const auto steps = recordFlights(flight, QStringLiteral("media_viewer_picture"));
    QQuickItem *tapped = pictureTile;
    const QRectF tileRect = drawnRect(tapped);
    click(pictureTile, Qt::LeftButton);
    // The media viewer opens on it, over the whole window.
    QQuickItem *viewer = nullptr;
    ASSERT_TRUE(settle([&] {
        viewer = findShown(QStringLiteral("media_viewer_picture"));
        return viewer && viewer->isVisible() && viewer->property("status").toInt() == 1;
    }));
    EXPECT_EQ(viewer->property("source").toUrl().toString(),
              eventPictureSource(roomId, picture, false, 0, true));
    // It is decoded within the window's longer side, in device pixels.
    const qreal ratio = pageItem->window()->effectiveDevicePixelRatio();
    const int longer =
        int(std::ceil(std::max(pageItem->window()->width(), pageItem->window()->height()) * ratio));
    EXPECT_EQ(viewer->property("sourceSize").toSize(), QSize(longer, longer));
    // A 300 x 200 picture is shown at its own size, not enlarged to the window.
    EXPECT_DOUBLE_EQ(viewer->width(), 300 / ratio);
    EXPECT_DOUBLE_EQ(viewer->height(), 200 / ratio);
    // It flew in from where the bubble shows it to its place, along the ease-out cubic in
    // 240 ms, while the bubble's own picture hid.
    QObject *popup = pageItem->findChild<QObject *>(QStringLiteral("media_viewer"));
    ASSERT_TRUE(popup);
    QObject *animation = viewerPart<QObject>(QStringLiteral("media_viewer_hero_flight"));
    ASSERT_TRUE(animation);
    EXPECT_EQ(animation->property("duration").toInt(), 240);
    EXPECT_EQ(animation->property("easing").value<QEasingCurve>().type(), QEasingCurve::OutCubic);
    ASSERT_TRUE(settle([&] {
        return steps->size() >= 2 && !animation->property("running").toBool() &&
               flight->eventId().isEmpty();
    }));
    expectSameRect(steps->first().drawn, tileRect, "it starts over the tile");
    EXPECT_EQ(steps->first().progress, 0);
    const QRectF fitted = drawnRect(viewer);
    expectSameRect(steps->last().drawn, fitted, "it lands at its place");
    EXPECT_EQ(steps->last().progress, 1);
    expectSameRect(popup->property("heroShown").toRectF(), fitted, "where it was to land");
    const QSizeF window = pageItem->window()->size();
    expectSameRect(fitted,
                   QRectF((window.width() - viewer->width()) / 2,
                          52 + (window.height() - 52 - 72 - viewer->height()) / 2, viewer->width(),
                          viewer->height()),
                   "centred between the bars");
    EXPECT_EQ(tapped->opacity(), 0) << "the bubble's picture is in the viewer";
    EXPECT_EQ(pages->width(), pageItem->window()->width());
    // Its Close button takes it away: the picture flies back into the bubble, which shows it
    // again once it has landed.
    steps->clear();
    click(findShown(QStringLiteral("media_viewer_close")), Qt::LeftButton);
    ASSERT_TRUE(settle([&] { return !viewer->isVisible(); }));
    ASSERT_GE(steps->size(), 2);
    expectSameRect(steps->first().drawn, fitted, "it leaves from its place");
    EXPECT_EQ(steps->first().progress, 1);
    expectSameRect(steps->last().drawn, tileRect, "it lands on the tile");
    EXPECT_EQ(steps->last().progress, 0);
    EXPECT_EQ(tapped->opacity(), 1);
}

// A picture whose tile the chat has scrolled away from (as when it is opened from elsewhere)
// shows without a flight, and the viewer goes at once when closed.
TEST_F(ChatPageViewTest, APictureWhoseTileIsOffScreenOpensAndClosesWithoutAFlight) {
    seedRoom();
    const QString picture = seedPicture();
    QStringList text;
    for (int i = 0; i < 60; ++i) {
        text.append(QStringLiteral("line %1").arg(i));
    }
    for (int i = 0; i < 3; ++i) {
        homeserver.sendTextMessage(roomId, bob, text.join(QLatin1Char('\n')));
    }
    ASSERT_TRUE(settle([&] {
        return client->getRoomById(roomId)->lastEvent()->content.value("body").toString().endsWith(
            text.last());
    }));
    ASSERT_FALSE(HasFailure());
    openView();
    QObject *popup = pageItem->findChild<QObject *>(QStringLiteral("media_viewer"));
    auto *flight = viewerPart<HeroFlight>();
    auto *state = viewerPart<MediaViewerState>();
    ASSERT_TRUE(popup && flight && state);
    ASSERT_EQ(state->tileRect(picture), QRectF()) << "the tile is off screen";
    const auto steps = recordFlights(flight, QStringLiteral("media_viewer_picture"));
    ASSERT_TRUE(QMetaObject::invokeMethod(popup, "openOn", Q_ARG(QString, picture)));
    QQuickItem *viewer = nullptr;
    ASSERT_TRUE(settle([&] {
        viewer = findShown(QStringLiteral("media_viewer_picture"));
        return viewer && viewer->isVisible() && viewer->property("status").toInt() == 1 &&
               viewer->opacity() == 1;
    }));
    EXPECT_TRUE(steps->isEmpty());
    EXPECT_TRUE(popup->property("heroFrom").toRectF().isEmpty());
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(pageItem->window(), &escape);
    EXPECT_FALSE(popup->property("leaving").toBool()) << "nothing flies back";
    ASSERT_TRUE(settle([&] { return !viewer->isVisible(); }));
    EXPECT_TRUE(steps->isEmpty());
}

// The viewer's arrow keys move its pages along the ease-out cubic in 240 ms; two fingers on
// the gallery do not move the pages (they pinch the picture), one finger does.
TEST_F(ChatPageViewTest, TheViewerPagesAlongItsCurveAndNotUnderTwoFingers) {
    seedRoom();
    QStringList pictures;
    for (int i = 0; i < 3; ++i) {
        pictures.append(seedPicture());
    }
    ASSERT_FALSE(HasFailure());
    openView();
    QQuickItem *pictureTile = newestPicture();
    ASSERT_TRUE(pictureTile);
    click(pictureTile, Qt::LeftButton);
    QQuickItem *pages = shownViewerPages();
    ASSERT_TRUE(pages);
    auto *state = pages->parentItem()->findChild<MediaViewerState *>();
    ASSERT_TRUE(state);
    ASSERT_EQ(state->gallery(), pictures);
    ASSERT_EQ(state->index(), 2);
    // Where the view rests on a page: that page's left edge.
    const auto pageX = [&](int index) {
        QQuickItem *item = nullptr;
        QMetaObject::invokeMethod(pages, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, item),
                                  Q_ARG(int, index));
        return item ? item->x() : -1.0;
    };
    const auto restsOn = [&](int index) {
        return state->index() == index && pages->property("contentX").toReal() == pageX(index) &&
               !pages->property("moving").toBool();
    };
    ASSERT_TRUE(settle([&] { return restsOn(2); }));

    QObject *animation = pages->findChild<QObject *>(QStringLiteral("media_viewer_page_animation"));
    ASSERT_TRUE(animation);
    EXPECT_EQ(animation->property("duration").toInt(), 240);
    // The cubic Bezier through (0.215, 0.61) and (0.355, 1.0), solved for its progress.
    const auto expected = [](double x) {
        const auto at = [](double t, double p1, double p2) {
            return 3 * (1 - t) * (1 - t) * t * p1 + 3 * (1 - t) * t * t * p2 + t * t * t;
        };
        double low = 0;
        double high = 1;
        for (int i = 0; i < 60; ++i) {
            const double t = (low + high) / 2;
            (at(t, 0.215, 0.355) < x ? low : high) = t;
        }
        return at((low + high) / 2, 0.61, 1.0);
    };
    const QEasingCurve curve = animation->property("easing").value<QEasingCurve>();
    for (const double x : {0.1, 0.25, 0.5, 0.75, 0.9}) {
        EXPECT_NEAR(curve.valueForProgress(x), expected(x), 0.002) << x;
    }
    QKeyEvent left(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);
    QCoreApplication::sendEvent(pageItem->window(), &left);
    EXPECT_TRUE(animation->property("running").toBool()) << "the page moves along the curve";
    ASSERT_TRUE(settle([&] { return restsOn(1) && !animation->property("running").toBool(); }));

    QQuickWindow *window = pages->window();
    const QPointF middle = pages->mapToScene(QPointF(pages->width() / 2, pages->height() / 2));

    // Two fingers dragged across the gallery: the pages stay.
    ASSERT_NO_FATAL_FAILURE(waitUntilPlaced(window));
    static QPointingDevice *const touch = QTest::createTouchDevice();
    QPointF first = middle - QPointF(40, 0);
    QPointF second = middle + QPointF(40, 0);
    QTest::touchEvent(window, touch)
        .press(0, first.toPoint(), window)
        .press(1, second.toPoint(), window);
    EXPECT_FALSE(pages->property("interactive").toBool());
    for (int step = 0; step < 10; ++step) {
        first += QPointF(40, 0);
        second += QPointF(40, 0);
        QTest::touchEvent(window, touch)
            .move(0, first.toPoint(), window)
            .move(1, second.toPoint(), window);
        EXPECT_EQ(pages->property("contentX").toReal(), pageX(1)) << "step " << step;
    }
    QTest::touchEvent(window, touch)
        .release(0, first.toPoint(), window)
        .release(1, second.toPoint(), window);
    ASSERT_TRUE(settle([&] { return pages->property("interactive").toBool(); }));
    EXPECT_TRUE(restsOn(1));
    EXPECT_TRUE(pages->property("interactive").toBool()) << "the fingers are up";

    // One pointer dragged the same way goes back a page.
    quint64 at = clickTime + 5000;
    ASSERT_NO_FATAL_FAILURE(
        sendMouse(window, QEvent::MouseButtonPress, middle, Qt::LeftButton, Qt::LeftButton, at));
    for (int step = 1; step <= 10; ++step) {
        ASSERT_NO_FATAL_FAILURE(sendMouse(window, QEvent::MouseMove, middle + QPointF(40 * step, 0),
                                          Qt::NoButton, Qt::LeftButton, at += 16));
    }
    ASSERT_NO_FATAL_FAILURE(sendMouse(window, QEvent::MouseButtonRelease, middle + QPointF(400, 0),
                                      Qt::LeftButton, Qt::NoButton, at += 16));
    clickTime = at;
    EXPECT_TRUE(settle([&] { return restsOn(0); }));

    // The mouse over the gallery brings Previous and Next, at the left and right centre, each
    // with 12 px around its arrow.
    QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &right);
    ASSERT_TRUE(settle([&] { return restsOn(1) && !animation->property("running").toBool(); }));
    ASSERT_NO_FATAL_FAILURE(moveMouse(pages));
    for (const char *name : {"media_viewer_previous", "media_viewer_next"}) {
        SCOPED_TRACE(name);
        QQuickItem *button = nullptr;
        ASSERT_TRUE(settle([&] {
            button = findShown(QString::fromLatin1(name));
            return button && button->isVisible();
        }));
        for (const char *side : {"leftPadding", "rightPadding", "topPadding", "bottomPadding"}) {
            EXPECT_EQ(button->property(side).toReal(), 12) << side;
        }
        auto *arrow = button->property("contentItem").value<QQuickItem *>();
        ASSERT_TRUE(arrow);
        const QRectF drawn = drawnRect(button);
        const QRectF arrowDrawn = drawnRect(arrow);
        EXPECT_EQ(arrowDrawn.left() - drawn.left(), 12);
        EXPECT_EQ(drawn.right() - arrowDrawn.right(), 12);
        EXPECT_EQ(arrowDrawn.top() - drawn.top(), 12);
        EXPECT_EQ(drawn.bottom() - arrowDrawn.bottom(), 12);
        EXPECT_EQ(drawn.center().y(), window->height() / 2.0);
        EXPECT_EQ(std::string(name) == "media_viewer_previous" ? drawn.left()
                                                               : window->width() - drawn.right(),
                  12);
    }

    // A click on Previous leaves the keys with the viewer: Right pages on, Escape closes.
    click(findShown(QStringLiteral("media_viewer_previous")), Qt::LeftButton);
    ASSERT_TRUE(settle([&] { return restsOn(0) && !animation->property("running").toBool(); }));
    QCoreApplication::sendEvent(window, &right);
    EXPECT_TRUE(settle([&] { return restsOn(1) && !animation->property("running").toBool(); }));
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &escape);
    const QPointer<QQuickItem> gallery(pages);
    EXPECT_TRUE(settle([&] { return !gallery || !gallery->isVisible(); }));
}

// A zoomed picture follows a mouse drag, never leaving its page: one larger than the page
// keeps its edges outside it, a smaller one stays inside; the pages stay where they are
// meanwhile. Zoomed back out, the same drag pages again.
TEST_F(ChatPageViewTest, TheViewersZoomedPictureIsDraggedWithinItsPage) {
    ViewerPicture shown;
    ASSERT_NO_FATAL_FAILURE(openNewestPictureInViewer(shown));
    QQuickItem *pages = shown.pages;
    MediaViewerState *state = shown.state;
    QQuickItem *picture = shown.picture;
    QQuickWindow *window = pages->window();
    const QRectF pageRect = drawnRect(picture->parentItem());
    const QRectF fitted = drawnRect(picture);
    const qreal restingX = pages->property("contentX").toReal();
    quint64 at = clickTime + 5000;
    // The mouse pressed at `from` and moved by `by` in ten steps, then let go; `zoomed`: the
    // pages hold still all along.
    const auto drag = [&](QPointF from, QPointF by, bool zoomed) {
        ASSERT_NO_FATAL_FAILURE(
            sendMouse(window, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton, at));
        for (int step = 1; step <= 10; ++step) {
            ASSERT_NO_FATAL_FAILURE(sendMouse(window, QEvent::MouseMove, from + by * step / 10.0,
                                              Qt::NoButton, Qt::LeftButton, at += 16));
            if (zoomed) {
                EXPECT_EQ(pages->property("contentX").toReal(), restingX) << "step " << step;
            }
        }
        ASSERT_NO_FATAL_FAILURE(sendMouse(window, QEvent::MouseButtonRelease, from + by,
                                          Qt::LeftButton, Qt::NoButton, at += 16));
        at += 5000;
    };
    const auto withinPage = [&](const QRectF &drawn) { return liesWithin(drawn, pageRect); };

    struct Case {
        const char *name;
        int notches; // of the mouse wheel, zooming in
        QPointF by;  // the drag
    };
    const Case cases[] = {
        {"a little zoomed, dragged a little", 2, QPointF(-30, 20)},
        {"a little zoomed, dragged far", 2, QPointF(-2000, 1500)},
        {"fully zoomed, dragged a little", 17, QPointF(-60, -40)},
        {"fully zoomed, dragged far", 17, QPointF(4000, -4000)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QPointF middle = fitted.center();
        for (int notch = 0; notch < c.notches; ++notch) {
            ASSERT_NO_FATAL_FAILURE(sendWheel(window, middle, 120, at += 100));
        }
        ASSERT_TRUE(settle([&] { return picture->scale() > 1; }));
        EXPECT_FALSE(pages->property("interactive").toBool()) << "zoomed, the pages hold still";
        const QRectF before = drawnRect(picture);
        ASSERT_TRUE(withinPage(before));
        ASSERT_NO_FATAL_FAILURE(drag(middle, c.by, true));
        const QRectF after = drawnRect(picture);
        EXPECT_TRUE(withinPage(after))
            << after.x() << "," << after.y() << " " << after.width() << "x" << after.height();
        EXPECT_EQ(after.size(), before.size());
        // It went the way it was dragged, as far as its page let it.
        EXPECT_GT((after.center().x() - before.center().x()) * c.by.x(), 0);
        EXPECT_GT((after.center().y() - before.center().y()) * c.by.y(), 0);
        EXPECT_EQ(state->index(), 1);
        EXPECT_EQ(pages->property("contentX").toReal(), restingX);
        // Zoomed back out, it is the fitted picture again.
        for (int notch = 0; notch < 20; ++notch) {
            ASSERT_NO_FATAL_FAILURE(sendWheel(window, middle, -120, at += 100));
        }
        ASSERT_TRUE(settle([&] { return picture->scale() == 1; }));
        EXPECT_EQ(drawnRect(picture), fitted);
        EXPECT_TRUE(pages->property("interactive").toBool());
    }

    // At its fitted size the drag pages back.
    ASSERT_NO_FATAL_FAILURE(drag(fitted.center(), QPointF(400, 0), false));
    EXPECT_TRUE(settle([&] {
        QQuickItem *first = nullptr;
        QMetaObject::invokeMethod(pages, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, first),
                                  Q_ARG(int, 0));
        return state->index() == 0 && first && pages->property("contentX").toReal() == first->x() &&
               !pages->property("moving").toBool();
    }));
    EXPECT_EQ(picture->scale(), 1) << "paging leaves the picture at its fitted size";
}

// Two fingers spread on the picture's page zoom it about their midpoint, and moved together
// they take it along; about a point near an edge, or dragged towards a corner, it still never
// leaves its page: larger than the page it covers it, smaller it lies in it. The pages stay
// where they are, and zoomed back out it is the fitted picture again.
TEST_F(ChatPageViewTest, TheViewersPinchedPictureStaysWithinItsPage) {
    ViewerPicture shown;
    ASSERT_NO_FATAL_FAILURE(openNewestPictureInViewer(shown));
    QQuickItem *pages = shown.pages;
    QQuickItem *picture = shown.picture;
    QQuickWindow *window = pages->window();
    const QRectF pageRect = drawnRect(picture->parentItem());
    const QRectF fitted = drawnRect(picture);
    const qreal restingX = pages->property("contentX").toReal();
    const qreal w = pageRect.width();
    const qreal h = pageRect.height();
    // Clear of the bars and of the buttons at the left and right centre.
    ASSERT_GE(h, 420) << "the page leaves room for the fingers";
    static QPointingDevice *const touch = QTest::createTouchDevice();
    QObject *pinch =
        picture->parentItem()->findChild<QObject *>(QStringLiteral("media_viewer_picture_pinch"));
    ASSERT_TRUE(pinch);
    quint64 wheelTime = clickTime + 5000;

    struct Case {
        const char *name;
        QPointF at;     // the fingers' midpoint at the start, in the page
        QPointF gap;    // each finger's distance from it then, one either way
        QPointF spread; // how much further apart each finger moves, the midpoint held
        QPointF by;     // how far both move together after that
        // Far enough from the edges that the picture's point under the fingers stays under
        // them all along.
        bool follows;
    };
    const QPointF besideMiddle = fitted.center() - pageRect.topLeft() + QPointF(50, 30);
    const Case cases[] = {
        {"spread on the picture beside its middle, then moved a little", besideMiddle,
         QPointF(20, 0), QPointF(40, 0), QPointF(40, 20), true},
        {"spread at the left edge", QPointF(16, 110), QPointF(0, 20), QPointF(0, 90), QPointF(),
         false},
        {"spread by the right edge", QPointF(w - 110, h - 100), QPointF(20, 0), QPointF(90, 0),
         QPointF(), false},
        {"spread, then moved towards the top left corner", QPointF(w / 2, h / 2), QPointF(20, 0),
         QPointF(90, 0), QPointF(130 - w / 2, 80 - h / 2), false},
        {"spread at the right edge, then moved out over it", QPointF(w - 60, 200), QPointF(0, 20),
         QPointF(0, 80), QPointF(50, 0), false},
        {"spread in the middle, then moved far down", QPointF(w / 2, 130), QPointF(20, 0),
         QPointF(90, 0), QPointF(0, h - 230), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QPointF origin = pageRect.topLeft();
        constexpr int steps = 10;
        // Where a finger (side -1 or 1) is at a step: spreading in the first ten, moving in the
        // next ten.
        const auto finger = [&](int step, qreal side) {
            const qreal spread = qreal(std::min(step, steps)) / steps;
            const qreal moved = qreal(std::max(step - steps, 0)) / steps;
            return (origin + c.at + c.by * moved + (c.gap + c.spread * spread) * side).toPoint();
        };
        const auto midpoint = [&](int step) {
            return QPointF(finger(step, -1) + finger(step, 1)) / 2;
        };
        // The window hands the fingers' moves to the pinch on its next frame.
        const auto pinchSees = [&](int step) {
            return (handlerCentroid(pinch) - midpoint(step)).manhattanLength() < 1;
        };
        // The picture's point under the fingers as they touch it.
        const QPointF touched = picture->mapFromScene(midpoint(0));
        QTest::touchEvent(window, touch)
            .press(0, finger(0, -1), window)
            .press(1, finger(0, 1), window);
        const int last = c.by.isNull() ? steps : 2 * steps;
        for (int step = 1; step <= last; ++step) {
            QTest::touchEvent(window, touch)
                .move(0, finger(step, -1), window)
                .move(1, finger(step, 1), window);
            ASSERT_TRUE(settle([&] { return pinchSees(step); })) << "step " << step;
            const QRectF drawn = drawnRect(picture);
            EXPECT_TRUE(liesWithin(drawn, pageRect))
                << "step " << step << ": " << drawn.x() << "," << drawn.y() << " " << drawn.width()
                << "x" << drawn.height();
            EXPECT_EQ(pages->property("contentX").toReal(), restingX) << "step " << step;
            if (c.follows) {
                const QPointF under = picture->mapFromScene(midpoint(step));
                EXPECT_LT((under - touched).manhattanLength(), 1)
                    << "step " << step << ": " << under.x() << "," << under.y() << " for "
                    << touched.x() << "," << touched.y();
            }
        }
        QTest::touchEvent(window, touch)
            .release(0, finger(last, -1), window)
            .release(1, finger(last, 1), window);
        // The pinch starts once the fingers have moved a little: it zooms from there.
        EXPECT_GT(picture->scale(), 1.2) << "the fingers zoomed it";
        const QRectF after = drawnRect(picture);
        EXPECT_TRUE(liesWithin(after, pageRect))
            << after.x() << "," << after.y() << " " << after.width() << "x" << after.height();
        EXPECT_EQ(shown.state->index(), 1);
        EXPECT_EQ(pages->property("contentX").toReal(), restingX);

        for (int notch = 0; notch < 20; ++notch) {
            ASSERT_NO_FATAL_FAILURE(sendWheel(window, fitted.center(), -120, wheelTime += 100));
        }
        ASSERT_TRUE(settle([&] { return picture->scale() == 1; }));
        EXPECT_EQ(drawnRect(picture), fitted);
    }
}

// A voice message that this computer cannot play says so in the window's message bar, which
// goes again once its four seconds are over.
TEST_F(ChatPageViewTest, AVoiceMessageThatCannotPlaySaysSoInTheMessageBarForItsTime) {
    // The app's players, which know no such file.
    const ScriptedVideoPlayers scripted;
    ASSERT_NO_FATAL_FAILURE(seedRoom());
    const QByteArray sound("no sound at all");
    const QString uri = homeserver.addMedia(sound, QStringLiteral("audio/ogg"));
    const QString voice =
        homeserver.appendEvent(roomId, bob, QStringLiteral("m.room.message"),
                               QJsonObject{{"msgtype", "m.audio"},
                                           {"body", "voice.ogg"},
                                           {"url", uri},
                                           {"info", QJsonObject{{"mimetype", "audio/ogg"},
                                                                {"size", sound.size()},
                                                                {"duration", 4000}}},
                                           {"org.matrix.msc3245.voice", QJsonObject{}}});
    ASSERT_TRUE(settle([&] { return client->getRoomById(roomId)->lastEvent()->eventId == voice; }));
    ASSERT_NO_FATAL_FAILURE(openView());
    QQuickItem *button = nullptr;
    ASSERT_TRUE(settle([&] {
        QQuickItem *tile = findShown(QStringLiteral("audio_tile_") + voice);
        button = tile ? findShown(tile, QStringLiteral("audio_play_button")) : nullptr;
        return button && button->width() > 0;
    }));
    auto *bar = host->rootObject()->findChild<QObject *>(QStringLiteral("app_message_bar"));
    ASSERT_TRUE(bar);
    EXPECT_FALSE(bar->property("visible").toBool());

    click(button, Qt::LeftButton);
    ASSERT_TRUE(settle([&] { return bar->property("opened").toBool(); }));
    QElapsedTimer shownFor;
    shownFor.start();
    EXPECT_EQ(bar->property("text").toString(), qtTrId("audioCannotBePlayed"));
    EXPECT_EQ(scripted.players.size(), 1) << "one player tried the file";
    ASSERT_TRUE(settle([&] { return !bar->property("visible").toBool(); }));
    // Seen a moment after it opened, by a timer of 4 s that may run out up to 5% early.
    EXPECT_GE(shownFor.elapsed(), 3500);
}

// A video opened from its tile flies from the tile to its fitted place in the viewer and back
// on Escape; a video that cannot play has its note 24 px above the 72 px bar, or above the
// window's lower edge in full-window mode.
TEST_F(ChatPageViewTest, TheViewersVideoFliesFromItsTileAndItsNoteSitsAboveTheBar) {
    testing::LanguageScope english(Language::english);
    const ScriptedVideoPlayers scripted;
    seedRoom();
    QStringList videos;
    for (const char fill : {'x', 'v'}) {
        const QString uri =
            homeserver.addMedia(QByteArray(4000, fill), QStringLiteral("video/mp4"));
        videos.append(
            homeserver.appendEvent(roomId, bob, QStringLiteral("m.room.message"),
                                   QJsonObject{{"msgtype", "m.video"},
                                               {"body", "clip.mp4"},
                                               {"url", uri},
                                               {"info", QJsonObject{{"mimetype", "video/mp4"},
                                                                    {"size", 4000},
                                                                    {"w", 640},
                                                                    {"h", 360},
                                                                    {"duration", 60000}}}}));
        // Apart, so that they show as two tiles rather than an album.
        homeserver.sendTextMessage(roomId, bob, QStringLiteral("and then"));
    }
    videos.append(homeserver.sendTextMessage(roomId, bob, QStringLiteral("last")));
    ASSERT_TRUE(
        settle([&] { return client->getRoomById(roomId)->lastEvent()->eventId == videos[2]; }));
    videos.removeLast();
    openView();
    QQuickItem *pages = viewerPart<QQuickItem>(QStringLiteral("media_viewer_pages"));
    ASSERT_TRUE(pages);
    auto *flight = viewerPart<HeroFlight>();
    auto *state = viewerPart<MediaViewerState>();
    ASSERT_TRUE(flight && state);
    const auto videoPicture = [this](const QString &eventId) -> QQuickItem * {
        QQuickItem *page = findShown(QStringLiteral("viewer_video_") + eventId);
        return page ? findShown(page, QStringLiteral("video_picture")) : nullptr;
    };
    auto steps = std::make_shared<QList<FlightStep>>();
    const QMetaObject::Connection recording = QObject::connect(
        flight, &HeroFlight::progressChanged, flight, [flight, steps, videoPicture] {
            if (!flight->eventId().isEmpty()) {
                if (QQuickItem *item = videoPicture(flight->eventId())) {
                    steps->append({flight->progress(), drawnRect(item)});
                }
            }
        });
    QQuickItem *tile = nullptr;
    ASSERT_TRUE(settle([&] {
        QQuickItem *row = eventItem(controller->model().rowOfEvent(videos[1]));
        tile = row ? findShown(row, QStringLiteral("video_tile_picture")) : nullptr;
        return tile && tile->width() > 0;
    }));
    const QRectF tileRect = drawnRect(tile);
    click(tile, Qt::LeftButton);
    ASSERT_TRUE(settle([&] {
        return state->currentEventId() == videos[1] && steps->size() >= 2 &&
               flight->eventId().isEmpty();
    }));
    QQuickItem *picture = videoPicture(videos[1]);
    ASSERT_TRUE(picture);
    const QRectF fitted = drawnRect(picture);
    expectSameRect(steps->first().drawn, tileRect, "it starts over the tile");
    expectSameRect(steps->last().drawn, fitted, "it lands at its place");
    // Fitted below the 52 px top inset, at the video's shape.
    const QSizeF window = pageItem->window()->size();
    EXPECT_NEAR(fitted.width() / fitted.height(), 640.0 / 360.0, 0.001);
    EXPECT_NEAR(fitted.center().x(), window.width() / 2, 0.01);
    EXPECT_NEAR(fitted.center().y(), 52 + (window.height() - 52) / 2, 0.01);
    EXPECT_EQ(tile->opacity(), 0) << "the tile's picture is in the viewer";

    // Escape: back into the tile, and the viewer is gone.
    steps->clear();
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(pageItem->window(), &escape);
    ASSERT_TRUE(settle([&] { return !pages->isVisible() && tile->opacity() == 1; }));
    ASSERT_GE(steps->size(), 2);
    expectSameRect(steps->first().drawn, fitted, "it leaves from its place");
    expectSameRect(steps->last().drawn, tileRect, "it lands on the tile");

    // The video that cannot play: its note 24 px above the bar.
    ASSERT_TRUE(
        QMetaObject::invokeMethod(pageItem->findChild<QObject *>(QStringLiteral("media_viewer")),
                                  "openOn", Q_ARG(QString, videos[0])));
    QQuickItem *note = nullptr;
    ASSERT_TRUE(settle([&] {
        QQuickItem *page = findShown(QStringLiteral("viewer_video_") + videos[0]);
        note = page ? findShown(page, QStringLiteral("video_unplayable_note")) : nullptr;
        return note && note->isVisible() && state->currentEventId() == videos[0];
    }));
    QQuickItem *bar = findShown(QStringLiteral("media_viewer_bottom_bar"));
    ASSERT_TRUE(bar);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->height(), 72);
    EXPECT_EQ(drawnRect(bar).bottom(), window.height());
    EXPECT_EQ(drawnRect(bar).top() - drawnRect(note).bottom(), 24);
    state->toggleFullWindow();
    ASSERT_TRUE(settle([&] { return !bar->isVisible(); }));
    EXPECT_EQ(window.height() - drawnRect(note).bottom(), 24);
    QCoreApplication::sendEvent(pageItem->window(), &escape);
    QCoreApplication::sendEvent(pageItem->window(), &escape);
    ASSERT_TRUE(settle([&] { return !pages->isVisible(); }));
    QObject::disconnect(recording);
}

// The viewer's Forward hands the shown picture alone to the forward chooser and makes way
// for it.
TEST_F(ChatPageViewTest, TheViewersForwardOffersTheShownPictureToTheChooser) {
    testing::LanguageScope english(Language::english);
    seedRoom();
    const QString picture = seedPicture();
    ASSERT_FALSE(HasFailure());
    openView();
    const auto forwards = recordSignal(controller, &ChatPageController::forwardRequested);
    QQuickItem *pictureTile = newestPicture();
    ASSERT_TRUE(pictureTile);
    click(pictureTile, Qt::LeftButton);
    QQuickItem *forward = nullptr;
    ASSERT_TRUE(settle([&] {
        forward = findShown(QStringLiteral("media_viewer_forward"));
        return forward && forward->isVisible();
    }));
    click(forward, Qt::LeftButton);
    ASSERT_TRUE(settle([&] { return forwards->size() == 1; }));
    EXPECT_EQ(forwards->first().first().toStringList(), QStringList{picture});
    QQuickItem *chooser = nullptr;
    ASSERT_TRUE(settle([&] {
        chooser = findShown(QStringLiteral("forward_chooser_search"));
        return chooser && chooser->isVisible();
    }));
    EXPECT_TRUE(settle([&] { return !forward->isVisible(); })) << "the viewer closed";
    // A chosen chat reads in the on-accent colour over the highlight, both its lines.
    QQuickItem *row = findShown(QStringLiteral("forward_row_") + roomId);
    ASSERT_TRUE(row);
    click(row, Qt::LeftButton);
    // The rows are made again for the choice.
    ASSERT_TRUE(settle([&] {
        row = findShown(QStringLiteral("forward_row_") + roomId);
        return row && row->property("highlighted").toBool();
    }));
    for (const char *name : {"forward_row_name", "forward_row_detail"}) {
        QQuickItem *label = findShown(row, QString::fromLatin1(name));
        ASSERT_TRUE(label) << name;
        EXPECT_EQ(label->property("color").value<QColor>(), Theme::of(*engine)->onAccent()) << name;
    }
    click(findShown(QStringLiteral("forward_chooser_close")), Qt::LeftButton);
    ASSERT_TRUE(settle([&] { return !chooser->isVisible(); }));
}

} // namespace
} // namespace zv::testing

namespace zv::testing {
namespace {

// The app bar of the running page: the pinned bar under it, the selection's actions while
// selecting, and the chat menu's entries.
TEST_F(ChatPageViewTest, TheAppBarShowsThePinsTheSelectionActionsAndTheMenu) {
    seedRoom();
    const QString pinned = client->getRoomById(roomId)->lastEvent()->eventId;
    homeserver.appendEvent(roomId, sync.ownUserId(), QStringLiteral("m.room.pinned_events"),
                           QJsonObject{{"pinned", QJsonArray{pinned}}}, QString());
    openView(roomId, false);
    QQuickItem *title = nullptr;
    ASSERT_TRUE(settle([&] {
        title = findShown(QStringLiteral("chat_pinned_title"));
        return title && title->isVisible();
    }));
    EXPECT_EQ(title->property("text").toString(), qtTrId("chatPinnedMessage"));
    QQuickItem *preview = findShown(QStringLiteral("chat_pinned_preview"));
    ASSERT_TRUE(preview);
    EXPECT_TRUE(settle([&] { return preview->property("text").toString() == "hello 4"; }))
        << preview->property("text").toString().toStdString();

    controller->selection().enterMode();
    QQuickItem *copy = nullptr;
    ASSERT_TRUE(settle([&] {
        copy = findShown(QStringLiteral("chat_selection_copy"));
        return copy && copy->isVisible();
    }));
    EXPECT_FALSE(copy->isEnabled()) << "nothing is selected yet";
    for (const char *hidden : {"chat_selection_edit", "chat_selection_delete",
                               "chat_selection_more", "chat_menu_button"}) {
        QQuickItem *item = findShown(QString::fromLatin1(hidden));
        ASSERT_TRUE(item) << hidden;
        EXPECT_FALSE(item->isVisible()) << hidden;
    }
    QQuickItem *name = findShown(QStringLiteral("chat_page_title"));
    ASSERT_TRUE(name);
    EXPECT_EQ(name->property("text").toString(), qtTrId("chatSelectMessages"));
    controller->selection().clear();

    QQuickItem *menuButton = nullptr;
    ASSERT_TRUE(settle([&] {
        menuButton = findShown(QStringLiteral("chat_menu_button"));
        return menuButton && menuButton->isVisible();
    }));
    QMetaObject::invokeMethod(menuButton, "clicked");
    QQuickItem *select = nullptr;
    ASSERT_TRUE(settle([&] {
        select = findShown(QStringLiteral("chat_menu_entry_1"));
        return select && select->isVisible();
    }));
    QMetaObject::invokeMethod(select, "triggered");
    EXPECT_TRUE(settle([&] { return controller->selection().active(); }))
        << "\"Select messages\" enters selection mode";
}

} // namespace
} // namespace zv::testing

namespace zv::testing {
namespace {

// In a direct chat the partner is the only one who can type: the strip shows no avatar.
TEST_F(ChatPageViewTest, TheTypingRowOfADirectChatHasNoAvatar) {
    homeserver.addUser(bob, QStringLiteral("pw"), QStringLiteral("Bob"));
    const QString direct = homeserver.createDirectChat(sync.ownUserId(), bob);
    homeserver.sendTextMessage(direct, bob, QStringLiteral("hi"));
    ASSERT_TRUE(settle([&] {
        const auto room = client->getRoomById(direct);
        return room && room->lastEvent() && room->directChatPartnerId();
    }));
    openView(direct);
    const QJsonObject typingEvent{{"type", "m.typing"},
                                  {"content", QJsonObject{{"user_ids", QJsonArray{bob}}}}};
    homeserver.pushSync(QJsonObject{
        {"rooms",
         QJsonObject{
             {"join",
              QJsonObject{
                  {direct, QJsonObject{{"ephemeral",
                                        QJsonObject{{"events", QJsonArray{typingEvent}}}}}}}}}}});
    QQuickItem *typing = nullptr;
    ASSERT_TRUE(settle([&] {
        typing = findShown(QStringLiteral("typing_row"));
        return typing && typing->isVisible();
    }));
    QQuickItem *avatar = findShown(QStringLiteral("typing_avatar"));
    ASSERT_TRUE(avatar);
    EXPECT_FALSE(avatar->isVisible());
}

// The back action closes what is open on the chat page before it leaves the page; a page
// another page was pushed over takes neither Escape nor back.
// The items of the chat (a sign-in request's countdown) know whether the chat's page is the
// current one: not while another page is pushed over it.
TEST_F(ChatPageViewTest, ItsItemsSeeThePageCurrentOnlyWhileNothingIsPushedOverIt) {
    seedRoom();
    openView();
    MessageDisplay *display = controller->messageDisplay();
    const QString chat = QStringLiteral("/rooms/") + roomId;
    EXPECT_TRUE(display->pageCurrent());
    app->router()->push(chat + QStringLiteral("/details"));
    ASSERT_TRUE(settle([&] { return app->router()->page() == QStringLiteral("chatDetails"); }));
    EXPECT_FALSE(display->pageCurrent());
    app->router()->pop();
    ASSERT_TRUE(settle([&] { return app->router()->location() == chat; }));
    EXPECT_TRUE(display->pageCurrent());
}

// A message that arrives while the chat's window is not the active one stays unread on the
// server, though it is on screen; once the window is active again it is marked read.
TEST_F(ChatPageViewTest, AMessageArrivingWhileTheWindowIsInactiveIsMarkedReadOnlyOnceItIsBack) {
    seedRoom();
    openView();
    const auto receiptsFor = [&](const QString &eventId) {
        int count = 0;
        for (const RecordedRequest &request : requests(QStringLiteral("/read_markers"), "POST")) {
            count += request.json().value(QStringLiteral("m.fully_read")).toString() == eventId;
        }
        return count;
    };
    QQuickWindow *window = pageItem->window();
    ASSERT_TRUE(settle([&] {
        return receiptsFor(client->getRoomById(roomId)->lastEvent()->eventId) == 1 &&
               !controller->readMarkerInFlight();
    })) << "the open chat reads its newest message";

    // Another window of the app takes the focus; the app itself stays in the foreground.
    QWindow other;
    other.resize(100, 100);
    other.show();
    other.requestActivate();
    ASSERT_TRUE(settle([&] { return !window->isActive() && !controller->pageActive(); }));
    EXPECT_EQ(QGuiApplication::applicationState(), Qt::ApplicationActive);

    const QString arrived =
        homeserver.sendTextMessage(roomId, bob, QStringLiteral("are you there?"));
    ASSERT_TRUE(settle([&] {
        return controller->model().rowOfEvent(arrived) == 0 &&
               controller->newestVisibleEventId() == arrived;
    })) << "the message is on screen";
    EXPECT_FALSE(controller->readMarkerInFlight());
    EXPECT_EQ(receiptsFor(arrived), 0) << "not read while the window is inactive";

    other.hide();
    window->requestActivate();
    ASSERT_TRUE(settle([&] { return receiptsFor(arrived) == 1; }))
        << "read once the window is active again";
    const QList<RecordedRequest> sent = requests(QStringLiteral("/read_markers"), "POST");
    EXPECT_EQ(sent.last().json().value(QStringLiteral("m.read")).toString(), arrived);
}

TEST_F(ChatPageViewTest, BackClosesTheSearchFirstButNotUnderAPushedPage) {
    seedRoom();
    openView();
    BackNavigationScope *back = app->backNavigation();
    ASSERT_TRUE(back);
    const QString chat = QStringLiteral("/rooms/") + roomId;
    controller->openSearch();
    ASSERT_TRUE(controller->search()->isOpen());

    app->router()->push(chat + QStringLiteral("/details"));
    ASSERT_TRUE(settle([&] { return app->router()->page() == QStringLiteral("chatDetails"); }));
    EXPECT_TRUE(back->handleBack(true));
    ASSERT_TRUE(settle([&] { return app->router()->location() == chat; }));
    EXPECT_TRUE(controller->search()->isOpen()) << "the covered page kept its search";

    EXPECT_TRUE(back->handleBack(false));
    EXPECT_FALSE(controller->search()->isOpen());
    EXPECT_EQ(app->router()->location(), chat);

    // Nothing left open: the back action leaves the chat.
    EXPECT_TRUE(back->handleBack(false));
    EXPECT_TRUE(settle([&] { return app->router()->location() == QStringLiteral("/rooms"); }));
}

// The composer's "Link" asks for the address in "Add link", which stays open with the reason
// until the address is one, then puts the selected text as a markdown link in its place.
TEST_F(ChatPageViewTest, AddLinkStaysOpenOnABadAddressThenLinksTheSelectedWord) {
    seedRoom();
    openView();
    controller->composer().setValue(QStringLiteral("see word here"), 4, 8);
    QQuickItem *menu = findShown(QStringLiteral("composer_format_menu"));
    QObject *menuObject =
        menu ? static_cast<QObject *>(menu)
             : pageItem->findChild<QObject *>(QStringLiteral("composer_format_menu"));
    ASSERT_TRUE(menuObject);
    menuObject->setProperty("selectionStartAt", 4);
    menuObject->setProperty("selectionEndAt", 8);
    QObject *linkItem = pageItem->findChild<QObject *>(QStringLiteral("composer_format_link"));
    ASSERT_TRUE(linkItem);
    ASSERT_TRUE(QMetaObject::invokeMethod(linkItem, "triggered"));
    QObject *dialog = pageItem->findChild<QObject *>(QStringLiteral("composer_link_dialog"));
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(settle([&] { return dialog->property("opened").toBool(); }));
    // In the app's language.
    EXPECT_EQ(dialog->property("title").toString(), qtTrId("chatAddLink"));
    QQuickItem *input = findShown(QStringLiteral("composer_link_input"));
    QQuickItem *ok = findShown(QStringLiteral("composer_link_ok"));
    QQuickItem *cancel = findShown(QStringLiteral("composer_link_cancel"));
    ASSERT_TRUE(input && ok && cancel);
    EXPECT_EQ(input->property("placeholderText").toString(), QStringLiteral("www..."));
    EXPECT_EQ(ok->property("text").toString(), qtTrId("ok"));
    EXPECT_EQ(cancel->property("text").toString(), qtTrId("cancel"));

    struct Case {
        const char *entry;
        const char *error;
    };
    for (const Case &c : {Case{"", "chatLinkFillOut"}, Case{"a:x", "chatLinkInvalid"}}) {
        SCOPED_TRACE(c.entry);
        input->setProperty("text", QString::fromUtf8(c.entry));
        click(ok, Qt::LeftButton);
        QQuickItem *error = nullptr;
        EXPECT_TRUE(settle([&] {
            error = findShown(QStringLiteral("composer_link_error"));
            return error && error->isVisible() &&
                   error->property("text").toString() == qtTrId(c.error);
        }));
        EXPECT_TRUE(dialog->property("visible").toBool());
        EXPECT_EQ(controller->composer().text(), QStringLiteral("see word here"));
    }

    input->setProperty("text", QStringLiteral("example.com"));
    click(ok, Qt::LeftButton);
    EXPECT_TRUE(settle([&] {
        return controller->composer().text() == "see [word](https://example.com) here" &&
               !dialog->property("visible").toBool();
    })) << controller->composer().text().toStdString();
    EXPECT_EQ(controller->composer().selectionStart(), controller->composer().selectionEnd());
}

} // namespace
} // namespace zv::testing
