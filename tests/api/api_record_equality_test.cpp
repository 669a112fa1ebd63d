/*
 * Tests operator== of the API record types in two ways. The first test is a table: make() turns
 * JSON texts into a Case of four closures for one record type, and a single loop runs them for
 * every row and checks the outcomes. The second test builds or alters records in C++ and compares
 * them directly, which reaches states such as an unset optional or an empty list. Parsing happens
 * when a closure is called, not when the table is built.
 */
#include "api/device.h"
#include "api/event_context_response.h"
#include "api/get_relating_events_response.h"
#include "api/get_room_events_response.h"
#include "api/initial_state_event.h"
#include "api/key_backup_data.h"
#include "api/key_backup_version_info.h"
#include "api/keys_claim_response.h"
#include "api/keys_query_response.h"
#include "api/login_flow.h"
#include "api/login_response.h"
#include "api/media_config.h"
#include "api/open_id_credentials.h"
#include "api/presence_status_response.h"
#include "api/push_rule_set.h"
#include "api/sync_filter.h"
#include "api/third_party_identifier.h"
#include "api/timestamp_to_event_result.h"
#include "api/token_refresh_response.h"
#include "api/user_directory_search_response.h"
#include "api/versions_response.h"
#include "api/well_known_info.h"
#include "api/whoami_response.h"

#include <QJsonDocument>

#include <functional>
#include <gtest/gtest.h>

namespace zv {
namespace {

// Records compare by value: two reads of one answer are equal, a copy equals its original,
// and an answer that differs in one compared field, however deep inside a list or object,
// gives a record that differs. Keys a record keeps but does not compare make no difference.
struct Case {
    // Shown with a failure to tell the rows apart. Only the pointer is kept, so it has to outlive
    // the Case; the string literals passed in the table do.
    const char *name;
    // Parses the same text twice, so the two records are built separately. Expected to be true.
    // std::function hides the record type, which lets rows for different types share one array.
    std::function<bool()> twoReadsEqual;
    // Compares a copy-constructed record with its source. Expected to be true; a member lost in
    // copying would show here if it is compared.
    std::function<bool()> copyEqual;
    // Compares the record with one read from the changed text. The only check expected to be
    // false, and so the one that catches an operator== that leaves out the changed field.
    std::function<bool()> changedEqual;
    // Compares the record with one read from a text that differs only in keys the comparison
    // ignores. Expected to be true. Rows without such a text compare the original with itself.
    std::function<bool()> furtherKeysEqual;
};

// Parses a text into the object that the fromJson() functions take. QJsonDocument reports a parse
// error only through an optional argument, which is not passed here: malformed text, or a
// top-level array, comes out as an empty object. A typing slip in a table row therefore shows only
// through the comparisons that follow.
QJsonObject decode(const QByteArray &json) {
    return QJsonDocument::fromJson(json).object();
}

// Builds the table row for one record type. Record appears in no parameter, so it cannot be
// deduced and is named at the call, as in make<Device>(...). The type needs a static fromJson()
// taking a QJsonObject, a copy constructor and an operator==. A new row should change just one
// compared field between json and changed: with two changes, the row would still pass if one of
// the fields were not compared.
template <typename Record>
Case make(const char *name, const char *json, const char *changed,
          const char *furtherKeys = nullptr) {
    // The QByteArray constructor copies the characters, and the closures below capture these
    // arrays by value. A Case thus does not depend on the pointers it was made from, some of which
    // come from constData() of local arrays.
    const QByteArray text(json);
    const QByteArray changedText(changed);
    // Without a further text the original stands in for it, so furtherKeysEqual holds a usable
    // closure in every row and the loop needs no null check.
    const QByteArray furtherText(furtherKeys ? furtherKeys : json);
    // The closures fill the fields of Case by position. All four have the same type, so swapping
    // two of them would still compile and only the expectations in the loop would be applied to
    // the wrong check.
    return {name,
            [text] { return Record::fromJson(decode(text)) == Record::fromJson(decode(text)); },
            [text] {
                // The source is parsed once and kept as a local, so the comparison is between a
                // record and its own copy rather than between two reads.
                const Record record = Record::fromJson(decode(text));
                const Record copy = record;
                return copy == record;
            },
            [text, changedText] {
                // Both sides go through the same decode() and fromJson() path, so a difference can
                // come only from the texts.
                return Record::fromJson(decode(text)) == Record::fromJson(decode(changedText));
            },
            [text, furtherText] {
                // Equal here means that the differing keys are left out of the comparison; the
                // record may still keep them.
                return Record::fromJson(decode(text)) == Record::fromJson(decode(furtherText));
            }};
}

// Puts one message event between two pieces of JSON, so that texts for different responses can
// share it. The body goes in without escaping: a quote or backslash in it would break the text.
// The caller supplies the enclosing brackets, so before "[" and after "]}" place the event in a
// list, while an after of "}" makes it the value of a key.
QByteArray withEvent(const char *before, const char *body, const char *after) {
    return QByteArray(before) + R"({"type": "m.room.message", "content": {"body": ")" + body +
           R"("}, "sender": "@a:x", "event_id": "$e", "origin_server_ts": 1})" + after;
}

TEST(ApiRecordEqualityTest, RecordsCompareByValue) {
    // Gives {"start": "s", "chunk": [{... "body": "hi" ...}]}. The other text has "ho" in the same
    // place, so the two pages differ only in the content of an event inside a list.
    const QByteArray history = withEvent(R"({"start": "s", "chunk": [)", "hi", "]}");
    const QByteArray otherHistory = withEvent(R"({"start": "s", "chunk": [)", "ho", "]}");
    // Here the event is the value of "event" itself, not a list element, so the comparison has to
    // go through a nested object.
    const QByteArray context = withEvent(R"({"start": "s", "event": )", "hi", "}");
    const QByteArray otherContext = withEvent(R"({"start": "s", "event": )", "ho", "}");
    // The same list form as the history page, but with "chunk" as the only key.
    const QByteArray relations = withEvent(R"({"chunk": [)", "hi", "]}");
    const QByteArray otherRelations = withEvent(R"({"chunk": [)", "ho", "]}");
    // Each row gives a name, a text, a changed text and, for three types, a text with other
    // ignored keys. The change often sits deep: "backup data" moves first_message_index from 0 to
    // 1 inside a session inside a room, so the outer records differ only if each level compares
    // the one below it. In the "well-known" row, org.example.setting goes from 1 to 2 and
    // org.example.more is added, yet the records must stay equal. PushCondition has two rows
    // because its value may be a text or a list.
    const Case cases[] = {
        make<WellKnownHomeserver>("well-known homeserver", R"({"base_url": "https://a.x"})",
                                  R"({"base_url": "https://b.x"})"),
        make<WellKnownIdentityServer>("well-known identity server",
                                      R"({"base_url": "https://id.x"})",
                                      R"({"base_url": "https://other.x"})"),
        make<WellKnownInfo>("well-known",
                            R"({"m.homeserver": {"base_url": "https://a.x"},
                                "m.identity_server": {"base_url": "https://id.x"},
                                "org.example.setting": {"a": 1}})",
                            R"({"m.homeserver": {"base_url": "https://a.x"},
                                "m.identity_server": {"base_url": "https://other.x"},
                                "org.example.setting": {"a": 1}})",
                            R"({"m.homeserver": {"base_url": "https://a.x"},
                                "m.identity_server": {"base_url": "https://id.x"},
                                "org.example.setting": {"a": 2}, "org.example.more": true})"),
        make<LoginFlow>("login flow",
                        R"({"type": "m.login.token", "get_login_token": true, "org.x": [1]})",
                        R"({"type": "m.login.token", "get_login_token": false, "org.x": [1]})",
                        R"({"type": "m.login.token", "get_login_token": true, "org.x": [2]})"),
        make<LoginResponse>("login response",
                            R"({"access_token": "t", "device_id": "D", "expires_in_ms": 60000,
                                "home_server": "x", "refresh_token": "r", "user_id": "@a:x",
                                "well_known": {"m.homeserver": {"base_url": "https://a.x"}}})",
                            R"({"access_token": "t", "device_id": "D", "expires_in_ms": 60000,
                                "home_server": "x", "refresh_token": "r", "user_id": "@a:x",
                                "well_known": {"m.homeserver": {"base_url": "https://b.x"}}})",
                            R"({"access_token": "t", "device_id": "D", "expires_in_ms": 60000,
                                "home_server": "x", "refresh_token": "r", "user_id": "@a:x",
                                "well_known": {"m.homeserver": {"base_url": "https://a.x"},
                                               "org.example": 1}})"),
        make<TokenRefreshResponse>(
            "token refresh",
            R"({"access_token": "t", "expires_in_ms": 60000, "refresh_token": "r"})",
            R"({"access_token": "t", "expires_in_ms": 30000, "refresh_token": "r"})"),
        make<WhoamiResponse>("whoami",
                             R"({"user_id": "@a:x", "device_id": "D", "is_guest": false})",
                             R"({"user_id": "@a:x", "device_id": "D", "is_guest": true})"),
        make<PresenceStatusResponse>("presence status",
                                     R"({"presence": "online", "currently_active": true,
                                         "last_active_ago": 5, "status_msg": "hi"})",
                                     R"({"presence": "online", "currently_active": true,
                                         "last_active_ago": 5, "status_msg": "away"})"),
        make<VersionsResponse>("versions",
                               R"({"versions": ["v1.11"], "unstable_features": {"f": true}})",
                               R"({"versions": ["v1.11"], "unstable_features": {"f": false}})"),
        make<PushCondition>("condition with a text value",
                            R"({"kind": "event_property_is", "key": "k", "value": "v"})",
                            R"({"kind": "event_property_is", "key": "k", "value": "w"})"),
        make<PushCondition>("condition with a list value",
                            R"({"kind": "event_property_contains", "value": [1]})",
                            R"({"kind": "event_property_contains", "value": [2]})"),
        make<PushRule>("push rule",
                       R"({"actions": ["notify", {"set_tweak": "sound", "value": "a"}],
                           "default": true, "enabled": true, "rule_id": "r"})",
                       R"({"actions": ["notify", {"set_tweak": "sound", "value": "b"}],
                           "default": true, "enabled": true, "rule_id": "r"})"),
        make<PushRuleSet>("push rule set",
                          R"({"override": [{"actions": [], "default": true, "enabled": true,
                              "rule_id": "r", "conditions": [{"kind": "event_match",
                              "key": "type", "pattern": "m.room.message"}]}]})",
                          R"({"override": [{"actions": [], "default": true, "enabled": true,
                              "rule_id": "r", "conditions": [{"kind": "event_match",
                              "key": "type", "pattern": "m.room.name"}]}]})"),
        make<KeysClaimResponse>("keys claim",
                                R"({"one_time_keys": {"@a:x": {"D": {"k": {"key": "v"}}}}})",
                                R"({"one_time_keys": {"@a:x": {"D": {"k": {"key": "w"}}}}})"),
        make<KeysQueryResponse>("keys query",
                                R"({"device_keys": {"@a:x": {"D": {"user_id": "@a:x",
                                    "device_id": "D", "keys": {"ed25519:D": "k"}}}},
                                    "master_keys": {"@a:x": {"user_id": "@a:x",
                                    "keys": {"ed25519:m": "m"}, "usage": ["master"]}}})",
                                R"({"device_keys": {"@a:x": {"D": {"user_id": "@a:x",
                                    "device_id": "D", "keys": {"ed25519:D": "l"}}}},
                                    "master_keys": {"@a:x": {"user_id": "@a:x",
                                    "keys": {"ed25519:m": "m"}, "usage": ["master"]}}})"),
        make<KeyBackupVersionInfo>("backup version",
                                   R"({"algorithm": "m.megolm_backup.v1.curve25519-aes-sha2",
                                       "auth_data": {"public_key": "k"}, "count": 1,
                                       "etag": "e", "version": "1"})",
                                   R"({"algorithm": "m.megolm_backup.v1.curve25519-aes-sha2",
                                       "auth_data": {"public_key": "l"}, "count": 1,
                                       "etag": "e", "version": "1"})"),
        make<KeyBackupUpdateResponse>("backup update", R"({"count": 1, "etag": "e"})",
                                      R"({"count": 2, "etag": "e"})"),
        make<KeyBackupSessionData>("backup session",
                                   R"({"first_message_index": 0, "forwarded_count": 0,
                                       "is_verified": false, "session_data": {"mac": "m"}})",
                                   R"({"first_message_index": 0, "forwarded_count": 0,
                                       "is_verified": false, "session_data": {"mac": "n"}})"),
        make<KeyBackupRoomData>("backup room",
                                R"({"sessions": {"s": {"first_message_index": 0,
                                    "forwarded_count": 0, "is_verified": false,
                                    "session_data": {"mac": "m"}}}})",
                                R"({"sessions": {"s": {"first_message_index": 0,
                                    "forwarded_count": 0, "is_verified": false,
                                    "session_data": {"mac": "n"}}}})"),
        make<KeyBackupData>("backup data",
                            R"({"rooms": {"!r:x": {"sessions": {"s": {"first_message_index": 0,
                                "forwarded_count": 0, "is_verified": false,
                                "session_data": {}}}}}})",
                            R"({"rooms": {"!r:x": {"sessions": {"s": {"first_message_index": 1,
                                "forwarded_count": 0, "is_verified": false,
                                "session_data": {}}}}}})"),
        make<GetRoomEventsResponse>("history page", history.constData(), otherHistory.constData()),
        make<EventContextResponse>("event context", context.constData(), otherContext.constData()),
        make<GetRelatingEventsResponse>("relations page", relations.constData(),
                                        otherRelations.constData()),
        make<UserDirectorySearchResponse>(
            "directory",
            R"({"limited": false, "results": [{"user_id": "@a:x", "display_name": "A"}]})",
            R"({"limited": false, "results": [{"user_id": "@a:x", "display_name": "B"}]})"),
        make<OpenIdCredentials>("openid",
                                R"({"access_token": "t", "expires_in": 1,
                                    "matrix_server_name": "x", "token_type": "Bearer"})",
                                R"({"access_token": "u", "expires_in": 1,
                                    "matrix_server_name": "x", "token_type": "Bearer"})"),
        make<ThirdPartyIdentifier>("third-party identifier",
                                   R"({"added_at": 1, "address": "a", "medium": "email",
                                       "validated_at": 2})",
                                   R"({"added_at": 1, "address": "b", "medium": "email",
                                       "validated_at": 2})"),
        make<MediaConfig>("media config", R"({"m.upload.size": 10})", R"({"m.upload.size": 11})"),
        make<TimestampToEventResult>("timestamp result",
                                     R"({"event_id": "$e", "origin_server_ts": 1})",
                                     R"({"event_id": "$f", "origin_server_ts": 1})"),
        make<Device>("device", R"({"device_id": "D", "last_seen_ts": 3})",
                     R"({"device_id": "D", "last_seen_ts": 4})"),
    };
    for (const Case &c : cases) {
        // Adds the row's name to failures reported until the end of this pass; the expectations
        // themselves show only the closure that was called.
        SCOPED_TRACE(c.name);
        // EXPECT rather than ASSERT lets the remaining checks and rows run after a failure, so one
        // run shows every type that is affected.
        EXPECT_TRUE(c.twoReadsEqual());
        EXPECT_TRUE(c.copyEqual());
        EXPECT_FALSE(c.changedEqual());
        EXPECT_TRUE(c.furtherKeysEqual());
    }
}

// Covers records changed or put together member by member, without a JSON text for each variant.
TEST(ApiRecordEqualityTest, RecordsBuiltFromEqualValuesAreEqual) {
    const PushRule rule = PushRule::fromJson(
        QJsonDocument::fromJson(
            R"({"actions": ["notify"], "default": true, "enabled": true, "rule_id": "r"})")
            .object());
    // A copy that is then altered differs from rule in one member only. Its actions become
    // "notify", "coalesce", while those of rule stay as they were.
    PushRule changed = rule;
    changed.actions.append(QStringLiteral("coalesce"));
    EXPECT_FALSE(changed == rule);
    // Starts again from rule, not from changed, so that ruleId alone has to make the difference.
    PushRule renamed = rule;
    renamed.ruleId = QStringLiteral("other");
    EXPECT_FALSE(renamed == rule);

    // The flag is set two levels down, and both sides are built separately around copies of the
    // same StateFilter.
    StateFilter lazy;
    lazy.lazyLoadMembers = true;
    EXPECT_TRUE((SyncFilter{RoomFilter{lazy}} == SyncFilter{RoomFilter{lazy}}));
    StateFilter typed;
    typed.types = QStringList{"m.room.message"};
    // The same type name, once from a plain literal and once from QStringLiteral: the text counts,
    // not how the string was made.
    StateFilter equalTypes;
    equalTypes.types = QStringList{QStringLiteral("m.room.message")};
    EXPECT_TRUE(equalTypes == typed);
    // An empty list of types is a value of its own and must not equal a filter whose types were
    // never set.
    StateFilter noTypes;
    noTypes.types = QStringList{};
    EXPECT_FALSE(noTypes == StateFilter{});

    const InitialStateEvent encryption{QStringLiteral("m.room.encryption"),
                                       {{QStringLiteral("algorithm"), QStringLiteral("a")}}};
    // The extra parentheses are needed: the preprocessor splits macro arguments at commas inside
    // braces, and only round brackets protect them.
    EXPECT_TRUE(
        (encryption == InitialStateEvent{QStringLiteral("m.room.encryption"),
                                         {{QStringLiteral("algorithm"), QStringLiteral("a")}}}));
    // The event type is the same; only the content differs, "a" against "b".
    EXPECT_FALSE(
        (encryption == InitialStateEvent{QStringLiteral("m.room.encryption"),
                                         {{QStringLiteral("algorithm"), QStringLiteral("b")}}}));

    // The only optional given a value here is the last-seen time, 3. Resetting it in the copy
    // leaves set against unset, which must count as a difference just as 3 against 4 does in the
    // table.
    Device device{"D", std::nullopt, std::nullopt, 3};
    Device unset = device;
    unset.lastSeenTs.reset();
    EXPECT_FALSE(unset == device);
}

} // namespace
} // namespace zv
