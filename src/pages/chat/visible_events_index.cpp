#include "pages/chat/visible_events_index.h"

#include "room/room.h"
#include "room/timeline.h"

namespace zv {

namespace {

// The key the default index is kept under; no event id is empty.
const QString defaultAnchor;

} // namespace

VisibleEventsIndex VisibleEventsIndex::build(const QList<Event> &displayable) {
    VisibleEventsIndex index;
    index.caseAttachments = zv::caseAttachments(displayable);
    QSet<QString> attachmentIds;
    for (const QList<Event> &list : std::as_const(index.caseAttachments)) {
        for (const Event &event : list) {
            attachmentIds.insert(event.eventId);
        }
    }
    for (const Event &event : displayable) {
        if (!attachmentIds.contains(event.eventId)) {
            index.events.append(event);
        }
    }
    index.groups = groupAlbums(index.events);
    index.eventIndex.reserve(displayable.size());
    index.groupIndex.reserve(displayable.size());
    index.keyIndex.reserve(index.events.size());
    for (int i = 0; i < index.events.size(); ++i) {
        index.eventIndex.insert(index.events[i].eventId, i);
    }
    for (int g = 0; g < index.groups.size(); ++g) {
        for (const Event &event : std::as_const(index.groups[g].events)) {
            index.groupIndex.insert(event.eventId, g);
            index.keyIndex.insert(eventKey(event), g);
        }
    }
    for (auto it = index.caseAttachments.cbegin(); it != index.caseAttachments.cend(); ++it) {
        const auto event = index.eventIndex.constFind(it.key());
        const auto group = index.groupIndex.constFind(it.key());
        for (const Event &attachment : it.value()) {
            if (event != index.eventIndex.constEnd()) {
                index.eventIndex.insert(attachment.eventId, *event);
            }
            if (group != index.groupIndex.constEnd()) {
                index.groupIndex.insert(attachment.eventId, *group);
            }
        }
    }
    return index;
}

std::shared_ptr<const VisibleEventsIndex>
VisibleEventsIndexCache::forTimeline(const Timeline &timeline,
                                     const TimelineDisplaySettings &settings,
                                     const std::optional<QString> &anchor) {
    const Signature signature{&timeline,
                              timeline.chunk.events.size(),
                              timeline.room ? historyClearedBefore(*timeline.room) : std::nullopt,
                              generation_,
                              settings.hideUnknownEvents,
                              settings.hideRedactedEvents};
    if (!(signature == signature_)) {
        signature_ = signature;
        entries_.clear();
    }
    const QString key = anchor.value_or(defaultAnchor);
    if (const auto found = entries_.constFind(key); found != entries_.constEnd()) {
        return *found;
    }
    if (entries_.size() > 1) {
        for (auto it = entries_.begin(); it != entries_.end();) {
            it = it.key().isEmpty() ? std::next(it) : entries_.erase(it);
        }
    }
    ++builds_;
    auto built = std::make_shared<VisibleEventsIndex>(
        VisibleEventsIndex::build(visibleEvents(timeline.chunk.events, settings, anchor)));
    entries_.insert(key, built);
    return built;
}

void VisibleEventsIndexCache::invalidate() {
    ++generation_;
    entries_.clear();
}

} // namespace zv
