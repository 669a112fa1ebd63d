/*
 * Fills one room with texts shaped like markup, opens the real app window over it and checks that
 * view after view draws them literally. SetUp puts the names, messages, reaction and folder on the
 * fake homeserver or straight into the client, and openWindow then routes to the room and finds
 * the page's controller. The test walks through a table of steps that share this window, so a step
 * that opens a dialog closes it before the next. Views are looked up by name and polled, because
 * they appear and fill in while events are processed.
 */
#include "api/matrix_exception.h"
#include "app/app_router.h"
#include "app/chat_app.h"
#include "app/clients_controller.h"
#include "app/qml_root_view_host.h"
#include "app/run_with_loading_dialog.h"
#include "message_view/formatted_message_cache.h"
#include "pages/chat/chat_page_test_fixture.h"
#include "support/markup_texts.h"

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <gtest/gtest.h>

namespace zv::testing {
namespace {

const QString roomId = QStringLiteral("!markup:localhost");
const QString bob = QStringLiteral("@bob:localhost");

// Names, captions, quotes, reaction keys, link previews, state lines, room and folder names,
// account names and server errors, each written as markup.
const QString bobName = markupFont + QStringLiteral("Support</font>");
const QString roomName = markupLink + QStringLiteral("Dev</a> team");
const QString greeting = markupUnderline + QStringLiteral(" hello");
const QString topic = markupLink + QStringLiteral("topic</a>");
const QString caption = markupFont + QStringLiteral("caption</font>");
const QString forwarder = markupLink + QStringLiteral("Carol</a>");
// The shared image constant stops inside an attribute, so the text after it has to close the quote
// and the tag. The account name below does the same.
const QString lastWords = markupImage + QStringLiteral("3\"> bye");
// Matrix keeps user-made tags under the "u." prefix. The chat list check looks for the part after
// it.
const QString folderTag = QStringLiteral("u.") + markupFont + QStringLiteral("Work</font>");
const QString accountName = markupImage + QStringLiteral("me\">Alice");
const QString serverError = markupFont + QStringLiteral("Server is sad</font>");

// The real app window, offscreen, over a room whose every text is markup-shaped.
class MarkupTextsViewTest : public ChatPageFixture {
protected:
    void SetUp() override {
        ChatPageFixture::SetUp();
        // Gives the signed-in account its markup name, which the account menu step looks for.
        homeserver.addUser(sync.ownUserId(), QStringLiteral("pw"), accountName);
        // A real 8 × 8 PNG is encoded in memory, so the avatar and the image message refer to
        // bytes that can be decoded.
        QByteArray png;
        QImage picture(8, 8, QImage::Format_RGB32);
        picture.fill(Qt::blue);
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
        bobAvatar = homeserver.addMedia(png);
        homeserver.addUser({bob, QStringLiteral("pw"), bobName, bobAvatar});
        homeserver.createRoom(sync.ownUserId(), {bob}, roomName, roomId);
        // The id is kept because the reply, the reaction and the name of the reactions row all
        // refer to this message.
        greetingId = homeserver.sendTextMessage(roomId, bob, greeting);
        // Sent by Bob so that the timeline gets a state line with his name in it.
        homeserver.appendEvent(roomId, bob, QStringLiteral("m.room.topic"), {{"topic", topic}});
        homeserver.appendEvent(roomId, bob, QStringLiteral("m.room.message"),
                               {{"msgtype", "m.image"},
                                {"body", caption},
                                {"filename", "cat.png"},
                                {"url", homeserver.addMedia(png)},
                                {"info", QJsonObject{{"w", 80}, {"h", 60}}}});
        // The body starts with the quoted fallback of a Matrix reply, and the relation names the
        // greeting, so the quote repeats text that looks like markup.
        homeserver.appendEvent(
            roomId, sync.ownUserId(), QStringLiteral("m.room.message"),
            {{"msgtype", "m.text"},
             {"body", QString(QStringLiteral("> <@bob:localhost> ") + greeting + "\n\nanswer")},
             {"m.relates_to",
              QJsonObject{{"m.in_reply_to", QJsonObject{{"event_id", greetingId}}}}}});
        // The reaction key is free text chosen by the sender, so it can carry markup just as a
        // message can.
        homeserver.appendEvent(roomId, bob, QStringLiteral("m.reaction"),
                               {{"m.relates_to", QJsonObject{{"rel_type", "m.annotation"},
                                                             {"event_id", greetingId},
                                                             {"key", markupUnderline}}}});
        homeserver.appendEvent(roomId, bob, QStringLiteral("m.room.message"),
                               {{"msgtype", "m.text"},
                                {"body", "passed on"},
                                {"com.zavivari.forward", QJsonObject{{"name", forwarder}}}});
        // Sent last on purpose: it becomes the chat list preview, and its arrival shows that the
        // events before it have been synced.
        homeserver.sendTextMessage(roomId, bob, lastWords);
        ASSERT_TRUE(settle([&] {
            const auto room = client->getRoomById(roomId);
            return room && room->lastEvent() &&
                   room->lastEvent()->content.value("body") == lastWords;
        }));
        // The folder tag is account data, applied directly to the client after the wait above has
        // made the room known.
        applyJoined(
            roomId,
            QJsonObject{
                {"account_data",
                 QJsonObject{
                     {"events",
                      QJsonArray{QJsonObject{
                          {"type", "m.tag"},
                          {"content",
                           QJsonObject{{"tags", QJsonObject{{folderTag, QJsonObject{}}}}}}}}}}}});
    }

    void TearDown() override {
        // Without an open window there is nothing to wind down, and app would still be null.
        if (host) {
            // The texts drawn on the pool are shown, and the pictures they name asked for,
            // before the views go.
            EXPECT_TRUE(settle([] { return FormattedMessageCache::shared().pendingCount() == 0; }));
            // Leaving the room closes the chat page while its controller, client and engine are
            // still alive.
            app->router()->go(QStringLiteral("/rooms"));
            settleBriefly();
            // The host was built on the engine and holds its views, so it goes first.
            host.reset();
            engine.reset();
            // Objects given to deleteLater are removed now; otherwise they could outlive the
            // client that the base TearDown takes away.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        ChatPageFixture::TearDown();
    }

    void openWindow() {
        engine = std::make_unique<QQmlEngine>();
        host = std::make_unique<QmlRootViewHost>(*engine);
        // The host gets the fixture's client and store, so the window shows the room prepared in
        // SetUp.
        host->showChatApp(std::make_shared<ClientList>(ClientList{sharedClient()}), {},
                          store.get());
        app = qobject_cast<ChatApp *>(host->controller());
        ASSERT_TRUE(app);
        window = qobject_cast<QQuickWindow *>(host->rootObject());
        ASSERT_TRUE(window);
        app->router()->go(QStringLiteral("/rooms/") + roomId);
        // The page may not exist at first, so it is looked up anew on each try. The model counts
        // from the newest event, so row 0 for the last event means that the timeline has caught
        // up.
        ASSERT_TRUE(settle([&] {
            auto *page = qobject_cast<QQuickItem *>(view("chat_page"));
            controller = page ? qobject_cast<ChatPageController *>(
                                    page->property("controller").value<QObject *>())
                              : nullptr;
            return controller && controller->model().rowOfEvent(
                                     client->getRoomById(roomId)->lastEvent()->eventId) == 0;
        }));
    }

    QObject *view(const char *name) const {
        // Gives null while the view does not exist. Callers ask again on each poll and do not keep
        // the pointer, as dialogs come and go.
        return findViewObject(window, QString::fromLatin1(name));
    }

    // The view shows marked-up texts, each as written.
    void expectDrawnAsWritten(const char *name, const std::function<bool()> &shown = {}) {
        // Names the view in each failure below, since many steps share this helper.
        SCOPED_TRACE(name);
        MarkupTexts texts;
        // Requires at least one marked-up text, so an empty or unfinished view cannot pass. Each
        // poll reads the texts afresh, and the check after the loop judges the last reading.
        EXPECT_TRUE(settle([&] {
            texts = markupTextsUnder(view(name));
            return !texts.shown.isEmpty() && (!shown || shown());
        })) << texts.shown.join(" | ").toStdString();
        EXPECT_TRUE(texts.readAsMarkup.isEmpty()) << texts.readAsMarkup.join("\n").toStdString();
    }

    // Declared before the host, so that even without TearDown the host would be destroyed first.
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<QmlRootViewHost> host;
    // This pointer and the two below refer to objects reached through the host and are not owned
    // here; they are invalid once the host is reset.
    ChatApp *app = nullptr;
    QQuickWindow *window = nullptr;
    ChatPageController *controller = nullptr;
    QString greetingId;
    QString bobAvatar;
};

TEST_F(MarkupTextsViewTest, EveryViewDrawsSenderAndServerTextsAsWritten) {
    openWindow();
    // A failed ASSERT inside openWindow leaves just that function, so the test checks again before
    // it uses the controller.
    ASSERT_TRUE(controller);
    // Matches a whole text. The returned function runs after this one has ended, so it copies its
    // arguments instead of referring to them.
    const auto shows = [&](const char *name, const QString &text) {
        return [this, name, text] { return markupTextsUnder(view(name)).shown.contains(text); };
    };
    // Matches part of a text, for views that set the string among other words, such as a state
    // line or a dialog message.
    const auto showsSomewhere = [&](const char *name, const QString &part) {
        return [this, name, part] {
            for (const QString &text : markupTextsUnder(view(name)).shown) {
                if (text.contains(part)) {
                    return true;
                }
            }
            return false;
        };
    };

    struct View {
        const char *name;
        // Brings the view up and checks it.
        std::function<void()> show;
    };
    // The order counts: the steps run one after another in the same window and rely on the room
    // opened before the first.
    const View views[] = {
        {"chat list: room names, previews, folders",
         [&] {
             expectDrawnAsWritten("chat_list_page", [&] {
                 return shows("chat_list_page", roomName)() &&
                        showsSomewhere("chat_list_page", lastWords)() &&
                        showsSomewhere("chat_list_page", QStringLiteral("Work</font>"))();
             });
         }},
        {"chat page: header, names, quotes, captions, state lines, reactions",
         [&] {
             expectDrawnAsWritten("chat_page", [&] {
                 // Bob's name is in the sender line and the state line; the caption goes
                 // through the message renderer, which escapes it.
                 return showsSomewhere("chat_page", roomName)() && shows("chat_page", bobName)() &&
                        showsSomewhere("chat_page", bobName + QLatin1Char(' '))() &&
                        shows("chat_page", forwarder)() && shows("chat_page", markupUnderline)() &&
                        shows("chat_page", greeting)();
             });
         }},
        {"reactors of a reaction",
         [&] {
             // As a long press or secondary click on the chip asks.
             QObject *row = nullptr;
             // The row carries the event id in its name and is created with the message, so the
             // step waits for it to appear.
             ASSERT_TRUE(settle([&] {
                 row = view(("reactions_" + greetingId).toUtf8().constData());
                 return row != nullptr;
             }));
             // Reads the reaction from the display that feeds the page, so the signal below
             // carries the value a real press would.
             const QList<MessageReaction> reactions =
                 controller->messageDisplay()
                     ->item(greetingId, {}, {}, false, Qt::black, Qt::blue, 570)
                     .reactions;
             // Guards the index below and shows that the one reaction sent in SetUp was counted
             // once.
             ASSERT_EQ(reactions.size(), 1);
             ASSERT_TRUE(QMetaObject::invokeMethod(row, "reactorsRequested",
                                                   Q_ARG(zv::MessageReaction, reactions[0])));
             expectDrawnAsWritten("reactors_dialog", shows("reactors_dialog", bobName));
             // The reactor's chip draws the member's own picture.
             QObject *member =
                 findViewObject(view("reactors_dialog"), QStringLiteral("reactors_dialog_member"));
             ASSERT_NE(member, nullptr);
             QObject *face = nullptr;
             // The picture's item can appear later than the dialog's text, so it needs a wait of
             // its own.
             ASSERT_TRUE(settle([&] {
                 face = findViewObject(member, QStringLiteral("avatar_face"));
                 return face != nullptr;
             }));
             const auto *faceItem = qobject_cast<QQuickItem *>(face);
             ASSERT_NE(faceItem, nullptr);
             // The address is a property of the item around the face. It must equal Bob's uploaded
             // avatar, which shows that the chip belongs to the right member.
             EXPECT_EQ(faceItem->parentItem()->property("uri").toString().toStdString(),
                       bobAvatar.toStdString());
             QMetaObject::invokeMethod(view("reactors_dialog"), "close");
         }},
        {"composer's reply bar",
         [&] {
             controller->replyAction(greetingId);
             expectDrawnAsWritten("composer_target_banner",
                                  showsSomewhere("composer_target_banner", bobName));
         }},
        {"account menu",
         [&] {
             QMetaObject::invokeMethod(view("home_tab_settings"), "pressAndHold");
             expectDrawnAsWritten("account_menu", shows("account_menu", accountName));
             QMetaObject::invokeMethod(view("account_menu"), "close");
         }},
        {"alert dialog",
         [&] {
             AlertDialog::Options options;
             options.title = bobName;
             options.message = caption;
             // The task starts at once and stays pending while the dialog is open. Awaiting it
             // here would block before the dialog could be checked, so it is kept and awaited
             // after the close.
             QCoro::Task<std::optional<OkCancelResult>> shown =
                 showOkAlertDialog(app->dialogs(), options);
             expectDrawnAsWritten("app_alert_dialog", shows("app_alert_dialog", bobName));
             QMetaObject::invokeMethod(view("app_alert_dialog"), "close");
             await(std::move(shown));
         }},
        {"loading dialog with a server's error",
         [&] {
             // Fails as a server would, with the markup in the error text of the response.
             std::function<QCoro::Task<bool>()> failing = []() -> QCoro::Task<bool> {
                 throw MatrixException(
                     QJsonObject{{"errcode", "M_UNKNOWN"}, {"error", serverError}});
                 // Control never gets here, but the keyword makes the lambda a coroutine, so the
                 // exception is stored in the task and not thrown at the caller.
                 co_return false;
             };
             QCoro::Task<TaskResult<bool>> running =
                 runWithLoadingDialog<bool>(app->dialogs(), *clock, failing);
             // Searched as a part, since the dialog may put other words around the server's error.
             expectDrawnAsWritten("app_loading_dialog",
                                  showsSomewhere("app_loading_dialog", serverError));
             QMetaObject::invokeMethod(view("app_loading_dialog_close_button"), "clicked");
             // The task ends once the dialog is closed, so it is finished before the next step
             // begins.
             await(std::move(running));
         }},
        {"message bar",
         [&] {
             app->showAppMessage(serverError);
             expectDrawnAsWritten("app_message_bar", shows("app_message_bar", serverError));
         }},
    };
    for (const View &v : views) {
        // The trace names the step in a failure. An ASSERT inside a step ends only that step, and
        // the loop goes on to the next view.
        SCOPED_TRACE(v.name);
        v.show();
    }
}

} // namespace
} // namespace zv::testing
