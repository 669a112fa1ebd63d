// The image editor's save of a 6000 x 4000 photo with 200 strokes, a crop, a mirror and a
// quarter turn: the time from Save to the PNG, split into drawing and encoding, the longest
// stall of the UI thread meanwhile (a 1 ms timer counts the gaps) and the peak memory.

#include "bench_support.h"
#include "media/image_edit.h"
#include "pages/image_editor/image_editor_controller.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QRandomGenerator>
#include <QTimer>

#include <cstdio>

namespace {

QImage photo(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // A gradient with a little noise, as a photo compresses.
            const int noise = int(random.bounded(16));
            line[x] = qRgb((x * 255 / width + noise) & 0xFF, (y * 255 / height + noise) & 0xFF,
                           (128 + noise) & 0xFF);
        }
    }
    return image;
}

QByteArray jpeg(const QImage &image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    return bytes;
}

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    zv::Logger::instance().console = nullptr;
    const QSize size(6000, 4000);
    const QByteArray bytes = jpeg(photo(size.width(), size.height()));
    std::printf("photo: %dx%d, %.1f MB as JPEG\n", size.width(), size.height(), bytes.size() / 1e6);
    const double memoryBefore = zv::bench::peakMegabytes();

    // The UI thread's longest gap between two turns of a 1 ms timer.
    qint64 longestGapMs = 0;
    QElapsedTimer sinceTick;
    sinceTick.start();
    QTimer heartbeat;
    heartbeat.setInterval(1);
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        longestGapMs = std::max(longestGapMs, sinceTick.elapsed());
        sinceTick.restart();
    });
    heartbeat.start();

    QElapsedTimer clock;
    clock.start();
    zv::ImageEditorController editor(bytes);
    while (!editor.decoded() && !editor.failed()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    const qint64 decodeMs = clock.elapsed();
    if (editor.failed()) {
        std::fprintf(stderr, "the photo did not decode\n");
        return 1;
    }
    const qint64 decodeGapMs = longestGapMs;

    // 200 strokes of 24 points each, 4 to 30 screen pixels wide on a 1000 px wide view.
    editor.setMode(zv::ImageEditorMode::Draw);
    QRandomGenerator random(11);
    for (int s = 0; s < 200; ++s) {
        editor.setBrushWidth(4 + random.bounded(27));
        QPointF at(random.bounded(size.width()), random.bounded(size.height()));
        editor.pointerDown(1, at, 1000);
        for (int p = 0; p < 24; ++p) {
            at += QPointF(random.bounded(200) - 100, random.bounded(200) - 100);
            editor.pointerMove(1, at);
        }
        editor.pointerUp(1);
    }
    editor.setMode(zv::ImageEditorMode::Crop);
    editor.setShownCrop(QRectF(0.05, 0.05, 0.9, 0.9));
    editor.toggleMirror();
    editor.rotateRight();

    // The two steps alone, on this thread.
    clock.restart();
    const QImage rendered = zv::renderImageEdit(editor.image(), editor.edit());
    const qint64 drawMs = clock.elapsed();
    clock.restart();
    const QByteArray png = zv::encodePng(rendered);
    const qint64 encodeMs = clock.elapsed();

    // The editor's save, drawn on the pool while the UI thread keeps turning.
    longestGapMs = 0;
    sinceTick.restart();
    QByteArray saved;
    bool done = false;
    QObject::connect(&editor, &zv::ImageEditorController::finished, [&](const QByteArray &b) {
        saved = b;
        done = true;
    });
    clock.restart();
    editor.save();
    while (!done) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    const qint64 saveMs = clock.elapsed();

    std::printf("decode (pool): %lld ms, longest UI gap %lld ms\n", qint64(decodeMs),
                qint64(decodeGapMs));
    std::printf("draw strokes, crop, mirror, turn: %lld ms\n", qint64(drawMs));
    std::printf("encode PNG %dx%d: %lld ms, %.1f MB\n", rendered.width(), rendered.height(),
                qint64(encodeMs), png.size() / 1e6);
    std::printf("save from tap to bytes (pool): %lld ms, %.1f MB\n", qint64(saveMs),
                saved.size() / 1e6);
    std::printf("longest UI-thread gap during save: %lld ms\n", qint64(longestGapMs));
    std::printf("peak memory: %.0f MB (%.0f MB before the editor)\n", zv::bench::peakMegabytes(),
                memoryBefore);
    return saved.isEmpty() ? 1 : 0;
}
