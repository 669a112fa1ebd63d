#include "api/network_http_client.h"
#include "company/http/company_only_http_client.h"
#include "media/map_session_service.h"
#include "support/coro.h"
#include "support/fake_clock.h"
#include "support/fake_company_server.h"

#include <gtest/gtest.h>

namespace zv {
namespace {

using namespace std::chrono_literals;
using testing::await;
using testing::FakeClock;
using testing::FakeCompanyServer;
using testing::processEventsUntil;
using testing::RecordedRequest;
using testing::ScriptedResponse;

QString failureOf(QCoro::Task<MapSession> task) {
    try {
        await(std::move(task));
    } catch (const Exception &error) {
        return error.message();
    }
    return {};
}

// The company server's map session endpoint over real HTTP on loopback.
class MapSessionServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        company.route(QStringLiteral("map/session"), [this](const RecordedRequest &) {
            return ScriptedResponse::json(answer, status);
        });
        answer = QJsonObject{{QStringLiteral("template"), tileTemplate(QStringLiteral("tok-1"))},
                             {QStringLiteral("expires_in"), 600}};
    }

    QString origin() const { return company.server().baseUrl().toString(); }
    QString tileTemplate(const QString &token) const {
        return QString(origin() + QStringLiteral("/otp/map/tiles/{z}/{x}/{y}.png?t=") + token);
    }
    std::shared_ptr<MapSessionService> makeService(QString base = {}) {
        return std::make_shared<MapSessionService>(
            base.isEmpty() ? company.baseUrl().toString() : base,
            [this]() -> QCoro::Task<QString> {
                ++tokens;
                co_return QStringLiteral("openid-%1").arg(tokens);
            },
            std::make_shared<CompanyOnlyHttpClient>(std::make_shared<NetworkHttpClient>()), clock,
            company.server().baseUrl());
    }
    int posts() const { return company.requestCount(QStringLiteral("map/session")); }

    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    FakeCompanyServer company;
    QJsonObject answer;
    int status = 200;
    int tokens = 0;
};

TEST_F(MapSessionServiceTest, TheSessionIsAskedWithAFreshOpenIdToken) {
    const auto service = makeService(company.baseUrl().toString() + QStringLiteral("//"));
    const MapSession session = await(service->getSession());
    EXPECT_EQ(session.tileUrlTemplate, tileTemplate(QStringLiteral("tok-1")));
    EXPECT_EQ(session.expiresAt, clock->now().addSecs(600));
    EXPECT_EQ(session.attribution, QStringLiteral("© OpenStreetMap"));
    const RecordedRequest request = company.lastRequest(QStringLiteral("map/session"));
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.decodedPath, company.basePath() + QStringLiteral("/map/session"));
    EXPECT_EQ(request.headers.value("Content-Type"), "application/json");
    EXPECT_EQ(request.json(), (QJsonObject{{QStringLiteral("openid_token"), "openid-1"}}));
}

TEST_F(MapSessionServiceTest, OnlyLifetimesWithinTheLimitsAreTaken) {
    struct Case {
        QJsonValue expiresIn;
        bool taken;
    };
    const Case cases[] = {{60, false},    {61, true},           {43200, true},
                          {43201, false}, {61.5, false},        {QStringLiteral("600"), false},
                          {-5, false},    {QJsonValue(), false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expiresIn.toVariant().toString().toStdString());
        answer[QStringLiteral("expires_in")] = c.expiresIn;
        const auto service = makeService();
        const QString failure = failureOf(service->fetchMapSession());
        EXPECT_EQ(failure, c.taken ? QString() : QStringLiteral("Map session"));
    }
}

TEST_F(MapSessionServiceTest, TemplatesOffTheWebHostOrWithOtherTokenCharactersAreRefused) {
    const QUrl base = company.server().baseUrl();
    QUrl otherHost = base;
    otherHost.setHost(QStringLiteral("127.0.0.2"));
    QUrl otherPort = base;
    otherPort.setPort(base.port() + 1);
    const QString path = QStringLiteral("/otp/map/tiles/{z}/{x}/{y}.png?t=");
    struct Case {
        const char *name;
        QString value;
        bool taken;
    };
    const Case cases[] = {
        {"token of every allowed kind", tileTemplate(QStringLiteral("aZ09._-")), true},
        {"another host", otherHost.toString() + path + QStringLiteral("tok"), false},
        {"another port", otherPort.toString() + path + QStringLiteral("tok"), false},
        {"another scheme", QStringLiteral("https://127.0.0.1:%1").arg(base.port()) + path + "tok",
         false},
        {"no token", tileTemplate(QString()), false},
        {"a dollar", tileTemplate(QStringLiteral("tok$")), false},
        {"a space", tileTemplate(QStringLiteral("to k")), false},
        {"a second parameter", tileTemplate(QStringLiteral("tok&x=1")), false},
        {"a user part", QStringLiteral("http://evil@127.0.0.1:%1").arg(base.port()) + path + "tok",
         false},
        {"another path", origin() + QStringLiteral("/tiles/{z}/{x}/{y}.png?t=tok"), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        answer[QStringLiteral("template")] = c.value;
        const auto service = makeService();
        EXPECT_EQ(failureOf(service->fetchMapSession()),
                  c.taken ? QString() : QStringLiteral("Map session"));
    }
    answer[QStringLiteral("template")] = 5;
    EXPECT_EQ(failureOf(makeService()->fetchMapSession()), QStringLiteral("Map session"));
}

TEST_F(MapSessionServiceTest, ARefusalOrAnotherHostFailsAndAnotherHostSendsNothing) {
    status = 503;
    EXPECT_EQ(failureOf(makeService()->fetchMapSession()), QStringLiteral("Map unavailable"));
    status = 200;
    const int before = posts();
    QUrl elsewhere = company.baseUrl();
    elsewhere.setHost(QStringLiteral("127.0.0.2"));
    EXPECT_EQ(failureOf(makeService(elsewhere.toString())->fetchMapSession()),
              QStringLiteral("Map host"));
    EXPECT_EQ(posts(), before);
    EXPECT_EQ(tokens, 1);
}

TEST_F(MapSessionServiceTest, TwoAsksShareOnePostAndASessionNearItsEndIsRenewed) {
    answer[QStringLiteral("expires_in")] = 120;
    const auto service = makeService();
    std::optional<MapSession> first;
    std::optional<MapSession> second;
    auto ask = [](std::shared_ptr<MapSessionService> s,
                  std::optional<MapSession> *into) -> QCoro::Task<void> {
        *into = co_await s->getSession();
    };
    QCoro::Task<void> a = ask(service, &first);
    QCoro::Task<void> b = ask(service, &second);
    ASSERT_TRUE(processEventsUntil([&] { return first && second; }));
    EXPECT_EQ(posts(), 1);
    EXPECT_EQ(*first, *second);

    clock->advance(59s);
    await(service->getSession());
    EXPECT_EQ(posts(), 1);
    clock->advance(1s);
    answer[QStringLiteral("template")] = tileTemplate(QStringLiteral("tok-2"));
    EXPECT_EQ(await(service->getSession()).tileUrlTemplate, tileTemplate(QStringLiteral("tok-2")));
    EXPECT_EQ(posts(), 2);
}

TEST(MapSessionServiceRules, TheWebHostIsTheCompanyServiceOrigin) {
    const QUrl origin = MapSessionService::companyWebOrigin();
    EXPECT_FALSE(origin.host().isEmpty());
    EXPECT_TRUE(origin.path().isEmpty());
    EXPECT_TRUE(MapSessionService::isAllowedTemplate(
        origin.toString() + QStringLiteral("/otp/map/tiles/{z}/{x}/{y}.png?t=abc"), origin));
    EXPECT_FALSE(MapSessionService::isAllowedTemplate(
        origin.toString() + QStringLiteral("/otp/map/tiles/{z}/{x}/{y}.png?t=abc/"), origin));
    EXPECT_EQ(mapSessionFor(nullptr, origin.toString()), nullptr);
}

} // namespace
} // namespace zv
