// The screen chooser's thumbnails on the platform it runs on (under xvfb-run for an X server,
// e.g. xvfb-run -a -s "-screen 0 3840x2160x24" bench_screen_grab): per screen the grab, its
// thumbnail and the thumbnail's PNG, and the longest stall of the event loop while the
// loopback engine lists the sources, which grabs on the thread pool. Aim: the stall under
// 16 ms whatever the grab takes.

#include "bench_support.h"
#include "calls/loopback_call_engine.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include <algorithm>
#include <cstdio>

using namespace zv;

namespace {

constexpr int rounds = 10;

double median(QList<double> times) {
    std::sort(times.begin(), times.end());
    return times.at(times.size() / 2);
}

double elapsedMs(QElapsedTimer &timer) {
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    timer.restart();
    return ms;
}

QCoro::Task<void> run(QTemporaryDir &) {
    // On the event loop first: listing the sources may not wait for anything.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    std::printf("platform %s\n", qPrintable(QGuiApplication::platformName()));
    for (QScreen *screen : QGuiApplication::screens()) {
        QList<double> grabs;
        QList<double> thumbnails;
        QList<double> pngs;
        bool pictured = false;
        for (int i = 0; i < rounds; ++i) {
            QElapsedTimer timer;
            timer.start();
            const QImage grab = screen->grabWindow(0).toImage();
            grabs.append(elapsedMs(timer));
            const QImage thumbnail = screenThumbnailOf(grab);
            thumbnails.append(elapsedMs(timer));
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            thumbnail.save(&buffer, "PNG");
            pngs.append(elapsedMs(timer));
            pictured = !thumbnail.isNull();
        }
        std::printf("%s %dx%d: grab %.2f ms (first %.2f, max %.2f), thumbnail %.2f ms, "
                    "PNG %.2f ms, %s\n",
                    qPrintable(screen->name()), screen->geometry().width(),
                    screen->geometry().height(), median(grabs), grabs.first(),
                    *std::max_element(grabs.begin(), grabs.end()), median(thumbnails), median(pngs),
                    pictured ? "a picture" : "no picture (placeholder)");
    }
    LoopbackCallEngine engine;
    QList<double> stalls;
    for (int i = 0; i < rounds; ++i) {
        bench::StallMeter meter;
        meter.start();
        const QList<CallCaptureSource> sources = co_await engine.captureSources();
        stalls.append(meter.stop());
        Q_UNUSED(sources);
    }
    std::printf("listing the sources: longest event-loop stall %.2f ms (median of %d)\n",
                median(stalls), rounds);
}

} // namespace

int main(int argc, char **argv) {
    QGuiApplication app(argc, argv);
    return bench::runBenchmark(app, run);
}
