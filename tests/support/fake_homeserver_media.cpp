/*
 * Keeps media in memory and serves it as files, thumbnails and link previews. addMedia stores the
 * bytes under a random id, mediaFile finds them again by the id in the path, and answerMedia
 * either sends the result or parks it in heldMediaAnswers_ until releaseMediaAnswers. The newer
 * paths depend on the server versions that are advertised and on authenticatedMediaPathsServed_;
 * the older ones don't.
 */
#include "fake_homeserver.h"
#include "fake_homeserver_detail.h"

#include <QRegularExpression>

#include <algorithm>
#include <utility>

namespace zv::testing {

using namespace fake_homeserver_detail;

// The content repository: files and thumbnails on the authenticated paths (a token needed,
// servers of v1.11 and later) and the older ones (a token taken, not needed), and link
// previews on both, for signed-in users only.
void FakeHomeserver::installMediaRoutes() {
    for (const QString &kind : {QStringLiteral("download"), QStringLiteral("thumbnail")}) {
        // Deferred, because answerMedia may keep the responder and answer long after the handler
        // has returned.
        server_.routeDeferred(
            "GET", QStringLiteral("/_matrix/client/v1/media/%1/{server}/{mediaId}").arg(kind),
            [this](const RecordedRequest &request, Responder responder) {
                // The version check comes first and gives 400; the switch after it gives 404, for
                // a server that advertises v1.11 but doesn't serve the paths. Both come before the
                // token check, so a client without a token sees them too.
                if (!servesAuthenticatedMedia()) {
                    responder.respond(error(400, "M_UNRECOGNIZED", "Unrecognized request"));
                    return;
                }
                if (!authenticatedMediaPathsServed_) {
                    responder.respond(error(404, "M_UNRECOGNIZED", "Unrecognized request"));
                    return;
                }
                ScriptedResponse failure;
                if (!authenticate(request, failure)) {
                    responder.respond(failure);
                    return;
                }
                answerMedia(request, std::move(responder));
            });
        server_.routeDeferred("GET",
                              QStringLiteral("/_matrix/media/v3/%1/{server}/{mediaId}").arg(kind),
                              [this](const RecordedRequest &request, Responder responder) {
                                  answerMedia(request, std::move(responder));
                              });
    }
    const auto preview = [this](bool authenticatedPath) {
        // The flag is captured by value because the handler runs after the outer lambda has
        // returned.
        return [this, authenticatedPath](const RecordedRequest &request) {
            if (authenticatedPath && !servesAuthenticatedMedia()) {
                return error(400, "M_UNRECOGNIZED", "Unrecognized request");
            }
            if (authenticatedPath && !authenticatedMediaPathsServed_) {
                return error(404, "M_UNRECOGNIZED", "Unrecognized request");
            }
            ScriptedResponse failure;
            if (!authenticate(request, failure)) {
                return failure;
            }
            // The "url" parameter must equal a stored key exactly; anything else is 404.
            const auto found = urlPreviews_.constFind(request.queryValue(QStringLiteral("url")));
            if (found == urlPreviews_.constEnd()) {
                return error(404, "M_NOT_FOUND", "Not found");
            }
            return ScriptedResponse::json(*found);
        };
    };
    server_.route("GET", QStringLiteral("/_matrix/client/v1/media/preview_url"), preview(true));
    server_.route("GET", QStringLiteral("/_matrix/media/v3/preview_url"), preview(false));
}

// One version of 1.11 or later is enough. The parts are compared as numbers: "v1.2" fails because
// 2 < 11, "v1.11" and "v2.0" pass, and "r0.6.1" doesn't match the pattern.
bool FakeHomeserver::servesAuthenticatedMedia() const {
    static const QRegularExpression pattern(QStringLiteral("^v(\\d+)\\.(\\d+)$"));
    return std::any_of(servedVersions_.begin(), servedVersions_.end(), [](const QString &version) {
        const QRegularExpressionMatch match = pattern.match(version);
        const int major = match.captured(1).toInt();
        return match.hasMatch() && (major > 1 || (major == 1 && match.captured(2).toInt() >= 11));
    });
}

QString FakeHomeserver::addMedia(QByteArray bytes, QString contentType) {
    const QString mediaId = randomLetters(24);
    media_.insert(mediaId, StoredMedia{std::move(bytes), std::move(contentType)});
    return QStringLiteral("mxc://") + serverName_ + u'/' + mediaId;
}

// Turning the hold off also sends what has gathered. Turning it on affects later requests.
void FakeHomeserver::setMediaAnswersHeld(bool held) {
    mediaAnswersHeld_ = held;
    if (!held) {
        releaseMediaAnswers();
    }
}

void FakeHomeserver::releaseMediaAnswers() {
    // The list is emptied before the first answer goes out, so an answer parked meanwhile lands in
    // the fresh list and can't disturb this loop. The hold itself stays as it was.
    const auto held = std::exchange(heldMediaAnswers_, {});
    for (const auto &[responder, response] : held) {
        responder.respond(response);
    }
}

void FakeHomeserver::answerMedia(const RecordedRequest &request, Responder responder) {
    // Looked up on arrival, so a held answer shows the media as it was when the request came in.
    ScriptedResponse response = mediaFile(request);
    if (mediaAnswersHeld_) {
        heldMediaAnswers_.append({std::move(responder), std::move(response)});
        return;
    }
    responder.respond(std::move(response));
}

ScriptedResponse FakeHomeserver::mediaFile(const RecordedRequest &request) const {
    const QString mediaId = request.params.value(QStringLiteral("mediaId"));
    const auto found = media_.constFind(mediaId);
    if (request.params.value(QStringLiteral("server")) != serverName_ ||
        found == media_.constEnd()) {
        return error(404, "M_NOT_FOUND", "Not found");
    }
    // A thumbnail is the stored file itself, unscaled, unless setThumbnailMissing named it; the
    // download of that file still works.
    if (request.path.contains(QLatin1String("/thumbnail/")) &&
        missingThumbnails_.contains(mediaId)) {
        return error(404, "M_NOT_FOUND", "Not found");
    }
    return ScriptedResponse::raw(found->bytes, found->contentType.toUtf8());
}

void FakeHomeserver::setThumbnailMissing(const QString &mxcUri) {
    missingThumbnails_.insert(mxcUri.section(QLatin1Char('/'), -1));
}

} // namespace zv::testing
