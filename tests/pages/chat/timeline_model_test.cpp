/*
 * Tests how TimelineModel turns a timeline into rows and how little it signals when something
 * changes. Some tests go through an open page: events are added to a sync builder, applied to the
 * client, and the page's own model is watched. Others build a separate model and call reset() with
 * a private Timeline and a VisibleEventsIndex, which lets them alter events or hold some back
 * between two builds. Rows, events and the fixture's ids all run newest first, so row 0 is the
 * latest event.
 */
#include "pages/chat/chat_page_test_fixture.h"
#include "pages/chat/timeline_model.h"
#include "pages/chat/visible_events_index.h"
#include "room/room.h"
#include "room/timeline.h"
#include "support/event_json.h"

#include <functional>
#include <gtest/gtest.h>

namespace zv::testing {
namespace {

const QString roomId = QStringLiteral("!dev:localhost");
const QString bob = QStringLiteral("@bob:localhost");

// What a list view attached to the model is told.
struct ChangeRecorder {
    // Connects to the three signals with lambdas that capture this, so a recorder must stay where
    // it was built; its QObject member also rules out copying. Anything signalled before
    // construction is not seen, which is why tests create it after the first build.
    explicit ChangeRecorder(const TimelineModel &model) {
        QObject::connect(&model, &QAbstractItemModel::dataChanged, &context,
                         [this](const QModelIndex &from, const QModelIndex &to) {
                             // A dataChanged range includes both ends. Spreading it into a set
                             // makes one wide signal and several narrow ones compare equal.
                             for (int row = from.row(); row <= to.row(); ++row) {
                                 changed.insert(row);
                             }
                         });
        QObject::connect(&model, &QAbstractItemModel::rowsInserted, &context,
                         [this](const QModelIndex &, int first, int last) {
                             inserted.append({first, last});
                         });
        QObject::connect(&model, &QAbstractItemModel::modelReset, &context, [this] { ++resets; });
    }
    void clear() {
        changed.clear();
        inserted.clear();
        resets = 0;
    }

    // Receiver of the connections: when the recorder is destroyed, this object takes them down
    // with it, so the model cannot call into a dead recorder.
    QObject context;
    QSet<int> changed;
    QList<QPair<int, int>> inserted;
    int resets = 0;
};

// Adds a room with alternating senders to the page fixture, plus helpers to build timelines and
// indexes apart from the page. buildRoom() has to run before openPage(), and ids is filled by
// buildRoom() alone, so events delivered later are not in it.
class TimelineModelTest : public ChatPageFixture {
protected:
    // Alice (the own user, power 100) and Bob (power 0) take turns, `count` messages.
    void buildRoom(int count) {
        RoomSyncBuilder &room = sync.joined(roomId);
        room.member(sync.ownUserId(), QStringLiteral("join"), QStringLiteral("Alice"))
            .member(bob, QStringLiteral("join"), QStringLiteral("Bob"))
            .state(QStringLiteral("m.room.power_levels"), QString(),
                   QJsonObject{{QStringLiteral("users"), QJsonObject{{sync.ownUserId(), 100}}}});
        for (int i = 0; i < count; ++i) {
            // Even numbers are Bob's and odd ones the own user's. With an even count the newest
            // message is therefore the own user's, and so are all even positions in ids: of 10
            // messages, ids[2] is message 7.
            room.message(i % 2 ? sync.ownUserId() : bob, QStringLiteral("message %1").arg(i));
            ids.prepend(room.lastEventId());
        }
        sync.applyTo(*client);
    }

    // Adds events to the existing room and syncs them to the open page. The wait afterwards comes
    // before any check, so callers can assert right away.
    void deliver(const std::function<void(RoomSyncBuilder &)> &apply) {
        apply(sync.joined(roomId));
        sync.applyTo(*client);
        settleBriefly();
    }

    // A timeline of its own over the newest events of the page's timeline, from `skip` on.
    std::shared_ptr<Timeline> timelineOf(qsizetype skip = 0) {
        // The events go into a new chunk, so a test can change them without touching the page's
        // timeline. The room itself is shared with the page.
        TimelineChunk chunk;
        chunk.events = page->timeline()->chunk.events.mid(skip);
        return std::make_shared<Timeline>(page->timeline()->room, chunk);
    }

    // Leaving out the newest `skip` events gives the index as it was before they arrived, while
    // the timeline passed along may already hold them.
    static VisibleEventsIndex indexOf(const Timeline &timeline, qsizetype skip = 0) {
        return VisibleEventsIndex::build(timeline.chunk.events.mid(skip));
    }

    // Looks up the role number by its name, as a delegate would use it. A name the model does not
    // know yields role 0, not an error, so a misspelt name shows up only as an unexpected value.
    QVariant role(const TimelineModel &model, int row, const char *name) const {
        return model.data(model.index(row), model.roleNames().key(name));
    }

    // Newest first.
    QStringList ids;
};

TEST_F(TimelineModelTest, OnlyRowsWhoseItemChangedAreSignalled) {
    buildRoom(20);
    openPage(roomId);
    const TimelineModel &model = page->model();
    ASSERT_EQ(model.count(), 20);
    const QString reactedId = ids[5];

    struct Step {
        const char *what;
        std::function<void(RoomSyncBuilder &)> apply;
        QSet<int> changed;
        QList<QPair<int, int>> inserted;
    };
    // The steps build on one another in the same room. Reactions and edits touch just their target
    // row and add none. In the last step the rows are numbered after the insertion: the new
    // message takes row 0, and the former row 0 is signalled as row 1.
    const Step steps[] = {
        {"a reaction on an older message",
         [&](RoomSyncBuilder &room) {
             room.event(QStringLiteral("m.reaction"), bob,
                        QJsonObject{{QStringLiteral("m.relates_to"),
                                     QJsonObject{{QStringLiteral("rel_type"),
                                                  QStringLiteral("m.annotation")},
                                                 {QStringLiteral("event_id"), reactedId},
                                                 {QStringLiteral("key"), QStringLiteral("👍")}}}});
         },
         {5},
         {}},
        {"an edit of another message",
         [&](RoomSyncBuilder &room) {
             room.event(
                 QStringLiteral("m.room.message"), sync.ownUserId(),
                 QJsonObject{{QStringLiteral("msgtype"), QStringLiteral("m.text")},
                             {QStringLiteral("body"), QStringLiteral("* edited")},
                             {QStringLiteral("m.new_content"),
                              QJsonObject{{QStringLiteral("msgtype"), QStringLiteral("m.text")},
                                          {QStringLiteral("body"), QStringLiteral("edited")}}},
                             {QStringLiteral("m.relates_to"),
                              QJsonObject{{QStringLiteral("rel_type"), QStringLiteral("m.replace")},
                                          {QStringLiteral("event_id"), ids[8]}}}});
         },
         {8},
         {}},
        {"a new message: only the one above it learns of its new neighbour",
         [&](RoomSyncBuilder &room) { room.message(bob, QStringLiteral("newest")); },
         {1},
         {{0, 0}}},
    };
    ChangeRecorder recorder(model);
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        // Clearing before each step keeps the signals of the previous one out of the comparison.
        recorder.clear();
        deliver(step.apply);
        EXPECT_EQ(recorder.resets, 0);
        EXPECT_EQ(recorder.changed, step.changed);
        EXPECT_EQ(recorder.inserted, step.inserted);
    }
    EXPECT_EQ(role(model, 0, "body"), QStringLiteral("newest"));
    // The new message moved everything down by one, so the edited message is now in row 9, not 8;
    // looking it up by id avoids counting.
    EXPECT_EQ(role(model, model.rowOfEvent(ids[8]), "body"), QStringLiteral("edited"));

    recorder.clear();
    page->selection().toggle(ids[3]);
    EXPECT_EQ(recorder.changed, (QSet<int>{model.rowOfEvent(ids[3])})) << "selection is cheap";
    EXPECT_TRUE(role(model, model.rowOfEvent(ids[3]), "selected").toBool());
}

TEST_F(TimelineModelTest, ASendStatusChangeSignalsItsRowAlone) {
    buildRoom(10);
    openPage(roomId);
    // A private timeline is needed because the send status is about to be overwritten by hand.
    const auto timeline = timelineOf();
    ASSERT_EQ(timeline->chunk.events[2].sender, sync.ownUserId());
    timeline->chunk.events[2].status = EventStatus::sending;
    TimelineModel model;
    model.reset(timeline, indexOf(*timeline), {}, sync.ownUserId(), clock->now());
    EXPECT_EQ(role(model, 2, "status"), QStringLiteral("sending"));
    EXPECT_FALSE(role(model, 2, "canEdit").toBool()) << "not sent yet";

    ChangeRecorder recorder(model);
    // The status changes in place, in the same Timeline object the model already has. The model
    // must therefore compare with what it built earlier; comparing timeline pointers would find
    // nothing new.
    timeline->chunk.events[2].status = EventStatus::sent;
    model.reset(timeline, indexOf(*timeline), {}, sync.ownUserId(), clock->now());
    EXPECT_EQ(recorder.changed, (QSet<int>{2}));
    EXPECT_EQ(recorder.resets, 0);
    EXPECT_EQ(role(model, 2, "status"), QStringLiteral("sent"));
    EXPECT_TRUE(role(model, 2, "canEdit").toBool());

    recorder.clear();
    TimelineItemSettings settings;
    settings.renderHtml = false;
    // The following reset() gets the same events, so the changed setting is the only reason for
    // rows to differ, and all of them must be signalled.
    model.setItemSettings(settings);
    model.reset(timeline, indexOf(*timeline), {}, sync.ownUserId(), clock->now());
    EXPECT_EQ(recorder.changed.size(), model.count()) << "a setting every item follows";
}

TEST_F(TimelineModelTest, KeepsAtMost256BuiltItemsAndRebuildsNothingUnchanged) {
    buildRoom(300);
    openPage(roomId);
    TimelineModel model;
    const auto timeline = timelineOf();
    ASSERT_EQ(timeline->chunk.events.size(), 30) << "the page loads 30 to start with";
    // A longer list than the page holds: the same events again under other ids.
    TimelineChunk chunk;
    // Ten copies of the 30 loaded events make 300 rows.
    for (int copy = 0; copy < 10; ++copy) {
        // Copied by value, because the id is changed. The suffix keeps ids unique across the
        // copies, from -0 to -9.
        for (Event event : timeline->chunk.events) {
            event.eventId += QStringLiteral("-%1").arg(copy);
            chunk.events.append(event);
        }
    }
    const auto longTimeline = std::make_shared<Timeline>(timeline->room, chunk);
    const VisibleEventsIndex index = indexOf(*longTimeline);
    model.reset(longTimeline, index, {}, sync.ownUserId(), clock->now());
    ASSERT_EQ(model.count(), 300);
    // Reading a role makes the model build that row's item. Checking the limit after each read
    // shows that it holds while rows are visited, not merely at the end.
    for (int row = 0; row < model.count(); ++row) {
        EXPECT_FALSE(role(model, row, "body").toString().isEmpty());
        ASSERT_LE(model.cachedItemCount(), TimelineModel::maxCachedItems);
    }
    // Equality, not just an upper bound: after 300 reads the cache must be full, so a model that
    // kept nothing would fail here.
    EXPECT_EQ(model.cachedItemCount(), TimelineModel::maxCachedItems);

    ChangeRecorder recorder(model);
    // A freshly built index with the same content must count as no change, even though many items
    // have already left the cache.
    model.reset(longTimeline, indexOf(*longTimeline), {}, sync.ownUserId(), clock->now());
    EXPECT_TRUE(recorder.changed.isEmpty());
    EXPECT_EQ(recorder.resets, 0);
}

TEST_F(TimelineModelTest, NewMessagesAtTheNewestEndRiseInOnce) {
    buildRoom(10);
    openPage(roomId);
    EXPECT_FALSE(page->model().takeEntryAnimation(page->model().itemKeyAt(0)))
        << "the first build after opening animates nothing";
    deliver([](RoomSyncBuilder &room) { room.message(bob, QStringLiteral("arrives")); });
    // Taking the animation also uses it up, so a row that is drawn again later does not rise a
    // second time.
    EXPECT_TRUE(page->model().takeEntryAnimation(page->model().itemKeyAt(0)));
    EXPECT_FALSE(page->model().takeEntryAnimation(page->model().itemKeyAt(0))) << "once";

    struct Case {
        const char *what;
        qsizetype before; // new events between the two builds
        bool nearNewestEnd;
        bool atLiveEnd;
        bool newTimeline;
        int animated; // the newest rows that rise in
    };
    // Only events added at the newest end between two builds of the same timeline may animate, and
    // only while the view is near that end and the timeline is at its live end. The entries after
    // the first four each break one of these conditions and expect none.
    const Case cases[] = {
        {"first build", -1, true, true, false, 0},
        {"one new event near the end", 1, true, true, false, 1},
        {"two new events", 2, true, true, false, 2},
        {"nothing new", 0, true, true, false, 0},
        {"scrolled up more than 24 px", 1, false, true, false, 0},
        {"a later part of the timeline is not loaded", 1, true, false, false, 0},
        {"a new timeline", 1, true, true, true, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TimelineModel model;
        const auto timeline = timelineOf();
        timeline->allowNewEvents = c.atLiveEnd;
        if (c.before >= 0) {
            // The timeline already holds all events; the shortened index makes the model show
            // fewer. With `before` at 2 the first build has 8 rows, and the next one finds two new
            // ones. A value of -1 skips this step, so the build below is the first.
            model.reset(timeline, indexOf(*timeline, c.before), {}, sync.ownUserId(), clock->now());
        }
        // Set before the second build, as that is the one that decides which rows animate.
        model.setNearNewestEnd(c.nearNewestEnd);
        // A second timelineOf() holds the same events in another object, which the model must
        // treat as a different timeline, not as new messages arriving.
        const auto shown = c.newTimeline ? timelineOf() : timeline;
        model.reset(shown, indexOf(*shown), {}, sync.ownUserId(), clock->now());
        for (int row = 0; row < model.count(); ++row) {
            SCOPED_TRACE(row);
            const QString key = model.itemKeyAt(row);
            // New rows are at the top: with two animated, rows 0 and 1 give true and row 2 onwards
            // false.
            EXPECT_EQ(model.takeEntryAnimation(key), row < c.animated);
            EXPECT_FALSE(model.takeEntryAnimation(key));
        }
    }
}

TEST_F(TimelineModelTest, FlagsRolesFollowTheFlagsContext) {
    buildRoom(4);
    openPage(roomId);
    const auto timeline = timelineOf();
    const QString own = sync.ownUserId();
    // Newest first: ids[0] is Alice's, ids[1] Bob's.
    struct Case {
        const char *what;
        bool hasLeftRoom;
        QStringList accounts;
        bool ownCanEdit;
        bool bobCanEdit;
        bool canPin;
        bool canSend;
    };
    // An empty account list falls back to the own user. With Bob's account added, his message
    // becomes editable too. Having left the room switches off editing, pinning and sending,
    // whatever the accounts.
    const Case cases[] = {
        {"no accounts given: the own user", false, {}, true, false, true, true},
        {"the own account", false, {own}, true, false, true, true},
        {"two accounts in the room", false, {own, bob}, true, true, true, true},
        {"left the room", true, {own}, false, false, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TimelineModel model;
        // Given before reset(), so the rows are built with these flags from the start.
        model.setFlagsContext(c.hasLeftRoom, c.accounts);
        model.reset(timeline, indexOf(*timeline), {}, own, clock->now());
        const int ownRow = model.rowOfEvent(ids[0]);
        const int bobRow = model.rowOfEvent(ids[1]);
        ASSERT_EQ(model.rows()[ownRow].sender, own);
        EXPECT_EQ(role(model, ownRow, "canEdit").toBool(), c.ownCanEdit);
        EXPECT_EQ(role(model, bobRow, "canEdit").toBool(), c.bobCanEdit);
        EXPECT_EQ(role(model, bobRow, "canPin").toBool(), c.canPin);
        EXPECT_EQ(role(model, bobRow, "canSend").toBool(), c.canSend);
        // Does not depend on the context: it stays true even after leaving the room.
        EXPECT_TRUE(role(model, bobRow, "notRedacted").toBool());
        // The row's own flags and the role read through data() have to agree.
        EXPECT_EQ(model.rows()[ownRow].flags.canEdit, c.ownCanEdit);
    }
}

TEST_F(TimelineModelTest, RowsReadTheirEventsText) {
    RoomSyncBuilder &room = sync.joined(roomId);
    room.canonicalAlias(QStringLiteral("#developers:localhost"))
        .member(sync.ownUserId(), QStringLiteral("join"), QStringLiteral("Alice"))
        .member(bob, QStringLiteral("join"), QStringLiteral("Bob"))
        .state(QStringLiteral("m.room.power_levels"), QString(),
               QJsonObject{{QStringLiteral("users"), QJsonObject{{sync.ownUserId(), 100}}}})
        .message(sync.ownUserId(), QStringLiteral("Lunch?"));
    const QString question = room.lastEventId();
    // The body starts with the quoted question, as replies carry it for clients that do not show
    // the relation. The row should show only what follows the blank line.
    room.event(
        QStringLiteral("m.room.message"), bob,
        QJsonObject{{QStringLiteral("msgtype"), QStringLiteral("m.text")},
                    {QStringLiteral("body"), QStringLiteral("> <@alice:localhost> Lunch?\n\nYes")},
                    {QStringLiteral("m.relates_to"),
                     QJsonObject{{QStringLiteral("m.in_reply_to"),
                                  QJsonObject{{QStringLiteral("event_id"), question}}}}}});
    const QString answer = room.lastEventId();
    // The event is sent by the own user while `by` names Bob. The expected text says Bob, so the
    // name must come from the content and not from the sender.
    room.timelineState(QStringLiteral("com.zavivari.history_cleared"), QString(),
                       QJsonObject{{QStringLiteral("before"), 1}, {QStringLiteral("by"), bob}},
                       sync.ownUserId());
    const QString clear = room.lastEventId();
    sync.applyTo(*client);
    openPage(roomId);
    const auto timeline = timelineOf();
    TimelineModel model;
    model.reset(timeline, indexOf(*timeline), {}, sync.ownUserId(), clock->now());
    struct Case {
        const char *what;
        QString eventId;
        QString body;
    };
    const Case cases[] = {
        {"a reply without the quote it carries", answer, QStringLiteral("Yes")},
        {"a history clear names who cleared", clear, QStringLiteral("Bob cleared the chat")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const int row = model.rowOfEvent(c.eventId);
        // A negative row means the event has none; stopping here keeps the role from being read
        // through an invalid index.
        ASSERT_GE(row, 0);
        EXPECT_EQ(role(model, row, "body").toString(), c.body);
    }
}

// A run's "More events" line hangs on its newest event; an event drawn as a bubble or as
// nothing must not take it, or the folded joins could not be opened.
TEST_F(TimelineModelTest, EveryFoldedRunKeepsItsToggleWhenTheNewestEventIsNoInfoRow) {
    // Fixed up front because the redaction inside the event has to name the same id as the event
    // itself.
    const QString removedId = QStringLiteral("$removedTopic");
    struct Case {
        const char *what;
        std::function<void(RoomSyncBuilder &)> addNewest;
    };
    const Case cases[] = {
        {"a poll",
         [](RoomSyncBuilder &room) {
             room.event(QStringLiteral("org.matrix.msc3381.poll.start"), bob,
                        QJsonObject{{QStringLiteral("body"), QStringLiteral("Lunch?")}});
         }},
        {"a removed topic change, drawn as nothing",
         [&](RoomSyncBuilder &room) {
             // Written as raw JSON to deliver a topic event that is already redacted: its content
             // is empty and the redaction sits in its unsigned data.
             room.rawTimelineEvent(roomEventJson(
                 QStringLiteral("m.room.topic"), removedId, bob, clock->now().toMSecsSinceEpoch(),
                 QJsonObject(), QString(),
                 QJsonObject{{QStringLiteral("redacted_because"),
                              redactionJson(QStringLiteral("$redaction"), bob,
                                            clock->now().toMSecsSinceEpoch(), removedId)}}));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The pointer difference is the position in the table, so each case gets a room of its own
        // and no events from the one before.
        const QString room = QStringLiteral("!fold%1:localhost").arg(&c - cases);
        RoomSyncBuilder &builder = sync.joined(room);
        builder.member(sync.ownUserId(), QStringLiteral("join"), QStringLiteral("Alice"))
            .member(bob, QStringLiteral("join"), QStringLiteral("Bob"))
            .message(bob, QStringLiteral("hello"));
        QStringList joins;
        for (const char *user : {"carol", "dave", "erin"}) {
            const QString id = QStringLiteral("@%1:localhost").arg(QLatin1String(user));
            // State key and sender are the same user, which makes this a person joining by
            // themselves. The three joins follow each other directly and form the run to be
            // folded.
            builder.timelineState(
                QStringLiteral("m.room.member"), id,
                QJsonObject{{QStringLiteral("membership"), QStringLiteral("join")}}, id);
            joins.append(builder.lastEventId());
        }
        c.addNewest(builder);
        const QString newestId = builder.lastEventId();
        sync.applyTo(*client);
        openPage(room);
        const auto timeline = timelineOf();
        TimelineModel model;
        model.reset(timeline, indexOf(*timeline), {}, sync.ownUserId(), clock->now());

        // Even an event drawn as nothing keeps row 0; it must not become part of the run or carry
        // its line.
        ASSERT_EQ(model.rowOfEvent(newestId), 0);
        EXPECT_FALSE(model.rows()[0].folded);
        EXPECT_FALSE(model.rows()[0].foldToggle);
        QStringList toggles;
        QStringList folded;
        for (const TimelineModel::Row &row : model.rows()) {
            if (row.foldToggle) {
                toggles.append(row.eventId);
                // The count covers the whole run, including the row that carries the line: two
                // folded joins plus that one.
                EXPECT_EQ(row.foldCount, 3);
            }
            if (row.folded) {
                folded.append(row.eventId);
            }
        }
        EXPECT_EQ(toggles, QStringList{joins.last()}) << "the newest join carries the line";
        // joins is oldest first while rows are newest first, hence the reversed order: Dave, then
        // Carol.
        EXPECT_EQ(folded, (QStringList{joins[1], joins[0]}));

        // Expanding is passed in as a set of event ids. With all three joins in it, the toggle row
        // reports itself expanded and no row stays folded.
        const QSet<QString> expanded(joins.cbegin(), joins.cend());
        model.reset(timeline, indexOf(*timeline), expanded, sync.ownUserId(), clock->now());
        EXPECT_TRUE(model.rows()[model.rowOfEvent(joins.last())].foldExpanded);
        for (const TimelineModel::Row &row : model.rows()) {
            EXPECT_FALSE(row.folded) << row.eventId.toStdString();
        }
        // Closed before the next case opens its own room in the same fixture.
        closePage();
    }
}

} // namespace
} // namespace zv::testing
