/*
 * Drives the chat app's window offscreen against the fixture's fake homeserver and checks what the
 * chat list, its folder rail and the contacts pages draw and do. A test describes rooms on `sync`,
 * hands them to the client with applyTo, and polls the event loop until the views have followed.
 * It then finds items by objectName and reads their properties or grabbed pixels, or sends mouse
 * and touch events and looks at the router, the requests and the account data that result. Views
 * follow asynchronously, so a test waits for an item before using it and calls resize before
 * measuring anything. The simulated mouse clock pointerTime is shared between tests, while the
 * window, engine and client list are made anew for each one.
 */
#include "api/matrix_names.h"
#include "app/app_router.h"
#include "app/avatar.h"
#include "app/chat_app.h"
#include "app/exception_to_user_text.h"
#include "app/qml_root_view_host.h"
#include "app/theme.h"
#include "company/contacts/contact_book.h"
#include "company/contacts/contacts_service.h"
#include "message_view/color_luminance.h"
#include "pages/chat_list/chat_list_fixture.h"
#include "support/language_scope.h"
#include "support/quick_input.h"

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QKeyEvent>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtGui/qtestsupport_gui.h>

#include <cmath>
#include <optional>

namespace zv::testing {
namespace {

// The real app window, offscreen, with the fixture's signed-in account and its chats.
class ChatListViewTest : public ChatListFixture {
protected:
    // The base fixture comes first because `sync`, `client` and `store` are its members. The two
    // rooms reach the client before the app is shown, so the list has chats from its first build.
    // A fatal assertion here keeps the test body from running, so the bodies may use `app` and
    // `window` without checking them again.
    void SetUp() override {
        ChatListFixture::SetUp();
        // The message's last word matters beyond this method: the message search test looks for
        // "nine" and expects this text to be found. The name matters too, as a search for "pla"
        // must match this room and not the other.
        sync.joined(QStringLiteral("plans"))
            .name(QStringLiteral("Plans"))
            .message(QStringLiteral("bob"), QStringLiteral("see you at nine"));
        sync.joined(QStringLiteral("ops"))
            .name(QStringLiteral("Ops"))
            .message(QStringLiteral("bob"), QStringLiteral("all quiet"));
        sync.applyTo(*client);
        clients->append(sharedClient());
        host->showChatApp(clients, {}, store.get());
        // Both casts give null when the host holds something of another type. The assertion below
        // then stops the test, which would otherwise dereference null in every helper.
        app = qobject_cast<ChatApp *>(host->controller());
        window = qobject_cast<QQuickWindow *>(host->rootObject());
        ASSERT_TRUE(app && window);
        // The router reaches the chat list only after events have run. Waiting here lets each test
        // start from the same route, which several of them compare with at the end.
        ASSERT_TRUE(processEventsUntil(
            [&] { return app->router()->location() == QStringLiteral("/rooms"); }));
    }

    // The host goes first, while the client and store it was given still exist. Objects released
    // with deleteLater only die when their posted event is delivered, so those events are sent by
    // hand before the base fixture takes its own members down. `app` and `window` are plain
    // pointers got from the host and must not be used after the reset.
    void TearDown() override {
        host.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ChatListFixture::TearDown();
    }

    // Searches the visual tree too: list delegates have no QObject parent to find them by.
    static QQuickItem *find(QQuickItem *root, const QString &name) {
        // The root itself may match. Visibility plays no part, so a result that is not null only
        // says that the item was built; tests rely on this to tell a part that is hidden from one
        // that was never made.
        if (root->objectName() == name) {
            return root;
        }
        // Depth first, and the first match wins. Names such as chat_list_row_unread occur once per
        // row, so they have to be looked up from their row; from the window they would give
        // whichever row comes first.
        for (QQuickItem *child : root->childItems()) {
            if (QQuickItem *found = find(child, name)) {
                return found;
            }
        }
        return nullptr;
    }
    // Null when no item has the name, and possibly a hidden item when one does. Callers that
    // dereference the result straight away have waited for the item before.
    QQuickItem *item(const QString &name) const { return find(window->contentItem(), name); }
    // The shown item of that name: a page of the other layout may still be in the tree.
    QQuickItem *shownItem(const QString &name) const {
        // A lambda cannot name itself inside its own body, so the search receives itself as its
        // second argument and passes it on at each level.
        const auto search = [&](QQuickItem *root, const auto &self) -> QQuickItem * {
            // An item's isVisible already takes its parents into account, so nothing below a
            // hidden item can be shown and the whole branch is skipped. That is how a page left
            // over from the other layout is passed by.
            if (!root->isVisible()) {
                return nullptr;
            }
            // An item squeezed to no width still counts as visible in Qt Quick, hence the second
            // condition. Such an item is not returned, but its children are still searched.
            if (root->objectName() == name && root->width() > 0) {
                return root;
            }
            for (QQuickItem *child : root->childItems()) {
                if (QQuickItem *found = self(child, self)) {
                    return found;
                }
            }
            return nullptr;
        };
        return search(window->contentItem(), search);
    }
    // Judges only the first item of that name in the tree. If a hidden one comes before a shown
    // one the answer is false, so where two pages may hold the same name the tests use shownItem
    // instead. A missing item is simply not shown.
    bool isShown(const QString &name) const {
        QQuickItem *found = item(name);
        return found && found->isVisible() && found->width() > 0;
    }
    // Whether a text of that content is drawn under root.
    static bool showsText(QQuickItem *root, const QString &text) {
        // Reading a property that an item does not have gives an invalid variant, which becomes an
        // empty string. Items without text are thus passed over without a type check, provided the
        // text looked for is not empty.
        if (root->isVisible() && root->property("text").toString() == text) {
            return true;
        }
        // Kept in a variable because childItems returns a list by value: calling it once for begin
        // and once for end would give iterators into two different temporary lists.
        const QList<QQuickItem *> children = root->childItems();
        return std::any_of(children.begin(), children.end(),
                           [&](QQuickItem *child) { return showsText(child, text); });
    }
    // Whether the label of a header button that says what it does is drawn with that text.
    static bool showsLabel(QQuickItem *button, const QString &text) {
        // The label is searched below the given button, so two buttons that each have one do not
        // get mixed up. The button itself must not be null, while a button without such a label
        // gives false.
        QQuickItem *label = find(button, QStringLiteral("header_label_button_label"));
        return button->isVisible() && label && label->isVisible() && label->width() > 0 &&
               label->property("text").toString() == text;
    }
    // Layouts settle when the window draws its next frame.
    void resize(int width) {
        // Only the width changes; the height stays what the window has, and a test that needs
        // another one sets it first so that the same frame lays out both.
        window->setWidth(width);
        bool drawn = false;
        // The slot writes to a local variable through a reference. It is disconnected before the
        // method returns, as a later frame would otherwise write to a variable that no longer
        // exists.
        const QMetaObject::Connection connection =
            QObject::connect(window, &QQuickWindow::afterRendering, [&] { drawn = true; });
        // Asks for a frame even when the width is the one the window already had. Tests use this
        // and call resize with the current width just to let one more frame pass.
        window->update();
        // The result of the wait is left unchecked. If no frame comes, the method still returns
        // and the caller's own assertions decide.
        processEventsUntil([&] { return drawn; }, 2000);
        QObject::disconnect(connection);
        // Runs what the frame itself has posted, so that a caller sees the state after the layout
        // and not in the middle of it.
        QCoreApplication::processEvents();
    }

    // The pointer moves to the point of the window without a button, as a hovering mouse.
    void movePointer(const QPointF &point) {
        // A fatal failure inside a helper only returns from that helper. This wrapper ends
        // movePointer, and the caller wraps its call once more to end the test as well.
        ASSERT_NO_FATAL_FAILURE(
            sendMouse(window, QEvent::MouseMove, point, Qt::NoButton, Qt::NoButton));
    }

    // Filled in SetUp and handed to the host, which shows the chats of the client it holds. A test
    // has one account in it.
    std::shared_ptr<ClientList> clients = std::make_shared<ClientList>();
    // Declared before the host because the host's initialiser takes a reference to it. Members are
    // destroyed in reverse order, so the engine also outlives the host should TearDown not have
    // reset it.
    QQmlEngine engine;
    std::unique_ptr<QmlRootViewHost> host = std::make_unique<QmlRootViewHost>(engine);
    // Set in SetUp from the host's controller and not owned here.
    ChatApp *app = nullptr;
    // The host's root object, likewise not owned. Events are sent to it and items are searched
    // from its contentItem.
    QQuickWindow *window = nullptr;
};

// Walks the widths 1100, 840, 841 and 840 again. The layout changes between 840 and 841, so 840 is
// the last width with chips and 841 the first with the rail, and the folder and search chosen in
// one layout have to survive into the other.
TEST_F(ChatListViewTest, TheAccountsChatsShowAndChipsGiveWayToTheRailAbove840) {
    resize(1100);
    ASSERT_TRUE(processEventsUntil(
        [&] { return isShown(QStringLiteral("chat_list_item_") + roomId("plans")); }));
    EXPECT_TRUE(isShown(QStringLiteral("chat_list_item_") + roomId("ops")));
    // No language is set in this test, and the title reads in Thai. A test that compares English
    // texts sets a LanguageScope first.
    EXPECT_EQ(item(QStringLiteral("chat_list_title"))->property("text").toString(),
              QStringLiteral("แชท"));

    QQuickItem *page = item(QStringLiteral("chat_list_page"));
    ASSERT_TRUE(page);
    // Kept as a plain pointer so that it can be compared after the layout change. The same address
    // later proves that the page kept its controller, and with it the folder and the search.
    QObject *controller = page->property("controller").value<QObject *>();
    ASSERT_TRUE(controller);

    // The rail is expected to be gone here, not merely joined by the chips. Each check after a
    // resize therefore looks at both of them.
    resize(840);
    EXPECT_TRUE(isShown(QStringLiteral("chat_list_page")));
    EXPECT_TRUE(isShown(QStringLiteral("chat_list_folder_chips")));
    EXPECT_FALSE(isShown(QStringLiteral("chat_list_folder_rail")));

    // Groups, and a search typed into the field.
    QMetaObject::invokeMethod(controller, "selectFolder", Q_ARG(int, 2));
    // invokeMethod finds the method by its name and argument types at run time, so a renamed
    // method is noticed only through the checks below. The folder index 2 is the one whose filter
    // reads "groups".
    QMetaObject::invokeMethod(controller, "search", Q_ARG(QString, QStringLiteral("pla")));
    QCoreApplication::processEvents();
    EXPECT_EQ(controller->property("activeFilter").toString(), QStringLiteral("groups"));
    EXPECT_EQ(item(QStringLiteral("chat_search_field"))->property("text").toString(),
              QStringLiteral("pla"));

    // One pixel more than before is enough to swap the chips for the rail.
    resize(841);
    EXPECT_FALSE(isShown(QStringLiteral("chat_list_folder_chips")));
    EXPECT_TRUE(isShown(QStringLiteral("chat_list_folder_rail")));
    // A rebuilt page with a new controller could show the same filter by chance, so identity is
    // compared as well as state.
    EXPECT_EQ(page->property("controller").value<QObject *>(), controller);
    EXPECT_EQ(controller->property("activeFilter").toString(), QStringLiteral("groups"));
    EXPECT_TRUE(controller->property("searchActive").toBool());
    EXPECT_EQ(item(QStringLiteral("chat_search_field"))->property("text").toString(),
              QStringLiteral("pla"));
    ASSERT_TRUE(processEventsUntil(
        [&] { return isShown(QStringLiteral("chat_list_item_") + roomId("plans")); }));
    // The search text is still "pla", which "Plans" contains and "Ops" does not. The wait for the
    // first row comes before this line, because in a list not yet built the second row would be
    // missing for the wrong reason.
    EXPECT_FALSE(isShown(QStringLiteral("chat_list_item_") + roomId("ops")));

    resize(840);
    EXPECT_TRUE(isShown(QStringLiteral("chat_list_folder_chips")));
    EXPECT_EQ(controller->property("activeFilter").toString(), QStringLiteral("groups"));

    // A tap on a row opens the chat page's route.
    QMetaObject::invokeMethod(controller, "openChat", Q_ARG(QString, roomId("plans")));
    ASSERT_TRUE(processEventsUntil(
        [&] { return app->router()->location() == QStringLiteral("/rooms/") + roomId("plans"); }));
}

// After the first sync the chats stand where the placeholders were: nothing shimmers.
TEST_F(ChatListViewTest, ASyncedListShowsItsChatsAndNoShimmeringPlaceholder) {
    // The precondition of the test: a batch token means that the client has a sync behind it.
    // Without one, placeholders would be right.
    ASSERT_TRUE(client->prevBatch());
    ASSERT_TRUE(processEventsUntil(
        [&] { return isShown(QStringLiteral("chat_list_item_") + roomId("plans")); }));
    // A std::function, since the lambda calls itself through its own name and a variable declared
    // with auto cannot be used inside its own initialiser.
    const std::function<int(QQuickItem *)> shimmering = [&](QQuickItem *from) {
        // The condition turns into 0 or 1 and the children's sums are added to it. A placeholder
        // that exists but is hidden counts as 0, so the test asks what is seen and not what was
        // built.
        int shown =
            from->objectName() == QStringLiteral("chat_list_row_shimmer") && from->isVisible();
        for (QQuickItem *child : from->childItems()) {
            shown += shimmering(child);
        }
        return shown;
    };
    EXPECT_EQ(shimmering(window->contentItem()), 0);
}

// A chat row at rest builds neither the parts of the other kinds of row nor its swipe tiles;
// the rows of a message search build theirs and fit them.
TEST_F(ChatListViewTest, EachRowBuildsOnlyThePartsOfItsKind) {
    // Set before resize so that the frame resize waits for has both sizes. Rows out of view are
    // not built, and a taller window leaves room for the message results and their header below
    // the chats.
    window->setHeight(1200);
    resize(1100);
    const QString chatRow = QStringLiteral("chat_list_item_") + roomId("plans");
    ASSERT_TRUE(processEventsUntil([&] { return isShown(chatRow); }));
    // The lookup ignores visibility, so a null result shows that the part was never created. Each
    // of these parts would otherwise cost every chat row some items, though it never shows them.
    for (const char *part : {"chat_swipe_favorite", "chat_list_row_shimmer", "message_search_match",
                             "message_search_more", "chat_list_section_header",
                             "chat_list_empty_view", "telegram_loading_empty"}) {
        EXPECT_FALSE(find(item(chatRow), QString::fromLatin1(part))) << part;
    }

    QObject *controller =
        item(QStringLiteral("chat_list_page"))->property("controller").value<QObject *>();
    ASSERT_TRUE(controller);
    QMetaObject::invokeMethod(controller, "search", Q_ARG(QString, QStringLiteral("nine")));
    // The search for messages starts only after this delay, measured on the fixture's clock.
    // Moving the clock forward takes the place of a real wait; without it no message result would
    // come.
    clock->advance(ChatListController::messageSearchDelay);
    // The typed controller is needed for the model's rows, which tell a message result from a chat
    // by their kind. The item tree alone would only give names.
    auto *page = qobject_cast<ChatListController *>(controller);
    ASSERT_TRUE(page);
    QString foundRow;
    // A row's key is also the objectName of its item, so the key found in the model is enough to
    // look up the item. With several results the last one is taken. A failure prints the keys that
    // the model did have.
    ASSERT_TRUE(eventually([&] {
        for (const ChatListRow &row : page->model().rows()) {
            if (row.kind == ChatListRow::Kind::messageResult) {
                foundRow = row.key;
            }
        }
        return !foundRow.isEmpty() && isShown(foundRow);
    })) << qPrintable(rowKeys(*page).join(QLatin1Char(' ')));
    QQuickItem *found = item(foundRow);
    QQuickItem *match = find(found, QStringLiteral("message_search_match"));
    ASSERT_TRUE(match);
    EXPECT_TRUE(match->isVisible());
    // The matched word stands in an item of its own, so its text is the search term and not the
    // whole message "see you at nine".
    EXPECT_EQ(match->property("text").toString(), QStringLiteral("nine"));
    // The lower left corner of the match, in the row's coordinates. If the row were less tall than
    // its lines, this point would lie below the row's height and the text would run into the next
    // row.
    EXPECT_LE(match->mapToItem(found, QPointF(0, match->height())).y(), found->height())
        << "the row is as tall as its lines";
    // The section header is a row too. It builds its own part and not that of a message result,
    // which is the same rule seen from the other side.
    QQuickItem *header = item(QStringLiteral("messages_section_header"));
    ASSERT_TRUE(header);
    EXPECT_TRUE(find(header, QStringLiteral("chat_list_section_header")));
    EXPECT_FALSE(find(header, QStringLiteral("message_search_match")));
}

// A long list builds only the rows in view, and once they stand nothing in it moves, so an
// idle window draws nothing: no row is drawn as current, so no highlight slides after one.
TEST_F(ChatListViewTest, ALongListBuildsOnlyTheRowsInViewAndNothingInItMovesOnceShown) {
    // Forty chats are far more than the window can show, so most of them must stay without a row.
    // They are described first and applied as a single sync.
    for (int i = 0; i < 40; ++i) {
        const QString name = QStringLiteral("Team %1").arg(i);
        sync.joined(QStringLiteral("team%1").arg(i))
            .name(name)
            .message(QStringLiteral("bob"), QStringLiteral("hello"));
    }
    sync.applyTo(*client);
    resize(400);
    QQuickItem *body = item(QStringLiteral("chat_list_body"));
    ASSERT_TRUE(body);
    // A list view puts its delegates under its contentItem and not under itself, so their geometry
    // is read from there.
    auto *content = body->property("contentItem").value<QQuickItem *>();
    ASSERT_TRUE(content);
    // The contentItem may hold other items as well, such as a highlight. Only an item that has a
    // rowKey property counts as a row, whatever that property's value is.
    const auto rows = [&] {
        QList<QQuickItem *> built;
        for (QQuickItem *child : content->childItems()) {
            if (child->property("rowKey").isValid()) {
                built.append(child);
            }
        }
        return built;
    };
    // The chat added last is the most recent one and heads the chats, so its row tells that the
    // new order is in place.
    const QString topRow = QStringLiteral("chat_list_item_") + roomId("team39");
    ASSERT_TRUE(processEventsUntil([&] { return isShown(topRow); }));

    const QList<QQuickItem *> built = rows();
    ASSERT_FALSE(built.isEmpty());
    const qreal rowHeight = built.first()->height();
    ASSERT_GT(rowHeight, 0);
    // The rows that fit, rounded up, plus one for a view that cuts a row at both ends. For
    // example, a body 600 high with rows 72 high gives 600 / 72 = 8.33, rounded up to 9, so 10
    // rows may exist. The height of the first built row is used for all of them.
    EXPECT_LE(built.size(), int(std::ceil(body->height() / rowHeight)) + 1);
    // The rows beyond the view would come a moment later, from the view's buffer.
    EXPECT_EQ(body->property("cacheBuffer").toInt(), 0);

    // What every item of the list stands at, and at the next frame.
    const auto geometry = [&] {
        std::string places;
        for (QQuickItem *child : content->childItems()) {
            places += QStringLiteral("%1 %2,%3 %4x%5\n")
                          .arg(child->property("rowKey").toString())
                          .arg(child->x())
                          .arg(child->y())
                          .arg(child->width())
                          .arg(child->height())
                          .toStdString();
        }
        return places;
    };
    const std::string shown = geometry();
    bool drawn = false;
    const QMetaObject::Connection connection =
        QObject::connect(window, &QQuickWindow::afterRendering, [&] { drawn = true; });
    // An idle window draws no frame of its own accord, so one is requested. The geometry before
    // and after that frame must be equal; an animation still running would have moved something by
    // then.
    window->update();
    ASSERT_TRUE(processEventsUntil([&] { return drawn; }));
    QObject::disconnect(connection);
    EXPECT_EQ(geometry(), shown);
}

// A new message takes its chat to the top. A row in view moves there with its delegate; a
// chat from beyond the view takes the delegate of the row pushed out at the bottom, so the
// list builds no row for a message.
TEST_F(ChatListViewTest, AChatRisingToTheTopKeepsItsRowAndOneFromBelowTakesTheRowPushedOut) {
    // The same forty chats as a starting point: with the last one on top, the order runs from Team
    // 39 down to Team 0.
    for (int i = 0; i < 40; ++i) {
        sync.joined(QStringLiteral("team%1").arg(i))
            .name(QStringLiteral("Team %1").arg(i))
            .message(QStringLiteral("bob"), QStringLiteral("hello"));
    }
    sync.applyTo(*client);
    resize(400);
    QQuickItem *body = item(QStringLiteral("chat_list_body"));
    ASSERT_TRUE(body);
    auto *content = body->property("contentItem").value<QQuickItem *>();
    ASSERT_TRUE(content);
    const auto keyOf = [this](const QString &room) -> QString {
        return QStringLiteral("chat_list_item_") + roomId(room);
    };
    // The delegates the list holds, and the row each one shows.
    const auto rows = [&] {
        QHash<QQuickItem *, QString> built;
        for (QQuickItem *child : content->childItems()) {
            if (child->property("rowKey").isValid()) {
                built.insert(child,
                             child->isVisible() ? child->property("rowKey").toString() : QString());
            }
        }
        return built;
    };
    // The first chat's row (the Saved Messages shortcut comes before the chats).
    const auto topChat = [&]() -> QQuickItem * {
        QQuickItem *top = nullptr;
        for (QQuickItem *child : content->childItems()) {
            if (child->isVisible() &&
                child->property("rowKey").toString().startsWith(QLatin1String("chat_list_item_")) &&
                (!top || child->y() < top->y())) {
                top = child;
            }
        }
        return top;
    };
    // Gives an empty string while no chat row is visible, so the polls below simply go on and do
    // not dereference null.
    const auto topRow = [&] {
        QQuickItem *top = topChat();
        return top ? top->property("rowKey").toString() : QString();
    };
    ASSERT_TRUE(processEventsUntil([&] { return topRow() == keyOf(QStringLiteral("team39")); }));

    // Team 36 is the fourth row.
    QPointer<QQuickItem> shown = rows().key(keyOf(QStringLiteral("team36")));
    // Counting from the top gives 39, 38, 37, 36, so this row is in view. The reverse lookup
    // returns null if no delegate shows that key. A QPointer is used because it becomes null when
    // the row is destroyed, which the check after the move depends on.
    ASSERT_TRUE(shown);
    sync.joined(QStringLiteral("team36")).message(QStringLiteral("bob"), QStringLiteral("news"));
    sync.applyTo(*client);
    // The list's pause after its last rebuild.
    clock->advance(ChatListController::rebuildPause);
    ASSERT_TRUE(processEventsUntil([&] { return topRow() == keyOf(QStringLiteral("team36")); }));
    // Still set, so the delegate was not destroyed during the move. The next line adds that this
    // very object is the one now on top, not a second delegate showing the same chat.
    ASSERT_TRUE(shown);
    EXPECT_EQ(topChat(), shown.data());

    // Team 0 is the last chat, far beyond the view, and Team 1 to 3 above it: a message to
    // each brings it up. The first one's row is built while the row pushed out is kept; the
    // rows of the next ones are those kept.
    for (const QString &room : QStringList{QStringLiteral("team0"), QStringLiteral("team1"),
                                           QStringLiteral("team2"), QStringLiteral("team3")}) {
        SCOPED_TRACE(room.toStdString());
        // Taken before each message, including the hidden delegates, so that afterwards the rows
        // can be split into those that were there and those that are new.
        const QList<QQuickItem *> before = rows().keys();
        // Weak pointers, since a destroyed delegate has to read as null below; a plain pointer
        // would still look valid.
        const QList<QPointer<QQuickItem>> kept(before.cbegin(), before.cend());
        sync.joined(room).message(QStringLiteral("bob"), QStringLiteral("news"));
        sync.applyTo(*client);
        clock->advance(ChatListController::rebuildPause);
        ASSERT_TRUE(processEventsUntil([&] { return topRow() == keyOf(room); }));
        // Starts as all the delegates there are now. The loop strikes out the ones that were kept,
        // and what remains was built for this message.
        QList<QQuickItem *> built = rows().keys();
        for (const QPointer<QQuickItem> &delegate : kept) {
            EXPECT_TRUE(delegate) << "a row was destroyed";
            built.removeOne(delegate.data());
        }
        // At most the first one's: a row the list made ready before (a busy machine lays it out
        // more often) may serve it as well.
        EXPECT_LE(built.size(), room == QStringLiteral("team0") ? 1 : 0);
        // A kept row draws the chat it now shows.
        EXPECT_TRUE(showsText(topChat(), QStringLiteral("Team ") + room.mid(4)));
        QQuickItem *preview = find(topChat(), QStringLiteral("chat_list_row_second_line"));
        ASSERT_TRUE(preview);
        // Only the end is compared, as the line may have something before the message itself.
        EXPECT_TRUE(preview->property("text").toString().endsWith(QLatin1String("news")));
        // At once in its colours, not fading over from the last chat's.
        QQuickItem *avatar = find(topChat(), QStringLiteral("chat_list_row_avatar"));
        ASSERT_TRUE(avatar);
        QQuickItem *face = find(avatar, QStringLiteral("avatar_face"));
        ASSERT_TRUE(face);
        // Read without a wait. A colour that faded from the former chat's to the new one would be
        // caught between the two here.
        EXPECT_EQ(face->property("color").value<QColor>(),
                  avatar->property("nameColors").value<AvatarColors>().bottom);
    }
}

TEST_F(ChatListViewTest, AnInvitationsRowOffersAcceptAndDeclineAndDeclineLeavesTheRoom) {
    // An invitation and not a joined room, so the row has to offer the two buttons. The room is
    // unknown to the homeserver, which matters once it is declined.
    sync.invited(QStringLiteral("partner"), QStringLiteral("@eve:partner.example"))
        .name(QStringLiteral("Partner project"));
    sync.applyTo(*client);
    resize(1100);
    QQuickItem *page = item(QStringLiteral("chat_list_page"));
    ASSERT_TRUE(page);
    QObject *controller = page->property("controller").value<QObject *>();
    // Asks the controller for a rebuild directly. The tests that let the list rebuild by itself
    // move the clock past its pause instead.
    QMetaObject::invokeMethod(controller, "rebuild");
    const QString rowName = QStringLiteral("chat_list_item_") + roomId("partner");
    ASSERT_TRUE(processEventsUntil([&] { return isShown(rowName); }));
    QQuickItem *row = item(rowName);
    // Both buttons are looked up inside this row, since any other invitation's row would use the
    // same names.
    QQuickItem *accept = find(row, QStringLiteral("chat_list_row_accept"));
    QQuickItem *decline = find(row, QStringLiteral("chat_list_row_decline"));
    ASSERT_TRUE(accept && decline);
    EXPECT_TRUE(accept->isVisible());
    EXPECT_TRUE(decline->isVisible());
    // The Thai labels, as no LanguageScope is set in this test.
    EXPECT_EQ(accept->property("text").toString(), QStringLiteral("ตอบรับ"));
    EXPECT_EQ(decline->property("text").toString(), QStringLiteral("ปฏิเสธคำเชิญ"));
    // A joined chat's row has neither.
    QQuickItem *joined = item(QStringLiteral("chat_list_item_") + roomId("plans"));
    ASSERT_TRUE(joined);
    QQuickItem *joinedAccept = find(joined, QStringLiteral("chat_list_row_accept"));
    // Either form is accepted: the button may not have been built for this row, or it may be there
    // and hidden.
    EXPECT_TRUE(!joinedAccept || !joinedAccept->isVisible());

    // The server no longer knows the room: the leave fails there and the room goes here.
    QMetaObject::invokeMethod(decline, "clicked");
    // Waits for the request to leave this room to be recorded. The row's disappearance alone would
    // not show that the server was asked at all.
    ASSERT_TRUE(processEventsUntil([&] {
        return !homeserver.server()
                    .requests(QStringLiteral("/_matrix/client/v3/rooms/") + roomId("partner") +
                              QStringLiteral("/leave"))
                    .isEmpty();
    }));
    // The room goes only after the failed answer has been handled, at a moment the test cannot
    // know. Each poll therefore rebuilds the list and looks again.
    EXPECT_TRUE(eventually([&] {
        QMetaObject::invokeMethod(controller, "rebuild");
        return !isShown(rowName);
    }));
}

TEST_F(ChatListViewTest, ASecondaryClickOpensTheChatMenuWhosePinEntryPinsTheChat) {
    resize(1100);
    const QString rowName = QStringLiteral("chat_list_item_") + roomId("plans");
    ASSERT_TRUE(processEventsUntil([&] { return isShown(rowName); }));
    QQuickItem *row = item(rowName);
    // Event positions are in the window's coordinates, while the row's own start at its top left
    // corner, hence the mapping.
    const QPointF centre = row->mapToScene(QPointF(row->width() / 2, row->height() / 2));

    // The menu at the pointer, in the app's language, pins the chat.
    ASSERT_NO_FATAL_FAILURE(
        sendMouse(window, QEvent::MouseButtonPress, centre, Qt::RightButton, Qt::RightButton));
    // The first button is the one the event is about, the second the set still held. On release
    // that set is empty, and passing the right button again would describe a button that never
    // came up.
    ASSERT_NO_FATAL_FAILURE(
        sendMouse(window, QEvent::MouseButtonRelease, centre, Qt::RightButton, Qt::NoButton));
    ASSERT_TRUE(
        processEventsUntil([&] { return isShown(QStringLiteral("chat_row_menu_favorite")); }));
    QQuickItem *pin = item(QStringLiteral("chat_row_menu_favorite"));
    // The entry's content holds an icon and a label without names of their own, and the label is
    // taken as the second child.
    EXPECT_EQ(
        pin->property("contentItem").value<QQuickItem *>()->childItems().value(1)->property("text"),
        QStringLiteral("ปักหมุด"));
    EXPECT_TRUE(isShown(QStringLiteral("chat_row_menu_leave")));
    QMetaObject::invokeMethod(pin, "triggered");
    // The pin is judged by the tag that reaches the homeserver for this account, not by how the
    // row looks.
    EXPECT_TRUE(eventually([&] {
        return homeserver.roomTags(QStringLiteral("@alice:localhost"), roomId("plans"))
            .contains(roomTag::favourite);
    }));
}

// Makes a picture of one colour in memory, encoded as a client would upload it. The fill is needed
// because a new QImage holds undefined pixels, and the buffer has to be open for writing before
// the image is saved into it.
QByteArray pngOf(QColor colour) {
    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

TEST_F(ChatListViewTest, FolderChipsAndTheRailShowUnreadChatsAndTheChosenChipIsFilled) {
    // Three unread messages in one chat and one in the other. The badge is expected to read 2 and
    // not 4, as it counts chats that have something unread and not the messages in them.
    sync.joined(QStringLiteral("plans")).unreadCounts(3);
    sync.joined(QStringLiteral("ops")).unreadCounts(1);
    sync.applyTo(*client);
    resize(600);
    // The same helper serves chips and rail, whose entries have different names but the same badge
    // name inside. Null means that the entry or its badge is missing.
    const auto badgeOf = [&](const QString &entry) -> QQuickItem * {
        QQuickItem *found = item(entry);
        return found ? find(found, QStringLiteral("chat_list_folder_badge")) : nullptr;
    };
    // The text item within a badge is not looked up by name, so the texts of all direct children
    // are joined; a child without a text adds nothing.
    const auto badgeText = [&](QQuickItem *badge) {
        QString text;
        for (QQuickItem *child : badge->childItems()) {
            text += child->property("text").toString();
        }
        return text;
    };
    // Two unread chats, both groups; none is direct.
    ASSERT_TRUE(processEventsUntil([&] {
        QQuickItem *badge = badgeOf(QStringLiteral("chat_list_chip_allChats"));
        return badge && badge->isVisible() && badgeText(badge) == QStringLiteral("2");
    }));
    QQuickItem *groups = badgeOf(QStringLiteral("chat_list_chip_groups"));
    ASSERT_TRUE(groups);
    EXPECT_TRUE(groups->isVisible());
    EXPECT_EQ(badgeText(groups), QStringLiteral("2"));
    // This badge exists and is hidden, since no unread chat is direct. It is dereferenced without
    // a check because the same poll above has already seen the chips built.
    EXPECT_FALSE(badgeOf(QStringLiteral("chat_list_chip_messages"))->isVisible());

    // The chosen folder's chip is filled with the accent colour, the others are not.
    const QColor accent = Theme::of(engine)->accent();
    // A missing chip gives an invalid colour, which differs from the accent, so the check of the
    // chosen chip fails with a message and does not crash.
    const auto fillOf = [&](const QString &chip) {
        QQuickItem *found = item(chip);
        QQuickItem *background =
            found ? find(found, QStringLiteral("chat_list_chip_background")) : nullptr;
        return background ? background->property("color").value<QColor>() : QColor();
    };
    // No folder has been chosen yet, so the one with all chats is active from the start.
    EXPECT_EQ(fillOf(QStringLiteral("chat_list_chip_allChats")), accent);
    EXPECT_NE(fillOf(QStringLiteral("chat_list_chip_groups")), accent);

    // In the wide layout the rail's entries take over, under names of their own, and must carry
    // the same count.
    resize(1100);
    ASSERT_TRUE(processEventsUntil([&] {
        QQuickItem *badge = badgeOf(QStringLiteral("chat_list_folder_allChats"));
        return badge && badge->isVisible() && badgeText(badge) == QStringLiteral("2");
    }));
}

TEST_F(ChatListViewTest, AMarkedUnreadChatShowsADotAndACountShowsAPill) {
    // No unread message but a mark set by the user: there is no number to show, so the row gets a
    // bare dot.
    sync.joined(QStringLiteral("plans")).unreadCounts(0).markedUnread();
    sync.joined(QStringLiteral("ops")).unreadCounts(3);
    sync.applyTo(*client);
    resize(600);
    const auto badgeOf = [&](const QString &room) -> QQuickItem * {
        QQuickItem *row = item(QStringLiteral("chat_list_item_") + roomId(room));
        return row ? find(row, QStringLiteral("chat_list_row_unread")) : nullptr;
    };
    QQuickItem *dot = nullptr;
    QQuickItem *pill = nullptr;
    // The two pointers are assigned on every poll, so after the wait they hold the items of the
    // last and successful one. The widths are part of the condition because they are measured
    // right after it.
    ASSERT_TRUE(processEventsUntil([&] {
        dot = badgeOf(QStringLiteral("plans"));
        pill = badgeOf(QStringLiteral("ops"));
        return dot && pill && dot->isVisible() && pill->isVisible() && dot->width() > 0 &&
               pill->width() > 0;
    }));
    EXPECT_EQ(dot->width(), 10);
    EXPECT_EQ(dot->height(), 10);
    // A lower bound only, since a pill grows with its digits, while the dot above has one fixed
    // size.
    EXPECT_GE(pill->width(), 22);
    QString count;
    for (QQuickItem *child : pill->childItems()) {
        count += child->property("text").toString();
    }
    EXPECT_EQ(count, QStringLiteral("3"));
}

// The row of the chat open beside the list is filled with the accent, its name in onAccent;
// its unread badge turns into an onAccent pill with accent digits and stands out from that
// fill as the digits do from the pill. Another row keeps the primary badge with onAccent
// digits on the list's own background.
TEST_F(ChatListViewTest, TheOpenChatsRowIsAccentFilledAndItsBadgeReadsOnIt) {
    // Wide enough for the list and the open chat to stand side by side. In a narrow window the
    // open chat's row would not be seen.
    resize(1100);
    const QString open = roomId(QStringLiteral("ops"));
    const QString other = roomId(QStringLiteral("plans"));
    // The route decides which row counts as open, so it is set before the rows are drawn and
    // measured.
    app->router()->go(QStringLiteral("/rooms/") + open);
    sync.joined(QStringLiteral("ops")).unreadCounts(3);
    sync.joined(QStringLiteral("plans")).unreadCounts(2);
    sync.applyTo(*client);
    Theme *theme = Theme::of(engine);

    // The contrast ratio known from WCAG: the lighter luminance over the darker one, each raised
    // by 0.05. The order of the arguments does not matter. Equal colours give 1, and white on
    // black gives 1.05 / 0.05 = 21.
    const auto contrast = [](const QColor &a, const QColor &b) {
        const qreal first = relativeLuminance(a);
        const qreal second = relativeLuminance(b);
        return (std::max(first, second) + 0.05) / (std::min(first, second) + 0.05);
    };
    // Grabbed pixels may be off by a little after blending and rounding, so each channel may
    // differ by up to 6: 200 and 206 are near, 200 and 207 are not.
    const auto near = [](const QColor &a, const QColor &b) {
        return std::abs(a.red() - b.red()) <= 6 && std::abs(a.green() - b.green()) <= 6 &&
               std::abs(a.blue() - b.blue()) <= 6;
    };
    struct Case {
        const char *name;
        QString room;
        QColor rowFill;
        QColor badgeFill;
        QColor digits;
    };
    // The two rows are meant to look like opposites. The open one has an accent digit on a pill in
    // the colour that is written on accents; the other has the usual badge on the list's surface.
    const Case cases[] = {
        {"the open chat", open, theme->selection(), theme->onAccent(), theme->accent()},
        {"another chat", other, theme->surface(), theme->primary(), theme->onAccent()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QQuickItem *row = nullptr;
        QQuickItem *badge = nullptr;
        QQuickItem *digits = nullptr;
        // Where the drawn pixels are: the badge's fill beside its digits, the row's fill under
        // its lines, and the badge's box.
        QImage frame;
        QColor badgeFill;
        QColor rowFill;
        QRect badgeBox;
        // Runs on every poll until the row has settled. It finds the items anew each time, because
        // a rebuild may have replaced them, and leaves the last frame, colours and badge box in
        // the variables outside for the checks that follow.
        const auto draw = [&] {
            row = item(QStringLiteral("chat_list_item_") + c.room);
            badge = row ? find(row, QStringLiteral("chat_list_row_unread")) : nullptr;
            digits = badge ? find(badge, QStringLiteral("chat_unread_badge_count")) : nullptr;
            // A badge that is still growing or has no digits yet would give a wrong box, so the
            // frame is not even grabbed before it has its full scale.
            if (!digits || !badge->isVisible() || badge->scale() != 1.0 ||
                digits->property("text").toString().isEmpty()) {
                return false;
            }
            // The image is in device pixels, while items are measured in logical ones, so
            // positions are multiplied by the ratio. At a ratio of 2, a badge at (100, 20) that is
            // 22 by 22 covers 44 by 44 pixels from (200, 40) on.
            frame = window->grabWindow();
            const qreal ratio = frame.devicePixelRatio();
            // Rounded outwards to whole pixels and cut to the image, so that the scan below never
            // asks for a pixel outside it.
            badgeBox = QRectF(badge->mapToScene(QPointF(0, 0)) * ratio,
                              QSizeF(badge->width(), badge->height()) * ratio)
                           .toAlignedRect()
                           .intersected(frame.rect());
            const QPointF rowCorner = row->mapToScene(QPointF(row->width() - 4, row->height() - 3));
            // Three logical pixels in from the left edge at half height: inside the pill, yet
            // before the digits begin.
            badgeFill = frame.pixelColor(badgeBox.left() + int(3 * ratio), badgeBox.center().y());
            rowFill = frame.pixelColor((rowCorner * ratio).toPoint());
            // The wait ends only when both fills have the expected colours, so a fill that is
            // still changing is drawn again. If they never match, the failure prints the last
            // colours read.
            return near(badgeFill, c.badgeFill) && near(rowFill, c.rowFill);
        };
        ASSERT_TRUE(processEventsUntil(draw)) << "badge " << badgeFill.name().toStdString()
                                              << ", row " << rowFill.name().toStdString();
        // The colour that was asked for is checked exactly here; the pixels below are judged by
        // contrast, since smoothed digits hardly have one pure colour.
        EXPECT_EQ(digits->property("color").value<QColor>(), c.digits);
        // The digits: the badge's pixels farthest from its fill.
        QColor ink = badgeFill;
        // Looks at every pixel of the box and keeps the one with the highest contrast to the fill.
        // It starts from the fill itself, whose contrast is 1, so a badge without visible digits
        // would fail the check after the loop. The edges of a QRect are inclusive, hence the
        // comparisons with <=.
        for (int y = badgeBox.top(); y <= badgeBox.bottom(); ++y) {
            for (int x = badgeBox.left(); x <= badgeBox.right(); ++x) {
                const QColor pixel = frame.pixelColor(x, y);
                if (contrast(pixel, badgeFill) > contrast(ink, badgeFill)) {
                    ink = pixel;
                }
            }
        }
        EXPECT_GE(contrast(ink, badgeFill), 3.0) << ink.name().toStdString();
        EXPECT_GE(contrast(badgeFill, rowFill), 3.0);
    }
    // Outside the loop, as only the open chat's row changes the colour of its name.
    QQuickItem *name =
        find(item(QStringLiteral("chat_list_item_") + open), QStringLiteral("chat_list_row_name"));
    ASSERT_TRUE(name);
    EXPECT_EQ(name->property("color").value<QColor>(), theme->onAccent());
}

TEST_F(ChatListViewTest, ARowsAvatarShowsTheRoomsPictureFromTheHomeserver) {
    // The media is stored on the homeserver before the room refers to it, so the first request for
    // the picture can already be answered.
    const QString picture = homeserver.addMedia(pngOf(QColor(200, 40, 40)));
    sync.joined(QStringLiteral("plans")).avatar(picture);
    sync.applyTo(*client);
    resize(1100);
    const QString rowName = QStringLiteral("chat_list_item_") + roomId("plans");
    ASSERT_TRUE(processEventsUntil([&] {
        QQuickItem *row = item(rowName);
        QQuickItem *image = row ? find(row, QStringLiteral("avatar_picture")) : nullptr;
        // An item that exists is not enough, since the picture arrives over the network. The poll
        // goes on until its status is 1, and only then are the initials expected to be gone.
        return image && image->property("status").toInt() == 1;
    }));
    QQuickItem *row = item(rowName);
    // The initials give way to the picture; the other room keeps its initials.
    EXPECT_FALSE(find(row, QStringLiteral("avatar_initials"))->isVisible());
    QQuickItem *other = item(QStringLiteral("chat_list_item_") + roomId("ops"));
    ASSERT_TRUE(other);
    // This room has no picture. It shows that the initials are hidden for one row and not for the
    // whole list.
    EXPECT_TRUE(find(other, QStringLiteral("avatar_initials"))->isVisible());
    // Fetched as a thumbnail of the avatar's size.
    bool thumbnail = false;
    for (const RecordedRequest &request : homeserver.server().requests()) {
        thumbnail = thumbnail || (request.path.contains(u"/thumbnail/") &&
                                  request.path.endsWith(picture.section(u'/', -1)));
    }
    EXPECT_TRUE(thumbnail);
}

TEST_F(ChatListViewTest, WhenTheSyncLineGoesTheListStaysPutUntilThePointerLeavesIt) {
    resize(1100);
    QQuickItem *body = item(QStringLiteral("chat_list_body"));
    ASSERT_TRUE(body);
    ASSERT_TRUE(processEventsUntil(
        [&] { return isShown(QStringLiteral("chat_list_item_") + roomId("plans")); }));
    // Measured in the window's coordinates, because the list moves together with what contains it
    // and its own y could stay the same.
    const auto bodyTop = [&] { return body->mapToScene(QPointF(0, 0)).y(); };
    const qreal syncedTop = bodyTop();

    // A failed round shows the sync line over the list, which moves down for it.
    SyncStatusUpdate failed;
    // The status goes straight to the client's stream, so no sync has to fail for real. The error
    // is wrapped as an exception pointer, the form in which the client reports it.
    failed.status = SyncStatus::error;
    failed.error = ClientErrorEvent{std::make_exception_ptr(SyncConnectionException())};
    client->onSyncStatus.add(failed);
    ASSERT_TRUE(processEventsUntil([&] { return isShown(QStringLiteral("chat_list_sync_line")); }));
    // A wait of its own: the line may be shown before the list has been laid out below it, and the
    // position taken next must be the final one.
    ASSERT_TRUE(processEventsUntil([&] { return bodyTop() > syncedTop; }));
    const qreal lineTop = bodyTop();

    // The pointer rests on a row while the next round succeeds: the row stays under it.
    const QPointF onList = body->mapToScene(QPointF(body->width() / 2, 40));
    ASSERT_NO_FATAL_FAILURE(movePointer(onList));
    // The page must know about the pointer before the next round succeeds. Otherwise the line
    // could go while the list still counts as not pointed at, and the list would move up at once.
    ASSERT_TRUE(processEventsUntil([&] {
        return item(QStringLiteral("chat_list_page"))->property("pointerOnList").toBool();
    }));
    client->onSyncStatus.add(SyncStatusUpdate{SyncStatus::finished, std::nullopt, std::nullopt});
    ASSERT_TRUE(
        processEventsUntil([&] { return !isShown(QStringLiteral("chat_list_sync_line")); }));
    // The same width as before: this only lets a frame pass, so a list that was going to move
    // would have done so by the next check.
    resize(1100);
    EXPECT_EQ(bodyTop(), lineTop);

    // Once the pointer leaves the list, the place goes.
    ASSERT_NO_FATAL_FAILURE(movePointer(QPointF(window->width() - 5, window->height() - 5)));
    // The position returns exactly to the one measured before the failure. The pointer was moved
    // to the window's lower right corner, away from the list, which stands on the other side in
    // this layout.
    EXPECT_TRUE(processEventsUntil([&] { return bodyTop() == syncedTop; }));
}

// A synced account's rounds of the long poll, the first after a start from the store too,
// leave the list as it was: no waiting line, no spinner turning out of sight, and no text
// the hidden line would lay out (and the window draw a frame for) at every round.
TEST_F(ChatListViewTest, TheLongPollOfASyncedAccountLeavesTheHiddenSyncLineStill) {
    // The texts compared below are English, so the language is set before the first of them is
    // made and holds until the test ends.
    const LanguageScope language(Language::english);
    resize(1100);
    ASSERT_TRUE(processEventsUntil(
        [&] { return isShown(QStringLiteral("chat_list_item_") + roomId("plans")); }));
    // The rounds count as those of a synced account only with a batch token. The waiting line may
    // well be shown to an account that has none.
    ASSERT_TRUE(client->prevBatch().has_value());
    auto *controller = qobject_cast<ChatListController *>(
        item(QStringLiteral("chat_list_page"))->property("controller").value<QObject *>());
    ASSERT_TRUE(controller);
    QQuickItem *line = item(QStringLiteral("chat_list_sync_line"));
    QQuickItem *spinner = item(QStringLiteral("chat_list_sync_spinner"));
    QQuickItem *text = item(QStringLiteral("chat_list_sync_text"));
    ASSERT_TRUE(line && spinner && text);
    const SyncConnectionException unreachable;
    // One step of the long poll: the status sent, the text the controller then holds, and whether
    // the line on the page is to be seen. The two differ on purpose, since the controller always
    // has a text and the page mostly hides it.
    struct Round {
        SyncStatusUpdate status;
        QString controllerLine;
        bool lineShown;
    };
    SyncStatusUpdate failed;
    failed.status = SyncStatus::error;
    failed.error = ClientErrorEvent{std::make_exception_ptr(unreachable)};
    // Made by the same function that the app uses for its users, so the test does not depend on
    // the wording.
    const QString failedText = exceptionToUserText(failed.error->exception);
    // The order matters. The failure comes after three quiet rounds, and the last round shows that
    // the line hides again as soon as the client is back to waiting. A progress of 0.5 becomes
    // "50%" in the text.
    const QList<Round> rounds{
        {SyncStatusUpdate{SyncStatus::waitingForResponse, std::nullopt, std::nullopt},
         QStringLiteral("Waiting for server..."), false},
        {SyncStatusUpdate{SyncStatus::processing, std::nullopt, 0.5},
         QStringLiteral(" Synchronizing… (50%)"), false},
        {SyncStatusUpdate{SyncStatus::finished, std::nullopt, std::nullopt},
         QStringLiteral("Synchronizing… Please wait."), false},
        // The server cannot be reached: the line shows what failed, without the spinner.
        {failed, failedText, true},
        {SyncStatusUpdate{SyncStatus::waitingForResponse, std::nullopt, std::nullopt},
         QStringLiteral("Waiting for server..."), false},
    };
    for (const Round &round : rounds) {
        client->onSyncStatus.add(round.status);
        // The controller is waited for first. Without that, the checks of a quiet round could pass
        // on what the round before had left behind.
        ASSERT_TRUE(processEventsUntil([&] {
            return controller->syncLine() == round.controllerLine;
        })) << controller->syncLine().toStdString();
        EXPECT_TRUE(processEventsUntil([&] { return line->isVisible() == round.lineShown; }))
            << round.controllerLine.toStdString();
        // A hidden line has to hold no text at all. If it carried the controller's text, every
        // round would change it, and the window would lay it out and draw a frame that shows
        // nothing new. Compared as std::string so that a failure prints readable text.
        EXPECT_EQ(text->property("text").toString().toStdString(),
                  round.lineShown ? round.controllerLine.toStdString() : std::string())
            << round.controllerLine.toStdString();
        EXPECT_FALSE(spinner->property("running").toBool()) << round.controllerLine.toStdString();
        // The title takes part as well: during a failure it reads what went wrong, and otherwise
        // "Chats".
        EXPECT_EQ(
            item(QStringLiteral("chat_list_title"))->property("text").toString().toStdString(),
            (round.lineShown ? failedText : QStringLiteral("Chats")).toStdString());
    }
}

// The times of the pointer events the tests send: they only grow, across tests too, as a
// window system's do.
quint64 pointerTime = 1000;

// A horizontal drag of a chat row with the mouse, slow enough not to fling: press at the
// row's centre, move by `distance` in steps of 4 px every 40 ms, release.
TEST_F(ChatListViewTest, ASwipedRowRestsClosedOrOpenAndItsEntryActs) {
    resize(1100);
    const QString rowName = QStringLiteral("chat_list_item_") + roomId("plans");
    ASSERT_TRUE(processEventsUntil([&] { return isShown(rowName); }));
    QQuickItem *row = item(rowName);
    // The row reports its own geometry, so the distances below follow the design. If an entry is
    // 70 wide, the side with its two entries is 140 wide; a drag of 42 px then falls back and one
    // of 56 px opens.
    const double entryWidth = row->property("swipeEntryWidth").toDouble();
    const double extent = row->property("leadingExtent").toDouble();
    ASSERT_GT(entryWidth, 0);
    ASSERT_DOUBLE_EQ(extent, 2 * entryWidth) << "mark read or unread, and pin";
    // A reference, so every step taken here also moves the shared clock on for the tests that
    // follow. The jump of ten seconds sets this press well apart from the last one sent.
    quint64 &time = pointerTime;
    time += 10'000;
    // Starts from the row's current centre each time. At 4 px in 40 ms the pointer moves at 100 px
    // per second, so the row's resting place is decided by the distance and not by the speed.
    const auto drag = [&](double distance) {
        const QPointF start = row->mapToScene(QPointF(row->width() / 2, row->height() / 2));
        ASSERT_NO_FATAL_FAILURE(sendMouse(window, QEvent::MouseButtonPress, start, Qt::LeftButton,
                                          Qt::LeftButton, time));
        for (double moved = 4; moved <= distance; moved += 4) {
            time += 40;
            ASSERT_NO_FATAL_FAILURE(sendMouse(window, QEvent::MouseMove, start + QPointF(moved, 0),
                                              Qt::NoButton, Qt::LeftButton, time));
        }
        time += 40;
        // The loop stops at the last multiple of 4, so the exact distance is sent once more: for
        // 50 px the loop ends at 48 and this event adds the rest.
        ASSERT_NO_FATAL_FAILURE(sendMouse(window, QEvent::MouseMove, start + QPointF(distance, 0),
                                          Qt::NoButton, Qt::LeftButton, time));
        time += 40;
        ASSERT_NO_FATAL_FAILURE(sendMouse(window, QEvent::MouseButtonRelease,
                                          start + QPointF(distance, 0), Qt::LeftButton,
                                          Qt::NoButton, time));
    };

    // Let go at 30 % of the side's width, the row slides back; at 40 % it opens.
    ASSERT_NO_FATAL_FAILURE(drag(0.3 * extent));
    // The first drag has to come to rest before the second one starts, or the second would begin
    // from a row that is still sliding.
    ASSERT_TRUE(processEventsUntil([&] { return row->property("swipeOffset").toDouble() == 0; }));
    // Every row has its strips: this row's.
    QQuickItem *leading = find(row, QStringLiteral("chat_list_swipe_leading"));
    ASSERT_TRUE(leading);
    EXPECT_FALSE(leading->isVisible());

    ASSERT_NO_FATAL_FAILURE(drag(0.4 * extent));
    // Open means exactly the full side, wherever between the threshold and that width the pointer
    // let go.
    ASSERT_TRUE(processEventsUntil([&] {
        return row->property("swipeOffset").toDouble() == extent;
    })) << "offset "
        << row->property("swipeOffset").toDouble();
    ASSERT_TRUE(leading->isVisible());
    EXPECT_DOUBLE_EQ(leading->width(), extent);
    QQuickItem *pin = find(row, QStringLiteral("chat_swipe_favorite"));
    ASSERT_TRUE(pin);
    EXPECT_DOUBLE_EQ(pin->width(), entryWidth);
    EXPECT_DOUBLE_EQ(pin->height(), row->height());
    // Taken after the row has come to rest, as the tile moves with the strip and the click has to
    // hit it where it stays.
    const QPointF pinAt = pin->mapToScene(QPointF(pin->width() / 2, pin->height() / 2));
    const QPointF rowAt = row->mapToScene(QPointF(0, 0));
    // The second tile lies between one and two entry widths from the row's left edge, and so must
    // its centre.
    EXPECT_GE(pinAt.x(), rowAt.x() + entryWidth) << "the pin tile is the second from the left";
    EXPECT_LE(pinAt.x(), rowAt.x() + extent);

    ASSERT_NO_FATAL_FAILURE(
        sendMouse(window, QEvent::MouseButtonPress, pinAt, Qt::LeftButton, Qt::LeftButton, time));
    // The 50 ms are not added to the shared clock. The next test that uses it adds ten seconds
    // first, so the times still only grow.
    ASSERT_NO_FATAL_FAILURE(sendMouse(window, QEvent::MouseButtonRelease, pinAt, Qt::LeftButton,
                                      Qt::NoButton, time + 50));
    EXPECT_TRUE(eventually([&] {
        return homeserver.roomTags(QStringLiteral("@alice:localhost"), roomId("plans"))
            .contains(roomTag::favourite);
    })) << "the entry pinned the chat";
    EXPECT_TRUE(processEventsUntil([&] { return row->property("swipeOffset").toDouble() == 0; }))
        << "choosing an entry closes the strip";
}

TEST_F(ChatListViewTest, AnOpenRowHandedAnotherChatShowsClosedAtOnce) {
    resize(1100);
    const QString rowName = QStringLiteral("chat_list_item_") + roomId("plans");
    ASSERT_TRUE(processEventsUntil([&] { return isShown(rowName); }));
    QQuickItem *row = item(rowName);
    const double extent = row->property("leadingExtent").toDouble();
    ASSERT_GT(extent, 0);

    // Opens the row by its property and not by a drag, as only the reaction to a new room is in
    // question here.
    row->setProperty("swipeOffset", extent);
    // The same id again is no change. A row whose data is merely refreshed must not close under
    // the user's hand.
    row->setProperty("roomId", roomId("plans"));
    EXPECT_EQ(row->property("swipeOffset").toDouble(), extent) << "the same chat stays open";

    // The offset is read right after the id is set, with no events run between. A closing
    // animation would have no time to move, and the offset would still be the full width. List
    // rows are reused for other chats, which is when this happens.
    row->setProperty("roomId", QStringLiteral("!another:localhost"));
    EXPECT_EQ(row->property("swipeOffset").toDouble(), 0) << "closed without an animation";
}

TEST_F(ChatListViewTest, APinnedRowDraggedAboveTheOtherTakesTheTopOrder) {
    resize(1100);
    // Pinned chats are sorted by the order in their tag, the lower one first, so the chat with 0.2
    // stands above the one with 0.4.
    sync.joined(QStringLiteral("plans")).tag(QStringLiteral("m.favourite"), 0.2);
    sync.joined(QStringLiteral("ops")).tag(QStringLiteral("m.favourite"), 0.4);
    sync.applyTo(*client);
    const QString opsName = QStringLiteral("chat_list_item_") + roomId("ops");
    const QString plansName = QStringLiteral("chat_list_item_") + roomId("plans");
    // Both rows must be draggable and already in their places. The distance measured next would
    // otherwise belong to the former order.
    ASSERT_TRUE(eventually([&] {
        QQuickItem *ops = item(opsName);
        QQuickItem *plans = item(plansName);
        return ops && plans && ops->property("reorderable").toBool() &&
               plans->property("reorderable").toBool() && ops->y() > plans->y();
    }));
    QQuickItem *ops = item(opsName);
    QQuickItem *plans = item(plansName);
    const QPointF start = ops->mapToScene(QPointF(ops->width() / 2, ops->height() / 2));
    // The distance from one row's top to the other's, so dropping after this much puts the lower
    // row where the upper one was.
    const double up = ops->y() - plans->y();
    quint64 &time = pointerTime;
    time += 10'000;
    ASSERT_NO_FATAL_FAILURE(
        sendMouse(window, QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton, time));
    // Many small moves rather than one jump, as a drag has to be recognised from the pointer's
    // path before the row follows it.
    for (double moved = 4; moved <= up; moved += 4) {
        time += 30;
        ASSERT_NO_FATAL_FAILURE(sendMouse(window, QEvent::MouseMove, start - QPointF(0, moved),
                                          Qt::NoButton, Qt::LeftButton, time));
    }
    // Waited for because the lift is animated; 1 is its end value.
    EXPECT_TRUE(processEventsUntil([&] { return ops->property("lift").toDouble() == 1; }))
        << "the dragged row is lifted";
    // Upwards is negative. Part of the way is used up before the drag is recognised, so the offset
    // has to pass only half of the distance.
    EXPECT_LT(ops->property("reorderOffset").toDouble(), -up / 2) << "and follows the pointer";
    ASSERT_NO_FATAL_FAILURE(sendMouse(window, QEvent::MouseButtonRelease, start - QPointF(0, up),
                                      Qt::LeftButton, Qt::NoButton, time + 30));
    // The row above has 0.2 and there is nothing above that, so the new order is 0.2 / 2 = 0.1.
    // Halving a binary floating point number is exact, which is why the comparison needs no
    // tolerance. A tag without an order reads as 0 and the poll goes on.
    EXPECT_TRUE(eventually([&] {
        const QJsonValue order =
            homeserver.roomTags(QStringLiteral("@alice:localhost"), roomId("ops"))
                .value(roomTag::favourite)
                .toObject()
                .value(QStringLiteral("order"));
        return order.toDouble() == 0.1;
    })) << "the chat dropped on top gets half the order of the one it passed";
    // After the drop the row's place comes from the model again, and an offset left over would
    // draw it beside its slot.
    EXPECT_EQ(ops->property("reorderOffset").toDouble(), 0);
}

// With a finger, a pinned row is picked up only after it has been held; let go where it was
// picked up, the hold opens the chat menu. A finger that moves at once scrolls instead.
TEST_F(ChatListViewTest, AFingerHoldingAPinnedRowDragsItOrOpensItsMenu) {
    resize(1100);
    // The same orders as in the mouse test, so the result of the drop can be compared with the
    // same 0.1.
    sync.joined(QStringLiteral("plans")).tag(QStringLiteral("m.favourite"), 0.2);
    sync.joined(QStringLiteral("ops")).tag(QStringLiteral("m.favourite"), 0.4);
    sync.applyTo(*client);
    const QString opsName = QStringLiteral("chat_list_item_") + roomId("ops");
    const QString plansName = QStringLiteral("chat_list_item_") + roomId("plans");
    ASSERT_TRUE(eventually([&] {
        QQuickItem *ops = item(opsName);
        QQuickItem *plans = item(plansName);
        return ops && plans && ops->property("reorderable").toBool() && ops->y() > plans->y();
    }));
    QQuickItem *ops = item(opsName);
    QQuickItem *plans = item(plansName);
    const QPointF start = ops->mapToScene(QPointF(ops->width() / 2, ops->height() / 2));
    const double up = ops->y() - plans->y();
    // The touches below are sent to fixed points of the window, so nothing may move any more once
    // those points have been worked out.
    ASSERT_NO_FATAL_FAILURE(waitUntilPlaced(window));

    // The hold runs on the window system's clock: these touches go its way, with its times.
    static QPointingDevice *const touch = QTest::createTouchDevice();
    // Each call makes a temporary touch sequence that sends its event when it is destroyed at the
    // end of the statement. The finger has the id 0 throughout, which ties press, moves and
    // release into one touch.
    const auto press = [&](QPointF at) {
        QTest::touchEvent(window, touch).press(0, at.toPoint(), window);
    };
    const auto moveTo = [&](QPointF at) {
        QTest::touchEvent(window, touch).move(0, at.toPoint(), window);
    };
    const auto release = [&](QPointF at) {
        QTest::touchEvent(window, touch).release(0, at.toPoint(), window);
    };

    // Moved before the hold, the finger does not lift the row.
    press(start);
    // Five moves of 6 px directly after the press, 30 px in all. This is more than a finger's
    // tremble, so it has to count as scrolling before the hold has run its time.
    for (double moved = 6; moved <= 30; moved += 6) {
        moveTo(start - QPointF(0, moved));
    }
    release(start - QPointF(0, 30));
    // Read at once after the release. Any lift that had begun would still be seen, while a wait
    // would give it time to go back.
    EXPECT_EQ(ops->property("lift").toDouble(), 0);
    EXPECT_EQ(ops->property("reorderOffset").toDouble(), 0);
    // That finger scrolled the list: the next press waits until it rests again.
    QQuickItem *body = item(QStringLiteral("chat_list_body"));
    // A press on a list that still moves would only stop it. The row's centre is measured again
    // afterwards, since the scrolling may have shifted it.
    ASSERT_TRUE(processEventsUntil([&] { return !body->property("moving").toBool(); }));

    // Held, the row is lifted, follows the finger and takes the place it is dropped at.
    const QPointF held = ops->mapToScene(QPointF(ops->width() / 2, ops->height() / 2));
    press(held);
    // No event is sent while the finger rests; time alone has to pass for the row to be picked up.
    ASSERT_TRUE(processEventsUntil([&] { return ops->property("touchReordering").toBool(); }))
        << "the hold picks the row up";
    // The list gives up its own dragging as long as a row is held. Otherwise both would claim the
    // same finger, and the list would scroll away under the row.
    EXPECT_FALSE(item(QStringLiteral("chat_list_body"))->property("interactive").toBool())
        << "the list does not scroll under the dragged row";
    for (double moved = 6; moved <= up; moved += 6) {
        moveTo(held - QPointF(0, moved));
    }
    // The loop may end just short of the distance, so the last move goes to the exact place of the
    // drop.
    moveTo(held - QPointF(0, up));
    EXPECT_LT(ops->property("reorderOffset").toDouble(), -up / 2) << "the row follows the finger";
    release(held - QPointF(0, up));
    EXPECT_TRUE(eventually([&] {
        return homeserver.roomTags(QStringLiteral("@alice:localhost"), roomId("ops"))
                   .value(roomTag::favourite)
                   .toObject()
                   .value(QStringLiteral("order"))
                   .toDouble() == 0.1;
    })) << "dropped on top, the chat takes half the order of the one it passed";
    // Scrolling has to come back after the drop, or the list would stay stuck.
    EXPECT_TRUE(item(QStringLiteral("chat_list_body"))->property("interactive").toBool());
    EXPECT_FALSE(isShown(QStringLiteral("chat_row_menu_favorite"))) << "a drag opens no menu";

    // Held and let go in place: the chat menu, and the chat does not open.
    ASSERT_TRUE(eventually([&] { return ops->y() < plans->y(); }));
    const QPointF resting = plans->mapToScene(QPointF(plans->width() / 2, plans->height() / 2));
    press(resting);
    ASSERT_TRUE(processEventsUntil([&] { return plans->property("touchReordering").toBool(); }));
    // Let go at the point of the press, so the hold ends without a drag and turns into the menu.
    release(resting);
    ASSERT_TRUE(processEventsUntil([&] {
        return isShown(QStringLiteral("chat_row_menu_favorite"));
    })) << "the hold opens the chat menu";
    // A release in place is also what a tap looks like, so the route is checked to show that the
    // row did not take it for one.
    EXPECT_EQ(app->router()->location(), QStringLiteral("/rooms")) << "the chat did not open";
}

// Call memberships are among the state the app's accounts hold in memory.
class ChatListCallViewTest : public ChatListViewTest {
protected:
    // Starts from the fixture's options and adds one event type, so whatever the base asks to keep
    // is still kept.
    ClientOptions clientOptions() override {
        ClientOptions options = ChatListViewTest::clientOptions();
        options.importantStateEvents.insert(eventType::callMember);
        return options;
    }
};

TEST_F(ChatListCallViewTest, ADirectChatsRowShowsThePartnersPresenceAndARunningCall) {
    sync.joined(QStringLiteral("bobchat"))
        .member(QStringLiteral("@bob:localhost"), QStringLiteral("join"), QStringLiteral("Bob"))
        .message(QStringLiteral("@bob:localhost"), QStringLiteral("hi"))
        .typing({QStringLiteral("@bob:localhost")});
    sync.direct(QStringLiteral("@bob:localhost"), QStringLiteral("bobchat"));
    sync.presence(QStringLiteral("@bob:localhost"), QStringLiteral("online"));
    // A membership for an hour from `startedMinutesAgo` minutes before the client's clock.
    const auto membership = [&](const char *device, const char *intent, int startedMinutesAgo) {
        return QJsonObject{{"device_id", device},
                           {"m.call.intent", intent},
                           {"focus_active", QJsonObject{{"type", "livekit"}}},
                           {"expires", 3600000},
                           {"created_at", client->clock().now().toMSecsSinceEpoch() -
                                              qint64(startedMinutesAgo) * 60000}};
    };
    // The device is part of the state key, so the two memberships of one user stand side by side.
    // With the same key the second would replace the first, and the test could not tell people
    // from devices.
    sync.joined(QStringLiteral("plans"))
        .state(eventType::callMember, QStringLiteral("_@bob:localhost_BOBDEV"),
               membership("BOBDEV", "video", 5), QStringLiteral("@bob:localhost"))
        .state(eventType::callMember, QStringLiteral("_@bob:localhost_BOBPHONE"),
               membership("BOBPHONE", "video", 1), QStringLiteral("@bob:localhost"));
    // Carol's phone went an hour and a half ago without leaving. Dan talks; this device of
    // Alice's asks for video, which makes no video call of it: a voice call of two.
    sync.joined(QStringLiteral("ops"))
        .state(eventType::callMember, QStringLiteral("_@carol:localhost_CAROLPHONE"),
               membership("CAROLPHONE", "video", 90), QStringLiteral("@carol:localhost"));
    sync.joined(QStringLiteral("standup"))
        .name(QStringLiteral("Standup"))
        .message(QStringLiteral("@dan:localhost"), QStringLiteral("joining"))
        .state(eventType::callMember, QStringLiteral("_@dan:localhost_DANDESK"),
               membership("DANDESK", "voice", 2), QStringLiteral("@dan:localhost"));
    const QString ownDevice = client->deviceID().value_or(QString());
    // Describing the room a second time adds to what was said before. The temporary byte array
    // lives until the end of this whole statement, so the pointer passed to `membership` is still
    // valid when the JSON value is made from it.
    sync.joined(QStringLiteral("standup"))
        .state(eventType::callMember, QStringLiteral("_@alice:localhost_") + ownDevice,
               membership(ownDevice.toUtf8().constData(), "video", 1),
               QStringLiteral("@alice:localhost"));
    sync.applyTo(*client);
    resize(1100);
    const QString rowName = QStringLiteral("chat_list_item_") + roomId("bobchat");
    // The opacity is part of the condition because an item may be visible and still fully
    // transparent.
    ASSERT_TRUE(processEventsUntil([&] {
        QQuickItem *row = item(rowName);
        QQuickItem *dot = row ? find(row, QStringLiteral("chat_list_online_dot")) : nullptr;
        return dot && dot->isVisible() && dot->opacity() > 0;
    }));
    // A group has no presence dot; its running call shows the pill with one participant, Bob,
    // though he is in it on two devices.
    QQuickItem *plans = item(QStringLiteral("chat_list_item_") + roomId("plans"));
    ASSERT_TRUE(plans);
    QQuickItem *groupDot = find(plans, QStringLiteral("chat_list_online_dot"));
    EXPECT_TRUE(!groupDot || !groupDot->isVisible());
    // What a row shows: a piece it does not show may not be made at all.
    const auto shows = [&](QQuickItem *in, const QString &name) {
        QQuickItem *piece = find(in, name);
        return piece && piece->isVisible();
    };
    QQuickItem *pill = find(plans, QStringLiteral("chat_list_call_pill"));
    ASSERT_TRUE(pill);
    EXPECT_TRUE(pill->isVisible());
    // Two memberships but one person, so the number is 1: participants are counted by user and not
    // by device.
    EXPECT_EQ(find(pill, QStringLiteral("chat_list_call_participants"))->property("text"),
              QStringLiteral("1"));
    // The memberships in this call come from someone else and ask for video, so the icon is the
    // camera.
    EXPECT_EQ(find(pill, QStringLiteral("chat_list_call_icon"))->property("name"),
              QStringLiteral("videocam_outlined"));
    EXPECT_FALSE(shows(item(rowName), QStringLiteral("chat_list_call_pill")));
    EXPECT_FALSE(shows(item(QStringLiteral("chat_list_item_") + roomId("ops")),
                       QStringLiteral("chat_list_call_pill")))
        << "an expired membership is no running call";
    QQuickItem *standup = item(QStringLiteral("chat_list_item_") + roomId("standup"));
    ASSERT_TRUE(standup);
    QQuickItem *voicePill = find(standup, QStringLiteral("chat_list_call_pill"));
    ASSERT_TRUE(voicePill && voicePill->isVisible());
    // Here the other side asked for voice and only this account's own device for video, which
    // leaves it a voice call.
    EXPECT_EQ(find(voicePill, QStringLiteral("chat_list_call_icon"))->property("name"),
              QStringLiteral("mic_none"));
    // Unlike the intent, one's own membership does count as a participant: the other user and this
    // account make 2.
    EXPECT_EQ(find(voicePill, QStringLiteral("chat_list_call_participants"))->property("text"),
              QStringLiteral("2"));
    // Bob types: the dots bounce in his row only.
    EXPECT_TRUE(shows(item(rowName), QStringLiteral("chat_list_row_typing_dots")));
    EXPECT_FALSE(shows(plans, QStringLiteral("chat_list_row_typing_dots")));
}

// The bridge's spaces are among the state the app's accounts hold in memory.
class ChatListRailViewTest : public ChatListViewTest {
protected:
    // Without this type the client would not hold the bridge events in memory, and the rail's
    // logins are made from them.
    ClientOptions clientOptions() override {
        ClientOptions options = ChatListViewTest::clientOptions();
        options.importantStateEvents.insert(QStringLiteral("m.bridge"));
        return options;
    }
    // A Telegram login's bridge space named after its account, holding one chat.
    void login(const QString &localpart, const QString &account, const QString &chat) {
        // The bridge's bot creates both rooms, the chat and the space, as the create events below
        // say.
        const QString bot = QStringLiteral("@telegrambot:localhost");
        const QJsonObject telegram{{"protocol", QJsonObject{{"id", "telegram"}}}};
        sync.joined(chat)
            .create(bot)
            .name(chat)
            .state(QStringLiteral("m.bridge"), QStringLiteral("tg"),
                   QJsonObject{{"protocol", QJsonObject{{"id", "telegram"}}},
                               {"channel", QJsonObject{{"id", "user:1"}}}})
            .message(QStringLiteral("@telegram_43:localhost"), QStringLiteral("hello"));
        // The space ties things together: its name holds the account in brackets, as in "Telegram
        // (Ann)", and its child event points at the chat. It has the same protocol as the chat but
        // no channel, as it belongs to the login and not to one conversation.
        sync.joined(localpart)
            .create(bot, QStringLiteral("m.space"))
            .name(QStringLiteral("Telegram (") + account + QLatin1Char(')'))
            .state(QStringLiteral("m.bridge"), QStringLiteral("tg"), telegram)
            .state(QStringLiteral("m.space.child"), roomId(chat),
                   QJsonObject{{"via", QJsonArray{"localhost"}}});
    }
    // The item's place in the rail entry that holds it.
    static QRectF rectIn(QQuickItem *entry, QQuickItem *part) {
        // Puts the part into the coordinates of its rail entry. Labels of two entries can then be
        // compared directly, though the entries stand at different heights.
        return part->mapRectToItem(entry, QRectF(0, 0, part->width(), part->height()));
    }
};

TEST_F(ChatListRailViewTest, ALoginsEntryDrawsItsLabelBelowItsIconAsEveryEntryDoes) {
    // Two logins, each with a space and a chat of its own, so the rail has more than one entry of
    // this kind to name.
    login(QStringLiteral("a_space"), QStringLiteral("Ann"), QStringLiteral("ann_friend"));
    login(QStringLiteral("b_space"), QStringLiteral("Bob"), QStringLiteral("bob_friend"));
    sync.applyTo(*client);
    resize(1100);
    const QString annName =
        QStringLiteral("chat_list_folder_bridge.") + roomId(QStringLiteral("a_space"));
    ASSERT_TRUE(processEventsUntil([&] { return isShown(annName); }));
    // The width does not change. The call lets another frame pass after the entry has appeared, so
    // the geometry read below is final.
    resize(1100);

    QQuickItem *ann = item(annName);
    QQuickItem *all = item(QStringLiteral("chat_list_folder_allChats"));
    ASSERT_TRUE(ann && all);
    QQuickItem *annIcon = find(ann, QStringLiteral("chat_list_folder_icon"));
    QQuickItem *annAvatar = find(ann, QStringLiteral("chat_list_folder_login_avatar"));
    QQuickItem *annLabel = find(ann, QStringLiteral("chat_list_folder_label"));
    QQuickItem *allLabel = find(all, QStringLiteral("chat_list_folder_label"));
    ASSERT_TRUE(annIcon && annAvatar && annLabel && allLabel);
    ASSERT_TRUE(annAvatar->isVisible());
    // The entry is named after the account, without the "Telegram (" and the bracket that surround
    // it in the space's name.
    EXPECT_EQ(annLabel->property("text").toString(), QStringLiteral("Ann"));

    const QRectF icon = rectIn(ann, annIcon);
    const QRectF avatar = rectIn(ann, annAvatar);
    const QRectF label = rectIn(ann, annLabel);
    // Guards the comparisons below: with an icon that has no height, a label could be under it and
    // still be drawn over its place.
    EXPECT_GT(icon.height(), 0);
    EXPECT_GE(label.top(), icon.bottom()) << "the label is under the icon's area";
    EXPECT_GE(label.top(), avatar.bottom()) << "the login's avatar is not under its label";
    // Both tops are relative to their own entries, so equal values mean that the labels line up
    // from entry to entry.
    EXPECT_EQ(label.top(), rectIn(all, allLabel).top()) << "at the place of every entry's label";
}

// The home's contacts, in the side pane of the wide layout, pulled down with a mouse or a finger.
class ContactsPageViewTest : public ChatListViewTest, public ::testing::WithParamInterface<bool> {
protected:
    bool byTouch() const { return GetParam(); }

    // A press on `from`, a drag straight down by `distance` in ten steps, and the release.
    void dragDown(QPointF from, qreal distance) {
        // The distance in ten equal steps, so a drag of 200 px moves 20 px at a time with either
        // kind of pointer.
        const qreal step = distance / 10;
        if (byTouch()) {
            // Through the window system, which gives each point where it was pressed.
            static QPointingDevice *const touch = QTest::createTouchDevice();
            // Asked for again before each touch, because the pull itself moves the list and the
            // next event must not meet a layout that is still pending.
            ASSERT_NO_FATAL_FAILURE(waitUntilPlaced(window));
            QTest::touchEvent(window, touch).press(0, from.toPoint(), window);
            for (int i = 1; i <= 10; ++i) {
                ASSERT_NO_FATAL_FAILURE(waitUntilPlaced(window));
                QTest::touchEvent(window, touch)
                    .move(0, (from + QPointF(0, step * i)).toPoint(), window);
            }
            ASSERT_NO_FATAL_FAILURE(waitUntilPlaced(window));
            QTest::touchEvent(window, touch)
                .release(0, (from + QPointF(0, distance)).toPoint(), window);
            return;
        }
        quint64 time = 10'000;
        ASSERT_NO_FATAL_FAILURE(sendMouse(window, QEvent::MouseButtonPress, from, Qt::LeftButton,
                                          Qt::LeftButton, time));
        for (int i = 1; i <= 10; ++i) {
            // One move every 16 ms, about the pace of frames, so the pull takes 160 ms before the
            // release.
            time += 16;
            ASSERT_NO_FATAL_FAILURE(sendMouse(window, QEvent::MouseMove,
                                              from + QPointF(0, step * i), Qt::NoButton,
                                              Qt::LeftButton, time));
        }
        time += 16;
        ASSERT_NO_FATAL_FAILURE(sendMouse(window, QEvent::MouseButtonRelease,
                                          from + QPointF(0, distance), Qt::LeftButton, Qt::NoButton,
                                          time));
    }
};

// Bool gives false and true, so every test of this suite runs twice. The function below turns the
// value into the end of the test's name, Mouse or Touch, which tells in a report which of the two
// failed.
INSTANTIATE_TEST_SUITE_P(MouseAndTouch, ContactsPageViewTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return std::string(info.param ? "Touch" : "Mouse");
                         });

TEST_P(ContactsPageViewTest, PullingTheListDownPastItsTopLoadsTheContactsAgain) {
    std::optional<Responder> held;
    const QString bob = QStringLiteral("@bob:localhost");
    // Bob's profile waits; the other views' lookups are answered at once.
    homeserver.server().routeDeferred("GET", QStringLiteral("/_matrix/client/v3/profile/{userId}"),
                                      [&](const RecordedRequest &request, Responder responder) {
                                          // The decoded path is compared because the user id
                                          // contains characters that may be escaped in a request.
                                          if (request.decodedPath.endsWith(bob)) {
                                              // Keeps the means to answer and leaves the request
                                              // open, which holds the load in its running state
                                              // for as long as the test wants. A further request
                                              // for the same profile takes the place of the one
                                              // kept.
                                              held = responder;
                                          } else {
                                              // An empty profile, at once. Lookups that other
                                              // views make must not wait for this test's answer.
                                              responder.respond(
                                                  ScriptedResponse::json(QJsonObject()));
                                          }
                                      });
    client->applyAccountData(
        BasicEvent(contactsAccountDataType, QJsonObject{{bob, ContactEntry().toJson()}}));
    resize(1100);
    app->router()->go(QStringLiteral("/rooms/contacts"));
    ASSERT_TRUE(processEventsUntil([&] { return isShown(bob); }));
    // The contact's row can be shown before its profile was asked for. The checks that follow need
    // a load that is running, so the request itself is waited for.
    ASSERT_TRUE(processEventsUntil([&] { return held.has_value(); }));
    QQuickItem *page = item(QStringLiteral("contacts_page"));
    ASSERT_TRUE(page);
    QObject *controller = page->property("controller").value<QObject *>();
    ASSERT_TRUE(controller);
    // The first load is not a refresh, though it is still running; only the pull may set this.
    // Without this check, the wait for `refreshing` after the pull would prove little.
    EXPECT_FALSE(controller->property("refreshing").toBool());
    // The list's first row shows the first load; the wide layout's add actions are in the
    // header's menu, not in that row.
    EXPECT_TRUE(isShown(QStringLiteral("contacts_loading")));
    EXPECT_FALSE(isShown(QStringLiteral("contacts_row_add")));
    EXPECT_TRUE(isShown(QStringLiteral("contacts_add_button")));
    EXPECT_FALSE(isShown(QStringLiteral("contacts_more_button")));

    // Bob's row dragged down past the list's top.
    QQuickItem *row = item(bob);
    // The drag begins on the contact's row itself, so the press has to turn into a pull of the
    // list and must not be taken for a tap on the row.
    ASSERT_NO_FATAL_FAILURE(
        dragDown(row->mapToScene(QPointF(row->width() / 2, row->height() / 2)), 200));
    // This can be relied on because the profile's answer is held back; with an instant answer the
    // refresh might be over between two polls.
    ASSERT_TRUE(processEventsUntil([&] { return controller->property("refreshing").toBool(); }))
        << "the pull asked for a load";
    EXPECT_EQ(app->router()->location(), QStringLiteral("/rooms/contacts")) << "no chat opened";

    // Now the load can end. The name in the answer is what the row has to show afterwards, in
    // place of the bare id known from the account data.
    held->respond(ScriptedResponse::json(QJsonObject{{"displayname", "Bob"}}));
    ASSERT_TRUE(processEventsUntil([&] { return !controller->property("refreshing").toBool(); }));
    ASSERT_TRUE(processEventsUntil([&] { return !isShown(QStringLiteral("contacts_loading")); }));
    ASSERT_TRUE(processEventsUntil([&] { return showsText(item(bob), QStringLiteral("Bob")); }));
    EXPECT_EQ(app->router()->location(), QStringLiteral("/rooms/contacts"));
}

// The home's contacts in the side pane of the wide layout.
class ContactsRequestsViewTest : public ChatListViewTest {};

TEST_F(ContactsRequestsViewTest, ARequestShowsInTheListsFirstRowAndAddBackMakesAContact) {
    const QString carol = QStringLiteral("@carol:localhost");
    const QJsonObject requests{{carol, QJsonObject{{"display_name", "Carol"}}}};
    // The homeserver and the client both get the request. The client's copy makes the row appear,
    // and the server's copy is the one that has to be without it at the end.
    homeserver.setAccountData(ownUserId(), contactRequestsAccountDataType, requests);
    client->applyAccountData(BasicEvent(contactRequestsAccountDataType, requests));
    resize(1100);
    app->router()->go(QStringLiteral("/rooms/contacts"));
    const QString rowName = QStringLiteral("contact_request_") + carol;
    ASSERT_TRUE(processEventsUntil([&] { return isShown(rowName); }));
    QQuickItem *row = item(rowName);
    EXPECT_TRUE(find(row, QStringLiteral("contact_request_ignore_") + carol)->isVisible());
    QQuickItem *avatar = find(row, QStringLiteral("contact_request_avatar_") + carol);
    ASSERT_TRUE(avatar);
    EXPECT_EQ(avatar->width(), 32);
    // The sentence is built from the same translation the page uses, so the check holds in any
    // language.
    EXPECT_TRUE(showsText(row, qtTrId("contactRequestAddedYou").arg(QStringLiteral("Carol"))));

    QQuickItem *addBack = find(row, QStringLiteral("contact_request_add_") + carol);
    ASSERT_TRUE(addBack);
    // The button's place is worked out after this, since a click goes to a point and would miss a
    // button that is still being laid out.
    ASSERT_NO_FATAL_FAILURE(waitUntilPlaced(window));
    const QPointF at = addBack->mapToScene(QPointF(addBack->width() / 2, addBack->height() / 2));
    ASSERT_NO_FATAL_FAILURE(
        sendMouse(window, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton));
    ASSERT_NO_FATAL_FAILURE(
        sendMouse(window, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton));
    // The server keeps Carol as a contact and her request no more; the list follows.
    ASSERT_TRUE(processEventsUntil([&] {
        // Both halves are needed: the contact is added and the request is gone. In either order
        // there is a moment with only one of the two done.
        return homeserver.accountData(ownUserId(), contactsAccountDataType).contains(carol) &&
               !homeserver.accountData(ownUserId(), contactRequestsAccountDataType).contains(carol);
    }));
    // A contact's row is named by the bare user id and a request's row has a prefix, so the same
    // person changes from one row to the other here.
    ASSERT_TRUE(processEventsUntil([&] { return isShown(carol) && !isShown(rowName); }));
}

TEST_F(ContactsRequestsViewTest, TappingAContactOpensTheChatAndTakesTheKeysFromTheSearchField) {
    const QString bob = QStringLiteral("@bob:localhost");
    // Applied to the client directly; this test needs the contact in the list and does not look at
    // the server's copy.
    client->applyAccountData(
        BasicEvent(contactsAccountDataType, QJsonObject{{bob, ContactEntry().toJson()}}));
    resize(1100);
    app->router()->go(QStringLiteral("/rooms/contacts"));
    ASSERT_TRUE(processEventsUntil([&] { return isShown(bob); }));
    QQuickItem *field = item(QStringLiteral("contacts_search_field"));
    ASSERT_TRUE(field);
    // The search field has to own the keys first. Otherwise its lack of focus after the tap would
    // say nothing.
    field->forceActiveFocus();
    ASSERT_TRUE(field->hasActiveFocus());

    ASSERT_NO_FATAL_FAILURE(waitUntilPlaced(window));
    QQuickItem *row = item(bob);
    const QPointF at = row->mapToScene(QPointF(row->width() / 2, row->height() / 2));
    ASSERT_NO_FATAL_FAILURE(
        sendMouse(window, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton));
    ASSERT_NO_FATAL_FAILURE(
        sendMouse(window, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton));
    ASSERT_TRUE(processEventsUntil([&] { return !field->hasActiveFocus(); }));
    // The chat with Bob opens.
    ASSERT_TRUE(processEventsUntil(
        [&] { return app->router()->location() != QStringLiteral("/rooms/contacts"); }));
    // Matrix room ids begin with "!", so this route is a chat and not another page under the same
    // path.
    EXPECT_TRUE(app->router()->location().startsWith(QStringLiteral("/rooms/!")));
}

// The add, edit and QR sheets of the contacts page stand on the window's bottom edge in the
// narrow layout and in its middle in the wide one; the narrow layout's header is the shared
// sheet header, and a contact's menu entries are 48 high.
TEST_F(ContactsRequestsViewTest, TheSheetsAreBottomSheetsWhenNarrowAndDialogsWhenWide) {
    const QString bob = QStringLiteral("@bob:localhost");
    client->applyAccountData(
        BasicEvent(contactsAccountDataType, QJsonObject{{bob, ContactEntry().toJson()}}));
    // Clicks the shown item of that name as soon as it can be hit. A fatal failure in here only
    // leaves the lambda, so the steps that come after it fail on their own waits.
    const auto click = [&](const QString &name, Qt::MouseButton button = Qt::LeftButton) {
        QQuickItem *target = nullptr;
        ASSERT_TRUE(processEventsUntil([&] {
            // While a polish is scheduled, the layout is still to change and the item's place
            // would be out of date by the time the press arrives. The item counts as missing until
            // then.
            target = QQuickTest::qIsPolishScheduled(window) ? nullptr : shownItem(name);
            return target != nullptr;
        })) << name.toStdString()
            << " at " << app->router()->location().toStdString();
        const QPointF at = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        ASSERT_NO_FATAL_FAILURE(sendMouse(window, QEvent::MouseButtonPress, at, button, button));
        ASSERT_NO_FATAL_FAILURE(
            sendMouse(window, QEvent::MouseButtonRelease, at, button, Qt::NoButton));
    };
    struct Layout {
        int width;
        bool wide;
    };
    // Both layouts run in the same window, one after the other, so the second pass also covers the
    // change from narrow to wide.
    for (const Layout layout : {Layout{600, false}, Layout{1100, true}}) {
        SCOPED_TRACE(layout.width);
        resize(layout.width);
        app->router()->go(QStringLiteral("/rooms/contacts"));
        QQuickItem *page = nullptr;
        ASSERT_TRUE(processEventsUntil([&] {
            // The page is looked up again in each pass and must already contain the contact, whose
            // menu is used further down. shownItem is needed, since the other layout's page may
            // still be in the tree.
            page = shownItem(QStringLiteral("contacts_page"));
            return page && find(page, bob);
        }));
        // Both headers exist in either layout and only their visibility changes, so the lookups
        // need no check for null.
        EXPECT_EQ(find(page, QStringLiteral("contacts_sheet_header"))->isVisible(), !layout.wide);
        EXPECT_EQ(find(page, QStringLiteral("contacts_app_bar"))->isVisible(), layout.wide);
        if (!layout.wide) {
            QQuickItem *header = find(page, QStringLiteral("contacts_sheet_header"));
            EXPECT_EQ(find(header, QStringLiteral("sheet_header_title"))->property("text"),
                      qtTrId("homeTabContacts"));
            EXPECT_TRUE(find(header, QStringLiteral("contacts_more_button")));
            QQuickItem *add = find(header, QStringLiteral("contacts_add_button"));
            ASSERT_TRUE(add);
            EXPECT_TRUE(showsLabel(add, qtTrId("addContactTitle"))) << "a labelled button";
        }

        // Each sheet as the user opens it, and where it stands once open.
        const auto opensInPlace = [&](const char *sheetName, const std::function<void()> &open,
                                      const std::function<void(QQuickItem *)> &whileOpen = {}) {
            SCOPED_TRACE(sheetName);
            // findChild follows QObject parents, which is where the page keeps its sheets; the
            // other lookups walk the visual tree. The weak pointer notices when the page, and its
            // sheet with it, is destroyed while the test waits.
            const QPointer<QObject> sheet =
                page->findChild<QObject *>(QString::fromLatin1(sheetName));
            ASSERT_TRUE(sheet);
            open();
            // Ends early if the sheet is gone. The next assertion then reports the route the app
            // has moved to, which says more than a wait that ran out.
            ASSERT_TRUE(
                processEventsUntil([&] { return !sheet || sheet->property("opened").toBool(); }));
            ASSERT_TRUE(sheet) << "the page went, to " << app->router()->location().toStdString();
            ASSERT_NO_FATAL_FAILURE(waitUntilPlaced(window));
            const qreal top = sheet->property("y").toReal();
            const qreal bottom = top + sheet->property("height").toReal();
            // In the middle means as much room below as above. In a window 800 high, a sheet 300
            // high at y 250 ends at 550 and leaves 250. The narrow sheet has to end where the
            // window ends, within one pixel for rounding.
            if (layout.wide) {
                EXPECT_GT(top, 0);
                EXPECT_NEAR(window->height() - bottom, top, 1) << "in the middle";
            } else {
                EXPECT_NEAR(bottom, window->height(), 1) << "on the bottom edge";
                // The sheet is as wide as the window up to a limit of 512, so at 600 it is 512
                // wide.
                EXPECT_NEAR(sheet->property("width").toReal(), std::min(512, layout.width), 1);
            }
            // Optional: the sheet with the QR code has nothing more to check while it is open.
            if (whileOpen) {
                auto *content = sheet->property("contentItem").value<QQuickItem *>();
                ASSERT_TRUE(content);
                whileOpen(content);
            }
            QMetaObject::invokeMethod(sheet, "close");
            // Waits until the sheet is out of sight and not just told to close, as it would
            // otherwise still lie over the button the next step clicks.
            ASSERT_TRUE(processEventsUntil([&] { return !sheet->property("visible").toBool(); }));
        };
        // A sheet's close control says "Cancel" beside its icon.
        const auto cancelSays = [&](QQuickItem *content, const char *name) {
            QQuickItem *cancel = find(content, QString::fromLatin1(name));
            ASSERT_TRUE(cancel);
            EXPECT_TRUE(showsLabel(cancel, qtTrId("cancel")));
            // The button has to show its icon as well as its text, so neither of them may stand in
            // for the other.
            QQuickItem *icon = find(cancel, QStringLiteral("header_label_button_icon"));
            EXPECT_TRUE(icon && icon->isVisible()) << "the close icon before the label";
        };
        opensInPlace(
            "add_contact_sheet",
            [&] {
                click(QStringLiteral("contacts_add_button"));
                // In the wide layout the header's button opens a menu first, and the sheet is one
                // of its entries. In the narrow one the button opens the sheet directly.
                if (layout.wide) {
                    click(QStringLiteral("contacts_new_contact"));
                }
            },
            [&](QQuickItem *content) {
                cancelSays(content, "add_contact_cancel");
                // Narrow, the sheet (which has no padding) is as tall as the window, whatever
                // its content; the dialog as its content.
                if (layout.wide) {
                    EXPECT_LT(content->height(), window->height());
                    // A wider window: the dialog glides to its new middle, not at once.
                    const QPointer<QObject> sheet =
                        page->findChild<QObject *>(QStringLiteral("add_contact_sheet"));
                    ASSERT_TRUE(sheet);
                    // Position and width are noted before the window grows. The width gives the
                    // middle to expect, and the position is used again when the window has shrunk
                    // back.
                    const qreal before = sheet->property("x").toReal();
                    const qreal width = sheet->property("width").toReal();
                    // The item that the dialog is centred in. Its width changes when the window's
                    // does, which gives the exact moment to look at the dialog.
                    auto *room = sheet->property("parent").value<QQuickItem *>();
                    ASSERT_TRUE(room);
                    // Where the dialog stands the moment its room has grown.
                    std::optional<qreal> atOnce;
                    const QMetaObject::Connection grown =
                        QObject::connect(room, &QQuickItem::widthChanged, [&] {
                            // Only the first change counts, as later ones would read a dialog that
                            // is already on its way.
                            if (!atOnce) {
                                atOnce = sheet->property("x").toReal();
                            }
                        });
                    // setWidth and not resize, because resize waits for a frame and the glide
                    // would have begun by then.
                    window->setWidth(layout.width + 200);
                    EXPECT_TRUE(processEventsUntil([&] { return atOnce.has_value(); }));
                    // The slot refers to variables of this block, so it is disconnected before
                    // they go.
                    QObject::disconnect(grown);
                    // The dialog must still be where it was. If the width never changed, the
                    // fallback of -1 takes part in the comparison, after the wait above has
                    // already reported the failure.
                    EXPECT_NEAR(atOnce.value_or(-1), before, 1) << "not at once";
                    EXPECT_TRUE(processEventsUntil([&] {
                        // The new middle in numbers: a dialog 400 wide stood at (1100 - 400) / 2 =
                        // 350 and glides to (1300 - 400) / 2 = 450.
                        return std::abs(sheet->property("x").toReal() -
                                        (window->width() - width) / 2) < 1;
                    }));
                    // Back to the width of this pass, with a wait for the glide to end, so the
                    // placement of the next sheets is measured in the same window as the first.
                    resize(layout.width);
                    EXPECT_TRUE(processEventsUntil(
                        [&] { return std::abs(sheet->property("x").toReal() - before) < 1; }));
                } else {
                    EXPECT_NEAR(content->height(), window->height(), 1) << "as tall as the window";
                }
            });
        opensInPlace("my_qr_code_sheet", [&] {
            // The narrow header has a button of its own for the code, while the wide one keeps it
            // in the same menu as the new contact.
            if (layout.wide) {
                click(QStringLiteral("contacts_add_button"));
                click(QStringLiteral("contacts_menu_my_qr"));
            } else {
                click(QStringLiteral("contacts_my_qr_button"));
            }
        });
        opensInPlace(
            "edit_contact_sheet",
            [&] {
                click(QStringLiteral("contact_menu_button"));
                // The last step opens a menu. Its entries are measured only once they are shown,
                // and the click on the edit entry then leads to the sheet.
                ASSERT_TRUE(processEventsUntil(
                    [&] { return shownItem(QStringLiteral("contact_menu_delete")) != nullptr; }));
                EXPECT_EQ(shownItem(QStringLiteral("contact_menu_edit"))->height(), 48);
                EXPECT_EQ(shownItem(QStringLiteral("contact_menu_delete"))->height(), 48);
                click(QStringLiteral("contact_menu_edit"));
            },
            [&](QQuickItem *content) { cancelSays(content, "edit_contact_cancel"); });
        // None of the sheets may have taken the user off the contacts page.
        EXPECT_EQ(app->router()->location(), QStringLiteral("/rooms/contacts"));

        // A secondary click on a row opens its menu, not its chat.
        click(bob, Qt::RightButton);
        EXPECT_TRUE(processEventsUntil(
            [&] { return shownItem(QStringLiteral("contact_menu_delete")) != nullptr; }));
        // An event on the stack is fine here: sendEvent delivers it before it returns and does not
        // take ownership.
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &escape);
        // The menu has to be gone before the next pass changes the layout, and the route shows
        // that the secondary click did not open the chat on its way.
        EXPECT_TRUE(processEventsUntil(
            [&] { return shownItem(QStringLiteral("contact_menu_delete")) == nullptr; }));
        EXPECT_EQ(app->router()->location(), QStringLiteral("/rooms/contacts"));
    }
}

// The new group page's back: narrow, the sheet's labelled "Back"; wide, the chevron. Neither
// goes back while the group is being made, and a failed creation frees them again.
TEST_F(ChatListViewTest, TheNewGroupBackSaysBackWhenNarrowAndWaitsWhileCreating) {
    std::optional<Responder> held;
    // The request to create the room is kept without an answer, so the page stays in its creating
    // state until the test responds. The variable is shared by both passes of the loop.
    homeserver.server().routeDeferred(
        "POST", QStringLiteral("/_matrix/client/v3/createRoom"),
        [&](const RecordedRequest &, Responder responder) { held = responder; });
    struct Layout {
        int width;
        const char *shown;
        const char *hidden;
    };
    // Each width comes with the back button that is to be seen and the one that is not. Both
    // belong to the same header, so their names change places between the passes.
    for (const Layout layout : {Layout{600, "sheet_header_back_labelled", "sheet_header_back"},
                                Layout{1100, "sheet_header_back", "sheet_header_back_labelled"}}) {
        SCOPED_TRACE(layout.width);
        resize(layout.width);
        app->router()->go(QStringLiteral("/rooms/newgroup"));
        QQuickItem *page = nullptr;
        ASSERT_TRUE(processEventsUntil([&] {
            page = shownItem(QStringLiteral("new_group_page"));
            return page != nullptr;
        }));
        QQuickItem *back = nullptr;
        // The button may be built before it is laid out, hence the wait for a width. The hidden
        // one is checked afterwards, when the layout has settled.
        ASSERT_TRUE(processEventsUntil([&] {
            back = find(page, QString::fromLatin1(layout.shown));
            return back && back->isVisible() && back->width() > 0;
        }));
        EXPECT_FALSE(find(page, QString::fromLatin1(layout.hidden))->isVisible());
        // Only the narrow layout's button has a label to compare; the wide one is a bare chevron.
        if (layout.width < 840) {
            EXPECT_TRUE(showsLabel(back, qtTrId("back")));
        }
        EXPECT_TRUE(back->isEnabled());

        auto *controller = page->property("controller").value<QObject *>();
        ASSERT_TRUE(controller);
        // Follows the page's own steps: on from the choice of members, then the name, then the
        // creation. They are called on the controller, since this test is about the back button
        // and not the form.
        QMetaObject::invokeMethod(controller, "next");
        controller->setProperty("groupName", QStringLiteral("Plans team"));
        QMetaObject::invokeMethod(controller, "create");
        // From here on the creation is under way on the server's side and cannot finish by itself,
        // which gives the next two checks a state that holds still.
        ASSERT_TRUE(processEventsUntil([&] { return held.has_value(); }));
        EXPECT_TRUE(controller->property("creating").toBool());
        EXPECT_FALSE(back->isEnabled()) << "no way back while the group is made";

        held->respond(
            ScriptedResponse::json(QJsonObject{{"errcode", "M_UNKNOWN"}, {"error", "down"}}, 500));
        // Emptied for the next pass. Otherwise its wait for a request would be met at once by the
        // one already answered here.
        held.reset();
        ASSERT_TRUE(processEventsUntil([&] { return !controller->property("creating").toBool(); }));
        // A failure has to leave the page usable: the way back is open again and there is a text
        // that says what happened.
        EXPECT_TRUE(back->isEnabled());
        EXPECT_FALSE(controller->property("errorText").toString().isEmpty());
        app->router()->go(QStringLiteral("/rooms"));
        // The page must be gone before the next pass goes to the same route, or that pass would
        // find this page with its error and its group name.
        ASSERT_TRUE(processEventsUntil(
            [&] { return shownItem(QStringLiteral("new_group_page")) == nullptr; }));
    }
}

} // namespace
} // namespace zv::testing
