#include "calls/screen_share_chooser_model.h"

#include "api/async.h"
#include "api/on_thread_pool.h"
#include "calls/group_call_controller.h"

#include <QBuffer>
#include <QStringList>

namespace zv {

namespace {

QString pngDataAddress(const QImage &image) {
    if (image.isNull()) {
        return {};
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(bytes.toBase64());
}

} // namespace

ScreenShareChooserModel::ScreenShareChooserModel(QObject *parent)
    : QObject(parent) {}

ScreenShareChooserModel::~ScreenShareChooserModel() {
    disposing_ = true;
    answer_.cancel();
}

void ScreenShareChooserModel::setController(GroupCallController *controller) {
    if (controller_ == controller) {
        return;
    }
    answer_.cancel();
    disconnect(controllerChanged_);
    controller_ = controller;
    if (controller_) {
        controllerChanged_ = connect(controller_, &GroupCallController::changed, this,
                                     &ScreenShareChooserModel::changed);
    }
    emit changed();
}

QString ScreenShareChooserModel::errorText() const {
    if (!controller_ || controller_->mediaState().failedKind != CallMediaKind::screen) {
        return {};
    }
    return controller_->mediaState().lastError.value_or(QString());
}

void ScreenShareChooserModel::toggle() {
    runDetached(toggleTask());
}

void ScreenShareChooserModel::choose(int index) {
    if (answer_.open() && index >= 0 && index < sources_.size()) {
        answer_.answer(sources_[index].sourceId);
    }
}

void ScreenShareChooserModel::dismiss() {
    answer_.cancel();
}

QCoro::Task<void> ScreenShareChooserModel::toggleTask() {
    if (!controller_ || running_) {
        co_return;
    }
    running_ = true;
    const QPointer<ScreenShareChooserModel> self(this);
    const QPointer<GroupCallController> controller = controller_;
    GroupCallController::CaptureSourceChooser choose = [self](QList<CallCaptureSource> sources) {
        return ask(self, std::move(sources));
    };
    const QPointer<QObject> page(this);
    co_await controller->toggleScreenShare(page, std::move(choose));
    if (self) {
        self->running_ = false;
        emit self->changed();
    }
}

QCoro::Task<std::optional<QString>>
ScreenShareChooserModel::ask(QPointer<ScreenShareChooserModel> self,
                             QList<CallCaptureSource> sources) {
    if (!self || self->disposing_) {
        co_return std::nullopt;
    }
    // The thumbnails are encoded on the thread pool.
    QList<QImage> thumbnails;
    for (const CallCaptureSource &source : std::as_const(sources)) {
        thumbnails.append(source.thumbnail);
    }
    // Named, not a temporary of the awaiting expression, which this compiler destroys twice.
    auto encode = [thumbnails] {
        QStringList encoded;
        for (const QImage &thumbnail : thumbnails) {
            encoded.append(pngDataAddress(thumbnail));
        }
        return encoded;
    };
    const QStringList addresses = co_await onThreadPool(std::move(encode));
    if (!self || self->disposing_) {
        co_return std::nullopt;
    }
    self->sources_.clear();
    for (int i = 0; i < sources.size(); ++i) {
        const CallCaptureSource &source = sources.at(i);
        self->sources_.append({source.id, source.name, source.screen, addresses.value(i)});
    }
    QCoro::Task<std::optional<QString>> waiting = self->answer_.wait();
    emit self->changed();
    std::optional<QString> chosen = co_await std::move(waiting);
    if (!self || self->disposing_) {
        co_return std::nullopt;
    }
    self->sources_.clear();
    emit self->changed();
    co_return chosen;
}

} // namespace zv
