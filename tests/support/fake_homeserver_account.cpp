/*
 * Serves the account side of the fake homeserver: sign-in metadata, token renewal and revocation,
 * the device list, profiles, user search and device sign-out. installAccountRoutes() binds
 * handlers that read and change the shared maps of sessions, users and interactive-auth sessions,
 * so a change made through one route shows up in the next request to another. An empty
 * oidcClientId_ switches the OAuth side off. Deleting devices first passes through checkUia(),
 * which answers with a challenge until one of the configured flows is complete.
 */
#include "fake_homeserver.h"
#include "fake_homeserver_detail.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUrlQuery>

#include <algorithm>
#include <utility>

namespace zv::testing {

using namespace fake_homeserver_detail;

namespace {

// Shared by the metadata and the route table, so the advertised endpoint and the served one cannot
// drift apart.
const QString tokenPath = QStringLiteral("/oauth2/token");
const QString revocationPath = QStringLiteral("/oauth2/revoke");

QUrlQuery formOf(const RecordedRequest &request) {
    QUrlQuery form(QString::fromUtf8(request.body));
    return form;
}

// Percent escapes are decoded in full, so %3A comes back as a colon. A missing key gives an empty
// string, which callers cannot tell from an empty value.
QString formValue(const QUrlQuery &form, const QString &key) {
    return form.queryItemValue(key, QUrl::FullyDecoded);
}

// OAuth clients look for the code under "error", while Matrix errors carry "errcode", so the two
// OAuth routes answer with this helper and not with error().
ScriptedResponse oidcError(int status, const QString &code) {
    return ScriptedResponse::json(QJsonObject{{QStringLiteral("error"), code}}, status);
}

} // namespace

// Endpoints are absolute URLs resolved against baseUrl() on each call, so they follow the address
// the server has at that moment.
QJsonObject FakeHomeserver::authMetadata() const {
    const auto at = [this](const QString &path) {
        return baseUrl().resolved(QUrl(path)).toString();
    };
    return QJsonObject{
        {QStringLiteral("issuer"), at(QStringLiteral("/"))},
        {QStringLiteral("authorization_endpoint"), at(QStringLiteral("/oauth2/auth"))},
        {QStringLiteral("token_endpoint"), at(tokenPath)},
        {QStringLiteral("registration_endpoint"), at(QStringLiteral("/oauth2/register"))},
        {QStringLiteral("revocation_endpoint"), at(revocationPath)},
        {QStringLiteral("response_types_supported"), QJsonArray{QStringLiteral("code")}},
        {QStringLiteral("grant_types_supported"),
         QJsonArray{QStringLiteral("authorization_code"), QStringLiteral("refresh_token")}},
        {QStringLiteral("response_modes_supported"),
         QJsonArray{QStringLiteral("query"), QStringLiteral("fragment")}},
        {QStringLiteral("code_challenge_methods_supported"), QJsonArray{QStringLiteral("S256")}},
    };
}

FakeSession FakeHomeserver::createOidcSession(const QString &userId, QString deviceId) {
    FakeSession session = createSession(userId, std::move(deviceId));
    // The counter keeps tokens distinct even if the random letters repeat: with counter_ at 4 the
    // token starts with "oidr_5_". checkUia() draws its session numbers from the same counter, so
    // neither series is gapless.
    session.refreshToken = QStringLiteral("oidr_%1_%2").arg(++counter_).arg(randomLetters(20));
    // The local session is a copy, so the refresh token must also be written to the stored entry,
    // which is keyed by access token. refreshTokens_ then leads from the refresh token back to
    // that key.
    sessions_[session.accessToken].refreshToken = session.refreshToken;
    refreshTokens_.insert(session.refreshToken, session.accessToken);
    return session;
}

void FakeHomeserver::installAccountRoutes() {
    server_.route("GET", QStringLiteral("/_matrix/client/v1/auth_metadata"),
                  [this](const RecordedRequest &) {
                      // Read on each request and not when the routes are installed, so a test can
                      // change the sign-in mode at any time.
                      if (oidcClientId_.isEmpty()) {
                          return error(404, "M_UNRECOGNIZED",
                                       "Legacy authentication is in use on this homeserver.");
                      }
                      return ScriptedResponse::json(authMetadata());
                  });
    // The OpenID Connect server in front of the homeserver: a refresh-token grant renews
    // the access token, a revocation ends the session.
    server_.route("POST", tokenPath, [this](const RecordedRequest &request) {
        const QUrlQuery form = formOf(request);
        // The emptiness check has to stand beside the comparison: a form without client_id yields
        // an empty string, which would equal an unset oidcClientId_ and be let through.
        if (oidcClientId_.isEmpty() ||
            formValue(form, QStringLiteral("client_id")) != oidcClientId_) {
            return oidcError(401, QStringLiteral("invalid_client"));
        }
        if (formValue(form, QStringLiteral("grant_type")) != QLatin1String("refresh_token")) {
            return oidcError(400, QStringLiteral("unsupported_grant_type"));
        }
        const std::optional<FakeSession> session =
            renewSession(formValue(form, QStringLiteral("refresh_token")), QStringLiteral("oida"),
                         QStringLiteral("oidr"));
        if (!session) {
            return oidcError(400, QStringLiteral("invalid_grant"));
        }
        // Both tokens come from the renewed session, so the client must replace its refresh token
        // too. The lifetime is kept in milliseconds but OAuth counts seconds: 300000 is sent as
        // 300.
        return ScriptedResponse::json(
            QJsonObject{{QStringLiteral("access_token"), session->accessToken},
                        {QStringLiteral("token_type"), QStringLiteral("Bearer")},
                        {QStringLiteral("refresh_token"), session->refreshToken},
                        {QStringLiteral("expires_in"), tokenLifetimeMs() / 1000}});
    });
    server_.route("POST", revocationPath, [this](const RecordedRequest &request) {
        const QUrlQuery form = formOf(request);
        if (oidcClientId_.isEmpty() ||
            formValue(form, QStringLiteral("client_id")) != oidcClientId_) {
            return oidcError(401, QStringLiteral("invalid_client"));
        }
        revokeAccessToken(formValue(form, QStringLiteral("token")));
        // The reply is the same empty object whether or not the token belonged to a session, as
        // OAuth revocation expects.
        return ScriptedResponse::json(QJsonObject());
    });

    routeAuthed(
        "GET", clientPrefix + QStringLiteral("/devices"),
        [this](const RecordedRequest &, const FakeSession &session) {
            QJsonArray devices;
            // Devices have no store of their own here; the list is derived from the caller's
            // entries in sessions_.
            for (const FakeSession &device : sessions_) {
                if (device.userId == session.userId) {
                    QJsonObject entry{{QStringLiteral("device_id"), device.deviceId},
                                      {QStringLiteral("display_name"), device.deviceDisplayName}};
                    // The timestamp is left out, not sent as zero, for a device with no recorded
                    // activity. Lookup is by device id alone, without the user.
                    if (const auto seen = deviceLastSeen_.constFind(device.deviceId);
                        seen != deviceLastSeen_.constEnd()) {
                        entry.insert(QStringLiteral("last_seen_ts"), double(*seen));
                    }
                    devices.append(entry);
                }
            }
            return ScriptedResponse::json(QJsonObject{{QStringLiteral("devices"), devices}});
        });

    routeAuthed("PUT", clientPrefix + QStringLiteral("/profile/{userId}/displayname"),
                [this](const RecordedRequest &request, const FakeSession &session) {
                    if (request.params.value(QStringLiteral("userId")) != session.userId) {
                        return error(403, "M_FORBIDDEN", "Cannot set another user's name.");
                    }
                    const QJsonValue name = request.json().value(QStringLiteral("displayname"));
                    // A missing key or a null fails this check as well. An empty string passes and
                    // clears the name, after which the GET route below answers with an empty
                    // object.
                    if (!name.isString()) {
                        return error(400, "M_BAD_JSON", "displayname must be a string");
                    }
                    userState(session.userId).user.displayName = name.toString();
                    return ScriptedResponse::json(QJsonObject());
                });
    routeAuthed("PUT", clientPrefix + QStringLiteral("/profile/{userId}/avatar_url"),
                [this](const RecordedRequest &request, const FakeSession &session) {
                    if (request.params.value(QStringLiteral("userId")) != session.userId) {
                        return error(403, "M_FORBIDDEN", "Cannot set another user's photo.");
                    }
                    const QJsonValue address = request.json().value(QStringLiteral("avatar_url"));
                    if (!address.isString()) {
                        return error(400, "M_BAD_JSON", "avatar_url must be a string");
                    }
                    // Storing an empty address makes the directory search omit avatar_url for this
                    // user.
                    userState(session.userId).user.avatarUrl = address.toString();
                    return ScriptedResponse::json(QJsonObject());
                });
    server_.route("GET", clientPrefix + QStringLiteral("/profile/{userId}/displayname"),
                  [this](const RecordedRequest &request) {
                      const std::optional<FakeUser> found =
                          user(request.params.value(QStringLiteral("userId")));
                      // An unknown user gets a 404, whereas a known user without a name gets a 200
                      // with no displayname key.
                      if (!found) {
                          return error(404, "M_NOT_FOUND", "Profile was not found");
                      }
                      QJsonObject answer;
                      if (!found->displayName.isEmpty()) {
                          answer.insert(QStringLiteral("displayname"), found->displayName);
                      }
                      return ScriptedResponse::json(answer);
                  });

    routeAuthed("POST", clientPrefix + QStringLiteral("/user_directory/search"),
                [this](const RecordedRequest &request, const FakeSession &) {
                    const QJsonObject body = request.json();
                    // Both sides are case-folded, so "ALI" finds "alice". An empty or missing term
                    // is contained in every string and so matches all users.
                    const QString term =
                        body.value(QStringLiteral("search_term")).toString().toCaseFolded();
                    const int limit = body.value(QStringLiteral("limit")).toInt(10);
                    QList<FakeUser> found;
                    for (const UserState &state : users_) {
                        if (state.user.userId.toCaseFolded().contains(term) ||
                            state.user.displayName.toCaseFolded().contains(term)) {
                            found.append(state.user);
                        }
                    }
                    // Sorting before the cut makes the chosen users and their order repeatable,
                    // whatever order users_ iterates in.
                    std::sort(found.begin(), found.end(), [](const FakeUser &a, const FakeUser &b) {
                        return a.userId < b.userId;
                    });
                    QJsonArray results;
                    for (const FakeUser &u : found.mid(0, limit)) {
                        QJsonObject result{{QStringLiteral("user_id"), u.userId}};
                        if (!u.displayName.isEmpty()) {
                            result.insert(QStringLiteral("display_name"), u.displayName);
                        }
                        if (!u.avatarUrl.isEmpty()) {
                            result.insert(QStringLiteral("avatar_url"), u.avatarUrl);
                        }
                        results.append(result);
                    }
                    // "limited" compares the full match count with the limit: three matches with a
                    // limit of 2 give two results and true, while two matches give false.
                    return ScriptedResponse::json(
                        QJsonObject{{QStringLiteral("results"), results},
                                    {QStringLiteral("limited"), found.size() > limit}});
                });

    // Signing devices out, behind user-interactive authentication.
    routeAuthed("POST", clientPrefix + QStringLiteral("/delete_devices"),
                [this](const RecordedRequest &request, const FakeSession &session) {
                    const QJsonObject body = request.json();
                    // A returned value is the challenge to send back, and no device may be touched
                    // before this check passes. A request without "auth" becomes an empty object
                    // and so starts a new session.
                    if (auto refusal =
                            checkUia(body.value(QStringLiteral("auth")).toObject(), session)) {
                        return *refusal;
                    }
                    const QJsonArray ids = body.value(QStringLiteral("devices")).toArray();
                    for (const QJsonValue &id : ids) {
                        // Passing the caller's own user id confines the deletion to their devices.
                        // Ids that match nothing are skipped and the request still succeeds.
                        signOutDevice(session.userId, id.toString());
                    }
                    return ScriptedResponse::json(QJsonObject());
                });
}

void FakeHomeserver::signOutDevice(const QString &userId, const QString &deviceId) {
    // Walks a copy because revokeAccessToken() may change sessions_ during the loop. There is no
    // early exit, so every session on the device is revoked.
    const QList<FakeSession> all = sessions_.values();
    for (const FakeSession &device : all) {
        if (device.userId == userId && device.deviceId == deviceId) {
            revokeAccessToken(device.accessToken);
        }
    }
}

// Marks a stage as done, either from checkUia() or from outside for stages it cannot verify
// itself. An unknown session id is created on the spot, and a repeated stage is recorded once.
void FakeHomeserver::completeUiaStage(const QString &session, const QString &stage) {
    QStringList &done = uiaSessions_[session];
    if (!done.contains(stage)) {
        done.append(stage);
    }
}

// Returns nothing when the request may proceed, otherwise the 401 challenge. With a single
// password flow, the first call without "auth" gets a new session id; a second call with that id
// and the right password completes the flow and returns nothing.
std::optional<ScriptedResponse> FakeHomeserver::checkUia(const QJsonObject &auth,
                                                         const FakeSession &session) {
    QString id = auth.value(QStringLiteral("session")).toString();
    // An unknown or already used id gets a fresh session, and credentials sent along with it are
    // not examined; the client has to repeat them with the new id.
    if (id.isEmpty() || !uiaSessions_.contains(id)) {
        // A preset id serves one challenge only, as the exchange empties it. The insert below
        // resets any stages recorded under that id, so complete stages after the challenge has
        // been issued.
        id = nextUiaSession_.isEmpty() ? QStringLiteral("uia%1").arg(++counter_)
                                       : std::exchange(nextUiaSession_, QString());
        uiaSessions_.insert(id, {});
    } else {
        const QString type = auth.value(QStringLiteral("type")).toString();
        bool passed = false;
        if (type == QLatin1String("m.login.password")) {
            const QJsonObject identifier = auth.value(QStringLiteral("identifier")).toObject();
            const auto found = user(session.userId);
            // The identifier must be the full user id of the session's owner. Testing found before
            // reading its password keeps an absent user from being dereferenced. A failed attempt
            // keeps the session, so the client can retry with the same id.
            passed = identifier.value(QStringLiteral("type")) == QLatin1String("m.id.user") &&
                     identifier.value(QStringLiteral("user")).toString() == session.userId &&
                     found && auth.value(QStringLiteral("password")).toString() == found->password;
        } else if (type == QLatin1String("m.login.dummy")) {
            passed = true;
        }
        if (passed) {
            completeUiaStage(id, type);
        }
    }
    const QStringList &done = uiaSessions_[id];
    const bool complete =
        std::any_of(uiaFlows_.begin(), uiaFlows_.end(), [&](const QStringList &flow) {
            return std::all_of(flow.begin(), flow.end(),
                               [&](const QString &stage) { return done.contains(stage); });
        });
    if (complete) {
        // A completed session is good for one request only. This also ends the life of the entry
        // that done refers to, so done must not be read afterwards.
        uiaSessions_.remove(id);
        return std::nullopt;
    }
    QJsonArray flows;
    for (const QStringList &flow : uiaFlows_) {
        flows.append(QJsonObject{{QStringLiteral("stages"), QJsonArray::fromStringList(flow)}});
    }
    QJsonObject answer{{QStringLiteral("session"), id},
                       {QStringLiteral("flows"), flows},
                       {QStringLiteral("params"), uiaParams_}};
    if (!done.isEmpty()) {
        answer.insert(QStringLiteral("completed"), QJsonArray::fromStringList(done));
    }
    return ScriptedResponse::json(answer, 401);
}

} // namespace zv::testing
