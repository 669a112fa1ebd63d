// The call work every processed sync costs while a group call with 50 participants runs: who
// else is in the call, the ring, the held keys, the raised hand and the unforced key share's
// check of the participant list. Aim: under 1 ms.

#include "bench_group_call.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

using namespace zv;

namespace {

constexpr int participants = 50;
constexpr int rounds = 1'000;

QCoro::Task<void> run(QTemporaryDir &dir) {
    bench::GroupCallBench groupCall;
    co_await bench::startGroupCall(groupCall, dir, participants);
    GroupCallController *call = groupCall.controller.get();
    QList<double> times;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer timer;
        timer.start();
        call->onSyncProcessed();
        times.append(double(timer.nsecsElapsed()) / 1e6);
        if (i % 50 == 0) {
            QCoreApplication::processEvents();
        }
    }
    std::sort(times.begin(), times.end());
    std::printf("call work per sync, %d participants: median %.3f ms, 95th %.3f ms, max %.3f ms "
                "(aim: under 1 ms)\n",
                participants, times.at(rounds / 2), times.at(rounds * 95 / 100), times.last());
    co_await bench::stopGroupCall(groupCall);
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    return bench::runBenchmark(app, run);
}
