#include "api/format_exception.h"
#include "api/logger.h"
#include "api/push_rule_set.h"
#include "support/matrix_spec_fixtures.h"
#include "support/test_json.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace zv {
namespace {

const QString specData = testing::specDataDir();

class PushRuleSetTest : public ::testing::Test {
protected:
    void SetUp() override { Logger::instance().entries.clear(); }
    void TearDown() override { Logger::instance().entries.clear(); }

    static QList<LogEvent> warnings() {
        QList<LogEvent> result;
        for (const LogEvent &entry : Logger::instance().entries) {
            if (entry.level <= LogLevel::warning) {
                result.append(entry);
            }
        }
        return result;
    }
};

TEST_F(PushRuleSetTest, SpecRuleSetRoundTrips) {
    ZV_REQUIRE_TEST_INPUT(testing::missingSpecFixtures());
    const QJsonObject global =
        testing::loadSpecJson(specData + "event-schemas/examples/m.push_rules.yaml")
            .toObject()
            .value("content")
            .toObject()
            .value("global")
            .toObject();
    ASSERT_FALSE(global.isEmpty());
    const PushRuleSet strict = PushRuleSet::fromJson(global);
    const PushRuleSet lenient = PushRuleSet::fromJsonLenient(global);
    EXPECT_EQ(strict.toJson(), global);
    EXPECT_EQ(lenient.toJson(), global);
    EXPECT_TRUE(warnings().isEmpty());
    ASSERT_TRUE(strict.override.has_value());
    EXPECT_EQ(strict.override->first().ruleId, ".m.rule.master");
    EXPECT_FALSE(strict.content.has_value());
    ASSERT_TRUE(strict.room.has_value());
    EXPECT_TRUE(strict.room->isEmpty());
}

TEST_F(PushRuleSetTest, SpecSingleRulesRoundTrip) {
    ZV_REQUIRE_TEST_INPUT(testing::missingSpecFixtures());
    int rules = 0;
    for (const QJsonValue &example :
         testing::specYamlExamples(specData + "api/client-server/pushrules.yaml")) {
        const QJsonObject object = example.toObject();
        if (!object.contains("rule_id")) {
            continue;
        }
        SCOPED_TRACE(object.value("rule_id").toString().toStdString());
        EXPECT_EQ(PushRule::fromJson(object).toJson(), object);
        ++rules;
    }
    EXPECT_GT(rules, 0);
}

TEST_F(PushRuleSetTest, ReadingAndWritingTable) {
    struct Case {
        const char *name;
        const char *json;
        const char *written;
    };
    const Case cases[] = {
        {"an empty kind stays an empty list", R"({"override": []})", R"({"override": []})"},
        {"null conditions are no conditions",
         R"({"room": [{"actions": ["notify"], "conditions": null, "default": false,
                       "enabled": true, "rule_id": "!r:x"}]})",
         R"({"room": [{"actions": ["notify"], "default": false, "enabled": true,
                       "rule_id": "!r:x"}]})"},
        {"a bare condition keeps only its kind",
         R"({"override": [{"actions": [], "conditions": [{"kind": "contains_display_name"}],
                           "default": true, "enabled": true, "rule_id": ".m.rule.x"}]})",
         R"({"override": [{"actions": [], "conditions": [{"kind": "contains_display_name"}],
                           "default": true, "enabled": true, "rule_id": ".m.rule.x"}]})"},
        {"unknown keys are dropped, values kept as they are",
         R"({"content": [{"actions": [{"set_tweak": "sound", "value": "default"}],
                          "conditions": [{"kind": "event_property_is", "key": "content.x",
                                          "value": [1, {"a": null}]}],
                          "default": false, "enabled": false, "pattern": "cake",
                          "rule_id": "cake", "extra": 1}], "other": []})",
         R"({"content": [{"actions": [{"set_tweak": "sound", "value": "default"}],
                          "conditions": [{"kind": "event_property_is", "key": "content.x",
                                          "value": [1, {"a": null}]}],
                          "default": false, "enabled": false, "pattern": "cake",
                          "rule_id": "cake"}]})"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QJsonObject json = testing::jsonObject(c.json);
        ASSERT_FALSE(json.isEmpty());
        EXPECT_EQ(PushRuleSet::fromJson(json).toJson(), testing::jsonObject(c.written));
        EXPECT_EQ(PushRuleSet::fromJsonLenient(json).toJson(), testing::jsonObject(c.written));
    }
}

TEST_F(PushRuleSetTest, MalformedRuleCostsOnlyThatRule) {
    const QJsonObject json = testing::jsonObject(R"({
        "override": [
            {"actions": [], "default": true, "enabled": false, "rule_id": ".m.rule.master"},
            {"actions": ["notify"], "default": true, "enabled": "yes",
             "rule_id": ".m.rule.broken"},
            {"actions": ["notify"], "default": true, "enabled": true,
             "rule_id": ".m.rule.invite_for_me"}
        ],
        "content": [42],
        "room": [{"actions": ["notify"], "conditions": [{"key": "room_id"}],
                  "default": false, "enabled": true, "rule_id": "!room:x"}],
        "underride": "not a list",
        "sender": [{"actions": "notify", "default": false, "enabled": true}]
    })");
    EXPECT_THROW(PushRuleSet::fromJson(json), FormatException);

    const PushRuleSet set = PushRuleSet::fromJsonLenient(json);
    ASSERT_TRUE(set.override.has_value());
    ASSERT_EQ(set.override->size(), 2);
    EXPECT_EQ(set.override->at(0).ruleId, ".m.rule.master");
    EXPECT_EQ(set.override->at(1).ruleId, ".m.rule.invite_for_me");
    ASSERT_TRUE(set.content.has_value());
    EXPECT_TRUE(set.content->isEmpty());
    ASSERT_TRUE(set.room.has_value());
    EXPECT_TRUE(set.room->isEmpty());
    ASSERT_TRUE(set.sender.has_value());
    EXPECT_TRUE(set.sender->isEmpty());
    EXPECT_FALSE(set.underride.has_value());

    const QList<LogEvent> logged = warnings();
    ASSERT_EQ(logged.size(), 5);
    const char *expected[] = {
        R"(the rule at index 0 of the kind "content")",
        R"(the rule ".m.rule.broken" of the kind "override")",
        R"(the rule "!room:x" of the kind "room")",
        R"(the rule at index 0 of the kind "sender")",
        R"(the kind "underride")",
    };
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(expected[i]);
        EXPECT_EQ(logged[i].level, LogLevel::warning);
        EXPECT_TRUE(logged[i].message.endsWith(QString::fromUtf8(expected[i])))
            << logged[i].message.toStdString();
        EXPECT_TRUE(logged[i].error.has_value());
    }
    EXPECT_TRUE(logged[1].error->contains("enabled")) << logged[1].error->toStdString();
}

} // namespace
} // namespace zv
