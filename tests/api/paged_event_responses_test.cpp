/*
 * Checks three paged event answers, room history, event context and relations, by reading JSON and
 * writing it back, and then the JSON that sync filters produce. In a round trip the output must
 * equal the input, so a record may neither lose a key nor add one for an absent optional field.
 * Malformed answers must raise FormatException. Filters are only written, so their output is
 * compared with expected text parsed into an object.
 */
#include "api/event_context_response.h"
#include "api/format_exception.h"
#include "api/get_relating_events_response.h"
#include "api/get_room_events_response.h"
#include "api/sync_filter.h"
#include "support/matrix_spec_fixtures.h"
#include "support/spec_yaml.h"
#include "support/test_json.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace zv {
namespace {

const QString specDir = testing::specDataDir() + QStringLiteral("api/client-server/");

TEST(PagedEventResponsesTest, SpecExamplesRoundTrip) {
    ZV_REQUIRE_TEST_INPUT(testing::missingSpecFixtures());
    const QJsonObject history =
        testing::specExampleWithKeys(specDir + "message_pagination.yaml", {"chunk", "start"});
    const GetRoomEventsResponse page = GetRoomEventsResponse::fromJson(history);
    // The size is asserted first because the next line reads the second event by index.
    ASSERT_EQ(page.chunk.size(), 3);
    EXPECT_EQ(page.chunk[1].type, "m.room.name");
    EXPECT_EQ(page.toJson(), history);

    const QJsonObject context =
        testing::specExampleWithKeys(specDir + "event_context.yaml", {"event", "events_before"});
    const EventContextResponse around = EventContextResponse::fromJson(context);
    // Both fields are optional in the record, so an example without them would pass the round trip
    // and test less than intended.
    ASSERT_TRUE(around.event.has_value());
    ASSERT_TRUE(around.state.has_value());
    EXPECT_EQ(around.toJson(), context);

    const QJsonObject relations =
        testing::specExampleWithKeys(specDir + "relations.yaml", {"chunk", "next_batch"});
    const GetRelatingEventsResponse related = GetRelatingEventsResponse::fromJson(relations);
    EXPECT_EQ(related.nextBatch, "page2_token");
    EXPECT_EQ(related.toJson(), relations);
}

TEST(PagedEventResponsesTest, ReadingTable) {
    // A complete event; the history case with a broken event has only "type" and fails, and that
    // fails the whole page.
    const char *event = R"({"type": "m.room.message", "content": {}, "sender": "@a:x",
                            "event_id": "$e", "origin_server_ts": 1})";
    struct Case {
        const char *name;
        std::function<QJsonObject(const QJsonObject &)> roundTrip;
        QByteArray json;
        bool fails;
    };
    // These three lambdas hide the different record types behind one signature, so that a single
    // table and loop can serve them all.
    const auto history = [](const QJsonObject &j) {
        return GetRoomEventsResponse::fromJson(j).toJson();
    };
    const auto context = [](const QJsonObject &j) {
        return EventContextResponse::fromJson(j).toJson();
    };
    const auto relations = [](const QJsonObject &j) {
        return GetRelatingEventsResponse::fromJson(j).toJson();
    };
    // History needs "start" beside its chunk, while a context may be entirely empty. Optional does
    // not mean unchecked: an event given as a list or a depth given as the text "3" is refused.
    const Case cases[] = {
        {"history with only chunk and start", history, R"({"chunk": [], "start": "s"})", false},
        {"history without start", history, R"({"chunk": []})", true},
        {"history with a broken event", history,
         R"({"chunk": [{"type": "m.room.message"}], "start": "s"})", true},
        {"history with a state event list", history,
         QByteArray(R"({"chunk": [], "start": "s", "end": "e", "state": [)") + event + "]}", false},
        {"empty context", context, "{}", false},
        {"context event as a list", context, R"({"event": []})", true},
        {"context with events", context,
         QByteArray(R"({"event": )") + event + R"(, "events_after": [)" + event + "]}", false},
        {"relations with a recursion depth", relations, R"({"chunk": [], "recursion_depth": 3})",
         false},
        {"relations with a text depth", relations, R"({"chunk": [], "recursion_depth": "3"})",
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QJsonObject json = QJsonDocument::fromJson(c.json).object();
        // A typing slip in a table text would parse to an empty object, and a case that expects
        // failure could then pass for the wrong reason. Only the case that really is "{}" may be
        // empty.
        ASSERT_FALSE(json.isEmpty() && c.json != "{}");
        if (c.fails) {
            EXPECT_THROW(c.roundTrip(json), FormatException);
        } else {
            // The input itself is the expectation, so "recursion_depth": 3 has to survive, and no
            // null may appear for "end" or "state" when they were not given.
            EXPECT_EQ(c.roundTrip(json), json);
        }
    }
}

TEST(SyncFilterTest, WritingTable) {
    StateFilter lazy;
    lazy.lazyLoadMembers = true;
    StateFilter types;
    types.types = QStringList{"m.room.message", "m.room.encrypted", "m.sticker"};
    struct Case {
        const char *name;
        QJsonObject written;
        const char *expected;
    };
    // Unset fields of a state filter are left out, so an empty one is "{}". A room filter still
    // writes its "state" key, with an empty object as the value. The nesting of the C++ values,
    // state filter in room filter in sync filter, is the nesting of the JSON.
    const Case cases[] = {
        {"empty state filter", StateFilter().toJson(), "{}"},
        {"room filter of an empty state filter", RoomFilter().toJson(), R"({"state": {}})"},
        {"the client's sync filter", SyncFilter{RoomFilter{lazy}}.toJson(),
         R"({"room": {"state": {"lazy_load_members": true}}})"},
        {"history by types", types.toJson(),
         R"({"types": ["m.room.message", "m.room.encrypted", "m.sticker"]})"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.written, testing::jsonObject(c.expected));
    }
}

} // namespace
} // namespace zv
