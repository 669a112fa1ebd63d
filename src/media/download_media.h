#pragma once

#include "media/media_uris.h"
#include "media/mxc_uri.h"

#include <QByteArray>
#include <QJsonObject>
#include <qcorotask.h>

#include <chrono>
#include <optional>

namespace zv {

class Client;
struct HttpResponse;

// The refusal of a media request: the Matrix error of the body with the reply's status
// (an empty one when the body is none), so that a 404 is recognised as a missing file.
[[noreturn]] void throwMediaError(const HttpResponse &response);

// GET of the file or thumbnail on the client's homeserver with its access token: on the
// authenticated media paths when the server lists a version with them, else the older
// "_matrix/media/v3" ones. A server that lists them but does not know them (M_UNRECOGNIZED, or
// a bare 404 where the older path has the file) is asked on the older paths from then on.
// A reply other than 200 fails with its Matrix error. onProgress gets the bytes received so far.
QCoro::Task<QByteArray> fetchMedia(Client *client, MxcUri uri,
                                   std::optional<ThumbnailRequest> thumbnail = std::nullopt,
                                   std::function<void(qint64)> onProgress = {});

// The download for avatars and bare mxc pictures: from the download cache when it holds the
// file, else fetchMedia, kept in the cache. With rounded, the picture is cut to a circle of the
// larger of width and height (64 when neither is given) and that PNG is what is kept and
// given, under a key of its own. Not shared with concurrent calls (see
// MediaDownloadCoordinator).
QCoro::Task<QByteArray> downloadMedia(Client *client, MxcUri uri,
                                      std::optional<ThumbnailRequest> thumbnail = std::nullopt,
                                      bool rounded = false);

// How long a notification waits for its sender's picture.
inline constexpr std::chrono::seconds notificationAvatarTimeLimit{3};

// The round 128 x 128 picture a desktop notification shows, or none: without a URI, and on
// any failure (logged), the time limit included.
QCoro::Task<std::optional<QByteArray>> notificationAvatar(Client *client,
                                                          std::optional<QString> uri);

} // namespace zv
