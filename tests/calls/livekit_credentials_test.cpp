#include "calls/livekit_credentials.h"
#include "client/client.h"
#include "company_profile.h"
#include "room/room.h"
#include "room/signed_in_room_fixture.h"
#include "support/fake_media_server.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace zv {
namespace {

using namespace testing;

QJsonObject focus(const QString &url) {
    return {{"type", "livekit"}, {"livekit_service_url", url}};
}

TEST(LiveKitDiscovery, FociAsObjectListOrAbsent) {
    const QString key = "org.matrix.msc4143.rtc_foci";
    struct Case {
        const char *name;
        QJsonObject wellKnown;
        QStringList urls;
    };
    const Case cases[] = {
        {"one object", {{key, focus("https://a.example")}}, {"https://a.example"}},
        {"a list in order",
         {{key, QJsonArray{focus("https://a.example"), QJsonObject{{"type", "livekit"}},
                           focus("https://b.example")}}},
         {"https://a.example", "https://b.example"}},
        {"absent", {}, {}},
        {"another type", {{key, "https://a.example"}}, {}},
        {"url not a text", {{key, QJsonObject{{"livekit_service_url", 3}}}}, {}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(liveKitServiceUrlsOf(c.wellKnown), c.urls) << c.name;
    }
}

TEST(LiveKitDiscovery, OnlyWhatTheCompanyHostRuleAdmitsIsUsed) {
    CompanyHostRule release;
    release.hosts = {"rtc.zavivari.example"};
    CompanyHostRule development = release;
    development.allowLoopback = true;
    struct Case {
        const char *name;
        QStringList discovered;
        const CompanyHostRule &rule;
        QStringList usable;
    };
    const Case cases[] = {
        {"company https",
         {"https://rtc.zavivari.example/livekit"},
         release,
         {"https://rtc.zavivari.example/livekit"}},
        {"another host", {"https://evil.example/livekit"}, release, {}},
        {"http to the company host", {"http://rtc.zavivari.example/livekit"}, release, {}},
        {"loopback in a release build", {"http://127.0.0.1:8009/livekit"}, release, {}},
        {"loopback in the development profile",
         {"http://127.0.0.1:8009/livekit"},
         development,
         {"http://127.0.0.1:8009/livekit"}},
        {"duplicates once, in place",
         {"https://rtc.zavivari.example/b", "https://rtc.zavivari.example/a",
          "https://rtc.zavivari.example/b"},
         release,
         {"https://rtc.zavivari.example/b", "https://rtc.zavivari.example/a"}},
        {"no host", {"https:///livekit", "not a url"}, development, {}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(usableLiveKitServiceUrls(c.discovered, c.rule), c.usable) << c.name;
    }
}

TEST(LiveKitDiscovery, OnlyACompanyMediaAddressIsConnectedTo) {
    CompanyHostRule release;
    release.hosts = {"rtc.zavivari.example"};
    CompanyHostRule development = release;
    development.allowLoopback = true;
    struct Case {
        const char *name;
        QString address;
        const CompanyHostRule &rule;
        bool usable;
    };
    const Case cases[] = {
        {"wss to the company host", "wss://rtc.zavivari.example/rtc", release, true},
        {"https to the company host", "https://rtc.zavivari.example", release, true},
        {"wss to another host", "wss://rtc.elsewhere.example/rtc", release, false},
        {"ws to the company host", "ws://rtc.zavivari.example/rtc", release, false},
        {"wss on another port", "wss://rtc.zavivari.example:7880", release, false},
        {"with user info", "wss://me@rtc.zavivari.example", release, false},
        {"loopback in a release build", "ws://127.0.0.1:7880/rtc", release, false},
        {"loopback in the development profile", "ws://127.0.0.1:7880/rtc", development, true},
        {"not an address", "rtc", development, false},
        {"another scheme", "ftp://rtc.zavivari.example", release, false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(isUsableMediaAddress(c.address, c.rule), c.usable) << c.name;
    }
}

// Alice (DEV) in "Plans" with Bob; the media servers check her OpenID token with the homeserver.
class LiveKitCredentialsTest : public SignedInRoomFixture {
protected:
    void SetUp() override {
        SignedInRoomFixture::SetUp();
        initAndSync();
    }

    LiveKitCredentials fetch(QStringList urls) {
        LiveKitAuthorisationOptions options;
        options.discover = [urls]() -> QCoro::Task<QStringList> { co_return urls; };
        options.isClosed = [this] { return closed; };
        options.hostRule.allowLoopback = true;
        return await(fetchLiveKitCredentials(*client, room, options));
    }

    QString failureOf(QStringList urls) {
        try {
            fetch(std::move(urls));
        } catch (const std::exception &e) {
            return QString::fromUtf8(e.what());
        }
        return {};
    }

    FakeMediaServer first{homeserver, "/livekit/jwt"};
    FakeMediaServer second{homeserver};
    bool closed = false;
};

TEST_F(LiveKitCredentialsTest, TheFirstServiceThatAnswersWinsWithOneOpenIdToken) {
    first.server().enqueue("POST", "/livekit/jwt/sfu/get", ScriptedResponse::empty(500));
    const LiveKitCredentials credentials =
        fetch({first.serviceUrl() + "//", second.serviceUrl(), first.serviceUrl() + "//"});
    EXPECT_EQ(homeserver.openIdTokenCount(), 1);
    EXPECT_EQ(first.server().requestCount("/livekit/jwt/sfu/get"), 1);
    ASSERT_EQ(second.server().requestCount("/sfu/get"), 1);
    const RecordedRequest asked = second.server().requests("/sfu/get").at(0);
    EXPECT_EQ(asked.headers.value("Content-Type"), "application/json");
    EXPECT_EQ(asked.json()["room"], roomId);
    EXPECT_EQ(asked.json()["device_id"], "DEV");
    EXPECT_EQ(asked.json()["openid_token"].toObject().keys(),
              (QStringList{"access_token", "expires_in", "matrix_server_name", "token_type"}));
    const std::optional<QJsonObject> claims = second.verify(credentials.jwt);
    ASSERT_TRUE(claims);
    EXPECT_EQ((*claims)["sub"].toString(), QString("@alice:localhost:DEV|" + roomId));
    EXPECT_TRUE(credentials.url.startsWith("ws://127.0.0.1:"));
    EXPECT_TRUE(credentials.firstInCall);
    EXPECT_FALSE(credentials.callSessionId.isEmpty());
    // The foci keep the addresses as announced, trailing slashes and all, each once.
    ASSERT_EQ(credentials.preferredFoci.size(), 2);
    EXPECT_EQ(credentials.preferredFoci.at(0),
              (LiveKitFocus{"livekit", first.serviceUrl() + "//", roomId}));
    EXPECT_EQ(credentials.preferredFoci.at(1),
              (LiveKitFocus{"livekit", second.serviceUrl(), roomId}));
}

TEST_F(LiveKitCredentialsTest, FailuresNameWhatWentWrong) {
    EXPECT_EQ(failureOf({}), "This server does not support livekit calls!");
    EXPECT_EQ(failureOf({"http://rtc.elsewhere.example/livekit"}),
              "This server does not support livekit calls!");
    second.server().enqueue("POST", "/sfu/get", ScriptedResponse::json(QJsonObject{{"url", "x"}}));
    EXPECT_EQ(failureOf({second.serviceUrl()}),
              "Unable to authenticate to any of the visible LiveKit instances!");
    closed = true;
    EXPECT_EQ(failureOf({second.serviceUrl()}), "Call was closed");
}

TEST_F(LiveKitCredentialsTest, AServiceAnsweringAForeignMediaAddressIsPassedOver) {
    first.server().enqueue(
        "POST", "/livekit/jwt/sfu/get",
        ScriptedResponse::json(QJsonObject{{"url", "wss://media.evil.example"}, {"jwt", "a.b.c"}}));
    const LiveKitCredentials credentials = fetch({first.serviceUrl(), second.serviceUrl()});
    EXPECT_TRUE(credentials.url.startsWith("ws://127.0.0.1:"));
    EXPECT_TRUE(second.verify(credentials.jwt));
    first.server().enqueue(
        "POST", "/livekit/jwt/sfu/get",
        ScriptedResponse::json(QJsonObject{{"url", "wss://media.evil.example"}, {"jwt", "a.b.c"}}));
    EXPECT_EQ(failureOf({first.serviceUrl()}),
              "Unable to authenticate to any of the visible LiveKit instances!");
}

TEST_F(LiveKitCredentialsTest, AJoinerTakesTheRunningCallsSessionId) {
    const QJsonObject content{{"focus_active", QJsonObject{{"type", "livekit"}}},
                              {"expires", 120000},
                              {"created_at", clock->nowMs()},
                              {"device_id", "BOBDEV"},
                              {"com.zavivari.call.session_id", "running-call"}};
    room->storeStateEvent(Event(content, "org.matrix.msc3401.call.member", "$m", bob, clock->now(),
                                room.get(), EventStatus::synced, std::nullopt,
                                QString("_@bob:localhost_BOBDEV_m.call")));
    const LiveKitCredentials credentials = fetch({second.serviceUrl()});
    EXPECT_EQ(credentials.callSessionId, "running-call");
    EXPECT_FALSE(credentials.firstInCall);
}

TEST_F(LiveKitCredentialsTest, AHomeserverAnnouncingNoServiceFallsBackToTheBuiltInOne) {
    // The well-known of "localhost" cannot be reached here.
    EXPECT_EQ(await(discoverLiveKitServiceUrls(*client)),
              QStringList{QString::fromUtf8(profile::livekitServiceUrl)});
}

} // namespace
} // namespace zv
