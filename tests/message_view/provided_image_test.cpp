#include "message_view/provided_image.h"
#include "support/coro.h"

#include <QSignalSpy>
#include <QThread>

#include <gtest/gtest.h>

namespace zv {
namespace {

using testing::processEventsUntil;

// The engine's image reader thread, which frees the responses it is done with.
class ReaderThread {
public:
    ReaderThread() { thread_.start(); }
    ~ReaderThread() {
        thread_.quit();
        thread_.wait();
    }

    ProvidedImage *take(ProvidedImage *response) {
        response->moveToThread(&thread_);
        return response;
    }

    void free(ProvidedImage *response) {
        QMetaObject::invokeMethod(
            response, [response] { delete response; }, Qt::BlockingQueuedConnection);
    }

private:
    QThread thread_;
};

TEST(ProvidedImageTest, ALoadThatEndsAfterTheEngineFreedTheResponseTouchesNothing) {
    ReaderThread reader;
    ProvidedImage *response = reader.take(new ProvidedImage);
    const ImageAnswer answer = response->answer();
    bool gone = false;
    answer.whenGone([&gone] {
        EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
        gone = true;
    });
    EXPECT_TRUE(answer);

    // The view went: the engine cancels, then frees the response on its thread.
    QMetaObject::invokeMethod(response, &ProvidedImage::cancel, Qt::BlockingQueuedConnection);
    EXPECT_FALSE(answer) << "a cancelled picture is no longer wanted";
    reader.free(response);
    ASSERT_TRUE(processEventsUntil([&] { return gone; }));

    // The download's late answer, on the app's thread.
    QImage late(4, 4, QImage::Format_ARGB32);
    late.fill(Qt::red);
    answer.finish(late, QString());
    EXPECT_FALSE(answer);

    // A callback asked for after the response went runs too.
    bool toldLate = false;
    answer.whenGone([&toldLate] { toldLate = true; });
    EXPECT_TRUE(processEventsUntil([&] { return toldLate; }));
}

TEST(ProvidedImageTest, TheFirstAnswerIsKeptAndTheResponseIsToldOnce) {
    ProvidedImage response;
    QSignalSpy finished(&response, &QQuickImageResponse::finished);
    const ImageAnswer answer = response.answer();
    QImage picture(3, 2, QImage::Format_ARGB32);
    picture.fill(Qt::blue);
    answer.finish(picture, QString());
    answer.finish({}, QStringLiteral("Too late"));
    response.cancel();
    EXPECT_EQ(finished.count(), 1);
    EXPECT_TRUE(response.errorString().isEmpty());
    std::unique_ptr<QQuickTextureFactory> texture(response.textureFactory());
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->image().size(), QSize(3, 2));
    EXPECT_FALSE(answer);
    EXPECT_FALSE(ImageAnswer()) << "an answer of no response wants nothing";
}

} // namespace
} // namespace zv
