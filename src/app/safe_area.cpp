#include "app/safe_area.h"

#include <QQmlEngine>

#include <algorithm>

namespace zv {

SafeArea::SafeArea(QObject *parent)
    : QObject(parent) {}

SafeArea *SafeArea::of(QQmlEngine &engine) {
    return engine.singletonInstance<SafeArea *>(qmlTypeId("ZaviVari", 1, 0, "SafeArea"));
}

SafeArea *SafeArea::create(QQmlEngine *, QJSEngine *) {
    return new SafeArea;
}

void SafeArea::setInsets(const QMarginsF &insets) {
    const QMarginsF clamped(std::max(insets.left(), 0.0), std::max(insets.top(), 0.0),
                            std::max(insets.right(), 0.0), std::max(insets.bottom(), 0.0));
    if (clamped != insets_) {
        insets_ = clamped;
        emit insetsChanged();
    }
}

} // namespace zv
