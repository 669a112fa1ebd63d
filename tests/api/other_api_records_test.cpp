/*
 * Reads JSON into records, writes it back and compares the two, and checks which malformed inputs
 * are refused with FormatException. The round-trip templates give the record types one common
 * shape, object in and object out, so a table can hold them as std::function and a single loop can
 * run them. Comparisons are made on parsed objects, so the order of keys and the spacing do not
 * matter. Where writing adds or drops something, the expected output is spelled out separately
 * from the input.
 */
#include "api/device.h"
#include "api/format_exception.h"
#include "api/json_fields.h"
#include "api/media_config.h"
#include "api/open_id_credentials.h"
#include "api/scheduled_delayed_events_response.h"
#include "api/third_party_identifier.h"
#include "api/timestamp_to_event_result.h"
#include "api/uia_auth_data.h"
#include "api/user_directory_search_response.h"
#include "support/matrix_spec_fixtures.h"
#include "support/spec_yaml.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <functional>
#include <gtest/gtest.h>

namespace zv {
namespace {

// Ends with a slash so that a bare file name can be appended. It is set during static
// initialization, before any test body runs.
const QString specDir = testing::specDataDir() + QStringLiteral("api/client-server/");

// A FormatException from reading passes straight through to the caller, which is what the failing
// cases wait for.
template <typename Record>
QJsonObject roundTrip(const QJsonObject &json) {
    return Record::fromJson(json).toJson();
}

// For records that come as a list under one key. The result holds that key alone, so an example
// with a second key beside the list would not compare equal.
template <typename Record>
QJsonObject listRoundTrip(const QJsonObject &json, const QString &key) {
    return {{key, recordListToJson(requireRecordList<Record>(json, key))}};
}

TEST(OtherApiRecordsTest, SpecExamplesRoundTrip) {
    ZV_REQUIRE_TEST_INPUT(testing::missingSpecFixtures());
    struct Case {
        const char *file;
        // Keys by which the wanted example is picked from the file. They tell apart several
        // examples of one file: device_management.yaml is used twice, once by "devices" for the
        // list and once by "device_id" for a single device.
        QStringList keys;
        std::function<QJsonObject(const QJsonObject &)> roundTrip;
    };
    const Case cases[] = {
        {"openid.yaml", {"access_token", "expires_in"}, roundTrip<OpenIdCredentials>},
        {"users.yaml", {"results", "limited"}, roundTrip<UserDirectorySearchResponse>},
        {"administrative_contact.yaml",
         {"threepids"},
         [](const QJsonObject &j) { return listRoundTrip<ThirdPartyIdentifier>(j, "threepids"); }},
        {"authed-content-repo.yaml", {"m.upload.size"}, roundTrip<MediaConfig>},
        {"room_event_by_timestamp.yaml",
         {"event_id", "origin_server_ts"},
         roundTrip<TimestampToEventResult>},
        {"device_management.yaml",
         {"devices"},
         [](const QJsonObject &j) { return listRoundTrip<Device>(j, "devices"); }},
        {"device_management.yaml", {"device_id", "last_seen_ts"}, roundTrip<Device>},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        const QJsonObject example = testing::specExampleWithKeys(specDir + c.file, c.keys);
        EXPECT_EQ(c.roundTrip(example), example);
    }
}

TEST(OtherApiRecordsTest, ReadingTable) {
    struct Case {
        const char *name;
        std::function<QJsonObject(const QJsonObject &)> roundTrip;
        const char *json;
        bool fails;
        // What the record writes after reading json. The failing cases leave it empty, and the
        // loop does not read it for them.
        const char *written;
    };
    // A null avatar counts as absent and is not written back, whereas a present but unparsable one
    // fails; "%zz" is no valid percent escape. One bad entry fails the whole directory answer: its
    // second result has no user_id and is not skipped. Numbers are not converted or rounded, so
    // the text "1" as a time and 1.5 as a size are both refused. A medium outside the known ones
    // fails as well.
    const Case cases[] = {
        {"directory entry with a null avatar", roundTrip<Profile>,
         R"({"user_id": "@a:x", "avatar_url": null})", false, R"({"user_id": "@a:x"})"},
        {"directory entry with an unparsable avatar", roundTrip<Profile>,
         R"({"user_id": "@a:x", "avatar_url": "mxc://x/%zz"})", true, ""},
        {"directory answer with a broken entry", roundTrip<UserDirectorySearchResponse>,
         R"({"limited": true, "results": [{"user_id": "@a:x"}, {"display_name": "B"}]})", true, ""},
        {"device without last seen time", roundTrip<Device>, R"({"device_id": "D"})", false,
         R"({"device_id": "D"})"},
        {"device with a text time", roundTrip<Device>, R"({"device_id": "D", "last_seen_ts": "1"})",
         true, ""},
        {"fractional upload size", roundTrip<MediaConfig>, R"({"m.upload.size": 1.5})", true, ""},
        {"no upload limit", roundTrip<MediaConfig>, "{}", false, "{}"},
        {"phone number", roundTrip<ThirdPartyIdentifier>,
         R"({"added_at": 1, "address": "+66", "medium": "msisdn", "validated_at": 2})", false,
         R"({"added_at": 1, "address": "+66", "medium": "msisdn", "validated_at": 2})"},
        {"unknown medium", roundTrip<ThirdPartyIdentifier>,
         R"({"added_at": 1, "address": "a", "medium": "fax", "validated_at": 2})", true, ""},
        {"openid without server name", roundTrip<OpenIdCredentials>,
         R"({"access_token": "t", "expires_in": 1, "token_type": "Bearer"})", true, ""},
        {"timestamp result as text", roundTrip<TimestampToEventResult>,
         R"({"event_id": "$e", "origin_server_ts": "1"})", true, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QJsonObject json = QJsonDocument::fromJson(c.json).object();
        if (c.fails) {
            EXPECT_THROW(c.roundTrip(json), FormatException);
        } else {
            EXPECT_EQ(c.roundTrip(json), QJsonDocument::fromJson(c.written).object());
        }
    }
}

TEST(OtherApiRecordsTest, AuthenticationDataWriting) {
    UiaPasswordAuth password;
    password.type = "m.login.password";
    password.password = "secret";
    password.identifier.user = "@me:x";
    // An unset session leaves its key out altogether. The identifier is given only its user, yet
    // "type": "m.id.user" is written too, so that text comes from the identifier and not from the
    // caller.
    const QJsonObject withoutSession{
        {"type", "m.login.password"},
        {"password", "secret"},
        {"identifier", QJsonObject{{"type", "m.id.user"}, {"user", "@me:x"}}}};
    EXPECT_EQ(password.toJson(), withoutSession);

    UiaAuthData dummy;
    dummy.type = "m.login.dummy";
    dummy.session = "abc";
    // Writing through a reference to the base type must still give the password and the
    // identifier. This holds only while toJson is virtual; otherwise just the common fields would
    // appear.
    const UiaAuthData &base = password;
    EXPECT_EQ(base.toJson(), withoutSession);
    EXPECT_EQ(dummy.toJson(), (QJsonObject{{"type", "m.login.dummy"}, {"session", "abc"}}));
}

TEST(ScheduledDelayedEventsResponseTest, ReadingTable) {
    // Has no state_key on purpose; the checks at the end depend on that. The same entry serves
    // both spellings of the list key.
    const char *entry = R"({"delay_id": "d1", "room_id": "!r:x", "type": "m.call.member",
                            "delay": 5000, "running_since": 1700000000000, "content": {}})";
    struct Case {
        const char *name;
        QByteArray json;
        bool fails;
    };
    // The list may stand under "delayed_events" or "scheduled", and next_batch may be missing.
    // With neither list key the answer is an error, not an empty list. The texts start from a
    // QByteArray because two plain C strings cannot be joined with +.
    const Case cases[] = {
        {"current key", QByteArray(R"({"delayed_events": [)") + entry + R"(], "next_batch": "n"})",
         false},
        {"older key", QByteArray(R"({"scheduled": [)") + entry + "]}", false},
        {"neither key", "{}", true},
        {"delay as text", R"({"delayed_events": [{"delay_id": "d1", "room_id": "!r:x",
                              "type": "t", "delay": "5", "running_since": 1, "content": {}}]})",
         true},
        {"entry that is not an object", R"({"delayed_events": [1]})", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QJsonObject json = QJsonDocument::fromJson(c.json).object();
        if (c.fails) {
            EXPECT_THROW(ScheduledDelayedEventsResponse::fromJson(json), FormatException);
            continue;
        }
        const ScheduledDelayedEventsResponse response =
            ScheduledDelayedEventsResponse::fromJson(json);
        // Stops the test on a wrong size, since the next line takes the first entry without a
        // check.
        ASSERT_EQ(response.delayedEvents.size(), 1);
        const ScheduledDelayedEvent &event = response.delayedEvents[0];
        EXPECT_EQ(event.delay, 5000);
        // This value is far beyond 32 bits, so the field needs a 64-bit type, while a JSON number
        // held as a double still carries it exactly.
        EXPECT_EQ(event.runningSince, 1700000000000);
        EXPECT_FALSE(event.stateKey.has_value());
        QJsonObject written = QJsonDocument::fromJson(entry).object();
        // Reading and writing are not symmetrical here: a state_key that was absent is written as
        // null, so the expected object is the entry with that one key added.
        written.insert("state_key", QJsonValue::Null);
        EXPECT_EQ(event.toJson(), written);
    }
}

} // namespace
} // namespace zv
