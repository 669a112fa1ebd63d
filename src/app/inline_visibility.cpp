#include "app/inline_visibility.h"

#include "message_view/inline_video_state.h"

#include <QQuickWindow>

namespace zv {

InlineVisibility::InlineVisibility(QQuickItem *parent)
    : QQuickItem(parent) {}

void InlineVisibility::itemChange(ItemChange change, const ItemChangeData &value) {
    QQuickItem::itemChange(change, value);
    if (change == ItemSceneChange || change == ItemParentHasChanged) {
        watchAncestors();
    }
    if (change == ItemVisibleHasChanged || change == ItemSceneChange ||
        change == ItemParentHasChanged) {
        scheduleCheck();
    }
}

void InlineVisibility::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    scheduleCheck();
}

void InlineVisibility::watchAncestors() {
    for (const QMetaObject::Connection &watch : std::as_const(watches_)) {
        disconnect(watch);
    }
    watches_.clear();
    list_ = nullptr;
    for (QQuickItem *item = parentItem(); item; item = item->parentItem()) {
        // A move of any item above moves this one; a list scrolls by its content's place.
        watches_.append(
            connect(item, &QQuickItem::xChanged, this, &InlineVisibility::scheduleCheck));
        watches_.append(
            connect(item, &QQuickItem::yChanged, this, &InlineVisibility::scheduleCheck));
        watches_.append(
            connect(item, &QQuickItem::visibleChanged, this, &InlineVisibility::scheduleCheck));
        if (!list_ && item->inherits("QQuickFlickable")) {
            list_ = item;
            watches_.append(
                connect(item, &QQuickItem::heightChanged, this, &InlineVisibility::scheduleCheck));
        }
    }
    if (QQuickWindow *shown = window()) {
        watches_.append(
            connect(shown, &QWindow::heightChanged, this, &InlineVisibility::scheduleCheck));
        watches_.append(
            connect(shown, &QWindow::widthChanged, this, &InlineVisibility::scheduleCheck));
        watches_.append(
            connect(shown, &QWindow::visibilityChanged, this, &InlineVisibility::scheduleCheck));
    }
}

void InlineVisibility::scheduleCheck() {
    if (checkPending_) {
        return;
    }
    // A hidden or minimised window draws no frame to look in: nothing of it is on screen.
    const QQuickWindow *shown = window();
    if (!shown || !isVisible() || !shown->isVisible() ||
        shown->visibility() == QWindow::Minimized) {
        setShown(false, false);
        return;
    }
    checkPending_ = true;
    polish();
}

void InlineVisibility::updatePolish() {
    checkPending_ = false;
    QQuickWindow *shown = window();
    if (!shown || !shown->isVisible() || !isVisible() || width() <= 0 || height() <= 0) {
        setShown(false, false);
        return;
    }
    QRectF area(0, 0, shown->width(), shown->height());
    if (list_) {
        area =
            area.intersected(list_->mapRectToScene(QRectF(0, 0, list_->width(), list_->height())));
    }
    const QRectF box = mapRectToScene(QRectF(0, 0, width(), height()));
    const QRectF inside = box.intersected(area);
    setShown(inlineVideoHalfVisible(box, area), inside.width() > 0 && inside.height() > 0);
}

void InlineVisibility::setShown(bool half, bool overlapping) {
    if (halfShown_ != half) {
        halfShown_ = half;
        emit halfShownChanged();
    }
    if (overlapping_ != overlapping) {
        overlapping_ = overlapping;
        emit overlappingChanged();
    }
}

} // namespace zv
