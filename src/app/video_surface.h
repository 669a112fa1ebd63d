#pragma once

#include "message_view/media_player.h"

#include <QPointer>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace zv {

// Draws the picture of a player: fitted into the item, or cropped to fill it.
class VideoSurface : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(zv::MediaPlayer *player READ player WRITE setPlayer NOTIFY playerChanged)
    Q_PROPERTY(bool cover READ cover WRITE setCover NOTIFY coverChanged)

public:
    explicit VideoSurface(QQuickItem *parent = nullptr);

    MediaPlayer *player() const { return player_; }
    void setPlayer(MediaPlayer *player);
    bool cover() const { return cover_; }
    void setCover(bool cover);

    void paint(QPainter *painter) override;

signals:
    void playerChanged();
    void coverChanged();

private:
    QPointer<MediaPlayer> player_;
    QMetaObject::Connection frames_;
    bool cover_ = false;
};

} // namespace zv
