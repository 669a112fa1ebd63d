#include "app/app_router.h"
#include "app/chat_app.h"
#include "app/qml_root_view_host.h"
#include "pages/chat/chat_page_test_fixture.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <gtest/gtest.h>

namespace zv::testing {
namespace {

const QString roomId = QStringLiteral("!dev:localhost");
const QString bob = QStringLiteral("@bob:localhost");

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
class ChatPageViewTest : public ChatPageFixture {};

TEST_F(ChatPageViewTest, RoutedChatPageReadsAndSendsThroughTheComposer) {
    homeserver.addUser(bob, QStringLiteral("pw"), QStringLiteral("Bob"));
    homeserver.createRoom(sync.ownUserId(), {bob}, QStringLiteral("Dev team"), roomId);
    for (int i = 0; i < 5; ++i) {
        homeserver.sendTextMessage(roomId, bob, QStringLiteral("hello %1").arg(i));
    }
    ASSERT_TRUE(settle([&] {
        const auto room = client->getRoomById(roomId);
        return room && room->lastEvent && room->lastEvent->content.value("body") == "hello 4";
    }));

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
            return page->model().rowOfEvent(client->getRoomById(roomId)->lastEvent->eventId) == 0;
        }));
        EXPECT_GE(list->property("count").toInt(), 5);

        auto *field = pageItem->findChild<QQuickItem *>(QStringLiteral("composer_field"));
        auto *sendButton = pageItem->findChild<QQuickItem *>(QStringLiteral("send_button"));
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

} // namespace
} // namespace zv::testing
