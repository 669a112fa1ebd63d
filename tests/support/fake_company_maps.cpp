#include "fake_company_server.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

#include <algorithm>

namespace zv::testing {

namespace {

constexpr int tileSize = 256;
constexpr const char *tilesPath = "/otp/map/tiles";

// A plain map-like picture of one tile: a land colour that darkens with the zoom, parks and
// water by the tile's place and a grid of streets, so that moving and zooming show. No text:
// the development server has no font database (it is no GUI application), and drawing text
// without one ends the process.
QByteArray drawTile(int zoom, int x, int y) {
    QImage image(tileSize, tileSize, QImage::Format_RGB32);
    image.fill(QColor(0xF2, 0xEF, 0xE9).darker(100 + std::clamp(zoom, 0, 20)));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    if ((x * 7 + y * 3) % 5 == 0) {
        painter.fillRect(QRect(40, 40, 120, 90), QColor(0xC8, 0xE6, 0xC9));
    }
    if ((x + y * 5) % 7 == 0) {
        painter.fillRect(QRect(150, 150, 100, 100), QColor(0xAA, 0xD3, 0xDF));
    }
    painter.setPen(QPen(Qt::white, 6));
    for (int line = 0; line <= tileSize; line += 64) {
        painter.drawLine(line, 0, line, tileSize);
        painter.drawLine(0, line, tileSize, line);
    }
    painter.setPen(QPen(QColor(0xF9, 0xB2, 0x4B), 10));
    painter.drawLine(0, tileSize / 2, tileSize, tileSize / 2);
    painter.setPen(QColor(0x80, 0x80, 0x80));
    painter.drawRect(0, 0, tileSize - 1, tileSize - 1);
    painter.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

} // namespace

void FakeCompanyServer::serveMaps(int expiresInSeconds) {
    routeWithOpenId(QStringLiteral("map/session"), [this, expiresInSeconds](const RecordedRequest &,
                                                                            const QString &) {
        const QString token = QStringLiteral("map-%1").arg(++counter_);
        mapTokens_.insert(token);
        const QString tileTemplate = server_.baseUrl().toString() + QLatin1String(tilesPath) +
                                     QStringLiteral("/{z}/{x}/{y}.png?t=") + token;
        return ScriptedResponse::json(
            QJsonObject{{QStringLiteral("template"), tileTemplate},
                        {QStringLiteral("expires_in"), expiresInSeconds}});
    });
    server_.route("GET", QLatin1String(tilesPath) + QStringLiteral("/{z}/{x}/{file}"),
                  [this](const RecordedRequest &request) {
                      bool zoomRead = false;
                      bool columnRead = false;
                      bool rowRead = false;
                      const int zoom = request.params.value(QStringLiteral("z")).toInt(&zoomRead);
                      const int x = request.params.value(QStringLiteral("x")).toInt(&columnRead);
                      QString file = request.params.value(QStringLiteral("file"));
                      const bool png = file.endsWith(QStringLiteral(".png"));
                      file.chop(4);
                      const int y = file.toInt(&rowRead);
                      const int count = zoomRead && zoom >= 0 && zoom <= 20 ? 1 << zoom : 0;
                      if (!mapTokens_.contains(request.queryValue(QStringLiteral("t"))) || !png ||
                          !columnRead || !rowRead || x < 0 || y < 0 || x >= count || y >= count) {
                          return ScriptedResponse::empty(404);
                      }
                      return ScriptedResponse::raw(drawTile(zoom, x, y), "image/png");
                  });
}

int FakeCompanyServer::mapTileRequests() const {
    return server_.requestCount(QLatin1String(tilesPath));
}

} // namespace zv::testing
