#include "api/format_exception.h"
#include "api/logger.h"
#include "api/versions_response.h"
#include "support/matrix_spec_fixtures.h"
#include "support/spec_yaml.h"
#include "support/test_json.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace zv {
namespace {

const QString specDir = testing::specDataDir() + QStringLiteral("api/client-server/");

TEST(VersionComparisonTest, Table) {
    struct Case {
        const char *version;
        const char *minimum;
        bool expected;
        bool warns;
    };
    const Case cases[] = {
        {"v1.12", "v1.11", true, false},   {"v1.2", "v1.11", false, false},
        {"v1.11", "v1.11", true, false},   {"r0.6.1", "v1.11", false, false},
        {"v1", "v1.11", true, false},      {"v2.0", "v1.11", true, false},
        {"v1.11.1", "v1.11", true, false}, {"v1.x", "v1.11", false, true},
        {"", "v1.11", false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.version) + " >= " + c.minimum);
        auto &logger = Logger::instance();
        logger.entries.clear();
        EXPECT_EQ(isVersionGreaterThanOrEqualTo(QString::fromUtf8(c.version),
                                                QString::fromUtf8(c.minimum)),
                  c.expected);
        ASSERT_EQ(logger.entries.size(), c.warns ? 1 : 0);
        if (c.warns) {
            EXPECT_EQ(logger.entries[0].level, LogLevel::warning);
            EXPECT_EQ(logger.entries[0].message,
                      QStringLiteral("[_isVersionGreaterThanOrEqualTo] Failed to parse version ") +
                          QString::fromUtf8(c.version));
            EXPECT_TRUE(logger.entries[0].error.has_value());
        }
    }
    EXPECT_TRUE(serverSupportsVersion(QStringLiteral("v1.11")));
    EXPECT_FALSE(serverSupportsVersion(QStringLiteral("v1.10")));
}

TEST(VersionsResponseTest, SpecExampleRoundTrips) {
    ZV_REQUIRE_TEST_INPUT(testing::missingSpecFixtures());
    const QJsonObject example =
        testing::specExampleWithKeys(specDir + "versions.yaml", {QStringLiteral("versions")});
    const VersionsResponse response = VersionsResponse::fromJson(example);
    EXPECT_EQ(response.versions, QStringList({"r0.0.1", "v1.1"}));
    ASSERT_TRUE(response.unstableFeatures.has_value());
    EXPECT_EQ(response.unstableFeatures->value("org.example.my_feature"), true);
    EXPECT_EQ(response.toJson(), example);
}

TEST(VersionsResponseTest, ReadingTable) {
    struct Case {
        const char *name;
        const char *json;
        bool fails;
        const char *written;
    };
    const Case cases[] = {
        {"without unstable features", R"({"versions": ["v1.11"]})", false,
         R"({"versions": ["v1.11"]})"},
        {"number among versions", R"({"versions": ["v1.11", 12]})", true, ""},
        {"no versions", R"({"unstable_features": {}})", true, ""},
        {"feature flag not a boolean", R"({"versions": [], "unstable_features": {"a": "yes"}})",
         true, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.fails) {
            EXPECT_THROW(VersionsResponse::fromJson(testing::jsonObject(c.json)), FormatException);
            continue;
        }
        const VersionsResponse response = VersionsResponse::fromJson(testing::jsonObject(c.json));
        EXPECT_FALSE(response.unstableFeatures.has_value());
        EXPECT_EQ(response.toJson(), testing::jsonObject(c.written));
    }
}

} // namespace
} // namespace zv
