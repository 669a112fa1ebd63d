#pragma once

#include "room/timeline_display.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>

#include <memory>
#include <optional>

namespace zv {

class Timeline;

// The display lists of one timeline state: the shown events, their album groups and where
// each event and item key sits.
struct VisibleEventsIndex {
    QList<Event> events;
    QList<AlbumGroup> groups;
    QHash<QString, int> eventIndex;
    QHash<QString, int> groupIndex;
    QHash<QString, int> keyIndex;
    QMap<QString, QList<Event>> caseAttachments;
    // Content fingerprints of the timeline items by item key, filled in by the list as it
    // first needs each: the index itself never changes once built.
    mutable QHash<QString, size_t> itemHashes;

    static VisibleEventsIndex build(const QList<Event> &displayable);
};

// Display lists per anchor event, rebuilt only when the timeline or the display rules change.
class VisibleEventsIndexCache {
public:
    std::shared_ptr<const VisibleEventsIndex>
    forTimeline(const Timeline &timeline, const TimelineDisplaySettings &settings,
                const std::optional<QString> &anchor = std::nullopt);
    void invalidate();
    int generation() const { return generation_; }
    int builds() const { return builds_; }

private:
    struct Signature {
        const Timeline *timeline = nullptr;
        qsizetype length = -1;
        std::optional<qint64> historyClearedBefore;
        int generation = -1;
        bool hideUnknown = false;
        bool hideRedacted = false;
        bool operator==(const Signature &) const = default;
    };

    Signature signature_;
    int generation_ = 0;
    int builds_ = 0;
    QMap<QString, std::shared_ptr<VisibleEventsIndex>> entries_;
};

} // namespace zv
