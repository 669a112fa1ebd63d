#pragma once

#include "pages/chat/visible_events_index.h"
#include "room/event.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

namespace zv {

// The unread counts that the page's two jump buttons show.
struct JumpButtonsState {
    bool mentionSearchRunning = false;
    int mentionCount = 0;
    bool showLatest = false;
    int unreadBelowCount = 0;
    bool operator==(const JumpButtonsState &) const = default;
};

// Whether the whole room may be mentioned by the event's sender, and whether the push rules
// highlight the event: asked only when the cheaper checks leave the answer open.
struct MentionChecks {
    std::function<bool(const Event &)> mayMentionRoom;
    std::function<bool(const Event &)> highlights;
};

// An event that mentions the own user and that the user has not sent: by "m.mentions", by a
// room mention its sender may make, or by a push rule that highlights it. Edits, reactions,
// redactions, state and call notices never count.
bool isUnreadMention(const Event &event, const QString &ownUserId, const MentionChecks &checks);

// An event that can be unread: a message, sticker or call ring of someone else that went out
// and was not deleted. State (a rename, a membership), call signalling and other chat updates
// never are, whatever comes after the user's read receipt.
bool canBeUnread(const Event &event, const QString &ownUserId);

// The loaded events newer than the read marker: those before its position when it is loaded,
// else those after its time; all of them without either. Newest first, as given.
QList<Event> eventsAfterMarker(const QList<Event> &events, const QString &markerId,
                               std::optional<qint64> markerTime);

// What of an open chat the user has not read yet: the local read marker, the unread events
// and mentions after it, which of them the user has seen on screen, and the counts of the
// jump buttons. Plain state over the events the page hands in, newest first.
class UnreadTracker {
public:
    // The page opens at the room's read marker with the room's unread counts.
    void open(QString marker, int highlightCount, int notificationCount);

    const QString &marker() const { return marker_; }
    std::optional<qint64> markerTime() const { return markerTime_; }

    // Recomputes the unread events and mentions. `events`: the loaded events; `shown`: the
    // list's view of them; `historyLeft`: older events can still be loaded.
    void recompute(const QList<Event> &events, const VisibleEventsIndex &shown, bool historyLeft,
                   const QString &ownUserId, const MentionChecks &checks);
    // The events of these groups of `shown` (as the list reports its visible rows) are seen.
    // `reachesLiveEnd`: the loaded events go up to the newest of the room.
    void see(const VisibleEventsIndex &shown, const QList<int> &visibleGroups, bool reachesLiveEnd);
    // Moves the local read marker to the event (at `time` when it is loaded). At the newest
    // event everything is read; else true: the unread events must be recomputed.
    bool moveMarker(const QString &eventId, std::optional<qint64> time, bool reachedNewest);

    // The unread mentions among `events` after the marker (by position, else by `boundary`),
    // not yet seen.
    QList<Event> mentionsAfter(const QList<Event> &events, std::optional<qint64> boundary,
                               const QString &ownUserId, const MentionChecks &checks) const;
    // Unread mentions found in the store beyond the loaded events: they count until they are
    // loaded or seen.
    void setStoredMentions(QList<Event> mentions) { storedMentions_ = std::move(mentions); }
    // A search for the next mention found none: the count from the room's highlight count goes.
    void setMentionsExhausted(bool exhausted) { mentionsExhausted_ = exhausted; }

    // Oldest first.
    const QList<Event> &unreadMentions() const { return unreadMentions_; }
    bool isUnread(const QString &eventId) const { return unreadIds_.contains(eventId); }
    bool isSeen(const QString &eventId) const { return seenIds_.contains(eventId); }
    int unreadBelow() const { return unreadBelow_; }

    // `awayFromLatest`: the list is scrolled off its newest end or shows older events.
    JumpButtonsState jumpButtons(bool mentionSearchRunning, bool awayFromLatest, bool timelineOpen,
                                 bool reachesLiveEnd) const;

private:
    QString marker_;
    std::optional<qint64> markerTime_;
    int highlightCountAtOpen_ = 0;
    int notificationCountAtOpen_ = 0;
    int unreadBelow_ = 0;
    QList<Event> unreadMentions_;
    QList<Event> storedMentions_;
    QSet<QString> mentionIds_;
    QSet<QString> unreadIds_;
    QSet<QString> seenIds_;
    QSet<QString> seenMentionIds_;
    // Positions in the shown events of the unread ones, ascending (newest first).
    QList<int> unreadIndexes_;
    // Where each shown event sat when the unread events were last computed.
    QHash<QString, int> shownIndexOf_;
    bool unreadRangeLoaded_ = false;
    bool mentionsExhausted_ = false;
};

} // namespace zv
