#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace zv {

// Whether two or more fingers are down on an item: a view that pages on a swipe stops
// scrolling meanwhile, so that a pinch zooms instead of paging. It only watches the touches
// its item's window receives; it takes none of them.
class MultiPointerGuard : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem *target READ target WRITE setTarget NOTIFY targetChanged)
    Q_PROPERTY(bool blocking READ blocking NOTIFY blockingChanged)

public:
    explicit MultiPointerGuard(QObject *parent = nullptr);

    QQuickItem *target() const { return target_; }
    void setTarget(QQuickItem *target);
    bool blocking() const { return pointersDown_ >= 2; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    void targetChanged();
    void blockingChanged();

private:
    void watchWindow();
    void setPointersDown(int count);

    QPointer<QQuickItem> target_;
    QPointer<QQuickWindow> window_;
    QMetaObject::Connection windowChange_;
    int pointersDown_ = 0;
};

} // namespace zv
