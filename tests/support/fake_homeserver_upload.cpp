/*
 * Adds the media upload endpoints to the fake homeserver: a one-step POST that picks its own media
 * id, and a two-step form in which a POST reserves an id and a later PUT fills it. Both ways of
 * uploading go through takeUpload(), which applies the scripted drops, refusals and size limit,
 * then stores the media and logs the upload. The set createdMedia_ ties the two steps together: a
 * PUT whose id is not in it gets a 404.
 */
#include "fake_homeserver.h"
#include "fake_homeserver_detail.h"

namespace zv::testing {

using namespace fake_homeserver_detail;

void FakeHomeserver::installUploadRoutes() {
    routeAuthed("POST", QStringLiteral("/_matrix/media/v3/upload"),
                [this](const RecordedRequest &request, const FakeSession &) {
                    const QString mediaId = randomLetters(24);
                    if (std::optional<ScriptedResponse> refusal = takeUpload(request, mediaId)) {
                        return *refusal;
                    }
                    // No refusal means takeUpload() has just appended this upload, so uploads_ is
                    // not empty and its last entry is this one.
                    return ScriptedResponse::json(
                        QJsonObject{{QStringLiteral("content_uri"), uploads_.last().contentUri}});
                });
    routeAuthed("POST", QStringLiteral("/_matrix/media/v1/create"),
                [this](const RecordedRequest &, const FakeSession &) {
                    const QString mediaId = randomLetters(24);
                    createdMedia_.insert(mediaId);
                    return ScriptedResponse::json(QJsonObject{
                        {QStringLiteral("content_uri"),
                         QString(QStringLiteral("mxc://") + serverName_ + u'/' + mediaId)},
                        {QStringLiteral("unused_expires_at"), 0}});
                });
    routeAuthed("PUT", QStringLiteral("/_matrix/media/v3/upload/{server}/{mediaId}"),
                [this](const RecordedRequest &request, const FakeSession &) {
                    const QString mediaId = request.params.value(QStringLiteral("mediaId"));
                    if (request.params.value(QStringLiteral("server")) != serverName_ ||
                        !createdMedia_.contains(mediaId)) {
                        return error(404, "M_NOT_FOUND", "Unknown media id");
                    }
                    if (std::optional<ScriptedResponse> refusal = takeUpload(request, mediaId)) {
                        return *refusal;
                    }
                    // The id is given up only once the upload went through, so a dropped or
                    // refused PUT can be retried with it, while a second PUT after a success gets
                    // 404.
                    createdMedia_.remove(mediaId);
                    return ScriptedResponse::json(QJsonObject());
                });
}

std::optional<ScriptedResponse> FakeHomeserver::takeUpload(const RecordedRequest &request,
                                                           QString mediaId) {
    ++uploadAttempts_;
    if (uploadDropsLeft_ > 0) {
        --uploadDropsLeft_;
        return ScriptedResponse::drop();
    }
    // With uploadsBeforeRefusal_ at 2 and uploadRefusalsLeft_ at 1, two uploads pass here, the
    // third gets 403 and the fourth passes. Dropped uploads return earlier and use up neither
    // counter.
    if (uploadRefusalsLeft_ > 0 && uploadsBeforeRefusal_ > 0) {
        --uploadsBeforeRefusal_;
    } else if (uploadRefusalsLeft_ > 0) {
        --uploadRefusalsLeft_;
        return error(403, "M_FORBIDDEN", "Uploads are not allowed right now");
    }
    // A body of exactly the limit still passes; an unset limit allows any size.
    if (mediaUploadSize_ && request.body.size() > *mediaUploadSize_) {
        return error(413, "M_TOO_LARGE", "Cannot upload files larger than the limit");
    }
    const QString contentType =
        QString::fromUtf8(request.headers.value("Content-Type").value_or(QByteArray()));
    media_.insert(mediaId, StoredMedia{request.body, contentType});
    Upload upload;
    upload.contentUri = QStringLiteral("mxc://") + serverName_ + u'/' + mediaId;
    upload.bytes = request.body;
    upload.contentType = contentType;
    if (request.query.hasQueryItem(QStringLiteral("filename"))) {
        upload.filename = request.queryValue(QStringLiteral("filename"));
    }
    uploads_.append(upload);
    return std::nullopt;
}

} // namespace zv::testing
