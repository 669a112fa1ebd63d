#pragma once

#include "api/http_client.h"

#include <QQuickAsyncImageProvider>
#include <QString>

#include <memory>

class QQmlEngine;

namespace zv {

// The company's map tiles for the views, fetched through the map session service's own HTTP
// client and, in the dark theme, drawn through the dark tile colours. Sources are
// "image://maptile/<client>/<dark|light>/<tile address, percent-encoded>", made by sourceFor.
class MapTileImageProvider : public QQuickAsyncImageProvider {
public:
    static constexpr const char *name = "maptile";

    // The source of one tile fetched with that client. The provider holds the client weakly:
    // once it is gone, its tiles fail.
    static QString sourceFor(const std::shared_ptr<HttpClient> &http, const QString &tileUrl,
                             bool dark);

    QQuickImageResponse *requestImageResponse(const QString &id,
                                              const QSize &requestedSize) override;
};

void installMapTileImageProvider(QQmlEngine &engine);

} // namespace zv
