#pragma once

#include "api/create_room_request.h"
#include "api/device.h"
#include "api/direction.h"
#include "api/event_context_response.h"
#include "api/get_relating_events_response.h"
#include "api/get_room_events_response.h"
#include "api/key_backup_data.h"
#include "api/key_backup_version_info.h"
#include "api/keys_claim_response.h"
#include "api/keys_query_response.h"
#include "api/login_flow.h"
#include "api/login_response.h"
#include "api/matrix_api_base.h"
#include "api/matrix_event.h"
#include "api/matrix_signable_key.h"
#include "api/media_config.h"
#include "api/oidc_auth_metadata.h"
#include "api/open_id_credentials.h"
#include "api/presence_event.h"
#include "api/presence_status_response.h"
#include "api/profile_information.h"
#include "api/push_rule_kind.h"
#include "api/push_rule_set.h"
#include "api/scheduled_delayed_events_response.h"
#include "api/sync_filter.h"
#include "api/sync_update.h"
#include "api/third_party_identifier.h"
#include "api/timestamp_to_event_result.h"
#include "api/token_refresh_response.h"
#include "api/user_directory_search_response.h"
#include "api/versions_response.h"
#include "api/whoami_response.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <qcorotask.h>

#include <chrono>
#include <optional>
#include <variant>

namespace zv {

// The body of MatrixApi::request: a text as it is, any JSON value as its JSON text, or
// bytes as given (the media upload sends its file this way).
class RequestData {
public:
    RequestData()
        : value_(QString()) {}
    RequestData(QString text)
        : value_(std::move(text)) {}
    RequestData(const char *text)
        : value_(QString::fromUtf8(text)) {}
    RequestData(QJsonValue json)
        : value_(std::move(json)) {}
    RequestData(QJsonObject json)
        : value_(QJsonValue(std::move(json))) {}
    RequestData(QJsonArray json)
        : value_(QJsonValue(std::move(json))) {}
    RequestData(QByteArray bytes)
        : value_(std::move(bytes)) {}

    QByteArray bytes() const;

private:
    std::variant<QString, QJsonValue, QByteArray> value_;
};

// One operation per endpoint of the client-server API.
class MatrixApi : public MatrixApiBase {
public:
    using MatrixApiBase::MatrixApiBase;

    // A request outside the endpoint table: "_matrix" + action (which begins with "/").
    // 5xx fails with the answer's text, 4xx with a MatrixException, a JSON array answer
    // comes back as {"chunk": [...]}.
    QCoro::Task<QJsonObject> request(RequestType type, QString action, RequestData data = {},
                                     std::optional<QueryParameters> query = std::nullopt);

    // Sync, filters, session.
    QCoro::Task<SyncUpdate> sync(std::optional<QString> filter = std::nullopt,
                                 std::optional<QString> since = std::nullopt,
                                 std::optional<PresenceType> setPresence = std::nullopt,
                                 std::optional<std::chrono::milliseconds> timeout = std::nullopt,
                                 std::optional<AbortTrigger> abort = std::nullopt);
    // The id of the uploaded filter.
    QCoro::Task<QString> defineFilter(QString userId, SyncFilter filter);
    QCoro::Task<WhoamiResponse> getTokenOwner();
    // At v3, else, where the server does not know that path (M_UNRECOGNIZED), at v1; a
    // server that took v1 is asked there from then on.
    QCoro::Task<TokenRefreshResponse> refresh(QString refreshToken);
    // A token login of type "org.matrix.login.jwt".
    QCoro::Task<LoginResponse> login(QString initialDeviceDisplayName, bool refreshToken,
                                     QString token, std::optional<QString> deviceId = std::nullopt);
    // None when the answer has no "flows".
    QCoro::Task<std::optional<QList<LoginFlow>>> getLoginFlows();
    QCoro::Task<void> logout();
    QCoro::Task<void> logoutAll();
    // The OpenID Connect server of a homeserver that delegates its sign-in; 404
    // M_UNRECOGNIZED on one that does not.
    QCoro::Task<OidcAuthMetadata> getAuthMetadata();
    QCoro::Task<VersionsResponse> getVersions();

    // Account.
    QCoro::Task<QStringList> getJoinedRooms();
    QCoro::Task<std::optional<QList<ThirdPartyIdentifier>>> getAccount3PIDs();
    QCoro::Task<std::optional<QList<Device>>> getDevices();
    QCoro::Task<void> updateDevice(QString deviceId, QString displayName);
    // The presence sent is always online.
    QCoro::Task<void> setPresence(QString userId, std::optional<QString> statusMsg = std::nullopt);
    QCoro::Task<PresenceStatusResponse> getPresence(QString userId);

    // Profile, OpenID, account data and push rules.
    QCoro::Task<QJsonObject> getProfileField(QString userId);
    // The whole profile (matrix_api_profile.cpp); fails with a FormatException for a
    // malformed one.
    QCoro::Task<ProfileInformation>
    getUserProfile(QString userId, std::optional<AbortTrigger> abort = std::nullopt);
    QCoro::Task<QJsonObject> setProfileField(QString userId, QString key, QJsonObject body);
    // Users whose id or name holds the term; a FormatException for a malformed answer.
    QCoro::Task<UserDirectorySearchResponse> searchUserDirectory(QString searchTerm,
                                                                 int limit = 1000);
    QCoro::Task<OpenIdCredentials>
    requestOpenIdToken(QString userId, QJsonObject body = {},
                       std::optional<AbortTrigger> abort = std::nullopt);
    QCoro::Task<void> setAccountData(QString userId, QString type, QJsonObject content);
    QCoro::Task<QJsonObject> getAccountData(QString userId, QString type);
    QCoro::Task<void> setRoomAccountData(QString userId, QString roomId, QString type,
                                         QJsonObject content);
    // Room tags of the user's "m.tag" room account data; the content may hold an "order".
    QCoro::Task<void> setRoomTag(QString userId, QString roomId, QString tag, QJsonObject content);
    QCoro::Task<void> removeRoomTag(QString userId, QString roomId, QString tag);
    QCoro::Task<void> setPushRule(PushRuleKind kind, QString ruleId, QJsonArray actions,
                                  std::optional<QList<PushCondition>> conditions = std::nullopt);
    QCoro::Task<void> deletePushRule(PushRuleKind kind, QString ruleId);
    QCoro::Task<void> setPushRuleActions(PushRuleKind kind, QString ruleId, QJsonArray actions);
    QCoro::Task<void> setPushRuleEnabled(PushRuleKind kind, QString ruleId, bool enabled);

    // End-to-end keys, key backup and to-device messages.
    // The server's count of one-time keys per key algorithm.
    QCoro::Task<QMap<QString, qint64>> uploadKeys(std::optional<DeviceKeysRecord> deviceKeys,
                                                  QJsonObject fallbackKeys,
                                                  QJsonObject oneTimeKeys);
    // user id -> device id -> key algorithm.
    QCoro::Task<KeysClaimResponse> claimKeys(QMap<QString, QMap<QString, QString>> oneTimeKeys);
    // user id -> device ids (empty: all of the user's devices).
    QCoro::Task<KeysQueryResponse>
    queryKeys(QMap<QString, QStringList> deviceKeys,
              std::optional<std::chrono::milliseconds> timeout = std::nullopt);
    // user id -> key id -> signed key object; the answer's failures in the same shape.
    QCoro::Task<std::optional<QMap<QString, QMap<QString, QJsonObject>>>>
    uploadCrossSigningSignatures(QMap<QString, QMap<QString, QJsonObject>> signatures);
    QCoro::Task<KeyBackupSessionData> getRoomKeyBySessionId(QString roomId, QString sessionId,
                                                            QString version);
    QCoro::Task<KeyBackupVersionInfo> getRoomKeysVersionCurrent();
    // Publishes the own cross-signing keys; each key object and auth only when given.
    QCoro::Task<void> uploadCrossSigningKeys(std::optional<QJsonObject> auth,
                                             std::optional<QJsonObject> masterKey,
                                             std::optional<QJsonObject> selfSigningKey,
                                             std::optional<QJsonObject> userSigningKey);
    // A new backup version of m.megolm_backup.v1.curve25519-aes-sha2; gives its version.
    QCoro::Task<QString> postRoomKeysVersion(QJsonObject authData);
    QCoro::Task<KeyBackupUpdateResponse> putRoomKeys(QString version, KeyBackupData keys);
    // Every backed-up key of the version.
    QCoro::Task<KeyBackupData> getRoomKeys(QString version);
    // user id -> device id -> content.
    QCoro::Task<void> sendToDevice(QString eventType, QString txnId,
                                   QMap<QString, QMap<QString, QJsonObject>> messages);

    // Rooms and events.
    // The whole state event with asEvent, else its content.
    QCoro::Task<QJsonObject> getRoomStateWithKey(QString roomId, QString eventType,
                                                 QString stateKey, bool asEvent = false);
    // The id of the new state event.
    QCoro::Task<QString> setRoomStateWithKey(QString roomId, QString eventType, QString stateKey,
                                             QJsonObject content);
    // Delayed state events (MSC4140): the state event is written by the server after the
    // delay unless it is restarted or cancelled first. Gives the answer's "event_id" when the
    // server wrote it at once, else its "delay_id".
    QCoro::Task<QString> setRoomStateWithDelay(QString roomId, QString eventType, QString stateKey,
                                               qint64 delayMs, QJsonObject content);
    // action: "cancel", "restart" or "send".
    QCoro::Task<void> updateDelayedEvent(QString delayId, QString action);
    // This device's scheduled delayed events; a server of the earlier draft is asked at its
    // "scheduled" path when the first answer is not a success.
    QCoro::Task<ScheduledDelayedEventsResponse>
    getDelayedEvents(std::optional<QString> from = std::nullopt);
    QCoro::Task<ScheduledDelayedEventsResponse>
    getScheduledDelayedEvents(std::optional<QString> from = std::nullopt);
    QCoro::Task<std::optional<QList<MatrixEvent>>> getMembersByRoom(QString roomId);
    // `filter` is the JSON text of a filter.
    QCoro::Task<GetRoomEventsResponse>
    getRoomEvents(QString roomId, Direction dir, qint64 limit, QString filter,
                  std::optional<QString> from = std::nullopt,
                  std::optional<AbortTrigger> abort = std::nullopt);
    QCoro::Task<EventContextResponse> getEventContext(QString roomId, QString eventId);
    QCoro::Task<GetRelatingEventsResponse>
    getRelatingEvents(QString roomId, QString eventId, QString relType,
                      std::optional<QString> from = std::nullopt,
                      std::optional<qint64> limit = std::nullopt);
    QCoro::Task<MatrixEvent> getOneRoomEvent(QString roomId, QString eventId);
    // The first event at or after the time (milliseconds since the epoch).
    QCoro::Task<TimestampToEventResult> timestampToEvent(QString roomId, qint64 ts);
    // Timeout in milliseconds (matrix_api_typing.cpp).
    QCoro::Task<void> setTyping(QString userId, QString roomId, bool typing,
                                std::optional<qint64> timeout = std::nullopt);
    // Reports a room event to the server's admins; the body holds only the reason.
    QCoro::Task<void> reportEvent(QString roomId, QString eventId, QString reason);
    QCoro::Task<void> setReadMarker(QString roomId, QString mFullyRead, QString mReadPrivate,
                                    std::optional<QString> mRead = std::nullopt,
                                    std::optional<AbortTrigger> abort = std::nullopt);

    // Content whose JSON is longer than this many bytes is refused before sending.
    static constexpr qsizetype maxEventContentSize = 60000;
    // The event id. Throws EventTooLargeException for content over maxEventContentSize.
    QCoro::Task<QString> sendMessage(QString roomId, QString eventType, QString txnId,
                                     QJsonObject content);
    QCoro::Task<std::optional<QString>> redactEvent(QString roomId, QString eventId, QString txnId,
                                                    std::optional<QString> reason = std::nullopt);
    // The same redaction, which the server also applies to the events relating to the event
    // with one of the relation types ("org.matrix.msc3912").
    QCoro::Task<std::optional<QString>> redactEventWithRelations(QString roomId, QString eventId,
                                                                 QString txnId,
                                                                 std::optional<QString> reason,
                                                                 QStringList relTypes);

    // Membership. The room id is the result where there is one.
    QCoro::Task<QString> createRoom(CreateRoomRequest request);
    QCoro::Task<QString> joinRoom(QString roomId);
    QCoro::Task<QString> joinRoomByIdOrAlias(QString roomIdOrAlias, QStringList serverNames = {});
    QCoro::Task<void> leaveRoom(QString roomId);
    QCoro::Task<void> forgetRoom(QString roomId);
    QCoro::Task<void> inviteUser(QString roomId, QString userId);
    QCoro::Task<void> kick(QString roomId, QString userId);
    QCoro::Task<void> ban(QString roomId, QString userId);
    QCoro::Task<void> unban(QString roomId, QString userId);
    // The id of the replacement room.
    QCoro::Task<QString> upgradeRoom(QString roomId, QString newVersion);

    // The media repository's limits (matrix_api_media.cpp): through the authenticated media
    // endpoint, or the media endpoint of servers without it.
    QCoro::Task<MediaConfig> getAuthenticatedMediaConfig();
    QCoro::Task<MediaConfig> getLegacyMediaConfig();

private:
    // Learnt from the server's answer; the client asks v3 first again after a restart.
    bool refreshAtV1_ = false;
};

} // namespace zv
