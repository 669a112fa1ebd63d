#pragma once

#include <QByteArray>
#include <QString>
#include <qcorotask.h>

#include <memory>
#include <optional>

namespace zv {

class Room;

// A photo ready to upload as a room or profile picture.
struct AvatarImage {
    QByteArray bytes;
    QString name;
    QString mimeType;
    int width = 0;
    int height = 0;
};

// The side a photo is scaled down to when either side is longer.
inline constexpr int avatarImageMaxSide = 1024;

// The picked file's own name as the platform names files ("photo.jpg" of
// "/home/a/photo.jpg"), never its folders.
QString pickedFileName(const QString &path);

// Decodes the picture, keeps PNG only when a pixel is see-through (JPEG at quality 85
// otherwise), scales it so that its longer side is at most 1024 pixels and names it after the
// original with the new extension. None when the bytes are not a picture.
std::optional<AvatarImage> prepareAvatarImage(const QByteArray &bytes, const QString &name);

// Uploads the photo and points the room's "m.room.avatar" at it; without a photo the avatar is
// removed (an empty content). Gives the state event's id.
QCoro::Task<QString> setRoomAvatar(std::shared_ptr<Room> room, std::optional<AvatarImage> image);

// The picked file read, prepared on the thread pool and set as the room's photo.
QCoro::Task<QString> setRoomAvatarFromFile(std::shared_ptr<Room> room, QString path);
// The same for a photo made in the app (the text photo), named as given.
QCoro::Task<QString> setRoomAvatarFromBytes(std::shared_ptr<Room> room, QByteArray bytes,
                                            QString name);

} // namespace zv
