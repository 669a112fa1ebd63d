#include "pages/chat/jump_targets.h"
#include "reading_events.h"

#include <gtest/gtest.h>

namespace zv {
namespace {

using testing::readingEvents;
using testing::Shape;
using testing::textEvents;

TEST(JumpTargets, TheUnreadDividerSitsAboveTheFirstShownEventAfterTheMarker) {
    struct Case {
        const char *name;
        QList<std::pair<QString, Shape>> loaded;
        QString marker;
        QString divider;
    };
    const Case cases[] = {
        {"the next newer event",
         {{"$4", Shape::text}, {"$3", Shape::text}, {"$2", Shape::text}},
         "$2",
         "$3"},
        {"a reaction in between is not shown",
         {{"$4", Shape::text}, {"$3", Shape::reaction}, {"$2", Shape::text}},
         "$2",
         "$4"},
        {"nothing shown after the marker: the marker",
         {{"$4", Shape::reaction}, {"$3", Shape::text}},
         "$3",
         "$3"},
        {"a marker not loaded stays", {{"$4", Shape::text}, {"$3", Shape::text}}, "$1", "$1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QList<Event> loaded = readingEvents(c.loaded);
        QList<Event> shownEvents;
        for (const Event &event : loaded) {
            if (event.type != QLatin1String("m.reaction")) {
                shownEvents.append(event);
            }
        }
        EXPECT_EQ(unreadDividerEventId(loaded, VisibleEventsIndex::build(shownEvents), c.marker),
                  c.divider);
    }
}

TEST(JumpTargets, AJumpToAHiddenEventLandsOnTheNearestOlderShownOne) {
    struct Case {
        const char *name;
        QString target;
        QStringList shown;
        QString lands;
    };
    const Case cases[] = {
        {"a shown event itself", "$4", {"$5", "$4", "$2"}, "$4"},
        {"a hidden one: the next older shown", "$4", {"$5", "$2"}, "$2"},
        {"nothing older shown", "$3", {"$5", "$4"}, ""},
        {"an event not loaded", "$9", {"$5", "$4"}, ""},
    };
    const QList<Event> loaded = textEvents({"$5", "$4", "$3", "$2"});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(nearestShownEventId(loaded, c.target,
                                      [&](const QString &id) { return c.shown.contains(id); }),
                  c.lands);
    }
}

TEST(JumpTargets, AJumpToADayLandsOnItsOldestShownEvent) {
    struct Case {
        const char *name;
        qint64 dayStartMs;
        QString lands;
    };
    // Shown: $40 .. $10 (10 s apart); the server found "$found".
    const Case cases[] = {
        {"the oldest at or after the day's start", 15000, "$20"},
        {"exactly at the start", 20000, "$20"},
        {"before everything loaded", 0, "$10"},
        {"after everything loaded: what the server found", 50000, "$found"},
    };
    const VisibleEventsIndex shown =
        VisibleEventsIndex::build(textEvents({"$40", "$30", "$20", "$10"}));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(dayJumpEventId(shown, c.dayStartMs, QStringLiteral("$found")), c.lands);
    }
}

} // namespace
} // namespace zv
