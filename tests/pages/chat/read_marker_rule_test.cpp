/*
 * Checks, through tables, where the read marker should go, whether it may move at all, and which
 * markers are handed to the server. The first two tables call plain functions, so their cases are
 * independent of each other. The third is a sequence: its steps share one ReadMarkerSender, and
 * each result depends on what the earlier steps left behind, so their order matters.
 */
#include "pages/chat/read_marker_rule.h"
#include "reading_events.h"
#include "room/timeline_display.h"

#include <gtest/gtest.h>

namespace zv {
namespace {

using testing::readingEvents;
using testing::Shape;

TEST(ReadMarkerRule, ReadingMovesTheMarkerToTheNewestVisibleSentEvent) {
    struct Case {
        const char *name;
        QList<std::pair<QString, Shape>> loaded;
        // The newest row on screen, none when nothing is.
        QString newestVisible;
        // Whether the loaded events run up to the newest one in the room.
        bool reachesLiveEnd;
        // Empty when the room has no marker yet; any visible sent event is then a step forward.
        QString marker;
        // In milliseconds, used when the marker's event is not loaded. Event "$3" is at 3000, so a
        // marker at 2500 moves to it and one at 3500 stays.
        std::optional<qint64> markerTime;
        // What the room offers as its newest event to mark.
        std::optional<QString> roomNewest;
        std::optional<ReadMarkerTarget> target;
    };
    // "$1" is left out on purpose, so a marker at "$1" stands for one that is not loaded.
    const QList<std::pair<QString, Shape>> five{{"$6", Shape::text},
                                                {"$5", Shape::text},
                                                {"$4", Shape::text},
                                                {"$3", Shape::text},
                                                {"$2", Shape::text}};
    // A loaded marker is compared by position, and one that isn't loaded by its time. With neither
    // to go by, the marker moves at the live end and stays elsewhere. The flag in the target is
    // true just for the first case, where the visible row is the room's newest event and the live
    // end is loaded.
    const Case cases[] = {
        {"the newest row at the live end: the room's newest event",
         five,
         "$6",
         true,
         "$2",
         {},
         QString("$6"),
         ReadMarkerTarget{"$6", true}},
        {"the newest row when newer events are not loaded",
         five,
         "$6",
         false,
         "$2",
         {},
         QString("$6"),
         ReadMarkerTarget{"$6", false}},
        {"an older row newer than the marker",
         five,
         "$4",
         true,
         "$2",
         {},
         QString("$6"),
         ReadMarkerTarget{"$4", false}},
        {"a row older than the marker leaves it",
         five,
         "$3",
         true,
         "$4",
         {},
         QString("$6"),
         std::nullopt},
        {"the marker's own row leaves it", five, "$4", true, "$4", {}, QString("$6"), std::nullopt},
        {"nothing on screen", five, "", true, "$2", {}, QString("$6"), std::nullopt},
        {"a message still being sent is passed over",
         {{"$7", Shape::sending}, {"$6", Shape::text}, {"$5", Shape::text}},
         "$7",
         false,
         "$5",
         {},
         QString("$7"),
         ReadMarkerTarget{"$6", false}},
        {"a marker not loaded: by its time",
         five,
         "$3",
         false,
         "$1",
         2500,
         {},
         ReadMarkerTarget{"$3", false}},
        {"a marker not loaded and older than its time",
         five,
         "$3",
         false,
         "$1",
         3500,
         {},
         std::nullopt},
        {"a marker never loaded away from the live end",
         five,
         "$4",
         false,
         "$1",
         {},
         {},
         std::nullopt},
        {"a marker never loaded at the live end",
         five,
         "$4",
         true,
         "$1",
         {},
         {},
         ReadMarkerTarget{"$4", false}},
        {"no marker yet", five, "$5", false, "", {}, {}, ReadMarkerTarget{"$5", false}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QList<Event> loaded = readingEvents(c.loaded);
        const VisibleEventsIndex shown = VisibleEventsIndex::build(loaded);
        ReadingView view;
        // The view holds pointers to these two locals, so both have to stay alive until
        // readMarkerTarget returns.
        view.loaded = &loaded;
        view.shown = &shown;
        // An empty string in the table means no row is on screen, and the key is then left unset
        // instead of being set to an empty one.
        if (!c.newestVisible.isEmpty()) {
            view.newestVisibleKey = c.newestVisible;
        }
        view.reachesLiveEnd = c.reachesLiveEnd;
        view.marker = {c.marker, c.markerTime};
        view.newestEventToMark = [&] { return c.roomNewest; };
        EXPECT_EQ(readMarkerTarget(view), c.target);
    }
}

TEST(ReadMarkerRule, TheMarkerMovesOnlyWhileTheUserCanRead) {
    struct Case {
        const char *name;
        ReadingConditions conditions;
        bool moves;
    };
    // The first case is the one combination that moves the marker; each of the others changes a
    // single flag of it, so a failure points at that flag. The fifth flag is left at its default
    // except in the last case.
    const Case cases[] = {
        {"shown in the active app", {true, true, false, false}, true},
        {"the app in the background", {false, true, false, false}, false},
        {"another page shown", {true, false, false, false}, false},
        {"a scroll or a search holds reading", {true, true, true, false}, false},
        {"a call rings as the newest event", {true, true, false, true}, false},
        {"an event that could not be loaded is offered", {true, true, false, false, true}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(mayMoveReadMarker(c.conditions), c.moves);
    }
}

TEST(ReadMarkerRule, OneMarkerGoesToTheServerAtATime) {
    struct Step {
        const char *name;
        enum { take, succeed, fail } action;
        // The finishing steps use just the action and this id; their remaining columns are
        // fillers.
        QString eventId;
        bool automatic;
        // The event the room's marker is at, and whether the room is unread. An automatic marker
        // needs an unread room, while an explicit one needs only to differ from the room's marker.
        ReadMarkerSender::Room room;
        bool sent;
    };
    // "$3" is taken, so "$4" has to wait. Once "$3" has succeeded it is remembered and refused a
    // second time. "$4" then goes out, fails, and may be taken again, because a failure is not
    // remembered as sent.
    const Step steps[] = {
        {"an automatic one while the room is unread", Step::take, "$3", true, {"$1", true}, true},
        {"none while one is in flight", Step::take, "$4", true, {"$1", true}, false},
        {"the first ends", Step::succeed, "$3", true, {"$1", true}, false},
        {"the same one is not sent twice", Step::take, "$3", true, {"$1", true}, false},
        {"an automatic one when the room has nothing unread",
         Step::take,
         "$4",
         true,
         {"$1", false},
         false},
        {"an explicit one at the room's marker", Step::take, "$1", false, {"$1", false}, false},
        {"an explicit one elsewhere", Step::take, "$4", false, {"$1", false}, true},
        {"it fails", Step::fail, "$4", true, {"$1", true}, false},
        {"after a failure the same one goes again", Step::take, "$4", true, {"$1", true}, true},
        {"the second ends", Step::succeed, "$4", true, {"$1", true}, false},
        {"a transaction id is no event id", Step::take, "m123", true, {"$1", true}, false},
    };
    ReadMarkerSender sender;
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        switch (step.action) {
        case Step::take:
            EXPECT_EQ(sender.take(step.eventId, step.automatic, step.room), step.sent);
            // A refused take says nothing about inFlight: in the second step it is still true
            // because of "$3".
            EXPECT_TRUE(sender.inFlight() || !step.sent);
            break;
        case Step::succeed:
            // Success and failure both free the sender; they differ in whether the id may be taken
            // again.
            sender.finished(step.eventId, true);
            EXPECT_FALSE(sender.inFlight());
            break;
        case Step::fail:
            sender.finished(step.eventId, false);
            EXPECT_FALSE(sender.inFlight());
            break;
        }
    }
}

} // namespace
} // namespace zv
