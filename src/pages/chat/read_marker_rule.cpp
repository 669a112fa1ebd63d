#include "pages/chat/read_marker_rule.h"

#include "api/matrix_id.h"

namespace zv {

namespace {

bool isSentOrSynced(const Event &event) {
    return event.status == EventStatus::sent || event.status == EventStatus::synced;
}

} // namespace

bool isNewerThanMarker(const Event &event, const QList<Event> &loaded,
                       const ReadMarkerPosition &marker, bool reachesLiveEnd) {
    if (marker.eventId.isEmpty()) {
        return true;
    }
    qsizetype markerAt = -1;
    qsizetype position = -1;
    for (qsizetype i = 0; i < loaded.size(); ++i) {
        if (loaded[i].eventId == marker.eventId) {
            markerAt = i;
        }
        if (loaded[i].eventId == event.eventId) {
            position = i;
        }
    }
    if (markerAt < 0) {
        if (!marker.time) {
            return reachesLiveEnd;
        }
        return event.originServerTs.toMSecsSinceEpoch() > *marker.time;
    }
    return position >= 0 && position < markerAt;
}

std::optional<ReadMarkerTarget> readMarkerTarget(const ReadingView &view) {
    if (!view.newestVisibleKey || !view.shown || !view.loaded) {
        return std::nullopt;
    }
    const VisibleEventsIndex &shown = *view.shown;
    const auto g = shown.keyIndex.constFind(*view.newestVisibleKey);
    if (g == shown.keyIndex.constEnd()) {
        return std::nullopt;
    }
    if (*g == 0 && view.reachesLiveEnd && view.newestEventToMark) {
        if (const std::optional<QString> newest = view.newestEventToMark();
            newest && isValidMatrixId(*newest)) {
            return ReadMarkerTarget{*newest, true};
        }
    }
    // The newest sent event from the newest visible row on; a local echo has no id to mark.
    for (qsizetype i = *g; i < shown.groups.size(); ++i) {
        for (const Event &event : shown.groups[i].events) {
            if (isSentOrSynced(event) && isValidMatrixId(event.eventId)) {
                if (isNewerThanMarker(event, *view.loaded, view.marker, view.reachesLiveEnd)) {
                    return ReadMarkerTarget{event.eventId, false};
                }
                return std::nullopt;
            }
        }
    }
    return std::nullopt;
}

bool mayMoveReadMarker(const ReadingConditions &conditions) {
    return conditions.appActive && conditions.pageActive && !conditions.held &&
           !conditions.callRingingAtNewest && !conditions.unloadableEventSet;
}

bool ReadMarkerSender::take(const QString &eventId, bool automatic, const Room &room) {
    if (!isValidMatrixId(eventId) || eventId == lastSent_ || inFlight_) {
        return false;
    }
    if (!automatic && eventId == room.fullyReadEventId) {
        return false;
    }
    if (automatic && !room.unread) {
        return false;
    }
    lastSent_ = eventId;
    inFlight_ = true;
    return true;
}

void ReadMarkerSender::finished(const QString &eventId, bool ok) {
    inFlight_ = false;
    if (!ok && lastSent_ == eventId) {
        lastSent_.reset();
    }
}

} // namespace zv
