// The chat page's ways in for files: the attach menu's picker, drops and pastes, all ending
// in the send-file dialog.

#include "app/app_lock_suspended.h"
#include "client/client.h"
#include "pages/chat/chat_page_controller.h"
#include "room/room.h"

#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QtConcurrent>
#include <qcorofuture.h>

namespace zv {

// Turns picked URLs, camera shots, drops and clipboard data into a list of PickedFile and hands it
// to openSendFileDialogWith, which builds the dialog. Local paths go through localFilesOf first,
// while a camera shot is read into memory from a temporary folder the page owns. The dialog gets
// the client, the room and the reply target as they are when it opens, and answers through
// callbacks that first check the page still exists. The page is its parent, but it normally goes
// earlier: when closed unsent, or once a send has ended.
void ChatPageController::openSendFileDialog(const QList<QUrl> &files) {
    QList<QString> paths;
    for (const QUrl &url : files) {
        if (url.isLocalFile()) {
            paths.append(url.toLocalFile());
        }
    }
    openSendFileDialogWith(localFilesOf(paths));
}

QString ChatPageController::cameraPhotoPath() {
    if (!cameraPhotos_) {
        cameraPhotos_ = std::make_unique<QTemporaryDir>();
    }
    // An unusable temporary folder gives an empty path and leaves the counter alone. Otherwise
    // each call gives a new name, photo-1.jpg and then photo-2.jpg, so two shots of one page do
    // not collide.
    if (!cameraPhotos_->isValid()) {
        return {};
    }
    return cameraPhotos_->filePath(QStringLiteral("photo-") + QString::number(++cameraPhotoCount_) +
                                   QStringLiteral(".jpg"));
}

int ChatPageController::rearCameraIndex(const QList<QCameraDevice> &cameras) const {
    QList<int> positions;
    for (const QCameraDevice &camera : cameras) {
        // Kept in the order of the cameras, so that the index found fits the caller's list as
        // well.
        positions.append(int(camera.position()));
    }
    // The zv:: is needed: inside the class, the member of the same name hides the free function.
    return zv::rearCameraIndex(positions);
}

void ChatPageController::sendCameraPhoto(const QString &path) {
    // Read into memory off the UI thread: the folder goes with the page, the send may not.
    const QPointer<ChatPageController> page(this);
    // Page and path are parameters, not captures: parameters are copied into the coroutine's
    // frame, while captures would go with the lambda object before the read is back.
    runDetached([](QPointer<ChatPageController> page, QString path) -> QCoro::Task<void> {
        auto read = [path]() -> QByteArray {
            QFile file(path);
            QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
            // Removed whether or not it could be read; a failed read leaves the bytes empty, and
            // then no dialog opens.
            file.remove();
            return bytes;
        };
        QByteArray bytes = co_await QtConcurrent::run(std::move(read));
        if (!page || bytes.isEmpty()) {
            co_return;
        }
        // Worked out before the bytes are moved into the picked file.
        const QString mimeType =
            lookupMimeType(QFileInfo(path).fileName(), bytes.left(32)).value_or(QString());
        page->openSendFileDialogWith(
            {PickedFile::fromBytes(std::move(bytes), QFileInfo(path).fileName(), mimeType)});
    }(page, path));
}

SendFileDialogController *ChatPageController::openSendFileDialogWith(QList<PickedFile> files) {
    const std::shared_ptr<Room> shown = room();
    if (files.isEmpty() || !shown || !environment_.client || !canSend()) {
        return nullptr;
    }
    const QPointer<ChatPageController> page(this);
    SendFileDialogEnvironment environment;
    environment.client = environment_.client;
    environment.room = shown;
    environment.replyTo = composer_.replyTarget();
    environment.afterSend = [page](const QString &eventId) {
        // The user may have picked another message to reply to while the files went; only a reply
        // to this same event is cancelled.
        if (page && page->composer_.replyTarget() &&
            page->composer_.replyTarget()->eventId == eventId) {
            page->composer_.cancelReply();
        }
    };
    environment.reportErrors = [page](const QString &text) {
        if (page) {
            emit page->errorReported(text);
        }
    };
    auto *dialog = new SendFileDialogController(std::move(environment), std::move(files), this);
    // The dialog's state goes once it is closed and, after a send, once the files went.
    connect(dialog, &SendFileDialogController::closeRequested, dialog, [dialog](bool sent) {
        if (!sent) {
            dialog->deleteLater();
        }
    });
    connect(dialog, &SendFileDialogController::changed, dialog, [dialog] {
        if (!dialog->sending() && dialog->property("sent").toBool()) {
            dialog->deleteLater();
        }
    });
    // Carries the outcome over to the handler of changed above. After a close with sent true, the
    // dialog stays until a change finds it no longer sending.
    connect(dialog, &SendFileDialogController::closeRequested, dialog,
            [dialog](bool sent) { dialog->setProperty("sent", sent); });
    emit sendFileDialogOpened(dialog);
    return dialog;
}

void ChatPageController::setFilePickerOpen(bool open) {
    appLockSuspended().setPickerOpen(open);
}

bool ChatPageController::acceptsDrag() const {
    // The count belongs to the dialog class, not to this page, so a dialog opened elsewhere
    // refuses the drag too.
    return SendFileDialogController::openCount() == 0 && canSend();
}

void ChatPageController::onFilesDropped(const QList<QUrl> &urls) {
    if (SendFileDialogController::openCount() > 0) {
        return;
    }
    QList<QString> paths;
    for (const QUrl &url : urls) {
        if (url.isLocalFile()) {
            paths.append(url.toLocalFile());
        }
    }
    QList<PickedFile> files = localFilesOf(paths);
    // A web link dropped alone ends here with the error; dropped together with a local file, it is
    // left out without a word.
    if (files.isEmpty()) {
        emit errorReported(qtTrId("chatDropOnlyLocalFiles"));
        return;
    }
    openSendFileDialogWith(std::move(files));
}

bool ChatPageController::pasteFromClipboard() {
    return pasteFrom(QGuiApplication::clipboard()->mimeData());
}

bool ChatPageController::pasteFrom(const QMimeData *data) {
    if (!canSend()) {
        return false;
    }
    ClipboardPasteResult pasted = readClipboardForPaste(data);
    if (pasted.files.isEmpty()) {
        return false;
    }
    SendFileDialogController *dialog = openSendFileDialogWith(std::move(pasted.files));
    // A picture copied from a page often comes with its text: when the picture is not sent,
    // the text is pasted instead. Copied files never paste their names.
    if (dialog && pasted.isImageData && pasted.text && !pasted.text->isEmpty()) {
        // Copied, since the paste result is gone by the time the dialog closes.
        const QString text = *pasted.text;
        connect(dialog, &SendFileDialogController::closeRequested, this, [this, text](bool sent) {
            if (!sent) {
                composer_.insertText(text);
            }
        });
    }
    return true;
}

} // namespace zv
