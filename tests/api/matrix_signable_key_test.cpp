#include "api/canonical_json.h"
#include "api/format_exception.h"
#include "api/keys_claim_response.h"
#include "api/keys_query_response.h"
#include "api/matrix_signable_key.h"
#include "support/matrix_spec_fixtures.h"
#include "support/spec_yaml.h"
#include "support/test_json.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace zv {
namespace {

const QString specDir = testing::specDataDir() + QStringLiteral("api/client-server/");

QJsonObject responseExample(const QString &file, const QString &path, const QString &method) {
    return testing::specSchemaExample(specDir + file, {"paths", path, method, "responses", "200",
                                                       "content", "application/json", "schema"})
        .toObject();
}

TEST(MatrixSignableKeyTest, DeviceKeysKeepKeysTheyDoNotModel) {
    const QJsonObject json = testing::jsonObject(R"({
        "user_id": "@alice:example.com", "device_id": "JLAFKJWSCS",
        "algorithms": ["m.olm.v1.curve25519-aes-sha2"],
        "keys": {"ed25519:JLAFKJWSCS": "key"},
        "signatures": {"@alice:example.com": {"ed25519:JLAFKJWSCS": "sig"}},
        "unsigned": {"device_display_name": "Phone"},
        "org.example.extra": {"kept": true}, "verified": true, "blocked": false
    })");
    DeviceKeysRecord key = DeviceKeysRecord::fromJson(json);
    EXPECT_EQ(key.toJson(), json);

    QJsonObject withoutFlags = json;
    withoutFlags.remove("verified");
    withoutFlags.remove("blocked");
    EXPECT_EQ(key.copyJsonWithoutLocalFlags(), withoutFlags);

    // What is signed: everything but the signatures, the unsigned data and the local flags.
    EXPECT_EQ(
        key.signingText(),
        QByteArray(R"({"algorithms":["m.olm.v1.curve25519-aes-sha2"],"device_id":"JLAFKJWSCS",)"
                   R"("keys":{"ed25519:JLAFKJWSCS":"key"},"org.example.extra":{"kept":true},)"
                   R"("user_id":"@alice:example.com"})"));

    key.keys.insert("curve25519:JLAFKJWSCS", "other");
    const QJsonObject changed = key.toJson();
    EXPECT_EQ(changed.value("keys").toObject().value("curve25519:JLAFKJWSCS"), "other");
    EXPECT_EQ(changed.value("org.example.extra"), json.value("org.example.extra"));
}

TEST(MatrixSignableKeyTest, ReadingTable) {
    struct Case {
        const char *name;
        const char *json;
        bool fails;
        const char *written;
    };
    const Case cases[] = {
        {"signatures filtered entry by entry",
         R"({"user_id": "@a:x", "device_id": "D", "algorithms": [], "keys": {},
             "signatures": {"@a:x": {"ed25519:D": 5, "ed25519:E": "sig"}, "@b:x": "text"}})",
         false,
         R"({"user_id": "@a:x", "device_id": "D", "algorithms": [], "keys": {},
             "signatures": {"@a:x": {"ed25519:E": "sig"}}})"},
        {"no signatures writes an empty map",
         R"({"user_id": "@a:x", "device_id": "D", "algorithms": [], "keys": {}})", false,
         R"({"user_id": "@a:x", "device_id": "D", "algorithms": [], "keys": {},
             "signatures": {}})"},
        {"no algorithms writes an empty list",
         R"({"user_id": "@a:x", "device_id": "D", "keys": {}, "signatures": {}})", false,
         R"({"user_id": "@a:x", "device_id": "D", "algorithms": [], "keys": {},
             "signatures": {}})"},
        {"no device id", R"({"user_id": "@a:x", "keys": {}})", true, ""},
        {"no user id", R"({"device_id": "D", "keys": {}})", true, ""},
        {"no keys", R"({"user_id": "@a:x", "device_id": "D"})", true, ""},
        {"a key that is not text", R"({"user_id": "@a:x", "device_id": "D", "keys": {"k": 1}})",
         true, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.fails) {
            EXPECT_THROW(DeviceKeysRecord::fromJson(testing::jsonObject(c.json)), FormatException);
            continue;
        }
        EXPECT_EQ(DeviceKeysRecord::fromJson(testing::jsonObject(c.json)).toJson(),
                  testing::jsonObject(c.written));
    }
}

TEST(MatrixSignableKeyTest, SpecCrossSigningKeysRoundTrip) {
    ZV_REQUIRE_TEST_INPUT(testing::missingSpecFixtures());
    const QJsonObject upload = testing::specExampleWithKeys(specDir + "cross_signing.yaml",
                                                            {"master_key", "self_signing_key"});
    for (const char *name : {"master_key", "self_signing_key", "user_signing_key"}) {
        SCOPED_TRACE(name);
        const QJsonObject json = upload.value(name).toObject();
        ASSERT_FALSE(json.isEmpty());
        const CrossSigningKeyRecord key = CrossSigningKeyRecord::fromJson(json);
        EXPECT_EQ(key.userId, "@alice:example.com");
        EXPECT_EQ(key.usage.size(), 1);
        // Only "signatures" is added: a key without any is written with an empty map.
        QJsonObject expected = json;
        if (!expected.contains("signatures")) {
            expected.insert("signatures", QJsonObject());
        }
        EXPECT_EQ(key.toJson(), expected);
    }
}

TEST(MatrixSignableKeyTest, SpecKeysQueryAnswerRoundTrips) {
    ZV_REQUIRE_TEST_INPUT(testing::missingSpecFixtures());
    const QJsonObject json = responseExample("keys.yaml", "/keys/query", "post");
    ASSERT_TRUE(json.contains("device_keys"));
    ASSERT_TRUE(json.contains("user_signing_keys"));
    const KeysQueryResponse response = KeysQueryResponse::fromJson(json);
    ASSERT_TRUE(response.deviceKeys.has_value());
    const DeviceKeysRecord device =
        response.deviceKeys->value("@alice:example.com").value("JLAFKJWSCS");
    EXPECT_EQ(device.deviceId, "JLAFKJWSCS");
    EXPECT_EQ(device.algorithms.size(), 2);
    ASSERT_TRUE(device.unsignedData.has_value());
    EXPECT_EQ(device.unsignedData->value("device_display_name"), "Alice's mobile phone");

    QJsonObject expected = json;
    // The master key of the example carries no signatures; it is written with an empty map.
    QJsonObject master = expected["master_keys"].toObject();
    QJsonObject alice = master["@alice:example.com"].toObject();
    alice.insert("signatures", QJsonObject());
    master.insert("@alice:example.com", alice);
    expected.insert("master_keys", master);
    EXPECT_EQ(response.toJson(), expected);

    EXPECT_EQ(KeysQueryResponse::fromJson(QJsonObject()).toJson(), QJsonObject());
}

TEST(MatrixSignableKeyTest, SpecKeysClaimAnswerRoundTrips) {
    ZV_REQUIRE_TEST_INPUT(testing::missingSpecFixtures());
    const QJsonObject json = responseExample("keys.yaml", "/keys/claim", "post");
    ASSERT_TRUE(json.contains("one_time_keys"));
    const KeysClaimResponse response = KeysClaimResponse::fromJson(json);
    EXPECT_TRUE(response.oneTimeKeys["@alice:example.com"]["JLAFKJWSCS"].contains(
        "signed_curve25519:AAAAHg"));
    EXPECT_EQ(response.toJson(), json);

    struct Case {
        const char *name;
        const char *json;
    };
    const Case failing[] = {
        {"no one-time keys", R"({"failures": {}})"},
        {"a device that is not an object", R"({"one_time_keys": {"@a:x": {"D": "key"}}})"},
        {"a key that is not an object", R"({"one_time_keys": {"@a:x": {"D": {"k": "v"}}}})"},
        {"a failure that is not an object", R"({"one_time_keys": {}, "failures": {"x": 1}})"},
    };
    for (const Case &c : failing) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(KeysClaimResponse::fromJson(testing::jsonObject(c.json)), FormatException);
    }
}

TEST(CanonicalJsonTest, Table) {
    struct Case {
        const char *name;
        QJsonValue value;
        QByteArray expected;
    };
    const Case cases[] = {
        {"keys sorted, no white space",
         testing::jsonObject(R"({"b": 2, "a": [1, true, null], "c": {}})"),
         R"({"a":[1,true,null],"b":2,"c":{}})"},
        {"escapes only what JSON needs",
         QJsonObject{{"k", QString::fromUtf8("\"\\\n\x01/\xE6\x97\xA5")}},
         QByteArray("{\"k\":\"\\\"\\\\\\n\\u0001/\xE6\x97\xA5\"}")},
        // U+FF61 sorts before U+1F600 by code point, after it by UTF-16 unit.
        {"code point order",
         QJsonObject{{QString::fromUtf8("\xF0\x9F\x98\x80"), 1},
                     {QString::fromUtf8("\xEF\xBD\xA1"), 2}},
         QByteArray("{\"\xEF\xBD\xA1\":2,\"\xF0\x9F\x98\x80\":1}")},
        {"large integers stay integers", QJsonObject{{"n", QJsonValue(qint64(1432735824653))}},
         R"({"n":1432735824653})"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(canonicalJson(c.value), c.expected);
    }
}

} // namespace
} // namespace zv
