/*
 * Serves the users' presence and the third-party ids of the signed-in account. setPresence stores
 * the object that GET returns as it stands, and the PUT route goes through the same method.
 */
#include "fake_homeserver.h"
#include "fake_homeserver_detail.h"

#include <QJsonDocument>

namespace zv::testing {

using namespace fake_homeserver_detail;

// Replaces the stored object as a whole. An empty status message leaves "status_msg" out, so an
// earlier one disappears.
void FakeHomeserver::setPresence(const QString &userId, QString presence, QString statusMessage) {
    QJsonObject stored{{QStringLiteral("presence"), std::move(presence)}};
    if (!statusMessage.isEmpty()) {
        stored.insert(QStringLiteral("status_msg"), std::move(statusMessage));
    }
    presences_.insert(userId, stored);
}

void FakeHomeserver::installPresenceRoutes() {
    routeAuthed("GET", clientPrefix + QStringLiteral("/account/3pid"),
                [this](const RecordedRequest &, const FakeSession &session) {
                    // When set, this answer is sent to whoever asks, in place of the user's own
                    // list.
                    if (threePidAnswer_) {
                        return ScriptedResponse::json(*threePidAnswer_);
                    }
                    return ScriptedResponse::json(QJsonObject{
                        {QStringLiteral("threepids"), threePids_.value(session.userId)}});
                });
    routeAuthed(
        "GET", clientPrefix + QStringLiteral("/presence/{userId}/status"),
        [this](const RecordedRequest &request, const FakeSession &) {
            const QString userId = request.params.value(QStringLiteral("userId"));
            // An unknown user is 404, while a known one without stored presence reads as
            // "offline".
            if (!user(userId)) {
                return error(404, "M_NOT_FOUND", "Unknown user");
            }
            return ScriptedResponse::json(presences_.value(
                userId, QJsonObject{{QStringLiteral("presence"), QStringLiteral("offline")}}));
        });
    routeAuthed("PUT", clientPrefix + QStringLiteral("/presence/{userId}/status"),
                [this](const RecordedRequest &request, const FakeSession &session) {
                    // Compared before the body is read, so another user's id is 403 whatever the
                    // body holds.
                    if (request.params.value(QStringLiteral("userId")) != session.userId) {
                        return error(403, "M_FORBIDDEN", "Cannot set another user's presence.");
                    }
                    const QJsonObject body = request.json();
                    if (!body.value(QStringLiteral("presence")).isString()) {
                        return error(400, "M_BAD_JSON", "presence must be a string");
                    }
                    // A missing "status_msg" arrives as an empty string and thereby clears the old
                    // message.
                    setPresence(session.userId, body.value(QStringLiteral("presence")).toString(),
                                body.value(QStringLiteral("status_msg")).toString());
                    return ScriptedResponse::json(QJsonObject());
                });
}

} // namespace zv::testing
