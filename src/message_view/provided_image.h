#pragma once

#include <QImage>
#include <QMutex>
#include <QQuickImageResponse>
#include <QString>

namespace zv {

// The answer of an asynchronous image provider: finished once, from any thread, with the
// picture or the reason there is none.
class ProvidedImage : public QQuickImageResponse {
public:
    QQuickTextureFactory *textureFactory() const override {
        QMutexLocker lock(&mutex_);
        return QQuickTextureFactory::textureFactoryForImage(image_);
    }
    QString errorString() const override {
        QMutexLocker lock(&mutex_);
        return error_;
    }

    void finish(QImage image, QString error) {
        {
            QMutexLocker lock(&mutex_);
            if (finished_) {
                return;
            }
            finished_ = true;
            image_ = std::move(image);
            error_ = std::move(error);
        }
        emit finished();
    }

    // The engine no longer wants the picture (its view or its window went): it frees the
    // response only once it has finished, so it finishes now, and the download's late answer
    // finds it finished.
    void cancel() override { finish({}, QStringLiteral("Cancelled")); }

private:
    mutable QMutex mutex_;
    QImage image_;
    QString error_;
    bool finished_ = false;
};

} // namespace zv
