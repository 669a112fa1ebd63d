#pragma once

#include "pages/chat/visible_events_index.h"
#include "room/event.h"

#include <QList>
#include <QString>

#include <functional>

namespace zv {

// Where the page's jumps land, over the loaded events (newest first) and what the list shows
// of them.

// The unread divider sits above the first shown event after the read marker; the marker
// itself when nothing newer is shown or the marker is not loaded.
QString unreadDividerEventId(const QList<Event> &loaded, const VisibleEventsIndex &shown,
                             const QString &markerId);

// A jump to a loaded event (by id or transaction id) that the list does not show lands on
// the nearest older one it shows; "" when there is none or the event is not loaded.
QString nearestShownEventId(const QList<Event> &loaded, const QString &eventId,
                            const std::function<bool(const QString &)> &isShown);

// A jump to a day lands on the oldest shown event of that day or later, else on the event
// the server found for it.
QString dayJumpEventId(const VisibleEventsIndex &shown, qint64 dayStartMs,
                       const QString &foundEventId);

} // namespace zv
