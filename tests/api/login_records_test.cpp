/*
 * Checks the records used for login, login flows, server discovery and token refresh, first as
 * plain JSON conversions and then through MatrixApi against a fake HTTP server. The conversion
 * tests are tables of literals: valid ones must come back unchanged, broken ones must raise
 * FormatException. The last test registers its routes first, then makes the calls one after
 * another and looks at the latest recorded request after each, so its checks depend on the order
 * of the calls.
 */
#include "api/format_exception.h"
#include "api/login_flow.h"
#include "api/login_response.h"
#include "api/matrix_api.h"
#include "api/network_http_client.h"
#include "api/token_refresh_response.h"
#include "api/well_known_info.h"
#include "support/coro.h"
#include "support/fake_http_server.h"
#include "support/test_json.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace zv {
namespace {

using testing::await;

TEST(LoginRecordsTest, RecordsReadWhatTheServerSendsAndWriteItBack) {
    struct Case {
        const char *name;
        const char *json;
        // Hides the record type behind one signature, so that a single loop can serve four
        // unrelated classes.
        std::function<QJsonObject(const QJsonObject &)> roundTrip;
    };
    const auto login = [](const QJsonObject &j) { return LoginResponse::fromJson(j).toJson(); };
    const auto flow = [](const QJsonObject &j) { return LoginFlow::fromJson(j).toJson(); };
    const auto wellKnown = [](const QJsonObject &j) { return WellKnownInfo::fromJson(j).toJson(); };
    const auto refresh = [](const QJsonObject &j) {
        return TokenRefreshResponse::fromJson(j).toJson();
    };
    // Equality after the round trip is strict both ways. The minimal login answer must not gain
    // null or default members for its absent keys, and the login flow and the discovery document
    // must keep keys such as identity_providers or org.example.extra.
    const QList<Case> cases = {
        {"full login answer",
         R"({"access_token":"t","device_id":"D","expires_in_ms":60000,"home_server":"h",
             "refresh_token":"r","user_id":"@a:h",
             "well_known":{"m.homeserver":{"base_url":"https://h/"}}})",
         login},
        {"minimal login answer", R"({"access_token":"t","device_id":"D","user_id":"@a:h"})", login},
        {"login flow with further keys",
         R"({"type":"m.login.sso","get_login_token":true,"identity_providers":[{"id":"x"}]})",
         flow},
        {"discovery document with further keys",
         R"({"m.homeserver":{"base_url":"https://matrix.example.com"},
             "m.identity_server":{"base_url":"https://id.example.com"},
             "org.example.extra":{"a":1}})",
         wellKnown},
        {"refresh answer without refresh token", R"({"access_token":"t","expires_in_ms":5})",
         refresh},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QJsonObject json = testing::jsonObject(c.json);
        // An empty object could survive a round trip without proving anything, so the literal has
        // to have produced content first.
        ASSERT_FALSE(json.isEmpty());
        EXPECT_EQ(c.roundTrip(json), json);
    }
}

TEST(LoginRecordsTest, MissingOrWronglyTypedRequiredKeysFailTheRead) {
    struct Case {
        const char *name;
        std::function<void()> read;
    };
    // Covers absent required keys and wrong types. The text expiry shows that a key which may be
    // left out, as in the minimal login answer above, still has to have the right type when it is
    // present.
    const QList<Case> cases = {
        {"login without device_id",
         [] {
             LoginResponse::fromJson(
                 testing::jsonObject(R"({"access_token":"t","user_id":"@a:h"})"));
         }},
        {"login with a text expiry",
         [] {
             LoginResponse::fromJson(testing::jsonObject(
                 R"({"access_token":"t","device_id":"D","user_id":"@a:h","expires_in_ms":"5"})"));
         }},
        {"flow without type",
         [] { LoginFlow::fromJson(testing::jsonObject(R"({"get_login_token":true})")); }},
        {"discovery without m.homeserver",
         [] {
             WellKnownInfo::fromJson(
                 testing::jsonObject(R"({"m.identity_server":{"base_url":"x"}})"));
         }},
        {"discovery base_url not a text",
         [] {
             WellKnownInfo::fromJson(testing::jsonObject(R"({"m.homeserver":{"base_url":1}})"));
         }},
        {"refresh without access token",
         [] { TokenRefreshResponse::fromJson(testing::jsonObject(R"({"refresh_token":"r"})")); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The lambdas drop the parsed record, since the exception alone is of interest.
        EXPECT_THROW(c.read(), FormatException);
    }
}

TEST(LoginRecordsTest, RefreshResultsCarryTheExpiryWhenTheServerGivesOne) {
    // The refresh endpoint gives its expiry in milliseconds, so 1500 stays 1500 ms. The absent
    // refresh token must become nullopt, not an empty text.
    const TokenRefreshResult matrix =
        TokenRefreshResult::fromRefreshResponse(TokenRefreshResponse::fromJson(
            testing::jsonObject(R"({"access_token":"t","expires_in_ms":1500})")));
    EXPECT_EQ(matrix.accessToken, "t");
    EXPECT_EQ(matrix.refreshToken, std::nullopt);
    EXPECT_EQ(matrix.expiresIn, std::chrono::milliseconds(1500));

    struct Case {
        const char *name;
        const char *json;
        std::optional<std::chrono::milliseconds> expiresIn;
    };
    // Here expires_in counts seconds, so 300 becomes 300000 ms in the result. Unlike the text
    // expiry of a login answer, which fails the read, "300" in quotes is treated as if no expiry
    // had been given.
    const QList<Case> cases = {
        {"seconds", R"({"access_token":"t","token_type":"Bearer","expires_in":300})",
         std::chrono::seconds(300)},
        {"expiry as text is ignored",
         R"({"access_token":"t","token_type":"Bearer","expires_in":"300"})", std::nullopt},
        {"no expiry", R"({"access_token":"t","token_type":"Bearer","refresh_token":"r"})",
         std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TokenRefreshResult::fromOidcTokenResponse(testing::jsonObject(c.json)).expiresIn,
                  c.expiresIn);
    }
    // The rows above have a token_type and this answer does not, so an access token alone is not
    // enough.
    EXPECT_THROW(
        TokenRefreshResult::fromOidcTokenResponse(testing::jsonObject(R"({"access_token":"t"})")),
        FormatException);
}

TEST(LoginRecordsTest, LoginAndRefreshSendNoAuthorization) {
    testing::FakeHttpServer server;
    server.route(
        "POST", QStringLiteral("/_matrix/client/v3/login"), [](const testing::RecordedRequest &) {
            return testing::ScriptedResponse::json(
                testing::jsonObject(R"({"access_token":"t","device_id":"D","user_id":"@a:h"})"));
        });
    server.route(
        "POST", QStringLiteral("/_matrix/client/v3/refresh"), [](const testing::RecordedRequest &) {
            return testing::ScriptedResponse::json(testing::jsonObject(R"({"access_token":"t2"})"));
        });
    // Shares its path with the POST route above; the method tells the two apart.
    server.route("GET", QStringLiteral("/_matrix/client/v3/login"),
                 [](const testing::RecordedRequest &) {
                     return testing::ScriptedResponse::json(
                         testing::jsonObject(R"({"flows":[{"type":"org.matrix.login.jwt"}]})"));
                 });
    // The client is given a token on purpose: a missing header is then due to the call itself and
    // not to a client that has no token.
    MatrixApi api(std::make_shared<NetworkHttpClient>(), server.baseUrl(), QStringLiteral("old"));

    const LoginResponse login =
        await(api.login(QStringLiteral("Desk"), false, QStringLiteral("jwt")));
    EXPECT_EQ(login.deviceId, "D");
    // Kept as a copy, because lastRequest() moves on with the next call.
    const testing::RecordedRequest sent = server.lastRequest();
    EXPECT_FALSE(sent.headers.contains("Authorization"));
    // The whole body is compared, so it also shows that refresh_token is sent when it is false and
    // that device_id is left out when no device is passed.
    EXPECT_EQ(sent.json(),
              testing::jsonObject(R"({"initial_device_display_name":"Desk","refresh_token":false,
                                    "token":"jwt","type":"org.matrix.login.jwt"})"));

    await(api.login(QStringLiteral("Desk"), true, QStringLiteral("jwt"), QStringLiteral("D")));
    EXPECT_EQ(server.lastRequest().json().value(QStringLiteral("device_id")), "D");

    // The scripted answer holds nothing but an access token, so neither a new refresh token nor an
    // expiry is required.
    EXPECT_EQ(await(api.refresh(QStringLiteral("r"))).accessToken, "t2");
    EXPECT_FALSE(server.lastRequest().headers.contains("Authorization"));
    EXPECT_EQ(server.lastRequest().json(), testing::jsonObject(R"({"refresh_token":"r"})"));

    const auto flows = await(api.getLoginFlows());
    // Both assertions guard what follows: the optional is dereferenced next, and first() needs a
    // list with an entry.
    ASSERT_TRUE(flows.has_value());
    ASSERT_EQ(flows->size(), 1);
    EXPECT_EQ(flows->first().type, "org.matrix.login.jwt");
}

} // namespace
} // namespace zv
