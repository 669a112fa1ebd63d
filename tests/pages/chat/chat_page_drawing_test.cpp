/*
 * Proves that a very large formatted message is shown without making the calling thread wait. The
 * test syncs the message into a room, opens the page, hands the display a cache of its own and
 * asks twice for the row's text: before the event loop has run, and after the model has announced
 * the finished drawing. A render observer brings back the thread that drew, through a list guarded
 * by a mutex.
 */
#include "message_view/formatted_message_cache.h"
#include "pages/chat/chat_page_test_fixture.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QThread>

#include <gtest/gtest.h>

namespace zv::testing {
namespace {

const QString roomId = QStringLiteral("!dev:localhost");
const QString bob = QStringLiteral("@bob:localhost");

class ChatPageDrawingTest : public ChatPageFixture {};

// A hostile formatted body (64 KiB of elements nested as deep as they go, behind a link)
// costs the UI thread no drawing: its row shows the plain body at once, and the drawing
// when the pool has made it, with a dataChanged of that row alone.
TEST_F(ChatPageDrawingTest, AHostileBodyShowsItsPlainBodyAtOnceAndItsDrawingWhenReady) {
    QString html = QStringLiteral("<a href=\"https://example.com/\">site</a>");
    // Each pass adds 3 characters to a link of 39, so the loop ends after 21832 passes at 65535,
    // one short of 65536.
    while (html.size() < 64 * 1024 - 3) {
        html += QStringLiteral("<x>");
    }
    RoomSyncBuilder &room = sync.joined(roomId);
    room.member(sync.ownUserId(), QStringLiteral("join"), QStringLiteral("Alice"))
        .member(bob, QStringLiteral("join"), QStringLiteral("Bob"));
    room.message(bob, QStringLiteral("before"));
    room.event(QStringLiteral("m.room.message"), bob,
               QJsonObject{{QStringLiteral("msgtype"), QStringLiteral("m.text")},
                           {QStringLiteral("body"), QStringLiteral("plain body of the attack")},
                           {QStringLiteral("format"), QStringLiteral("org.matrix.custom.html")},
                           {QStringLiteral("formatted_body"), html}});
    const QString hostile = room.lastEventId();
    room.message(bob, QStringLiteral("after"));
    sync.applyTo(*client);

    FormattedMessageCache cache;
    struct Threads {
        QMutex mutex;
        QList<QThread *> seen;
    };
    // The observer holds its own share of this list, so the list lives as long as the cache keeps
    // the observer.
    const auto threads = std::make_shared<Threads>();
    cache.setRenderObserver([threads](QThread *thread) {
        const QMutexLocker lock(&threads->mutex);
        threads->seen.append(thread);
    });
    ChatPageController &controller = openPage(roomId);
    MessageDisplay &display = *controller.messageDisplay();
    display.setFormattedMessageCache(&cache);
    TimelineModel &model = controller.model();
    const int row = model.rowOfEvent(hostile);
    ASSERT_GE(row, 0);
    QList<int> changedRows;
    QObject::connect(
        &model, &QAbstractItemModel::dataChanged,
        [&](const QModelIndex &top, const QModelIndex &bottom, const QList<int> &roles) {
            if (roles.contains(TimelineModel::RenderedRole)) {
                // One dataChanged may span several rows; listing each of them lets the test see a
                // neighbour that was refreshed needlessly.
                for (int r = top.row(); r <= bottom.row(); ++r) {
                    changedRows.append(r);
                }
            }
        });
    const auto itemText = [&] {
        return display.item(hostile, {}, {}, false, Qt::black, Qt::blue, 570).textTile.text;
    };

    QElapsedTimer timer;
    timer.start();
    const QString atOnce = itemText();
    // Generous for a sanitizer build: the call hashes and escapes the body, nothing more.
    EXPECT_LT(timer.elapsed(), 250);
    EXPECT_TRUE(atOnce.contains("plain body of the attack")) << atOnce.left(300).toStdString();
    EXPECT_FALSE(atOnce.contains("zv:link/0"));
    // Read after the first text but before any event is processed, so a later rise belongs to the
    // finished drawing.
    const int before = model.data(model.index(row), TimelineModel::RenderedRole).toInt();

    ASSERT_TRUE(settle([&] { return changedRows.contains(row); }));
    EXPECT_EQ(changedRows, QList<int>{row});
    EXPECT_GT(model.data(model.index(row), TimelineModel::RenderedRole).toInt(), before);
    const QString drawn = itemText();
    EXPECT_TRUE(drawn.contains("zv:link/0")) << drawn.left(300).toStdString();
    EXPECT_FALSE(drawn.contains("plain body of the attack"));
    // Two texts were asked for, yet one drawing was made: the second call took it from the cache.
    EXPECT_EQ(cache.renderCount(), 1);
    const QMutexLocker lock(&threads->mutex);
    ASSERT_EQ(threads->seen.size(), 1);
    EXPECT_NE(threads->seen[0], QThread::currentThread());
}

} // namespace
} // namespace zv::testing
