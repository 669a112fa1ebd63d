#include "api/network_access.h"
#include "api/network_http_client.h"
#include "company/http/company_http_overrides.h"
#include "company/http/company_network_access_manager.h"
#include "support/coro.h"
#include "support/fake_http_server.h"
#include "support/foreign_server.h"
#include "support/scoped_network_access_manager_factory.h"

#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <gtest/gtest.h>
#include <memory>

namespace zv {
namespace {

using testing::FakeHttpServer;
using testing::ForeignServer;
using testing::ScriptedResponse;

CompanyHostRule developmentRule() {
    return {CompanyHostRule::builtIn().hosts, true, {QStringLiteral("127.0.0.1")}};
}

QUrl at(const FakeHttpServer &server, const QString &path) {
    return server.baseUrl().resolved(QUrl(path));
}

// Waits for the reply's finished signal, as a QML loader would.
std::unique_ptr<QNetworkReply> finished(QNetworkReply *reply) {
    bool done = false;
    QObject::connect(reply, &QNetworkReply::finished, [&done] { done = true; });
    EXPECT_TRUE(testing::processEventsUntil([&done] { return done; }));
    return std::unique_ptr<QNetworkReply>(reply);
}

TEST(CompanyNetworkAccessManagerTest, RefusesNonCompanyUrlWithoutConnecting) {
    FakeHttpServer allowed;
    FakeHttpServer refused;
    allowed.enqueue("GET", "/ok", ScriptedResponse::raw("fine", "text/plain"));
    // A release-style rule: no loopback server passes it.
    CompanyNetworkAccessManager manager(CompanyHostRule{{QStringLiteral("127.0.0.1")}, false, {}});

    auto reply = finished(manager.get(QNetworkRequest(at(refused, "/image.png"))));
    EXPECT_EQ(reply->error(), QNetworkReply::ConnectionRefusedError);
    EXPECT_EQ(reply->errorString(), "ZaviVari only connects to company servers");
    EXPECT_TRUE(reply->readAll().isEmpty());

    auto posted = finished(manager.post(QNetworkRequest(at(refused, "/upload")), "secret"));
    EXPECT_EQ(posted->errorString(), "ZaviVari only connects to company servers");
    testing::processEventsUntil([] { return false; }, 20);
    EXPECT_EQ(refused.connectionCount(), 0);

    CompanyNetworkAccessManager development(developmentRule());
    auto ok = finished(development.get(QNetworkRequest(at(allowed, "/ok"))));
    EXPECT_EQ(ok->error(), QNetworkReply::NoError);
    EXPECT_EQ(ok->readAll(), "fine");
}

TEST(CompanyNetworkAccessManagerTest, FollowsOnlyRedirectsToCompanyServers) {
    FakeHttpServer first;
    FakeHttpServer second;
    ForeignServer foreign;
    ASSERT_TRUE(foreign.isListening()) << "needs the loopback address 127.0.0.2";
    first.enqueue("GET", "/moved",
                  ScriptedResponse::redirect(302, at(second, "/here").toEncoded()));
    second.enqueue("GET", "/here", ScriptedResponse::raw("here", "text/plain"));
    first.enqueue("GET", "/away", ScriptedResponse::redirect(302, foreign.url("/x").toEncoded()));
    CompanyNetworkAccessManager manager(developmentRule());

    auto followed = finished(manager.get(QNetworkRequest(at(first, "/moved"))));
    EXPECT_EQ(followed->error(), QNetworkReply::NoError);
    EXPECT_EQ(followed->url(), at(second, "/here"));
    EXPECT_EQ(followed->readAll(), "here");

    auto stopped = finished(manager.get(QNetworkRequest(at(first, "/away"))));
    EXPECT_NE(stopped->error(), QNetworkReply::NoError);
    testing::processEventsUntil([] { return false; }, 20);
    EXPECT_EQ(foreign.connectionCount(), 0);
}

TEST(CompanyNetworkAccessManagerTest, ReachesCompanyServersDirectlyWhateverProxyIsSet) {
    FakeHttpServer server;
    FakeHttpServer proxy;
    server.enqueue("GET", "/direct", ScriptedResponse::raw("direct", "text/plain"));
    CompanyNetworkAccessManager manager(developmentRule());
    manager.setProxy(
        QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), proxy.port()));

    auto reply = finished(manager.get(QNetworkRequest(at(server, "/direct"))));
    EXPECT_EQ(reply->readAll(), "direct");
    EXPECT_EQ(proxy.connectionCount(), 0);
}

TEST(CompanyHttpOverridesTest, EveryManagerMadeAfterInstallationIsGuarded) {
    FakeHttpServer server;
    ForeignServer foreign;
    ASSERT_TRUE(foreign.isListening()) << "needs the loopback address 127.0.0.2";
    const testing::ScopedNetworkAccessManagerFactory restorer;
    installCompanyHttpOverrides();
    std::unique_ptr<QNetworkAccessManager> manager(createNetworkAccessManager());
    auto *company = qobject_cast<CompanyNetworkAccessManager *>(manager.get());
    ASSERT_NE(company, nullptr);
    EXPECT_EQ(company->rule().hosts, CompanyHostRule::builtIn().hosts);
    EXPECT_EQ(company->rule().allowLoopback, CompanyHostRule::builtIn().allowLoopback);

    // The platform client picks up the guard too, without any wrapper around it.
    CompanyHttpOverrides::install(developmentRule());
    NetworkHttpClient client;
    const QUrl withUserInfo(QStringLiteral("http://user:pw@127.0.0.1:%1/x").arg(server.port()));
    for (const QUrl &url : {withUserInfo, foreign.url("/x")}) {
        SCOPED_TRACE(url.toString().toStdString());
        HttpRequest request;
        request.url = url;
        try {
            testing::await(client.send(request));
            ADD_FAILURE() << "expected a refusal";
        } catch (const HttpException &e) {
            EXPECT_EQ(e.message(), "ZaviVari only connects to company servers");
            EXPECT_EQ(e.url(), url);
        }
    }
    testing::processEventsUntil([] { return false; }, 20);
    EXPECT_EQ(server.connectionCount(), 0);
    EXPECT_EQ(foreign.connectionCount(), 0);
}

} // namespace
} // namespace zv
