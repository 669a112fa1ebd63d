#include "pages/chat_details/group_photo.h"

#include "api/exception.h"
#include "api/matrix_api.h"
#include "api/matrix_names.h"
#include "api/on_thread_pool.h"
#include "room/room.h"
#include "room/room_host.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QJsonObject>
#include <QRegularExpression>

namespace zv {

namespace {

bool hasSeeThroughPixel(const QImage &image) {
    if (!image.hasAlphaChannel()) {
        return false;
    }
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x) {
            if (qAlpha(line[x]) < 255) {
                return true;
            }
        }
    }
    return false;
}

QString withoutLastExtension(const QString &name) {
    static const QRegularExpression extension(QStringLiteral("\\.[^./\\\\]*$"));
    QString stem = name;
    stem.remove(extension);
    return stem;
}

} // namespace

QString pickedFileName(const QString &path) {
    return QFileInfo(path).fileName();
}

std::optional<AvatarImage> prepareAvatarImage(const QByteArray &bytes, const QString &name) {
    QBuffer input;
    input.setData(bytes);
    QImageReader reader(&input);
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull()) {
        return std::nullopt;
    }
    const bool png = hasSeeThroughPixel(image);
    if (image.width() > avatarImageMaxSide || image.height() > avatarImageMaxSide) {
        image = image.width() >= image.height()
                    ? image.scaledToWidth(avatarImageMaxSide, Qt::SmoothTransformation)
                    : image.scaledToHeight(avatarImageMaxSide, Qt::SmoothTransformation);
    }
    if (!png) {
        image = image.convertToFormat(QImage::Format_RGB32);
    }
    AvatarImage result;
    QBuffer output(&result.bytes);
    output.open(QIODevice::WriteOnly);
    QImageWriter writer(&output, png ? "png" : "jpeg");
    if (png) {
        writer.setCompression(6);
    } else {
        writer.setQuality(85);
    }
    if (!writer.write(image)) {
        return std::nullopt;
    }
    result.name =
        withoutLastExtension(name) + (png ? QStringLiteral(".png") : QStringLiteral(".jpg"));
    result.mimeType = png ? QStringLiteral("image/png") : QStringLiteral("image/jpeg");
    result.width = image.width();
    result.height = image.height();
    return result;
}

QCoro::Task<QString> setRoomAvatar(std::shared_ptr<Room> room, std::optional<AvatarImage> image) {
    RoomHost *host = room->host();
    if (!host) {
        throw Exception(QStringLiteral("The room has no account"));
    }
    QJsonObject content;
    if (image) {
        const QString uri =
            co_await host->uploadContentChecked(image->bytes, image->name, image->mimeType);
        content.insert(QStringLiteral("url"), uri);
    }
    const QString roomId = room->id();
    const QString type = eventType::roomAvatar;
    co_return co_await room->host()->api().setRoomStateWithKey(roomId, type, QString(), content);
}

QCoro::Task<QString> setRoomAvatarFromFile(std::shared_ptr<Room> room, QString path) {
    const auto prepare = [path]() -> std::optional<AvatarImage> {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            return std::nullopt;
        }
        return prepareAvatarImage(file.readAll(), pickedFileName(path));
    };
    std::optional<AvatarImage> image = co_await onThreadPool(prepare);
    if (!image) {
        throw Exception(QStringLiteral("The picked file is not a picture"));
    }
    co_return co_await setRoomAvatar(std::move(room), std::move(image));
}

QCoro::Task<QString> setRoomAvatarFromBytes(std::shared_ptr<Room> room, QByteArray bytes,
                                            QString name) {
    const auto prepare = [bytes, name]() { return prepareAvatarImage(bytes, name); };
    std::optional<AvatarImage> image = co_await onThreadPool(prepare);
    if (!image) {
        throw Exception(QStringLiteral("The photo is not a picture"));
    }
    co_return co_await setRoomAvatar(std::move(room), std::move(image));
}

} // namespace zv
