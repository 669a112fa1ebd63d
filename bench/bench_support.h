#pragma once

#include "api/exception.h"
#include "api/logger.h"
#include "api/network_http_client.h"
#include "client/client.h"
#include "client/in_memory_credential_store.h"
#include "client/open_client_database.h"
#include "client/recording_plain_notifier.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <qcorotask.h>
#include <qcorotimer.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <functional>
#include <memory>
#include <sys/resource.h>

namespace zv::bench {

// The process' peak resident memory so far.
inline double peakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

// The CPU time of the whole process so far, every thread counted: steadier than
// the wall clock on a loaded machine.
inline double cpuMilliseconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval &t) { return double(t.tv_sec) * 1000.0 + t.tv_usec / 1000.0; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// The longest gap between ticks of a 5 ms timer while it runs: the longest stall of the
// event loop.
class StallMeter {
public:
    StallMeter() {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            longestMs_ = std::max(longestMs_, double(since_.nsecsElapsed()) / 1e6);
            since_.restart();
        });
    }
    void start() {
        longestMs_ = 0;
        since_.start();
        timer_.start();
    }
    double stop() {
        timer_.stop();
        return std::max(longestMs_, double(since_.nsecsElapsed()) / 1e6);
    }

private:
    QTimer timer_;
    QElapsedTimer since_;
    double longestMs_ = 0;
};

// Waits on the event loop until the condition holds; fails after a minute.
inline QCoro::Task<void> waitUntil(std::function<bool()> condition) {
    QElapsedTimer waited;
    waited.start();
    while (!condition()) {
        if (waited.elapsed() > 60'000) {
            throw Exception(QStringLiteral("Timed out waiting for the benchmark's setup"));
        }
        QTimer tick;
        tick.setSingleShot(true);
        tick.start(5);
        co_await tick;
    }
}

// The benchmarks' client over the given store, with a real HTTP stack and no server.
inline std::unique_ptr<Client> makeClient(std::unique_ptr<ClientDatabase> database) {
    ClientOptions options;
    options.httpClient = std::make_shared<NetworkHttpClient>();
    return std::make_unique<Client>(QStringLiteral("bench"), std::move(database), options);
}

// A store in the directory with its key in memory.
inline ClientDatabaseEnvironment storeEnvironment(const QTemporaryDir &dir) {
    ClientDatabaseEnvironment environment;
    environment.credentialStore = std::make_shared<InMemoryCredentialStore>();
    environment.notifier = std::make_shared<RecordingPlainNotifier>();
    environment.supportDirectory = dir.path();
    environment.cacheDirectory = dir.path();
    return environment;
}

// Stores a sync answer through a client of its own, closed again, so that the benchmark
// starts from a cold store.
inline QCoro::Task<void> storeSyncUpdate(ClientDatabaseEnvironment environment, SyncUpdate update) {
    auto client = makeClient(co_await openClientDatabase(QStringLiteral("bench"), environment));
    Client *owner = client.get();
    auto store = [owner, &update](StoreTransaction &t) -> QCoro::Task<void> {
        co_await owner->handleSync(update, std::nullopt, &t);
    };
    co_await client->database().transaction(std::move(store));
    co_await client->dispose();
}

// Runs the benchmark coroutine in a temporary directory on the event loop, with the
// console log off; its exception becomes exit status 1.
inline int runBenchmark(QCoreApplication &app,
                        std::function<QCoro::Task<void>(QTemporaryDir &)> run) {
    QTemporaryDir dir;
    Logger::instance().console = nullptr;
    int status = 0;
    [](std::function<QCoro::Task<void>(QTemporaryDir &)> run, QTemporaryDir &dir,
       int &status) -> QCoro::Task<void> {
        try {
            co_await run(dir);
        } catch (const std::exception &e) {
            std::fprintf(stderr, "benchmark failed: %s\n", e.what());
            status = 1;
        }
        QCoreApplication::exit(status);
    }(std::move(run), dir, status);
    return app.exec() == 0 ? status : 1;
}

} // namespace zv::bench
