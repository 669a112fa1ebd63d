#pragma once

#include "api/logger.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <qcorotask.h>

#include <cstdio>
#include <exception>
#include <functional>
#include <sys/resource.h>

namespace zv::bench {

// The process' peak resident memory so far.
inline double peakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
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
