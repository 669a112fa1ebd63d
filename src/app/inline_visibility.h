#pragma once

#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace zv {

// Tells whether at least half of the item is on screen, and whether any of it is: inside the
// window and inside the scrolling list around it. It looks again after the frame of every
// scroll, move or resize, at most once per frame.
class InlineVisibility : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool halfShown READ halfShown NOTIFY halfShownChanged)
    Q_PROPERTY(bool overlapping READ overlapping NOTIFY overlappingChanged)

public:
    explicit InlineVisibility(QQuickItem *parent = nullptr);

    bool halfShown() const { return halfShown_; }
    bool overlapping() const { return overlapping_; }

signals:
    void halfShownChanged();
    void overlappingChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData &value) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void updatePolish() override;

private:
    void watchAncestors();
    void scheduleCheck();
    void setShown(bool half, bool overlapping);

    QList<QMetaObject::Connection> watches_;
    QPointer<QQuickItem> list_;
    bool halfShown_ = false;
    bool overlapping_ = false;
    bool checkPending_ = false;
};

} // namespace zv
