/*
 * Runs MatrixApi operations against a local fake HTTP server and checks both directions: the exact
 * request that arrives and the value made from the answer. A large table drives most of this: each
 * row queues one answer, runs its call and then has method, path, query, headers and body
 * compared. Further tests cover answers that lack the result, the size limit for message content
 * and calls made without a token. Server and client are built anew for each test, but the rows of
 * a table share them, so the main loop clears the recorded requests before each row.
 */
#include "api/format_exception.h"
#include "api/matrix_api.h"
#include "api/matrix_exception.h"
#include "api/network_http_client.h"
#include "support/coro.h"
#include "support/fake_http_server.h"
#include "support/matrix_spec_fixtures.h"
#include "support/test_json.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <functional>
#include <gtest/gtest.h>

namespace zv {
namespace {

using namespace std::chrono_literals;
using testing::await;
using testing::FakeHttpServer;
using testing::ScriptedResponse;

// The first example answer of a file of the Matrix specification that has the key.
QJsonObject specAnswer(const char *file, const char *key) {
    const QString path = testing::specDataDir() + "api/client-server/" + file;
    // An example that is not an object becomes an empty one through toObject(), so it cannot
    // contain the key and the search moves on.
    for (const QJsonValue &example : testing::specYamlExamples(path)) {
        if (example.toObject().contains(QLatin1String(key))) {
            return example.toObject();
        }
    }
    // The fatal gtest macros return without a value and so cannot be used in a function that
    // returns an object. This one marks the test as failed and lets it go on with an empty answer.
    ADD_FAILURE() << "no example with " << key << " in " << file;
    return {};
}

// Used as the whole answer for a single event and as the one chunk entry for members and
// relations, so changing its ID, type or state key affects several rows.
const QJsonObject memberEvent =
    testing::jsonObject(R"({"type": "m.room.member", "state_key": "@bob:x",
    "sender": "@bob:x", "event_id": "$m1", "origin_server_ts": 1700000000000,
    "content": {"membership": "join"}})");

// The upload row reads this into a DeviceKeysRecord and expects it back in the request body.
// QJsonObject keeps its keys sorted, so the body starts with algorithms and ends with user_id
// although user_id is written first here.
const QJsonObject deviceKeysJson =
    testing::jsonObject(R"({"user_id": "@alice:x", "device_id": "DEV1",
    "algorithms": ["m.olm.v1.curve25519-aes-sha2"], "keys": {"ed25519:DEV1": "edkey"},
    "signatures": {"@alice:x": {"ed25519:DEV1": "sig"}}})");

class MatrixApiEndpointsTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes gtest skip the test body, so no call is made to a server that
    // is not there.
    void SetUp() override { ASSERT_TRUE(server.isListening()); }

    // Puts the server below a directory of its own. The expected paths begin with
    // /base/_matrix/client/, which shows that the client appends to the path of its base URL
    // instead of replacing it.
    QUrl base() const {
        QUrl url = server.baseUrl();
        url.setPath(QStringLiteral("/base/"));
        return url;
    }

    // Must be declared before api: members are initialised in order of declaration, and the
    // initialiser of api calls base(), which asks this server for its URL. Destruction runs the
    // other way round, so the client goes first.
    FakeHttpServer server;
    MatrixApi api{std::make_shared<NetworkHttpClient>(), base(), QStringLiteral("secret-token")};
};

// One row per endpoint form: the request that must reach the server and a check of what
// the operation made of the answer.
TEST_F(MatrixApiEndpointsTest, RequestsAndResults) {
    // Has to come before the table, because specAnswer() reads the specification files while the
    // array is being initialised, not when a row runs.
    ZV_REQUIRE_TEST_INPUT(testing::missingSpecFixtures());
    struct Case {
        const char *name;
        // Performs the call and checks its result. A failed ASSERT inside such a lambda returns
        // from the lambda only, so the loop still goes on to compare the request of that row.
        std::function<void(MatrixApi &)> run;
        QJsonValue answer;
        QByteArray method;
        // Below /base/_matrix/client/.
        QString path;
        // Compared as raw text, so both the order of the parameters and their percent-encoding are
        // part of the expectation.
        QString query;
        // Compact JSON; absent for a request without body.
        std::optional<QByteArray> body;
    };
    const Case cases[] = {
        // Sync, session and account.
        {"sync without arguments",
         [](MatrixApi &api) {
             const SyncUpdate update = await(api.sync());
             EXPECT_EQ(update.nextBatch, "s72595_4483_1934");
             // The chained test makes sure that rooms is set before join is looked at, and that
             // both are set before the next line dereferences them.
             ASSERT_TRUE(update.rooms && update.rooms->join);
             EXPECT_EQ(update.rooms->join->size(), 1);
         },
         specAnswer("sync.yaml", "next_batch"), "GET", "v3/sync", "", std::nullopt},
        {"sync with every argument",
         [](MatrixApi &api) {
             // The duration is sent in milliseconds, so 30s becomes timeout=30000. The space in
             // the filter turns into a plus sign in the query, whereas a space in a path segment
             // becomes %20, as the rows with transaction IDs show.
             EXPECT_EQ(await(api.sync(QStringLiteral("f 1"), QStringLiteral("s1"),
                                      PresenceType::unavailable, 30s))
                           .nextBatch,
                       "s2");
         },
         testing::jsonObject(R"({"next_batch": "s2"})"), "GET", "v3/sync",
         "filter=f+1&since=s1&set_presence=unavailable&timeout=30000", std::nullopt},
        {"defineFilter",
         [](MatrixApi &api) {
             SyncFilter filter;
             // One setting deep inside the filter is enough: the expected body holds only the
             // objects leading to it, so whatever is unset must be left out. The user ID goes into
             // the path with @ and the colon escaped, giving %40alice%3Ax.
             filter.room.state.lazyLoadMembers = true;
             EXPECT_EQ(await(api.defineFilter(QStringLiteral("@alice:x"), filter)), "66696p");
         },
         testing::jsonObject(R"({"filter_id": "66696p"})"), "POST", "v3/user/%40alice%3Ax/filter", "",
         R"({"room":{"state":{"lazy_load_members":true}}})"},
        {"getTokenOwner",
         [](MatrixApi &api) {
             const WhoamiResponse owner = await(api.getTokenOwner());
             // The members are device, guest flag and user, in that order. A flag the server did
             // not send is expected as nullopt, which keeps "not told" apart from false.
             EXPECT_EQ(owner, (WhoamiResponse{QStringLiteral("ABC1234"), std::nullopt,
                                              QStringLiteral("@joe:example.org")}));
         },
         specAnswer("whoami.yaml", "user_id"), "GET", "v3/account/whoami", "", std::nullopt},
        {"logout", [](MatrixApi &api) { await(api.logout()); }, QJsonObject(), "POST", "v3/logout",
         "", std::nullopt},
        {"logoutAll", [](MatrixApi &api) { await(api.logoutAll()); }, QJsonObject(), "POST",
         "v3/logout/all", "", std::nullopt},
        {"getVersions",
         [](MatrixApi &api) {
             // This endpoint sits directly below /_matrix/client/, without a version segment such
             // as v3.
             const VersionsResponse versions = await(api.getVersions());
             EXPECT_EQ(versions.versions, (QStringList{"r0.0.1", "v1.1"}));
             EXPECT_EQ(versions.unstableFeatures->value("org.example.my_feature"), true);
         },
         specAnswer("versions.yaml", "versions"), "GET", "versions", "", std::nullopt},
        {"getJoinedRooms",
         [](MatrixApi &api) {
             EXPECT_EQ(await(api.getJoinedRooms()), QStringList{"!foo:example.com"});
         },
         specAnswer("list_joined_rooms.yaml", "joined_rooms"), "GET", "v3/joined_rooms", "",
         std::nullopt},
        {"getAccount3PIDs",
         [](MatrixApi &api) {
             const auto ids = await(api.getAccount3PIDs());
             ASSERT_TRUE(ids);
             // The two times differ on purpose: added_at is 2 and comes first in the record,
             // validated_at is 1 and comes last. Mixing them up would fail the comparison.
             EXPECT_EQ(*ids, (QList<ThirdPartyIdentifier>{{2, QStringLiteral("a@x.org"),
                                                           ThirdPartyIdentifierMedium::email, 1}}));
         },
         testing::jsonObject(R"({"threepids": [{"medium": "email", "address": "a@x.org", "validated_at": 1,
                                 "added_at": 2}]})"),
         "GET", "v3/account/3pid", "", std::nullopt},
        {"getDevices",
         [](MatrixApi &api) {
             // The optional has to be checked before use, because an answer without the devices
             // key gives nullopt, not an empty list, as the next row shows.
             const auto devices = await(api.getDevices());
             ASSERT_TRUE(devices);
             EXPECT_EQ(*devices,
                       (QList<Device>{{QStringLiteral("QBUAZIFURK"), QStringLiteral("android"),
                                       QStringLiteral("1.2.3.4"), 1474491775024}}));
         },
         specAnswer("device_management.yaml", "devices"), "GET", "v3/devices", "", std::nullopt},
        {"getDevices without devices",
         [](MatrixApi &api) { EXPECT_EQ(await(api.getDevices()), std::nullopt); }, QJsonObject(),
         "GET", "v3/devices", "", std::nullopt},
        {"updateDevice",
         [](MatrixApi &api) {
             // The slash in the device ID must arrive as %2F; left as it is, it would split the ID
             // into two path segments.
             await(api.updateDevice(QStringLiteral("DEV/1"), QStringLiteral("Laptop")));
         },
         QJsonObject(), "PUT", "v3/devices/DEV%2F1", "", R"({"display_name":"Laptop"})"},
        {"setPresence is always online",
         [](MatrixApi &api) {
             // The call takes a user and a status text but no presence, so the online in the
             // expected body is supplied by the operation.
             await(api.setPresence(QStringLiteral("@alice:x"), QStringLiteral("Lunch")));
         },
         QJsonObject(), "PUT", "v3/presence/%40alice%3Ax/status", "",
         R"({"presence":"online","status_msg":"Lunch"})"},

        // Profile, OpenID, push rules.
        {"getProfileField",
         [](MatrixApi &api) {
             // No field is named here, and the expected path shows that displayname is then the
             // default. The result is the whole answer object, not the bare name.
             EXPECT_EQ(await(api.getProfileField(QStringLiteral("@alice:x"))),
                       testing::jsonObject(R"({"displayname": "Alice"})"));
         },
         testing::jsonObject(R"({"displayname": "Alice"})"), "GET", "v3/profile/%40alice%3Ax/displayname", "",
         std::nullopt},
        {"getUserProfile",
         [](MatrixApi &api) {
             const ProfileInformation profile = await(api.getUserProfile(QStringLiteral("@bob:x")));
             EXPECT_EQ(profile.displayname, QStringLiteral("Bob"));
             EXPECT_EQ(profile.avatarUrl, QUrl(QStringLiteral("mxc://x/bob")));
             // Keys outside the known profile fields are collected in extra. The comparison is
             // exact, so displayname and avatar_url must not appear there a second time.
             EXPECT_EQ(profile.extra, testing::jsonObject(R"({"org.example.pronouns": "he"})"));
         },
         testing::jsonObject(
             R"({"displayname": "Bob", "avatar_url": "mxc://x/bob", "org.example.pronouns": "he"})"),
         "GET", "v3/profile/%40bob%3Ax", "", std::nullopt},
        {"setProfileField",
         [](MatrixApi &api) {
             // The field name is needed twice: as an argument that ends up in the path and as the
             // key inside the object that forms the body. The call passes the object on as given
             // and returns the server's answer, here an empty object.
             EXPECT_EQ(
                 await(api.setProfileField(QStringLiteral("@alice:x"), QStringLiteral("avatar_url"),
                                           testing::jsonObject(R"({"avatar_url": "mxc://x/y"})"))),
                 QJsonObject());
         },
         QJsonObject(), "PUT", "v3/profile/%40alice%3Ax/avatar_url", "",
         R"({"avatar_url":"mxc://x/y"})"},
        {"requestOpenIdToken",
         [](MatrixApi &api) {
             // There is nothing to tell the server beyond the path, yet the request carries an
             // empty JSON object as its body. The row therefore expects "{}" and not an absent
             // body.
             const OpenIdCredentials credentials =
                 await(api.requestOpenIdToken(QStringLiteral("@alice:x")));
             EXPECT_EQ(credentials, (OpenIdCredentials{QStringLiteral("SomeT0kenHere"), 3600,
                                                       QStringLiteral("example.com"),
                                                       QStringLiteral("Bearer")}));
         },
         specAnswer("openid.yaml", "matrix_server_name"), "POST",
         "v3/user/%40alice%3Ax/openid/request_token", "", "{}"},
        {"setPushRule with conditions",
         [](MatrixApi &api) {
             // Only three members are filled in, and the expected body lists just these three, so
             // unset members of a condition must not be written as null.
             PushCondition condition;
             condition.kind = QStringLiteral("event_match");
             condition.key = QStringLiteral("content.body");
             condition.pattern = QStringLiteral("hi");
             await(api.setPushRule(PushRuleKind::override, QStringLiteral(".m.rule.x"),
                                   QJsonArray{"notify"}, QList<PushCondition>{condition}));
         },
         QJsonObject(), "PUT", "v3/pushrules/global/override/.m.rule.x", "",
         R"({"actions":["notify"],"conditions":[{"key":"content.body","kind":"event_match","pattern":"hi"}]})"},
        {"setPushRule without conditions",
         [](MatrixApi &api) {
             // Leaving out the conditions must leave out the key as well, rather than send an
             // empty list. The room ID keeps its exclamation mark in the path and only the colon
             // is escaped.
             await(api.setPushRule(PushRuleKind::room, QStringLiteral("!r:x"),
                                   QJsonArray{"dont_notify"}));
         },
         QJsonObject(), "PUT", "v3/pushrules/global/room/!r%3Ax", "",
         R"({"actions":["dont_notify"]})"},
        {"deletePushRule",
         [](MatrixApi &api) {
             await(api.deletePushRule(PushRuleKind::content, QStringLiteral("my rule")));
         },
         QJsonObject(), "DELETE", "v3/pushrules/global/content/my%20rule", "", std::nullopt},

        // Keys, backup, to-device.
        {"uploadKeys with device keys",
         [](MatrixApi &api) {
             // The last two arguments have the same type and are easy to swap: fallback keys come
             // first, one-time keys second. With the first empty and the second filled, the
             // expected body shows which is which.
             const auto counts =
                 await(api.uploadKeys(DeviceKeysRecord::fromJson(deviceKeysJson), QJsonObject(),
                                      testing::jsonObject(R"({"signed_curve25519:AAAAHQ": {"key": "k1"}})")));
             EXPECT_EQ(counts, (QMap<QString, qint64>{{"signed_curve25519", 20}}));
         },
         testing::jsonObject(R"({"one_time_key_counts": {"signed_curve25519": 20}})"), "POST", "v3/keys/upload",
         "",
         R"({"device_keys":{"algorithms":["m.olm.v1.curve25519-aes-sha2"],"device_id":"DEV1","keys":{"ed25519:DEV1":"edkey"},"signatures":{"@alice:x":{"ed25519:DEV1":"sig"}},"user_id":"@alice:x"},"fallback_keys":{},"one_time_keys":{"signed_curve25519:AAAAHQ":{"key":"k1"}}})"},
        {"uploadKeys without device keys",
         [](MatrixApi &api) {
             // Without device keys the device_keys member disappears from the body, while the two
             // empty key maps are still sent as empty objects. An empty count map in the answer is
             // a valid result, unlike a missing one.
             EXPECT_TRUE(
                 await(api.uploadKeys(std::nullopt, QJsonObject(), QJsonObject())).isEmpty());
         },
         testing::jsonObject(R"({"one_time_key_counts": {}})"), "POST", "v3/keys/upload", "",
         R"({"fallback_keys":{},"one_time_keys":{}})"},
        {"claimKeys always waits 10 s",
         [](MatrixApi &api) {
             // The request maps user to device to algorithm. The answer is one level deeper, since
             // below the device it names each key by algorithm and key ID, such as
             // signed_curve25519:AAAA. No timeout is passed, so the 10000 in the body is fixed by
             // the operation.
             const KeysClaimResponse claimed =
                 await(api.claimKeys({{"@bob:x", {{"BOBDEV", "signed_curve25519"}}}}));
             EXPECT_EQ(claimed.oneTimeKeys["@bob:x"]["BOBDEV"]["signed_curve25519:AAAA"],
                       testing::jsonObject(R"({"key": "k"})"));
         },
         testing::jsonObject(
             R"({"one_time_keys": {"@bob:x": {"BOBDEV": {"signed_curve25519:AAAA": {"key": "k"}}}}})"),
         "POST", "v3/keys/claim", "",
         R"({"one_time_keys":{"@bob:x":{"BOBDEV":"signed_curve25519"}},"timeout":10000})"},
        {"queryKeys without timeout",
         [](MatrixApi &api) {
             // The empty device list must be sent as an empty array; in the Matrix specification
             // this asks for all devices of the user. With no timeout given, the body has no such
             // member.
             const KeysQueryResponse keys = await(api.queryKeys({{"@bob:x", {}}}));
             ASSERT_TRUE(keys.deviceKeys);
             EXPECT_TRUE(keys.deviceKeys->contains("@bob:x"));
         },
         testing::jsonObject(R"({"device_keys": {"@bob:x": {}}})"), "POST", "v3/keys/query", "",
         R"({"device_keys":{"@bob:x":[]}})"},
        {"queryKeys with timeout",
         [](MatrixApi &api) {
             // 5s goes out as 5000, in milliseconds. The scripted answer is an empty object, so a
             // reply without device_keys is accepted as well.
             await(api.queryKeys({{"@bob:x", {"D1", "D2"}}}, 5s));
         },
         QJsonObject(), "POST", "v3/keys/query", "",
         R"({"device_keys":{"@bob:x":["D1","D2"]},"timeout":5000})"},
        {"uploadCrossSigningSignatures",
         [](MatrixApi &api) {
             // The map of users and devices is the body itself, with no member wrapped around it.
             // Signatures the server rejects do not raise an exception; they come back as data,
             // sorted by user and device.
             const auto failures = await(api.uploadCrossSigningSignatures(
                 {{"@alice:x", {{"DEV1", testing::jsonObject(R"({"user_id": "@alice:x"})")}}}}));
             ASSERT_TRUE(failures);
             EXPECT_EQ((*failures)["@alice:x"]["DEV1"],
                       testing::jsonObject(R"({"errcode": "M_INVALID_SIGNATURE"})"));
         },
         testing::jsonObject(R"({"failures": {"@alice:x": {"DEV1": {"errcode": "M_INVALID_SIGNATURE"}}}})"),
         "POST", "v3/keys/signatures/upload", "",
         R"({"@alice:x":{"DEV1":{"user_id":"@alice:x"}}})"},
        {"uploadCrossSigningSignatures without failures",
         [](MatrixApi &api) {
             // An answer without failures gives nullopt, and an empty map is still posted as "{}"
             // instead of being skipped.
             EXPECT_EQ(await(api.uploadCrossSigningSignatures({})), std::nullopt);
         },
         QJsonObject(), "POST", "v3/keys/signatures/upload", "", "{}"},
        {"getRoomKeyBySessionId",
         [](MatrixApi &api) {
             // Room and session go into the path, with the slash of the session ID escaped to %2F,
             // while the backup version goes into the query.
             const KeyBackupSessionData data = await(api.getRoomKeyBySessionId(
                 QStringLiteral("!r:x"), QStringLiteral("se/ss"), QStringLiteral("2")));
             EXPECT_EQ(data.firstMessageIndex, 1);
             EXPECT_TRUE(data.isVerified);
             EXPECT_EQ(data.sessionData, testing::jsonObject(R"({"ciphertext": "c"})"));
         },
         testing::jsonObject(R"({"first_message_index": 1, "forwarded_count": 0, "is_verified": true,
                  "session_data": {"ciphertext": "c"}})"),
         "GET", "v3/room_keys/keys/!r%3Ax/se%2Fss", "version=2", std::nullopt},
        {"getRoomKeysVersionCurrent",
         [](MatrixApi &api) {
             const KeyBackupVersionInfo info = await(api.getRoomKeysVersionCurrent());
             EXPECT_EQ(info.version, "1");
             EXPECT_EQ(info.count, 3);
         },
         testing::jsonObject(R"({"algorithm": "m.megolm_backup.v1.curve25519-aes-sha2",
                  "auth_data": {"public_key": "p"}, "count": 3, "etag": "e", "version": "1"})"),
         "GET", "v3/room_keys/version", "", std::nullopt},
        {"putRoomKeys",
         [](MatrixApi &api) {
             KeyBackupData keys;
             // The first two numbers are first_message_index and forwarded_count. Having 2 and 1
             // instead of equal values lets the expected body reveal a swap. The room entry is
             // created by the subscript itself.
             keys.rooms[QStringLiteral("!r:x")].sessions.insert(QStringLiteral("s1"),
                                                               KeyBackupSessionData{2, 1, true, {}});
             const KeyBackupUpdateResponse answer =
                 await(api.putRoomKeys(QStringLiteral("7"), keys));
             EXPECT_EQ(answer.count, 4);
             EXPECT_EQ(answer.etag, "e2");
         },
         testing::jsonObject(R"({"count": 4, "etag": "e2"})"), "PUT", "v3/room_keys/keys",
         "version=7",
         R"({"rooms":{"!r:x":{"sessions":{"s1":{"first_message_index":2,"forwarded_count":1,"is_verified":true,"session_data":{}}}}}})"},
        {"getRoomKeys",
         [](MatrixApi &api) {
             // Uses the same path and version query as the upload above; here the keys travel in
             // the answer and are read back into nested maps.
             const KeyBackupData keys = await(api.getRoomKeys(QStringLiteral("7")));
             EXPECT_EQ(keys.rooms.value("!r:x").sessions.value("s1").firstMessageIndex, 3);
         },
         testing::jsonObject(R"({"rooms": {"!r:x": {"sessions": {"s1": {"first_message_index": 3,
                  "forwarded_count": 0, "is_verified": false, "session_data": {}}}}}})"),
         "GET", "v3/room_keys/keys", "version=7", std::nullopt},
        {"sendToDevice",
         [](MatrixApi &api) {
             // In the Matrix specification the device "*" stands for all devices of the user, and
             // it is passed through unchanged. The transaction ID is a path segment, so its space
             // becomes %20.
             await(api.sendToDevice(QStringLiteral("m.room_key_request"), QStringLiteral("t 1"),
                                    {{"@bob:x", {{"*", testing::jsonObject(R"({"action": "cancel"})")}}}}));
         },
         QJsonObject(), "PUT", "v3/sendToDevice/m.room_key_request/t%201", "",
         R"({"messages":{"@bob:x":{"*":{"action":"cancel"}}}})"},

        // Rooms and events.
        {"getRoomStateWithKey",
         [](MatrixApi &api) {
             // The result is the content of the state event alone, without sender, type or ID
             // around it.
             EXPECT_EQ(await(api.getRoomStateWithKey(QStringLiteral("!r:x"),
                                                     QStringLiteral("m.room.member"),
                                                     QStringLiteral("@bob:x"))),
                       testing::jsonObject(R"({"membership": "join"})"));
         },
         testing::jsonObject(R"({"membership": "join"})"), "GET", "v3/rooms/!r%3Ax/state/m.room.member/%40bob%3Ax",
         "", std::nullopt},
        {"getRoomStateWithKey as event with empty state key",
         [](MatrixApi &api) {
             // An empty state key still leaves its slash, so the path ends in m.room.name/. The
             // final true asks for the full event and shows up as format=event, a parameter that
             // the row above does not send.
             await(api.getRoomStateWithKey(QStringLiteral("!r:x"), QStringLiteral("m.room.name"),
                                           QString(), true));
         },
         QJsonObject(), "GET", "v3/rooms/!r%3Ax/state/m.room.name/", "format=event", std::nullopt},
        {"getMembersByRoom",
         [](MatrixApi &api) {
             const auto members = await(api.getMembersByRoom(QStringLiteral("!r:x")));
             ASSERT_TRUE(members);
             // first() on an empty list is not allowed, so the size has to be settled before the
             // entry is read.
             ASSERT_EQ(members->size(), 1);
             EXPECT_EQ(members->first().stateKey, "@bob:x");
         },
         QJsonObject{{"chunk", QJsonArray{memberEvent}}}, "GET", "v3/rooms/!r%3Ax/members", "",
         std::nullopt},
        {"getRoomEvents backwards from a token",
         [](MatrixApi &api) {
             // The filter arrives as ready JSON text and is escaped as a whole: braces become %7B
             // and %7D, quotes %22 and the colon %3A. The parameters are expected in the order
             // from, dir, limit, filter.
             const GetRoomEventsResponse page = await(api.getRoomEvents(
                 QStringLiteral("!r:x"), Direction::b, 10,
                 QStringLiteral(R"({"lazy_load_members":true})"), QStringLiteral("t1")));
             EXPECT_EQ(page.start, "t47429-4392820_219380_26003_2265");
             EXPECT_FALSE(page.chunk.isEmpty());
         },
         specAnswer("message_pagination.yaml", "chunk"), "GET", "v3/rooms/!r%3Ax/messages",
         "from=t1&dir=b&limit=10&filter=%7B%22lazy_load_members%22%3Atrue%7D", std::nullopt},
        {"getRoomEvents without a token",
         [](MatrixApi &api) {
             // Without a token, from is dropped altogether and not sent empty, so the query starts
             // with dir. The answer has an empty chunk and no end token, which must be readable
             // too.
             await(
                 api.getRoomEvents(QStringLiteral("!r:x"), Direction::f, 1, QStringLiteral("{}")));
         },
         testing::jsonObject(R"({"chunk": [], "start": "s"})"), "GET", "v3/rooms/!r%3Ax/messages",
         "dir=f&limit=1&filter=%7B%7D", std::nullopt},
        {"getEventContext always asks for 30",
         [](MatrixApi &api) {
             // The caller cannot choose a limit here, so the 30 in the query comes from the
             // operation. The dollar sign and the colon of the event ID are both escaped, giving
             // %24e%3Ax.
             const EventContextResponse context =
                 await(api.getEventContext(QStringLiteral("!r:x"), QStringLiteral("$e:x")));
             EXPECT_EQ(context.end, "t29-57_2_0_2");
             EXPECT_TRUE(context.event.has_value());
         },
         specAnswer("event_context.yaml", "events_after"), "GET",
         "v3/rooms/!r%3Ax/context/%24e%3Ax", "limit=30", std::nullopt},
        {"getRelatingEvents with paging",
         [](MatrixApi &api) {
             // Relations live below v1, not v3. The relation type is a path segment, while the
             // start token and the limit form the query.
             const GetRelatingEventsResponse relations = await(
                 api.getRelatingEvents(QStringLiteral("!r:x"), QStringLiteral("$e"),
                                       QStringLiteral("m.reference"), QStringLiteral("b1"), 5));
             EXPECT_EQ(relations.nextBatch, "n");
             EXPECT_EQ(relations.chunk.size(), 1);
         },
         QJsonObject{{"chunk", QJsonArray{memberEvent}}, {"next_batch", "n"}}, "GET",
         "v1/rooms/!r%3Ax/relations/%24e/m.reference", "from=b1&limit=5", std::nullopt},
        {"getRelatingEvents without paging",
         [](MatrixApi &api) {
             // With neither token nor limit the query is empty, and the answer shows that
             // next_batch may be absent, as on a last page.
             await(api.getRelatingEvents(QStringLiteral("!r:x"), QStringLiteral("$e"),
                                         QStringLiteral("m.annotation")));
         },
         testing::jsonObject(R"({"chunk": []})"), "GET", "v1/rooms/!r%3Ax/relations/%24e/m.annotation", "",
         std::nullopt},
        {"getOneRoomEvent",
         [](MatrixApi &api) {
             const MatrixEvent event =
                 await(api.getOneRoomEvent(QStringLiteral("!r:x"), QStringLiteral("$m1")));
             EXPECT_EQ(event.eventId, "$m1");
             EXPECT_EQ(event.type, "m.room.member");
         },
         memberEvent, "GET", "v3/rooms/!r%3Ax/event/%24m1", "", std::nullopt},
        {"timestampToEvent always forwards",
         [](MatrixApi &api) {
             // Only the room and a time are passed, so the direction f is fixed by the operation.
             // The event found lies 653 ms after the time asked for, which shows that the result
             // holds the event's own time and not the one requested.
             const TimestampToEventResult found =
                 await(api.timestampToEvent(QStringLiteral("!r:x"), 1432735824000));
             EXPECT_EQ(found,
                       (TimestampToEventResult{QStringLiteral("$143273582443PhrSn:example.org"),
                                               1432735824653}));
         },
         specAnswer("room_event_by_timestamp.yaml", "origin_server_ts"), "GET",
         "v1/rooms/!r%3Ax/timestamp_to_event", "ts=1432735824000&dir=f", std::nullopt},
        {"setReadMarker with public receipt",
         [](MatrixApi &api) {
             // The order of the arguments is fully read, private receipt, public receipt. The
             // letters are out of sequence so that a swap shows: the third argument, $c, belongs
             // to m.read.private and the fourth, $b, to m.read.
             await(api.setReadMarker(QStringLiteral("!r:x"), QStringLiteral("$a"),
                                     QStringLiteral("$c"), QStringLiteral("$b")));
         },
         QJsonObject(), "POST", "v3/rooms/!r%3Ax/read_markers", "",
         R"({"m.fully_read":"$a","m.read":"$b","m.read.private":"$c"})"},
        {"setReadMarker without public receipt",
         [](MatrixApi &api) {
             // Without the fourth argument m.read must be missing from the body; the private
             // receipt is sent in either case.
             await(api.setReadMarker(QStringLiteral("!r:x"), QStringLiteral("$a"),
                                     QStringLiteral("$c")));
         },
         QJsonObject(), "POST", "v3/rooms/!r%3Ax/read_markers", "",
         R"({"m.fully_read":"$a","m.read.private":"$c"})"},
        {"sendMessage",
         [](MatrixApi &api) {
             // The transaction ID is part of the path and not of the body. The body lists its keys
             // in sorted order, so body precedes msgtype although the literal has them the other
             // way round.
             EXPECT_EQ(
                 await(api.sendMessage(QStringLiteral("!r:x"), QStringLiteral("m.room.message"),
                                       QStringLiteral("txn 1"),
                                       testing::jsonObject(R"({"msgtype": "m.text", "body": "hi"})"))),
                 "$YUwRidLecu:example.com");
         },
         specAnswer("room_send.yaml", "event_id"), "PUT",
         "v3/rooms/!r%3Ax/send/m.room.message/txn%201", "", R"({"body":"hi","msgtype":"m.text"})"},
        {"redactEvent with reason",
         [](MatrixApi &api) {
             EXPECT_EQ(await(api.redactEvent(QStringLiteral("!r:x"), QStringLiteral("$e"),
                                             QStringLiteral("t1"), QStringLiteral("spam"))),
                       "$YUwQidLecu:example.com");
         },
         specAnswer("redaction.yaml", "event_id"), "PUT", "v3/rooms/!r%3Ax/redact/%24e/t1", "",
         R"({"reason":"spam"})"},
        {"redactEvent without reason or event id",
         [](MatrixApi &api) {
             // Without a reason the body is an empty object, not a null reason. A missing event_id
             // is tolerated and gives nullopt, whereas sendMessage must fail without a proper ID,
             // as the next test checks.
             EXPECT_EQ(await(api.redactEvent(QStringLiteral("!r:x"), QStringLiteral("$e"),
                                             QStringLiteral("t2"))),
                       std::nullopt);
         },
         QJsonObject(), "PUT", "v3/rooms/!r%3Ax/redact/%24e/t2", "", "{}"},
        {"createRoom with only a preset",
         [](MatrixApi &api) {
             // Shows that members of the request which are not set stay out of the body, so the
             // server's own defaults apply to them.
             CreateRoomRequest request;
             request.preset = CreateRoomPreset::privateChat;
             EXPECT_EQ(await(api.createRoom(request)), "!sefiuhWgwghwWgh:example.com");
         },
         specAnswer("create_room.yaml", "room_id"), "POST", "v3/createRoom", "",
         R"({"preset":"private_chat"})"},
        {"createRoom with everything",
         [](MatrixApi &api) {
             CreateRoomRequest request;
             request.creationContent = testing::jsonObject(R"({"m.federate": false})");
             // Consists of a type and a content only; the expected body accordingly has no
             // state_key for it.
             request.initialState =
                 QList<InitialStateEvent>{{QStringLiteral("m.room.encryption"),
                                           testing::jsonObject(R"({"algorithm": "m.megolm.v1.aes-sha2"})")}};
             request.invite = QStringList{"@bob:x"};
             request.isDirect = true;
             request.name = QStringLiteral("Team");
             request.powerLevelContentOverride = testing::jsonObject(R"({"events_default": 50})");
             request.preset = CreateRoomPreset::trustedPrivateChat;
             // A flag on this side but a text on the wire: true is sent as "visibility":"private".
             request.privateVisibility = true;
             EXPECT_EQ(await(api.createRoom(request)), "!new:x");
         },
         testing::jsonObject(R"({"room_id": "!new:x"})"), "POST", "v3/createRoom", "",
         R"({"creation_content":{"m.federate":false},"initial_state":[{"content":{"algorithm":"m.megolm.v1.aes-sha2"},"type":"m.room.encryption"}],"invite":["@bob:x"],"is_direct":true,"name":"Team","power_level_content_override":{"events_default":50},"preset":"trusted_private_chat","visibility":"private"})"},
        {"joinRoom",
         [](MatrixApi &api) {
             // The returned ID is read from the server's answer, which in the specification
             // example is the same room as the one in the request.
             EXPECT_EQ(await(api.joinRoom(QStringLiteral("!d41d8cd:matrix.org"))),
                       "!d41d8cd:matrix.org");
         },
         specAnswer("joining.yaml", "room_id"), "POST", "v3/rooms/!d41d8cd%3Amatrix.org/join", "",
         "{}"},
        {"joinRoomByIdOrAlias via two servers",
         [](MatrixApi &api) {
             // The # of an alias has to become %23, because in a URL it would start the fragment
             // and cut off the path. Servers are sent as one via parameter each, in the order
             // given; the next row shows that none are sent without a list.
             EXPECT_EQ(
                 await(api.joinRoomByIdOrAlias(QStringLiteral("#room:x"),
                                               {QStringLiteral("a.org"), QStringLiteral("b.org")})),
                 "!d41d8cd:matrix.org");
         },
         specAnswer("joining.yaml", "room_id"), "POST", "v3/join/%23room%3Ax",
         "via=a.org&via=b.org", "{}"},
        {"joinRoomByIdOrAlias without servers",
         [](MatrixApi &api) { await(api.joinRoomByIdOrAlias(QStringLiteral("!r:x"))); },
         testing::jsonObject(R"({"room_id": "!r:x"})"), "POST", "v3/join/!r%3Ax", "", "{}"},
        {"leaveRoom", [](MatrixApi &api) { await(api.leaveRoom(QStringLiteral("!r:x"))); },
         QJsonObject(), "POST", "v3/rooms/!r%3Ax/leave", "", "{}"},
        {"forgetRoom", [](MatrixApi &api) { await(api.forgetRoom(QStringLiteral("!r:x"))); },
         QJsonObject(), "POST", "v3/rooms/!r%3Ax/forget", "", std::nullopt},
        {"inviteUser",
         [](MatrixApi &api) {
             // User IDs inside a JSON body stay as they are; only those in a path are escaped. The
             // kick, ban and unban rows expect the same body.
             await(api.inviteUser(QStringLiteral("!r:x"), QStringLiteral("@bob:x")));
         },
         QJsonObject(), "POST", "v3/rooms/!r%3Ax/invite", "", R"({"user_id":"@bob:x"})"},
        {"kick",
         [](MatrixApi &api) { await(api.kick(QStringLiteral("!r:x"), QStringLiteral("@bob:x"))); },
         QJsonObject(), "POST", "v3/rooms/!r%3Ax/kick", "", R"({"user_id":"@bob:x"})"},
        {"ban",
         [](MatrixApi &api) { await(api.ban(QStringLiteral("!r:x"), QStringLiteral("@bob:x"))); },
         QJsonObject(), "POST", "v3/rooms/!r%3Ax/ban", "", R"({"user_id":"@bob:x"})"},
        {"unban",
         [](MatrixApi &api) { await(api.unban(QStringLiteral("!r:x"), QStringLiteral("@bob:x"))); },
         QJsonObject(), "POST", "v3/rooms/!r%3Ax/unban", "", R"({"user_id":"@bob:x"})"},
        {"upgradeRoom",
         [](MatrixApi &api) {
             // The result is the ID of the new room, taken from replacement_room, not the ID of
             // the room being upgraded.
             EXPECT_EQ(await(api.upgradeRoom(QStringLiteral("!r:x"), QStringLiteral("11"))),
                       "!new:x");
         },
         testing::jsonObject(R"({"replacement_room": "!new:x"})"), "POST", "v3/rooms/!r%3Ax/upgrade", "",
         R"({"new_version":"11"})"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Lets the count of one below refer to this row alone.
        server.clearRequests();
        // The pattern takes any path, so a request to a wrong path still gets its answer and then
        // fails in the path comparison, where the message shows both texts.
        server.enqueue(c.method, "/*", ScriptedResponse::json(c.answer));
        // An exception that escaped would end the test and hide the remaining rows. It is recorded
        // under the name of the row instead, and the request checks are skipped because the call
        // did not complete.
        try {
            c.run(api);
        } catch (const std::exception &e) {
            ADD_FAILURE() << "failed: " << exceptionText(e).toStdString();
            continue;
        }
        // Rules out calls that send nothing as well as calls that send twice. Being an ASSERT it
        // ends the whole test, since lastRequest() below relies on a recorded request.
        ASSERT_EQ(server.requestCount(), 1);
        const auto request = server.lastRequest();
        EXPECT_EQ(request.method, c.method);
        EXPECT_EQ(request.path, "/base/_matrix/client/" + c.path);
        EXPECT_EQ(request.rawQuery, c.query);
        EXPECT_EQ(request.headers.value("authorization"), "Bearer secret-token");
        // An empty JSON object and no body at all are different expectations: "{}" has to arrive
        // with a JSON content type, while an absent body must bring neither bytes nor that header.
        // Bodies are compared byte by byte, so spacing and key order count as well.
        if (c.body) {
            EXPECT_EQ(request.body, *c.body);
            EXPECT_EQ(request.headers.value("content-type"), "application/json");
        } else {
            EXPECT_TRUE(request.body.isEmpty());
            EXPECT_FALSE(request.headers.contains("content-type"));
        }
    }
}

// Answers that are 200 but do not hold what the operation gives back.
TEST_F(MatrixApiEndpointsTest, AnswersWithoutTheResultFail) {
    struct Case {
        const char *name;
        std::function<void(MatrixApi &)> run;
        QJsonObject answer;
    };
    // The rows fall into two groups: the key that carries the result is missing, or it holds a
    // value of the wrong kind. Values are not converted, so an event_id of 5 or a count of "20" in
    // quotes fails. Lists are not filtered either: the single number among the joined rooms fails
    // the whole call. An avatar needs an mxc URI, not just any URL.
    const Case cases[] = {
        {"defineFilter without filter_id",
         [](MatrixApi &api) { await(api.defineFilter(QStringLiteral("@a:x"), SyncFilter())); },
         QJsonObject()},
        {"sendMessage with a numeric event_id",
         [](MatrixApi &api) {
             await(api.sendMessage(QStringLiteral("!r:x"), QStringLiteral("m.room.message"),
                                   QStringLiteral("t"), QJsonObject()));
         },
         testing::jsonObject(R"({"event_id": 5})")},
        {"joinRoom without room_id",
         [](MatrixApi &api) { await(api.joinRoom(QStringLiteral("!r:x"))); }, QJsonObject()},
        {"upgradeRoom without replacement_room",
         [](MatrixApi &api) { await(api.upgradeRoom(QStringLiteral("!r:x"), "11")); },
         QJsonObject()},
        {"uploadKeys with a count that is not an integer",
         [](MatrixApi &api) { await(api.uploadKeys(std::nullopt, {}, {})); },
         testing::jsonObject(R"({"one_time_key_counts": {"signed_curve25519": "20"}})")},
        {"uploadKeys without counts",
         [](MatrixApi &api) { await(api.uploadKeys(std::nullopt, {}, {})); }, QJsonObject()},
        {"getJoinedRooms with a room that is not text",
         [](MatrixApi &api) { await(api.getJoinedRooms()); },
         testing::jsonObject(R"({"joined_rooms": ["!a:x", 3]})")},
        {"getDevices with devices not a list", [](MatrixApi &api) { await(api.getDevices()); },
         testing::jsonObject(R"({"devices": {}})")},
        {"getTokenOwner without user_id", [](MatrixApi &api) { await(api.getTokenOwner()); },
         testing::jsonObject(R"({"device_id": "D"})")},
        {"getUserProfile with an avatar that is not an mxc URI",
         [](MatrixApi &api) { await(api.getUserProfile(QStringLiteral("@a:x"))); },
         testing::jsonObject(R"({"avatar_url": "https://x/a.png"})")},
        {"getTokenOwner with a text guest flag", [](MatrixApi &api) { await(api.getTokenOwner()); },
         testing::jsonObject(R"({"user_id": "@a:x", "is_guest": "no"})")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Neither method nor path matters here, so any request is answered; the call must fail
        // while its answer is being read.
        server.enqueue("*", "/*", ScriptedResponse::json(c.answer));
        // Only FormatException or a type derived from it counts, so a network error or some other
        // exception fails the row.
        EXPECT_THROW(c.run(api), FormatException);
    }
}

TEST_F(MatrixApiEndpointsTest, SendMessageRefusesContentOverTheLimitWithoutSending) {
    // Would accept any message, so that an oversized one that got through would end in a normal
    // result instead of the expected exception.
    server.route("PUT", "/*", [](const auto &) {
        return ScriptedResponse::json(QJsonObject{{"event_id", "$sent"}});
    });
    // {"body":"…"} is 11 bytes around the text.
    const auto contentOfSize = [](qsizetype bytes) {
        // For 60000 bytes the text is 59989 characters long; each x takes one byte in UTF-8.
        return QJsonObject{{"body", QString(bytes - 11, QLatin1Char('x'))}};
    };
    // Confirms the arithmetic of the helper, on which the checks at the limit depend.
    ASSERT_EQ(QJsonDocument(contentOfSize(60000)).toJson(QJsonDocument::Compact).size(), 60000);

    // Exactly 60000 bytes are still accepted; the next call is one byte longer and has to fail.
    EXPECT_EQ(await(api.sendMessage(QStringLiteral("!r:x"), QStringLiteral("m.room.message"),
                                    QStringLiteral("t1"), contentOfSize(60000))),
              "$sent");
    EXPECT_EQ(server.requestCount(), 1);

    EXPECT_THROW(await(api.sendMessage(QStringLiteral("!r:x"), QStringLiteral("m.room.message"),
                                       QStringLiteral("t2"), contentOfSize(60001))),
                 EventTooLargeException);
    // A multi-byte character counts by its UTF-8 bytes.
    QJsonObject thai = contentOfSize(59999);
    thai["body"] = QString(thai["body"].toString() + QString::fromUtf8("ก"));
    EXPECT_THROW(await(api.sendMessage(QStringLiteral("!r:x"), QStringLiteral("m.room.message"),
                                       QStringLiteral("t3"), thai)),
                 EventTooLargeException);
    // Still the one request of the accepted message, so both refusals happened before anything was
    // sent.
    EXPECT_EQ(server.requestCount(), 1);
}

TEST_F(MatrixApiEndpointsTest, EndpointsNeedingTokenFailWithoutOne) {
    // The fixture's client starts with a token; clearing it here affects this test only, since
    // each test has its own fixture object.
    api.bearerToken.reset();
    EXPECT_THROW(await(api.sync()), Exception);
    EXPECT_THROW(await(api.joinRoom(QStringLiteral("!r:x"))), Exception);
    // The calls must fail on this side, without asking the server first.
    EXPECT_EQ(server.requestCount(), 0);

    server.enqueue("GET", "/*",
                   ScriptedResponse::json(testing::jsonObject(R"({"versions": ["v1.1"]})")));
    // getVersions works without a token, and the request then has no authorization header at all.
    // In the table above, the same call made with a token does send it.
    await(api.getVersions());
    EXPECT_FALSE(server.lastRequest().headers.contains("authorization"));
}

} // namespace
} // namespace zv
