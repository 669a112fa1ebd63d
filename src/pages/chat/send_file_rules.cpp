#include "pages/chat/send_file_rules.h"

#include "room/matrix_file.h"

#include <QFileInfo>
#include <QUuid>

#include <algorithm>
#include <cmath>

namespace zv {

PickedFile PickedFile::fromPath(const QString &path) {
    PickedFile file;
    file.path = path;
    file.name = QFileInfo(path).fileName();
    return file;
}

PickedFile PickedFile::fromBytes(QByteArray bytes, QString name, QString mimeType) {
    PickedFile file;
    file.name = std::move(name);
    file.mimeType = std::move(mimeType);
    file.bytes = std::move(bytes);
    return file;
}

QString fileNameOfPath(const QString &path) {
    const qsizetype cut =
        std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(cut + 1);
}

QString pickedFileKind(const PickedFile &file) {
    const QString type = file.mimeType.isEmpty()
                             ? lookupMimeType(fileNameOfPath(file.name)).value_or(QString())
                             : file.mimeType;
    return majorMimeType(type);
}

bool isMediaFile(const PickedFile &file) {
    const QString kind = pickedFileKind(file);
    return kind == QLatin1String("image") || kind == QLatin1String("video");
}

QString sendFileDialogTitle(int count, bool anyNonMedia) {
    return (anyNonMedia ? qtTrId("sendFileTitleFiles") : qtTrId("sendFileTitleMedia")).arg(count);
}

QString editedImageName(const QString &name) {
    const QString segment = name.section(QLatin1Char('/'), -1);
    const qsizetype dot = segment.lastIndexOf(QLatin1Char('.'));
    return (dot > 0 ? segment.left(dot) : segment) + QStringLiteral(".png");
}

QString fileTooLargeLine(const QString &name, qint64 limit) {
    return qtTrId("sendFileTooLarge").arg(name, formatByteCount(limit));
}

QList<std::optional<QJsonObject>> groupAlbums(const QList<bool> &media,
                                              const std::function<QString()> &newId) {
    constexpr int albumLimit = 10;
    QList<std::optional<QJsonObject>> albums(media.size());
    QList<int> positions;
    for (int i = 0; i < media.size(); ++i) {
        if (media[i]) {
            positions.append(i);
        }
    }
    for (qsizetype start = 0; start < positions.size(); start += albumLimit) {
        const qsizetype count = std::min<qsizetype>(albumLimit, positions.size() - start);
        if (count < 2) {
            continue;
        }
        const QString id = newId ? newId() : QUuid::createUuid().toString(QUuid::WithoutBraces);
        for (qsizetype k = 0; k < count; ++k) {
            albums[positions[start + k]] = QJsonObject{{QStringLiteral("id"), id},
                                                       {QStringLiteral("index"), int(k)},
                                                       {QStringLiteral("count"), int(count)}};
        }
    }
    return albums;
}

QList<QJsonObject> fileExtraContents(const QList<std::optional<QJsonObject>> &albums,
                                     const QString &caption) {
    QList<QJsonObject> contents;
    for (const std::optional<QJsonObject> &album : albums) {
        QJsonObject extra;
        if (album) {
            extra.insert(QStringLiteral("com.zavivari.album"), *album);
        }
        if (!caption.isEmpty() && (!album || album->value(QStringLiteral("index")).toInt() == 0)) {
            extra.insert(QStringLiteral("body"), caption);
        }
        contents.append(extra);
    }
    return contents;
}

CompressMenuState compressMenuState(bool anyImage, bool compress) {
    return anyImage ? CompressMenuState{true, compress} : CompressMenuState{false, false};
}

std::optional<PickedFile>
imageFileFromClipboardBytes(const QByteArray &bytes,
                            const std::function<std::optional<QByteArray>(QByteArray)> &convert) {
    QString type;
    if (bytes.startsWith("\x89PNG")) {
        type = QStringLiteral("png");
    } else if (bytes.startsWith("\xff\xd8\xff")) {
        type = QStringLiteral("jpeg");
    } else if (bytes.startsWith("GIF8")) {
        type = QStringLiteral("gif");
    } else if (bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WEBP") {
        type = QStringLiteral("webp");
    }
    QByteArray data = bytes;
    if (type.isEmpty()) {
        std::optional<QByteArray> png = convert ? convert(bytes) : std::nullopt;
        if (!png) {
            return std::nullopt;
        }
        data = std::move(*png);
        type = QStringLiteral("png");
    }
    const QString extension = type == QLatin1String("jpeg") ? QStringLiteral("jpg") : type;
    return PickedFile::fromBytes(std::move(data), QStringLiteral("image.") + extension,
                                 QStringLiteral("image/") + type);
}

QList<PickedFile> localFilesOf(const QList<QString> &paths) {
    QList<PickedFile> files;
    for (const QString &path : paths) {
        if (path.isEmpty()) {
            continue;
        }
        const QFileInfo info(path);
        // QFileInfo follows links for isFile.
        if (info.exists() && info.isFile()) {
            files.append(PickedFile::fromPath(info.absoluteFilePath()));
        }
    }
    return files;
}

} // namespace zv
