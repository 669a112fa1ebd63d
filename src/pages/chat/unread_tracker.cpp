#include "pages/chat/unread_tracker.h"

#include "api/matrix_names.h"
#include "room/timeline_display.h"

#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>

namespace zv {

namespace {

qint64 originMs(const Event &event) {
    return event.originServerTs.toMSecsSinceEpoch();
}

bool isSentOrSynced(const Event &event) {
    return event.status == EventStatus::sent || event.status == EventStatus::synced;
}

// "m.mentions" as the protocol gives it: the mentioned user ids and whether the whole room is.
struct EventMentions {
    QStringList userIds;
    bool room = false;
};

EventMentions mentionsOf(const Event &event) {
    EventMentions mentions;
    const QJsonObject content = event.content.value(contentKey::mentions).toObject();
    for (const QJsonValue &id : content.value(QStringLiteral("user_ids")).toArray()) {
        if (id.isString()) {
            mentions.userIds.append(id.toString());
        }
    }
    mentions.room = content.value(QStringLiteral("room")).toBool(false);
    return mentions;
}

} // namespace

bool isUnreadMention(const Event &event, const QString &ownUserId, const MentionChecks &checks) {
    if (event.sender == ownUserId || event.isRedacted() || event.stateKey ||
        !isSentOrSynced(event)) {
        return false;
    }
    if (event.type == eventType::roomRedaction || event.type == eventType::reaction ||
        isRtcNotification(event)) {
        return false;
    }
    const std::optional<QString> relation = event.relationType();
    if (relation == relType::replace || relation == relType::annotation) {
        return false;
    }
    // "room" in "m.mentions" and the "room" notification power level are the protocol's
    // @room keys, not anything about this page.
    const EventMentions mentioned = mentionsOf(event);
    return mentioned.userIds.contains(ownUserId) ||
           (mentioned.room && checks.mayMentionRoom && checks.mayMentionRoom(event)) ||
           (checks.highlights && checks.highlights(event));
}

bool canBeUnread(const Event &event, const QString &ownUserId) {
    return event.sender != ownUserId && !isNonMessageEvent(event) && !event.isRedacted() &&
           isSentOrSynced(event);
}

QList<Event> eventsAfterMarker(const QList<Event> &events, const QString &markerId,
                               std::optional<qint64> markerTime) {
    if (!markerId.isEmpty()) {
        for (qsizetype a = 0; a < events.size(); ++a) {
            if (events[a].eventId == markerId) {
                return events.mid(0, a);
            }
        }
    }
    if (!markerTime) {
        return events;
    }
    QList<Event> after;
    for (const Event &event : events) {
        if (originMs(event) > *markerTime) {
            after.append(event);
        }
    }
    return after;
}

void UnreadTracker::open(QString marker, int highlightCount, int notificationCount) {
    marker_ = std::move(marker);
    markerTime_.reset();
    highlightCountAtOpen_ = highlightCount;
    notificationCountAtOpen_ = notificationCount;
}

QList<Event> UnreadTracker::mentionsAfter(const QList<Event> &events,
                                          std::optional<qint64> boundary, const QString &ownUserId,
                                          const MentionChecks &checks) const {
    QList<Event> mentions;
    for (const Event &event : eventsAfterMarker(events, marker_, boundary)) {
        if (!seenIds_.contains(event.eventId) && isUnreadMention(event, ownUserId, checks)) {
            mentions.append(event);
        }
    }
    return mentions;
}

void UnreadTracker::recompute(const QList<Event> &events, const VisibleEventsIndex &shown,
                              bool historyLeft, const QString &ownUserId,
                              const MentionChecks &checks) {
    bool found = false;
    for (const Event &event : events) {
        if (event.eventId == marker_) {
            markerTime_ = originMs(event);
            found = true;
            break;
        }
    }
    unreadRangeLoaded_ = found || !historyLeft;
    const QList<Event> after = eventsAfterMarker(events, marker_, markerTime_);

    QList<Event> mentions;
    for (const Event &event : mentionsAfter(events, markerTime_, ownUserId, checks)) {
        if (shown.groupIndex.contains(event.eventId)) {
            mentions.append(event);
        }
    }
    if (!storedMentions_.isEmpty()) {
        storedMentions_.removeIf([&](const Event &e) { return seenIds_.contains(e.eventId); });
        QSet<QString> loaded;
        for (const Event &event : events) {
            loaded.insert(event.eventId);
        }
        for (const Event &stored : std::as_const(storedMentions_)) {
            if (!loaded.contains(stored.eventId)) {
                mentions.append(stored);
            }
        }
    }
    std::sort(mentions.begin(), mentions.end(),
              [](const Event &a, const Event &b) { return originMs(a) < originMs(b); });
    unreadMentions_ = mentions;
    mentionIds_.clear();
    for (const Event &event : std::as_const(unreadMentions_)) {
        mentionIds_.insert(event.eventId);
    }
    shownIndexOf_ = shown.eventIndex;
    unreadIds_.clear();
    for (const Event &event : after) {
        if (canBeUnread(event, ownUserId) && !seenIds_.contains(event.eventId)) {
            unreadIds_.insert(event.eventId);
        }
    }
    unreadIndexes_.clear();
    for (int j = 0; j < shown.events.size(); ++j) {
        if (unreadIds_.contains(shown.events[j].eventId)) {
            unreadIndexes_.append(j);
        }
    }
}

void UnreadTracker::see(const VisibleEventsIndex &shown, const QList<int> &visibleGroups,
                        bool reachesLiveEnd) {
    const bool tracking = !unreadMentions_.isEmpty() || !unreadIndexes_.isEmpty();
    if (!tracking) {
        unreadBelow_ =
            reachesLiveEnd ? 0 : std::max(0, notificationCountAtOpen_ - int(seenIds_.size()));
        return;
    }
    bool changed = false;
    std::optional<int> newestVisible;
    for (const int g : visibleGroups) {
        if (g < 0 || g >= shown.groups.size()) {
            continue;
        }
        const AlbumGroup &group = shown.groups[g];
        const int position = shownIndexOf_.value(group.events.first().eventId, -1);
        if (position >= 0) {
            newestVisible = newestVisible ? std::min(*newestVisible, position) : position;
        }
        for (const Event &event : group.events) {
            if ((unreadIds_.contains(event.eventId) || mentionIds_.contains(event.eventId)) &&
                !seenIds_.contains(event.eventId)) {
                seenIds_.insert(event.eventId);
                if (mentionIds_.contains(event.eventId)) {
                    seenMentionIds_.insert(event.eventId);
                }
                changed = true;
            }
        }
    }
    if (changed) {
        unreadMentions_.removeIf([&](const Event &e) { return seenIds_.contains(e.eventId); });
        unreadIndexes_.removeIf([&](int j) {
            return j < shown.events.size() && seenIds_.contains(shown.events[j].eventId);
        });
    }
    if (newestVisible) {
        // The unread events below the newest visible one, and those of the room's count that
        // are not loaded.
        unreadBelow_ =
            int(std::lower_bound(unreadIndexes_.cbegin(), unreadIndexes_.cend(), *newestVisible) -
                unreadIndexes_.cbegin());
        if (!reachesLiveEnd) {
            unreadBelow_ += std::max(0, notificationCountAtOpen_ - int(seenIds_.size()) -
                                            int(unreadIndexes_.size()));
        }
    }
}

bool UnreadTracker::moveMarker(const QString &eventId, std::optional<qint64> time,
                               bool reachedNewest) {
    if (eventId == marker_) {
        return false;
    }
    marker_ = eventId;
    markerTime_ = time;
    if (!reachedNewest) {
        return true;
    }
    highlightCountAtOpen_ = notificationCountAtOpen_ = unreadBelow_ = 0;
    seenIds_.clear();
    seenMentionIds_.clear();
    unreadMentions_.clear();
    storedMentions_.clear();
    mentionIds_.clear();
    unreadIds_.clear();
    unreadIndexes_.clear();
    unreadRangeLoaded_ = true;
    return false;
}

JumpButtonsState UnreadTracker::jumpButtons(bool mentionSearchRunning, bool awayFromLatest,
                                            bool timelineOpen, bool reachesLiveEnd) const {
    // The room's highlight count stands for mentions not loaded yet until a search ends
    // without one.
    const int remaining = !mentionsExhausted_ && (!unreadRangeLoaded_ || !reachesLiveEnd)
                              ? std::max(0, highlightCountAtOpen_ - int(seenMentionIds_.size()))
                              : 0;
    JumpButtonsState state;
    state.mentionCount = std::max(int(unreadMentions_.size()), remaining);
    state.mentionSearchRunning = mentionSearchRunning;
    if (awayFromLatest) {
        state.showLatest = true;
        state.unreadBelowCount = unreadBelow_;
    } else {
        state.showLatest = timelineOpen && !reachesLiveEnd;
        state.unreadBelowCount = state.showLatest ? unreadBelow_ : 0;
    }
    return state;
}

} // namespace zv
