#include "support/coro.h"
#include "support/fake_company_server.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <gtest/gtest.h>
#include <memory>

namespace zv {
namespace {

using testing::FakeCompanyServer;
using testing::processEventsUntil;

// The development server is no GUI application either: the map tiles it draws for the app's
// location cards must come without a font database.
TEST(FakeCompanyMapsTest, ATileIsAPictureInAProcessWithoutAGuiToo) {
    ASSERT_EQ(qobject_cast<QGuiApplication *>(QCoreApplication::instance()), nullptr);
    FakeCompanyServer company;
    company.setOpenIdVerifier([](const QString &) { return QStringLiteral("@alice:localhost"); });
    company.serveMaps(600);
    QNetworkAccessManager network;
    const auto fetch = [&](QNetworkReply *reply) {
        std::unique_ptr<QNetworkReply> owned(reply);
        EXPECT_TRUE(processEventsUntil([&] { return reply->isFinished(); }));
        return reply->readAll();
    };
    QNetworkRequest sessionRequest(QUrl(company.baseUrl().toString() + "/map/session"));
    sessionRequest.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    const QJsonObject session =
        QJsonDocument::fromJson(fetch(network.post(sessionRequest, R"({"openid_token":"t"})")))
            .object();
    const QString tiles = session.value("template").toString();
    ASSERT_FALSE(tiles.isEmpty()) << "the map session names its tiles";
    QString tile = tiles;
    tile.replace("{z}", "16").replace("{x}", "51103").replace("{y}", "30229");
    const QImage picture = QImage::fromData(fetch(network.get(QNetworkRequest(QUrl(tile)))));
    EXPECT_EQ(picture.size(), QSize(256, 256));
}

} // namespace
} // namespace zv
