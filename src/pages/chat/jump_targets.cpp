/*
 * Finds the event on which a jump or the unread divider lands when the wanted one may not be
 * shown. The loaded events run from newest to oldest, so a smaller index means newer, and the
 * direction of each search decides which neighbour is found.
 */
#include "pages/chat/jump_targets.h"

namespace zv {

namespace {

// An event without a valid time counts as 1970 and so lies before any later day start.
qint64 originMs(const Event &event) {
    return event.originServerTs.isValid() ? event.originServerTs.toMSecsSinceEpoch() : 0;
}

} // namespace

QString unreadDividerEventId(const QList<Event> &loaded, const VisibleEventsIndex &shown,
                             const QString &markerId) {
    qsizetype marker = -1;
    for (qsizetype i = 0; i < loaded.size(); ++i) {
        if (loaded[i].eventId == markerId) {
            marker = i;
            break;
        }
    }
    // With the marker at 5 this looks at 4, 3 and so on down to 0, so the first hit is the oldest
    // shown event after the marker.
    for (qsizetype i = marker - 1; marker >= 0 && i >= 0; --i) {
        if (shown.groupIndex.contains(loaded[i].eventId)) {
            return loaded[i].eventId;
        }
    }
    return markerId;
}

QString nearestShownEventId(const QList<Event> &loaded, const QString &eventId,
                            const std::function<bool(const QString &)> &isShown) {
    qsizetype at = -1;
    for (qsizetype i = 0; i < loaded.size(); ++i) {
        if (loaded[i].eventId == eventId || loaded[i].transactionId() == eventId) {
            at = i;
            break;
        }
    }
    // Starts at the event itself, so one that is shown is its own target.
    for (qsizetype i = at; at >= 0 && i < loaded.size(); ++i) {
        if (isShown(loaded[i].eventId)) {
            return loaded[i].eventId;
        }
    }
    return {};
}

QString dayJumpEventId(const VisibleEventsIndex &shown, qint64 dayStartMs,
                       const QString &foundEventId) {
    for (auto event = shown.events.crbegin(); event != shown.events.crend(); ++event) {
        if (originMs(*event) >= dayStartMs) {
            return event->eventId;
        }
    }
    return foundEventId;
}

} // namespace zv
