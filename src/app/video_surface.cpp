#include "app/video_surface.h"

#include <QPainter>
#include <QQuickWindow>

namespace zv {

VideoSurface::VideoSurface(QQuickItem *parent)
    : QQuickPaintedItem(parent) {}

void VideoSurface::setPlayer(MediaPlayer *player) {
    if (player_ == player) {
        return;
    }
    disconnect(frames_);
    player_ = player;
    if (player_) {
        frames_ = connect(player_, &MediaPlayer::frameReady, this, [this] { update(); });
    }
    update();
    emit playerChanged();
}

void VideoSurface::setCover(bool cover) {
    if (cover_ != cover) {
        cover_ = cover;
        update();
        emit coverChanged();
    }
}

void VideoSurface::paint(QPainter *painter) {
    if (!player_ || player_->videoSize().isEmpty() || width() <= 0 || height() <= 0) {
        return;
    }
    const QSizeF box = size();
    QSizeF shown = QSizeF(player_->videoSize())
                       .scaled(box, cover_ ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio);
    const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1;
    const QImage frame = player_->frame((shown * ratio).toSize());
    if (frame.isNull()) {
        return;
    }
    const QRectF target((box.width() - shown.width()) / 2, (box.height() - shown.height()) / 2,
                        shown.width(), shown.height());
    painter->setClipRect(boundingRect());
    painter->drawImage(target, frame);
}

} // namespace zv
