#include "api/format_exception.h"
#include "api/logger.h"
#include "api/matrix_event.h"
#include "api/presence_event.h"
#include "support/matrix_spec_fixtures.h"
#include "support/test_json.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace zv {
namespace {

class EventRecordTest : public ::testing::Test {
protected:
    void SetUp() override { Logger::instance().entries.clear(); }
    void TearDown() override { Logger::instance().entries.clear(); }

    static QStringList warnings() { return testing::loggedTexts(LogLevel::warning); }
};

TEST_F(EventRecordTest, MatrixEventReadsAndWritesBack) {
    struct Case {
        const char *name;
        const char *input;
        // Empty: written back unchanged.
        const char *expected;
    };
    const Case cases[] = {
        {"message with all keys",
         R"({"type":"m.room.message","content":{"body":"hi","list":[1,{"a":[]}]},)"
         R"("sender":"@a:x","event_id":"$1","room_id":"!r:x","origin_server_ts":1700000000123,)"
         R"("unsigned":{"age":5},"redacts":"$0"})",
         ""},
        {"empty state key kept",
         R"({"type":"m.room.name","content":{},"sender":"@a:x",)"
         R"("state_key":"","event_id":"$1","origin_server_ts":0})",
         ""},
        {"negative time",
         R"({"type":"t","content":{},"sender":"@a:x","event_id":"$1",)"
         R"("origin_server_ts":-1})",
         ""},
        {"null unsigned and room id left out",
         R"({"type":"t","content":{},"sender":"@a:x","event_id":"$1","origin_server_ts":1,)"
         R"("unsigned":null,"room_id":null})",
         R"({"content":{},"event_id":"$1","origin_server_ts":1,"sender":"@a:x","type":"t"})"},
        {"unknown keys dropped",
         R"({"type":"t","content":{},"sender":"@a:x","event_id":"$1","origin_server_ts":1,)"
         R"("age":3,"user_id":"@a:x"})",
         R"({"content":{},"event_id":"$1","origin_server_ts":1,"sender":"@a:x","type":"t"})"},
        {"largest time",
         R"({"type":"t","content":{},"sender":"@a:x","event_id":"$1",)"
         R"("origin_server_ts":8640000000000000})",
         ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QJsonObject input = testing::jsonObject(c.input);
        const QJsonObject expected = *c.expected ? testing::jsonObject(c.expected) : input;
        EXPECT_EQ(testing::compactJson(MatrixEvent::fromJson(input).toJson()),
                  testing::compactJson(expected));
    }
    EXPECT_TRUE(warnings().isEmpty());
}

TEST_F(EventRecordTest, MatrixEventFailsOnBadRequiredOrStrictKeys) {
    struct Case {
        const char *name;
        const char *input;
        const char *messagePart;
    };
    const Case cases[] = {
        {"no event id", R"({"type":"t","content":{},"sender":"@a:x","origin_server_ts":1})",
         "\"event_id\""},
        {"no time", R"({"type":"t","content":{},"sender":"@a:x","event_id":"$1"})",
         "\"origin_server_ts\""},
        {"fractional time",
         R"({"type":"t","content":{},"sender":"@a:x","event_id":"$1","origin_server_ts":1.5})",
         "\"origin_server_ts\""},
        {"time out of range",
         R"({"type":"t","content":{},"sender":"@a:x","event_id":"$1",)"
         R"("origin_server_ts":8640000000000001})",
         "millisecondsSinceEpoch"},
        {"huge time",
         R"({"type":"t","content":{},"sender":"@a:x","event_id":"$1",)"
         R"("origin_server_ts":1e300})",
         "millisecondsSinceEpoch"},
        {"room id not text",
         R"({"type":"t","content":{},"sender":"@a:x","event_id":"$1",)"
         R"("origin_server_ts":1,"room_id":5})",
         "\"room_id\""},
        {"unsigned not object",
         R"({"type":"t","content":{},"sender":"@a:x","event_id":"$1",)"
         R"("origin_server_ts":1,"unsigned":[]})",
         "\"unsigned\""},
        {"redacts not text",
         R"({"type":"t","content":{},"sender":"@a:x","event_id":"$1",)"
         R"("origin_server_ts":1,"redacts":true})",
         "\"redacts\""},
        {"content not object",
         R"({"type":"t","content":"x","sender":"@a:x","event_id":"$1",)"
         R"("origin_server_ts":1})",
         "\"content\""},
        {"no sender", R"({"type":"t","content":{},"event_id":"$1","origin_server_ts":1})",
         "\"sender\""},
        {"first failing key reported", R"({"content":{},"origin_server_ts":1})", "\"event_id\""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            MatrixEvent::fromJson(testing::jsonObject(c.input));
            ADD_FAILURE() << "read did not fail";
        } catch (const FormatException &e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.messagePart)))
                << e.message().toStdString();
        }
    }
}

TEST_F(EventRecordTest, StateKeyIsLenientAndWrittenPerLevel) {
    const QJsonObject noStateKey =
        testing::jsonObject(R"({"type":"t","content":{},"sender":"@a:x"})");
    EXPECT_EQ(testing::compactJson(StrippedStateEvent::fromJson(noStateKey).toJson()),
              R"({"content":{},"sender":"@a:x","state_key":null,"type":"t"})");

    const QJsonObject numberStateKey = testing::jsonObject(
        R"({"type":"t","content":{},"sender":"@a:x","state_key":3,"event_id":"$1","origin_server_ts":1})");
    const MatrixEvent event = MatrixEvent::fromJson(numberStateKey);
    EXPECT_FALSE(event.stateKey.has_value());
    EXPECT_FALSE(event.toJson().contains("state_key"));
    ASSERT_EQ(warnings().size(), 1);
    EXPECT_TRUE(warnings()[0].startsWith("Expected optional \"String\""));
}

TEST_F(EventRecordTest, RecordKeepsItsOwnCopyOfContent) {
    QJsonObject source = testing::jsonObject(
        R"({"type":"t","content":{"list":[1]},"sender":"@a:x","event_id":"$1","origin_server_ts":1,"unsigned":{"age":1}})");
    const MatrixEvent event = MatrixEvent::fromJson(source);

    QJsonObject content = source["content"].toObject();
    content["list"] = QJsonArray{2};
    source["content"] = content;
    source["unsigned"] = QJsonObject{{"age", 9}};
    QJsonObject written = event.toJson();
    written["content"] = QJsonObject();

    EXPECT_EQ(event.content["list"].toArray(), QJsonArray{1});
    EXPECT_EQ(event.unsignedData->value("age").toInt(), 1);
    EXPECT_EQ(event.originServerTs.toMSecsSinceEpoch(), 1);
}

TEST_F(EventRecordTest, PresenceEventReadsTypedAndRawContent) {
    struct Case {
        const char *name;
        const char *content;
        PresenceType presence;
    };
    const Case cases[] = {
        {"online", R"({"presence":"online","last_active_ago":5,"currently_active":true})",
         PresenceType::online},
        {"unknown name", R"({"presence":"busy"})", PresenceType::offline},
        {"missing", R"({})", PresenceType::offline},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QJsonObject json = testing::jsonObject(R"({"type":"m.presence","sender":"@a:x"})");
        json["content"] = testing::jsonObject(c.content);
        const PresenceEvent event = PresenceEvent::fromJson(json);
        EXPECT_EQ(event.presence.presence, c.presence);
        EXPECT_EQ(event.content, json["content"].toObject());
        EXPECT_EQ(testing::compactJson(event.toJson()), testing::compactJson(json));
    }
    EXPECT_THROW(PresenceEvent::fromJson(
                     testing::jsonObject(R"({"type":"m.presence","sender":"@a:x","content":[]})")),
                 FormatException);
}

// What the record of an example's shape writes back: the keys it knows.
QJsonObject knownKeys(const QJsonObject &example, const QStringList &keys) {
    QJsonObject kept;
    for (const QString &key : keys) {
        if (example.contains(key)) {
            kept.insert(key, example.value(key));
        }
    }
    return kept;
}

QJsonObject readAndWriteByShape(const QJsonObject &example, QJsonObject &expected) {
    QStringList keys = {"type", "content"};
    if (example.contains("event_id")) {
        keys << "sender"
             << "state_key"
             << "event_id"
             << "origin_server_ts"
             << "unsigned"
             << "room_id"
             << "redacts";
        expected = knownKeys(example, keys);
        return MatrixEvent::fromJson(example).toJson();
    }
    if (example.contains("state_key")) {
        keys << "sender"
             << "state_key";
        expected = knownKeys(example, keys);
        return StrippedStateEvent::fromJson(example).toJson();
    }
    if (example.value("type") == "m.presence") {
        keys << "sender";
        expected = knownKeys(example, keys);
        const PresenceEvent event = PresenceEvent::fromJson(example);
        EXPECT_EQ(event.presence.presence, PresenceType::online);
        return event.toJson();
    }
    if (example.contains("sender")) {
        keys << "sender";
        expected = knownKeys(example, keys);
        return BasicEventWithSender::fromJson(example).toJson();
    }
    expected = knownKeys(example, keys);
    return BasicEvent::fromJson(example).toJson();
}

TEST_F(EventRecordTest, EverySpecEventExampleReadsAndWritesBack) {
    ZV_REQUIRE_TEST_INPUT(testing::missingSpecFixtures());
    const QDir examples(testing::specDataDir() + "event-schemas/examples");
    const QStringList files = examples.entryList({"*.yaml", "*.json"}, QDir::Files, QDir::Name);
    ASSERT_GT(files.size(), 80);
    int events = 0;
    for (const QString &file : files) {
        SCOPED_TRACE(file.toStdString());
        const QJsonValue example = testing::loadSpecJson(examples.filePath(file));
        const QJsonArray list = example.isArray() ? example.toArray() : QJsonArray{example};
        for (const QJsonValue &element : list) {
            ASSERT_TRUE(element.isObject());
            QJsonObject expected;
            try {
                const QJsonObject written = readAndWriteByShape(element.toObject(), expected);
                EXPECT_EQ(testing::compactJson(written), testing::compactJson(expected));
                ++events;
            } catch (const FormatException &e) {
                ADD_FAILURE() << e.message().toStdString();
            }
        }
    }
    EXPECT_GT(events, 85);
    EXPECT_TRUE(warnings().isEmpty()) << warnings().join('\n').toStdString();
}

} // namespace
} // namespace zv
