#pragma once

#include "room/room.h"

#include <QJsonObject>
#include <QMap>
#include <QString>

#include <optional>

namespace zv {

// The composer's stand-in for a room: it runs the text path of Room::sendTextMessage on
// text whose mentions are unique placeholders, and keeps the content instead of sending.
class MentionCaptureRoom {
public:
    struct Mention {
        QString displayText;
        QString userId;
    };

    MentionCaptureRoom(Room &room, QMap<QString, Mention> mentions)
        : room_(room)
        , mentions_(std::move(mentions)) {}

    // A placeholder gives its user id; anything else goes to the wrapped room.
    std::optional<QString> resolveMention(const QString &mention) const;
    // Gives none, as nothing is sent; the content is kept in `content`.
    std::optional<QString> sendTextMessage(const QString &text,
                                           const SendTextMessageOptions &options = {});
    std::optional<QString> sendEvent(QJsonObject content, const SendEventOptions &options = {});

    std::optional<QJsonObject> content;

private:
    Room &room_;
    QMap<QString, Mention> mentions_;
};

} // namespace zv
