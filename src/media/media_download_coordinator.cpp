#include "media/media_download_coordinator.h"

#include "api/matrix_exception.h"
#include "client/client.h"

#include <QPointer>

namespace zv {

MediaNotFound::MediaNotFound()
    : Exception(QStringLiteral("The file is no longer on the server")) {}

bool isMediaNotFound(const std::exception &error) {
    if (dynamic_cast<const MediaNotFound *>(&error)) {
        return true;
    }
    const auto *refusal = dynamic_cast<const MatrixException *>(&error);
    return refusal &&
           (refusal->errcode() == QLatin1String("M_NOT_FOUND") || refusal->statusCode() == 404);
}

MediaDownloadCoordinator::MediaDownloadCoordinator(QObject *parent)
    : QObject(parent) {}

MediaDownloadCoordinator &MediaDownloadCoordinator::of(Client &client) {
    auto *coordinator =
        client.findChild<MediaDownloadCoordinator *>(QString(), Qt::FindDirectChildrenOnly);
    if (!coordinator) {
        coordinator = new MediaDownloadCoordinator(&client);
    }
    return *coordinator;
}

QCoro::Task<QByteArray> MediaDownloadCoordinator::run(bool coordinate, Download download,
                                                      QString uri, MediaResultKind kind) {
    if (!coordinate) {
        co_return co_await download();
    }
    if (missing_.contains(uri)) {
        throw MediaNotFound();
    }
    const auto key = std::make_pair(uri, kind);
    // One local for both paths, copied out before co_return: with a second one in an inner
    // scope, GCC 12's coroutine frame gave the waiting caller empty bytes.
    InFlight pending;
    if (const auto found = inFlight_.find(key); found != inFlight_.end()) {
        pending = found->second;
    } else {
        pending.result = std::make_shared<QByteArray>();
        pending.operation =
            SharedOperation::start(runShared(std::move(download), uri, kind, pending.result));
        // Entered while the download runs, so a second caller waits for this one.
        if (!pending.operation->done()) {
            inFlight_[key] = pending;
        }
    }
    co_await pending.operation->wait();
    QByteArray result = *pending.result;
    co_return result;
}

QCoro::Task<void> MediaDownloadCoordinator::runShared(Download download, QString uri,
                                                      MediaResultKind kind,
                                                      std::shared_ptr<QByteArray> result) {
    const QPointer<MediaDownloadCoordinator> self(this);
    std::exception_ptr failure;
    bool notFound = false;
    try {
        *result = co_await download();
    } catch (const std::exception &e) {
        notFound = isMediaNotFound(e);
        failure = std::current_exception();
    }
    if (self) {
        inFlight_.erase(std::make_pair(uri, kind));
        if (notFound && !missing_.contains(uri)) {
            missing_.insert(uri);
            emit missingChanged();
        }
    }
    if (notFound) {
        throw MediaNotFound();
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

} // namespace zv
