/*
 * Serves the Matrix room key backup endpoints from one in-memory backup per user, and lets callers
 * read or fill that backup directly. Handlers and direct methods share keyBackups_, keyed by user
 * id, so a key stored one way is visible the other way. The routes for keys first run a shared
 * version check and go on when it returns nothing. A user without an entry gets a 404 from that
 * check, so a backup has to exist before keys can be uploaded over HTTP.
 */
#include "fake_homeserver.h"
#include "fake_homeserver_detail.h"

#include <QJsonDocument>

namespace zv::testing {

using namespace fake_homeserver_detail;

namespace {

// The count is summed over the rooms on each call instead of being stored, so it follows the
// stored keys by itself: rooms with 2 and 3 sessions give 5. A room without a "sessions" object
// adds 0, because toObject() of a missing value is empty.
QJsonObject versionJson(const FakeHomeserver::KeyBackup &backup) {
    qint64 count = 0;
    for (auto room = backup.rooms.constBegin(); room != backup.rooms.constEnd(); ++room) {
        count += room->toObject().value(QStringLiteral("sessions")).toObject().size();
    }
    return {{QStringLiteral("algorithm"), backup.algorithm},
            {QStringLiteral("auth_data"), backup.authData},
            {QStringLiteral("count"), count},
            {QStringLiteral("etag"), QString::number(backup.etag)},
            {QStringLiteral("version"), backup.version}};
}

} // namespace

// Inserting under the same user id replaces the earlier backup together with its rooms, so the new
// one starts without keys. The version comes from a counter shared by all users and raised before
// use: if it stands at 4, this backup becomes "5" and the next one, whoever owns it, "6".
QString FakeHomeserver::createKeyBackup(const QString &userId, const QString &algorithm,
                                        const QJsonObject &authData) {
    KeyBackup backup;
    backup.algorithm = algorithm;
    backup.authData = authData;
    backup.version = QString::number(++keyBackupVersions_);
    keyBackups_.insert(userId, backup);
    return backup.version;
}

// Returns a copy: changing the result does not alter the stored backup, and the result does not
// follow later uploads. Code that needs the state after a write has to ask again.
std::optional<FakeHomeserver::KeyBackup> FakeHomeserver::keyBackup(const QString &userId) const {
    const auto found = keyBackups_.constFind(userId);
    if (found == keyBackups_.constEnd()) {
        return std::nullopt;
    }
    return *found;
}

// QJsonObject hands out nested objects by value, so sessions, room and rooms are read, changed and
// put back from the inside out. Without any one of these inserts the key would be lost. An unknown
// room starts as an empty object, and a known session id is overwritten.
void FakeHomeserver::putBackedUpKey(const QString &userId, const QString &roomId,
                                    const QString &sessionId, const QJsonObject &data) {
    // operator[] adds a default backup when the user has none. The upload route has ruled that
    // case out with its version check before it calls this.
    KeyBackup &backup = keyBackups_[userId];
    QJsonObject room = backup.rooms.value(roomId).toObject();
    QJsonObject sessions = room.value(QStringLiteral("sessions")).toObject();
    sessions.insert(sessionId, data);
    room.insert(QStringLiteral("sessions"), sessions);
    backup.rooms.insert(roomId, room);
    // Rises per stored key, not per request: an upload of three sessions moves the etag from 7 to
    // 10, and overwriting a key raises it while the count stays the same.
    ++backup.etag;
}

void FakeHomeserver::installBackupRoutes() {
    routeAuthed("GET", clientPrefix + QStringLiteral("/room_keys/version"),
                [this](const RecordedRequest &, const FakeSession &session) {
                    const auto backup = keyBackup(session.userId);
                    if (!backup) {
                        return error(404, "M_NOT_FOUND", "No current backup version");
                    }
                    return ScriptedResponse::json(versionJson(*backup));
                });
    routeAuthed(
        "POST", clientPrefix + QStringLiteral("/room_keys/version"),
        [this](const RecordedRequest &request, const FakeSession &session) {
            // A body that does not parse to a JSON object reads as an empty one, so it ends in the
            // same 400 as missing fields.
            const QJsonObject body = QJsonDocument::fromJson(request.body).object();
            if (!body.value(QStringLiteral("algorithm")).isString() ||
                !body.value(QStringLiteral("auth_data")).isObject()) {
                return error(400, "M_BAD_JSON", "algorithm and auth_data are required");
            }
            const QString version =
                createKeyBackup(session.userId, body.value(QStringLiteral("algorithm")).toString(),
                                body.value(QStringLiteral("auth_data")).toObject());
            return ScriptedResponse::json(QJsonObject{{QStringLiteral("version"), version}});
        });
    // A version other than the current one is refused as the Matrix specification says.
    const auto wrongVersion =
        [this](const RecordedRequest &request,
               const FakeSession &session) -> std::optional<ScriptedResponse> {
        // An empty optional lets the request go on, and a response has to be returned to the
        // client as it is.
        const auto backup = keyBackup(session.userId);
        if (!backup) {
            return error(404, "M_NOT_FOUND", "Unknown backup version");
        }
        // createKeyBackup hands out numbers, so a missing parameter, which reads as an empty
        // string, is refused like an outdated version.
        if (request.query.queryItemValue(QStringLiteral("version")) != backup->version) {
            return ScriptedResponse::json(
                QJsonObject{
                    {QStringLiteral("errcode"), QStringLiteral("M_WRONG_ROOM_KEYS_VERSION")},
                    {QStringLiteral("error"), QStringLiteral("Wrong backup version.")},
                    {QStringLiteral("current_version"), backup->version}},
                403);
        }
        return std::nullopt;
    };
    // wrongVersion is captured by value because it is local to this function, while the handler
    // runs after the function has returned.
    routeAuthed("PUT", clientPrefix + QStringLiteral("/room_keys/keys"),
                [this, wrongVersion](const RecordedRequest &request, const FakeSession &session) {
                    if (auto refusal = wrongVersion(request, session)) {
                        return *refusal;
                    }
                    const QJsonObject rooms = QJsonDocument::fromJson(request.body)
                                                  .object()
                                                  .value(QStringLiteral("rooms"))
                                                  .toObject();
                    // The upload merges into the backup: rooms and sessions the body does not name
                    // stay as they were.
                    for (auto room = rooms.constBegin(); room != rooms.constEnd(); ++room) {
                        const QJsonObject sessions =
                            room->toObject().value(QStringLiteral("sessions")).toObject();
                        for (auto it = sessions.constBegin(); it != sessions.constEnd(); ++it) {
                            putBackedUpKey(session.userId, room.key(), it.key(), it->toObject());
                        }
                    }
                    // Read again after the loop so that count and etag include the keys just
                    // stored. The optional can be dereferenced because wrongVersion has already
                    // found a backup.
                    const QJsonObject info = versionJson(*keyBackup(session.userId));
                    return ScriptedResponse::json(
                        QJsonObject{{QStringLiteral("count"), info.value("count")},
                                    {QStringLiteral("etag"), info.value("etag")}});
                });
    routeAuthed("GET", clientPrefix + QStringLiteral("/room_keys/keys"),
                [this, wrongVersion](const RecordedRequest &request, const FakeSession &session) {
                    if (auto refusal = wrongVersion(request, session)) {
                        return *refusal;
                    }
                    return ScriptedResponse::json(
                        QJsonObject{{QStringLiteral("rooms"), keyBackup(session.userId)->rooms}});
                });
    routeAuthed("GET", clientPrefix + QStringLiteral("/room_keys/keys/{roomId}/{sessionId}"),
                [this, wrongVersion](const RecordedRequest &request, const FakeSession &session) {
                    if (auto refusal = wrongVersion(request, session)) {
                        return *refusal;
                    }
                    // An unknown room or session needs no check of its own: each missing step
                    // reads as an empty object, the last lookup gives an undefined value, and
                    // isObject() turns that into the 404.
                    const QJsonValue data = keyBackup(session.userId)
                                                ->rooms.value(request.params.value("roomId"))
                                                .toObject()
                                                .value(QStringLiteral("sessions"))
                                                .toObject()
                                                .value(request.params.value("sessionId"));
                    if (!data.isObject()) {
                        return error(404, "M_NOT_FOUND", "No room_keys found");
                    }
                    return ScriptedResponse::json(data.toObject());
                });
}

} // namespace zv::testing
