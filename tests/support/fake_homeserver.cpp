#include "fake_homeserver.h"

#include "event_json.h"
#include "fake_jwt.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace zv::testing {

namespace {

const QString clientPrefix = QStringLiteral("/_matrix/client/v3");
constexpr qsizetype maxRememberedBatches = 1000;

QString randomLetters(int length) {
    static const QString alphabet =
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    QString text;
    for (int i = 0; i < length; ++i) {
        text += alphabet[QRandomGenerator::global()->bounded(static_cast<int>(alphabet.size()))];
    }
    return text;
}

ScriptedResponse error(int status, const char *errcode, const char *message) {
    return ScriptedResponse::matrixError(status, QString::fromLatin1(errcode),
                                         QString::fromLatin1(message));
}

// Objects merge key by key, lists are joined, anything else the extra side wins.
QJsonObject mergeJson(QJsonObject base, const QJsonObject &extra) {
    for (auto it = extra.begin(); it != extra.end(); ++it) {
        const QJsonValue current = base.value(it.key());
        if (current.isObject() && it.value().isObject()) {
            base.insert(it.key(), mergeJson(current.toObject(), it.value().toObject()));
        } else if (current.isArray() && it.value().isArray()) {
            QJsonArray joined = current.toArray();
            for (const QJsonValue &value : it.value().toArray()) {
                joined.append(value);
            }
            base.insert(it.key(), joined);
        } else {
            base.insert(it.key(), it.value());
        }
    }
    return base;
}

bool isState(const QJsonObject &event) {
    return event.contains(QStringLiteral("state_key"));
}

QString stateKeyOf(const QJsonObject &event) {
    return event.value(QStringLiteral("type")).toString() + QChar(0) +
           event.value(QStringLiteral("state_key")).toString();
}

} // namespace

FakeHomeserver::FakeHomeserver(quint16 port, QObject *parent)
    : QObject(parent)
    , server_(port)
    , jwtSecret_(defaultJwtSecret()) {
    installRoutes();
}

FakeHomeserver::~FakeHomeserver() = default;

void FakeHomeserver::routeAuthed(QByteArray method, QString pathPattern, AuthedHandler handler) {
    routeAuthedDeferred(std::move(method), std::move(pathPattern),
                        [handler = std::move(handler)](
                            const RecordedRequest &request, const FakeSession &session,
                            Responder responder) { responder.respond(handler(request, session)); });
}

void FakeHomeserver::routeAuthedDeferred(QByteArray method, QString pathPattern,
                                         AuthedDeferredHandler handler) {
    server_.routeDeferred(
        std::move(method), std::move(pathPattern),
        [this, handler = std::move(handler)](const RecordedRequest &request, Responder responder) {
            ScriptedResponse failure;
            const std::optional<FakeSession> session = authenticate(request, failure);
            if (!session) {
                responder.respond(failure);
                return;
            }
            handler(request, *session, responder);
        });
}

std::optional<FakeSession> FakeHomeserver::authenticate(const RecordedRequest &request,
                                                        ScriptedResponse &failure) const {
    const QString token = request.accessToken();
    if (token.isEmpty()) {
        failure = error(401, "M_MISSING_TOKEN", "Missing access token");
        return std::nullopt;
    }
    const auto found = sessions_.constFind(token);
    if (found == sessions_.constEnd()) {
        failure = error(401, "M_UNKNOWN_TOKEN", "Unknown token");
        return std::nullopt;
    }
    if (found->expiresAtMs && *found->expiresAtMs <= QDateTime::currentMSecsSinceEpoch()) {
        QJsonObject body{{QStringLiteral("errcode"), QStringLiteral("M_UNKNOWN_TOKEN")},
                         {QStringLiteral("error"), QStringLiteral("Access token has expired")},
                         {QStringLiteral("soft_logout"), true}};
        failure = ScriptedResponse::json(body, 401);
        return std::nullopt;
    }
    return *found;
}

void FakeHomeserver::installRoutes() {
    installKeysRoutes();
    server_.route("GET", QStringLiteral("/_matrix/client/versions"), [](const RecordedRequest &) {
        QJsonArray versions;
        for (int minor = 1; minor <= 11; ++minor) {
            versions.append(QStringLiteral("v1.%1").arg(minor));
        }
        return ScriptedResponse::json(
            QJsonObject{{QStringLiteral("versions"), versions},
                        {QStringLiteral("unstable_features"), QJsonObject()}});
    });

    server_.route(
        "GET", QStringLiteral("/.well-known/matrix/client"), [this](const RecordedRequest &) {
            const QJsonObject homeserver{{QStringLiteral("base_url"), baseUrl().toString()}};
            return ScriptedResponse::json(
                QJsonObject{{QStringLiteral("m.homeserver"), homeserver}});
        });

    server_.route("GET", clientPrefix + QStringLiteral("/login"), [](const RecordedRequest &) {
        const QJsonArray flows{
            QJsonObject{{QStringLiteral("type"), QStringLiteral("m.login.password")}},
            QJsonObject{{QStringLiteral("type"), QStringLiteral("org.matrix.login.jwt")}}};
        return ScriptedResponse::json(QJsonObject{{QStringLiteral("flows"), flows}});
    });
    server_.route("POST", clientPrefix + QStringLiteral("/login"),
                  [this](const RecordedRequest &request) { return login(request); });
    server_.route("POST", clientPrefix + QStringLiteral("/refresh"),
                  [this](const RecordedRequest &request) { return refresh(request); });

    routeAuthed("POST", clientPrefix + QStringLiteral("/logout"),
                [this](const RecordedRequest &, const FakeSession &session) {
                    revokeAccessToken(session.accessToken);
                    return ScriptedResponse::json(QJsonObject());
                });

    routeAuthed("GET", clientPrefix + QStringLiteral("/account/whoami"),
                [](const RecordedRequest &, const FakeSession &session) {
                    return ScriptedResponse::json(
                        QJsonObject{{QStringLiteral("user_id"), session.userId},
                                    {QStringLiteral("device_id"), session.deviceId},
                                    {QStringLiteral("is_guest"), false}});
                });

    routeAuthed("POST", clientPrefix + QStringLiteral("/user/{userId}/openid/request_token"),
                [this](const RecordedRequest &request, const FakeSession &session) {
                    if (request.params.value(QStringLiteral("userId")) != session.userId) {
                        return error(403, "M_FORBIDDEN", "Cannot request tokens for other users");
                    }
                    const QString token = QStringLiteral("openid-%1").arg(++counter_);
                    openIdTokens_.insert(token, session.userId);
                    return ScriptedResponse::json(
                        QJsonObject{{QStringLiteral("access_token"), token},
                                    {QStringLiteral("expires_in"), 3600},
                                    {QStringLiteral("matrix_server_name"), serverName_},
                                    {QStringLiteral("token_type"), QStringLiteral("Bearer")}});
                });

    routeAuthed(
        "POST", clientPrefix + QStringLiteral("/user/{userId}/filter"),
        [this](const RecordedRequest &request, const FakeSession &session) {
            if (request.params.value(QStringLiteral("userId")) != session.userId) {
                return error(403, "M_FORBIDDEN", "Cannot create filters for other users");
            }
            const QJsonDocument document = QJsonDocument::fromJson(request.body);
            if (!document.isObject()) {
                return error(400, "M_NOT_JSON", "Content not JSON.");
            }
            UserState &state = userState(session.userId);
            const QString filterId = QString::number(state.filters.size() + 1);
            state.filters.insert(filterId, document.object());
            return ScriptedResponse::json(QJsonObject{{QStringLiteral("filter_id"), filterId}});
        });
    routeAuthed("GET", clientPrefix + QStringLiteral("/user/{userId}/filter/{filterId}"),
                [this](const RecordedRequest &request, const FakeSession &session) {
                    const UserState &state = userState(session.userId);
                    const auto found =
                        state.filters.constFind(request.params.value(QStringLiteral("filterId")));
                    if (request.params.value(QStringLiteral("userId")) != session.userId ||
                        found == state.filters.constEnd()) {
                        return error(404, "M_NOT_FOUND", "No such filter");
                    }
                    return ScriptedResponse::json(*found);
                });

    routeAuthedDeferred("GET", clientPrefix + QStringLiteral("/sync"),
                        [this](const RecordedRequest &request, const FakeSession &session,
                               Responder responder) { sync(request, session, responder); });

    routeAuthedDeferred(
        "PUT", clientPrefix + QStringLiteral("/rooms/{roomId}/send/{eventType}/{txnId}"),
        [this](const RecordedRequest &request, const FakeSession &session, Responder responder) {
            ScriptedResponse answer = sendEvent(request, session);
            if (sendAnswersHeld_) {
                heldSendAnswers_.append({responder, std::move(answer)});
            } else {
                responder.respond(std::move(answer));
            }
        });

    routeAuthed("PUT", clientPrefix + QStringLiteral("/user/{userId}/account_data/{type}"),
                [this](const RecordedRequest &request, const FakeSession &session) {
                    if (request.params.value(QStringLiteral("userId")) != session.userId) {
                        return error(403, "M_FORBIDDEN",
                                     "Cannot add account data for other users.");
                    }
                    const QJsonDocument document = QJsonDocument::fromJson(request.body);
                    if (!document.isObject()) {
                        return error(400, "M_NOT_JSON", "Content not JSON.");
                    }
                    setAccountData(session.userId, request.params.value(QStringLiteral("type")),
                                   document.object());
                    return ScriptedResponse::json(QJsonObject());
                });
    routeAuthed("GET", clientPrefix + QStringLiteral("/user/{userId}/account_data/{type}"),
                [this](const RecordedRequest &request, const FakeSession &session) {
                    if (request.params.value(QStringLiteral("userId")) != session.userId) {
                        return error(403, "M_FORBIDDEN",
                                     "Cannot get account data for other users.");
                    }
                    const UserState &state = userState(session.userId);
                    const auto found =
                        state.accountData.constFind(request.params.value(QStringLiteral("type")));
                    if (found == state.accountData.constEnd()) {
                        return error(404, "M_NOT_FOUND", "Account data not found");
                    }
                    return ScriptedResponse::json(found->content);
                });

    server_.route("GET", clientPrefix + QStringLiteral("/profile/{userId}"),
                  [this](const RecordedRequest &request) {
                      const std::optional<FakeUser> found =
                          user(request.params.value(QStringLiteral("userId")));
                      if (!found) {
                          return error(404, "M_NOT_FOUND", "Profile was not found");
                      }
                      QJsonObject profile;
                      if (!found->avatarUrl.isEmpty()) {
                          profile.insert(QStringLiteral("avatar_url"), found->avatarUrl);
                      }
                      if (!found->displayName.isEmpty()) {
                          profile.insert(QStringLiteral("displayname"), found->displayName);
                      }
                      return ScriptedResponse::json(profile);
                  });

    // Room state, members and single events as the room's event list holds them.
    routeAuthed("GET",
                clientPrefix + QStringLiteral("/rooms/{roomId}/state/{eventType}/{stateKey}"),
                [this](const RecordedRequest &request, const FakeSession &) {
                    const std::optional<QJsonObject> event =
                        stateEvent(request.params.value(QStringLiteral("roomId")),
                                   request.params.value(QStringLiteral("eventType")),
                                   request.params.value(QStringLiteral("stateKey")));
                    if (!event) {
                        return error(404, "M_NOT_FOUND", "Event not found.");
                    }
                    return ScriptedResponse::json(event->value(QStringLiteral("content")));
                });
    routeAuthed("GET", clientPrefix + QStringLiteral("/rooms/{roomId}/members"),
                [this](const RecordedRequest &request, const FakeSession &) {
                    const QString roomId = request.params.value(QStringLiteral("roomId"));
                    if (!hasRoom(roomId)) {
                        return error(403, "M_FORBIDDEN", "User not in room");
                    }
                    QMap<QString, QJsonObject> latest;
                    for (const QJsonObject &event : roomEvents(roomId)) {
                        if (event.value(QStringLiteral("type")) == QLatin1String("m.room.member")) {
                            latest.insert(event.value(QStringLiteral("state_key")).toString(),
                                          event);
                        }
                    }
                    QJsonArray chunk;
                    for (const QJsonObject &event : std::as_const(latest)) {
                        chunk.append(event);
                    }
                    return ScriptedResponse::json(QJsonObject{{QStringLiteral("chunk"), chunk}});
                });
    routeAuthed("GET", clientPrefix + QStringLiteral("/rooms/{roomId}/event/{eventId}"),
                [this](const RecordedRequest &request, const FakeSession &) {
                    const QString eventId = request.params.value(QStringLiteral("eventId"));
                    for (const QJsonObject &event :
                         roomEvents(request.params.value(QStringLiteral("roomId")))) {
                        if (event.value(QStringLiteral("event_id")).toString() == eventId) {
                            return ScriptedResponse::json(event);
                        }
                    }
                    return error(404, "M_NOT_FOUND", "Event not found.");
                });
    // State changes and redactions by a member, stored as events the next syncs deliver.
    const auto refuseMemberWrite =
        [this](const QString &roomId, const FakeSession &session,
               const QJsonDocument &document) -> std::optional<ScriptedResponse> {
        if (membership(roomId, session.userId) != QStringLiteral("join")) {
            return error(403, "M_FORBIDDEN", "User not in room");
        }
        if (!document.isObject()) {
            return error(400, "M_NOT_JSON", "Content not JSON.");
        }
        return std::nullopt;
    };
    routeAuthed(
        "PUT", clientPrefix + QStringLiteral("/rooms/{roomId}/state/{eventType}/{stateKey}"),
        [this, refuseMemberWrite](const RecordedRequest &request, const FakeSession &session) {
            const QString roomId = request.params.value(QStringLiteral("roomId"));
            const QJsonDocument document = QJsonDocument::fromJson(request.body);
            if (auto refused = refuseMemberWrite(roomId, session, document)) {
                return *refused;
            }
            const QString eventId = appendStored(
                roomId, session.userId, request.params.value(QStringLiteral("eventType")),
                document.object(), request.params.value(QStringLiteral("stateKey")), std::nullopt,
                session.accessToken, {});
            return ScriptedResponse::json(QJsonObject{{"event_id", eventId}});
        });
    routeAuthed(
        "PUT", clientPrefix + QStringLiteral("/rooms/{roomId}/redact/{eventId}/{txnId}"),
        [this, refuseMemberWrite](const RecordedRequest &request, const FakeSession &session) {
            const QString roomId = request.params.value(QStringLiteral("roomId"));
            const QJsonDocument document = QJsonDocument::fromJson(request.body);
            if (auto refused = refuseMemberWrite(roomId, session, document)) {
                return *refused;
            }
            const QString redacts = request.params.value(QStringLiteral("eventId"));
            QJsonObject content = document.object();
            content.insert(QStringLiteral("redacts"), redacts);
            const QString eventId =
                appendStored(roomId, session.userId, QStringLiteral("m.room.redaction"), content,
                             std::nullopt, std::nullopt, session.accessToken,
                             request.params.value(QStringLiteral("txnId")), redacts);
            return ScriptedResponse::json(QJsonObject{{"event_id", eventId}});
        });
    routeAuthed(
        "PUT", clientPrefix + QStringLiteral("/user/{userId}/rooms/{roomId}/account_data/{type}"),
        [](const RecordedRequest &request, const FakeSession &session) {
            if (request.params.value(QStringLiteral("userId")) != session.userId) {
                return error(403, "M_FORBIDDEN", "Cannot add account data for other users.");
            }
            if (!QJsonDocument::fromJson(request.body).isObject()) {
                return error(400, "M_NOT_JSON", "Content not JSON.");
            }
            return ScriptedResponse::json(QJsonObject());
        });
    // Read markers, typing and history paging: accepted; history gives no older events.
    routeAuthed("POST", clientPrefix + QStringLiteral("/rooms/{roomId}/read_markers"),
                [](const RecordedRequest &request, const FakeSession &) {
                    if (!QJsonDocument::fromJson(request.body).isObject()) {
                        return error(400, "M_NOT_JSON", "Content not JSON.");
                    }
                    return ScriptedResponse::json(QJsonObject());
                });
    routeAuthed("PUT", clientPrefix + QStringLiteral("/rooms/{roomId}/typing/{userId}"),
                [](const RecordedRequest &request, const FakeSession &session) {
                    if (request.params.value(QStringLiteral("userId")) != session.userId) {
                        return error(403, "M_FORBIDDEN", "Cannot set typing for other users.");
                    }
                    return ScriptedResponse::json(QJsonObject());
                });
    // Renaming one of the user's own devices.
    routeAuthed("PUT", clientPrefix + QStringLiteral("/devices/{deviceId}"),
                [this](const RecordedRequest &request, const FakeSession &session) {
                    const QJsonDocument document = QJsonDocument::fromJson(request.body);
                    if (!document.isObject()) {
                        return error(400, "M_NOT_JSON", "Content not JSON.");
                    }
                    const QString deviceId = request.params.value(QStringLiteral("deviceId"));
                    bool found = false;
                    for (FakeSession &device : sessions_) {
                        if (device.userId == session.userId && device.deviceId == deviceId) {
                            device.deviceDisplayName =
                                document.object().value(QStringLiteral("display_name")).toString();
                            found = true;
                        }
                    }
                    return found ? ScriptedResponse::json(QJsonObject())
                                 : error(404, "M_NOT_FOUND", "Unknown device");
                });
    routeAuthed("GET", clientPrefix + QStringLiteral("/rooms/{roomId}/messages"),
                [](const RecordedRequest &request, const FakeSession &) {
                    return ScriptedResponse::json(QJsonObject{
                        {QStringLiteral("chunk"), QJsonArray()},
                        {QStringLiteral("start"), request.queryValue(QStringLiteral("from"))}});
                });
    // The event nearest a time: the first at or after it going forward ("f"), the last at or
    // before it going back ("b").
    routeAuthed(
        "GET", QStringLiteral("/_matrix/client/v1/rooms/{roomId}/timestamp_to_event"),
        [this](const RecordedRequest &request, const FakeSession &) {
            const auto room = rooms_.constFind(request.params.value(QStringLiteral("roomId")));
            if (room == rooms_.constEnd()) {
                return error(403, "M_FORBIDDEN", "User not in room");
            }
            bool valid = false;
            const qint64 ts = request.queryValue(QStringLiteral("ts")).toLongLong(&valid);
            const QString dir = request.queryValue(QStringLiteral("dir"));
            if (!valid || (dir != QLatin1String("f") && dir != QLatin1String("b"))) {
                return error(400, "M_INVALID_PARAM", "ts must be an integer and dir f or b");
            }
            std::optional<QJsonObject> found;
            for (const StoredEvent &stored : room->events) {
                const qint64 at =
                    stored.event.value(QStringLiteral("origin_server_ts")).toInteger();
                if (dir == QLatin1String("f") && at >= ts) {
                    found = stored.event;
                    break;
                }
                if (dir == QLatin1String("b") && at <= ts) {
                    found = stored.event;
                }
            }
            if (!found) {
                return error(404, "M_NOT_FOUND", "Unable to find event from that time");
            }
            return ScriptedResponse::json(
                QJsonObject{{QStringLiteral("event_id"), found->value(QStringLiteral("event_id"))},
                            {QStringLiteral("origin_server_ts"),
                             found->value(QStringLiteral("origin_server_ts"))}});
        });
    // The events around one: "limit" (10 by default) split before and after it. The tokens
    // are the sync's "t<position>" ones.
    routeAuthed(
        "GET", clientPrefix + QStringLiteral("/rooms/{roomId}/context/{eventId}"),
        [this](const RecordedRequest &request, const FakeSession &session) {
            const auto room = rooms_.constFind(request.params.value(QStringLiteral("roomId")));
            if (room == rooms_.constEnd()) {
                return error(403, "M_FORBIDDEN", "User not in room");
            }
            const QString eventId = request.params.value(QStringLiteral("eventId"));
            qsizetype at = -1;
            for (qsizetype i = 0; i < room->events.size(); ++i) {
                if (room->events[i].event.value(QStringLiteral("event_id")).toString() == eventId) {
                    at = i;
                    break;
                }
            }
            if (at < 0) {
                return error(404, "M_NOT_FOUND", "Event not found.");
            }
            bool valid = false;
            qsizetype limit = request.queryValue(QStringLiteral("limit")).toInt(&valid);
            if (!valid || limit < 0) {
                limit = 10;
            }
            const qsizetype before = std::max<qsizetype>(0, at - limit / 2);
            const qsizetype after = std::min<qsizetype>(room->events.size() - 1, at + limit / 2);
            QJsonArray eventsBefore;
            for (qsizetype i = at - 1; i >= before; --i) {
                eventsBefore.append(deliverable(room->events[i], session.accessToken));
            }
            QJsonArray eventsAfter;
            for (qsizetype i = at + 1; i <= after; ++i) {
                eventsAfter.append(deliverable(room->events[i], session.accessToken));
            }
            return ScriptedResponse::json(QJsonObject{
                {QStringLiteral("event"), deliverable(room->events[at], session.accessToken)},
                {QStringLiteral("events_before"), eventsBefore},
                {QStringLiteral("events_after"), eventsAfter},
                {QStringLiteral("start"),
                 QStringLiteral("t%1").arg(room->events[before].position - 1)},
                {QStringLiteral("end"), QStringLiteral("t%1").arg(room->events[after].position)},
                {QStringLiteral("state"), QJsonArray()}});
        });
    // The media repository's limits, through both the authenticated and the older endpoint.
    for (const QString &path : {QStringLiteral("/_matrix/client/v1/media/config"),
                                QStringLiteral("/_matrix/media/v3/config")}) {
        routeAuthed("GET", path, [this](const RecordedRequest &, const FakeSession &) {
            QJsonObject config;
            if (mediaUploadSize_) {
                config.insert(QStringLiteral("m.upload.size"), *mediaUploadSize_);
            }
            return ScriptedResponse::json(config);
        });
    }
}

void FakeHomeserver::addUser(FakeUser user) {
    userState(user.userId).user = std::move(user);
}

void FakeHomeserver::addUser(const QString &userId, const QString &password,
                             const QString &displayName) {
    addUser(FakeUser{userId, password, displayName, {}});
}

std::optional<FakeUser> FakeHomeserver::user(const QString &userId) const {
    const auto found = users_.constFind(userId);
    if (found == users_.constEnd()) {
        return std::nullopt;
    }
    return found->user;
}

FakeHomeserver::UserState &FakeHomeserver::userState(const QString &userId) {
    UserState &state = users_[userId];
    if (state.user.userId.isEmpty()) {
        state.user.userId = userId;
    }
    return state;
}

QString FakeHomeserver::qualifyUserId(const QString &userOrLocalpart) const {
    if (userOrLocalpart.startsWith(u'@')) {
        return userOrLocalpart;
    }
    return u'@' + userOrLocalpart + u':' + serverName_;
}

FakeSession FakeHomeserver::createSession(const QString &userId, QString deviceId) {
    userState(userId);
    if (deviceId.isEmpty()) {
        deviceId = randomLetters(10).toUpper();
    }
    // A login with a known device id replaces that device's session.
    for (auto it = sessions_.begin(); it != sessions_.end();) {
        if (it->userId == userId && it->deviceId == deviceId) {
            refreshTokens_.remove(it->refreshToken);
            it = sessions_.erase(it);
        } else {
            ++it;
        }
    }
    FakeSession session;
    session.userId = userId;
    session.deviceId = deviceId;
    session.accessToken = QStringLiteral("syt_%1_%2").arg(++counter_).arg(randomLetters(20));
    if (tokenLifetimeMs_) {
        session.expiresAtMs = QDateTime::currentMSecsSinceEpoch() + *tokenLifetimeMs_;
    }
    sessions_.insert(session.accessToken, session);
    return session;
}

void FakeHomeserver::revokeAccessToken(const QString &accessToken) {
    const auto found = sessions_.constFind(accessToken);
    if (found != sessions_.constEnd()) {
        refreshTokens_.remove(found->refreshToken);
        sessions_.erase(found);
    }
}

std::optional<FakeSession> FakeHomeserver::session(const QString &accessToken) const {
    const auto found = sessions_.constFind(accessToken);
    if (found == sessions_.constEnd()) {
        return std::nullopt;
    }
    return *found;
}

QList<FakeSession> FakeHomeserver::sessions() const {
    return sessions_.values();
}

std::optional<QString> FakeHomeserver::openIdUserId(const QString &token) const {
    const auto found = openIdTokens_.constFind(token);
    if (found == openIdTokens_.constEnd()) {
        return std::nullopt;
    }
    return *found;
}

QString FakeHomeserver::issueJwt(const QString &userId, qint64 lifetimeSecs) const {
    return signTestJwt(jwtSecret_, userId, lifetimeSecs);
}

ScriptedResponse FakeHomeserver::login(const RecordedRequest &request) {
    const QJsonObject body = request.json();
    const QString type = body.value(QStringLiteral("type")).toString();
    QString userId;
    if (type == QStringLiteral("m.login.password")) {
        QString name = body.value(QStringLiteral("identifier"))
                           .toObject()
                           .value(QStringLiteral("user"))
                           .toString();
        if (name.isEmpty()) {
            name = body.value(QStringLiteral("user")).toString();
        }
        const QString password = body.value(QStringLiteral("password")).toString();
        if (name.isEmpty() || password.isEmpty()) {
            return error(400, "M_MISSING_PARAM", "Missing user or password");
        }
        const std::optional<FakeUser> found = user(qualifyUserId(name));
        if (!found || found->password.isEmpty() || found->password != password) {
            return error(403, "M_FORBIDDEN", "Invalid username or password");
        }
        userId = found->userId;
    } else if (type == QStringLiteral("org.matrix.login.jwt")) {
        const std::optional<QJsonObject> claims =
            verifyTestJwt(jwtSecret_, body.value(QStringLiteral("token")).toString());
        if (!claims) {
            return error(403, "M_FORBIDDEN", "JWT validation failed");
        }
        userId = qualifyUserId(claims->value(QStringLiteral("sub")).toString());
    } else {
        return error(400, "M_UNKNOWN", "Unknown login type");
    }

    FakeSession session = createSession(userId, body.value(QStringLiteral("device_id")).toString());
    session.deviceDisplayName =
        body.value(QStringLiteral("initial_device_display_name")).toString();
    QJsonObject answer{{QStringLiteral("user_id"), userId},
                       {QStringLiteral("access_token"), session.accessToken},
                       {QStringLiteral("home_server"), serverName_},
                       {QStringLiteral("device_id"), session.deviceId}};
    if (tokenLifetimeMs_ && body.value(QStringLiteral("refresh_token")).toBool()) {
        session.refreshToken = QStringLiteral("syr_%1_%2").arg(++counter_).arg(randomLetters(20));
        refreshTokens_.insert(session.refreshToken, session.accessToken);
        answer.insert(QStringLiteral("refresh_token"), session.refreshToken);
        answer.insert(QStringLiteral("expires_in_ms"), *tokenLifetimeMs_);
    }
    sessions_.insert(session.accessToken, session);
    return ScriptedResponse::json(answer);
}

ScriptedResponse FakeHomeserver::refresh(const RecordedRequest &request) {
    const QString refreshToken = request.json().value(QStringLiteral("refresh_token")).toString();
    const auto found = refreshTokens_.constFind(refreshToken);
    if (found == refreshTokens_.constEnd() || !sessions_.contains(*found)) {
        return error(401, "M_UNKNOWN_TOKEN", "Unknown refresh token");
    }
    FakeSession session = sessions_.take(*found);
    refreshTokens_.erase(found);
    session.accessToken = QStringLiteral("syt_%1_%2").arg(++counter_).arg(randomLetters(20));
    session.refreshToken = QStringLiteral("syr_%1_%2").arg(++counter_).arg(randomLetters(20));
    const qint64 lifetime = tokenLifetimeMs_.value_or(3600 * 1000);
    session.expiresAtMs = QDateTime::currentMSecsSinceEpoch() + lifetime;
    sessions_.insert(session.accessToken, session);
    refreshTokens_.insert(session.refreshToken, session.accessToken);
    return ScriptedResponse::json(
        QJsonObject{{QStringLiteral("access_token"), session.accessToken},
                    {QStringLiteral("refresh_token"), session.refreshToken},
                    {QStringLiteral("expires_in_ms"), lifetime}});
}

QString FakeHomeserver::createRoom(const QString &creator, const QStringList &members,
                                   const QString &name, QString roomId) {
    if (roomId.isEmpty()) {
        roomId = u'!' + randomLetters(18) + u':' + serverName_;
    }
    rooms_[roomId].roomId = roomId;
    const auto memberContent = [this](const QString &userId, const QString &membership) {
        QJsonObject content{{QStringLiteral("membership"), membership}};
        if (const std::optional<FakeUser> found = user(userId); found) {
            if (!found->displayName.isEmpty()) {
                content.insert(QStringLiteral("displayname"), found->displayName);
            }
            if (!found->avatarUrl.isEmpty()) {
                content.insert(QStringLiteral("avatar_url"), found->avatarUrl);
            }
        }
        return content;
    };
    appendEvent(roomId, creator, QStringLiteral("m.room.create"),
                {{QStringLiteral("creator"), creator}, {QStringLiteral("room_version"), "10"}},
                QString());
    appendEvent(roomId, creator, QStringLiteral("m.room.member"),
                memberContent(creator, QStringLiteral("join")), creator);
    QJsonObject powerUsers{{creator, 100}};
    appendEvent(roomId, creator, QStringLiteral("m.room.power_levels"),
                {{QStringLiteral("users"), powerUsers},
                 {QStringLiteral("users_default"), 0},
                 {QStringLiteral("events_default"), 0},
                 {QStringLiteral("state_default"), 50},
                 {QStringLiteral("ban"), 50},
                 {QStringLiteral("kick"), 50},
                 {QStringLiteral("redact"), 50},
                 {QStringLiteral("invite"), 0}},
                QString());
    appendEvent(roomId, creator, QStringLiteral("m.room.join_rules"),
                {{QStringLiteral("join_rule"), QStringLiteral("invite")}}, QString());
    appendEvent(roomId, creator, QStringLiteral("m.room.history_visibility"),
                {{QStringLiteral("history_visibility"), QStringLiteral("shared")}}, QString());
    if (!name.isEmpty()) {
        appendEvent(roomId, creator, QStringLiteral("m.room.name"),
                    {{QStringLiteral("name"), name}}, QString());
    }
    for (const QString &member : members) {
        if (member != creator) {
            appendEvent(roomId, member, QStringLiteral("m.room.member"),
                        memberContent(member, QStringLiteral("join")), member);
        }
    }
    return roomId;
}

QString FakeHomeserver::createDirectChat(const QString &userId, const QString &otherUserId) {
    const QString roomId = createRoom(userId, {otherUserId});
    const auto markDirect = [this, &roomId](const QString &owner, const QString &other) {
        QJsonObject direct = accountData(owner, QStringLiteral("m.direct"));
        QJsonArray roomIds = direct.value(other).toArray();
        roomIds.append(roomId);
        direct.insert(other, roomIds);
        setAccountData(owner, QStringLiteral("m.direct"), direct);
    };
    markDirect(userId, otherUserId);
    markDirect(otherUserId, userId);
    return roomId;
}

void FakeHomeserver::invite(const QString &roomId, const QString &sender, const QString &userId) {
    appendEvent(roomId, sender, QStringLiteral("m.room.member"),
                {{QStringLiteral("membership"), QStringLiteral("invite")}}, userId);
}

QString FakeHomeserver::appendEvent(const QString &roomId, const QString &sender,
                                    const QString &type, const QJsonObject &content,
                                    std::optional<QString> stateKey,
                                    std::optional<qint64> originServerTs) {
    return appendStored(roomId, sender, type, content, stateKey, originServerTs, {}, {});
}

QString FakeHomeserver::appendStored(const QString &roomId, const QString &sender,
                                     const QString &type, const QJsonObject &content,
                                     const std::optional<QString> &stateKey,
                                     std::optional<qint64> originServerTs,
                                     const QString &accessToken, const QString &transactionId,
                                     const std::optional<QString> &redacts) {
    Room &room = rooms_[roomId];
    room.roomId = roomId;
    StoredEvent stored;
    stored.position = ++streamPosition_;
    stored.senderAccessToken = accessToken;
    stored.transactionId = transactionId;
    const QString eventId = u'$' + randomLetters(24) + QString::number(stored.position);
    QJsonObject event = roomEventJson(type, eventId, sender,
                                      originServerTs.value_or(QDateTime::currentMSecsSinceEpoch()),
                                      content, stateKey);
    if (redacts) {
        event.insert(QStringLiteral("redacts"), *redacts);
    }
    if (stateKey) {
        if (const std::optional<QJsonObject> previous = this->stateEvent(roomId, type, *stateKey)) {
            event.insert(
                QStringLiteral("unsigned"),
                QJsonObject{
                    {QStringLiteral("replaces_state"), previous->value(QStringLiteral("event_id"))},
                    {QStringLiteral("prev_content"), previous->value(QStringLiteral("content"))}});
        }
    }
    stored.event = event;
    room.events.append(stored);
    wakeMembers(roomId);
    return eventId;
}

QString FakeHomeserver::sendTextMessage(const QString &roomId, const QString &sender,
                                        const QString &text, std::optional<qint64> originServerTs) {
    return appendEvent(
        roomId, sender, QStringLiteral("m.room.message"),
        {{QStringLiteral("msgtype"), QStringLiteral("m.text")}, {QStringLiteral("body"), text}},
        std::nullopt, originServerTs);
}

QList<QJsonObject> FakeHomeserver::roomEvents(const QString &roomId) const {
    QList<QJsonObject> events;
    for (const StoredEvent &stored : rooms_.value(roomId).events) {
        events.append(stored.event);
    }
    return events;
}

std::optional<QJsonObject> FakeHomeserver::stateEvent(const QString &roomId, const QString &type,
                                                      const QString &stateKey) const {
    const auto room = rooms_.constFind(roomId);
    if (room == rooms_.constEnd()) {
        return std::nullopt;
    }
    for (auto it = room->events.crbegin(); it != room->events.crend(); ++it) {
        const QJsonObject &event = it->event;
        if (isState(event) && event.value(QStringLiteral("type")).toString() == type &&
            event.value(QStringLiteral("state_key")).toString() == stateKey) {
            return event;
        }
    }
    return std::nullopt;
}

QString FakeHomeserver::membership(const QString &roomId, const QString &userId) const {
    const auto room = rooms_.constFind(roomId);
    if (room == rooms_.constEnd()) {
        return {};
    }
    return membershipAt(*room, userId, streamPosition_);
}

QString FakeHomeserver::membershipAt(const Room &room, const QString &userId,
                                     qint64 position) const {
    QString found;
    for (const StoredEvent &stored : room.events) {
        if (stored.position > position) {
            break;
        }
        const QJsonObject &event = stored.event;
        if (event.value(QStringLiteral("type")).toString() == QStringLiteral("m.room.member") &&
            event.value(QStringLiteral("state_key")).toString() == userId) {
            found = event.value(QStringLiteral("content"))
                        .toObject()
                        .value(QStringLiteral("membership"))
                        .toString();
        }
    }
    return found;
}

void FakeHomeserver::setAccountData(const QString &userId, const QString &type,
                                    const QJsonObject &content) {
    userState(userId).accountData.insert(type, {content, ++streamPosition_});
    wake(userId);
}

QJsonObject FakeHomeserver::accountData(const QString &userId, const QString &type) const {
    const auto found = users_.constFind(userId);
    if (found == users_.constEnd()) {
        return {};
    }
    return found->accountData.value(type).content;
}

void FakeHomeserver::pushSync(const QJsonObject &response, const QString &userId) {
    const QStringList targets = userId.isEmpty() ? users_.keys() : QStringList{userId};
    for (const QString &target : targets) {
        userState(target).queuedSyncs.append(response);
    }
    for (const QString &target : targets) {
        wake(target);
    }
}

QList<FakeHomeserver::HandedOutSync> FakeHomeserver::handedOutSyncs(const QString &userId) const {
    const auto found = users_.constFind(userId);
    return found != users_.constEnd() ? found->handedOut : QList<HandedOutSync>();
}

int FakeHomeserver::heldSyncCount(const QString &userId) const {
    int count = 0;
    for (auto it = users_.cbegin(); it != users_.cend(); ++it) {
        if (userId.isEmpty() || it.key() == userId) {
            for (const HeldSync &held : it->heldSyncs) {
                count += held.responder.connected() ? 1 : 0;
            }
        }
    }
    return count;
}

void FakeHomeserver::releaseSendAnswers() {
    const auto held = std::exchange(heldSendAnswers_, {});
    for (const auto &[responder, answer] : held) {
        responder.respond(answer);
    }
}

ScriptedResponse FakeHomeserver::sendEvent(const RecordedRequest &request,
                                           const FakeSession &session) {
    const QString roomId = request.params.value(QStringLiteral("roomId"));
    if (membership(roomId, session.userId) != QStringLiteral("join")) {
        return error(403, "M_FORBIDDEN", "User not in room");
    }
    const QJsonDocument document = QJsonDocument::fromJson(request.body);
    if (!document.isObject()) {
        return error(400, "M_NOT_JSON", "Content not JSON.");
    }
    // Retries of one transaction give the first event, as a real server does.
    const QString transactionKey = session.accessToken + u'\n' + request.path;
    QString eventId = transactions_.value(transactionKey);
    if (eventId.isEmpty()) {
        eventId =
            appendStored(roomId, session.userId, request.params.value(QStringLiteral("eventType")),
                         document.object(), std::nullopt, std::nullopt, session.accessToken,
                         request.params.value(QStringLiteral("txnId")));
        transactions_.insert(transactionKey, eventId);
    }
    return ScriptedResponse::json(QJsonObject{{QStringLiteral("event_id"), eventId}});
}

void FakeHomeserver::sync(const RecordedRequest &request, const FakeSession &session,
                          Responder responder) {
    const QString since = request.queryValue(QStringLiteral("since"));
    const int timeout = request.queryValue(QStringLiteral("timeout")).toInt();
    const bool fullState =
        request.queryValue(QStringLiteral("full_state")) == QStringLiteral("true");
    if (syncAnswersHeld_) {
        userState(session.userId)
            .heldSyncs.append({responder, session.accessToken, since, ++heldSerial_});
        return;
    }
    if (std::optional<QJsonObject> answer =
            takeSyncAnswer(session.userId, since, session.accessToken, fullState)) {
        responder.respond(ScriptedResponse::json(*answer));
        return;
    }
    const QJsonObject unchanged{{QStringLiteral("next_batch"), since}};
    if (timeout <= 0) {
        responder.respond(ScriptedResponse::json(unchanged));
        return;
    }
    const int serial = ++heldSerial_;
    userState(session.userId).heldSyncs.append({responder, session.accessToken, since, serial});
    QTimer::singleShot(timeout, this, [this, userId = session.userId, serial, unchanged] {
        if (syncAnswersHeld_) {
            return;
        }
        QList<HeldSync> &held = userState(userId).heldSyncs;
        for (qsizetype i = 0; i < held.size(); ++i) {
            if (held[i].serial == serial) {
                const Responder responder = held.takeAt(i).responder;
                responder.respond(ScriptedResponse::json(unchanged));
                return;
            }
        }
    });
}

void FakeHomeserver::setSyncAnswersHeld(bool held) {
    syncAnswersHeld_ = held;
    if (held) {
        return;
    }
    for (auto user = users_.begin(); user != users_.end(); ++user) {
        const QList<HeldSync> waiting = std::exchange(user->heldSyncs, {});
        for (const HeldSync &sync : waiting) {
            const std::optional<QJsonObject> answer =
                takeSyncAnswer(user.key(), sync.since, sync.accessToken, false);
            sync.responder.respond(ScriptedResponse::json(
                answer.value_or(QJsonObject{{QStringLiteral("next_batch"), sync.since}})));
        }
    }
}

void FakeHomeserver::wake(const QString &userId) {
    const auto found = users_.find(userId);
    if (found == users_.end() || syncAnswersHeld_) {
        return;
    }
    const QList<HeldSync> held = found->heldSyncs;
    for (const HeldSync &sync : held) {
        const auto remove = [this, &userId, serial = sync.serial] {
            userState(userId).heldSyncs.removeIf(
                [serial](const HeldSync &h) { return h.serial == serial; });
        };
        if (!sync.responder.connected()) {
            remove();
            continue;
        }
        if (std::optional<QJsonObject> answer =
                takeSyncAnswer(userId, sync.since, sync.accessToken, false)) {
            remove();
            sync.responder.respond(ScriptedResponse::json(*answer));
        }
    }
}

void FakeHomeserver::wakeMembers(const QString &roomId) {
    QStringList members;
    for (const StoredEvent &stored : rooms_.value(roomId).events) {
        if (stored.event.value(QStringLiteral("type")).toString() ==
            QStringLiteral("m.room.member")) {
            const QString member = stored.event.value(QStringLiteral("state_key")).toString();
            if (!members.contains(member)) {
                members.append(member);
            }
        }
    }
    for (const QString &member : members) {
        wake(member);
    }
}

std::optional<qint64> FakeHomeserver::positionOf(const UserState &state,
                                                 const QString &since) const {
    for (auto it = state.batchPositions.crbegin(); it != state.batchPositions.crend(); ++it) {
        if (it->first == since) {
            return it->second;
        }
    }
    return std::nullopt;
}

void FakeHomeserver::rememberBatch(UserState &state, const QString &token) {
    state.batchPositions.removeIf([&token](const auto &entry) { return entry.first == token; });
    state.batchPositions.append({token, streamPosition_});
    while (state.batchPositions.size() > maxRememberedBatches) {
        state.batchPositions.removeFirst();
    }
}

QJsonObject FakeHomeserver::deliverable(const StoredEvent &stored,
                                        const QString &accessToken) const {
    QJsonObject event = stored.event;
    if (!stored.transactionId.isEmpty() && stored.senderAccessToken == accessToken) {
        QJsonObject unsignedData = event.value(QStringLiteral("unsigned")).toObject();
        unsignedData.insert(QStringLiteral("transaction_id"), stored.transactionId);
        event.insert(QStringLiteral("unsigned"), unsignedData);
    }
    return event;
}

QJsonObject FakeHomeserver::joinedRoomFull(const Room &room, const QString &userId,
                                           const QString &accessToken) const {
    const qsizetype start = std::max<qsizetype>(0, room.events.size() - initialTimelineLimit_);
    // The state part is the state as it stood where the timeline begins.
    QMap<QString, QJsonObject> stateBefore;
    QStringList order;
    for (qsizetype i = 0; i < start; ++i) {
        const QJsonObject &event = room.events[i].event;
        if (isState(event)) {
            const QString key = stateKeyOf(event);
            if (!stateBefore.contains(key)) {
                order.append(key);
            }
            stateBefore.insert(key, deliverable(room.events[i], accessToken));
        }
    }
    QJsonArray state;
    for (const QString &key : order) {
        state.append(stateBefore.value(key));
    }
    QJsonArray timeline;
    for (qsizetype i = start; i < room.events.size(); ++i) {
        timeline.append(deliverable(room.events[i], accessToken));
    }

    int joined = 0;
    int invited = 0;
    QJsonArray heroes;
    QStringList seen;
    for (auto it = room.events.crbegin(); it != room.events.crend(); ++it) {
        const QJsonObject &event = it->event;
        if (event.value(QStringLiteral("type")).toString() != QStringLiteral("m.room.member")) {
            continue;
        }
        const QString member = event.value(QStringLiteral("state_key")).toString();
        if (seen.contains(member)) {
            continue;
        }
        seen.append(member);
        const QString membership = event.value(QStringLiteral("content"))
                                       .toObject()
                                       .value(QStringLiteral("membership"))
                                       .toString();
        const bool present =
            membership == QStringLiteral("join") || membership == QStringLiteral("invite");
        joined += membership == QStringLiteral("join") ? 1 : 0;
        invited += membership == QStringLiteral("invite") ? 1 : 0;
        if (present && member != userId && heroes.size() < 5) {
            heroes.append(member);
        }
    }
    QJsonObject summary{{QStringLiteral("m.joined_member_count"), joined},
                        {QStringLiteral("m.invited_member_count"), invited}};
    if (!stateEvent(room.roomId, QStringLiteral("m.room.name")) &&
        !stateEvent(room.roomId, QStringLiteral("m.room.canonical_alias"))) {
        summary.insert(QStringLiteral("m.heroes"), heroes);
    }

    QJsonObject timelineObject = eventList(timeline);
    timelineObject.insert(QStringLiteral("limited"), start > 0);
    timelineObject.insert(
        QStringLiteral("prev_batch"),
        QStringLiteral("t%1").arg(room.events.isEmpty() ? 0 : room.events[start].position - 1));
    return {{QStringLiteral("state"), eventList(state)},
            {QStringLiteral("timeline"), timelineObject},
            {QStringLiteral("summary"), summary},
            {QStringLiteral("ephemeral"), eventList({})},
            {QStringLiteral("account_data"), eventList({})},
            {QStringLiteral("unread_notifications"),
             QJsonObject{{QStringLiteral("notification_count"), 0},
                         {QStringLiteral("highlight_count"), 0}}}};
}

QJsonObject FakeHomeserver::strippedInviteState(const Room &room) const {
    static const QStringList types{
        QStringLiteral("m.room.create"),          QStringLiteral("m.room.name"),
        QStringLiteral("m.room.avatar"),          QStringLiteral("m.room.join_rules"),
        QStringLiteral("m.room.canonical_alias"), QStringLiteral("m.room.encryption"),
        QStringLiteral("m.room.member")};
    QMap<QString, QJsonObject> latest;
    QStringList order;
    for (const StoredEvent &stored : room.events) {
        const QJsonObject &event = stored.event;
        if (!isState(event) || !types.contains(event.value(QStringLiteral("type")).toString())) {
            continue;
        }
        const QString key = stateKeyOf(event);
        if (!latest.contains(key)) {
            order.append(key);
        }
        latest.insert(key, strippedStateJson(event.value(QStringLiteral("type")).toString(),
                                             event.value(QStringLiteral("state_key")).toString(),
                                             event.value(QStringLiteral("content")).toObject(),
                                             event.value(QStringLiteral("sender")).toString()));
    }
    QJsonArray events;
    for (const QString &key : order) {
        events.append(latest.value(key));
    }
    return {{QStringLiteral("invite_state"), eventList(events)}};
}

std::optional<QJsonObject> FakeHomeserver::takeSyncAnswer(const QString &userId,
                                                          const QString &since,
                                                          const QString &accessToken,
                                                          bool fullState) {
    UserState &state = userState(userId);
    const bool initial = since.isEmpty() || fullState;
    // A token this server never gave (say, from before a restart) starts from the beginning.
    const qint64 from = initial ? 0 : positionOf(state, since).value_or(0);

    QJsonObject join;
    QJsonObject invite;
    QJsonObject leave;
    for (const Room &room : std::as_const(rooms_)) {
        const QString now = membershipAt(room, userId, streamPosition_);
        const QString before = initial ? QString() : membershipAt(room, userId, from);
        if (now == QStringLiteral("join")) {
            if (before != QStringLiteral("join")) {
                join.insert(room.roomId, joinedRoomFull(room, userId, accessToken));
                continue;
            }
            QJsonArray timeline;
            for (const StoredEvent &stored : room.events) {
                if (stored.position > from) {
                    timeline.append(deliverable(stored, accessToken));
                }
            }
            if (!timeline.isEmpty()) {
                QJsonObject timelineObject = eventList(timeline);
                timelineObject.insert(QStringLiteral("limited"), false);
                timelineObject.insert(QStringLiteral("prev_batch"),
                                      QStringLiteral("t%1").arg(from));
                join.insert(room.roomId, QJsonObject{{QStringLiteral("timeline"), timelineObject}});
            }
        } else if (now == QStringLiteral("invite")) {
            if (before != QStringLiteral("invite")) {
                invite.insert(room.roomId, strippedInviteState(room));
            }
        } else if (!now.isEmpty() && !initial &&
                   (before == QStringLiteral("join") || before == QStringLiteral("invite"))) {
            QJsonArray timeline;
            for (const StoredEvent &stored : room.events) {
                if (stored.position > from) {
                    timeline.append(deliverable(stored, accessToken));
                }
            }
            leave.insert(room.roomId,
                         QJsonObject{{QStringLiteral("timeline"), eventList(timeline)}});
        }
    }

    QJsonObject generated;
    const QJsonObject rooms = roomsSection(join, invite, leave);
    if (!rooms.isEmpty()) {
        generated.insert(QStringLiteral("rooms"), rooms);
    }
    QJsonArray accountData;
    for (auto it = state.accountData.cbegin(); it != state.accountData.cend(); ++it) {
        if (it->position > from) {
            accountData.append(basicEventJson(it.key(), it->content));
        }
    }
    if (!accountData.isEmpty()) {
        generated.insert(QStringLiteral("account_data"), eventList(accountData));
    }

    addToDeviceMessages(generated, accessToken);
    const bool scripted = !state.queuedSyncs.isEmpty();
    if (!initial && generated.isEmpty() && !scripted) {
        return std::nullopt;
    }
    QJsonObject answer = scripted ? mergeJson(generated, state.queuedSyncs.takeFirst()) : generated;
    QString nextBatch = answer.value(QStringLiteral("next_batch")).toString();
    if (nextBatch.isEmpty()) {
        nextBatch = QStringLiteral("s%1").arg(++state.batchCounter);
        answer.insert(QStringLiteral("next_batch"), nextBatch);
    }
    addKeyCounts(answer, accessToken);
    rememberBatch(state, nextBatch);
    state.handedOut.append({since, answer});
    return answer;
}

} // namespace zv::testing
