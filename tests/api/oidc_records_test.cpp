/*
 * Checks how OAuth server metadata is read from and written to JSON, and how token and error
 * answers are read. Valid input is compared field by field or as a whole round trip; broken input
 * must raise FormatException instead of giving a half-filled record. The metadata failures start
 * from minimalMetadata() and spoil one key at a time, so a failure points at that key. Some odd
 * values are tolerated on purpose of the format: an unknown account action gets a substitute, and
 * an unusable expiry is left empty.
 */
#include "api/format_exception.h"
#include "api/oidc_auth_metadata.h"
#include "api/token_refresh_response.h"
#include "support/matrix_spec_fixtures.h"
#include "support/spec_yaml.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace zv {
namespace {

using namespace std::chrono_literals;

// The smallest metadata object the tests rely on being readable. Reading it and writing it again
// gives the same object, so a key added here must be one that the record keeps.
QJsonObject minimalMetadata() {
    return QJsonObject{
        {QStringLiteral("issuer"), QStringLiteral("https://account.example.com/")},
        {QStringLiteral("authorization_endpoint"), QStringLiteral("https://a.example/auth")},
        {QStringLiteral("token_endpoint"), QStringLiteral("https://a.example/token")},
        {QStringLiteral("registration_endpoint"), QStringLiteral("https://a.example/register")},
        {QStringLiteral("revocation_endpoint"), QStringLiteral("https://a.example/revoke")},
        {QStringLiteral("response_types_supported"), QJsonArray{QStringLiteral("code")}},
        {QStringLiteral("grant_types_supported"), QJsonArray{QStringLiteral("refresh_token")}},
        {QStringLiteral("response_modes_supported"), QJsonArray{QStringLiteral("query")}},
        {QStringLiteral("code_challenge_methods_supported"), QJsonArray{QStringLiteral("S256")}},
    };
}

TEST(OidcAuthMetadataTest, SpecExampleRoundTrips) {
    ZV_REQUIRE_TEST_INPUT(testing::missingSpecFixtures());
    const QJsonObject example =
        testing::specValueAt(
            testing::loadSpecYaml(testing::specDataDir() +
                                  QStringLiteral("api/client-server/oauth_server_metadata.yaml")),
            {QStringLiteral("paths"), QStringLiteral("/auth_metadata"), QStringLiteral("get"),
             QStringLiteral("responses"), QStringLiteral("200"), QStringLiteral("content"),
             QStringLiteral("application/json"), QStringLiteral("schema"),
             QStringLiteral("example")})
            .toObject();
    // toObject() turns a value that is no object into an empty one, so this check shows that the
    // path really led to the example before anything is compared with it.
    ASSERT_TRUE(example.contains(QStringLiteral("revocation_endpoint")));
    const OidcAuthMetadata metadata = OidcAuthMetadata::fromJson(example);
    EXPECT_EQ(metadata.tokenEndpoint,
              QUrl(QStringLiteral("https://account.example.com/oauth2/token")));
    EXPECT_EQ(metadata.revocationEndpoint,
              QUrl(QStringLiteral("https://account.example.com/oauth2/revoke")));
    // The optional must hold a value before the lines below dereference it, hence ASSERT, which
    // stops the test, and not EXPECT.
    ASSERT_TRUE(metadata.accountManagementActionsSupported.has_value());
    EXPECT_EQ(metadata.accountManagementActionsSupported->size(), 6);
    EXPECT_EQ(metadata.accountManagementActionsSupported->at(1),
              AccountManagementAction::orgMatrixDevicesList);
    // The first comparison is made on JSON and shows a key or value lost between reading and
    // writing. The second is made on records and shows that the written form reads back as an
    // equal one.
    EXPECT_EQ(metadata.toJson(), example);
    EXPECT_EQ(OidcAuthMetadata::fromJson(metadata.toJson()), metadata);
}

TEST(OidcAuthMetadataTest, Reading) {
    QJsonObject unknownAction = minimalMetadata();
    unknownAction.insert(QStringLiteral("account_management_actions_supported"),
                         QJsonArray{QStringLiteral("org.example.new_action"),
                                    QStringLiteral("org.matrix.device_delete")});
    const OidcAuthMetadata read = OidcAuthMetadata::fromJson(unknownAction);
    // An action the reader does not know is no error. It becomes orgMatrixProfile and keeps its
    // place, so two texts still give two entries, with the known one second.
    EXPECT_EQ(*read.accountManagementActionsSupported,
              (QList<AccountManagementAction>{AccountManagementAction::orgMatrixProfile,
                                              AccountManagementAction::orgMatrixDeviceDelete}));

    // Optional fields that were absent must stay absent in the output, not turn up as null or as
    // an empty list.
    const QJsonObject written = OidcAuthMetadata::fromJson(minimalMetadata()).toJson();
    EXPECT_FALSE(written.contains(QStringLiteral("prompt_values_supported")));
    EXPECT_FALSE(written.contains(QStringLiteral("account_management_uri")));
    EXPECT_EQ(written, minimalMetadata());

    struct Case {
        const char *name;
        const char *key;
        QJsonValue value;
    };
    // Undefined marks a key to be taken out; any other value replaces the key or adds it. An
    // optional field may be missing, but once present it must have the right type, so true for the
    // prompt values fails. The last address fails because its "[" opens an IPv6 host that is never
    // closed.
    const Case failing[] = {
        {"no issuer", "issuer", QJsonValue(QJsonValue::Undefined)},
        {"issuer not a text", "issuer", QJsonValue(3)},
        {"no token endpoint", "token_endpoint", QJsonValue(QJsonValue::Undefined)},
        {"grant types not texts", "grant_types_supported", QJsonArray{1}},
        {"optional prompt values mistyped", "prompt_values_supported", QJsonValue(true)},
        {"revocation endpoint not a URI", "revocation_endpoint", QStringLiteral("http://[x")},
    };
    for (const Case &c : failing) {
        SCOPED_TRACE(c.name);
        // Each case spoils a new copy, so defects do not pile up from one case to the next.
        QJsonObject json = minimalMetadata();
        if (c.value.isUndefined()) {
            json.remove(QString::fromLatin1(c.key));
        } else {
            json.insert(QString::fromLatin1(c.key), c.value);
        }
        EXPECT_THROW(OidcAuthMetadata::fromJson(json), FormatException);
    }
}

TEST(TokenRefreshResultTest, OidcTokenAnswerExpiry) {
    struct Case {
        const char *name;
        QJsonValue expiresIn;
        std::optional<std::chrono::milliseconds> expected;
    };
    // The answer gives the lifetime in seconds and the record keeps it as a duration: 300 becomes
    // 300000 ms, which equals 5min. A fraction or a text does not fail the reading, it only leaves
    // the expiry empty, just as a missing key does.
    const Case cases[] = {
        {"whole seconds", QJsonValue(300), std::chrono::milliseconds(5min)},
        {"a fraction", QJsonValue(300.5), std::nullopt},
        {"a text", QJsonValue(QStringLiteral("300")), std::nullopt},
        {"absent", QJsonValue(QJsonValue::Undefined), std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QJsonObject answer{{QStringLiteral("access_token"), QStringLiteral("at")},
                           {QStringLiteral("token_type"), QStringLiteral("Bearer")},
                           {QStringLiteral("refresh_token"), QStringLiteral("rt")}};
        if (!c.expiresIn.isUndefined()) {
            answer.insert(QStringLiteral("expires_in"), c.expiresIn);
        }
        const TokenRefreshResult result = TokenRefreshResult::fromOidcTokenResponse(answer);
        EXPECT_EQ(result.accessToken, "at");
        EXPECT_EQ(result.refreshToken, QStringLiteral("rt"));
        EXPECT_EQ(result.expiresIn, c.expected);
    }
    // An access token alone is not enough: with both token_type and refresh_token missing the
    // answer is refused, in contrast to a missing expires_in.
    EXPECT_THROW(TokenRefreshResult::fromOidcTokenResponse(
                     QJsonObject{{QStringLiteral("access_token"), QStringLiteral("at")}}),
                 FormatException);
}

TEST(OidcErrorTest, FromResponse) {
    HttpResponse response;
    response.statusCode = 400;
    response.body = R"({"error":"invalid_grant","error_description":"Token revoked"})";
    EXPECT_EQ(OidcError::fromResponse(response).error(), "invalid_grant");

    // Four bodies without a usable error code: the key missing, a number in its place, an array
    // instead of an object, and text that is no JSON. The status stays at 400 throughout, so only
    // the body decides.
    for (const QByteArray &body :
         {QByteArray(R"({"error_description":"x"})"), QByteArray(R"({"error":4})"),
          QByteArray("[]"), QByteArray("not json")}) {
        SCOPED_TRACE(body.toStdString());
        response.body = body;
        EXPECT_THROW(OidcError::fromResponse(response), FormatException);
    }
}

} // namespace
} // namespace zv
