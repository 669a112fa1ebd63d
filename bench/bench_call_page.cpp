// The call page built over a group call with 50 participants: the tiles of every membership,
// their layout and the page's texts, as at every change of the call. Aim: under 2 ms.

#include "bench_group_call.h"
#include "pages/call/call_page_controller.h"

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
    CallPageController::Environment pageEnvironment;
    pageEnvironment.client = std::shared_ptr<Client>(groupCall.client.get(), [](Client *) {});
    pageEnvironment.clock = Clock::system();
    auto page =
        std::make_unique<CallPageController>(std::move(pageEnvironment), groupCall.roomId, call);
    page->init();
    page->setArea(1280, 800);

    QList<double> times;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer timer;
        timer.start();
        // Every notification of the call rebuilds the page; a focus on no tile changes nothing
        // else.
        call->toggleFocus(QStringLiteral("bench"));
        times.append(double(timer.nsecsElapsed()) / 1e6);
        if (i % 50 == 0) {
            QCoreApplication::processEvents();
        }
    }
    std::sort(times.begin(), times.end());
    std::printf("call page build, %d participants (%d tiles): median %.3f ms, 95th %.3f ms, "
                "max %.3f ms (aim: under 2 ms)\n",
                participants, int(page->tiles().size() + page->stripTiles().size()),
                times.at(rounds / 2), times.at(rounds * 95 / 100), times.last());
    page.reset();
    co_await bench::stopGroupCall(groupCall);
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    return bench::runBenchmark(app, run);
}
