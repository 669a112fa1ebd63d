/*
 * Offers the Matrix client-server API as coroutine tasks. The constants at the top pair an HTTP
 * method and path with an authorization rule and, where the answer matters, a function that reads
 * it. Apart from request and sync, the MatrixApi methods hand such a constant to call, with path
 * arguments, query and body. The sync method builds its request itself, and request serves
 * free-form paths with its own error handling. The one state kept here between calls is
 * refreshAtV1_, which remembers where the server takes token refreshes.
 */
#include "api/matrix_api.h"

#include "api/endpoint_answer.h"
#include "api/exception.h"
#include "api/json_fields.h"
#include "api/json_text.h"
#include "api/matrix_exception.h"
#include "api/matrix_names.h"
#include "api/on_thread_pool.h"

namespace zv {

namespace {

// This endpoint is used by sync directly and not through call, so a change to how call works does
// not reach it.
constexpr Endpoint<SyncUpdate> syncEndpoint{RequestType::GET, "_matrix/client/v3/sync",
                                            Authorization::required, &SyncUpdate::fromJson};
// The answer is an object with a single value of interest, so the reader unwraps it and callers
// get the bare filter id.
constexpr Endpoint<QString> defineFilterEndpoint{
    RequestType::POST, "_matrix/client/v3/user/{userId}/filter", Authorization::required,
    [](const QJsonObject &answer) {
        return requireField<QString>(answer, QStringLiteral("filter_id"));
    }};
constexpr Endpoint<WhoamiResponse> getTokenOwnerEndpoint{
    RequestType::GET, "_matrix/client/v3/account/whoami", Authorization::required,
    &WhoamiResponse::fromJson};
// No access token is sent, since it may already have expired; the refresh token in the body is
// what proves the session.
constexpr Endpoint<TokenRefreshResponse> refreshEndpoint{
    RequestType::POST, "_matrix/client/v3/refresh", Authorization::never,
    &TokenRefreshResponse::fromJson};
// The same before the endpoint moved to v3 (servers of Matrix 1.2 and before).
constexpr Endpoint<TokenRefreshResponse> refreshV1Endpoint{
    RequestType::POST, "_matrix/client/v1/refresh", Authorization::never,
    &TokenRefreshResponse::fromJson};
constexpr Endpoint<LoginResponse> loginEndpoint{RequestType::POST, "_matrix/client/v3/login",
                                                Authorization::never, &LoginResponse::fromJson};
// The result is optional, so callers must handle an answer without flows as well as an empty list.
constexpr Endpoint<std::optional<QList<LoginFlow>>> getLoginFlowsEndpoint{
    RequestType::GET, "_matrix/client/v3/login", Authorization::never,
    [](const QJsonObject &answer) {
        return optionalRecordList<LoginFlow>(answer, QStringLiteral("flows"));
    }};
constexpr Endpoint<OidcAuthMetadata> getAuthMetadataEndpoint{
    RequestType::GET, "_matrix/client/v1/auth_metadata", Authorization::never,
    &OidcAuthMetadata::fromJson};
constexpr Endpoint<void> logoutEndpoint{RequestType::POST, "_matrix/client/v3/logout"};
constexpr Endpoint<void> logoutAllEndpoint{RequestType::POST, "_matrix/client/v3/logout/all"};
// The token is optional here because the versions are also asked for before anyone has logged in.
constexpr Endpoint<VersionsResponse> getVersionsEndpoint{
    RequestType::GET, "_matrix/client/versions", Authorization::whenPresent,
    &VersionsResponse::fromJson};
constexpr Endpoint<QStringList> getJoinedRoomsEndpoint{
    RequestType::GET, "_matrix/client/v3/joined_rooms", Authorization::required,
    [](const QJsonObject &answer) -> QStringList {
        return listOf<QString>(answer.value(QStringLiteral("joined_rooms")),
                               QStringLiteral("joined_rooms"));
    }};
constexpr Endpoint<std::optional<QList<ThirdPartyIdentifier>>> getAccount3PIDsEndpoint{
    RequestType::GET, "_matrix/client/v3/account/3pid", Authorization::required,
    [](const QJsonObject &answer) {
        return optionalRecordList<ThirdPartyIdentifier>(answer, QStringLiteral("threepids"));
    }};
constexpr Endpoint<std::optional<QList<Device>>> getDevicesEndpoint{
    RequestType::GET, "_matrix/client/v3/devices", Authorization::required,
    [](const QJsonObject &answer) {
        return optionalRecordList<Device>(answer, QStringLiteral("devices"));
    }};
constexpr Endpoint<void> updateDeviceEndpoint{RequestType::PUT,
                                              "_matrix/client/v3/devices/{deviceId}"};
constexpr Endpoint<void> setPresenceEndpoint{RequestType::PUT,
                                             "_matrix/client/v3/presence/{userId}/status"};
constexpr Endpoint<PresenceStatusResponse> getPresenceEndpoint{
    RequestType::GET, "_matrix/client/v3/presence/{userId}/status", Authorization::required,
    &PresenceStatusResponse::fromJson};
// The last path segment is fixed, so this reads the display name. The answer comes back as the
// whole object, not as the bare name.
constexpr Endpoint<QJsonObject> getProfileFieldEndpoint{
    RequestType::GET, "_matrix/client/v3/profile/{userId}/displayname", Authorization::whenPresent,
    &wholeAnswer};
// Unlike the reading endpoint above, this one takes the field name as a path argument.
constexpr Endpoint<QJsonObject> setProfileFieldEndpoint{RequestType::PUT,
                                                        "_matrix/client/v3/profile/{userId}/{key}",
                                                        Authorization::required, &wholeAnswer};
constexpr Endpoint<OpenIdCredentials> requestOpenIdTokenEndpoint{
    RequestType::POST, "_matrix/client/v3/user/{userId}/openid/request_token",
    Authorization::required, &OpenIdCredentials::fromJson};
// Placeholders are filled from the list given to call, and the methods below list their arguments
// in the order of the path. Reordering a path means reordering that list too.
constexpr Endpoint<void> setAccountDataEndpoint{
    RequestType::PUT, "_matrix/client/v3/user/{userId}/account_data/{type}"};
constexpr Endpoint<QJsonObject> getAccountDataEndpoint{
    RequestType::GET, "_matrix/client/v3/user/{userId}/account_data/{type}",
    Authorization::required, &wholeAnswer};
constexpr Endpoint<void> setRoomAccountDataEndpoint{
    RequestType::PUT, "_matrix/client/v3/user/{userId}/rooms/{roomId}/account_data/{type}"};
constexpr Endpoint<void> setRoomTagEndpoint{
    RequestType::PUT, "_matrix/client/v3/user/{userId}/rooms/{roomId}/tags/{tag}"};
constexpr Endpoint<void> removeRoomTagEndpoint{
    RequestType::DELETE, "_matrix/client/v3/user/{userId}/rooms/{roomId}/tags/{tag}"};
constexpr Endpoint<void> setPushRuleEndpoint{RequestType::PUT,
                                             "_matrix/client/v3/pushrules/global/{kind}/{ruleId}"};
constexpr Endpoint<void> deletePushRuleEndpoint{
    RequestType::DELETE, "_matrix/client/v3/pushrules/global/{kind}/{ruleId}"};
constexpr Endpoint<void> setPushRuleActionsEndpoint{
    RequestType::PUT, "_matrix/client/v3/pushrules/global/{kind}/{ruleId}/actions"};
constexpr Endpoint<void> setPushRuleEnabledEndpoint{
    RequestType::PUT, "_matrix/client/v3/pushrules/global/{kind}/{ruleId}/enabled"};

} // namespace

// Gives the body in the form it was supplied: text becomes UTF-8, and bytes pass through
// unchanged. A JSON value that is a string is sent as its bare characters, so the value "abc"
// yields abc without quotes, while other JSON values are encoded.
QByteArray RequestData::bytes() const {
    if (const auto *text = std::get_if<QString>(&value_)) {
        return text->toUtf8();
    }
    if (const auto *json = std::get_if<QJsonValue>(&value_)) {
        return json->isString() ? json->toString().toUtf8() : encodeJson(*json);
    }
    return std::get<QByteArray>(value_);
}

// Sends a request to a path that has no endpoint constant and returns the answer as an object.
// Failures come out as Exception for 5xx, MatrixException for 4xx and FormatException for an
// answer of the wrong shape.
QCoro::Task<QJsonObject> MatrixApi::request(RequestType type, QString action, RequestData data,
                                            std::optional<QueryParameters> query) {
    HttpRequest request;
    request.method = requestTypeName(type);
    // No slash is added between the two parts, so action must start with one: "/client/v3/sync"
    // gives "_matrix/client/v3/sync".
    request.url = resolve(QStringLiteral("_matrix") + action, query.value_or(QueryParameters()));
    // For GET and DELETE the data is ignored and no content type is set.
    if (type == RequestType::POST || type == RequestType::PUT) {
        request.headers.set("Content-Type", "application/json");
        request.body = data.bytes();
    }
    if (bearerToken) {
        request.headers.set("Authorization", "Bearer " + bearerToken->toUtf8());
    }

    // The local shared pointer keeps the client alive while the coroutine is suspended, even if
    // httpClient is replaced in the meantime.
    const std::shared_ptr<HttpClient> client = httpClient;
    Q_ASSERT(client);
    const HttpResponse response = co_await client->send(std::move(request));

    QString text = decodeResponseText(response);
    // This comes before any parsing because a failing server or proxy often answers with HTML or
    // plain text, which would otherwise surface as a format error and hide the real message.
    if (response.statusCode >= 500 && response.statusCode < 600) {
        throw Exception(text);
    }
    // A top-level array is wrapped so that callers always receive an object: [1,2] becomes
    // {"chunk":[1,2]}. The wrapping must happen before decoding, as the shape check below accepts
    // no arrays.
    if (text.startsWith(QLatin1Char('[')) && text.endsWith(QLatin1Char(']'))) {
        text = QStringLiteral("{\"chunk\":") + text + QLatin1Char('}');
    }
    const QJsonValue json = decodeJson(text);
    // Null passes this check so that a 4xx answer with a null body still ends as a
    // MatrixException. A 4xx answer with a bare number or string stops here as a FormatException.
    if (!json.isObject() && !json.isNull()) {
        throw FormatException(QStringLiteral("Expected a JSON object"));
    }
    if (response.statusCode >= 400 && response.statusCode < 500) {
        // The exception is built from the untouched response, not from the text that may have been
        // wrapped above.
        throw MatrixException::fromResponse(response);
    }
    // Past the 4xx check, null is no longer acceptable, since there is no object to return.
    if (json.isNull()) {
        throw FormatException(QStringLiteral("Expected a JSON object, got null"));
    }
    co_return json.toObject();
}

// Runs one round of the sync loop. Without since, the server answers with the full initial state;
// with it, only what changed after that token. The timeout tells the server how long it may hold
// the request open when there is nothing new.
QCoro::Task<SyncUpdate> MatrixApi::sync(std::optional<QString> filter, std::optional<QString> since,
                                        std::optional<PresenceType> setPresence,
                                        std::optional<std::chrono::milliseconds> timeout,
                                        std::optional<AbortTrigger> abort) {
    QueryParameters query;
    query.add(QStringLiteral("filter"), filter).add(QStringLiteral("since"), since);
    if (setPresence) {
        query.add(QStringLiteral("set_presence"), presenceTypeName(*setPresence));
    }
    if (timeout) {
        // The value goes out in milliseconds, so 30 seconds becomes 30000. A timeout of zero is
        // still sent, and differs from leaving it unset.
        query.add(QStringLiteral("timeout"), qint64(timeout->count()));
    }
    HttpRequest request =
        buildEndpointRequest(syncEndpoint.method, expandPath(syncEndpoint.path, {}),
                             syncEndpoint.authorization, query, std::nullopt);
    // The trigger lets the caller end a long poll early instead of waiting for the server to
    // answer.
    request.abortTrigger = std::move(abort);
    const std::shared_ptr<HttpClient> client = httpClient;
    Q_ASSERT(client);
    HttpResponse response = co_await client->send(std::move(request));
    // The initial sync of a large account is megabytes of JSON, and its parsed form many times
    // that: it is read on the pool, whose memory the rooms do not share. The small answers of
    // the long poll are read here, behind no work waiting on the pool.
    co_return co_await readEndpointAnswer(syncEndpoint, std::move(response));
}

QCoro::Task<QString> MatrixApi::defineFilter(QString userId, SyncFilter filter) {
    return call(defineFilterEndpoint, {userId}, {}, filter.toJson());
}

QCoro::Task<WhoamiResponse> MatrixApi::getTokenOwner() {
    return call(getTokenOwnerEndpoint);
}

// Tries the v3 path first and falls back to v1 when the server does not recognise it. Once that
// has happened, later calls on this object go straight to v1.
QCoro::Task<TokenRefreshResponse> MatrixApi::refresh(QString refreshToken) {
    const QJsonObject body{{QStringLiteral("refresh_token"), refreshToken}};
    if (!refreshAtV1_) {
        try {
            co_return co_await call(refreshEndpoint, QStringList(), QueryParameters(), body);
        } catch (const MatrixException &e) {
            // Other errors, such as a rejected refresh token, are passed on. Retrying those at v1
            // would hide the cause and change the path for no reason.
            if (e.error() != MatrixError::M_UNRECOGNIZED) {
                throw;
            }
        }
        // Only a server that does not know the path at all moves the refresh for good.
        refreshAtV1_ = true;
    }
    co_return co_await call(refreshV1Endpoint, QStringList(), QueryParameters(), body);
}

// Logs in with a JWT passed as token. The refreshToken flag is not a token: it asks the server to
// issue one along with the access token.
QCoro::Task<LoginResponse> MatrixApi::login(QString initialDeviceDisplayName, bool refreshToken,
                                            QString token, std::optional<QString> deviceId) {
    QJsonObject body;
    // Without a device id the server creates a new device; passing a known one logs in to that
    // device again.
    insertIfSet(body, QStringLiteral("device_id"), deviceId);
    body.insert(QStringLiteral("initial_device_display_name"), initialDeviceDisplayName);
    body.insert(QStringLiteral("refresh_token"), refreshToken);
    body.insert(QStringLiteral("token"), token);
    body.insert(QStringLiteral("type"), loginType::jwt);
    return call(loginEndpoint, {}, {}, std::move(body));
}

QCoro::Task<std::optional<QList<LoginFlow>>> MatrixApi::getLoginFlows() {
    return call(getLoginFlowsEndpoint);
}

QCoro::Task<OidcAuthMetadata> MatrixApi::getAuthMetadata() {
    return call(getAuthMetadataEndpoint);
}

QCoro::Task<void> MatrixApi::logout() {
    return call(logoutEndpoint);
}

QCoro::Task<void> MatrixApi::logoutAll() {
    return call(logoutAllEndpoint);
}

QCoro::Task<VersionsResponse> MatrixApi::getVersions() {
    return call(getVersionsEndpoint);
}

QCoro::Task<QStringList> MatrixApi::getJoinedRooms() {
    return call(getJoinedRoomsEndpoint);
}

QCoro::Task<std::optional<QList<ThirdPartyIdentifier>>> MatrixApi::getAccount3PIDs() {
    return call(getAccount3PIDsEndpoint);
}

QCoro::Task<std::optional<QList<Device>>> MatrixApi::getDevices() {
    return call(getDevicesEndpoint);
}

// The display name is the one property sent.
QCoro::Task<void> MatrixApi::updateDevice(QString deviceId, QString displayName) {
    return call(updateDeviceEndpoint, {deviceId}, {},
                QJsonObject{{QStringLiteral("display_name"), displayName}});
}

QCoro::Task<PresenceStatusResponse> MatrixApi::getPresence(QString userId) {
    return call(getPresenceEndpoint, {userId});
}

// Reports the user as online in every case; the caller chooses just the status message, which is
// left out when unset.
QCoro::Task<void> MatrixApi::setPresence(QString userId, std::optional<QString> statusMsg) {
    QJsonObject body{{QStringLiteral("presence"), presenceTypeName(PresenceType::online)}};
    insertIfSet(body, QStringLiteral("status_msg"), statusMsg);
    return call(setPresenceEndpoint, {userId}, {}, std::move(body));
}

QCoro::Task<QJsonObject> MatrixApi::getProfileField(QString userId) {
    return call(getProfileFieldEndpoint, {userId});
}

// The body is sent as given, so the caller must put the new value under the same name as key, such
// as {"displayname":"Ann"} for displayname.
QCoro::Task<QJsonObject> MatrixApi::setProfileField(QString userId, QString key, QJsonObject body) {
    return call(setProfileFieldEndpoint, {userId, key}, {}, std::move(body));
}

// The abort trigger is handed on to call, so the caller can give up on a slow request.
QCoro::Task<OpenIdCredentials> MatrixApi::requestOpenIdToken(QString userId, QJsonObject body,
                                                             std::optional<AbortTrigger> abort) {
    return call(requestOpenIdTokenEndpoint, {userId}, {}, std::move(body), std::move(abort));
}

// A PUT replaces the stored content of this type as a whole. To change one key, callers must send
// the other keys along too.
QCoro::Task<void> MatrixApi::setAccountData(QString userId, QString type, QJsonObject content) {
    return call(setAccountDataEndpoint, {userId, type}, {}, std::move(content));
}

QCoro::Task<QJsonObject> MatrixApi::getAccountData(QString userId, QString type) {
    return call(getAccountDataEndpoint, {userId, type});
}

// Holds data of this user for one room, apart from the account-wide data of the same type.
QCoro::Task<void> MatrixApi::setRoomAccountData(QString userId, QString roomId, QString type,
                                                QJsonObject content) {
    return call(setRoomAccountDataEndpoint, {userId, roomId, type}, {}, std::move(content));
}

QCoro::Task<void> MatrixApi::setRoomTag(QString userId, QString roomId, QString tag,
                                        QJsonObject content) {
    return call(setRoomTagEndpoint, {userId, roomId, tag}, {}, std::move(content));
}

QCoro::Task<void> MatrixApi::removeRoomTag(QString userId, QString roomId, QString tag) {
    return call(removeRoomTagEndpoint, {userId, roomId, tag});
}

// Creates the rule or overwrites the one with the same kind and id.
QCoro::Task<void> MatrixApi::setPushRule(PushRuleKind kind, QString ruleId, QJsonArray actions,
                                         std::optional<QList<PushCondition>> conditions) {
    QJsonObject body{{QStringLiteral("actions"), actions}};
    // Unset conditions leave the key out, while an empty list is sent as an empty array.
    if (conditions) {
        body.insert(QStringLiteral("conditions"), recordListToJson(*conditions));
    }
    return call(setPushRuleEndpoint, {pushRuleKindName(kind), ruleId}, {}, std::move(body));
}

QCoro::Task<void> MatrixApi::deletePushRule(PushRuleKind kind, QString ruleId) {
    return call(deletePushRuleEndpoint, {pushRuleKindName(kind), ruleId});
}

// Changes just the actions of an existing rule, so its conditions need not be sent again.
QCoro::Task<void> MatrixApi::setPushRuleActions(PushRuleKind kind, QString ruleId,
                                                QJsonArray actions) {
    QJsonObject body{{QStringLiteral("actions"), actions}};
    return call(setPushRuleActionsEndpoint, {pushRuleKindName(kind), ruleId}, {}, std::move(body));
}

// Switches a rule on or off without losing its actions and conditions, which deletePushRule would
// discard.
QCoro::Task<void> MatrixApi::setPushRuleEnabled(PushRuleKind kind, QString ruleId, bool enabled) {
    QJsonObject body{{QStringLiteral("enabled"), enabled}};
    return call(setPushRuleEnabledEndpoint, {pushRuleKindName(kind), ruleId}, {}, std::move(body));
}

} // namespace zv
