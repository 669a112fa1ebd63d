#pragma once

#include "fake_http_server.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace zv::testing {

struct FakeUser {
    QString userId;
    QString password;
    QString displayName;
    QString avatarUrl;
};

// One signed-in device of a user.
struct FakeSession {
    QString userId;
    QString deviceId;
    QString deviceDisplayName;
    QString accessToken;
    QString refreshToken;
    // Milliseconds since the epoch after which the access token is refused; none: never.
    std::optional<qint64> expiresAtMs;
};

// A Matrix homeserver for tests and the development server, on FakeHttpServer, speaking
// the real Client-Server wire format from scripted state: users, sessions, rooms with
// their events, account data, and sync as a long poll.
//
// Any endpoint can be overridden with server().route/enqueue; routeAuthed adds one that
// needs a valid access token.
class FakeHomeserver : public QObject {
    Q_OBJECT

public:
    using AuthedHandler =
        std::function<ScriptedResponse(const RecordedRequest &, const FakeSession &)>;
    using AuthedDeferredHandler =
        std::function<void(const RecordedRequest &, const FakeSession &, Responder)>;

    explicit FakeHomeserver(quint16 port = 0, QObject *parent = nullptr);
    ~FakeHomeserver() override;

    FakeHttpServer &server() { return server_; }
    const FakeHttpServer &server() const { return server_; }
    QUrl baseUrl() const { return server_.baseUrl(); }
    // The server part of user and room ids, "localhost" unless set.
    QString serverName() const { return serverName_; }
    void setServerName(QString name) { serverName_ = std::move(name); }

    // Answers 401 M_UNKNOWN_TOKEN when the request has no valid access token.
    void routeAuthed(QByteArray method, QString pathPattern, AuthedHandler handler);
    void routeAuthedDeferred(QByteArray method, QString pathPattern, AuthedDeferredHandler handler);

    // Users and sessions.
    void addUser(FakeUser user);
    void addUser(const QString &userId, const QString &password, const QString &displayName = {});
    // The photo of the user's profile, as a PUT of "avatar_url" would set it.
    void setAvatarUrl(const QString &userId, const QString &address);
    std::optional<FakeUser> user(const QString &userId) const;
    // Signs the user in as the login endpoint would; gives the session.
    FakeSession createSession(const QString &userId, QString deviceId = {});
    // The device's display name, as a rename of it would leave it.
    void nameDevice(const QString &userId, const QString &deviceId, const QString &name);
    // When a device was last seen ("last_seen_ts" of "GET /devices"), none unless set.
    void setDeviceLastSeen(const QString &deviceId, qint64 ms) {
        deviceLastSeen_.insert(deviceId, ms);
    }
    void revokeAccessToken(const QString &accessToken);
    // The access token expires now: refused as expired (401 M_UNKNOWN_TOKEN, soft_logout),
    // also to a long poll of it held right now.
    void expireAccessToken(const QString &accessToken);
    std::optional<FakeSession> session(const QString &accessToken) const;
    QList<FakeSession> sessions() const;
    // When set, logins asking for a refresh token get one and "expires_in_ms", and access
    // tokens expire (401 M_UNKNOWN_TOKEN with soft_logout) after that many ms.
    void setAccessTokenLifetime(std::optional<qint64> lifetimeMs) { tokenLifetimeMs_ = lifetimeMs; }
    // What servers differ in. The Matrix versions "/versions" lists: v1.1 to v1.11 unless set.
    // Without v1.11 or a later one the authenticated media paths are unknown to the server (400
    // M_UNRECOGNIZED) and files come only from the older "/_matrix/media/v3" paths.
    void setServedVersions(QStringList versions) { servedVersions_ = std::move(versions); }
    // The "unstable_features" of "/versions", none unless set. With "org.matrix.msc3912" true a
    // redaction's "with_rel_types" also redacts the events relating to it with those types.
    void setUnstableFeatures(QJsonObject features) { unstableFeatures_ = std::move(features); }
    // Off, as servers before refresh moved to v3: "/_matrix/client/v3/refresh" answers 400
    // M_UNRECOGNIZED and only "/_matrix/client/v1/refresh" renews the session.
    void setRefreshAtV3(bool served) { refreshAtV3_ = served; }
    // What "/.well-known/matrix/client" gives under "org.matrix.msc4143.rtc_foci"; nothing
    // unless set.
    void setRtcFoci(QJsonValue foci) { rtcFoci_ = std::move(foci); }

    // OpenID Connect (fake_homeserver_account.cpp). With a client id set, the server names
    // its authorisation server in "/_matrix/client/v1/auth_metadata" (404 M_UNRECOGNIZED
    // without), whose token endpoint renews sessions by their refresh token for that client
    // ("invalid_grant" for an unknown one) and whose revocation endpoint ends a session.
    void setOidcClientId(QString clientId) { oidcClientId_ = std::move(clientId); }
    QJsonObject authMetadata() const;
    // A session whose refresh token the OpenID Connect server renews.
    FakeSession createOidcSession(const QString &userId, QString deviceId = {});
    // Signs every session of that device out.
    void signOutDevice(const QString &userId, const QString &deviceId);

    // User-interactive authentication of "POST /delete_devices": the flows that complete it
    // ({"m.login.password"} unless set), the "params" of its challenges and the session id of
    // the next challenge ("uia<n>" unless set). A stage done on a web page is marked done
    // with completeUiaStage; a retry that names the session then passes.
    void setUiaFlows(QList<QStringList> flows, QJsonObject params = {}) {
        uiaFlows_ = std::move(flows);
        uiaParams_ = std::move(params);
    }
    void setNextUiaSession(QString session) { nextUiaSession_ = std::move(session); }
    // "keys/device_signing/upload" asks for the same authentication, except for a user's
    // first upload while this is set, as some servers allow.
    // {"master", "self_signing", "user_signing"} as the user last published them.
    QJsonObject crossSigningKeys(const QString &userId) const {
        return crossSigningKeys_.value(userId);
    }
    void setFirstCrossSigningUploadWithoutUia(bool allowed) {
        firstCrossSigningUploadWithoutUia_ = allowed;
    }
    void completeUiaStage(const QString &session, const QString &stage);

    // Login tokens of type "org.matrix.login.jwt" are checked with this secret; their
    // "sub" is a user id or a localpart. An unknown user is created on first login.
    void setJwtSecret(QByteArray secret) { jwtSecret_ = std::move(secret); }
    QString issueJwt(const QString &userId, qint64 lifetimeSecs = 3600) const;

    // OpenID tokens handed out by "/user/{userId}/openid/request_token": the user a token
    // names, as a company server would learn it from the homeserver; none when unknown.
    std::optional<QString> openIdUserId(const QString &token) const;
    int openIdTokenCount() const { return int(openIdTokens_.size()); }

    // Rooms. Every change is delivered to the members' next syncs and wakes held ones.
    // An empty room id makes a new one. The creator and members join at once.
    QString createRoom(const QString &creator, const QStringList &members = {},
                       const QString &name = {}, QString roomId = {});
    // When set, new rooms get the power levels a standard "private_chat" preset writes: the
    // creator at 100, everyone else at 0, events_default 0, state_default 50 and an "events"
    // map of state types only, so nothing names "m.room.message". Unset: the same levels
    // without that map.
    void setPrivateChatPowerLevels(bool on) { privateChatPowerLevels_ = on; }
    // When set, joined rooms carry their "unread_notifications": the others' messages after
    // the user's own last event and read marker (POST read_markers, which then syncs the new
    // count), those naming the user in "m.mentions" as highlights. Unset: always 0.
    void setCountsUnread(bool on) { countsUnread_ = on; }
    // A one-to-one chat marked direct in both users' "m.direct" account data.
    QString createDirectChat(const QString &userId, const QString &otherUserId);
    // The invitee's next sync holds the room in rooms.invite, with the stripped state and the
    // invitee's m.room.member from the sender ("is_direct" true when direct). An invited
    // user may join (POST /rooms/{roomId}/join) or decline (POST /rooms/{roomId}/leave).
    void invite(const QString &roomId, const QString &sender, const QString &userId,
                bool direct = false);
    // While set, joins are refused with this error code (403), as a server that will not let
    // the user in; empty lets invited users join.
    void setJoinRefusal(QString errcode) { joinRefusal_ = std::move(errcode); }
    // While held, a join is decided (and stored) when it arrives, but its answer waits for
    // releaseJoinAnswers(), which answers the held ones in arrival order.
    void setJoinAnswersHeld(bool held) { joinAnswersHeld_ = held; }
    int heldJoinAnswerCount() const { return int(heldJoinAnswers_.size()); }
    void releaseJoinAnswers();
    // When set, GET .../rooms/{roomId}/messages pages back through the room's events from
    // a sync's "prev_batch"; unset it answers an empty chunk.
    void setServesHistory(bool on) { servesHistory_ = on; }
    QString appendEvent(const QString &roomId, const QString &sender, const QString &type,
                        const QJsonObject &content, std::optional<QString> stateKey = {},
                        std::optional<qint64> originServerTs = {});
    QString sendTextMessage(const QString &roomId, const QString &sender, const QString &text,
                            std::optional<qint64> originServerTs = {});
    bool hasRoom(const QString &roomId) const { return rooms_.contains(roomId); }
    // The room's events in order, as a sync delivers them (event_id, sender, ts, ...).
    QList<QJsonObject> roomEvents(const QString &roomId) const;
    std::optional<QJsonObject> stateEvent(const QString &roomId, const QString &type,
                                          const QString &stateKey = {}) const;
    // "join", "invite", "leave" or empty.
    QString membership(const QString &roomId, const QString &userId) const;
    // The ids of the rooms the user is joined to, as "GET /joined_rooms" lists them.
    QStringList joinedRooms(const QString &userId) const;
    // Off unless set: "GET /joined_rooms" answers 404 M_UNRECOGNIZED, as a server without
    // the endpoint, since many tests give their clients stored rooms this server never had,
    // which the app's daily comparison would clear. On, it lists joinedRooms of the user.
    void setJoinedRoomsServed(bool served) { joinedRoomsServed_ = served; }
    // Drops the room with its events, as an administrator's purge does: it is gone from
    // "GET /joined_rooms", and syncs, also those of its members, say nothing more of it.
    void purgeRoom(const QString &roomId);

    void setAccountData(const QString &userId, const QString &type, const QJsonObject &content);
    // The user's tags of the room (tag -> content), as PUT and DELETE .../rooms/{roomId}/tags/
    // {tag} leave them; syncs deliver them as the room's "m.tag" account data.
    QJsonObject roomTags(const QString &userId, const QString &roomId) const;
    // Puts the tag on the room for the user, as a PUT of it would (none as content removes it).
    void setRoomTag(const QString &userId, const QString &roomId, const QString &tag,
                    std::optional<QJsonObject> content);
    QJsonObject accountData(const QString &userId, const QString &type) const;

    // Queues a sync answer; merged with what room and account-data changes the user has
    // not yet seen. A missing "next_batch" gets the user's next "s<n>". An empty user id
    // queues it for every user.
    void pushSync(const QJsonObject &response, const QString &userId = {});
    // Long polls held open right now.
    int heldSyncCount(const QString &userId = {}) const;
    // While held, the server takes every sync request and answers none, as a server that
    // stalls: not with news, not when the long poll runs out. Ending the hold answers the
    // ones still connected at once, with what is new or else an unchanged answer.
    void setSyncAnswersHeld(bool held);
    // How the server is away, as seen through the proxy in front of a stopped homeserver:
    // every request, sync and send alike, is refused and nothing is stored; long polls, send
    // answers and delayed-event updates held right now get the same. Back (`none`) serves as
    // before.
    enum class Away { none, connectionRefused, badGateway, serviceUnavailable };
    void setAway(Away away);
    // A sync answer as it was handed out, with the since-token of its request (empty for an
    // initial sync). Answers that only repeat the since-token after a quiet long poll are
    // not among them.
    struct HandedOutSync {
        QString since;
        QJsonObject answer;
    };
    // Every such answer for the user, oldest first.
    QList<HandedOutSync> handedOutSyncs(const QString &userId) const;
    // Events older than the newest this many of a joined room start an initial sync's
    // timeline out as state, with "limited" true.
    void setInitialTimelineLimit(int limit) { initialTimelineLimit_ = limit; }

    // While held, PUT /send stores the event at once (syncs see it) but its answer waits
    // for releaseSendAnswers(), which answers the held ones in arrival order.
    void setSendAnswersHeld(bool held) { sendAnswersHeld_ = held; }
    int heldSendAnswerCount() const { return int(heldSendAnswers_.size()); }
    void releaseSendAnswers();

    // A file of the media repository, served at the paths the listed versions imply; gives
    // its "mxc://" URI.
    QString addMedia(QByteArray bytes, QString contentType = QStringLiteral("image/png"));
    // The Open Graph data the preview endpoints give for a page, at the paths the listed
    // versions imply; a page without any is not found.
    void setUrlPreview(const QString &url, QJsonObject openGraph) {
        urlPreviews_.insert(url, std::move(openGraph));
    }
    // The "m.upload.size" of the media configuration endpoints; none leaves it out.
    void setMediaUploadSize(std::optional<qint64> bytes) { mediaUploadSize_ = bytes; }
    // Off, as a server that lists v1.11 but was built without authenticated media: its
    // "/_matrix/client/v1/media" paths answer 404 M_UNRECOGNIZED (fake_homeserver_media.cpp).
    void setAuthenticatedMediaPathsServed(bool served) { authenticatedMediaPathsServed_ = served; }
    // While held, file and thumbnail requests are recorded but wait for releaseMediaAnswers()
    // (or for the hold to end), which answers them in arrival order.
    void setMediaAnswersHeld(bool held);
    void releaseMediaAnswers();
    int heldMediaAnswerCount() const { return int(heldMediaAnswers_.size()); }
    // The thumbnail endpoints answer 404 M_NOT_FOUND for this file; its download still works.
    void setThumbnailMissing(const QString &mxcUri);

    // Uploads (fake_homeserver_upload.cpp): "POST /_matrix/media/v3/upload", and the
    // asynchronous form, "POST /_matrix/media/v1/create" then "PUT
    // /_matrix/media/v3/upload/{server}/{mediaId}". A file over "m.upload.size" is refused with
    // 413 M_TOO_LARGE. Every stored upload is served like addMedia's files.
    struct Upload {
        QString contentUri;
        QByteArray bytes;
        QString contentType;
        // The "filename" query; none without one.
        std::optional<QString> filename;
    };
    QList<Upload> uploads() const { return uploads_; }
    // Upload requests that arrived, dropped ones too.
    int uploadAttemptCount() const { return uploadAttempts_; }
    // The next that many upload requests lose their connection without an answer.
    void dropNextUploads(int count) { uploadDropsLeft_ = count; }
    // After `after` more uploads are taken, the next `count` are refused with 403 M_FORBIDDEN.
    void refuseUploads(int count, int after = 0) {
        uploadRefusalsLeft_ = count;
        uploadsBeforeRefusal_ = after;
    }

    // End-to-end keys (fake_homeserver_keys.cpp): what devices uploaded to the keys
    // endpoints, and to-device messages, delivered once in the recipient device's next sync.
    std::optional<QJsonObject> deviceKeys(const QString &userId, const QString &deviceId) const;
    // Stores a device's keys as an upload would; the object is served to keys queries as is.
    // An empty object removes them.
    void setDeviceKeys(const QString &userId, const QString &deviceId, const QJsonObject &keys);
    // Key id -> signed key object of the one-time keys not yet claimed.
    QMap<QString, QJsonObject> oneTimeKeys(const QString &userId, const QString &deviceId) const;
    QMap<QString, QJsonObject> fallbackKeys(const QString &userId, const QString &deviceId) const;
    void setOneTimeKeys(const QString &userId, const QString &deviceId,
                        const QMap<QString, QJsonObject> &keys);
    // The keys-query answer of the server's state (device and cross-signing keys).
    void setCrossSigningKeys(const QString &userId, const QJsonObject &master,
                             const QJsonObject &selfSigning, const QJsonObject &userSigning);
    void sendToDevice(const QString &sender, const QString &userId, const QString &deviceId,
                      const QString &type, const QJsonObject &content);
    // The online key backup (fake_homeserver_backup.cpp): one current version per user,
    // "room_keys/version" and "room_keys/keys" as the Matrix specification has them.
    struct KeyBackup {
        QString algorithm;
        QJsonObject authData;
        QString version;
        qint64 etag = 0;
        // Room id -> {"sessions": session id -> backed-up key}.
        QJsonObject rooms;
    };
    // A new current version, its keys empty; gives the version.
    QString createKeyBackup(const QString &userId, const QString &algorithm,
                            const QJsonObject &authData);
    std::optional<KeyBackup> keyBackup(const QString &userId) const;
    void putBackedUpKey(const QString &userId, const QString &roomId, const QString &sessionId,
                        const QJsonObject &data);

    // The account's bound identifiers and presence (fake_homeserver_presence.cpp):
    // "GET /account/3pid" lists the user's "threepids" as set here (none unless set), or
    // answers with `threePidAnswer` as it is when that is set; "GET /presence/{userId}/status"
    // gives what "PUT" last stored ("offline" without a status message unless set).
    void setThreePids(const QString &userId, QJsonArray threePids) {
        threePids_.insert(userId, std::move(threePids));
    }
    void setThreePidAnswer(std::optional<QJsonObject> answer) {
        threePidAnswer_ = std::move(answer);
    }
    void setPresence(const QString &userId, QString presence, QString statusMessage = {});
    // What "GET /presence/{userId}/status" gives, none unless set.
    std::optional<QJsonObject> presenceOf(const QString &userId) const {
        const auto it = presences_.constFind(userId);
        return it == presences_.constEnd() ? std::nullopt : std::optional<QJsonObject>(*it);
    }

    // Dehydrated devices (MSC3814, fake_homeserver_dehydrated.cpp): one per user. A PUT
    // stores its keys as a device's upload would and drops the one it replaces; to-device
    // messages to it wait for its events call, which pages them by `limit`.
    struct DehydratedDevice {
        QString deviceId;
        QJsonObject deviceData;
    };
    std::optional<DehydratedDevice> dehydratedDevice(const QString &userId) const;
    void setDehydratedDevice(const QString &userId, DehydratedDevice device);
    // Off: every dehydrated-device endpoint answers 400 M_UNRECOGNIZED.
    void setDehydratedDevicesSupported(bool supported) { dehydratedSupported_ = supported; }
    // Delayed state events (fake_homeserver_delayed.cpp): a state PUT with
    // "org.matrix.msc4140.delay" is held and answered with a "delay_id"; POST
    // ".../delayed_events/{id}" cancels, restarts or sends it (404 M_NOT_FOUND when unknown);
    // GET ".../delayed_events" lists the user's, in pages of the given size ("next_batch" the
    // offset of the next page, "" on the last page of a paged listing). Switched off, the
    // server knows none of it: the delayed PUT answers 400 M_UNRECOGNIZED and the delayed-event
    // paths 404 M_UNRECOGNIZED.
    struct DelayedEvent {
        QString delayId;
        QString roomId;
        QString sender;
        QString accessToken;
        QString type;
        QString stateKey;
        qint64 delay = 0;
        qint64 runningSince = 0;
        QJsonObject content;
    };
    void setDelayedEventsServed(bool served) { delayedEventsServed_ = served; }
    void setDelayedEventsPageSize(int size) { delayedEventsPageSize_ = size; }
    // While held, POST ".../delayed_events/{id}" is recorded and left waiting, as by a server
    // slow to get to it. Ending the hold serves later ones as usual; the waiting ones stay
    // until releaseDelayedEventUpdates() carries them out and answers them in arrival order.
    void setDelayedEventUpdatesHeld(bool held) { delayedEventUpdatesHeld_ = held; }
    int heldDelayedEventUpdateCount() const { return int(heldDelayedEventUpdates_.size()); }
    void releaseDelayedEventUpdates();
    QList<DelayedEvent> delayedEvents() const { return delayedEvents_; }
    // Holds one as the server would have for a state PUT of that session; gives its id.
    QString addDelayedEvent(const FakeSession &session, const QString &roomId, const QString &type,
                            const QString &stateKey, qint64 delay, const QJsonObject &content);
    // Writes the held events whose delay has run out by the time, as the server does by itself.
    void sendDueDelayedEvents(qint64 nowMs);

    // To-device messages queued for the device and not yet delivered.
    QList<QJsonObject> pendingToDevice(const QString &userId, const QString &deviceId) const;
    // The same, removed as a sync of that device would.
    QList<QJsonObject> takeToDevice(const QString &userId, const QString &deviceId);

private:
    struct StoredEvent {
        QJsonObject event;
        qint64 position = 0;
        // The token that sent it, so only that device sees its transaction id.
        QString senderAccessToken;
        QString transactionId;
    };
    struct Room {
        QString roomId;
        QList<StoredEvent> events;
    };
    struct AccountDataEntry {
        QJsonObject content;
        qint64 position = 0;
    };
    struct HeldSync {
        Responder responder;
        QString accessToken;
        QString since;
        int serial = 0;
    };
    struct ReadMark {
        // Of the event read up to.
        qint64 eventPosition = 0;
        // Of the change.
        qint64 position = 0;
        // The receipt the user sent with it ("m.read" or "m.read.private"), which his syncs
        // hand back as a real server's do; none for a marker without a receipt.
        QString receiptEventId;
        QString receiptType;
        qint64 receiptTs = 0;
    };
    struct UserState {
        FakeUser user;
        // Room id -> where the user's read marker stands.
        QMap<QString, ReadMark> readMarks;
        QMap<QString, AccountDataEntry> accountData;
        // Room id -> {"tags": ...} as "m.tag" account data.
        QMap<QString, AccountDataEntry> roomTags;
        QList<QJsonObject> queuedSyncs;
        int batchCounter = 0;
        // next_batch token -> stream position it stands for, oldest first.
        QList<std::pair<QString, qint64>> batchPositions;
        QList<HeldSync> heldSyncs;
        QMap<QString, QJsonObject> filters;
        QList<HandedOutSync> handedOut;
    };

    // Sessions, accounts and sync (fake_homeserver.cpp); rooms and their events
    // (fake_homeserver_rooms.cpp); media (fake_homeserver_media.cpp); the sync answers are
    // built in fake_homeserver_sync.cpp.
    void installRoutes();
    void installRoomRoutes();
    void installAccountRoutes();
    // None when the auth object completes a flow; otherwise the 401 challenge.
    std::optional<ScriptedResponse> checkUia(const QJsonObject &auth, const FakeSession &session);
    std::optional<FakeSession> authenticate(const RecordedRequest &request,
                                            ScriptedResponse &failure) const;
    UserState &userState(const QString &userId);
    QString qualifyUserId(const QString &userOrLocalpart) const;

    ScriptedResponse login(const RecordedRequest &request);
    ScriptedResponse refresh(const RecordedRequest &request);
    // Gives the session of a known refresh token new access and refresh tokens (named with
    // these prefixes) and a new expiry, and forgets the old ones; none for an unknown token.
    std::optional<FakeSession> renewSession(const QString &refreshToken,
                                            const QString &accessPrefix,
                                            const QString &refreshPrefix);
    qint64 tokenLifetimeMs() const { return tokenLifetimeMs_.value_or(3600 * 1000); }
    // Whether a listed version is v1.11 or later.
    bool servesAuthenticatedMedia() const;
    void installMediaRoutes();
    ScriptedResponse mediaFile(const RecordedRequest &request) const;
    void answerMedia(const RecordedRequest &request, Responder responder);
    ScriptedResponse sendEvent(const RecordedRequest &request, const FakeSession &session);
    ScriptedResponse olderRoomEvents(const RecordedRequest &request) const;
    void sync(const RecordedRequest &request, const FakeSession &session, Responder responder);

    // The sync answer since the token, or none when there is nothing new for the user.
    std::optional<QJsonObject> takeSyncAnswer(const QString &userId, const QString &since,
                                              const QString &accessToken, bool fullState);
    // Moves the user's read marker of the room to the newest event the markers name.
    void markRead(const QString &roomId, const QString &userId, const QJsonObject &markers);
    // {"notification_count", "highlight_count"} of the room for the user.
    QJsonObject unreadNotifications(const Room &room, const QString &userId) const;
    // The user's own receipt in the room as an "m.receipt" event list, empty without one.
    QJsonObject ownReceipts(const Room &room, const QString &userId) const;
    QJsonObject joinedRoomFull(const Room &room, const QString &userId,
                               const QString &accessToken) const;
    QJsonObject strippedInviteState(const Room &room) const;
    QJsonObject deliverable(const StoredEvent &stored, const QString &accessToken) const;
    std::optional<qint64> positionOf(const UserState &state, const QString &since) const;
    void rememberBatch(UserState &state, const QString &token);
    void wake(const QString &userId);
    void wakeMembers(const QString &roomId);
    QString appendStored(const QString &roomId, const QString &sender, const QString &type,
                         const QJsonObject &content, const std::optional<QString> &stateKey,
                         std::optional<qint64> originServerTs, const QString &accessToken,
                         const QString &transactionId,
                         const std::optional<QString> &redacts = std::nullopt);
    // The room's events whose "m.relates_to" names the event, oldest first.
    QList<QJsonObject> relatingEvents(const QString &roomId, const QString &eventId) const;
    QString membershipAt(const Room &room, const QString &userId, qint64 position) const;

    FakeHttpServer server_;
    QString serverName_ = QStringLiteral("localhost");
    QByteArray jwtSecret_;
    std::optional<qint64> tokenLifetimeMs_;
    QStringList servedVersions_;
    QJsonObject unstableFeatures_;
    bool refreshAtV3_ = true;
    QJsonValue rtcFoci_;
    QString oidcClientId_;
    QList<QStringList> uiaFlows_{{QStringLiteral("m.login.password")}};
    QJsonObject uiaParams_;
    QString nextUiaSession_;
    // Session id -> the stages done.
    QHash<QString, QStringList> uiaSessions_;
    struct StoredMedia {
        QByteArray bytes;
        QString contentType;
    };
    QHash<QString, StoredMedia> media_;
    QHash<QString, QJsonObject> urlPreviews_;
    bool authenticatedMediaPathsServed_ = true;
    bool mediaAnswersHeld_ = false;
    QList<std::pair<Responder, ScriptedResponse>> heldMediaAnswers_;
    QSet<QString> missingThumbnails_;
    QHash<QString, UserState> users_;
    QHash<QString, FakeSession> sessions_;
    QHash<QString, QString> refreshTokens_;
    QHash<QString, QString> openIdTokens_;
    QMap<QString, Room> rooms_;
    QHash<QString, QString> transactions_;
    qint64 streamPosition_ = 0;
    int counter_ = 0;
    int heldSerial_ = 0;
    int initialTimelineLimit_ = 50;
    bool privateChatPowerLevels_ = false;
    bool countsUnread_ = false;
    bool servesHistory_ = false;
    bool joinedRoomsServed_ = false;

    // End-to-end keys, per user "|" device.
    struct DeviceKeysState {
        std::optional<QJsonObject> deviceKeys;
        QMap<QString, QJsonObject> oneTimeKeys;
        QMap<QString, QJsonObject> fallbackKeys;
        bool fallbackUsed = false;
    };
    void installKeysRoutes();
    void installBackupRoutes();
    void installCrossSigningRoutes();
    QHash<QString, KeyBackup> keyBackups_;
    int keyBackupVersions_ = 0;
    void installUploadRoutes();
    void installPushRuleRoutes();
    void installPresenceRoutes();
    void installDehydratedDeviceRoutes();
    QHash<QString, DehydratedDevice> dehydratedDevices_;
    bool dehydratedSupported_ = true;
    void installDelayedEventRoutes();
    void sendDelayedEvent(const DelayedEvent &delayed);
    ScriptedResponse updateDelayedEvent(const RecordedRequest &request, const FakeSession &session);
    struct HeldDelayedEventUpdate {
        RecordedRequest request;
        FakeSession session;
        Responder responder;
    };
    bool delayedEventsServed_ = true;
    bool delayedEventUpdatesHeld_ = false;
    QList<HeldDelayedEventUpdate> heldDelayedEventUpdates_;
    int delayedEventsPageSize_ = 0;
    int delayedEventCounter_ = 0;
    QList<DelayedEvent> delayedEvents_;
    QHash<QString, QJsonArray> threePids_;
    std::optional<QJsonObject> threePidAnswer_;
    // User id -> {"presence", "status_msg"}.
    QHash<QString, QJsonObject> presences_;
    QHash<QString, qint64> deviceLastSeen_;
    // None when taken; else the refusal.
    std::optional<ScriptedResponse> takeUpload(const RecordedRequest &request, QString mediaId);
    QList<Upload> uploads_;
    // Media ids made by create and not yet uploaded to.
    QSet<QString> createdMedia_;
    int uploadAttempts_ = 0;
    int uploadDropsLeft_ = 0;
    int uploadRefusalsLeft_ = 0;
    int uploadsBeforeRefusal_ = 0;
    void addToDeviceMessages(QJsonObject &answer, const QString &accessToken);
    void addKeyCounts(QJsonObject &answer, const QString &accessToken) const;
    QHash<QString, DeviceKeysState> deviceKeyStates_;
    QHash<QString, QJsonObject> crossSigningKeys_;
    bool firstCrossSigningUploadWithoutUia_ = false;
    QHash<QString, QList<QJsonObject>> toDeviceInbox_;
    std::optional<qint64> mediaUploadSize_ = 50'000'000;
    bool sendAnswersHeld_ = false;
    QString joinRefusal_;
    bool syncAnswersHeld_ = false;
    QList<std::pair<Responder, ScriptedResponse>> heldSendAnswers_;
    bool joinAnswersHeld_ = false;
    QList<std::pair<Responder, ScriptedResponse>> heldJoinAnswers_;
};

} // namespace zv::testing
