/*
 * Checks which events UnreadTracker counts as unread, seen or mentioning the user, and what the
 * jump buttons show for them. Each test builds a short event list, newest first, and a
 * VisibleEventsIndex from it, then drives a tracker in order: open() with the read marker and the
 * room's counts, recompute() over the events and, where rows matter, see() with those on screen.
 * The results are read back through isUnread, isSeen, unreadMentions and jumpButtons. Most tests
 * are tables whose cases each get a new tracker, so no state passes from one case to the next.
 */
#include "pages/chat/unread_tracker.h"
#include "reading_events.h"

#include <gtest/gtest.h>

namespace zv {
namespace {

using testing::readerId;
using testing::readingEvents;
using testing::Shape;
using testing::textEvents;

// Keeps the order of the list, so a comparison with the result also checks how the tracker sorts
// its mentions.
QStringList idsOf(const QList<Event> &events) {
    QStringList ids;
    for (const Event &event : events) {
        ids.append(event.eventId);
    }
    return ids;
}

// Asks the tracker about one event after another, so the result has the order of the list, newest
// first here, and cannot show an id that the list does not hold.
QStringList unreadOf(const UnreadTracker &tracker, const QList<Event> &events) {
    QStringList ids;
    for (const Event &event : events) {
        if (tracker.isUnread(event.eventId)) {
            ids.append(event.eventId);
        }
    }
    return ids;
}

TEST(UnreadTracker, TheMessagesOfOthersAfterTheReadMarkerAreUnread) {
    struct Case {
        const char *name;
        QList<std::pair<QString, Shape>> events;
        // Empty stands for no read marker at all.
        QString marker;
        // The marker's time when it is not loaded (it was once).
        std::optional<qint64> markerTime;
        QStringList unread;
    };
    // Marker $6 is not in its list, so its time of 6000 is compared with the events' own times: $9
    // and $7 are newer, $5 is not. Marker $1 is neither loaded nor has a time, so there is nothing
    // to compare with and both messages count.
    const Case cases[] = {
        {"after a loaded marker",
         {{"$5", Shape::text}, {"$4", Shape::text}, {"$3", Shape::text}, {"$2", Shape::text}},
         "$3",
         {},
         {"$5", "$4"}},
        {"own messages and state changes are not unread",
         {{"$6", Shape::ownText}, {"$5", Shape::state}, {"$4", Shape::text}, {"$3", Shape::text}},
         "$3",
         {},
         {"$4"}},
        {"redacted and still sending are not unread",
         {{"$6", Shape::redacted},
          {"$5", Shape::sending},
          {"$4", Shape::text},
          {"$3", Shape::text}},
         "$3",
         {},
         {"$4"}},
        {"reactions are not unread",
         {{"$5", Shape::reaction}, {"$4", Shape::text}, {"$3", Shape::text}},
         "$3",
         {},
         {"$4"}},
        {"no marker: everything loaded",
         {{"$3", Shape::text}, {"$2", Shape::text}},
         "",
         {},
         {"$3", "$2"}},
        {"a marker never loaded: everything loaded",
         {{"$4", Shape::text}, {"$3", Shape::text}},
         "$1",
         {},
         {"$4", "$3"}},
        {"a marker loaded before: what is newer than its time",
         {{"$9", Shape::text}, {"$7", Shape::text}, {"$5", Shape::text}},
         "$6",
         6000,
         {"$9", "$7"}},
        {"the marker at the newest event: nothing",
         {{"$5", Shape::text}, {"$4", Shape::text}},
         "$5",
         {},
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QList<Event> events = readingEvents(c.events);
        UnreadTracker tracker;
        // No case loads $0, so the marker under test arrives through moveMarker, with or without a
        // time.
        tracker.open(QStringLiteral("$0"), 0, 0);
        // The last argument stays false even where the marker is the newest event. The empty
        // result there has to come from recompute, not from moveMarker clearing everything at
        // once.
        tracker.moveMarker(c.marker, c.markerTime, false);
        // Only isUnread is read in this test, so the mention checks are left empty.
        tracker.recompute(events, VisibleEventsIndex::build(events), true, readerId, {});
        EXPECT_EQ(unreadOf(tracker, events), c.unread);
    }
}

TEST(UnreadTracker, UnreadMentionsAreThoseThatNameTheUserAfterTheMarker) {
    struct Case {
        const char *name;
        QList<std::pair<QString, Shape>> events;
        bool senderMayMentionRoom;
        // Ids for which the highlight check answers yes. The event itself need not mention anyone,
        // as $3, plain text, shows.
        QStringList highlighted;
        // Oldest first, the reverse of events: in the first case $3 comes before $5.
        QStringList mentions;
    };
    const Case cases[] = {
        {"mentions by user id, oldest first",
         {{"$5", Shape::mention}, {"$4", Shape::text}, {"$3", Shape::mention}, {"$2", Shape::text}},
         false,
         {},
         {"$3", "$5"}},
        {"none before the marker",
         {{"$3", Shape::text}, {"$2", Shape::text}, {"$1", Shape::mention}},
         false,
         {},
         {}},
        {"an edit or a reaction is no new mention",
         {{"$5", Shape::edit}, {"$4", Shape::reaction}, {"$3", Shape::text}, {"$2", Shape::text}},
         false,
         {},
         {}},
        {"a room mention counts when its sender may make one",
         {{"$4", Shape::roomMention}, {"$3", Shape::text}, {"$2", Shape::text}},
         true,
         {},
         {"$4"}},
        {"a room mention without the power does not",
         {{"$4", Shape::roomMention}, {"$3", Shape::text}, {"$2", Shape::text}},
         false,
         {},
         {}},
        {"a message the push rules highlight",
         {{"$4", Shape::text}, {"$3", Shape::text}, {"$2", Shape::text}},
         false,
         {"$3"},
         {"$3"}},
        {"never an own message, even highlighted",
         {{"$4", Shape::ownText}, {"$3", Shape::text}, {"$2", Shape::text}},
         false,
         {"$4"},
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QList<Event> events = readingEvents(c.events);
        // Both checks answer from the case, so no real power levels or push rules are needed. A
        // yes is not enough by itself: $4 in the last case is highlighted and still left out as
        // the user's own message.
        MentionChecks checks{[&](const Event &) { return c.senderMayMentionRoom; },
                             [&](const Event &e) { return c.highlighted.contains(e.eventId); }};
        UnreadTracker tracker;
        // The marker is $2 in each case, so $1 is already read and its mention does not count. A
        // highlight count of 0 keeps the room's own number out of the button's count below.
        tracker.open(QStringLiteral("$2"), 0, 0);
        tracker.recompute(events, VisibleEventsIndex::build(events), true, readerId, checks);
        EXPECT_EQ(idsOf(tracker.unreadMentions()), c.mentions);
        // With the live end reached and no highlights given at open, the button counts just the
        // mentions found.
        EXPECT_EQ(tracker.jumpButtons(false, false, true, true).mentionCount,
                  int(c.mentions.size()));
    }
}

TEST(UnreadTracker, RowsOnScreenAreSeenAndTheRestCountBelow) {
    struct Case {
        const char *name;
        QString marker;
        // Positions in the index, where a smaller number is a newer event further down the screen:
        // {2, 3} shows $4 and $3.
        QList<int> visibleRows;
        bool reachesLiveEnd;
        // The room's count given to open(). It matters only away from the live end: with nothing
        // unread loaded, 4 gives 4 below there and 0 at the live end.
        int notificationCount;
        QStringList stillUnread;
        // Counts unread rows newer than those on screen, not all unseen ones. With row 0 visible,
        // $5, $4 and $3 stay unseen above it and the result is 0. With no row visible it is 0 too.
        int unreadBelow;
    };
    // Rows 0..4 are $6..$2, newest first.
    const Case cases[] = {
        {"the oldest unread on screen", "$2", {2, 3}, true, 0, {"$6", "$5"}, 2},
        {"the newest on screen", "$2", {0}, true, 0, {"$5", "$4", "$3"}, 0},
        {"nothing on screen", "$2", {}, true, 0, {"$6", "$5", "$4", "$3"}, 0},
        {"rows that do not exist are ignored", "$2", {3, 9}, true, 0, {"$6", "$5", "$4"}, 3},
        {"away from the live end the room's count adds those not loaded",
         "$2",
         {2, 3},
         false,
         10,
         {"$6", "$5"},
         8},
        {"nothing unread loaded: the room's count away from the live end",
         "$6",
         {0},
         false,
         4,
         {},
         4},
        {"nothing unread loaded at the live end", "$6", {0}, true, 4, {}, 0},
    };
    // Where the room's count is 10, four unread messages are loaded, so six are not. Together with
    // $6 and $5 below the screen that makes 8.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QList<Event> events = textEvents({"$6", "$5", "$4", "$3", "$2"});
        const VisibleEventsIndex shown = VisibleEventsIndex::build(events);
        UnreadTracker tracker;
        tracker.open(c.marker, 0, c.notificationCount);
        tracker.recompute(events, shown, true, readerId, {});
        // Takes the same index that recompute got, so that a row number means the same event in
        // both.
        tracker.see(shown, c.visibleRows, c.reachesLiveEnd);
        // Unread and seen are asked separately: a message stays in this list until its row has
        // been on screen, even though the read marker has not moved.
        QStringList notSeen;
        for (const QString &id : unreadOf(tracker, events)) {
            if (!tracker.isSeen(id)) {
                notSeen.append(id);
            }
        }
        EXPECT_EQ(notSeen, c.stillUnread);
        EXPECT_EQ(tracker.unreadBelow(), c.unreadBelow);
        // Scrolled up, the latest button shows the same count.
        const JumpButtonsState buttons = tracker.jumpButtons(false, true, true, c.reachesLiveEnd);
        EXPECT_TRUE(buttons.showLatest);
        EXPECT_EQ(buttons.unreadBelowCount, c.unreadBelow);
    }
}

TEST(UnreadTracker, TheMentionButtonCountsTheRoomsHighlightsUntilTheyAreFoundOrSeen) {
    struct Case {
        const char *name;
        // The room's number when it was opened, which can cover mentions that are not loaded: 3
        // here against one loaded mention.
        int highlightCountAtOpen;
        // True in each case, so the differences in the result come from the other inputs.
        bool historyLeft;
        bool reachesLiveEnd;
        bool searchFoundNone;
        // Row 0 is $4, the mention itself. Seeing it lowers the count from 3 to 2.
        QList<int> visibleRows;
        int mentionCount;
    };
    // $4 mentions the user, the marker $2 is loaded.
    const Case cases[] = {
        {"all loaded at the live end: the loaded mention", 3, true, true, false, {}, 1},
        {"newer events not loaded: the room's count", 3, true, false, false, {}, 3},
        {"the mention seen comes off the room's count", 3, true, false, false, {0}, 2},
        {"a search that found none ends the room's count", 3, true, false, true, {}, 1},
        {"no highlights at open", 0, true, false, false, {}, 1},
    };
    // The room's 3 is used only while newer events are missing and no search has come up empty;
    // otherwise the one loaded mention counts. With 0 at open that mention still counts, so a
    // lower number from the room does not hide it.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QList<Event> events =
            readingEvents({{"$4", Shape::mention}, {"$3", Shape::text}, {"$2", Shape::text}});
        const VisibleEventsIndex shown = VisibleEventsIndex::build(events);
        UnreadTracker tracker;
        tracker.open(QStringLiteral("$2"), c.highlightCountAtOpen, 0);
        tracker.recompute(events, shown, c.historyLeft, readerId, {});
        tracker.see(shown, c.visibleRows, c.reachesLiveEnd);
        // Set in every case, so false must also leave the room's count in place.
        tracker.setMentionsExhausted(c.searchFoundNone);
        EXPECT_EQ(tracker.jumpButtons(false, false, true, c.reachesLiveEnd).mentionCount,
                  c.mentionCount);
    }
}

TEST(UnreadTracker, ReadingUpToTheNewestEventClearsEverything) {
    const QList<Event> events =
        readingEvents({{"$4", Shape::mention}, {"$3", Shape::text}, {"$2", Shape::text}});
    const VisibleEventsIndex shown = VisibleEventsIndex::build(events);
    UnreadTracker tracker;
    // 5 highlights and 9 notifications are more than the loaded events hold, so anything left of
    // them would show at the end.
    tracker.open(QStringLiteral("$2"), 5, 9);
    // $9 is not among the loaded events. It reaches the tracker as a stored mention and is listed
    // after $4, as the newer one.
    tracker.setStoredMentions(readingEvents({{"$9", Shape::mention}}));
    tracker.recompute(events, shown, true, readerId, {});
    // An ASSERT, since the clearing below proves nothing unless there were mentions to clear.
    ASSERT_EQ(idsOf(tracker.unreadMentions()), (QStringList{"$4", "$9"}));

    // Somewhere in between, the tracker asks to recompute and keeps the rest.
    EXPECT_TRUE(tracker.moveMarker(QStringLiteral("$3"), 3000, false));
    tracker.recompute(events, shown, true, readerId, {});
    // $3 is the marker now and so counts as read itself; $4 is the only loaded event after it.
    EXPECT_EQ(unreadOf(tracker, events), QStringList{"$4"});

    // False means that no recompute is needed, and none follows: the checks below read what
    // moveMarker itself has cleared. The stored mention $9 goes as well, although that event is
    // not loaded.
    EXPECT_FALSE(tracker.moveMarker(QStringLiteral("$4"), 4000, true));
    EXPECT_EQ(tracker.marker(), QStringLiteral("$4"));
    EXPECT_TRUE(tracker.unreadMentions().isEmpty());
    EXPECT_EQ(unreadOf(tracker, events), QStringList{});
    // Asked as if the live end were not reached, which is where the counts from open() are used.
    // The 5 and 9 would show here if moveMarker had kept them.
    const JumpButtonsState buttons = tracker.jumpButtons(false, false, true, false);
    EXPECT_EQ(buttons.mentionCount, 0);
    EXPECT_EQ(buttons.unreadBelowCount, 0);
}

} // namespace
} // namespace zv
