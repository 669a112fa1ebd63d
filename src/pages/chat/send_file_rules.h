#pragma once

#include "api/format_file_size.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace zv {

// A file the user picked, pasted or dropped: a path on disk, or bytes in memory (image data
// from the clipboard) with a name and, when known, a MIME type.
struct PickedFile {
    QString path;
    QString name;
    QString mimeType;
    std::optional<QByteArray> bytes;

    static PickedFile fromPath(const QString &path);
    static PickedFile fromBytes(QByteArray bytes, QString name, QString mimeType);
    bool operator==(const PickedFile &) const = default;
};

// The name at the end of a file path, after its last slash or backslash: a Windows path and a Unix
// path give the same name.
QString fileNameOfPath(const QString &path);

// The part before "/" of the file's MIME type, or of the type its name implies: "image",
// "video", ...; empty when unknown.
QString pickedFileKind(const PickedFile &file);
// Images and videos go in the dialog's grid and in albums.
bool isMediaFile(const PickedFile &file);

// "<n> Files" when any file is not media, else "<n> Media".
QString sendFileDialogTitle(int count, bool anyNonMedia);

// The name of an edited picture: the last path segment up to its last "." (the whole segment
// when its only dot is the first character, or it has none), then ".png".
QString editedImageName(const QString &name);

// "<name>: File too large. Limit: <limit>".
QString fileTooLargeLine(const QString &name, qint64 limit);

// The album marker ("id", "index", "count") of each file: media files in order, in groups of
// at most ten; a group of one, and files that are not media, get none. Ids come from newId.
QList<std::optional<QJsonObject>> groupAlbums(const QList<bool> &media,
                                              const std::function<QString()> &newId = {});

// The extra content of each file of one send: its album marker under "com.zavivari.album",
// and the caption as "body" on files outside an album and on the first of each album.
QList<QJsonObject> fileExtraContents(const QList<std::optional<QJsonObject>> &albums,
                                     const QString &caption);

// The compression menu: "Send compressed" only when an image is among the media; without one
// "Send without compression" shows checked whatever the choice.
struct CompressMenuState {
    bool compressedEnabled = false;
    bool compressedChecked = false;
    bool operator==(const CompressMenuState &) const = default;
};
CompressMenuState compressMenuState(bool anyImage, bool compress);

// Where the files the clipboard holds come from.
struct ClipboardPasteResult {
    QList<PickedFile> files;
    // The one file was made from image data, not copied from disk.
    bool isImageData = false;
    std::optional<QString> text;
};

// The file of clipboard image bytes: "image.png", "image.jpg", "image.gif" or "image.webp"
// by their leading bytes; other image data is turned into PNG first (convert gives none for
// bytes that are no image). None when nothing usable is left.
std::optional<PickedFile>
imageFileFromClipboardBytes(const QByteArray &bytes,
                            const std::function<std::optional<QByteArray>(QByteArray)> &convert);

// The local regular files among the URLs (links followed); directories, missing files and
// other schemes are left out.
QList<PickedFile> localFilesOf(const QList<QString> &paths);

} // namespace zv
