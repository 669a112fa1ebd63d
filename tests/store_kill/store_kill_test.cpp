#include "client/open_client_database.h"
#include "client/recording_plain_notifier.h"
#include "support/coro.h"
#include "support/fake_homeserver.h"
#include "support/file_credential_store.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <gtest/gtest.h>
#include <iostream>

namespace zv {
namespace {

using testing::await;
using testing::processEventsUntil;

const QString alice = QStringLiteral("@alice:localhost");
const QString bob = QStringLiteral("@bob:localhost");
const QByteArray marker = QByteArrayLiteral("zv-child: ");
constexpr int killCount = 50;

// What one run of the child reported before it was killed.
struct ChildReport {
    bool opened = false;
    QString lastStep;
    QString lastCommitted;
    QString failure;
    // How many times each step was reported, and when the last processing began and ended
    // (ms on the run's clock).
    QHash<QString, int> stepCounts;
    qint64 processingStartedMs = -1;
    qint64 processingTookMs = -1;
};

// A homeserver that never goes quiet for long: Bob writes in bursts into the account's
// rooms, with pauses in which the client's long poll is held.
class BusyAccount {
public:
    explicit BusyAccount(testing::FakeHomeserver &homeserver, quint32 seed)
        : homeserver_(homeserver)
        , random_(seed) {
        for (int i = 0; i < 4; ++i) {
            rooms_.append(homeserver.createRoom(bob, {alice}, QStringLiteral("Room %1").arg(i)));
        }
        QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
        timer_.start(10);
    }

private:
    void tick() {
        if (--phaseTicks_ <= 0) {
            writing_ = !writing_;
            phaseTicks_ = int(random_.bounded(5, 40));
        }
        if (!writing_) {
            return;
        }
        for (int n = int(random_.bounded(1, 5)); n > 0; --n) {
            const QString &room = rooms_.at(int(random_.bounded(rooms_.size())));
            if (++written_ % 25 == 0) {
                homeserver_.appendEvent(
                    room, bob, QStringLiteral("m.room.topic"),
                    {{QStringLiteral("topic"), QStringLiteral("Topic %1").arg(written_)}},
                    QString());
            } else {
                homeserver_.sendTextMessage(room, bob,
                                            QStringLiteral("Message %1 ").arg(written_) +
                                                QString(300, QLatin1Char('x')));
            }
        }
    }

    testing::FakeHomeserver &homeserver_;
    QRandomGenerator random_;
    QStringList rooms_;
    QTimer timer_;
    bool writing_ = true;
    int phaseTicks_ = 20;
    int written_ = 0;
};

QSet<QString> timelineEventKeys(const QJsonObject &answer) {
    QSet<QString> keys;
    const QJsonObject join =
        answer.value(QStringLiteral("rooms")).toObject().value(QStringLiteral("join")).toObject();
    for (auto room = join.constBegin(); room != join.constEnd(); ++room) {
        const QJsonArray events = room.value()
                                      .toObject()
                                      .value(QStringLiteral("timeline"))
                                      .toObject()
                                      .value(QStringLiteral("events"))
                                      .toArray();
        for (const QJsonValue &event : events) {
            keys.insert(room.key() + QLatin1Char('|') +
                        event.toObject().value(QStringLiteral("event_id")).toString());
        }
    }
    return keys;
}

// The answers that led to the token, newest first: each one's request came with the token
// of the one before it.
QList<QJsonObject> chainTo(const QString &token,
                           const QList<testing::FakeHomeserver::HandedOutSync> &handedOut) {
    QHash<QString, testing::FakeHomeserver::HandedOutSync> byToken;
    for (const auto &sync : handedOut) {
        byToken.insert(sync.answer.value(QStringLiteral("next_batch")).toString(), sync);
    }
    QList<QJsonObject> chain;
    for (QString next = token; !next.isEmpty();) {
        const auto it = byToken.constFind(next);
        if (it == byToken.constEnd()) {
            ADD_FAILURE() << "the server never handed out " << qPrintable(next);
            break;
        }
        chain.append(it->answer);
        next = it->since;
    }
    return chain;
}

// A busy account synced by a child process that is killed with SIGKILL at random moments:
// after every kill the store opens as it is, holds every event of every answer up to the
// token it stored and none of any later answer, and the next run's sync starts from that
// token.
TEST(StoreKillTest, EveryCommittedSyncSurvivesSigkillAndTheNextRunResumesFromItsToken) {
    QTemporaryDir dir;
    const QString support = QDir(dir.path()).filePath(QStringLiteral("support"));
    const QString credentials = QDir(dir.path()).filePath(QStringLiteral("credentials.json"));
    ASSERT_TRUE(QDir().mkpath(support));

    testing::FakeHomeserver homeserver;
    // Initial syncs hand out every event, so that the answers alone say what must be stored.
    homeserver.setInitialTimelineLimit(1'000'000);
    homeserver.addUser(alice, QStringLiteral("pw"));
    homeserver.addUser(bob, QStringLiteral("pw"));
    const testing::FakeSession session = homeserver.createSession(alice, QStringLiteral("DEV"));
    const quint32 seed = QRandomGenerator::global()->generate();
    SCOPED_TRACE(QStringLiteral("seed %1").arg(seed).toStdString());
    QRandomGenerator random(seed);
    BusyAccount account(homeserver, seed);

    ClientDatabaseEnvironment environment;
    environment.credentialStore = std::make_shared<testing::FileCredentialStore>(credentials);
    auto notifier = std::make_shared<RecordingPlainNotifier>();
    environment.notifier = notifier;
    environment.supportDirectory = support;
    environment.cacheDirectory = dir.path();

    const auto syncRequests = [&] {
        return homeserver.server().requests(QStringLiteral("/_matrix/client/v3/sync"));
    };
    QMap<QString, int> killedWhile;
    std::optional<QString> storedToken;
    int resumesChecked = 0;
    int committedAtKill = 0;
    int journalsLeft = 0;
    // How long the child took to process and store an answer, as last seen; a loaded
    // machine makes it longer, and the kills that aim inside a commit follow it.
    qint64 processingMs = 100;

    for (int run = 0; run <= killCount; ++run) {
        SCOPED_TRACE(QStringLiteral("run %1").arg(run).toStdString());
        const qsizetype requestsBefore = syncRequests().size();
        QProcess child;
        child.setStandardErrorFile(
            QDir(dir.path()).filePath(QStringLiteral("child-%1.log").arg(run)));
        ChildReport report;
        QByteArray pending;
        QElapsedTimer runClock;
        runClock.start();
        QObject::connect(&child, &QProcess::readyReadStandardOutput, [&] {
            pending += child.readAllStandardOutput();
            for (qsizetype end; (end = pending.indexOf('\n')) >= 0;) {
                const QByteArray line = pending.left(end);
                pending.remove(0, end + 1);
                const qsizetype at = line.indexOf(marker);
                if (at < 0) {
                    continue;
                }
                const QString step = QString::fromUtf8(line.mid(at + marker.size()));
                report.lastStep = step.section(QLatin1Char(' '), 0, 0);
                ++report.stepCounts[report.lastStep];
                if (report.lastStep == QStringLiteral("processing")) {
                    report.processingStartedMs = runClock.elapsed();
                } else if (report.lastStep == QStringLiteral("committed") &&
                           report.processingStartedMs >= 0) {
                    report.processingTookMs = runClock.elapsed() - report.processingStartedMs;
                }
                if (step == QStringLiteral("opened")) {
                    report.opened = true;
                } else if (step.startsWith(QStringLiteral("committed "))) {
                    report.lastCommitted = step.section(QLatin1Char(' '), 1);
                } else if (step.startsWith(QStringLiteral("failed "))) {
                    report.failure = step;
                }
            }
        });
        child.start(QStringLiteral(ZV_SYNCING_CLIENT),
                    {support, credentials, homeserver.baseUrl().toString(), alice, session.deviceId,
                     session.accessToken});
        ASSERT_TRUE(child.waitForStarted());

        if (run == killCount) {
            // The last run is only there to show where the sync resumes.
            ASSERT_TRUE(processEventsUntil([&] { return syncRequests().size() > requestsBefore; }));
        } else {
            // The kill moment is the test's input, drawn at random. Now and then it comes while
            // the client starts and opens its store; otherwise the run aims at one of the
            // steps the child reports and kills at a random time into it: in the second half
            // of the processing and storing of an answer, where its transaction writes
            // (scaled by how long that took the last time, so a slow machine still sees
            // kills inside commits), in a long poll, or right after a commit. A step that
            // does not come in time is killed where it is.
            QElapsedTimer clock;
            clock.start();
            const bool duringStart = run % 10 == 9;
            qint64 delayMs = random.bounded(0, 250);
            if (!duringStart) {
                ASSERT_TRUE(processEventsUntil([&] {
                    return report.opened || child.state() == QProcess::NotRunning;
                })) << "the child never opened its store";
                static const QString aims[] = {QStringLiteral("processing"),
                                               QStringLiteral("waiting"),
                                               QStringLiteral("committed")};
                const QString aim = aims[run % 3];
                processEventsUntil(
                    [&] {
                        return report.stepCounts.value(aim) > 0 ||
                               child.state() == QProcess::NotRunning;
                    },
                    15'000);
                clock.restart();
                delayMs = aim == aims[0]   ? random.bounded(processingMs / 2, processingMs + 1)
                          : aim == aims[1] ? random.bounded(0, 500)
                                           : random.bounded(0, 30);
            }
            processEventsUntil(
                [&] { return clock.elapsed() >= delayMs || child.state() == QProcess::NotRunning; },
                int(delayMs) + 5000);
        }
        if (child.state() != QProcess::Running) {
            child.waitForFinished(1000);
            QFile log(QDir(dir.path()).filePath(QStringLiteral("child-%1.log").arg(run)));
            const QByteArray tail =
                log.open(QIODevice::ReadOnly) ? log.readAll().right(4000) : QByteArray();
            FAIL() << "the child ended by itself (exit code " << child.exitCode() << ", "
                   << (child.exitStatus() == QProcess::CrashExit ? "crashed" : "exited")
                   << "): " << qPrintable(report.failure) << "\n"
                   << tail.constData();
        }
        child.kill();
        ASSERT_TRUE(child.waitForFinished(10'000));
        if (report.processingTookMs > 0) {
            processingMs = report.processingTookMs;
        }
        // Whatever the dead child had sent is in the request log once its connections close.
        ASSERT_TRUE(
            processEventsUntil([&] { return homeserver.server().openConnectionCount() == 0; }));
        EXPECT_TRUE(report.failure.isEmpty()) << qPrintable(report.failure);

        const QList<testing::RecordedRequest> requests = syncRequests().mid(requestsBefore);
        if (!requests.isEmpty()) {
            EXPECT_EQ(requests.first().queryValue(QStringLiteral("since")),
                      storedToken.value_or(QString()));
            ++resumesChecked;
        }
        if (run == killCount) {
            break;
        }
        ++killedWhile[report.opened ? report.lastStep : QStringLiteral("starting")];

        // A journal left behind: the kill came inside a write to the store.
        journalsLeft +=
            QFileInfo::exists(QDir(support).filePath(QStringLiteral("alice.sqlite-journal")));
        auto database = await(openClientDatabase(QStringLiteral("alice"), environment));
        EXPECT_TRUE(notifier->notifications.isEmpty()) << "the store did not open at once";
        const QStringList files = QDir(support).entryList(QDir::Files);
        EXPECT_TRUE(files.filter(QStringLiteral(".broken-")).isEmpty()) << "set aside";

        storedToken = await(database->clientBox().get(QStringLiteral("prev_batch")));
        const QList<testing::FakeHomeserver::HandedOutSync> handedOut =
            homeserver.handedOutSyncs(alice);
        const QList<QJsonObject> chain = chainTo(storedToken.value_or(QString()), handedOut);
        if (!report.lastCommitted.isEmpty()) {
            ++committedAtKill;
            const bool kept = std::any_of(chain.cbegin(), chain.cend(), [&](const QJsonObject &a) {
                return a.value(QStringLiteral("next_batch")).toString() == report.lastCommitted;
            });
            EXPECT_TRUE(kept) << "committed " << qPrintable(report.lastCommitted) << ", stored "
                              << qPrintable(storedToken.value_or(QString()));
        }
        QSet<QString> required;
        for (const QJsonObject &answer : chain) {
            required.unite(timelineEventKeys(answer));
        }
        QSet<QString> later;
        for (const auto &sync : handedOut) {
            later.unite(timelineEventKeys(sync.answer));
        }
        later.subtract(required);
        const QStringList stored = await(database->eventsBox().getAllKeys());
        const QSet<QString> storedKeys(stored.cbegin(), stored.cend());
        const QSet<QString> missing = QSet<QString>(required).subtract(storedKeys);
        const QSet<QString> early = QSet<QString>(later).intersect(storedKeys);
        EXPECT_TRUE(missing.isEmpty()) << missing.size() << " committed events are gone, e.g. "
                                       << qPrintable(missing.values().value(0));
        EXPECT_TRUE(early.isEmpty()) << early.size() << " events of uncommitted answers stored";
        await(database->close());
        if (::testing::Test::HasFailure()) {
            break;
        }
    }

    int kills = 0;
    for (const int count : std::as_const(killedWhile)) {
        kills += count;
    }
    std::cout << "Kills: " << kills << ", resumes checked: " << resumesChecked
              << ", kills after a reported commit: " << committedAtKill
              << ", journals left by a kill: " << journalsLeft << ", last step:";
    for (auto it = killedWhile.cbegin(); it != killedWhile.cend(); ++it) {
        std::cout << ' ' << qPrintable(it.key()) << ' ' << it.value();
    }
    std::cout << std::endl;
    // The kills came inside writes to the store, syncs being stored and long polls.
    EXPECT_GT(journalsLeft, 0);
    EXPECT_GT(killedWhile.value(QStringLiteral("processing")), 0);
    EXPECT_GT(killedWhile.value(QStringLiteral("waiting")), 0);
}

} // namespace
} // namespace zv
