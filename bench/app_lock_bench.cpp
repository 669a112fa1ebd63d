// The app lock on a desktop: 100,000 pointer and key events through the application's event
// filter, each restarting the idle timer (time and heap allocations an event), and unlocking
// with the right PIN (time to unlocked and the longest stall of the event loop meanwhile).
// Aim: 1 µs an event without allocation; unlock under 100 ms, no stall over 16 ms.

#include "api/clock.h"
#include "app/app_lock_state.h"
#include "bench_support.h"
#include "client/in_memory_credential_store.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QObject>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace {
std::atomic<long long> allocations{0};
} // namespace

void *operator new(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void *p = std::malloc(size ? size : 1)) {
        return p;
    }
    throw std::bad_alloc();
}
void operator delete(void *p) noexcept {
    std::free(p);
}
void operator delete(void *p, std::size_t) noexcept {
    std::free(p);
}

using namespace zv;

namespace {

constexpr int eventCount = 100'000;

QCoro::Task<void> run(QTemporaryDir &) {
    InMemoryCredentialStore credentials;
    AppLockState::Environment environment;
    environment.credentials = &credentials;
    environment.clock = Clock::system();
    environment.desktop = true;
    environment.anyClientSignedIn = [] { return true; };
    AppLockState lock(environment, AppLockStartState{});
    co_await lock.setPin(QStringLiteral("123456"));
    if (!lock.isLockEnabled()) {
        throw Exception(QStringLiteral("The PIN was not set"));
    }

    QObject target;
    const QEvent::Type types[] = {QEvent::MouseMove, QEvent::KeyPress, QEvent::MouseButtonPress,
                                  QEvent::Wheel};
    QEvent events[] = {QEvent(types[0]), QEvent(types[1]), QEvent(types[2]), QEvent(types[3])};
    // Warm up: the first timers and caches.
    for (int i = 0; i < 100; ++i) {
        QCoreApplication::sendEvent(&target, &events[i % 4]);
    }
    const long long before = allocations.load();
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < eventCount; ++i) {
        QCoreApplication::sendEvent(&target, &events[i % 4]);
    }
    const double eventNs = double(timer.nsecsElapsed()) / eventCount;
    const double perEvent = double(allocations.load() - before) / eventCount;

    // The same events to a plain object without the lock's filter, for the floor.
    lock.setSuspended(true);
    QCoreApplication::instance()->removeEventFilter(&lock);
    timer.restart();
    for (int i = 0; i < eventCount; ++i) {
        QCoreApplication::sendEvent(&target, &events[i % 4]);
    }
    const double bareNs = double(timer.nsecsElapsed()) / eventCount;
    lock.setSuspended(false);

    lock.lockNow();
    QTimer ticker;
    QElapsedTimer sinceTick;
    qint64 longestMs = 0;
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout,
                     [&] { longestMs = std::max(longestMs, sinceTick.restart()); });
    sinceTick.start();
    ticker.start();
    timer.restart();
    const bool unlocked = co_await lock.tryUnlock(QStringLiteral("123456"));
    const qint64 unlockMs = timer.elapsed();
    longestMs = std::max(longestMs, sinceTick.elapsed());
    ticker.stop();

    std::printf("app lock: %d pointer and key events at %.0f ns an event (%.0f ns without the "
                "lock), %.2f allocations an event (aim: 1 µs, none); unlock with the right PIN "
                "in %lld ms%s, longest event-loop stall %lld ms (aim: under 100 ms, no stall "
                "over 16 ms)\n",
                eventCount, eventNs, bareNs, perEvent, static_cast<long long>(unlockMs),
                unlocked ? "" : " (refused)", static_cast<long long>(longestMs));
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    return bench::runBenchmark(app, run);
}
