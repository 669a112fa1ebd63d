#include "app/back_gesture.h"

#include <QGuiApplication>
#include <QPointingDevice>
#include <QQuickWindow>
#include <QStyleHints>
#include <QTouchEvent>

#include <algorithm>

namespace zv {

BackGestureScope::BackGestureScope(QObject *parent)
    : QObject(parent) {
    slideBack_.setDuration(slideBackMs);
    slideBack_.setEasingCurve(QEasingCurve::OutCubic);
    slideBack_.setEndValue(0.0);
    connect(&slideBack_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { setProgress(value.toDouble()); });
}

void BackGestureScope::setEnabled(bool enabled) {
    if (enabled != enabled_) {
        enabled_ = enabled;
        emit enabledChanged();
    }
}

void BackGestureScope::setProgress(double progress) {
    progress = std::clamp(progress, 0.0, 1.0);
    if (progress != progress_) {
        progress_ = progress;
        emit progressChanged();
    }
}

void BackGestureScope::start() {
    slideBack_.stop();
    if (!dragging_) {
        dragging_ = true;
        emit draggingChanged();
    }
}

void BackGestureScope::update(double fraction) {
    if (dragging_) {
        setProgress(progress_ + fraction);
    }
}

void BackGestureScope::end(double velocity) {
    if (!dragging_) {
        return;
    }
    dragging_ = false;
    emit draggingChanged();
    const bool pop = std::abs(velocity) >= flingVelocity ? velocity > 0 : progress_ > 0.5;
    if (pop) {
        setProgress(0);
        emit popRequested();
        return;
    }
    slideBack_.setStartValue(progress_);
    slideBack_.start();
}

BackSwipeDetector::BackSwipeDetector(QQuickItem *parent)
    : QQuickItem(parent) {}

BackSwipeDetector::~BackSwipeDetector() {
    // A drag under way ends, after this frame, so the page never stays half dragged.
    if (watchedWindow_) {
        watchedWindow_->removeEventFilter(this);
    }
    if (won_ && scope_) {
        QMetaObject::invokeMethod(
            scope_.data(),
            [scope = scope_] {
                if (scope)
                    scope->end(0);
            },
            Qt::QueuedConnection);
    }
}

void BackSwipeDetector::setScope(BackGestureScope *scope) {
    if (scope != scope_) {
        scope_ = scope;
        emit configChanged();
    }
}

double BackSwipeDetector::edgeStrip() const {
    return std::max(minimumEdgeStrip, leadingSafeArea_);
}

bool BackSwipeDetector::takesTouchAt(QPointF scenePosition) const {
    if (!scope_ || !scope_->enabled() || !window() || !isVisible() || !isEnabled() ||
        !contains(mapFromScene(scenePosition))) {
        return false;
    }
    const double fromLeadingEdge =
        rightToLeft_ ? window()->width() - scenePosition.x() : scenePosition.x();
    if (fromLeadingEdge < edgeStrip()) {
        return false;
    }
    return !(standAside_ && isOverHorizontalScroller(scenePosition));
}

namespace {

bool isHorizontalScroller(const QQuickItem &item) {
    if (item.property("backSwipeStandAside").toBool()) {
        return true;
    }
    if (item.inherits("QQuickListView") || item.inherits("QQuickSlider") ||
        item.inherits("QQuickRangeSlider") || item.inherits("QQuickScrollBar")) {
        return item.property("orientation").toInt() == Qt::Horizontal;
    }
    if (item.inherits("QQuickFlickable")) {
        // Flickable.HorizontalFlick and HorizontalAndVerticalFlick move sideways; the automatic
        // direction does when the content is wider than the view.
        const int direction = item.property("flickableDirection").toInt();
        if (direction == 1 || direction == 3) {
            return true;
        }
        return direction != 2 && item.property("contentWidth").toDouble() > item.width();
    }
    return false;
}

} // namespace

// The topmost visible child of the item under the point. The detector's own body is passed
// over, so that the content it stands on, whether its children or siblings below it, is hit.
QQuickItem *BackSwipeDetector::hitChild(QQuickItem *item, QPointF scenePosition) const {
    QList<QQuickItem *> children = item->childItems();
    std::stable_sort(children.begin(), children.end(),
                     [](const QQuickItem *a, const QQuickItem *b) { return a->z() < b->z(); });
    for (auto it = children.crbegin(); it != children.crend(); ++it) {
        QQuickItem *child = *it;
        if (!child->isVisible() || !child->contains(child->mapFromScene(scenePosition))) {
            continue;
        }
        if (child != this) {
            return child;
        }
        if (QQuickItem *inner = hitChild(child, scenePosition)) {
            return inner;
        }
    }
    return nullptr;
}

// The items a touch at the point reaches, outermost first: the window's content, then the
// topmost child under the point each time.
QList<QQuickItem *> BackSwipeDetector::hitPath(QPointF scenePosition) const {
    QList<QQuickItem *> path;
    for (QQuickItem *item = window() ? window()->contentItem() : nullptr; item;
         item = hitChild(item, scenePosition)) {
        path.append(item);
    }
    return path;
}

bool BackSwipeDetector::isOverHorizontalScroller(QPointF scenePosition) const {
    const QList<QQuickItem *> path = hitPath(scenePosition);
    return std::any_of(path.crbegin(), path.crend(),
                       [](const QQuickItem *item) { return isHorizontalScroller(*item); });
}

void BackSwipeDetector::itemChange(ItemChange change, const ItemChangeData &value) {
    QQuickItem::itemChange(change, value);
    if (change != ItemSceneChange) {
        return;
    }
    if (watchedWindow_) {
        watchedWindow_->removeEventFilter(this);
    }
    watchedWindow_ = value.window;
    if (watchedWindow_) {
        watchedWindow_->installEventFilter(this);
    }
}

// The window's touches are seen before any item gets them, so the content keeps every touch
// until the drag wins, and a content that gives a touch up does not take it from the drag.
bool BackSwipeDetector::eventFilter(QObject *watched, QEvent *event) {
    if (watched == watchedWindow_ &&
        (event->type() == QEvent::TouchBegin || event->type() == QEvent::TouchUpdate ||
         event->type() == QEvent::TouchEnd || event->type() == QEvent::TouchCancel)) {
        return handleTouch(static_cast<QTouchEvent *>(event));
    }
    return QQuickItem::eventFilter(watched, event);
}

bool BackSwipeDetector::handleTouch(QTouchEvent *event) {
    if (!event->device() || event->device()->type() != QInputDevice::DeviceType::TouchScreen) {
        return false;
    }
    if (event->type() == QEvent::TouchCancel) {
        const bool won = won_;
        pointId_.reset();
        won_ = false;
        if (won && scope_) {
            scope_->end(0);
        }
        return won;
    }
    for (const QEventPoint &point : event->points()) {
        if (!pointId_) {
            if (point.state() == QEventPoint::Pressed && takesTouchAt(point.scenePosition())) {
                pointId_ = point.id();
                startScene_ = lastScene_ = point.scenePosition();
                lastTime_ = event->timestamp();
                lastDx_ = 0;
                lastDt_ = 0;
                won_ = false;
            }
            continue;
        }
        if (point.id() != *pointId_) {
            continue;
        }
        const double width = std::max(1.0, this->width());
        if (point.state() == QEventPoint::Released) {
            const bool won = won_;
            const double velocity =
                lastDt_ > 0 ? lastDx_ * sign() * 1000.0 / double(lastDt_) / width : 0.0;
            pointId_.reset();
            won_ = false;
            if (won && scope_) {
                scope_->end(velocity);
            }
            return won;
        }
        if (point.state() != QEventPoint::Updated) {
            continue;
        }
        const QPointF at = point.scenePosition();
        lastDx_ = at.x() - lastScene_.x();
        lastDt_ = event->timestamp() > lastTime_ ? event->timestamp() - lastTime_ : 0;
        lastScene_ = at;
        lastTime_ = event->timestamp();
        if (!won_) {
            const double slop = touchSlop_ > 0 ? touchSlop_ : defaultTouchSlop;
            if ((at.x() - startScene_.x()) * sign() <= slop) {
                continue;
            }
            // The drag wins: the content gives the touch up.
            won_ = true;
            event->setExclusiveGrabber(point, nullptr);
            if (scope_ && scope_->enabled()) {
                scope_->start();
            }
            return true;
        }
        if (scope_ && scope_->dragging()) {
            scope_->update(lastDx_ * sign() / width);
        }
        return true;
    }
    return won_;
}

} // namespace zv
