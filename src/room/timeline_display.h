#pragma once

#include "api/matrix_names.h"
#include "room/event.h"

#include <QList>
#include <QMap>
#include <QString>

#include <functional>
#include <optional>

namespace zv {

class Room;
class Timeline;

// Which events of a room get a place of their own in the timeline, and how media is grouped
// into albums and case attachments. The app passes its two fixed settings and the user's
// hidden-event test, since the core does not know either.
struct TimelineDisplaySettings {
    bool hideRedactedEvents = true;
    bool hideUnknownEvents = true;
    // Whether the user hid the event for himself (room id, event id).
    std::function<bool(const QString &, const QString &)> isHidden;
};

// Room kinds known by the localpart of the canonical alias.
bool isDevelopersRoom(const Room &room);
bool isAnnouncementsRoom(const Room &room);
// The bridge that the room's state or creator names ("telegram"), or none.
std::optional<QString> linkedSystemOf(const Room &room);

bool isValidHistoryClear(const Room &room, const Event &event);
// The "before" time in milliseconds of the room's valid history clear, else none.
std::optional<qint64> historyClearedBefore(const Room &room);
bool isHiddenByHistoryClear(const Event &event);
// A member event that only changes the display name or avatar.
bool isProfileChangeOnly(const Event &event);

bool isRtcNotification(const Event &event);
bool isNonMessageEvent(const Event &event);
bool isShownInTimeline(const Event &event, const TimelineDisplaySettings &settings);
// The timeline's loaded events that the chat shows, newest first.
QList<Event> visibleEvents(const QList<Event> &events, const TimelineDisplaySettings &settings,
                           const std::optional<QString> &aroundEventId = std::nullopt);

// An image or video message that is not redacted.
bool isMediaMessage(const Event &event);
// An image, video, file or audio message that is not redacted: media whose caption can be
// edited.
bool isCaptionedMedia(const Event &event);
// The version of a message to show: the newest edit; for media whose edit is media too, the
// first message's content with the edit's over it, so an edit that changed only the caption
// keeps the first message's picture or file.
Event mediaWithEditedCaption(const Event &event, const Timeline &timeline);
// The same for a given shown version (the newest edit applied).
Event mediaWithEditedCaption(const Event &event, const Event &shown);
std::optional<QString> albumIdOf(const Event &event);

struct AlbumGroup {
    // Newest first, as in the input list; at most 10.
    QList<Event> events;
};
QList<AlbumGroup> groupAlbums(const QList<Event> &events);
// The album's events by their album index when every one carries an integer index, else as
// grouped.
QList<Event> albumDisplayOrder(const AlbumGroup &group);

bool isCaseAttachmentOf(const Event &event, const Event &caseEvent);
// Case event id -> its attachments, oldest first for a newest-first input.
QMap<QString, QList<Event>> caseAttachments(const QList<Event> &events);

// The caption of a media message: its body when the file name is set and differs from it.
std::optional<QString> fileCaption(const Event &event);

// State noise that folds into one line of the timeline.
bool isCollapsibleEvent(const Event &event);

// The transaction id of a local echo, else the event id: stable while an echo turns synced.
QString eventKey(const Event &event);

} // namespace zv
