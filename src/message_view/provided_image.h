#pragma once

#include <QCoreApplication>
#include <QImage>
#include <QMutex>
#include <QQuickImageResponse>
#include <QString>

#include <functional>
#include <memory>

namespace zv {

class ProvidedImage;

// What the loading side holds of an image response. The engine frees a response on its image
// reader thread, at any time once the response has finished or was cancelled, so the loading
// side, on the app's thread, never touches the response itself: it finishes it through this,
// and asks through this whether the picture is still wanted.
class ImageAnswer {
public:
    ImageAnswer() = default;

    // Still wanted: not finished, not cancelled, and the response is still there.
    explicit operator bool() const {
        if (!shared_) {
            return false;
        }
        QMutexLocker lock(&shared_->mutex);
        return !shared_->finished && shared_->response;
    }

    // The picture, or the reason there is none; only the first call counts.
    void finish(QImage image, QString error) const;

    // Runs `gone` on the app's thread once the engine has freed the response (at once when it
    // already has). One callback per answer.
    void whenGone(std::function<void()> gone) const;

private:
    friend class ProvidedImage;

    struct Shared {
        // The response's `finished` may be handled at once on the thread that emits it,
        // where the engine reads the picture back and may free the response.
        QRecursiveMutex mutex;
        ProvidedImage *response = nullptr;
        QImage image;
        QString error;
        bool finished = false;
        std::function<void()> gone;
    };

    explicit ImageAnswer(std::shared_ptr<Shared> shared)
        : shared_(std::move(shared)) {}

    std::shared_ptr<Shared> shared_;
};

// The answer of an asynchronous image provider: finished once, from any thread, with the
// picture or the reason there is none.
class ProvidedImage : public QQuickImageResponse {
public:
    ProvidedImage()
        : shared_(std::make_shared<ImageAnswer::Shared>()) {
        shared_->response = this;
    }

    ~ProvidedImage() override {
        std::function<void()> gone;
        {
            QMutexLocker lock(&shared_->mutex);
            shared_->response = nullptr;
            gone = std::move(shared_->gone);
        }
        if (gone) {
            QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(gone),
                                      Qt::QueuedConnection);
        }
    }

    QQuickTextureFactory *textureFactory() const override {
        QMutexLocker lock(&shared_->mutex);
        return QQuickTextureFactory::textureFactoryForImage(shared_->image);
    }
    QString errorString() const override {
        QMutexLocker lock(&shared_->mutex);
        return shared_->error;
    }

    // For the loading side: take it while the response is surely there, on the thread that
    // made it.
    ImageAnswer answer() const { return ImageAnswer(shared_); }

    void finish(QImage image, QString error) {
        answer().finish(std::move(image), std::move(error));
    }

    // The engine no longer wants the picture (its view or its window went): it frees the
    // response only once it has finished, so it finishes now, and the download's late answer
    // finds it finished.
    void cancel() override { finish({}, QStringLiteral("Cancelled")); }

private:
    friend class ImageAnswer;

    void emitFinished() { emit finished(); }

    std::shared_ptr<ImageAnswer::Shared> shared_;
};

inline void ImageAnswer::finish(QImage image, QString error) const {
    if (!shared_) {
        return;
    }
    // Held while the response is told, so the engine cannot free it meanwhile.
    QMutexLocker lock(&shared_->mutex);
    if (shared_->finished) {
        return;
    }
    shared_->finished = true;
    shared_->image = std::move(image);
    shared_->error = std::move(error);
    if (shared_->response) {
        shared_->response->emitFinished();
    }
}

inline void ImageAnswer::whenGone(std::function<void()> gone) const {
    if (!shared_ || !gone) {
        return;
    }
    {
        QMutexLocker lock(&shared_->mutex);
        if (shared_->response) {
            shared_->gone = std::move(gone);
            return;
        }
    }
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(gone), Qt::QueuedConnection);
}

} // namespace zv
