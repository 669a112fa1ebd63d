// The app's start with a 1,000-room account, as a user meets it: the real start path
// (settings, credential store, database, clients, QML root view) in a process of its own,
// offscreen with the software renderer, against the fake homeserver and the fake company
// server run by this process, so that the account is an ordinary signed-in company account.
// The company server listens where the build's company profile sends the app (the
// development profile's loopback address).
//
// First a cold start: the sign-in grant, the initial sync stored, the chat list populated,
// and what stays allocated a few seconds later.
// Then warm starts from that store: process start, first frame, chat list populated. The
// last warm start stays to measure the idle cost, with a census of the timers and animations
// that still run, and the cost of incoming messages.
//
//   bench_startup [rooms] [warm runs] [live messages] [message interval ms] [idle seconds]
//
// ZV_BENCH_WRAP_WARM="heaptrack -o warm" puts a profiler in front of the warm starts, and
// ZV_BENCH_FIRST_FRAME_ONLY=1 ends them at their first frame, ZV_BENCH_EXIT_AT_LIST=1 at the
// populated list without tearing the app down, so what a heap profiler reports as leaked is
// what the list held. ZV_BENCH_WRAP_COLD does the same for the cold start, and
// ZV_BENCH_END_AT_SETTLED=1 ends it without its teardown once settled, so a heap profiler
// reports what the first sync left allocated.

#include "api/clock.h"
#include "app/app_router.h"
#include "app/application.h"
#include "app/chat_app.h"
#include "app/clients_controller.h"
#include "bench_support.h"
#include "client/client.h"
#include "company/crypto_identity/crypto_identity_coordinator.h"
#include "company_profile.h"
#include "pages/chat_list/chat_list_controller.h"
#include "support/fake_company_server.h"
#include "support/fake_homeserver.h"
#include "support/fake_jwt.h"
#include "support/file_credential_store.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QHostAddress>
#include <QMap>
#include <QPointer>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>
#include <qcoroprocess.h>
#include <qcorotask.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <cstdlib>
#include <memory>

using namespace zv;
using bench::cpuMilliseconds;

namespace {

int roomCount = 1'000;
constexpr int eventsPerRoom = 50;
int warmRuns = 5;
int liveMessages = 100;
int messageIntervalMs = 1'000;
int idleSeconds = 10;
// How long the cold run stays after the first sync is stored and the list shown.
constexpr int settleSeconds = 3;
// How long the cold run waits at most for the account's identity to be made.
constexpr int identityLimitSeconds = 60;
const QString benchUser = QStringLiteral("@bench:localhost");
const QString otherUser = QStringLiteral("@colleague:localhost");

// A line of /proc/self/status in megabytes: "VmRSS:" (all resident), "RssAnon:" (the heap
// and stacks, what the app allocated), "RssFile:" (mapped libraries and fonts).
double statusMegabytes(const QByteArray &field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return 0;
    }
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field)) {
            return line.mid(field.size()).trimmed().split(' ').first().toDouble() / 1024.0;
        }
    }
    return 0;
}

double residentMegabytes() {
    return statusMegabytes("VmRSS:");
}

// What the allocator has handed out and not got back, over all its arenas.
double allocatedMegabytes() {
#if defined(__GLIBC__)
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
#else
    return 0;
#endif
}

// The mappings holding more than a megabyte resident: the main heap, the arenas of other
// threads, the JavaScript heap, libraries and fonts.
void reportLargeMappings() {
    QFile maps(QStringLiteral("/proc/self/smaps"));
    if (!maps.open(QIODevice::ReadOnly)) {
        return;
    }
    QByteArray range;
    QByteArray name;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (!fields.isEmpty() && fields.first().contains('-') && !line.endsWith(" kB")) {
            range = fields.first();
            name = fields.size() >= 6 ? fields.at(5) : QByteArray("[anonymous]");
        } else if (line.startsWith("Rss:") && fields.size() >= 2) {
            const double megabytes = fields.at(1).toDouble() / 1024.0;
            if (megabytes >= 1.0) {
                std::fprintf(stderr, "  mapping %s %s: %.1f MB resident\n", range.constData(),
                             name.constData(), megabytes);
            }
        }
    }
}

#if defined(__GLIBC__)
// The main heap's pages that hold what is allocated only thinly: for each size of the chunks in
// use on pages less than a quarter used, how many there are and how many such pages they keep
// resident. The heap is walked chunk by chunk through /proc/self/mem, so a page it does not map
// ends the walk instead of the process.
void reportThinHeapPages() {
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly)) {
        return;
    }
    quint64 begin = 0;
    quint64 end = 0;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        if (!line.endsWith("[heap]")) {
            continue;
        }
        const QList<QByteArray> range = line.split(' ').first().split('-');
        if (!begin) {
            begin = range.at(0).toULongLong(nullptr, 16);
        }
        end = range.at(1).toULongLong(nullptr, 16);
    }
    QFile memory(QStringLiteral("/proc/self/mem"));
    if (!begin || !memory.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        return;
    }
    constexpr quint64 page = 4096;
    const auto word = [&](quint64 at) -> std::optional<quint64> {
        quint64 value = 0;
        if (!memory.seek(qint64(at)) ||
            memory.read(reinterpret_cast<char *>(&value), sizeof value) != sizeof value) {
            return std::nullopt;
        }
        return value;
    };
    struct Chunk {
        quint64 at;
        quint64 size;
    };
    QList<Chunk> used;
    QHash<quint64, quint64> usedOnPage;
    quint64 at = begin;
    quint64 freeBytes = 0;
    while (at + 16 < end) {
        const std::optional<quint64> header = word(at + 8);
        if (!header) {
            break;
        }
        const quint64 size = *header & ~quint64(7);
        if (size < 16 || at + size > end) {
            break;
        }
        const std::optional<quint64> next = word(at + size + 8);
        const bool inUse = next && (*next & 1);
        if (inUse) {
            used.append({at, size});
            for (quint64 p = at / page; p <= (at + size - 1) / page; ++p) {
                const quint64 from = std::max(at, p * page);
                const quint64 to = std::min(at + size, (p + 1) * page);
                usedOnPage[p] += to - from;
            }
        } else {
            freeBytes += size;
        }
        at += size;
    }
    QMap<quint64, std::pair<int, QSet<quint64>>> thin;
    for (const Chunk &chunk : std::as_const(used)) {
        for (quint64 p = chunk.at / page; p <= (chunk.at + chunk.size - 1) / page; ++p) {
            if (usedOnPage.value(p) * 4 < page) {
                auto &entry = thin[chunk.size];
                ++entry.first;
                entry.second.insert(p);
            }
        }
    }
    std::fprintf(stderr, "  main heap walked: %lld chunks in use on %lld pages, %.1f MB free\n",
                 static_cast<long long>(used.size()), static_cast<long long>(usedOnPage.size()),
                 double(freeBytes) / (1024.0 * 1024.0));
    QList<std::pair<qsizetype, quint64>> bySize;
    for (auto it = thin.cbegin(); it != thin.cend(); ++it) {
        bySize.append({it.value().second.size(), it.key()});
    }
    std::sort(bySize.begin(), bySize.end(), std::greater<>());
    for (qsizetype i = 0; i < std::min<qsizetype>(bySize.size(), 25); ++i) {
        const auto &[pages, size] = bySize.at(i);
        std::fprintf(stderr, "    chunks of %llu bytes on thin pages: %d, keeping %lld pages\n",
                     static_cast<unsigned long long>(size), thin.value(size).first,
                     static_cast<long long>(pages));
    }
}
#endif

// ---- The app's process -------------------------------------------------------------

qint64 launchedAt() {
    return qEnvironmentVariableIntValue("ZV_BENCH_LAUNCHED_MS") > 0
               ? qgetenv("ZV_BENCH_LAUNCHED_MS").toLongLong()
               : QDateTime::currentMSecsSinceEpoch();
}

qint64 sinceLaunch() {
    static const qint64 launched = launchedAt();
    return QDateTime::currentMSecsSinceEpoch() - launched;
}

void report(const char *phase, qint64 atMs) {
    std::printf("  %-34s %7lld ms   cpu %7.0f ms   resident %6.1f MB (heap %5.1f, in use %5.1f)\n",
                phase, static_cast<long long>(atMs), cpuMilliseconds(), residentMegabytes(),
                statusMegabytes("RssAnon:"), allocatedMegabytes());
    std::fflush(stdout);
}

// The app's credential store, a file the runs share, telling which entries this process
// wrote and has not removed: an identity creation still under way keeps one.
class BenchCredentialStore : public CredentialStore {
public:
    explicit BenchCredentialStore(QString path)
        : file_(std::move(path)) {}

    QCoro::Task<std::optional<QString>> read(QString key) override { return file_.read(key); }
    QCoro::Task<void> write(QString key, QString value) override {
        co_await file_.write(key, std::move(value));
        written_.insert(key);
    }
    QCoro::Task<void> remove(QString key) override {
        co_await file_.remove(key);
        written_.remove(key);
        if (onRemoved) {
            onRemoved();
        }
    }

    bool holdsWritten(const QString &key) const { return written_.contains(key); }
    std::function<void()> onRemoved;

private:
    testing::FileCredentialStore file_;
    QSet<QString> written_;
};

std::shared_ptr<BenchCredentialStore> &credentialStore() {
    static std::shared_ptr<BenchCredentialStore> store;
    return store;
}

// Watches the app's window from the outside, as a user would: its frames and the rows of
// its chat list.
class AppObserver : public QObject {
public:
    explicit AppObserver(const QString &mode)
        : cold_(mode == QStringLiteral("cold"))
        , startOnly_(mode == QStringLiteral("warm-start")) {}

    bool eventFilter(QObject *watched, QEvent *event) override {
        if (countingTimers_ && event->type() == QEvent::Timer) {
            ++timerEvents_[timerName(watched)];
            return false;
        }
        if (event->type() == QEvent::Expose) {
            auto *window = qobject_cast<QQuickWindow *>(watched);
            if (window && !watched_.contains(window)) {
                watched_.append(window);
                connect(window, &QQuickWindow::frameSwapped, this,
                        [this, window] { onFrame(window); });
            }
        }
        return false;
    }

private:
    // What a timer event went to: a QTimer by its interval and owner, else the receiver.
    static QString timerName(QObject *receiver) {
        const auto describe = [](const QObject *object) -> QString {
            if (!object) {
                return QStringLiteral("none");
            }
            const QString name = object->objectName();
            return QString::fromLatin1(object->metaObject()->className()) +
                   (name.isEmpty() ? QString() : QStringLiteral("\"%1\"").arg(name));
        };
        if (auto *timer = qobject_cast<QTimer *>(receiver)) {
            return QStringLiteral("QTimer %1 ms of %2")
                .arg(timer->interval())
                .arg(describe(timer->parent()));
        }
        return describe(receiver) + QStringLiteral(" of ") + describe(receiver->parent());
    }

    // The animations still running in the windows: each costs the animation driver's ticks
    // and, where it moves something drawn, a frame.
    QStringList runningAnimations() const {
        QStringList found;
        std::function<void(QQuickItem *)> visit = [&](QQuickItem *item) {
            for (QObject *child : item->children()) {
                if (child->inherits("QQuickAbstractAnimation") &&
                    child->property("running").toBool()) {
                    found.append(QStringLiteral("%1 on %2\"%3\" (%4)")
                                     .arg(QString::fromLatin1(child->metaObject()->className()),
                                          QString::fromLatin1(item->metaObject()->className()),
                                          item->objectName(),
                                          item->isVisible() ? QStringLiteral("visible")
                                                            : QStringLiteral("not visible")));
                }
            }
            for (QQuickItem *child : item->childItems()) {
                visit(child);
            }
        };
        for (QQuickWindow *window : std::as_const(watched_)) {
            visit(window->contentItem());
        }
        return found;
    }

    void reportTimerCensus() const {
        QList<std::pair<int, QString>> counts;
        for (auto it = timerEvents_.cbegin(); it != timerEvents_.cend(); ++it) {
            counts.append({it.value(), it.key()});
        }
        std::sort(counts.begin(), counts.end(), std::greater<>());
        std::printf("  timer events after the idle phase's first seconds:%s\n",
                    counts.isEmpty() ? " none" : "");
        for (const auto &[count, name] : std::as_const(counts)) {
            std::printf("    %6d  %s\n", count, qPrintable(name));
        }
        const QStringList animations = runningAnimations();
        std::printf("  animations running at its end:%s\n", animations.isEmpty() ? " none" : "");
        for (const QString &animation : animations) {
            std::printf("    %s\n", qPrintable(animation));
        }
    }

    ChatApp *chatApp(QQuickWindow *window) const {
        return qobject_cast<ChatApp *>(window->property("controller").value<QObject *>());
    }

    bool listPopulated(QQuickWindow *window) const {
        for (ChatListController *page : window->findChildren<ChatListController *>()) {
            for (const ChatListRow &row : page->model().rows()) {
                if (row.kind == ChatListRow::Kind::chat) {
                    return true;
                }
            }
        }
        return false;
    }

    void onFrame(QQuickWindow *window) {
        if (done_) {
            return;
        }
        if (!firstFrame_) {
            firstFrame_ = true;
            report("first frame", sinceLaunch());
            // For a profiler's look at what the first frame holds (ZV_BENCH_WRAP_WARM).
            if (!cold_ && qEnvironmentVariableIsSet("ZV_BENCH_FIRST_FRAME_ONLY")) {
                done_ = true;
                QCoreApplication::exit(0);
                return;
            }
            if (cold_) {
                if (ChatApp *app = chatApp(window)) {
                    signIn(app);
                }
                return;
            }
        }
        if (cold_ && !signedIn_) {
            return;
        }
        if (!listPopulated(window)) {
            return;
        }
        done_ = true;
        report(cold_ ? "chat list populated (after sign-in)" : "chat list populated",
               cold_ ? grantTimer_.elapsed() : sinceLaunch());
        ChatApp *app = chatApp(window);
        if (cold_) {
            listShown_ = true;
            settleAfterFirstSync();
            return;
        }
        if (!cold_ && qEnvironmentVariableIsSet("ZV_BENCH_EXIT_AT_LIST")) {
            std::fflush(stdout);
            std::exit(0);
        }
        if (startOnly_ || !app) {
            QCoreApplication::exit(0);
            return;
        }
        measureIdle(app);
    }

    // What the sign-in page does once the company granted the sign-in, timed from the grant.
    void signIn(ChatApp *app) {
        [](AppObserver *self, QPointer<ChatApp> app) -> QCoro::Task<void> {
            ClientsController *accounts = app->clientsController();
            std::shared_ptr<Client> client = co_await accounts->loginClient();
            client->homeserver = QUrl(qEnvironmentVariable("ZV_BENCH_HOMESERVER"));
            Client *raw = client.get();
            self->statuses_ =
                client->onSyncStatus.listen(self, [self, raw](const SyncStatusUpdate &s) {
                    if (s.status == SyncStatus::processing && !self->answered_) {
                        self->answered_ = true;
                        report("initial sync answer arrived", self->grantTimer_.elapsed());
                    }
                    if (s.status == SyncStatus::finished && raw->prevBatch() && !self->stored_) {
                        report("initial sync stored", self->grantTimer_.elapsed());
                        self->stored_ = true;
                        self->settleAfterFirstSync();
                    }
                    // The account's identity is made once the company allowed it; a start
                    // that ended before would leave the next one to finish it.
                    self->noteIdentity(*raw);
                });
            credentialStore()->onRemoved = [self, client = QPointer<Client>(raw)] {
                if (client) {
                    self->noteIdentity(*client);
                }
            };
            self->grantTimer_.start();
            report("sign-in grant (process time)", sinceLaunch());
            const QString grant = qEnvironmentVariable("ZV_BENCH_GRANT");
            // As the sign-in page does: on to the list once the session is stored.
            co_await client->loginWithJwt(QStringLiteral("bench"), grant,
                                          /*waitForFirstSync=*/false);
            co_await accounts->addClient(client);
            self->signedIn_ = true;
            if (app) {
                app->router()->go(QStringLiteral("/rooms"));
            }
            report("sign-in page left", self->grantTimer_.elapsed());
        }(this, app);
    }

    // What stays live once the first sync is stored and the list shown, not the peak.
    void settleAfterFirstSync() {
        if (!stored_ || !listShown_ || settling_) {
            return;
        }
        settling_ = true;
        QTimer::singleShot(settleSeconds * 1000, this, [this] {
            report("settled after the first sync", sinceLaunch());
#if defined(__GLIBC__)
            // The allocator's arenas, to tell what is free but resident from what is held.
            if (qEnvironmentVariableIsSet("ZV_BENCH_MALLOC_INFO")) {
                malloc_info(0, stderr);
                reportLargeMappings();
                reportThinHeapPages();
            }
#endif
            // For a heap profiler's look at what stays: every live allocation counts as
            // leaked when the process ends here, without its teardown.
            if (qEnvironmentVariableIsSet("ZV_BENCH_END_AT_SETTLED")) {
                std::fflush(stdout);
                std::_Exit(0);
            }
            settled_ = true;
            exitWhenSettled();
        });
        // An identity that cannot be made ends the run all the same.
        QTimer::singleShot(identityLimitSeconds * 1000, this, [] {
            std::printf("  identity not ready within %d s of the first sync\n",
                        identityLimitSeconds);
            std::fflush(stdout);
            QCoreApplication::exit(0);
        });
    }

    // The cold start ends once it settled and the account's identity is made.
    void exitWhenSettled() {
        if (settled_ && identityReady_) {
            QCoreApplication::exit(0);
        }
    }

    // The identity's set-up is done once its escrow is retired, with the time, and the key of
    // its creation is gone from the credential store.
    void noteIdentity(const Client &client) {
        if (identityReady_) {
            return;
        }
        const auto record =
            client.accountData().find(QStringLiteral("com.zavivari.escrow_retired"));
        if (record == client.accountData().cend() ||
            !record->content.value(QStringLiteral("retired_at")).isString() ||
            credentialStore()->holdsWritten(cryptoCreationStorageKey(cryptoAccountKey(client)))) {
            return;
        }
        identityReady_ = true;
        statuses_.cancel();
        report("identity ready", grantTimer_.elapsed());
        exitWhenSettled();
    }

    // What reaches the client while nothing should happen, as each costs the list a look.
    void reportIdleSyncs(ChatApp *app) {
        std::shared_ptr<Client> client = app->clientsController()->activeClient();
        if (!client) {
            return;
        }
        idleTimer_.start();
        idleSyncs_ = client->onSync.listen(this, [this](const SyncUpdate &update) {
            QStringList parts;
            if (update.accountData && !update.accountData->isEmpty()) {
                QStringList types;
                for (const BasicEvent &event : *update.accountData) {
                    types.append(event.type);
                }
                parts.append(QStringLiteral("account data ") + types.join(QLatin1Char(',')));
            }
            if (update.toDevice && !update.toDevice->isEmpty()) {
                parts.append(QStringLiteral("to-device %1").arg(update.toDevice->size()));
            }
            if (update.rooms && update.rooms->join && !update.rooms->join->isEmpty()) {
                parts.append(QStringLiteral("rooms %1").arg(update.rooms->join->size()));
            }
            if (update.presence && !update.presence->isEmpty()) {
                parts.append(QStringLiteral("presence %1").arg(update.presence->size()));
            }
            std::printf("  idle sync update at +%lld ms%s: %s\n",
                        static_cast<long long>(idleTimer_.elapsed()),
                        update.nextBatch.isEmpty() ? " (the client's own)" : "",
                        parts.isEmpty() ? "nothing" : qPrintable(parts.join(QStringLiteral("; "))));
            std::fflush(stdout);
        });
    }

    void measureIdle(ChatApp *app) {
        reportIdleSyncs(app);
        // Each frame drawn while nothing happens is work the software renderer does for nothing.
        for (QQuickWindow *window : std::as_const(watched_)) {
            connect(window, &QQuickWindow::frameSwapped, this, [this] {
                ++idleFrames_;
                idleFrameTimes_.append(idleTimer_.elapsed());
            });
        }
        std::printf("  chat rows built at the populated list: %d; sync line shown: %s\n",
                    rowsBuilt(), syncLineShown() ? "yes" : "no");
        const double cpuBefore = cpuMilliseconds();
        // What the start still finishes after the list (the rows beyond the view, a banner
        // coming in) falls in the first seconds; the rest is what staying open costs.
        QTimer::singleShot(settleSeconds * 1000, this, [this] {
            cpuAfterSettling_ = cpuMilliseconds();
            countingTimers_ = true;
        });
        QTimer::singleShot(
            idleSeconds * 1000, this, [this, app = QPointer<ChatApp>(app), cpuBefore] {
                const double idle = cpuMilliseconds() - cpuBefore;
                idleSyncs_.cancel();
                countingTimers_ = false;
                if (cpuAfterSettling_ > 0 && idleSeconds > settleSeconds) {
                    std::printf("  idle after its first %d s: %.0f ms of CPU, %.0f ms a minute\n",
                                settleSeconds, cpuMilliseconds() - cpuAfterSettling_,
                                (cpuMilliseconds() - cpuAfterSettling_) * 60.0 /
                                    (idleSeconds - settleSeconds));
                }
                std::printf("  idle: %.0f ms of CPU in %d s, %.0f ms a minute, %d frames drawn; "
                            "resident %.1f MB (heap %.1f, in use %.1f)\n",
                            idle, idleSeconds, idle * 60.0 / idleSeconds, idleFrames_,
                            residentMegabytes(), statusMegabytes("RssAnon:"), allocatedMegabytes());
                std::printf("  chat rows built after the idle phase: %d; sync line shown: %s; "
                            "idle frames drawn %s\n",
                            rowsBuilt(), syncLineShown() ? "yes" : "no", qPrintable(frameBursts()));
                reportTimerCensus();
                std::fflush(stdout);
                if (!app || liveMessages <= 0) {
                    QCoreApplication::exit(0);
                    return;
                }
                measureLive(app);
            });
    }

    // Searches the visual tree: a list's delegates have no QObject parent to find them by.
    static QList<QQuickItem *> itemsNamed(QQuickItem *root, const QString &name) {
        QList<QQuickItem *> found;
        if (root->objectName() == name) {
            found.append(root);
        }
        for (QQuickItem *child : root->childItems()) {
            found.append(itemsNamed(child, name));
        }
        return found;
    }

    // Whether the chat list's sync line ("Waiting for server...") is drawn: a start from the
    // store shows the stored chats as ready, through the first long poll too.
    bool syncLineShown() const {
        for (QQuickWindow *window : std::as_const(watched_)) {
            for (QQuickItem *line :
                 itemsNamed(window->contentItem(), QStringLiteral("chat_list_sync_line"))) {
                if (line->isVisible()) {
                    return true;
                }
            }
        }
        return false;
    }

    // The delegates the chat list's view holds: those in view and any it built beyond it.
    int rowsBuilt() const {
        int rows = 0;
        for (QQuickWindow *window : std::as_const(watched_)) {
            for (QQuickItem *body :
                 itemsNamed(window->contentItem(), QStringLiteral("chat_list_body"))) {
                if (auto *content = body->property("contentItem").value<QQuickItem *>()) {
                    for (QQuickItem *child : content->childItems()) {
                        rows += child->property("rowKey").isValid() ? 1 : 0;
                    }
                }
            }
        }
        return rows;
    }

    // The idle phase's frames as bursts: frames less than 100 ms apart are one burst.
    QString frameBursts() const {
        QStringList bursts;
        for (qsizetype i = 0; i < idleFrameTimes_.size();) {
            qsizetype end = i;
            while (end + 1 < idleFrameTimes_.size() &&
                   idleFrameTimes_.at(end + 1) - idleFrameTimes_.at(end) < 100) {
                ++end;
            }
            bursts.append(QStringLiteral("%1 at +%2..%3 ms")
                              .arg(end - i + 1)
                              .arg(idleFrameTimes_.at(i))
                              .arg(idleFrameTimes_.at(end)));
            i = end + 1;
        }
        return bursts.isEmpty() ? QStringLiteral("none") : bursts.join(QStringLiteral(", "));
    }

    // The parent sends the messages once it reads "LIVE"; the rows show each one.
    void measureLive(ChatApp *app) {
        std::shared_ptr<Client> client = app->clientsController()->activeClient();
        if (!client) {
            QCoreApplication::exit(1);
            return;
        }
        liveCpu_ = cpuMilliseconds();
        liveTimer_.start();
        liveSubscription_ = client->onSync.listen(this, [this](const SyncUpdate &update) {
            if (!update.rooms || !update.rooms->join) {
                return;
            }
            for (const JoinedRoomUpdate &room : *update.rooms->join) {
                if (room.timeline && room.timeline->events) {
                    received_ += int(room.timeline->events->size());
                }
            }
            if (received_ >= liveMessages) {
                liveSubscription_.cancel();
                // The last rows are built within the list's pause of a second.
                QTimer::singleShot(1500, this, [this] {
                    const double cpu = cpuMilliseconds() - liveCpu_;
                    std::printf("  live: %d messages in %.1f s took %.0f ms of CPU, %.2f ms "
                                "each; resident %.1f MB\n",
                                received_, double(liveTimer_.elapsed()) / 1000.0, cpu,
                                cpu / received_, residentMegabytes());
                    std::fflush(stdout);
                    QCoreApplication::exit(0);
                });
            }
        });
        std::printf("LIVE\n");
        std::fflush(stdout);
    }

    bool cold_;
    // Ends at the populated list.
    bool startOnly_;
    QList<QQuickWindow *> watched_;
    bool firstFrame_ = false;
    bool signedIn_ = false;
    bool answered_ = false;
    bool done_ = false;
    bool stored_ = false;
    bool listShown_ = false;
    bool settling_ = false;
    bool settled_ = false;
    bool identityReady_ = false;
    QElapsedTimer grantTimer_;
    QElapsedTimer liveTimer_;
    QElapsedTimer idleTimer_;
    Subscription idleSyncs_;
    int idleFrames_ = 0;
    // Timer events after the first seconds of the idle phase, by what they went to.
    bool countingTimers_ = false;
    QHash<QString, int> timerEvents_;
    QList<qint64> idleFrameTimes_;
    double cpuAfterSettling_ = 0;
    double liveCpu_ = 0;
    int received_ = 0;
    Subscription liveSubscription_;
    Subscription statuses_;
};

void installObserver() {
    if (!qEnvironmentVariableIsSet("ZV_BENCH_MODE")) {
        return;
    }
    auto *observer = new AppObserver(qEnvironmentVariable("ZV_BENCH_MODE"));
    observer->setParent(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(observer);
}
Q_COREAPP_STARTUP_FUNCTION(installObserver)

int runApp(int argc, char **argv) {
    sinceLaunch();
    ApplicationOptions options;
    credentialStore() = std::make_shared<BenchCredentialStore>(
        qEnvironmentVariable("ZV_BENCH_DIR") + QStringLiteral("/credentials.json"));
    options.credentials = credentialStore();
    return runApplication(argc, argv, std::move(options));
}

// ---- The benchmark's process: the homeserver and the runs ----------------------------

QCoro::Task<int> runChild(const QString &program, const QTemporaryDir &dir, const QString &mode,
                          testing::FakeHomeserver &homeserver, const QStringList &liveRooms) {
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), dir.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), dir.filePath(QStringLiteral("cache")));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
    environment.insert(QStringLiteral("ZV_BENCH_MODE"), mode);
    // Under the sanitizers Qt's own caches would count as leaks at the app's exit.
    if (!environment.contains(QStringLiteral("ASAN_OPTIONS"))) {
        environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    }
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.path());
    environment.insert(QStringLiteral("ZV_BENCH_DIR"), dir.path());
    environment.insert(QStringLiteral("ZV_BENCH_HOMESERVER"), homeserver.baseUrl().toString());
    environment.insert(QStringLiteral("ZV_BENCH_GRANT"),
                       testing::signTestJwt(testing::defaultJwtSecret(), benchUser));
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QTimer sender;
    int sent = 0;
    QObject::connect(&sender, &QTimer::timeout, &sender, [&] {
        if (sent >= liveMessages) {
            sender.stop();
            return;
        }
        homeserver.sendTextMessage(liveRooms.at(sent % liveRooms.size()), otherUser,
                                   QStringLiteral("Live message %1").arg(sent));
        ++sent;
    });
    QObject::connect(&child, &QProcess::readyReadStandardOutput, &child, [&] {
        while (child.canReadLine()) {
            const QByteArray line = child.readLine();
            if (line == "LIVE\n") {
                sender.start(messageIntervalMs);
                continue;
            }
            std::fputs(line.constData(), stdout);
        }
        std::fflush(stdout);
    });
    environment.insert(QStringLiteral("ZV_BENCH_LAUNCHED_MS"),
                       QString::number(QDateTime::currentMSecsSinceEpoch()));
    child.setProcessEnvironment(environment);
    // A profiler in front of one of the runs, e.g. ZV_BENCH_WRAP_COLD="heaptrack -o cold".
    QStringList wrapper =
        qEnvironmentVariable(mode == QStringLiteral("cold") ? "ZV_BENCH_WRAP_COLD"
                                                            : "ZV_BENCH_WRAP_WARM")
            .split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (!wrapper.isEmpty()) {
        const QString tool = wrapper.takeFirst();
        child.start(tool, wrapper << program);
    } else {
        child.start(program, {});
    }
    co_await qCoro(child).waitForFinished(-1);
    co_return child.exitStatus() == QProcess::NormalExit ? child.exitCode() : 1;
}

// The company server at the address the app's company profile names: the account's identity
// set-up, the contacts and the update feed find what they find for a signed-in employee.
std::unique_ptr<testing::FakeCompanyServer>
startCompanyServer(testing::FakeHomeserver &homeserver) {
    const QUrl address(QString::fromUtf8(profile::otpServiceUrl));
    if (!QHostAddress(address.host()).isLoopback() || address.port() <= 0) {
        throw Exception(QStringLiteral("The company profile's service address %1 is not on this "
                                       "machine; configure with the development profile")
                            .arg(address.toString()));
    }
    auto company =
        std::make_unique<testing::FakeCompanyServer>(quint16(address.port()), address.path());
    if (!company->server().isListening()) {
        throw Exception(QStringLiteral("The company server cannot listen on %1: %2")
                            .arg(address.toString(), company->server().errorString()));
    }
    company->setJwtSecret(testing::defaultJwtSecret());
    company->setOpenIdVerifier(
        [&homeserver](const QString &token) { return homeserver.openIdUserId(token); });
    // The first sign-in makes the account's identity with the password the company allows.
    company->allowIdentityReset(benchUser, QStringLiteral("pw"));
    company->serveContacts();
    company->setCompanyRoles(benchUser, false, false);
    return company;
}

// How far the homeserver's request log had come: its sync and joined-rooms requests.
struct SyncRequests {
    qsizetype syncs = 0;
    qsizetype joinedRooms = 0;
};

SyncRequests syncRequests(const testing::FakeHomeserver &homeserver) {
    return {homeserver.server().requests(QStringLiteral("/_matrix/client/v3/sync")).size(),
            homeserver.server().requests(QStringLiteral("/_matrix/client/v3/joined_rooms")).size()};
}

// The initial syncs (without a since-token) sent since then, which after a warm start's
// comparison of its rooms with the server's tell that it cleared its cache, and the
// comparisons.
void reportSyncRequests(const testing::FakeHomeserver &homeserver, const SyncRequests &before) {
    int initialSyncs = 0;
    const auto syncs = homeserver.server().requests(QStringLiteral("/_matrix/client/v3/sync"));
    for (qsizetype i = before.syncs; i < syncs.size(); ++i) {
        initialSyncs += syncs.at(i).query.hasQueryItem(QStringLiteral("since")) ? 0 : 1;
    }
    const SyncRequests now = syncRequests(homeserver);
    std::printf("  initial sync requests sent: %d\n", initialSyncs);
    std::printf("  joined-rooms requests sent: %d\n", int(now.joinedRooms - before.joinedRooms));
}

// What the app asked of the company server, one line per endpoint.
void reportCompanyRequests(const testing::FakeCompanyServer &company) {
    QMap<QString, int> counts;
    for (const testing::RecordedRequest &request : company.server().requests()) {
        ++counts[QString::fromLatin1(request.method) + QLatin1Char(' ') + request.path];
    }
    QStringList lines;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        lines.append(QStringLiteral("%1 x%2").arg(it.key()).arg(it.value()));
    }
    std::printf("  company requests: %s\n",
                lines.isEmpty() ? "none" : qPrintable(lines.join(QStringLiteral(", "))));
}

QCoro::Task<void> runAll(QTemporaryDir &dir) {
    testing::FakeHomeserver homeserver;
    homeserver.setJwtSecret(testing::defaultJwtSecret());
    const std::unique_ptr<testing::FakeCompanyServer> company = startCompanyServer(homeserver);
    homeserver.setInitialTimelineLimit(eventsPerRoom);
    // A start compares the store's rooms with the server's joined rooms, as against a real
    // server.
    homeserver.setJoinedRoomsServed(true);
    homeserver.addUser(benchUser, QStringLiteral("pw"));
    homeserver.addUser(otherUser, QStringLiteral("pw"), QStringLiteral("Colleague"));
    QStringList liveRooms;
    for (int r = 0; r < roomCount; ++r) {
        const QString room =
            homeserver.createRoom(otherUser, {benchUser}, QStringLiteral("Room %1").arg(r));
        for (int e = 0; e < eventsPerRoom; ++e) {
            homeserver.sendTextMessage(room, e % 2 ? benchUser : otherUser,
                                       QStringLiteral("Message %1 in room %2").arg(e).arg(r));
        }
        if (r % (std::max(1, roomCount / 10)) == 0 && liveRooms.size() < 10) {
            liveRooms.append(room);
        }
    }
    const QString program = QCoreApplication::applicationFilePath();
    std::printf("cold start, first sign-in (%d rooms x %d events):\n", roomCount, eventsPerRoom);
    SyncRequests before = syncRequests(homeserver);
    if (co_await runChild(program, dir, QStringLiteral("cold"), homeserver, liveRooms) != 0) {
        throw Exception(QStringLiteral("The cold start failed"));
    }
    reportSyncRequests(homeserver, before);
    reportCompanyRequests(*company);
    company->server().clearRequests();
    for (int run = 1; run <= warmRuns; ++run) {
        const bool last = run == warmRuns;
        std::printf("warm start %d of %d%s:\n", run, warmRuns, last ? ", then idle and live" : "");
        std::fflush(stdout);
        const QString mode = last ? QStringLiteral("warm") : QStringLiteral("warm-start");
        before = syncRequests(homeserver);
        const int status = co_await runChild(program, dir, mode, homeserver, liveRooms);
        if (status != 0) {
            throw Exception(QStringLiteral("A warm start failed"));
        }
        // The store's rooms are the server's: a warm start that compares them keeps its cache
        // (no initial sync).
        reportSyncRequests(homeserver, before);
        reportCompanyRequests(*company);
        company->server().clearRequests();
    }
}

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsSet("ZV_BENCH_MODE")) {
        liveMessages = qEnvironmentVariableIntValue("ZV_BENCH_LIVE_MESSAGES");
        idleSeconds = std::max(1, qEnvironmentVariableIntValue("ZV_BENCH_IDLE_SECONDS"));
        return runApp(argc, argv);
    }
    QCoreApplication app(argc, argv);
    const auto argument = [&](int index, int fallback) {
        return argc > index ? std::max(0, QString::fromLocal8Bit(argv[index]).toInt()) : fallback;
    };
    roomCount = std::max(1, argument(1, roomCount));
    warmRuns = std::max(1, argument(2, warmRuns));
    liveMessages = argument(3, liveMessages);
    messageIntervalMs = std::max(1, argument(4, messageIntervalMs));
    idleSeconds = std::max(1, argument(5, idleSeconds));
    qputenv("ZV_BENCH_LIVE_MESSAGES", QByteArray::number(liveMessages));
    qputenv("ZV_BENCH_IDLE_SECONDS", QByteArray::number(idleSeconds));
    return bench::runBenchmark(app, runAll);
}
