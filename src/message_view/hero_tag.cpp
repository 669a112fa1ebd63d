/*
 * Keeps one process-wide list of picture places and, for each window, the tag its viewer shows. A
 * place counts as held when its own tag equals the one recorded for its window; this is recomputed
 * when the tag, the window or the record changes. shownRect searches the same list for a place
 * that can be seen.
 */
#include "message_view/hero_tag.h"

#include <QHash>
#include <QList>
#include <QQuickWindow>

namespace zv {
namespace {

// Every place that exists and what each window's viewer shows; all on the UI thread.
QList<HeroTag *> &places() {
    static QList<HeroTag *> list;
    return list;
}

QHash<const QQuickWindow *, QString> &holds() {
    static QHash<const QQuickWindow *, QString> shown;
    return shown;
}

} // namespace

HeroTag::HeroTag(QQuickItem *parent)
    : QQuickItem(parent) {
    places().append(this);
}

HeroTag::~HeroTag() {
    places().removeOne(this);
}

void HeroTag::setTag(const QString &tag) {
    if (tag_ == tag) {
        return;
    }
    tag_ = tag;
    emit tagChanged();
    updateHeld();
}

// The record is looked up by window, so moving the item to another scene can change the answer.
void HeroTag::itemChange(ItemChange change, const ItemChangeData &value) {
    QQuickItem::itemChange(change, value);
    if (change == ItemSceneChange) {
        updateHeld();
    }
}

void HeroTag::updateHeld() {
    const QQuickWindow *shownIn = window();
    // A window without a record yields an empty string, so the test for an empty tag keeps
    // untagged places from matching it.
    const bool held = shownIn && !tag_.isEmpty() && holds().value(shownIn) == tag_;
    if (held_ != held) {
        held_ = held;
        emit heldChanged();
    }
}

// Returns the whole rectangle even when only part is visible. In a clipping list covering y 0 to
// 600, a tile at 580 with height 100 gives its full rectangle, while one at 700 gives an empty
// one.
QRectF HeroTag::onScreenRect() const {
    const QQuickWindow *shownIn = window();
    if (!shownIn || !isVisible() || width() <= 0 || height() <= 0) {
        return {};
    }
    const QRectF place = mapRectToScene(QRectF(0, 0, width(), height()));
    QRectF seen(0, 0, shownIn->width(), shownIn->height());
    for (const QQuickItem *around = parentItem(); around; around = around->parentItem()) {
        if (around->clip()) {
            seen &= around->mapRectToScene(QRectF(0, 0, around->width(), around->height()));
        }
    }
    return seen.intersects(place) ? place : QRectF();
}

QRectF HeroTag::shownRect(const QQuickWindow *window, const QString &tag) {
    if (!window || tag.isEmpty()) {
        return {};
    }
    // Several places may carry the same tag; the earliest created one that is on screen wins.
    for (const HeroTag *place : std::as_const(places())) {
        if (place->tag_ == tag && place->window() == window) {
            if (const QRectF rect = place->onScreenRect(); !rect.isEmpty()) {
                return rect;
            }
        }
    }
    return {};
}

void HeroTag::hold(const QQuickWindow *window, const QString &tag) {
    if (!window) {
        return;
    }
    if (tag.isEmpty()) {
        holds().remove(window);
    } else {
        holds().insert(window, tag);
    }
    // A copy: a place may go while it hears of the change.
    const QList<HeroTag *> all = places();
    for (HeroTag *place : all) {
        // The pointer is only compared here, so one whose place was destroyed by an earlier
        // handler is skipped without being dereferenced.
        if (places().contains(place)) {
            place->updateHeld();
        }
    }
}

} // namespace zv
