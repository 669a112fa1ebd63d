// The chat page's timeline view over a room of 5,000 stored events, scrolled from the newest
// message to the oldest offscreen: each step moves the list by 300 pixels and renders one
// frame; the frame times (layout, delegate creation and drawing) are printed.
// With "media" after the count, every tenth message is a voice message and every twentieth
// (offset by five) a video: `bench_timeline_scroll 2000 media` scrolls 200 voice and 100
// video tiles. Aim: a median frame under 16 ms.

#include "api/network_http_client.h"
#include "app/qml_views.h"
#include "bench_support.h"
#include "client/client.h"
#include "client/in_memory_credential_store.h"
#include "client/open_client_database.h"
#include "client/recording_plain_notifier.h"
#include "message_view/mxc_media.h"
#include "pages/chat/chat_page_controller.h"
#include "pages/chat/visible_events_index.h"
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
#include <qcorotask.h>
#include <qcorotimer.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

using namespace zv;
using bench::peakMegabytes;

namespace {

int eventCount = 5'000;
bool withMedia = false;
const QString roomId = QStringLiteral("!bench:localhost");

// A voice message of 1 to 60 s with its 40-value waveform, or a 1280 x 720 video.
QJsonObject mediaContent(int i) {
    if (i % 10 == 0) {
        QJsonArray waveform;
        for (int k = 0; k < 40; ++k) {
            waveform.append((i * 37 + k * 101) % 1024);
        }
        const int duration = 1000 + (i % 60) * 1000;
        return QJsonObject{
            {QStringLiteral("msgtype"), QStringLiteral("m.audio")},
            {QStringLiteral("body"), QStringLiteral("voice_message_%1.ogg").arg(i)},
            {QStringLiteral("url"), QStringLiteral("mxc://localhost/voice%1").arg(i)},
            {QStringLiteral("info"),
             QJsonObject{{QStringLiteral("mimetype"), QStringLiteral("audio/ogg")},
                         {QStringLiteral("size"), 20'000},
                         {QStringLiteral("duration"), duration}}},
            {QStringLiteral("org.matrix.msc3245.voice"), QJsonObject{}},
            {QStringLiteral("org.matrix.msc1767.audio"),
             QJsonObject{{QStringLiteral("duration"), duration},
                         {QStringLiteral("waveform"), waveform}}}};
    }
    return QJsonObject{{QStringLiteral("msgtype"), QStringLiteral("m.video")},
                       {QStringLiteral("body"), QStringLiteral("clip%1.mp4").arg(i)},
                       {QStringLiteral("url"), QStringLiteral("mxc://localhost/video%1").arg(i)},
                       {QStringLiteral("info"),
                        QJsonObject{{QStringLiteral("mimetype"), QStringLiteral("video/mp4")},
                                    {QStringLiteral("size"), 2'000'000},
                                    {QStringLiteral("w"), 1280},
                                    {QStringLiteral("h"), 720},
                                    {QStringLiteral("duration"), 15'000},
                                    {QStringLiteral("xyz.pelvark.blurhash"),
                                     QStringLiteral("L5H2EC=PM+yV0g-mq.wG9c010J}I")}}}};
}

// Messages of varying length from 20 senders, a minute apart, with a join now and then (and,
// with media, voice messages and videos among them).
SyncUpdate roomWithEvents(int count) {
    QJsonArray events;
    for (int i = 0; i < count; ++i) {
        const qint64 ts = 1'700'000'000'000 + qint64(i) * 60'000;
        if (withMedia && (i % 10 == 0 || i % 20 == 5)) {
            events.append(QJsonObject{
                {QStringLiteral("type"), QStringLiteral("m.room.message")},
                {QStringLiteral("event_id"), QStringLiteral("$event%1").arg(i)},
                {QStringLiteral("sender"), QStringLiteral("@user%1:localhost").arg(i % 20)},
                {QStringLiteral("origin_server_ts"), ts},
                {QStringLiteral("content"), mediaContent(i)}});
            continue;
        }
        if (i % 97 == 0) {
            const QString user = QStringLiteral("@user%1:localhost").arg(i % 20);
            events.append(
                QJsonObject{{QStringLiteral("type"), QStringLiteral("m.room.member")},
                            {QStringLiteral("event_id"), QStringLiteral("$event%1").arg(i)},
                            {QStringLiteral("sender"), user},
                            {QStringLiteral("state_key"), user},
                            {QStringLiteral("origin_server_ts"), ts},
                            {QStringLiteral("content"),
                             QJsonObject{{QStringLiteral("membership"), QStringLiteral("join")}}}});
            continue;
        }
        QString body = QStringLiteral("Message number %1 of the benchmark room").arg(i);
        for (int k = 0; k < i % 5; ++k) {
            body += QStringLiteral(" with some **more** words to wrap the bubble");
        }
        events.append(
            QJsonObject{{QStringLiteral("type"), QStringLiteral("m.room.message")},
                        {QStringLiteral("event_id"), QStringLiteral("$event%1").arg(i)},
                        {QStringLiteral("sender"), QStringLiteral("@user%1:localhost").arg(i % 20)},
                        {QStringLiteral("origin_server_ts"), ts},
                        {QStringLiteral("content"),
                         QJsonObject{{QStringLiteral("msgtype"), QStringLiteral("m.text")},
                                     {QStringLiteral("body"), body}}}});
    }
    const QJsonObject room{
        {QStringLiteral("timeline"), QJsonObject{{QStringLiteral("events"), events}}}};
    return SyncUpdate::fromJson(
        QJsonObject{{QStringLiteral("next_batch"), QStringLiteral("s1")},
                    {QStringLiteral("rooms"),
                     QJsonObject{{QStringLiteral("join"), QJsonObject{{roomId, room}}}}}});
}

// One more message at the newest end, as the next sync brings it.
SyncUpdate newMessage(int number) {
    const QJsonObject event{
        {QStringLiteral("type"), QStringLiteral("m.room.message")},
        {QStringLiteral("event_id"), QStringLiteral("$new%1").arg(number)},
        {QStringLiteral("sender"), QStringLiteral("@user%1:localhost").arg(number % 20)},
        {QStringLiteral("origin_server_ts"), 1'800'000'000'000 + qint64(number) * 60'000},
        {QStringLiteral("content"),
         QJsonObject{{QStringLiteral("msgtype"), QStringLiteral("m.text")},
                     {QStringLiteral("body"), QStringLiteral("new %1").arg(number)}}}};
    const QJsonObject room{
        {QStringLiteral("timeline"), QJsonObject{{QStringLiteral("events"), QJsonArray{event}}}}};
    return SyncUpdate::fromJson(
        QJsonObject{{QStringLiteral("next_batch"), QStringLiteral("s%1").arg(number + 2)},
                    {QStringLiteral("rooms"),
                     QJsonObject{{QStringLiteral("join"), QJsonObject{{roomId, room}}}}}});
}

double percentile(QList<double> values, double p) {
    if (values.isEmpty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    return values[std::min<qsizetype>(values.size() - 1, qsizetype(p * double(values.size())))];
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
        const SyncUpdate update = roomWithEvents(eventCount);
        Client *owner = client.get();
        auto store = [owner, &update](StoreTransaction &t) -> QCoro::Task<void> {
            co_await owner->handleSync(update, std::nullopt, &t);
        };
        co_await client->database().transaction(std::move(store));
    }

    ChatPageEnvironment pageEnvironment;
    pageEnvironment.client = client;
    auto page = std::make_unique<ChatPageController>(pageEnvironment, roomId);
    co_await page->waitUntilLoaded();
    QElapsedTimer timer;
    timer.start();
    while (page->timeline() && !page->timeline()->storeHistoryExhausted) {
        page->requestHistory();
        // Polled: qCoro() on pagingChanged breaks when the signal fires twice in a row (its
        // connection outlives the awaiting frame).
        while (page->model().requestingHistory()) {
            co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        }
    }
    const qint64 loadMs = timer.elapsed();
    const double loadedMegabytes = peakMegabytes();

    // A rebuild as the page runs it when one new event arrived: a fresh display index, the
    // rows reset over it, and the roles of the rows on screen read again.
    QList<double> rebuilds;
    QList<double> indexBuilds;
    {
        TimelineModel probe;
        VisibleEventsIndexCache cache;
        const std::shared_ptr<Timeline> timeline = page->timeline();
        const auto rebuild = [&] {
            QElapsedTimer indexTimer;
            indexTimer.start();
            cache.invalidate();
            const auto index = cache.forTimeline(*timeline, TimelineDisplaySettings());
            indexBuilds.append(double(indexTimer.nsecsElapsed()) / 1e6);
            probe.reset(timeline, *index, {}, QString(), QDateTime::currentDateTime());
            const QHash<int, QByteArray> roles = probe.roleNames();
            for (int row = 0; row < std::min(30, probe.rowCount()); ++row) {
                for (auto role = roles.cbegin(); role != roles.cend(); ++role) {
                    probe.data(probe.index(row), role.key());
                }
            }
        };
        rebuild();
        for (int round = 0; round < 7; ++round) {
            const qsizetype before = timeline->chunk.events.size();
            const SyncUpdate update = newMessage(round);
            Client *owner = client.get();
            auto store = [owner, &update](StoreTransaction &t) -> QCoro::Task<void> {
                co_await owner->handleSync(update, std::nullopt, &t);
            };
            co_await client->database().transaction(std::move(store));
            for (int wait = 0; wait < 500 && timeline->chunk.events.size() == before; ++wait) {
                co_await QCoro::sleepFor(std::chrono::milliseconds(wait < 50 ? 0 : 10));
            }
            if (timeline->chunk.events.size() == before) {
                throw Exception(QStringLiteral("The new event did not reach the timeline"));
            }
            timer.restart();
            rebuild();
            rebuilds.append(double(timer.nsecsElapsed()) / 1e6);
        }
    }

    QQmlEngine engine;
    prepareQmlEngine(engine);
    // The pictures of the messages as the app draws them (placeholders, thumbnails).
    Client *shownClient = client.get();
    installMessageImageProviders(engine, [shownClient] { return shownClient; });
    QQuickView view(&engine, nullptr);
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.resize(800, 900);
    view.setInitialProperties(
        {{QStringLiteral("controller"), QVariant::fromValue<QObject *>(page.get())}});
    const QString source = qEnvironmentVariable("ZV_BENCH_VIEW");
    view.setSource(source.isEmpty()
                       ? QUrl(QStringLiteral("qrc:/qt/qml/ZaviVari/qml/pages/ChatTimelineView.qml"))
                       : QUrl::fromLocalFile(source));
    if (view.status() != QQuickView::Ready || !view.rootObject()) {
        throw Exception(QStringLiteral("The timeline view did not load"));
    }
    view.show();
    QQuickItem *list = view.rootObject();
    timer.restart();
    view.grabWindow();
    const double firstFrameMs = double(timer.nsecsElapsed()) / 1e6;

    QList<double> frames;
    const qreal top = list->property("originY").toReal();
    for (int step = 0; step < 100'000; ++step) {
        const qreal y = list->property("contentY").toReal();
        if (list->property("atYBeginning").toBool() || y <= top) {
            break;
        }
        timer.restart();
        list->setProperty("contentY", std::max(top, y - 300));
        // Back to the event loop, as between two frames of the app: the delegates the list
        // released are deleted there (deferred deletes are not delivered by processEvents()
        // called from inside a handler, so they would all stay alive until the end).
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        if (!qEnvironmentVariableIsSet("ZV_BENCH_NO_RENDER")) {
            view.grabWindow();
        }
        frames.append(double(timer.nsecsElapsed()) / 1e6);
    }
    std::printf(
        "timeline view over %d events%s (%d rows): paged in from the store in %lld ms; "
        "first frame %.2f ms; %lld scroll frames of 300 px: median %.2f ms, p95 %.2f ms, "
        "worst %.2f ms; peak memory %.1f MB after paging, %.1f MB in all; one rebuild after a "
        "new event: median %.2f ms of %lld (the display index %.2f ms of it)\n",
        eventCount,
        withMedia ? qPrintable(QStringLiteral(", %1 voice messages and %2 videos")
                                   .arg((eventCount + 9) / 10)
                                   .arg((eventCount + 14) / 20))
                  : "",
        page->model().count(), static_cast<long long>(loadMs), firstFrameMs,
        static_cast<long long>(frames.size()), percentile(frames, 0.5), percentile(frames, 0.95),
        percentile(frames, 1.0), loadedMegabytes, peakMegabytes(), percentile(rebuilds, 0.5),
        static_cast<long long>(rebuilds.size()), percentile(indexBuilds, 0.5));
    // The view goes before the page it shows, whose state its bindings read.
    view.setSource(QUrl());
    page->close();
    page.reset();
    co_await client->dispose();
}

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    prepareQmlViews();
    // Another event count: bench_timeline_scroll 20000; with media tiles:
    // bench_timeline_scroll 2000 media
    if (argc > 1) {
        eventCount = std::max(1, QString::fromLocal8Bit(argv[1]).toInt());
    }
    withMedia = argc > 2 && QString::fromLocal8Bit(argv[2]) == QStringLiteral("media");
    return bench::runBenchmark(app, run);
}
