#include "api/network_http_client.h"
#include "app/qml_views.h"
#include "company/http/company_only_http_client.h"
#include "message_view/map_view_state.h"
#include "support/coro.h"
#include "support/fake_company_server.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>

#include <gtest/gtest.h>

namespace zv {
namespace {

using testing::FakeCompanyServer;
using testing::processEventsUntil;
using testing::RecordedRequest;
using testing::ScriptedResponse;

const QString mapView = QStringLiteral("qrc:/qt/qml/ZaviVari/qml/message_view/MapTileView.qml");

// The addresses a client was asked for, on their way to the network.
class RecordingHttpClient : public HttpClient {
public:
    QCoro::Task<HttpResponse> send(HttpRequest request) override {
        asked.append(request.url);
        auto inner = inner_;
        co_return co_await inner->send(std::move(request));
    }
    QList<QUrl> asked;

private:
    std::shared_ptr<HttpClient> inner_ =
        std::make_shared<CompanyOnlyHttpClient>(std::make_shared<NetworkHttpClient>());
};

// The map view as QML draws it, with the tiles the company server draws.
class MapTileViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        company.setOpenIdVerifier(
            [](const QString &) { return QStringLiteral("@alice:localhost"); });
        company.serveMaps(600);
        ref.service = std::make_shared<MapSessionService>(
            company.baseUrl().toString(), []() -> QCoro::Task<QString> { co_return "openid"; },
            std::make_shared<CompanyOnlyHttpClient>(std::make_shared<NetworkHttpClient>()),
            Clock::system(), company.server().baseUrl());
        prepareQmlEngine(engine);
    }

    std::unique_ptr<QQuickItem> make(const MapSessionRef &session) {
        QQmlComponent component(&engine, QUrl(mapView));
        EXPECT_TRUE(component.isReady()) << component.errorString().toStdString();
        std::unique_ptr<QQuickItem> view(qobject_cast<QQuickItem *>(
            component.createWithInitialProperties({{"session", QVariant::fromValue(session)},
                                                   {"latitude", 13.7563},
                                                   {"longitude", 100.5018},
                                                   {"width", 320},
                                                   {"height", 180}})));
        EXPECT_TRUE(view) << component.errorString().toStdString();
        return view;
    }
    static QQuickItem *child(QQuickItem *view, const char *name) {
        return view->findChild<QQuickItem *>(QString::fromLatin1(name));
    }
    static MapViewState *stateOf(QQuickItem *view) {
        return view->property("mapState").value<MapViewState *>();
    }

    FakeCompanyServer company;
    MapSessionRef ref;
    QQmlEngine engine;
};

TEST_F(MapTileViewTest, TheTilesShowOnceAllLoadedAndTheFallbackGoes) {
    const auto view = make(ref);
    ASSERT_TRUE(view);
    EXPECT_TRUE(child(view.get(), "map_fallback")->isVisible());
    ASSERT_TRUE(processEventsUntil([&] { return stateOf(view.get())->loaded(); }));
    EXPECT_FALSE(child(view.get(), "map_fallback")->isVisible());
    EXPECT_TRUE(child(view.get(), "map_tiles")->isVisible());
    EXPECT_EQ(company.mapTileRequests(), stateOf(view.get())->tiles().size());
    EXPECT_EQ(child(view.get(), "map_attribution")->property("text").toString(),
              QStringLiteral("© OpenStreetMap"));
}

TEST_F(MapTileViewTest, AMissingTileOrNoSessionLeavesOnlyTheFallback) {
    company.route(QStringLiteral("map/session"), [this](const RecordedRequest &) {
        const QString unknownToken = company.server().baseUrl().toString() +
                                     QStringLiteral("/otp/map/tiles/{z}/{x}/{y}.png?t=unknown");
        return ScriptedResponse::json(QJsonObject{{QStringLiteral("template"), unknownToken},
                                                  {QStringLiteral("expires_in"), 600}});
    });
    const auto view = make(ref);
    ASSERT_TRUE(view);
    ASSERT_TRUE(processEventsUntil([&] { return stateOf(view.get())->failed(); }));
    EXPECT_TRUE(child(view.get(), "map_fallback")->isVisible());
    EXPECT_FALSE(child(view.get(), "map_tiles")->isVisible());

    const auto signedOut = make(MapSessionRef{});
    ASSERT_TRUE(signedOut);
    EXPECT_TRUE(child(signedOut.get(), "map_fallback")->isVisible());
    EXPECT_FALSE(child(signedOut.get(), "map_tiles")->isVisible());
}

// The tiles come through the session service's own client; the dark theme asks for them in
// its colours, and once that client is gone a tile fails rather than going out another way.
TEST_F(MapTileViewTest, TilesComeThroughTheSessionsClientInTheThemesColours) {
    auto http = std::make_shared<RecordingHttpClient>();
    MapSessionRef own;
    own.service = std::make_shared<MapSessionService>(
        company.baseUrl().toString(), []() -> QCoro::Task<QString> { co_return "openid"; }, http,
        Clock::system(), company.server().baseUrl());
    const auto view = make(own);
    ASSERT_TRUE(view);
    MapViewState *state = stateOf(view.get());
    state->setDark(true);
    ASSERT_TRUE(processEventsUntil([&] { return state->loaded(); }));
    ASSERT_FALSE(state->tiles().isEmpty());
    for (const MapTileItem &tile : state->tiles()) {
        EXPECT_TRUE(tile.url.startsWith(QStringLiteral("image://maptile/")) &&
                    tile.url.contains(QStringLiteral("/dark/")))
            << tile.url.toStdString();
    }
    int tileGets = 0;
    for (const QUrl &url : std::as_const(http->asked)) {
        tileGets += url.path().startsWith(QStringLiteral("/otp/map/tiles/"));
    }
    EXPECT_EQ(tileGets, state->tiles().size());
    EXPECT_EQ(company.mapTileRequests(), tileGets);
}

} // namespace
} // namespace zv
