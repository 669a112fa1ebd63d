#include "api/json_reads.h"
#include "api/logger.h"
#include "support/test_json.h"

#include <QJsonDocument>

#include <gtest/gtest.h>
#include <stdexcept>

namespace zv {
namespace {

class JsonReadsTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto &logger = Logger::instance();
        saved = logger.console;
        logger.console = [](const QString &) {};
        logger.listener = nullptr;
        logger.entries.clear();
    }
    void TearDown() override {
        auto &logger = Logger::instance();
        logger.console = saved;
        logger.entries.clear();
    }

    // Log lines written since the last call, each as level and message.
    static QList<LogEvent> takeEntries() {
        QList<LogEvent> entries;
        entries.swap(Logger::instance().entries);
        return entries;
    }

    std::function<void(const QString &)> saved;
};

const QJsonObject content =
    testing::jsonObject(R"({"number": 5, "text": "hi", "list": ["a"], "null": null})");

TEST_F(JsonReadsTest, ValueMismatchLogsPerPolicy) {
    struct Case {
        const char *name;
        QString key;
        TypeMismatchPolicy policy;
        QString expectedWarning; // empty: no log line at all
    };
    const QString thisFile = QStringLiteral(" at json_reads_test.cpp:");
    const Case cases[] = {
        {"number, optional", "number", TypeMismatchPolicy::optional,
         R"(Expected optional "String" in event content for the Key "number" but got "int")"},
        {"number, required", "number", TypeMismatchPolicy::required,
         R"(Expected required "String" in event content for the Key "number" but got "int")"},
        {"list, silent", "list", TypeMismatchPolicy::silent, ""},
        {"missing, optional", "missing", TypeMismatchPolicy::optional, ""},
        {"missing, silent", "missing", TypeMismatchPolicy::silent, ""},
        {"missing, required", "missing", TypeMismatchPolicy::required,
         R"(Expected required "String" in event content for the Key "missing" but got "Null")"},
        {"null, optional", "null", TypeMismatchPolicy::optional, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(tryGetValue<QString>(content, c.key, c.policy), std::nullopt);
        const auto entries = takeEntries();
        if (c.expectedWarning.isEmpty()) {
            EXPECT_TRUE(entries.isEmpty());
            continue;
        }
        ASSERT_EQ(entries.size(), 1);
        EXPECT_EQ(entries[0].level, LogLevel::warning);
        EXPECT_TRUE(entries[0].message.startsWith(c.expectedWarning + thisFile))
            << entries[0].message.toStdString();
    }
}

TEST_F(JsonReadsTest, ValueOfMatchingTypeIsReadWithoutLog) {
    EXPECT_EQ(tryGetValue<QString>(content, "text"), QStringLiteral("hi"));
    EXPECT_EQ(tryGetValue<int>(content, "number"), 5);
    EXPECT_EQ(tryGetValue<QJsonArray>(content, "list"), QJsonArray{"a"});
    EXPECT_EQ(tryGetValue<int>(testing::jsonObject(R"({"n": 5.5})"), "n"), std::nullopt);
    // A null is a value of "dynamic", so nothing is missing even for a required key.
    EXPECT_EQ(tryGetValue<QJsonValue>(content, "null", TypeMismatchPolicy::required), std::nullopt);
    EXPECT_EQ(tryGetValue<QJsonValue>(content, "missing", TypeMismatchPolicy::required),
              std::nullopt);
    ASSERT_EQ(takeEntries().size(), 1); // only the 5.5
}

TEST_F(JsonReadsTest, MapWithOneWrongValueIsAbsentWithVerboseLine) {
    const QJsonObject object = testing::jsonObject(R"({"m": {"a": "x", "b": 1, "c": "z"}})");
    for (const auto policy :
         {TypeMismatchPolicy::optional, TypeMismatchPolicy::required, TypeMismatchPolicy::silent}) {
        SCOPED_TRACE(int(policy));
        EXPECT_EQ(tryGetMap<QString>(object, "m", policy), std::nullopt);
        const auto entries = takeEntries();
        ASSERT_EQ(entries.size(), 1);
        EXPECT_EQ(entries[0].level, LogLevel::verbose);
        EXPECT_TRUE(entries[0].message.startsWith(
            R"(Unable to create "Map<String,String>" in event content for the key "m" at )"))
            << entries[0].message.toStdString();
    }
}

TEST_F(JsonReadsTest, MapIsCopiedInOrder) {
    const QJsonObject object =
        testing::jsonObject(R"({"m": {"a": "x", "b": "y"}, "d": {"k": null, "l": [1]}})");
    const auto texts = tryGetMap<QString>(object, "m");
    ASSERT_TRUE(texts);
    EXPECT_EQ(texts->keys(), QStringList({"a", "b"}));
    EXPECT_EQ(texts->values(), QStringList({"x", "y"}));

    // A null belongs to a map of any values; it does not spoil the map.
    const auto values = tryGetMap<QJsonValue>(object, "d");
    ASSERT_TRUE(values);
    EXPECT_EQ(values->value("k"), QJsonValue(QJsonValue::Null));
    EXPECT_EQ(values->value("l"), QJsonValue(QJsonArray{1}));
    EXPECT_TRUE(takeEntries().isEmpty());
}

TEST_F(JsonReadsTest, MapAtNonObjectAsksPolicy) {
    EXPECT_EQ(tryGetMap<QString>(content, "text"), std::nullopt);
    auto entries = takeEntries();
    ASSERT_EQ(entries.size(), 1);
    EXPECT_TRUE(entries[0].message.startsWith(
        R"(Expected optional "Map<String,String>" in event content for the Key "text" but got "String")"));
    EXPECT_EQ(tryGetMap<QString>(content, "text", TypeMismatchPolicy::silent), std::nullopt);
    EXPECT_TRUE(takeEntries().isEmpty());
}

TEST_F(JsonReadsTest, ListReads) {
    struct Case {
        const char *name;
        QJsonObject object;
        std::optional<QStringList> result;
        LogLevel level;
        QString linePrefix; // empty: no log line
    };
    const Case cases[] = {
        {"texts", testing::jsonObject(R"({"l": ["a", "b"]})"), QStringList{"a", "b"},
         LogLevel::info, ""},
        {"missing", testing::jsonObject("{}"), std::nullopt, LogLevel::info, ""},
        {"null", testing::jsonObject(R"({"l": null})"), std::nullopt, LogLevel::info, ""},
        {"text instead of list", testing::jsonObject(R"({"l": "a"})"), std::nullopt,
         LogLevel::warning,
         R"(Expected optional "List<String>" in event content for the Key "l" but got "String" at )"},
        {"one number among texts", testing::jsonObject(R"({"l": ["a", 2, "c"]})"), std::nullopt,
         LogLevel::verbose,
         R"(Unable to create "List<String>" in event content for the key "l" at )"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(tryGetList<QString>(c.object, "l"), c.result);
        const auto entries = takeEntries();
        if (c.linePrefix.isEmpty()) {
            EXPECT_TRUE(entries.isEmpty());
            continue;
        }
        ASSERT_EQ(entries.size(), 1);
        EXPECT_EQ(entries[0].level, c.level);
        EXPECT_TRUE(entries[0].message.startsWith(c.linePrefix))
            << entries[0].message.toStdString();
    }

    // Nulls are kept in a list of any values.
    const auto values = tryGetList<QJsonValue>(testing::jsonObject(R"({"l": [1, null]})"), "l");
    ASSERT_TRUE(values);
    EXPECT_EQ(*values, QList<QJsonValue>({QJsonValue(1), QJsonValue(QJsonValue::Null)}));
}

TEST(FindSingleMatchTest, Table) {
    struct Case {
        const char *name;
        QList<int> sequence;
        std::optional<int> match;
    };
    const Case cases[] = {
        {"one match", {1, 2, 3}, 2},
        {"two matches", {2, 3, 4}, std::nullopt},
        {"none", {1, 3}, std::nullopt},
        {"empty", {}, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(findSingleMatch(c.sequence, [](int i) { return i % 2 == 0; }), c.match);
    }
}

TEST_F(JsonReadsTest, MapEntriesSkippingFailuresDropsOnlyFailingEntries) {
    const QJsonObject rooms = testing::jsonObject(R"({"!a": 1, "!b": "broken", "!c": 3})");
    const auto converted = mapEntriesSkippingFailures<QMap<QString, int>>(
        rooms, [](const QString &key, const QJsonValue &value) {
            if (!value.isDouble()) {
                throw std::runtime_error("not a number");
            }
            return std::pair(key.mid(1), value.toInt() * 10);
        });
    EXPECT_EQ(converted.keys(), QStringList({"a", "c"}));
    EXPECT_EQ(converted.values(), QList<int>({10, 30}));
    EXPECT_TRUE(takeEntries().isEmpty());
}

} // namespace
} // namespace zv
