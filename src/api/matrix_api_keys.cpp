#include "api/endpoint_answer.h"
#include "api/json_fields.h"
#include "api/matrix_api.h"

namespace zv {

namespace {

template <typename V>
QJsonObject nestedMapToJson(const QMap<QString, QMap<QString, V>> &map) {
    QJsonObject json;
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        json.insert(it.key(), mapToJson(it.value()));
    }
    return json;
}

constexpr Endpoint<QMap<QString, qint64>> uploadKeysEndpoint{
    RequestType::POST, "_matrix/client/v3/keys/upload", Authorization::required,
    [](const QJsonObject &answer) {
        return requireMap<qint64>(answer, QStringLiteral("one_time_key_counts"));
    }};
constexpr Endpoint<KeysClaimResponse> claimKeysEndpoint{
    RequestType::POST, "_matrix/client/v3/keys/claim", Authorization::required,
    &KeysClaimResponse::fromJson};
constexpr Endpoint<KeysQueryResponse> queryKeysEndpoint{
    RequestType::POST, "_matrix/client/v3/keys/query", Authorization::required,
    &KeysQueryResponse::fromJson};
constexpr Endpoint<std::optional<QMap<QString, QMap<QString, QJsonObject>>>>
    uploadCrossSigningSignaturesEndpoint{
        RequestType::POST, "_matrix/client/v3/keys/signatures/upload", Authorization::required,
        [](const QJsonObject &answer) -> std::optional<QMap<QString, QMap<QString, QJsonObject>>> {
            const auto users = optionalMap<QJsonObject>(answer, QStringLiteral("failures"));
            if (!users) {
                return std::nullopt;
            }
            QMap<QString, QMap<QString, QJsonObject>> failures;
            for (auto it = users->constBegin(); it != users->constEnd(); ++it) {
                failures.insert(it.key(), mapOf<QJsonObject>(
                                              it.value(), QStringLiteral("failures.") + it.key()));
            }
            return failures;
        }};
constexpr Endpoint<KeyBackupSessionData> getRoomKeyBySessionIdEndpoint{
    RequestType::GET, "_matrix/client/v3/room_keys/keys/{roomId}/{sessionId}",
    Authorization::required, &KeyBackupSessionData::fromJson};
constexpr Endpoint<KeyBackupVersionInfo> getRoomKeysVersionCurrentEndpoint{
    RequestType::GET, "_matrix/client/v3/room_keys/version", Authorization::required,
    &KeyBackupVersionInfo::fromJson};
constexpr Endpoint<KeyBackupUpdateResponse> putRoomKeysEndpoint{
    RequestType::PUT, "_matrix/client/v3/room_keys/keys", Authorization::required,
    &KeyBackupUpdateResponse::fromJson};
constexpr Endpoint<KeyBackupData> getRoomKeysEndpoint{
    RequestType::GET, "_matrix/client/v3/room_keys/keys", Authorization::required,
    &KeyBackupData::fromJson};
constexpr Endpoint<void> uploadCrossSigningKeysEndpoint{
    RequestType::POST, "_matrix/client/v3/keys/device_signing/upload", Authorization::required};
constexpr Endpoint<QString> postRoomKeysVersionEndpoint{
    RequestType::POST, "_matrix/client/v3/room_keys/version", Authorization::required,
    [](const QJsonObject &answer) {
        return requireField<QString>(answer, QStringLiteral("version"));
    }};
constexpr Endpoint<void> sendToDeviceEndpoint{RequestType::PUT,
                                              "_matrix/client/v3/sendToDevice/{eventType}/{txnId}"};

} // namespace

QCoro::Task<QMap<QString, qint64>> MatrixApi::uploadKeys(std::optional<DeviceKeysRecord> deviceKeys,
                                                         QJsonObject fallbackKeys,
                                                         QJsonObject oneTimeKeys) {
    QJsonObject body;
    if (deviceKeys) {
        body.insert(QStringLiteral("device_keys"), deviceKeys->toJson());
    }
    body.insert(QStringLiteral("fallback_keys"), fallbackKeys);
    body.insert(QStringLiteral("one_time_keys"), oneTimeKeys);
    return call(uploadKeysEndpoint, {}, {}, std::move(body));
}

QCoro::Task<KeysClaimResponse>
MatrixApi::claimKeys(QMap<QString, QMap<QString, QString>> oneTimeKeys) {
    // The server holds a claim open at most this long for keys of other servers.
    constexpr int claimTimeoutMs = 10000;
    QJsonObject body{{QStringLiteral("one_time_keys"), nestedMapToJson(oneTimeKeys)},
                     {QStringLiteral("timeout"), claimTimeoutMs}};
    return call(claimKeysEndpoint, {}, {}, std::move(body));
}

QCoro::Task<KeysQueryResponse>
MatrixApi::queryKeys(QMap<QString, QStringList> deviceKeys,
                     std::optional<std::chrono::milliseconds> timeout) {
    QJsonObject devices;
    for (auto it = deviceKeys.constBegin(); it != deviceKeys.constEnd(); ++it) {
        devices.insert(it.key(), QJsonArray::fromStringList(it.value()));
    }
    QJsonObject body{{QStringLiteral("device_keys"), devices}};
    if (timeout) {
        body.insert(QStringLiteral("timeout"), qint64(timeout->count()));
    }
    return call(queryKeysEndpoint, {}, {}, std::move(body));
}

QCoro::Task<std::optional<QMap<QString, QMap<QString, QJsonObject>>>>
MatrixApi::uploadCrossSigningSignatures(QMap<QString, QMap<QString, QJsonObject>> signatures) {
    return call(uploadCrossSigningSignaturesEndpoint, {}, {}, nestedMapToJson(signatures));
}

QCoro::Task<KeyBackupSessionData>
MatrixApi::getRoomKeyBySessionId(QString roomId, QString sessionId, QString version) {
    return call(getRoomKeyBySessionIdEndpoint, {roomId, sessionId},
                QueryParameters{{QStringLiteral("version"), version}});
}

QCoro::Task<KeyBackupVersionInfo> MatrixApi::getRoomKeysVersionCurrent() {
    return call(getRoomKeysVersionCurrentEndpoint);
}

QCoro::Task<void> MatrixApi::uploadCrossSigningKeys(std::optional<QJsonObject> auth,
                                                    std::optional<QJsonObject> masterKey,
                                                    std::optional<QJsonObject> selfSigningKey,
                                                    std::optional<QJsonObject> userSigningKey) {
    QJsonObject body;
    const auto put = [&body](const char *name, const std::optional<QJsonObject> &value) {
        if (value) {
            body.insert(QLatin1String(name), *value);
        }
    };
    put("auth", auth);
    put("master_key", masterKey);
    put("self_signing_key", selfSigningKey);
    put("user_signing_key", userSigningKey);
    return call(uploadCrossSigningKeysEndpoint, {}, {}, std::move(body));
}

QCoro::Task<QString> MatrixApi::postRoomKeysVersion(QJsonObject authData) {
    QJsonObject body{
        {QStringLiteral("algorithm"), QStringLiteral("m.megolm_backup.v1.curve25519-aes-sha2")},
        {QStringLiteral("auth_data"), authData}};
    return call(postRoomKeysVersionEndpoint, {}, {}, std::move(body));
}

QCoro::Task<KeyBackupUpdateResponse> MatrixApi::putRoomKeys(QString version, KeyBackupData keys) {
    return call(putRoomKeysEndpoint, {}, QueryParameters{{QStringLiteral("version"), version}},
                keys.toJson());
}

QCoro::Task<KeyBackupData> MatrixApi::getRoomKeys(QString version) {
    const QueryParameters query{{QStringLiteral("version"), version}};
    HttpRequest request =
        buildEndpointRequest(getRoomKeysEndpoint.method, expandPath(getRoomKeysEndpoint.path, {}),
                             getRoomKeysEndpoint.authorization, query, {});
    const std::shared_ptr<HttpClient> client = httpClient;
    Q_ASSERT(client);
    HttpResponse response = co_await client->send(std::move(request));
    // A backup of many thousand sessions is megabytes: read on the pool, as a large sync is.
    co_return co_await readEndpointAnswer(getRoomKeysEndpoint, std::move(response));
}

QCoro::Task<void> MatrixApi::sendToDevice(QString eventType, QString txnId,
                                          QMap<QString, QMap<QString, QJsonObject>> messages) {
    return call(sendToDeviceEndpoint, {eventType, txnId}, {},
                QJsonObject{{QStringLiteral("messages"), nestedMapToJson(messages)}});
}

} // namespace zv
