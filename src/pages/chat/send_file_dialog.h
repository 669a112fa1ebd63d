#pragma once

#include "app/page_state.h"
#include "pages/chat/send_file_rules.h"
#include "pages/image_editor/image_editor_controller.h"
#include "room/event.h"
#include "room/matrix_file.h"

#include <QAbstractListModel>
#include <QList>
#include <QMimeData>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>
#include <QtQml/qqmlregistration.h>
#include <qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace zv {

class Client;
class Room;

// What a paste takes from the clipboard: its local files, else its image data as a file
// (PNG when the format has no name of its own), and its text.
ClipboardPasteResult readClipboardForPaste(const QMimeData *data);

// The picked file as it is sent: its bytes, the kind its type implies and, for an image, the
// size its header gives; none when it cannot be read. Reads the disk: run it on a pool thread.
std::optional<MatrixFile> prepareFileForSending(const PickedFile &picked);
// The longest side an image is sent with when it is shrunk before sending.
inline constexpr int sentImageMaxDimension = 1600;

// The picked file's length in bytes; fails with "The file is gone" when it is not on disk.
qint64 pickedFileSize(const PickedFile &file);

// The files of the send-file dialog, in order.
class SendFileListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of SendFileDialogController")

public:
    enum Role {
        NameRole = Qt::UserRole + 1,
        // The size line: "Calculating file size...", the size, or the failure text.
        SizeTextRole,
        IsMediaRole,
        IsImageRole,
        IsVideoRole,
        IsAudioRole,
        // Where a preview reads the file from: a file URL, or for a picture in memory only
        // (pasted image data) an "image://picked/" URL.
        SourceRole,
        // "remove_file_" + the index.
        RemoveKeyRole,
        // A video's first frame (a file URL), empty until it is taken or when there is none.
        PreviewRole,
        // The frame's width over its height, 0 without a frame.
        PreviewAspectRole,
    };
    Q_ENUM(Role)

    using QAbstractListModel::QAbstractListModel;
    ~SendFileListModel() override;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The still of a video in the grid.
    struct Preview {
        QUrl source;
        qreal aspect = 0;
    };

    void reset(QList<PickedFile> files, QList<std::optional<qint64>> sizes,
               QList<Preview> previews);

private:
    void releasePreviews();

    QList<PickedFile> files_;
    QList<std::optional<qint64>> sizes_;
    QList<Preview> previews_;
    // By file: the "image://picked/" URL of a picture that exists only as bytes, else empty.
    QStringList bytePreviews_;
};

// What the dialog needs from the page it was opened on.
struct SendFileDialogEnvironment {
    std::shared_ptr<Client> client;
    std::shared_ptr<Room> room;
    std::optional<Event> replyTo;
    // After each sent file, with the reply target's event id: the page clears its reply
    // target when it is still that event.
    std::function<void(const QString &)> afterSend;
    // The collected failures, joined by line breaks, for the page's message bar.
    std::function<void(const QString &)> reportErrors;
};

// The send-file dialog's state: the files (added, removed), the caption, the compression
// choice and the send. The send goes on after the dialog has closed; its failures reach the
// page through the environment.
class SendFileDialogController : public zv::PageState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by ChatPageController")
    Q_PROPERTY(zv::SendFileListModel *files READ files CONSTANT)
    Q_PROPERTY(int count READ count NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(bool hasMedia READ hasMedia NOTIFY changed)
    // Images and videos, drawn in the grid.
    Q_PROPERTY(int mediaCount READ mediaCount NOTIFY changed)
    Q_PROPERTY(bool sending READ sending NOTIFY changed)
    Q_PROPERTY(bool canSend READ canSend NOTIFY changed)
    Q_PROPERTY(bool compress READ compress WRITE setCompress NOTIFY changed)
    Q_PROPERTY(bool compressedEnabled READ compressedEnabled NOTIFY changed)
    Q_PROPERTY(bool compressedChecked READ compressedChecked NOTIFY changed)
    Q_PROPERTY(bool emojiPickerOpen READ emojiPickerOpen NOTIFY changed)
    // The caption field grows with its text up to this many lines, then scrolls.
    Q_PROPERTY(int captionMaxLines READ captionMaxLines CONSTANT)
    Q_PROPERTY(int captionMaxLength READ captionMaxLength CONSTANT)

public:
    static constexpr int captionLinesShown = 4;
    static constexpr int captionLengthLimit = 255;

    SendFileDialogController(SendFileDialogEnvironment environment, QList<PickedFile> files,
                             QObject *parent = nullptr);
    ~SendFileDialogController() override;

    // Dialogs open right now in the whole app: while one is, the chat page leaves drops to it.
    static int openCount();

    SendFileListModel *files() { return &model_; }
    const QList<PickedFile> &pickedFiles() const { return files_; }
    int count() const { return int(files_.size()); }
    QString title() const;
    bool hasMedia() const;
    int mediaCount() const;
    bool sending() const { return sending_; }
    bool canSend() const { return !sending_ && !files_.isEmpty(); }
    bool compress() const { return compress_; }
    void setCompress(bool compress);
    bool compressedEnabled() const;
    bool compressedChecked() const;
    bool emojiPickerOpen() const { return emojiPickerOpen_; }
    int captionMaxLines() const { return captionLinesShown; }
    int captionMaxLength() const { return captionLengthLimit; }

    // The caption's emoji button.
    Q_INVOKABLE void toggleEmojiPicker();
    // Escape: closes the emoji picker when it is open, else the dialog.
    Q_INVOKABLE void escape();

    Q_INVOKABLE void removeFile(int index);
    // Files dropped on the dialog; ignored while sending.
    Q_INVOKABLE void addDroppedFiles(const QList<QUrl> &urls);
    void addFiles(const QList<PickedFile> &files);
    // The dialog's paste: the clipboard's files are appended unless sending; whether any were.
    Q_INVOKABLE bool pasteFiles();
    // The image editor for the picture at that index: its bytes are read off the UI thread,
    // then imageEditorOpened. Edited bytes replace the file as "<base name>.png" while the
    // dialog is open; leaving the editor changes nothing. Ignored while sending.
    Q_INVOKABLE void editImage(int index);
    // Sends every file with the caption; Enter runs it too, so it does nothing while sending or
    // without files.
    Q_INVOKABLE void send(const QString &caption);
    // Cancel, Escape and the page's back action.
    Q_INVOKABLE void cancel();

signals:
    void changed();
    // The view shows the editor; it closes on the editor's finished.
    void imageEditorOpened(zv::ImageEditorController *editor);
    // The view closes; sent tells whether the files went.
    void closeRequested(bool sent);

protected:
    void onInit() override;
    void release() override;

private:
    // The dialog no longer counts as open: once, at the send, the cancel or the dispose.
    void leaveOpenCount();
    // Shown and not yet sent, cancelled or disposed: the open count holds it.
    bool open() const { return counted_; }

    void refreshModel();
    void replaceEditedFile(const PickedFile &original, const QByteArray &bytes);
    void measureSizes();
    // Takes the first frame of every video not yet tried, off the UI thread.
    void takePreviews();

    SendFileDialogEnvironment environment_;
    QList<PickedFile> files_;
    QList<std::optional<qint64>> sizes_;
    // The videos' stills, as files of a folder of the dialog's own.
    std::unique_ptr<QTemporaryDir> previewDir_;
    QList<std::pair<PickedFile, SendFileListModel::Preview>> previews_;
    QList<PickedFile> previewsTried_;
    int previewCount_ = 0;
    SendFileListModel model_;
    bool sending_ = false;
    bool compress_ = true;
    bool emojiPickerOpen_ = false;
    bool counted_ = false;
};

} // namespace zv
