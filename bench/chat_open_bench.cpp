// Opening a chat of 10,000 stored events of which the newest 500 are unread: the time from
// creating the page to the first frame of its timeline view at the last-read event, and the
// search for unread mentions among the 500 newest stored events.

#include "api/exception.h"
#include "app/qml_views.h"
#include "bench_support.h"
#include "client/client.h"
#include "client/in_memory_credential_store.h"
#include "client/open_client_database.h"
#include "client/recording_plain_notifier.h"
#include "pages/chat/chat_page_controller.h"
#include "room/room.h"
#include "room/timeline.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QJsonArray>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSGRendererInterface>
#include <QTemporaryDir>
#include <qcorosignal.h>
#include <qcorotask.h>
#include <qcorotimer.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

using namespace zv;
using bench::peakMegabytes;

namespace {

// Times two things on one stored room: showing its timeline at the last-read event and searching
// it for unread mentions. run() stores the room from roomWithEvents() as one sync, then starts the
// clock, creates the page controller, loads the view on it, pages back until the last-read event
// is in the model and draws a frame. After that it repeats the mention search five times on the
// open page. No server is set up, so the messages come from the local database.
constexpr int eventCount = 10'000;
constexpr int unreadCount = 500;
const QString roomId = QStringLiteral("!bench:localhost");
const QString ownUserId = QStringLiteral("@bench:localhost");

QString eventId(int i) {
    return QStringLiteral("$event%1").arg(i);
}

// Messages of 20 senders a minute apart; every 50th unread one mentions the user. The fully
// read marker sits on the last read one, the counts say 500 unread.
SyncUpdate roomWithEvents() {
    QJsonArray events;
    for (int i = 0; i < eventCount; ++i) {
        QJsonObject content{
            {QStringLiteral("msgtype"), QStringLiteral("m.text")},
            {QStringLiteral("body"), QStringLiteral("Message %1 of the room").arg(i)}};
        // The unread events are 9500 to 9999, so the mentions sit on 9500, 9550 and so on up to
        // 9950. These are ten, the number that unreadCount / 50 gives as the highlight count
        // below; the two have to change together.
        if (i >= eventCount - unreadCount && i % 50 == 0) {
            content.insert(QStringLiteral("m.mentions"),
                           QJsonObject{{QStringLiteral("user_ids"), QJsonArray{ownUserId}}});
        }
        events.append(QJsonObject{
            {QStringLiteral("type"), QStringLiteral("m.room.message")},
            {QStringLiteral("event_id"), eventId(i)},
            {QStringLiteral("sender"), QStringLiteral("@user%1:localhost").arg(i % 20)},
            {QStringLiteral("origin_server_ts"), 1'700'000'000'000 + qint64(i) * 60'000},
            {QStringLiteral("content"), content}});
    }
    // Points at event 9499, the one just before the unread ones. run() works out the same id to
    // find its row.
    const QJsonObject fullyRead{
        {QStringLiteral("type"), QStringLiteral("m.fully_read")},
        {QStringLiteral("content"),
         QJsonObject{{QStringLiteral("event_id"), eventId(eventCount - unreadCount - 1)}}}};
    const QJsonObject room{
        {QStringLiteral("timeline"), QJsonObject{{QStringLiteral("events"), events}}},
        {QStringLiteral("account_data"),
         QJsonObject{{QStringLiteral("events"), QJsonArray{fullyRead}}}},
        {QStringLiteral("unread_notifications"),
         QJsonObject{{QStringLiteral("notification_count"), unreadCount},
                     {QStringLiteral("highlight_count"), unreadCount / 50}}}};
    return SyncUpdate::fromJson(
        QJsonObject{{QStringLiteral("next_batch"), QStringLiteral("s1")},
                    {QStringLiteral("rooms"),
                     QJsonObject{{QStringLiteral("join"), QJsonObject{{roomId, room}}}}}});
}

QCoro::Task<void> run(QTemporaryDir &dir) {
    ClientDatabaseEnvironment environment;
    environment.credentialStore = std::make_shared<InMemoryCredentialStore>();
    environment.notifier = std::make_shared<RecordingPlainNotifier>();
    environment.supportDirectory = dir.path();
    environment.cacheDirectory = dir.path();
    std::shared_ptr<Client> client =
        bench::makeClient(co_await openClientDatabase(QStringLiteral("bench"), environment));
    {
        // The coroutine refers to the update without owning it, so it has to live until the
        // transaction has ended. The block then frees it before the measuring starts.
        const SyncUpdate update = roomWithEvents();
        Client *owner = client.get();
        auto store = [owner, &update](StoreTransaction &t) -> QCoro::Task<void> {
            co_await owner->handleSync(update, std::nullopt, &t);
        };
        co_await client->database().transaction(std::move(store));
    }

    QQmlEngine engine;
    prepareQmlEngine(engine);
    QQuickView view(&engine, nullptr);
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.resize(800, 900);

    // Starts after the engine and the window are set up, so the time covers the controller, the
    // loading of the QML view, the older pages and the drawing.
    QElapsedTimer timer;
    timer.start();
    ChatPageEnvironment pageEnvironment;
    pageEnvironment.client = client;
    auto page = std::make_unique<ChatPageController>(pageEnvironment, roomId);
    co_await page->waitUntilLoaded();
    const double loadedMs = double(timer.nsecsElapsed()) / 1e6;
    // Has to come before setSource(), which creates the root object with these properties.
    view.setInitialProperties(
        {{QStringLiteral("controller"), QVariant::fromValue<QObject *>(page.get())}});
    view.setSource(QUrl(QStringLiteral("qrc:/qt/qml/ZaviVari/qml/pages/ChatTimelineView.qml")));
    if (view.status() != QQuickView::Ready || !view.rootObject()) {
        throw Exception(QStringLiteral("The timeline view did not load"));
    }
    view.show();
    // The last-read event lies 500 events back, beyond the first page: older pages come from
    // the store until it is loaded (without a server there is no event context to open).
    const QString lastRead = eventId(eventCount - unreadCount - 1);
    int pages = 0;
    // Ends when the event has a row, when the page has no timeline or when the store has no older
    // events. The last two lead to the exception below instead of an endless loop.
    while (page->model().rowOfEvent(lastRead) < 0 && page->timeline() &&
           !page->timeline()->storeHistoryExhausted) {
        ++pages;
        page->requestHistory();
        // Tested again after each signal, which tells of a change and not necessarily of the end.
        // A request that is already done is not waited for.
        while (page->model().requestingHistory()) {
            co_await qCoro(&page->model(), &TimelineModel::pagingChanged);
        }
    }
    const int markerRow = page->model().rowOfEvent(lastRead);
    if (markerRow < 0) {
        throw Exception(QStringLiteral("The last-read event did not load"));
    }
    emit page->scrollToRowRequested(markerRow);
    // A pause of zero still gives the event loop a turn, so work posted by the scroll request can
    // run before the frame is drawn.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    // Draws the window at once. The returned picture is not used; the call makes the clock stop
    // after a finished frame.
    view.grabWindow();
    const double firstFrameMs = double(timer.nsecsElapsed()) / 1e6;

    QList<double> scans;
    for (int round = 0; round < 5; ++round) {
        timer.restart();
        co_await page->findUnreadMentionsFurtherDown();
        scans.append(double(timer.nsecsElapsed()) / 1e6);
    }
    // Once sorted, index 2 of the five times is the median and the last one the worst.
    std::sort(scans.begin(), scans.end());
    std::printf("chat of %d stored events, %d unread: first page loaded in %.1f ms, first frame "
                "at the last-read event (row %d, %d older pages) after %.1f ms (aim: under 300 "
                "ms); mention "
                "scan of %d stored events: median %.1f ms, worst %.1f ms; peak memory %.1f MB\n",
                eventCount, unreadCount, loadedMs, markerRow, pages, firstFrameMs, unreadCount,
                scans[scans.size() / 2], scans.last(), peakMegabytes());
    // Taken down from the outside in: the empty source removes the view that uses the controller,
    // then the page closes and goes, and the client is disposed last.
    view.setSource(QUrl());
    page->close();
    page.reset();
    co_await client->dispose();
}

} // namespace

int main(int argc, char **argv) {
    // The application's constructor picks the platform, so the variable has to be set before it. A
    // value set by the caller stays.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    prepareQmlViews();
    return bench::runBenchmark(app, run);
}
