/*
 * Checks that the key backup records turn JSON into typed values and back without loss, and that
 * input of the wrong shape raises FormatException. Valid input comes from the example objects in
 * the Matrix specification's key_backup.yaml, found by a list of YAML keys that ends at a schema,
 * while malformed input is written out as short literals. The tests share nothing but the file
 * path and the lookup helper, so their order does not matter.
 */
#include "api/format_exception.h"
#include "api/key_backup_data.h"
#include "api/key_backup_version_info.h"
#include "support/matrix_spec_fixtures.h"
#include "support/spec_yaml.h"
#include "support/test_json.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace zv {
namespace {

const QString keyBackupSpec = testing::specDataDir() + "api/client-server/key_backup.yaml";

// toObject() gives an empty object for a value of another kind, so a path that leads astray shows
// up only in the caller's checks.
QJsonObject example(const QStringList &path) {
    return testing::specSchemaExample(keyBackupSpec, path).toObject();
}

TEST(KeyBackupRecordsTest, SpecExamplesRoundTrip) {
    // Must stand before the first example() call, which needs the specification file.
    ZV_REQUIRE_TEST_INPUT(testing::missingSpecFixtures());
    const QStringList versionAnswer = {"paths",   "/room_keys/version", "get",   "responses", "200",
                                       "content", "application/json",   "schema"};
    const QStringList uploadBody = {"paths",   "/room_keys/keys",  "put",   "requestBody",
                                    "content", "application/json", "schema"};
    const QStringList uploadAnswer = {"paths",   "/room_keys/keys",  "put",   "responses", "200",
                                      "content", "application/json", "schema"};
    const QStringList sessionAnswer = {"paths",
                                       "/room_keys/keys/{roomId}/{sessionId}",
                                       "get",
                                       "responses",
                                       "200",
                                       "content",
                                       "application/json",
                                       "schema"};

    const QJsonObject version = example(versionAnswer);
    // Keeps the round trip from passing on an empty or partial example.
    ASSERT_EQ(version.size(), 5);
    const KeyBackupVersionInfo info = KeyBackupVersionInfo::fromJson(version);
    EXPECT_EQ(info.count, 42);
    EXPECT_EQ(info.version, "1");
    EXPECT_EQ(info.toJson(), version);

    const QJsonObject body = example(uploadBody);
    const KeyBackupData data = KeyBackupData::fromJson(body);
    // value() gives a default-constructed record for a missing key, so a lost room or session ends
    // in failed expectations below.
    const KeyBackupSessionData session =
        data.rooms.value("!room:example.org").sessions.value("sessionid1");
    EXPECT_EQ(session.firstMessageIndex, 1);
    EXPECT_TRUE(session.isVerified);
    EXPECT_EQ(data.toJson(), body);

    const QJsonObject update = example(uploadAnswer);
    EXPECT_EQ(KeyBackupUpdateResponse::fromJson(update).toJson(), update);

    const QJsonObject single = example(sessionAnswer);
    EXPECT_EQ(KeyBackupSessionData::fromJson(single).toJson(), single);
}

TEST(KeyBackupRecordsTest, MalformedAnswersFail) {
    struct Case {
        const char *name;
        const char *json;
    };
    // Each row departs from the five-key form in one place: an algorithm name that is not known, a
    // count in quotes, a missing version.
    const Case versions[] = {
        {"unknown algorithm", R"({"algorithm": "m.other", "auth_data": {}, "count": 1,
                                  "etag": "e", "version": "1"})"},
        {"count as text", R"({"algorithm": "m.megolm_backup.v1.curve25519-aes-sha2",
                              "auth_data": {}, "count": "1", "etag": "e", "version": "1"})"},
        {"no version", R"({"algorithm": "m.megolm_backup.v1.curve25519-aes-sha2",
                           "auth_data": {}, "count": 1, "etag": "e"})"},
    };
    for (const Case &c : versions) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(KeyBackupVersionInfo::fromJson(testing::jsonObject(c.json)), FormatException);
    }
    // The number 1 must not pass for true.
    const Case sessions[] = {
        {"is_verified as number", R"({"first_message_index": 0, "forwarded_count": 0,
                                      "is_verified": 1, "session_data": {}})"},
        {"no session data",
         R"({"first_message_index": 0, "forwarded_count": 0, "is_verified": true})"},
    };
    for (const Case &c : sessions) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(KeyBackupSessionData::fromJson(testing::jsonObject(c.json)), FormatException);
    }
    // The fault sits three levels down, where a session is a number instead of an object, and must
    // still surface from the outermost read.
    EXPECT_THROW(KeyBackupData::fromJson(
                     testing::jsonObject(R"({"rooms": {"!r:x": {"sessions": {"s": 1}}}})")),
                 FormatException);
}

} // namespace
} // namespace zv
