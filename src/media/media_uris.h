#pragma once

#include "media/mxc_uri.h"

#include <QString>
#include <QUrl>

#include <optional>

namespace zv {

// How the server fits a thumbnail into the asked size.
enum class ThumbnailMethod { scale, crop };

// "scale" or "crop", as the thumbnail endpoints take it.
QString thumbnailMethodName(ThumbnailMethod method);

struct ThumbnailRequest {
    std::optional<int> width;
    std::optional<int> height;
    ThumbnailMethod method = ThumbnailMethod::scale;
    std::optional<bool> animated;

    bool operator==(const ThumbnailRequest &) const = default;
};

// "_matrix/client/v1/media/download/<server>/<mediaId>" on the homeserver, or
// "_matrix/media/v3/download/..." without authenticated media.
QUrl mxcToDownloadUri(const QUrl &homeserver, const MxcUri &uri, bool authenticatedMedia);

// The same for ".../thumbnail/...", with "width" and "height" (each only when given),
// "method" and "animated" (only when given).
QUrl mxcToThumbnailUri(const QUrl &homeserver, const MxcUri &uri, const ThumbnailRequest &thumbnail,
                       bool authenticatedMedia);

// What a download is kept under in the download cache: the mxc URI, for a thumbnail with its
// size, method and animation, and a mark for the round picture made from it, which is not
// the server's bytes.
QString mediaCacheKey(const MxcUri &uri, const std::optional<ThumbnailRequest> &thumbnail = {},
                      bool rounded = false);

} // namespace zv
