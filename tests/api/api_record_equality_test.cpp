#include "api/device.h"
#include "api/event_context_response.h"
#include "api/get_relating_events_response.h"
#include "api/get_room_events_response.h"
#include "api/key_backup_data.h"
#include "api/key_backup_version_info.h"
#include "api/keys_claim_response.h"
#include "api/keys_query_response.h"
#include "api/media_config.h"
#include "api/open_id_credentials.h"
#include "api/push_rule_set.h"
#include "api/sync_filter.h"
#include "api/third_party_identifier.h"
#include "api/timestamp_to_event_result.h"
#include "api/user_directory_search_response.h"
#include "api/versions_response.h"

#include <QJsonDocument>

#include <functional>
#include <gtest/gtest.h>

namespace zv {
namespace {

// Records compare lists and JSON objects by identity: a copy of a record equals
// it, records read from two equal answers do not, unless they hold values only.
struct Case {
    const char *name;
    std::function<bool()> twoReadsEqual;
    std::function<bool()> copyEqual;
    bool expectedTwoReadsEqual;
};

template <typename Record>
Case make(const char *name, const char *json, bool readsEqual) {
    const QByteArray text(json);
    const auto decode = [text] { return QJsonDocument::fromJson(text).object(); };
    return {name, [decode] { return Record::fromJson(decode()) == Record::fromJson(decode()); },
            [decode] {
                const Record record = Record::fromJson(decode());
                const Record copy = record;
                return copy == record;
            },
            readsEqual};
}

const char *event = R"({"type": "m.room.message", "content": {"body": "hi"}, "sender": "@a:x",
                        "event_id": "$e", "origin_server_ts": 1})";

TEST(ApiRecordEqualityTest, Table) {
    const QByteArray history = QByteArray(R"({"start": "s", "chunk": [)") + event + "]}";
    const QByteArray context = QByteArray(R"({"start": "s", "event": )") + event + "}";
    const QByteArray relations = QByteArray(R"({"chunk": [)") + event + "]}";
    const Case cases[] = {
        make<VersionsResponse>("versions", R"({"versions": ["v1.11"]})", false),
        make<PushRule>("push rule",
                       R"({"actions": ["notify"], "default": true, "enabled": true,
                           "rule_id": "r"})",
                       false),
        make<PushCondition>("condition with a text value",
                            R"({"kind": "event_property_is", "key": "k", "value": "v"})", true),
        make<PushCondition>("condition with a list value",
                            R"({"kind": "event_property_contains", "value": [1]})", false),
        make<PushRuleSet>("push rule set",
                          R"({"override": [{"actions": [], "default": true, "enabled": true,
                                            "rule_id": "r"}]})",
                          false),
        make<PushRuleSet>("push rule set without kinds", "{}", true),
        make<KeysClaimResponse>(
            "keys claim", R"({"one_time_keys": {"@a:x": {"D": {"k": {"key": "v"}}}}})", false),
        make<KeysQueryResponse>(
            "keys query",
            R"({"device_keys": {"@a:x": {"D": {"user_id": "@a:x", "device_id": "D",
                                               "keys": {}}}}})",
            false),
        make<KeyBackupVersionInfo>("backup version",
                                   R"({"algorithm": "m.megolm_backup.v1.curve25519-aes-sha2",
                                       "auth_data": {"public_key": "k"}, "count": 1,
                                       "etag": "e", "version": "1"})",
                                   false),
        make<KeyBackupUpdateResponse>("backup update", R"({"count": 1, "etag": "e"})", true),
        make<KeyBackupSessionData>("backup session",
                                   R"({"first_message_index": 0, "forwarded_count": 0,
                                       "is_verified": false, "session_data": {"mac": "m"}})",
                                   false),
        make<KeyBackupRoomData>("backup room",
                                R"({"sessions": {"s": {"first_message_index": 0,
                                    "forwarded_count": 0, "is_verified": false,
                                    "session_data": {}}}})",
                                false),
        make<KeyBackupData>("backup data", R"({"rooms": {"!r:x": {"sessions": {}}}})", false),
        make<GetRoomEventsResponse>("history page", history.constData(), false),
        make<GetRoomEventsResponse>("empty history page", R"({"start": "s", "chunk": []})", true),
        make<EventContextResponse>("event context", context.constData(), false),
        make<GetRelatingEventsResponse>("relations page", relations.constData(), false),
        make<UserDirectorySearchResponse>(
            "directory", R"({"limited": false, "results": [{"user_id": "@a:x"}]})", false),
        make<OpenIdCredentials>("openid",
                                R"({"access_token": "t", "expires_in": 1,
                                    "matrix_server_name": "x", "token_type": "Bearer"})",
                                true),
        make<ThirdPartyIdentifier>("third-party identifier",
                                   R"({"added_at": 1, "address": "a", "medium": "email",
                                       "validated_at": 2})",
                                   true),
        make<MediaConfig>("media config", R"({"m.upload.size": 10})", true),
        make<TimestampToEventResult>("timestamp result",
                                     R"({"event_id": "$e", "origin_server_ts": 1})", true),
        make<Device>("device", R"({"device_id": "D", "last_seen_ts": 3})", true),
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.twoReadsEqual(), c.expectedTwoReadsEqual);
        EXPECT_TRUE(c.copyEqual());
    }
}

TEST(ApiRecordEqualityTest, ChangedCopyAndValueFields) {
    const PushRule rule = PushRule::fromJson(
        QJsonDocument::fromJson(
            R"({"actions": ["notify"], "default": true, "enabled": true, "rule_id": "r"})")
            .object());
    PushRule changed = rule;
    changed.actions.append(QStringLiteral("coalesce"));
    EXPECT_FALSE(changed == rule);
    PushRule renamed = rule;
    renamed.ruleId = QStringLiteral("other");
    EXPECT_FALSE(renamed == rule);

    StateFilter lazy;
    lazy.lazyLoadMembers = true;
    EXPECT_TRUE((SyncFilter{RoomFilter{lazy}} == SyncFilter{RoomFilter{lazy}}));
    StateFilter typed;
    typed.types = QStringList{"m.room.message"};
    StateFilter sameTypes = typed;
    EXPECT_TRUE(sameTypes == typed);
    StateFilter equalTypes;
    equalTypes.types = QStringList{QStringLiteral("m.room.message")};
    EXPECT_FALSE(equalTypes == typed);

    Device device{"D", std::nullopt, std::nullopt, 3};
    Device unset = device;
    unset.lastSeenTs.reset();
    EXPECT_FALSE(unset == device);
}

} // namespace
} // namespace zv
