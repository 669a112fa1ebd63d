#include "pages/chat/send_file_dialog.h"

#include "api/async.h"
#include "api/logger.h"
#include "api/matrix_exception.h"
#include "app/exception_to_user_text.h"
#include "client/client.h"
#include "media/image_computations.h"
#include "media/mpv_video_preview.h"
#include "pages/chat/partner_not_signed_in_error.h"
#include "pages/chat/picked_image_provider.h"
#include "room/room.h"

#include <QBuffer>
#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QtConcurrent>
#include <qcorofuture.h>

namespace zv {

std::optional<MatrixFile> prepareFileForSending(const PickedFile &picked) {
    QByteArray bytes;
    if (picked.bytes) {
        bytes = *picked.bytes;
    } else {
        QFile file(picked.path);
        if (!file.open(QIODevice::ReadOnly)) {
            return std::nullopt;
        }
        bytes = file.readAll();
    }
    MatrixFile file =
        MatrixFile::create(std::move(bytes), fileNameOfPath(picked.name), picked.mimeType);
    if (file.kind == MatrixFile::Kind::image) {
        QBuffer buffer(&file.bytes);
        QImageReader reader(&buffer);
        reader.setAutoTransform(true);
        const QSize size = reader.size();
        if (size.isValid()) {
            file.setDimensionsIfMissing(size.width(), size.height());
        }
    }
    return file;
}

qint64 pickedFileSize(const PickedFile &file) {
    if (file.bytes) {
        return file.bytes->size();
    }
    const QFileInfo info(file.path);
    if (!info.exists()) {
        throw Exception(QStringLiteral("The file is gone"));
    }
    return info.size();
}

namespace {

int openDialogs = 0;

// Whether the bytes start as a picture format this build reads (only the header is read).
bool readsAsPicture(const QByteArray &bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    return QImageReader(&buffer).canRead();
}

struct FileSendJob {
    QString name;
    MatrixFile file;
    SendFileOptions options;
};

QCoro::Task<void> sendPickedFiles(SendFileDialogEnvironment environment, QList<PickedFile> files,
                                  QString caption, bool compress, std::function<void()> done) {
    QStringList errors;
    QList<FileSendJob> jobs;
    const std::shared_ptr<Client> client = environment.client;
    const std::shared_ptr<Room> room = environment.room;
    std::optional<Event> replyTo = environment.replyTo;
    try {
        const qint64 limit = co_await client->maxUploadSize();
        QList<PickedFile> sendable;
        for (const PickedFile &file : files) {
            std::optional<qint64> size;
            try {
                size = pickedFileSize(file);
            } catch (const std::exception &) {
            }
            if (size && *size > limit) {
                errors.append(fileTooLargeLine(file.name, limit));
                continue;
            }
            sendable.append(file);
        }
        QList<bool> media;
        for (const PickedFile &file : sendable) {
            media.append(isMediaFile(file));
        }
        const QList<QJsonObject> extras = fileExtraContents(groupAlbums(media), caption);
        for (qsizetype i = 0; i < sendable.size(); ++i) {
            const PickedFile picked = sendable[i];
            auto prepare = [picked] { return prepareFileForSending(picked); };
            std::optional<MatrixFile> prepared = co_await QtConcurrent::run(std::move(prepare));
            if (!prepared) {
                errors.append(picked.name);
                continue;
            }
            FileSendJob job{picked.name, std::move(*prepared), {}};
            job.options.txid = client->generateUniqueTransactionId();
            if (job.file.kind == MatrixFile::Kind::video) {
                // The first frame is the video's thumbnail, its size and length the video's.
                std::optional<VideoPreview> preview;
                if (picked.bytes) {
                    preview = co_await videoPreviewOfBytes(*picked.bytes);
                } else {
                    preview = co_await videoPreview(picked.path);
                }
                if (preview) {
                    job.file.setDimensionsIfMissing(preview->frame.width(),
                                                    preview->frame.height());
                    if (!job.file.duration && preview->durationMs) {
                        job.file.duration = *preview->durationMs;
                    }
                    auto thumbnail = [frame = preview->frame] { return videoThumbnailFile(frame); };
                    job.options.thumbnail = co_await QtConcurrent::run(std::move(thumbnail));
                }
            }
            job.options.inReplyTo = replyTo;
            job.options.extraContent = extras[i];
            if (compress) {
                job.options.shrinkImageMaxDimension = sentImageMaxDimension;
            }
            // The echo shows the picture from the cache until the server has it, also while
            // the files before it are still going.
            co_await room->showFileEcho(job.file, job.options);
            job.options.echoShown = true;
            jobs.append(std::move(job));
        }
        for (FileSendJob &job : jobs) {
            std::exception_ptr failure;
            try {
                co_await room->sendFileEvent(job.file, job.options);
            } catch (...) {
                failure = std::current_exception();
            }
            if (replyTo && environment.afterSend) {
                environment.afterSend(replyTo->eventId);
            }
            // One reply target for the first file only: the rest follow it.
            replyTo.reset();
            if (!failure) {
                continue;
            }
            Logger::instance().warning(QStringLiteral("Unable to send file ") + job.name, failure);
            try {
                std::rethrow_exception(failure);
            } catch (const FileTooLargeException &e) {
                errors.append(fileTooLargeLine(job.name, e.maxFileSize()));
            } catch (...) {
                errors.append(job.name + QStringLiteral(": ") + exceptionToUserText(failure));
            }
        }
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        Logger::instance().warning(QStringLiteral("Unable to send files"), failure);
        errors.append(exceptionToUserText(failure));
    }
    if (done) {
        done();
    }
    if (!errors.isEmpty() && environment.reportErrors) {
        environment.reportErrors(errors.join(QLatin1Char('\n')));
    }
}

} // namespace

ClipboardPasteResult readClipboardForPaste(const QMimeData *data) {
    ClipboardPasteResult result;
    if (!data) {
        return result;
    }
    if (data->hasText()) {
        result.text = data->text();
    }
    QList<QString> paths;
    for (const QUrl &url : data->urls()) {
        if (url.isLocalFile()) {
            paths.append(url.toLocalFile());
        }
    }
    result.files = localFilesOf(paths);
    if (!result.files.isEmpty()) {
        return result;
    }
    QByteArray bytes;
    for (const QString &format : data->formats()) {
        if (format.startsWith(QLatin1String("image/"))) {
            bytes = data->data(format);
            if (!bytes.isEmpty()) {
                break;
            }
        }
    }
    if (bytes.isEmpty() && data->hasImage()) {
        const QImage image = qvariant_cast<QImage>(data->imageData());
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
    }
    if (bytes.isEmpty()) {
        return result;
    }
    if (std::optional<PickedFile> file = imageFileFromClipboardBytes(bytes, imageBytesToPng)) {
        result.files = {*file};
        result.isImageData = true;
    }
    return result;
}

int SendFileListModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(files_.size());
}

QVariant SendFileListModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= files_.size()) {
        return {};
    }
    const PickedFile &file = files_[index.row()];
    const QString kind = pickedFileKind(file);
    switch (role) {
    case NameRole:
        return file.name;
    case SizeTextRole: {
        const std::optional<qint64> &size = sizes_.value(index.row());
        if (!size) {
            return qtTrId("sendFileCalculatingSize");
        }
        return *size < 0 ? qtTrId("sendFileSizeUnknown") : formatByteCount(*size);
    }
    case IsMediaRole:
        return isMediaFile(file);
    case IsImageRole:
        return kind == QLatin1String("image");
    case IsVideoRole:
        return kind == QLatin1String("video");
    case IsAudioRole:
        return kind == QLatin1String("audio");
    case SourceRole:
        if (!file.path.isEmpty()) {
            return QUrl::fromLocalFile(file.path);
        }
        return bytePreviews_.value(index.row()).isEmpty() ? QUrl()
                                                          : QUrl(bytePreviews_.value(index.row()));
    case RemoveKeyRole:
        return QString(QStringLiteral("remove_file_") + QString::number(index.row()));
    case PreviewRole:
        return previews_.value(index.row()).source;
    case PreviewAspectRole:
        return previews_.value(index.row()).aspect;
    default:
        return {};
    }
}

QHash<int, QByteArray> SendFileListModel::roleNames() const {
    return {{NameRole, "name"},       {SizeTextRole, "sizeText"},
            {IsMediaRole, "isMedia"}, {IsImageRole, "isImage"},
            {IsVideoRole, "isVideo"}, {IsAudioRole, "isAudio"},
            {SourceRole, "source"},   {RemoveKeyRole, "removeKey"},
            {PreviewRole, "preview"}, {PreviewAspectRole, "previewAspect"}};
}

SendFileListModel::~SendFileListModel() {
    releasePreviews();
}

void SendFileListModel::reset(QList<PickedFile> files, QList<std::optional<qint64>> sizes,
                              QList<Preview> previews) {
    beginResetModel();
    releasePreviews();
    files_ = std::move(files);
    sizes_ = std::move(sizes);
    previews_ = std::move(previews);
    for (const PickedFile &file : std::as_const(files_)) {
        const bool inMemoryPicture = file.path.isEmpty() && file.bytes &&
                                     pickedFileKind(file) == QLatin1String("image") &&
                                     readsAsPicture(*file.bytes);
        bytePreviews_.append(inMemoryPicture ? PickedImages::keep(*file.bytes) : QString());
    }
    endResetModel();
}

void SendFileListModel::releasePreviews() {
    for (const QString &url : std::as_const(bytePreviews_)) {
        PickedImages::release(url);
    }
    bytePreviews_.clear();
}

SendFileDialogController::SendFileDialogController(SendFileDialogEnvironment environment,
                                                   QList<PickedFile> files, QObject *parent)
    : PageState(parent)
    , environment_(std::move(environment))
    , files_(std::move(files))
    , model_(this) {
    init();
}

SendFileDialogController::~SendFileDialogController() {
    dispose();
}

void SendFileDialogController::onInit() {
    ++openDialogs;
    counted_ = true;
    sizes_.resize(files_.size());
    measureSizes();
    takePreviews();
    refreshModel();
    // Asked now so the limit is known by the time the user sends.
    if (environment_.client) {
        runDetached([](std::shared_ptr<Client> client) -> QCoro::Task<void> {
            co_await client->maxUploadSize();
        }(environment_.client));
    }
}

void SendFileDialogController::release() {
    leaveOpenCount();
    sizes_.clear();
}

void SendFileDialogController::leaveOpenCount() {
    if (counted_) {
        counted_ = false;
        --openDialogs;
    }
}

int SendFileDialogController::openCount() {
    return openDialogs;
}

QString SendFileDialogController::title() const {
    const bool anyNonMedia = std::any_of(files_.begin(), files_.end(),
                                         [](const PickedFile &f) { return !isMediaFile(f); });
    return sendFileDialogTitle(count(), anyNonMedia);
}

bool SendFileDialogController::hasMedia() const {
    return std::any_of(files_.begin(), files_.end(), isMediaFile);
}

int SendFileDialogController::mediaCount() const {
    return int(std::count_if(files_.begin(), files_.end(), isMediaFile));
}

void SendFileDialogController::setCompress(bool compress) {
    if (compress_ != compress) {
        compress_ = compress;
        emit changed();
    }
}

bool SendFileDialogController::compressedEnabled() const {
    const bool anyImage = std::any_of(files_.begin(), files_.end(), [](const PickedFile &f) {
        return pickedFileKind(f) == QLatin1String("image");
    });
    return compressMenuState(anyImage, compress_).compressedEnabled;
}

bool SendFileDialogController::compressedChecked() const {
    return compressedEnabled() && compress_;
}

void SendFileDialogController::toggleEmojiPicker() {
    emojiPickerOpen_ = !emojiPickerOpen_;
    emit changed();
}

void SendFileDialogController::escape() {
    if (emojiPickerOpen_) {
        emojiPickerOpen_ = false;
        emit changed();
        return;
    }
    cancel();
}

void SendFileDialogController::removeFile(int index) {
    if (sending_ || index < 0 || index >= files_.size()) {
        return;
    }
    files_.removeAt(index);
    sizes_.removeAt(index);
    refreshModel();
}

void SendFileDialogController::addDroppedFiles(const QList<QUrl> &urls) {
    QList<QString> paths;
    for (const QUrl &url : urls) {
        if (url.isLocalFile()) {
            paths.append(url.toLocalFile());
        }
    }
    addFiles(localFilesOf(paths));
}

void SendFileDialogController::addFiles(const QList<PickedFile> &files) {
    if (sending_ || files.isEmpty()) {
        return;
    }
    files_.append(files);
    sizes_.resize(files_.size());
    measureSizes();
    takePreviews();
    refreshModel();
}

bool SendFileDialogController::pasteFiles() {
    if (sending_) {
        return false;
    }
    const ClipboardPasteResult pasted =
        readClipboardForPaste(QGuiApplication::clipboard()->mimeData());
    if (pasted.files.isEmpty()) {
        return false;
    }
    addFiles(pasted.files);
    return true;
}

void SendFileDialogController::send(const QString &caption) {
    if (!canSend() || !environment_.client || !environment_.room) {
        return;
    }
    // Nobody could read files sent to members without a device: the dialog stays open with
    // its files, and the page says why.
    if (!environment_.client->othersHaveDevices(*environment_.room)) {
        if (environment_.reportErrors) {
            environment_.reportErrors(
                exceptionToUserText(std::make_exception_ptr(PartnerNotSignedInError())));
        }
        return;
    }
    sending_ = true;
    emit changed();
    leaveOpenCount();
    emit closeRequested(true);
    const QPointer<SendFileDialogController> self(this);
    runDetached(sendPickedFiles(environment_, files_, caption.trimmed(), compress_, [self] {
        if (self) {
            self->sending_ = false;
            emit self->changed();
        }
    }));
}

void SendFileDialogController::editImage(int index) {
    if (sending_ || !open() || index < 0 || index >= files_.size() ||
        pickedFileKind(files_[index]) != QLatin1String("image")) {
        return;
    }
    const QPointer<SendFileDialogController> self(this);
    runDetached([](QPointer<SendFileDialogController> self, PickedFile file) -> QCoro::Task<void> {
        auto read = [file]() -> QByteArray {
            if (file.bytes) {
                return *file.bytes;
            }
            QFile disk(file.path);
            return disk.open(QIODevice::ReadOnly) ? disk.readAll() : QByteArray();
        };
        QByteArray bytes = co_await QtConcurrent::run(std::move(read));
        if (!self || !self->open()) {
            co_return;
        }
        auto *editor = new ImageEditorController(std::move(bytes), self);
        SendFileDialogController *dialog = self;
        connect(editor, &ImageEditorController::finished, dialog,
                [dialog, editor, file](const QByteArray &edited) {
                    editor->deleteLater();
                    if (!edited.isEmpty()) {
                        dialog->replaceEditedFile(file, edited);
                    }
                });
        connect(editor, &ImageEditorController::errorReported, dialog,
                [dialog](const QString &text) {
                    if (dialog->environment_.reportErrors) {
                        dialog->environment_.reportErrors(text);
                    }
                });
        emit self->imageEditorOpened(editor);
    }(self, files_[index]));
}

void SendFileDialogController::replaceEditedFile(const PickedFile &original,
                                                 const QByteArray &bytes) {
    const qsizetype at = files_.indexOf(original);
    if (!open() || sending_ || at < 0) {
        return;
    }
    files_[at] =
        PickedFile::fromBytes(bytes, editedImageName(original.name), QStringLiteral("image/png"));
    sizes_[at].reset();
    measureSizes();
    refreshModel();
}

void SendFileDialogController::cancel() {
    leaveOpenCount();
    emit closeRequested(false);
}

void SendFileDialogController::refreshModel() {
    QList<SendFileListModel::Preview> previews;
    for (const PickedFile &file : files_) {
        SendFileListModel::Preview shown;
        for (const auto &[of, preview] : previews_) {
            if (of == file) {
                shown = preview;
                break;
            }
        }
        previews.append(shown);
    }
    model_.reset(files_, sizes_, std::move(previews));
    emit changed();
}

void SendFileDialogController::takePreviews() {
    for (const PickedFile &file : files_) {
        if (pickedFileKind(file) != QLatin1String("video") || previewsTried_.contains(file)) {
            continue;
        }
        previewsTried_.append(file);
        if (!previewDir_) {
            previewDir_ = std::make_unique<QTemporaryDir>();
        }
        if (!previewDir_->isValid()) {
            return;
        }
        const QString target =
            previewDir_->filePath(QString::number(++previewCount_) + QStringLiteral(".png"));
        const QPointer<SendFileDialogController> self(this);
        runDetached([](QPointer<SendFileDialogController> self, PickedFile file,
                       QString target) -> QCoro::Task<void> {
            std::optional<VideoPreview> preview;
            if (file.bytes) {
                preview = co_await videoPreviewOfBytes(*file.bytes);
            } else {
                preview = co_await videoPreview(file.path);
            }
            if (!preview) {
                co_return;
            }
            const QImage frame = preview->frame;
            auto save = [frame, target] { return frame.save(target, "PNG"); };
            const bool saved = co_await QtConcurrent::run(std::move(save));
            if (!saved || !self) {
                co_return;
            }
            self->previews_.append(
                {file, {QUrl::fromLocalFile(target), qreal(frame.width()) / frame.height()}});
            self->refreshModel();
        }(self, file, target));
    }
}

void SendFileDialogController::measureSizes() {
    // A file's size is read once, off the UI thread; -1 stands for one that cannot be read.
    for (qsizetype i = 0; i < files_.size(); ++i) {
        if (sizes_[i]) {
            continue;
        }
        const PickedFile file = files_[i];
        if (file.bytes) {
            sizes_[i] = file.bytes->size();
            continue;
        }
        const QPointer<SendFileDialogController> self(this);
        runDetached(
            [](QPointer<SendFileDialogController> self, PickedFile file) -> QCoro::Task<void> {
                auto measure = [file]() -> qint64 {
                    const QFileInfo info(file.path);
                    return info.exists() ? info.size() : -1;
                };
                const qint64 size = co_await QtConcurrent::run(std::move(measure));
                if (!self || !self->mounted()) {
                    co_return;
                }
                const qsizetype at = self->files_.indexOf(file);
                if (at >= 0 && !self->sizes_[at]) {
                    self->sizes_[at] = size;
                    self->refreshModel();
                }
            }(self, file));
    }
}

} // namespace zv
