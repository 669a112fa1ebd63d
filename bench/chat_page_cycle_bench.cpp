// The chat page of one room opened and closed 1,000 times through the app's routes in the
// real window, offscreen with the software renderer: what the app holds afterwards that it
// did not hold before (resident memory, live objects, timers, connections on the objects
// that outlive the page).

#include "api/network_http_client.h"
#include "app/app_router.h"
#include "app/chat_app.h"
#include "app/clients_controller.h"
#include "app/qml_root_view_host.h"
#include "app/qml_views.h"
#include "bench_support.h"
#include "client/client.h"
#include "client/hidden_events.h"
#include "client/in_memory_credential_store.h"
#include "client/open_client_database.h"
#include "client/recording_plain_notifier.h"
#include "pages/chat/chat_drafts.h"
#include "pages/chat/chat_page_controller.h"
#include "services/settings_store.h"
#include "support/fake_homeserver.h"
#include "support/stored_session.h"

#include <QAbstractEventDispatcher>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QMetaMethod>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QSet>
#include <QTemporaryDir>
#include <qcorotimer.h>

#include <cstdio>
#include <malloc.h>

using namespace zv;

namespace {

// Opens and closes one chat page again and again through the router and compares what is alive
// before and after. run() fills a fake homeserver, signs a client in, shows the app's window and
// does 20 rounds to warm up. It then takes a first reading of memory, objects, timers and
// connections, does the counted rounds and takes the same readings again. Both waits in a round go
// through until(), which keeps the event loop running. A page that does not open or close in time
// ends the benchmark with an exception, so the figures stand for complete rounds.
int cycles = 1'000;
const QString user = QStringLiteral("@alice:localhost");
const QString bob = QStringLiteral("@bob:localhost");
const QString roomId = QStringLiteral("!cycle:localhost");

double residentMegabytes() {
    // Gives free heap pages back to the system first; otherwise memory that was already freed
    // would still count as resident.
    malloc_trim(0);
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return 0;
    }
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
        }
    }
    return 0;
}

// The bytes malloc has handed out and not had back: the heap the app's objects live in,
// without the pages the allocator keeps for later.
double heapInUseMegabytes() {
    // Large blocks that malloc maps on their own are counted in hblkhd and not in uordblks, so
    // both are needed for the total.
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

// Reads QObject::receivers, which is protected.
class ReceiverCount : public QObject {
public:
    static int of(const QObject *object) {
        int count = 0;
        const QMetaObject *meta = object->metaObject();
        // methodCount() includes the inherited methods, so signals of the base classes, such as
        // destroyed, are counted too.
        for (int i = 0; i < meta->methodCount(); ++i) {
            const QMetaMethod method = meta->method(i);
            if (method.methodType() != QMetaMethod::Signal) {
                continue;
            }
            // receivers() expects the text that the SIGNAL macro makes, a code digit before the
            // signature, as in "2destroyed(QObject*)". Without the digit the signal would not be
            // recognised.
            const QByteArray signature =
                QByteArray::number(QSIGNAL_CODE) + method.methodSignature();
            count += static_cast<const ReceiverCount *>(object)->receivers(signature.constData());
        }
        return count;
    }
};

// One reading of what is alive. The values mean little alone; run() takes one before and one after
// the rounds and prints them side by side.
struct Census {
    qsizetype objects = 0;
    qsizetype timers = 0;
    int connections = 0;
    qsizetype pages = 0;
};

// Every object of the trees the app keeps, with their timers; the connections on the
// long-lived objects a page connects to.
Census census(const QList<QObject *> &roots, const QList<QObject *> &longLived) {
    Census c;
    QSet<QObject *> seen;
    for (QObject *root : roots) {
        // findChildren() goes through the whole tree below the root but leaves out the root
        // itself, which is added by hand.
        QList<QObject *> all = root->findChildren<QObject *>();
        all.append(root);
        for (QObject *object : std::as_const(all)) {
            // One root can lie in the tree of another, so an object already seen is skipped and
            // neither it nor its timers count twice.
            if (seen.contains(object)) {
                continue;
            }
            seen.insert(object);
            // Asks the event dispatcher of the calling thread, so the timers counted are those
            // registered in this thread.
            c.timers += QAbstractEventDispatcher::instance()->registeredTimers(object).size();
            if (qobject_cast<ChatPageController *>(object)) {
                ++c.pages;
            }
        }
    }
    c.objects = seen.size();
    for (QObject *object : longLived) {
        c.connections += ReceiverCount::of(object);
    }
    return c;
}

// Waits on the event loop, as the app does between two frames, until the condition holds.
QCoro::Task<bool> until(std::function<bool()> condition, int timeoutMs = 20'000) {
    // The condition is tested before the time limit, so one that already holds returns true
    // without a pause, and a late success still counts. It is taken by value because the coroutine
    // uses it again after each pause, when a caller's temporary might be gone. False means that
    // the time ran out; the callers here turn it into an exception.
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs) {
            co_return false;
        }
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
    }
    co_return true;
}

// Finds the page through the item named chat_page in the window and reads its controller property.
// The result is null while there is no such item and also when the property holds no
// ChatPageController, so callers have to test it.
ChatPageController *shownPage(QObject *root) {
    QQuickItem *item = root->findChild<QQuickItem *>(QStringLiteral("chat_page"));
    return item
               ? qobject_cast<ChatPageController *>(item->property("controller").value<QObject *>())
               : nullptr;
}

QCoro::Task<void> run(QTemporaryDir &dir) {
    testing::FakeHomeserver homeserver;
    homeserver.addUser(user, QStringLiteral("pw"));
    homeserver.addUser(bob, QStringLiteral("pw"), QStringLiteral("Bob"));
    homeserver.createRoom(user, {bob}, QStringLiteral("Cycle"), roomId);
    // Gives the page rows to show, since a round counts as opened only when the model is not
    // empty.
    for (int i = 0; i < 30; ++i) {
        homeserver.sendTextMessage(roomId, bob, QStringLiteral("message %1").arg(i));
    }
    const testing::FakeSession session = homeserver.createSession(user, QStringLiteral("DEV"));

    ClientDatabaseEnvironment environment;
    environment.credentialStore = std::make_shared<InMemoryCredentialStore>();
    environment.notifier = std::make_shared<RecordingPlainNotifier>();
    environment.supportDirectory = dir.path();
    environment.cacheDirectory = dir.path();
    auto database = co_await openClientDatabase(QStringLiteral("bench"), environment);
    co_await database->insertClient(testing::storedSession(homeserver, session));
    std::shared_ptr<Client> client = bench::makeClient(std::move(database));
    co_await client->init();
    Client *account = client.get();
    // The room alone is not enough: it must also have a last event, so that the first page is not
    // opened on a room without messages.
    const auto roomArrived = [account] {
        const auto room = account->getRoomById(roomId);
        return room && room->lastEvent();
    };
    if (!co_await until(roomArrived)) {
        throw Exception(QStringLiteral("The room did not arrive"));
    }

    auto settings = co_await SettingsStore::open(dir.filePath(QStringLiteral("settings.ini")));
    {
        // This block bounds the life of the window. The host is declared after the engine and so
        // is destroyed before it, and both are gone when the client is disposed below.
        QQmlEngine engine;
        QmlRootViewHost host(engine);
        host.showChatApp(std::make_shared<ClientList>(ClientList{client}), {}, settings.get());
        auto *app = qobject_cast<ChatApp *>(host.controller());
        QObject *root = host.rootObject();
        if (!app || !root) {
            throw Exception(QStringLiteral("The app's window did not load"));
        }
        // The trees searched for objects and timers. What a page leaves behind is counted if it
        // hangs below one of these.
        const QList<QObject *> roots{root, app, &engine, client.get(),
                                     QCoreApplication::instance()};
        // These objects outlive the page, so a connection that a closed page leaves on one of them
        // would add up with each round.
        const QList<QObject *> longLived{
            client.get(),  &HiddenEvents::of(*client), &DraftChanges::instance(), app,
            app->router(), app->clientsController()};

        qint64 openMs = 0;
        // The very first open also builds the chat page's view types.
        qint64 firstOpenMs = -1;
        qsizetype requestsSeen = 0;
        // The page counts as open when it is in the window and its model has rows, so the open
        // time includes loading the first messages.
        const std::function<bool()> opened = [root] {
            ChatPageController *page = shownPage(root);
            return page && page->model().count() > 0;
        };
        // Looks for controllers anywhere below the window's root and not just for the shown page,
        // so one that lingers there after its view is gone keeps the round waiting.
        const std::function<bool()> closed = [root] {
            return root->findChildren<ChatPageController *>().isEmpty();
        };
        // A coroutine that uses the surrounding variables by reference. Each call is awaited
        // inside this block, so they outlive it.
        const auto cycle = [&](int count) -> QCoro::Task<void> {
            for (int i = 0; i < count; ++i) {
                QElapsedTimer timer;
                timer.start();
                app->router()->go(QStringLiteral("/rooms/") + roomId);
                if (!co_await until(opened)) {
                    throw Exception(QStringLiteral("The chat page did not open"));
                }
                // until() looks about once a millisecond, so a single open time is no finer than
                // that.
                openMs += timer.elapsed();
                if (firstOpenMs < 0) {
                    firstOpenMs = timer.elapsed();
                }
                app->router()->go(QStringLiteral("/rooms"));
                // The fake server in this process keeps every request it saw; that is not the
                // app's memory.
                requestsSeen += homeserver.server().requests().size();
                homeserver.server().clearRequests();
                if (!co_await until(closed)) {
                    throw Exception(QStringLiteral("The chat page stayed after it was closed"));
                }
            }
        };
        // The first rounds fill the caches of the QML engine and the image providers.
        co_await cycle(20);
        // Leaves the event loop some time for work that the last close put off, before the first
        // reading is taken; the same pause comes before the second one.
        co_await QCoro::sleepFor(std::chrono::milliseconds(50));
        requestsSeen = 0;
        // What the JavaScript heap keeps until its next collection is not a leak.
        engine.collectGarbage();
        // Memory is read before the census, whose own lists would otherwise take part in the
        // figure. The readings after the rounds keep this order, so the two sides compare like
        // with like.
        const double before = residentMegabytes();
        const double heapBefore = heapInUseMegabytes();
        const Census first = census(roots, longLived);
        // Drops the warm-up rounds, so that the mean open time below divides the time of the
        // counted rounds by their number.
        openMs = 0;
        QElapsedTimer total;
        total.start();
        // The resident memory along the way: a cache filling up levels off, a leak does not.
        QStringList along;
        // Works in steps of at most 250 rounds with one memory sample after each: 1,000 rounds
        // give four samples, 600 give samples at 250, 500 and 600.
        for (int done = 0; done < cycles;) {
            const int step = std::min(250, cycles - done);
            co_await cycle(step);
            done += step;
            engine.collectGarbage();
            along.append(QStringLiteral("%1: %2").arg(done).arg(residentMegabytes(), 0, 'f', 1));
        }
        co_await QCoro::sleepFor(std::chrono::milliseconds(50));
        engine.collectGarbage();
        const double after = residentMegabytes();
        const double heapAfter = heapInUseMegabytes();
        const Census last = census(roots, longLived);
        // The total time also covers the garbage collections and the memory samples between the
        // steps, while the mean open time covers the opening alone.
        std::printf(
            "chat page opened and closed %d times: %.1f s (first open %lld ms, mean open %.1f "
            "ms); heap in use %.2f MB -> %.2f MB (growth %.2f MB); resident memory %.1f MB -> "
            "%.1f MB (growth %.2f MB); objects %lld -> "
            "%lld; timers %lld -> %lld; connections on long-lived objects %d -> %d; "
            "chat pages alive afterwards %lld; %lld requests to the homeserver; resident MB after "
            "rounds: %s\n",
            cycles, double(total.elapsed()) / 1000.0, static_cast<long long>(firstOpenMs),
            double(openMs) / cycles, heapBefore, heapAfter, heapAfter - heapBefore, before, after,
            after - before, static_cast<long long>(first.objects),
            static_cast<long long>(last.objects), static_cast<long long>(first.timers),
            static_cast<long long>(last.timers), first.connections, last.connections,
            static_cast<long long>(last.pages), static_cast<long long>(requestsSeen),
            qPrintable(along.join(QStringLiteral(", "))));
    }
    // Comes after the block above, when the window, the controllers and the engine that used the
    // client no longer exist.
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
    // Another number of rounds: bench_chat_page_cycle 200
    if (argc > 1) {
        // Text that is not a number gives 0 and becomes 1, which also keeps the division by cycles
        // in run() valid.
        cycles = std::max(1, QString::fromLocal8Bit(argv[1]).toInt());
    }
    return bench::runBenchmark(app, run);
}
