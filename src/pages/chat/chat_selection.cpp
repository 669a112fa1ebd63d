#include "pages/chat/chat_selection.h"

#include <QHash>

#include <algorithm>

namespace zv {

ChatSelection::ChatSelection(TimeOf timeOf, QObject *parent)
    : QObject(parent)
    , timeOf_(std::move(timeOf)) {}

void ChatSelection::toggle(const QString &eventId) {
    mode_ = false;
    if (ids_.contains(eventId)) {
        ids_.removeAll(eventId);
    } else if (timeOf_(eventId)) {
        ids_.append(eventId);
    }
    QHash<QString, qint64> times;
    for (const QString &id : std::as_const(ids_)) {
        times.insert(id, timeOf_(id).value_or(0));
    }
    std::stable_sort(ids_.begin(), ids_.end(),
                     [&](const QString &a, const QString &b) { return times[a] < times[b]; });
    emit changed();
}

void ChatSelection::enterMode() {
    mode_ = true;
    emit changed();
}

void ChatSelection::clear() {
    mode_ = false;
    ids_.clear();
    emit changed();
}

void ChatSelection::deselectAll() {
    ids_.clear();
    emit changed();
}

} // namespace zv
