#pragma once

#include <QPointF>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QVariantAnimation>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace zv {

// A page's back gesture: how far the page has been dragged toward the trailing side (0 in
// place, 1 gone), and at the end whether it goes or slides back. A fling of at least one page
// width a second decides by its direction; otherwise the page goes once it is more than half
// way out. Sliding back takes slideBackMs whatever the distance left.
class BackGestureScope : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // May a back gesture start now (the page can be left).
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY enabledChanged)
    Q_PROPERTY(double progress READ progress NOTIFY progressChanged)
    Q_PROPERTY(bool dragging READ dragging NOTIFY draggingChanged)

public:
    static constexpr int slideBackMs = 350;
    static constexpr double flingVelocity = 1.0;

    explicit BackGestureScope(QObject *parent = nullptr);

    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled);
    double progress() const { return progress_; }
    bool dragging() const { return dragging_; }
    // The running slide back, if any.
    const QVariantAnimation &slideBack() const { return slideBack_; }

    void start();
    // A movement of the given share of the page's width toward the trailing side.
    void update(double fraction);
    // The end, with the velocity in page widths per second toward the trailing side.
    void end(double velocity);

signals:
    void enabledChanged();
    void progressChanged();
    void draggingChanged();
    // The gesture took the page away: the route goes back.
    void popRequested();

private:
    void setProgress(double progress);

    bool enabled_ = true;
    bool dragging_ = false;
    double progress_ = 0;
    QVariantAnimation slideBack_;
};

// Turns a touch drag toward the trailing side, started anywhere but a strip along the leading
// edge, into its scope's back gesture. Only touch screens: mouse, stylus and trackpad pointers
// are never taken. Every touch reaches the content as well until the drag wins, which it does
// once it has moved further than the touch slop toward the trailing side.
class BackSwipeDetector : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(zv::BackGestureScope *scope READ scope WRITE setScope NOTIFY configChanged)
    // Leave alone a touch that goes down over a horizontally scrolling view or a slider.
    Q_PROPERTY(bool standAsideOverHorizontalScrollers MEMBER standAside_ NOTIFY configChanged)
    // The window's safe-area padding on the leading side; the strip is at least 20 wide.
    Q_PROPERTY(double leadingSafeArea MEMBER leadingSafeArea_ NOTIFY configChanged)
    // Right-to-left text: the strip lies along the right edge and a drag to the left goes back.
    Q_PROPERTY(bool rightToLeft MEMBER rightToLeft_ NOTIFY configChanged)

public:
    static constexpr double minimumEdgeStrip = 20;
    static constexpr double defaultTouchSlop = 18;

    explicit BackSwipeDetector(QQuickItem *parent = nullptr);
    ~BackSwipeDetector() override;

    BackGestureScope *scope() const { return scope_; }
    void setScope(BackGestureScope *scope);
    // The drag's slop; 0 uses defaultTouchSlop.
    void setTouchSlop(double slop) { touchSlop_ = slop; }

    // The width of the leading strip that is left to the content.
    double edgeStrip() const;
    // Would a touch going down at that point of the window start a tracked drag.
    bool takesTouchAt(QPointF scenePosition) const;

signals:
    void configChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData &value) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool handleTouch(QTouchEvent *event);
    double sign() const { return rightToLeft_ ? -1.0 : 1.0; }
    QQuickItem *hitChild(QQuickItem *item, QPointF scenePosition) const;
    QList<QQuickItem *> hitPath(QPointF scenePosition) const;
    bool isOverHorizontalScroller(QPointF scenePosition) const;
    void finishDrag(double velocity);

    QPointer<BackGestureScope> scope_;
    QPointer<QQuickWindow> watchedWindow_;
    bool standAside_ = false;
    double leadingSafeArea_ = 0;
    bool rightToLeft_ = false;
    double touchSlop_ = 0;
    // The touch being watched, from its press, and whether it won.
    std::optional<int> pointId_;
    QPointF startScene_;
    QPointF lastScene_;
    ulong lastTime_ = 0;
    // The movement of the last update, for the velocity at the release.
    double lastDx_ = 0;
    ulong lastDt_ = 0;
    bool won_ = false;
};

} // namespace zv
