/*
 * Answers the session, login and account-data part of a fake Matrix homeserver by binding request
 * handlers to FakeHttpServer paths. A request with a token passes through authenticate, which
 * either gives its handler a copy of the session or answers 401 itself. Sessions are keyed by
 * access token and a second table maps each refresh token to its access token, so code that drops
 * or renews a session has to change both tables. User state is created on first use. Most handlers
 * answer at once, while sync and send receive a Responder so that their answer can come later.
 */
#include "fake_homeserver.h"

#include "event_json.h"
#include "fake_homeserver_detail.h"
#include "fake_jwt.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace zv::testing {

using namespace fake_homeserver_detail;

FakeHomeserver::FakeHomeserver(quint16 port, QObject *parent)
    : QObject(parent)
    , server_(port)
    , jwtSecret_(defaultJwtSecret()) {
    // Lists v1.1 to v1.11, both ends included, until setServedVersions replaces the list.
    for (int minor = 1; minor <= 11; ++minor) {
        servedVersions_.append(QStringLiteral("v1.%1").arg(minor));
    }
    // The handlers capture this and read the members when a request arrives, so a setter called
    // after construction still changes what they answer.
    installRoutes();
}

FakeHomeserver::~FakeHomeserver() = default;

// Adapts a handler that returns its answer to the deferred form and responds as soon as it
// returns. Both kinds of route therefore share the token check in routeAuthedDeferred.
void FakeHomeserver::routeAuthed(QByteArray method, QString pathPattern, AuthedHandler handler) {
    routeAuthedDeferred(std::move(method), std::move(pathPattern),
                        [handler = std::move(handler)](
                            const RecordedRequest &request, const FakeSession &session,
                            Responder responder) { responder.respond(handler(request, session)); });
}

void FakeHomeserver::routeAuthedDeferred(QByteArray method, QString pathPattern,
                                         AuthedDeferredHandler handler) {
    // The token is checked on each request, not when the route is added, so a session revoked or
    // expired in between is refused.
    server_.routeDeferred(
        std::move(method), std::move(pathPattern),
        [this, handler = std::move(handler)](const RecordedRequest &request, Responder responder) {
            // Filled in by authenticate when it gives no session, and unused otherwise.
            ScriptedResponse failure;
            const std::optional<FakeSession> session = authenticate(request, failure);
            if (!session) {
                responder.respond(failure);
                return;
            }
            // The handler gets the copy made by authenticate, not the entry in sessions_. It may
            // revoke that very session and still read its fields, but changes to the copy would
            // not be stored.
            handler(request, *session, responder);
        });
}

namespace {

// Shared by authenticate and expireAccessToken, so a new request and a held long poll get the same
// answer. The soft_logout flag sets it apart from the plain M_UNKNOWN_TOKEN of a token that is not
// in sessions_.
ScriptedResponse expiredTokenAnswer() {
    return ScriptedResponse::json(
        QJsonObject{{QStringLiteral("errcode"), QStringLiteral("M_UNKNOWN_TOKEN")},
                    {QStringLiteral("error"), QStringLiteral("Access token has expired")},
                    {QStringLiteral("soft_logout"), true}},
        401);
}

} // namespace

// Checks in the order missing, unknown, expired, and writes to failure just when it returns none.
// An expired session is refused but stays in sessions_, because renewSession needs it there to
// exchange its refresh token.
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
    // The comparison includes equality: expireAccessToken sets the expiry to the current
    // millisecond, and a request within that same millisecond must already be refused. A session
    // without an expiry skips this check.
    if (found->expiresAtMs && *found->expiresAtMs <= QDateTime::currentMSecsSinceEpoch()) {
        failure = expiredTokenAnswer();
        return std::nullopt;
    }
    return *found;
}

// Runs once, from the constructor. Endpoints a client calls without a valid access token, such as
// versions, login, refresh and profile, go straight to server_.route here; the others go through
// routeAuthed or routeAuthedDeferred.
void FakeHomeserver::installRoutes() {
    installKeysRoutes();
    installBackupRoutes();
    installCrossSigningRoutes();
    installUploadRoutes();
    installDehydratedDeviceRoutes();
    server_.route("GET", QStringLiteral("/_matrix/client/versions"),
                  [this](const RecordedRequest &) {
                      return ScriptedResponse::json(QJsonObject{
                          {QStringLiteral("versions"), QJsonArray::fromStringList(servedVersions_)},
                          {QStringLiteral("unstable_features"), unstableFeatures_}});
                  });

    server_.route(
        "GET", QStringLiteral("/.well-known/matrix/client"), [this](const RecordedRequest &) {
            const QJsonObject homeserver{{QStringLiteral("base_url"), baseUrl().toString()}};
            QJsonObject document{{QStringLiteral("m.homeserver"), homeserver}};
            // A default-constructed QJsonValue is null, so the key is left out until setRtcFoci
            // gives a value. Setting null or undefined later leaves it out again.
            if (!rtcFoci_.isUndefined() && !rtcFoci_.isNull()) {
                document.insert(QStringLiteral("org.matrix.msc4143.rtc_foci"), rtcFoci_);
            }
            return ScriptedResponse::json(document);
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
                  [this](const RecordedRequest &request) {
                      // Checked on each request, so a test can switch the v3 path off while
                      // running. The v1 path below ignores the flag and calls the same refresh.
                      if (!refreshAtV3_) {
                          return error(400, "M_UNRECOGNIZED", "Unrecognized request");
                      }
                      return refresh(request);
                  });
    server_.route("POST", QStringLiteral("/_matrix/client/v1/refresh"),
                  [this](const RecordedRequest &request) { return refresh(request); });

    routeAuthed("POST", clientPrefix + QStringLiteral("/logout"),
                [this](const RecordedRequest &, const FakeSession &session) {
                    revokeAccessToken(session.accessToken);
                    return ScriptedResponse::json(QJsonObject());
                });

    routeAuthed("POST", clientPrefix + QStringLiteral("/logout/all"),
                [this](const RecordedRequest &, const FakeSession &session) {
                    // sessions() returns a list of its own, so revoking entries inside the loop
                    // does not disturb the iteration. The calling session belongs to the same user
                    // and is revoked too.
                    for (const FakeSession &other : sessions()) {
                        if (other.userId == session.userId) {
                            revokeAccessToken(other.accessToken);
                        }
                    }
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
                    // The user in the path must match the token's user exactly, so a valid token
                    // of another user gets 403 rather than 401.
                    if (request.params.value(QStringLiteral("userId")) != session.userId) {
                        return error(403, "M_FORBIDDEN", "Cannot request tokens for other users");
                    }
                    // counter_ also numbers access and refresh tokens. The numbers are unique but
                    // need not be consecutive: after a login that used 1 and 2, the first OpenID
                    // token is "openid-3".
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
            // fromJson gives a null document for malformed input, so this check refuses broken
            // JSON as well as valid JSON that is an array.
            const QJsonDocument document = QJsonDocument::fromJson(request.body);
            if (!document.isObject()) {
                return error(400, "M_NOT_JSON", "Content not JSON.");
            }
            UserState &state = userState(session.userId);
            // Ids come from the number of filters the user already has: the first is "1", the
            // second "2". This keeps them unique only as long as filters are not removed.
            const QString filterId = QString::number(state.filters.size() + 1);
            state.filters.insert(filterId, document.object());
            return ScriptedResponse::json(QJsonObject{{QStringLiteral("filter_id"), filterId}});
        });
    routeAuthed("GET", clientPrefix + QStringLiteral("/user/{userId}/filter/{filterId}"),
                [this](const RecordedRequest &request, const FakeSession &session) {
                    // The filters are always those of the token's user, never of the user in the
                    // path. A foreign user id gets the same 404 as an unknown filter.
                    const UserState &state = userState(session.userId);
                    const auto found =
                        state.filters.constFind(request.params.value(QStringLiteral("filterId")));
                    if (request.params.value(QStringLiteral("userId")) != session.userId ||
                        found == state.filters.constEnd()) {
                        return error(404, "M_NOT_FOUND", "No such filter");
                    }
                    return ScriptedResponse::json(*found);
                });

    // Deferred because a long poll may stay open after the handler has returned; sync then keeps
    // the Responder.
    routeAuthedDeferred("GET", clientPrefix + QStringLiteral("/sync"),
                        [this](const RecordedRequest &request, const FakeSession &session,
                               Responder responder) { sync(request, session, responder); });

    routeAuthedDeferred(
        "PUT", clientPrefix + QStringLiteral("/rooms/{roomId}/send/{eventType}/{txnId}"),
        [this](const RecordedRequest &request, const FakeSession &session, Responder responder) {
            // The request is carried out before the hold is looked at, so the hold delays nothing
            // but the answer. The answer is kept beside its Responder, and releasing it does not
            // run sendEvent again.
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
                      // user() does not create an entry, so asking for an unknown profile leaves
                      // users_ unchanged. A known user with neither name nor avatar gets an empty
                      // object, not a 404.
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

    installRoomRoutes();
    installAccountRoutes();
    installPushRuleRoutes();
    installPresenceRoutes();
    installDelayedEventRoutes();
}

void FakeHomeserver::addUser(FakeUser user) {
    // Replaces just the user record. Account data, filters, read marks and held syncs already
    // stored under this id are kept, so adding a known user again updates the password and
    // profile.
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

// Finds or creates the state, so it never fails for an unknown id. The reference points into
// users_, and adding another user may move the entries, so do not keep it across a call that could
// do that.
FakeHomeserver::UserState &FakeHomeserver::userState(const QString &userId) {
    UserState &state = users_[userId];
    // A new entry starts with an empty FakeUser; filling in the id lets user() return a usable
    // record even when addUser was never called.
    if (state.user.userId.isEmpty()) {
        state.user.userId = userId;
    }
    return state;
}

// With the default server name, "bob" becomes "@bob:localhost". Anything starting with "@" is
// returned as it is, even if it names another server.
QString FakeHomeserver::qualifyUserId(const QString &userOrLocalpart) const {
    if (userOrLocalpart.startsWith(u'@')) {
        return userOrLocalpart;
    }
    return u'@' + userOrLocalpart + u':' + serverName_;
}

void FakeHomeserver::setAvatarUrl(const QString &userId, const QString &address) {
    userState(userId).user.avatarUrl = address;
}

void FakeHomeserver::nameDevice(const QString &userId, const QString &deviceId,
                                const QString &name) {
    // Edits the stored sessions in place, which works because the name is not part of the key.
    // Nothing happens when no session matches.
    for (FakeSession &device : sessions_) {
        if (device.userId == userId && device.deviceId == deviceId) {
            device.deviceDisplayName = name;
        }
    }
}

// Creates the user if needed, ends any earlier session of the same device and stores a new one
// without a refresh token. What it returns is a copy, so a caller that adds fields, as login does,
// must insert it again.
FakeSession FakeHomeserver::createSession(const QString &userId, QString deviceId) {
    userState(userId);
    if (deviceId.isEmpty()) {
        deviceId = randomLetters(10).toUpper();
    }
    // A login with a known device id replaces that device's session.
    for (auto it = sessions_.begin(); it != sessions_.end();) {
        // The refresh token is removed first because it is read from the entry about to be erased.
        // erase returns the next iterator, so the loop advances itself only in the other branch.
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
    // Without a configured lifetime the expiry stays empty and the token does not run out. With
    // 5000, a session made at time t is refused from t + 5000 on. Later changes of the lifetime do
    // not touch sessions that already exist.
    if (tokenLifetimeMs_) {
        session.expiresAtMs = QDateTime::currentMSecsSinceEpoch() + *tokenLifetimeMs_;
    }
    sessions_.insert(session.accessToken, session);
    return session;
}

// Drops the session together with its refresh token, which then can no longer renew anything. An
// unknown token is ignored. The refresh token goes first, since erasing the session ends the use
// of found.
void FakeHomeserver::revokeAccessToken(const QString &accessToken) {
    const auto found = sessions_.constFind(accessToken);
    if (found != sessions_.constEnd()) {
        refreshTokens_.remove(found->refreshToken);
        sessions_.erase(found);
    }
}

// Unlike revokeAccessToken, this keeps the session and its refresh token, so the client can still
// renew. Held long polls have already passed authenticate and would not notice the expiry, so they
// are answered here.
void FakeHomeserver::expireAccessToken(const QString &accessToken) {
    const auto found = sessions_.find(accessToken);
    if (found == sessions_.end()) {
        return;
    }
    found->expiresAtMs = QDateTime::currentMSecsSinceEpoch();
    QList<HeldSync> &held = userState(found->userId).heldSyncs;
    // Runs backwards because takeAt shifts the later entries down. With matches at 0 and 2 of
    // three, it takes 2, passes 1 and takes 0, skipping none. Each entry leaves the list before it
    // is answered.
    for (qsizetype i = held.size() - 1; i >= 0; --i) {
        if (held[i].accessToken == accessToken) {
            held.takeAt(i).responder.respond(expiredTokenAnswer());
        }
    }
}

std::optional<FakeSession> FakeHomeserver::session(const QString &accessToken) const {
    const auto found = sessions_.constFind(accessToken);
    if (found == sessions_.constEnd()) {
        return std::nullopt;
    }
    return *found;
}

// The order is that of the hash, not of sign-in, so callers should look sessions up by their
// fields rather than by index.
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

// Settles the user id by login type, then creates the session, adds the device name and, if asked
// for, a refresh token, and stores it again. Every refusal returns before createSession, so a
// failed login leaves the device's existing session in place.
ScriptedResponse FakeHomeserver::login(const RecordedRequest &request) {
    const QJsonObject body = request.json();
    const QString type = body.value(QStringLiteral("type")).toString();
    QString userId;
    if (type == QStringLiteral("m.login.password")) {
        QString name = body.value(QStringLiteral("identifier"))
                           .toObject()
                           .value(QStringLiteral("user"))
                           .toString();
        // Falls back to the top-level "user" field when the body has no "identifier" object or
        // that object names no user.
        if (name.isEmpty()) {
            name = body.value(QStringLiteral("user")).toString();
        }
        const QString password = body.value(QStringLiteral("password")).toString();
        if (name.isEmpty() || password.isEmpty()) {
            return error(400, "M_MISSING_PARAM", "Missing user or password");
        }
        const std::optional<FakeUser> found = user(qualifyUserId(name));
        // A user without a stored password, such as one created by a JWT login, cannot sign in
        // this way. Unknown user and wrong password give the same answer.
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
        // The user need not exist yet: createSession adds it through userState. A "sub" of "bob"
        // and one of "@bob:localhost" lead to the same account under the default server name.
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
    // Both conditions are needed for a refresh token. When a lifetime is set but the client did
    // not ask, the access token still expires, since createSession has already given it an expiry,
    // and the answer does not mention it.
    if (tokenLifetimeMs_ && body.value(QStringLiteral("refresh_token")).toBool()) {
        session.refreshToken = QStringLiteral("syr_%1_%2").arg(++counter_).arg(randomLetters(20));
        refreshTokens_.insert(session.refreshToken, session.accessToken);
        answer.insert(QStringLiteral("refresh_token"), session.refreshToken);
        answer.insert(QStringLiteral("expires_in_ms"), *tokenLifetimeMs_);
    }
    // Overwrites the entry createSession stored under the same access token. Without this the
    // device name and refresh token would exist in the local copy alone, and revoking the session
    // could not find its refresh token.
    sessions_.insert(session.accessToken, session);
    return ScriptedResponse::json(answer);
}

// Moves the session to a new pair of tokens while its user, device id and device name stay the
// same. Each refresh token works once: using it again gives none.
std::optional<FakeSession> FakeHomeserver::renewSession(const QString &refreshToken,
                                                        const QString &accessPrefix,
                                                        const QString &refreshPrefix) {
    const auto found = refreshTokens_.constFind(refreshToken);
    // The second test covers a refresh token whose session is no longer stored, so that take below
    // never yields an empty session.
    if (found == refreshTokens_.constEnd() || !sessions_.contains(*found)) {
        return std::nullopt;
    }
    // The session must be taken before the refresh entry is erased, because found supplies its
    // key. Taking rather than copying also makes the old access token unknown at once.
    FakeSession session = sessions_.take(*found);
    refreshTokens_.erase(found);
    // Both tokens draw on the shared counter: if it stood at 7, the prefixes "syt" and "syr" give
    // tokens starting "syt_8_" and "syr_9_".
    session.accessToken =
        accessPrefix + QStringLiteral("_%1_%2").arg(++counter_).arg(randomLetters(20));
    session.refreshToken =
        refreshPrefix + QStringLiteral("_%1_%2").arg(++counter_).arg(randomLetters(20));
    // A renewed session always gets an expiry, even if it had none before. With no lifetime set,
    // tokenLifetimeMs() gives 3600 * 1000 = 3,600,000 ms, one hour.
    session.expiresAtMs = QDateTime::currentMSecsSinceEpoch() + tokenLifetimeMs();
    sessions_.insert(session.accessToken, session);
    refreshTokens_.insert(session.refreshToken, session.accessToken);
    return session;
}

// The refresh token in the body is the only credential, so this also works once the access token
// has expired. A missing field reads as an empty string.
ScriptedResponse FakeHomeserver::refresh(const RecordedRequest &request) {
    const std::optional<FakeSession> session =
        renewSession(request.json().value(QStringLiteral("refresh_token")).toString(),
                     QStringLiteral("syt"), QStringLiteral("syr"));
    if (!session) {
        return error(401, "M_UNKNOWN_TOKEN", "Unknown refresh token");
    }
    // expires_in_ms comes from the same tokenLifetimeMs() that renewSession added to the current
    // time, so the answer agrees with the stored expiry.
    return ScriptedResponse::json(
        QJsonObject{{QStringLiteral("access_token"), session->accessToken},
                    {QStringLiteral("refresh_token"), session->refreshToken},
                    {QStringLiteral("expires_in_ms"), tokenLifetimeMs()}});
}

} // namespace zv::testing
