#pragma once

#include "pages/chat/visible_events_index.h"
#include "room/event.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace zv {

// Where the local read marker stands among the loaded events (newest first).
struct ReadMarkerPosition {
    QString eventId;
    // Its time, when it was loaded once.
    std::optional<qint64> time;
};

// The event is newer than the marker: before it when the marker is loaded, else after its
// time; with neither known, only while the loaded events reach the room's newest.
bool isNewerThanMarker(const Event &event, const QList<Event> &loaded,
                       const ReadMarkerPosition &marker, bool reachesLiveEnd);

// Where reading moves the read marker.
struct ReadMarkerTarget {
    QString eventId;
    // The list shows its newest event at the live end: everything is read.
    bool reachedNewest = false;
    bool operator==(const ReadMarkerTarget &) const = default;
};

// What the read marker follows while the user reads.
struct ReadingView {
    // The loaded events and what the list shows of them.
    const QList<Event> *loaded = nullptr;
    const VisibleEventsIndex *shown = nullptr;
    // The item key of the newest visible row, none while nothing is visible.
    std::optional<QString> newestVisibleKey;
    bool reachesLiveEnd = false;
    ReadMarkerPosition marker;
    // The room's newest event the marker may go to once the newest row is on screen.
    std::function<std::optional<QString>()> newestEventToMark;
};

// Reading moves the marker to the newest visible sent event when that is newer than the
// marker; with the newest row visible at the live end, to the room's newest event.
std::optional<ReadMarkerTarget> readMarkerTarget(const ReadingView &view);

// When the page may set the read marker: the page is shown in the active app, reading is not
// held by a scroll or a search, no ringing call is the newest event, and the page does not
// offer to jump back to an event it could not load (what is on screen then is not where the
// user stopped reading).
struct ReadingConditions {
    bool appActive = true;
    bool pageActive = true;
    bool held = false;
    bool callRingingAtNewest = false;
    bool unloadableEventSet = false;
};
bool mayMoveReadMarker(const ReadingConditions &conditions);

// Which read marker goes to the server: one at a time, never the same twice in a row, an
// explicit one only when it differs from the room's, an automatic one only while the room has
// something unread.
class ReadMarkerSender {
public:
    struct Room {
        QString fullyReadEventId;
        bool unread = false;
    };
    // True when `eventId` is to be sent now; it is then in flight.
    bool take(const QString &eventId, bool automatic, const Room &room);
    // The request ended; a failed one may be sent again.
    void finished(const QString &eventId, bool ok);
    bool inFlight() const { return inFlight_; }

private:
    std::optional<QString> lastSent_;
    bool inFlight_ = false;
};

} // namespace zv
