#pragma once

#include "api/async.h"
#include "api/cached_stream_controller.h"
#include "api/clock.h"
#include "api/direction.h"
#include "api/initial_state_event.h"
#include "api/logger.h"
#include "api/matrix_api.h"
#include "api/matrix_event.h"
#include "api/matrix_names.h"
#include "api/once_future.h"
#include "api/presence_event.h"
#include "api/sync_filter.h"
#include "api/sync_update.h"
#include "api/well_known_info.h"
#include "client/cached_presence.h"
#include "client/cached_response.h"
#include "client/client_database.h"
#include "client/client_encryption.h"
#include "client/client_types.h"
#include "client/homeserver_check_result.h"
#include "client/native_implementations.h"
#include "client/push_rule_evaluator.h"
#include "client/slash_command.h"
#include "client/uia_request.h"
#include "room/event.h"
#include "room/room_host.h"
#include "room/stored_profile.h"

#include <QDateTime>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace zv {

class Client;
class FixedTimeoutHttpClient;
class KeyVerification;
class Room;

// Order of two rooms in the room list: negative when a comes first, positive when b does.
using RoomComparator = std::function<int(const Room &a, const Room &b)>;
// Invites first, then favourites, then the others, low priority last; newest activity
// first within each group (client_room_order.cpp).
int defaultRoomOrder(const Room &a, const Room &b);
// The same with `now` as the activity time of an invite without preview event, so that
// every comparison of one sort sees the same time.
int defaultRoomOrder(const Room &a, const Room &b, const QDateTime &now);

struct ClientOptions {
    // Transport of every request; wrapped in a FixedTimeoutHttpClient.
    std::shared_ptr<HttpClient> httpClient;
    std::chrono::milliseconds defaultRequestTimeout = std::chrono::seconds(35);
    std::optional<LogLevel> logLevel;
    std::chrono::milliseconds sendTimeout = std::chrono::seconds(60);
    QSet<QString> supportedLoginTypes{loginType::password};
    QSet<KeyVerificationMethod> verificationMethods;
    QSet<QString> importantStateEvents;
    QSet<QString> roomPreviewLastEvents;
    ShareKeysWith shareKeysWith = ShareKeysWith::crossVerifiedIfEnabled;
    // Runs on a soft logout or an expiring token; none means refreshAccessToken.
    std::function<QCoro::Task<void>(Client &)> onSoftLogout;
    bool dehydratedDevicesEnabled = false;
    // Makes the encryption manager at init; none leaves the client without encryption.
    std::function<std::unique_ptr<ClientEncryption>(Client &)> createEncryption;
    std::shared_ptr<Clock> clock = Clock::system();
    std::shared_ptr<NativeImplementations> nativeImplementations =
        std::make_shared<NativeImplementationsInPlace>();
};

// Parameters of Client::init; all optional.
struct ClientInitParameters {
    std::optional<QString> token;
    std::optional<QUrl> homeserver;
    std::optional<QString> userId;
    std::optional<QString> deviceId;
    std::optional<QString> deviceName;
    std::optional<QString> olmAccount;
    std::optional<QString> refreshToken;
    std::optional<QDateTime> tokenExpiresAt;
    bool waitForFirstSync = true;
    bool waitUntilLoaded = true;
    // Off for a client that only acts once and goes (a notification answered in the
    // background): no sync round is started, so it never writes a sync beside the app.
    bool startSync = true;
    std::function<void(InitState)> onInitStateChanged;
};

// What Client::createGroupChat makes; every field is optional.
struct GroupChatOptions {
    std::optional<QString> groupName;
    std::optional<QList<InitialStateEvent>> initialState;
    // Sends "visibility": "private".
    bool privateVisibility = false;
    // None: encrypted when the client can encrypt.
    std::optional<bool> enableEncryption;
    bool federated = true;
    std::optional<QStringList> invite;
    std::optional<QJsonObject> powerLevelContentOverride;
    // Gives the room id only once sync delivered the room.
    bool waitForSync = true;
};

// Whether events of the type are call signalling (the protocol's call types, their drafts, the
// client library's own "com.tamrisk.call." types and redactions), which the client hands on
// as onCallEvents. The app's call history types are a separate rule
// (isCallHistoryEventType).
bool isCallEventType(const QString &type);

// One signed-in Matrix account: its session, store, sync loop and streams.
class Client : public RoomHost, public MatrixApi {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds syncThrottle = std::chrono::seconds(3);
    static constexpr std::chrono::milliseconds longPollTimeout = std::chrono::seconds(30);
    static constexpr std::chrono::milliseconds syncAnswerGrace = std::chrono::seconds(10);
    // How long a cached server answer is used without asking the server.
    static constexpr std::chrono::milliseconds cachedResponseLifetime = std::chrono::days(3);
    // The pause before an init that failed without losing the session runs again.
    static constexpr std::chrono::milliseconds initRetryDelay = std::chrono::seconds(3);
    static constexpr std::chrono::milliseconds maxInitRetryDelay = std::chrono::minutes(5);
    // The pause after a token refresh that failed but may work later, doubling with every
    // failure up to the longest.
    static constexpr std::chrono::milliseconds firstRefreshRetryDelay = std::chrono::seconds(2);
    static constexpr std::chrono::milliseconds maxRefreshRetryDelay = std::chrono::minutes(5);

    Client(QString name, std::unique_ptr<ClientDatabase> database, ClientOptions options = {});
    ~Client() override;

    // The client that holds the room; none for a room without one.
    static Client *of(const Room &room);

    const QString &clientName() const { return name_; }
    ClientDatabase &database() { return *database_; }
    const ClientOptions &options() const { return options_; }
    QSet<QString> &supportedLoginTypes() { return options_.supportedLoginTypes; }
    Clock &clock() const override { return *options_.clock; }
    std::shared_ptr<Clock> sharedClock() const override { return options_.clock; }
    std::chrono::milliseconds sendTimeout() const override { return options_.sendTimeout; }

    // Session.
    bool isLogged() const { return bearerToken.has_value(); }
    const std::optional<QString> &userID() const override { return userId_; }
    const std::optional<QString> &deviceID() const { return deviceId_; }
    const std::optional<QString> &deviceName() const { return deviceName_; }
    const std::optional<QDateTime> &accessTokenExpiresAt() const { return accessTokenExpiresAt_; }
    const std::optional<QString> &syncFilterId() const { return syncFilterId_; }
    const std::optional<QString> &prevBatch() const { return prevBatch_; }
    ClientEncryption *encryption() const { return encryption_.get(); }
    bool encryptionEnabled() const override {
        return encryption_ && encryption_->olmAccountReady();
    }
    QCoro::Task<Event> decryptRoomEvent(Event event) override;
    QCoro::Task<QJsonObject> encryptGroupMessagePayload(QString roomId, QJsonObject content,
                                                        QString type) override;
    QCoro::Task<void> requestSessionKey(QString roomId, QString sessionId,
                                        QString senderKey) override;
    // True unless this device is signed by the own user's verified cross-signing identity.
    bool isOwnDeviceUnsigned() const { return !encryption_ || encryption_->isOwnDeviceUnsigned(); }
    std::optional<LoginState> loginState() const { return onLoginState.latest(); }

    const SyncFilter &syncFilter() const { return syncFilter_; }
    const QSet<QString> &importantStateEvents() const override {
        return options_.importantStateEvents;
    }
    const QSet<QString> &roomPreviewLastEvents() const override {
        return options_.roomPreviewLastEvents;
    }
    MatrixApi &api() override { return *this; }
    RoomStore &roomStore() override { return *database_; }
    QString dehydratedDeviceDisplayName() const { return QStringLiteral("Dehydrated Device"); }

    // Account state.
    const QMap<QString, BasicEvent> &accountData() const override { return accountData_; }
    // Takes account data the server has just accepted into the map and to its listeners,
    // before the next sync brings it.
    void applyAccountData(BasicEvent event);
    const QMap<QString, CachedPresence> &presences() const { return presences_; }
    void setPresenceToAnnounce(std::optional<PresenceType> presence) { presence_ = presence; }
    // The user's presence from memory, else the store, else the server (client_presence.cpp).
    // A failing server request gives offline, which is kept; with cachedOnly an unknown
    // user is offline and nothing is asked or kept.
    QCoro::Task<CachedPresence> fetchCurrentPresence(QString userId, bool cachedOnly = false);
    // A presence this device has just set: kept and told to the views at once.
    void applyPresence(CachedPresence presence);

    // Life cycle.
    QCoro::Task<void> init(ClientInitParameters parameters = {});
    QCoro::Task<void> clearSession(SessionClearReason reason);
    QCoro::Task<void> dispose(bool closeDatabase = true);
    QCoro::Task<void> handleSoftLogout();
    QCoro::Task<void> refreshTokenIfExpiringWithin(std::chrono::milliseconds window);
    QCoro::Task<void> refreshAccessToken();
    QCoro::Task<void> logout();
    // A session signed in through OpenID Connect is renewed and ended at the authorisation
    // server the homeserver names (client_oidc.cpp). An error answer fails with OidcError.
    QCoro::Task<OidcAuthMetadata> getAuthMetadataCached();
    QCoro::Task<TokenRefreshResult> refreshOidcToken(QString clientId, QString refreshToken);
    QCoro::Task<void> revokeOidcToken(QString clientId, QString accessToken);
    bool isStopped() const override { return stopped_; }

    // Homeserver discovery and sign-in.
    QCoro::Task<WellKnownInfo> fetchWellKnown();
    QCoro::Task<WellKnownInfo> getWellKnownCached();
    QCoro::Task<VersionsResponse> getVersionsCached() override;
    // Sets the homeserver on success, clears it on failure.
    QCoro::Task<HomeserverCheckResult> checkHomeserver(QUrl homeserverUri);
    // Signs in and starts syncing. Without waitForFirstSync it returns once the session is
    // stored and the first sync sent, before that sync's answer, which a large account's
    // server may take many seconds to build; the answer is stored when it comes.
    QCoro::Task<LoginResponse> loginWithJwt(QString deviceDisplayName, QString token,
                                            bool waitForFirstSync = true);
    QCoro::Task<bool> supportsAuthenticatedMedia();
    // The homeserver's media limits (client_media.cpp): asked once per client and kept, the
    // answer also stored as a cached response; concurrent callers share one request. Fails
    // when the server cannot be asked and nothing is cached.
    QCoro::Task<MediaConfig> getMediaConfig();
    // The largest upload in bytes: the media limits' "m.upload.size", else
    // defaultMaxUploadSize (also when they cannot be had). Never fails.
    static constexpr qint64 defaultMaxUploadSize = 100'000'000;
    QCoro::Task<qint64> maxUploadSize();
    // POST to the media repository ("_matrix/media/v3/upload", "filename" only when given);
    // a non-success answer fails with its MatrixException, a "content_uri" that is not an
    // mxc URI with "Uri not an mxc URI".
    QCoro::Task<QString> uploadMedia(QByteArray bytes, QString filename = {},
                                     QString contentType = {});
    // The same after checking the server's limit; the uploaded bytes go to the file cache
    // when it takes files of their size, so the sender's own file needs no download.
    QCoro::Task<QString> uploadContentChecked(QByteArray bytes, QString filename,
                                              QString contentType) override;
    QCoro::Task<std::optional<qint64>> mediaUploadLimit() override;
    QCoro::Task<QByteArray> shrinkImage(ShrinkImageArgs args) override;
    QCoro::Task<std::optional<ImageMetadata>> calcImageMetadata(QByteArray bytes) override;
    QCoro::Task<EncryptedFileBlob> encryptFile(QByteArray bytes) override;
    // Files live in the store's file cache folder, named by the SHA-256 of their URI, and
    // are written through a temporary name; without a folder nothing is kept.
    QCoro::Task<void> storeCachedFile(QString uri, QByteArray bytes) override;
    QCoro::Task<std::optional<QByteArray>> cachedFile(QString uri) override;
    QCoro::Task<void> deleteCachedFile(QString uri) override;

    // Runs the request through the cache in the client record: an answer younger than
    // cachedResponseLifetime is used as it is, an older one only when the server fails.
    // Logged out, the cache is not used at all.
    template <typename T>
    QCoro::Task<T> cachedRequest(QString name, std::function<QCoro::Task<T>()> request,
                                 std::function<QJsonObject(const T &)> write,
                                 std::function<T(const QJsonObject &)> read);

    // Runs the call behind interactive authentication: a challenge puts the request on
    // onUiaRequest for the app to answer; the result is the call's once it went through,
    // the request's error once it failed or was cancelled.
    template <typename T>
    QCoro::Task<T> uiaRequestBackground(typename TypedUiaRequest<T>::Call call);

    // URL-safe (letters, digits, "-" and "_"): a random part of this run, a counter, the time.
    QString generateUniqueTransactionId() override;
    QStringList ignoredUsers() const;

    // To-device messages (client_to_device.cpp). A message that fails to send is queued
    // in the store and the failure passed on; the queue goes out before every later
    // send and after every sync round.
    QCoro::Task<void> sendToDevice(QString eventType, QString txnId,
                                   QMap<QString, QMap<QString, QJsonObject>> messages);
    QCoro::Task<void> sendToDeviceOfUsers(QSet<QString> users, QString eventType,
                                          QJsonObject content);
    QCoro::Task<void> flushToDeviceQueue();

    // Typing notices (client_typing.cpp); timeout in milliseconds.
    QCoro::Task<void> setTyping(QString userId, QString roomId, bool isTyping,
                                std::optional<qint64> timeout = std::nullopt) override;

    // Push rules (client_push_rules.cpp): the "global" rules of "m.push_rules", none
    // without them, and the evaluator built from them.
    std::optional<PushRuleSet> pushRules() const override;
    const PushRuleEvaluator &pushRuleEvaluator() const { return pushRuleEvaluator_; }
    // The master rule's "enabled" (client_notification_level.cpp); false without it.
    // Fails with a FormatException when the override rules are malformed.
    bool allNotificationsMuted() const;

    // Sync loop.
    bool backgroundSync() const { return backgroundSync_; }
    void setBackgroundSync(bool on);
    QCoro::Task<void> startSync(std::optional<std::chrono::milliseconds> timeout = std::nullopt);
    // The running round, or a new one: waiting callers share it.
    std::shared_ptr<SharedOperation>
    startSyncOperation(std::optional<std::chrono::milliseconds> timeout = std::nullopt);
    QCoro::Task<void> abortSync();
    QCoro::Task<void> ensureSyncFilter();
    // Waits for the running round, if any.
    QCoro::Task<void> waitForSyncRound();
    // The loading of the stored rooms and account data that init started; none before.
    std::shared_ptr<SharedOperation> startupLoads() const { return startupLoads_; }

    // Rooms, ordered as the room list shows them.
    QList<std::shared_ptr<Room>> rooms;
    // Users sharing an encrypted room with the account; none until computed.
    std::optional<QSet<QString>> trackedUsersCache;
    std::shared_ptr<Room> getRoomById(const QString &roomId) const override;
    void removeRoom(const QString &roomId) override;
    // Sorts rooms in place with sortRoomsBy, else defaultRoomOrder; rooms that compare
    // equal keep their order (client_room_order.cpp).
    void sortRooms();
    const RoomComparator &sortRoomsBy() const { return sortRoomsBy_; }
    // An empty comparator means defaultRoomOrder; either way the rooms are re-sorted.
    void setSortRoomsBy(RoomComparator comparator);
    // The "m.direct" account data: user id -> room ids (client_direct_chats.cpp). Fails
    // with a FormatException when a list holds anything but texts.
    QMap<QString, QStringList> directChats() const;
    // The joined direct chat with the user that was active last, else an invite the
    // user sent as a direct chat.
    std::optional<QString> findDirectChatRoom(const QString &userId) const;
    bool isCompanyOwner() const override;
    // Rebuilds the rooms from the store (client_rooms.cpp).
    QCoro::Task<void> loadRoomList();
    // Prefetched: the store's reads for these events were made ahead (a sync answer's rooms).
    QCoro::Task<void> handleRoomEvents(Room &room, QList<RoomEvent> events, EventUpdateType type,
                                       StoreTransaction *transaction, bool store = true,
                                       bool prefetched = false);
    QCoro::Task<void> updateRoomsByEventUpdate(Room &room, const RoomEvent &event,
                                               EventUpdateType type);
    // Room events that stayed encrypted, oldest first; the encryption manager decrypts them
    // again when their key arrives and drops them after 5 minutes.
    struct QueuedUndecryptedEvent {
        QDateTime queuedAt;
        Event event;
    };
    QList<QueuedUndecryptedEvent> undecryptedEvents;

    // This device after a sign-in (client_devices.cpp). Renames the device on the server to
    // `newName` while its name is still `defaultName`; the name in memory stays. A failure is
    // logged and goes no further.
    QCoro::Task<void> nameDeviceAfterLogin(QString defaultName, QString newName);
    // The number of the account's devices; none when signed out (nothing is asked), when the
    // answer lists none or when the request fails.
    QCoro::Task<std::optional<int>> fetchOwnDeviceCount();
    // Decrypts again the rooms' last events that stayed encrypted, for keys that arrived since.
    QCoro::Task<void> retryDecryptLastEvents();

    // Profiles (client_profiles.cpp). The stored profile while it is current and younger
    // than maxCacheAge, else the server's; overlapping calls for one user share a request.
    QCoro::Task<StoredProfile>
    fetchProfile(QString userId,
                 std::chrono::milliseconds maxCacheAge = std::chrono::days(1)) override;
    // Users of the joined encrypted rooms, whose devices the client tracks (room_members.cpp).
    QCoro::Task<QSet<QString>> encryptedRoomParticipants();
    QHash<QString, std::shared_ptr<OnceFuture<StoredProfile>>> pendingProfileRequests;
    // One server request for the profile, stored on success.
    QCoro::Task<StoredProfile> requestProfile(QString userId);
    // The same, never failing: a profile with the user id alone when none could be had.
    QCoro::Task<Profile>
    getProfileOrEmpty(QString userId, std::chrono::milliseconds maxCacheAge = std::chrono::days(1));
    QCoro::Task<Profile> fetchOwnProfile();
    // Sets a field of the own profile ("displayname", "avatar_url") on the server; the stored
    // profile is then outdated, so every view asks for it again, and its users are told.
    QCoro::Task<void> setOwnProfileField(QString key, QJsonObject body);
    // The localpart of the own user id, which must be set.
    QString ownLocalpart() const;
    // The profile's display name unless it is blank, else the own localpart.
    QString ownDisplayName(const std::optional<Profile> &profile = std::nullopt) const;

    // Slash commands (client_commands.cpp): command word, lower-cased -> handler.
    void addCommand(const QString &name, CommandHandler handler);
    const QMap<QString, CommandHandler> &commands() const { return commands_; }
    QCoro::Task<std::optional<QString>>
    parseAndRunCommand(std::shared_ptr<Room> room, QString text,
                       std::optional<QString> editEventId = std::nullopt,
                       std::optional<Event> inReplyTo = std::nullopt) override;

    // Creating rooms (client_room_creation.cpp). The room id of the new room.
    QCoro::Task<QString> createGroupChat(GroupChatOptions options = {});
    // The direct chat with the user: the joined one, an accepted invitation from the user,
    // else a new room, listed in "m.direct" once sync delivered it.
    QCoro::Task<QString> startDirectChat(QString userId,
                                         std::optional<bool> enableEncryption = std::nullopt);
    // Whether the user has a device with published keys.
    QCoro::Task<bool> shouldEncryptDirectChat(QString userId);
    // Whether whatever is sent to the room can be read by someone else: always in a plain or
    // bridged room and when nobody else is in it; otherwise every other member (joined,
    // invited or knocking) must have a device whose keys this device knows.
    bool othersHaveDevices(const Room &room) const;

    // Account operations (client_account_operations.cpp).
    // Leaves the user's invitations and direct chats, adds the user to the ignore list and
    // rebuilds the local state from the server.
    QCoro::Task<void> ignoreUser(QString userId);
    QCoro::Task<void> unignoreUser(QString userId);
    // Drops what a sync restores and syncs from scratch; the session stays.
    QCoro::Task<void> clearCache();
    // Ends every session of the account on the server, then this one here, whatever the
    // server answered; its refusal is passed on.
    QCoro::Task<void> logoutAll();

    // Sync processing.
    QCoro::Task<void> processSync(SyncUpdate update, std::optional<Direction> direction,
                                  StoreTransaction *transaction);
    QCoro::Task<void> handleSync(SyncUpdate update, std::optional<Direction> direction = {},
                                 StoreTransaction *transaction = nullptr) override;
    QCoro::Task<SyncUpdate> waitForRoomInSync(QString roomId, bool join = false,
                                              bool invite = false, bool leave = false);

    // Streams; those rooms use are the host's.
    CachedStreamController<BasicEventWithSender> onToDeviceEvent;
    // Requests behind interactive authentication that wait for the user.
    CachedStreamController<std::shared_ptr<UiaRequest>> onUiaRequest;
    CachedStreamController<LoginState> onLoginState;
    CachedStreamController<SessionClearReason> onSessionClear;
    CachedStreamController<bool> onCacheClear;
    CachedStreamController<ClientErrorEvent> onEncryptionError;
    CachedStreamController<SyncStatusUpdate> onSyncStatus;
    // Each processed sync update that carries updates (hasUpdates), after onSync has it; none
    // is remembered.
    CachedStreamController<SyncUpdate> onSyncWithUpdates;
    CachedStreamController<PresenceEvent> onPresence;
    CachedStreamController<CachedPresence> onPresenceChanged;
    CachedStreamController<BasicEvent> onAccountData;
    // Each incoming key verification that waits for the user to accept or decline it.
    CachedStreamController<std::shared_ptr<KeyVerification>> onKeyVerificationRequest;
    CachedStreamController<Event> onNotification;
    CachedStreamController<QList<Event>> onCallEvents;
    CachedStreamController<EventUpdateMarker> onEventUpdate;
    CachedStreamController<QString> onUserProfileUpdate;

private:
    // serial: the round's number; a round whose number is no longer the client's newest was
    // left behind by an abort.
    QCoro::Task<void> runRound(std::optional<std::chrono::milliseconds> timeout, quint64 serial);
    QCoro::Task<void> syncOnce(std::optional<std::chrono::milliseconds> timeout, quint64 serial);
    QCoro::Task<std::optional<SyncUpdate>>
    requestSync(std::optional<std::chrono::milliseconds> timeout,
                std::shared_ptr<std::exception_ptr> failure, AbortTrigger abort);
    QCoro::Task<void> runSyncTransaction(SyncUpdate update);
    QCoro::Task<void> storePrevBatch(QString token, StoreTransaction *transaction);
    QCoro::Task<void> deleteOldFiles();
    QCoro::Task<void> handleSyncFailure(std::exception_ptr failure);
    QCoro::Task<void> runSoftLogoutHandling();
    // After a refresh that failed for no fault of the session: the next one waits longer.
    void delayNextRefresh();
    QCoro::Task<void> loadAccountData();
    void registerDefaultCommands();
    QCoro::Task<void> runStartupLoads();
    QCoro::Task<std::optional<CachedResponse>> readCachedResponse(const QString &name);
    QCoro::Task<void> writeCachedResponse(const QString &name, QJsonObject content);
    // Forgets the session in memory; the store is left alone.
    void forgetSession();
    // Forgets what memory holds of the account: its rooms, account data and the last
    // values of its streams.
    void forgetAccount();
    QCoro::Task<void> waitForStartupLoads();
    void scheduleInitRetry();
    QCoro::Task<void> retryInit();
    QCoro::Task<void> writeSession(bool insert);
    void disposeEncryption();
    void tellInitState(const ClientInitParameters &parameters, InitState state);

    // Room maps are applied by the room layer; until it exists they are left alone.
    QCoro::Task<void> handleRooms(const RoomsUpdate &rooms, std::optional<Direction> direction,
                                  StoreTransaction *transaction);
    void updatePushRuleEvaluator();
    QCoro::Task<MediaConfig> fetchMediaConfig();

    QString name_;
    std::unique_ptr<ClientDatabase> database_;
    ClientOptions options_;
    // The httpClient every request goes through, which the client empties when it goes.
    std::shared_ptr<FixedTimeoutHttpClient> requests_;
    SyncFilter syncFilter_;

    bool toDeviceQueueMayHaveEntries_ = true;
    PushRuleEvaluator pushRuleEvaluator_;
    RoomComparator sortRoomsBy_;
    bool sortingRooms_ = false;
    // Where getRoomById found its last room: the events of a sync answer ask for
    // theirs one after another.
    mutable qsizetype roomLookupHint_ = 0;
    std::optional<QString> userId_;
    std::optional<QString> deviceId_;
    std::optional<QString> deviceName_;
    std::optional<QDateTime> accessTokenExpiresAt_;
    std::optional<QString> syncFilterId_;
    std::optional<QString> prevBatch_;
    bool storedRecord_ = false;
    std::unique_ptr<ClientEncryption> encryption_;

    QMap<QString, BasicEvent> accountData_;
    QMap<QString, CachedPresence> presences_;
    std::optional<PresenceType> presence_;

    bool initRunning_ = false;
    bool backgroundSync_ = true;
    bool stopped_ = false;
    bool aborting_ = false;
    qint64 currentRequestId_ = -1;
    qint64 nextRequestId_ = 0;
    // Gives up the sync request of the last round; aborting one that has ended does nothing.
    std::optional<AbortTrigger> syncRequestAbort_;
    std::shared_ptr<SharedOperation> runningRound_;
    // The number of the newest round; an abort moves it on.
    quint64 roundSerial_ = 0;
    std::shared_ptr<SharedOperation> syncTransaction_;
    std::shared_ptr<SharedOperation> softLogout_;
    // After a refresh that failed and may work later: no new one before that time.
    std::optional<QDateTime> refreshNotBefore_;
    std::chrono::milliseconds refreshRetryDelay_{0};
    std::shared_ptr<SharedOperation> startupLoads_;
    std::optional<MediaConfig> mediaConfig_;
    OnceFuture<MediaConfig> mediaConfigRequest_;
    QDateTime throttleUntil_;
    // Wakes a round that waits out the throttle, once.
    struct ThrottleWake : detail::CompletionSignal {
        bool fired = false;
        void fire() {
            if (!fired) {
                fired = true;
                emit completed();
            }
        }
    };
    std::weak_ptr<ThrottleWake> throttleWake_;
    bool loadsPending_ = false;
    // A refresh token given to init or a refresh, until the session is written.
    std::optional<QString> pendingRefreshToken_;
    std::shared_ptr<void> initRetry_;
    int initRetries_ = 0;
    qint64 transactionCounter_ = 0;
    // Different for every run of the client, so that its transaction ids never repeat
    // those of an earlier run, even on a clock that stood still.
    QString transactionPrefix_;
    QMap<QString, CommandHandler> commands_;
};

template <typename T>
QCoro::Task<T> Client::cachedRequest(QString name, std::function<QCoro::Task<T>()> request,
                                     std::function<QJsonObject(const T &)> write,
                                     std::function<T(const QJsonObject &)> read) {
    if (!isLogged()) {
        co_return co_await request();
    }
    const std::optional<CachedResponse> cached = co_await readCachedResponse(name);
    if (cached && cached->savedAt.addMSecs(cachedResponseLifetime.count()) > clock().now()) {
        co_return read(cached->content);
    }
    std::exception_ptr failure;
    try {
        T answer = co_await request();
        co_await writeCachedResponse(name, write(answer));
        co_return answer;
    } catch (...) {
        failure = std::current_exception();
    }
    Logger::instance().verbose(QStringLiteral("Unable to update cache for ") + name, failure);
    if (!cached) {
        std::rethrow_exception(failure);
    }
    co_return read(cached->content);
}

template <typename T>
QCoro::Task<T> Client::uiaRequestBackground(typename TypedUiaRequest<T>::Call call) {
    const std::shared_ptr<TypedUiaRequest<T>> request =
        TypedUiaRequest<T>::create(std::move(call), {});
    const std::weak_ptr<TypedUiaRequest<T>> weak = request;
    const QPointer<Client> self(this);
    request->setOnUpdate([self, weak](UiaRequestState state) {
        const std::shared_ptr<TypedUiaRequest<T>> waiting = weak.lock();
        if (state == UiaRequestState::waitForUser && self && waiting) {
            self->onUiaRequest.add(waiting);
        }
    });
    const std::shared_ptr<const UiaAuthData> firstTry;
    co_await request->run(firstTry);
    std::exception_ptr failure;
    try {
        co_await request->finished();
    } catch (...) {
        failure = std::current_exception();
    }
    // An ended request is nobody's to answer; the stream would keep it, and what its call
    // holds, alive.
    if (self && self->onUiaRequest.latest() &&
        self->onUiaRequest.latest()->get() == request.get()) {
        self->onUiaRequest.forgetLatest();
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
    co_return *request->result();
}

} // namespace zv
