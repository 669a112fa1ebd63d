#pragma once

#include <QQuickItem>
#include <QRectF>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QQuickWindow;

namespace zv {

// The place of a message's picture in a view, under the message's event id: the full-window
// viewer flies the picture out of it when it opens on the event, and back into it when it
// closes on that event. While the viewer of its window shows the event the place is held, and
// the tile hides its own picture (the viewer draws it then).
class HeroTag : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString tag READ tag WRITE setTag NOTIFY tagChanged)
    Q_PROPERTY(bool held READ held NOTIFY heldChanged)

public:
    explicit HeroTag(QQuickItem *parent = nullptr);
    ~HeroTag() override;

    QString tag() const { return tag_; }
    void setTag(const QString &tag);
    bool held() const { return held_; }

    // The rectangle, in `window`, of a place of `tag` that is on screen there: shown, with a
    // size, and not wholly cut away by the window's edges or a clipping view around it (a list
    // scrolled past it). Empty when there is none.
    static QRectF shownRect(const QQuickWindow *window, const QString &tag);
    // The event the viewer of `window` shows (empty: none): its places there are held.
    static void hold(const QQuickWindow *window, const QString &tag);

protected:
    void itemChange(ItemChange change, const ItemChangeData &value) override;

signals:
    void tagChanged();
    void heldChanged();

private:
    void updateHeld();
    QRectF onScreenRect() const;

    QString tag_;
    bool held_ = false;
};

} // namespace zv
