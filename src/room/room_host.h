#pragma once

#include "api/cached_stream_controller.h"
#include "api/clock.h"
#include "api/direction.h"
#include "api/matrix_api.h"
#include "api/matrix_event.h"
#include "api/push_rule_set.h"
#include "api/sync_update.h"
#include "room/event.h"
#include "room/matrix_file.h"
#include "room/stored_profile.h"

#include <QJsonObject>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>

namespace zv {

class Room;
class RoomStore;
class StoreTransaction;

// What a room asks of the account that holds it: the session, the server, the store,
// end-to-end encryption and the account's event streams. The client implements it, so
// the room layer never depends on the client. A QObject so that a room's suspended work
// can watch its host go (QPointer).
class RoomHost : public QObject {
public:
    using QObject::QObject;

    // Session and options.
    virtual const std::optional<QString> &userID() const = 0;
    virtual Clock &clock() const = 0;
    // The same clock, for work that must not outlive it when the host goes meanwhile.
    virtual std::shared_ptr<Clock> sharedClock() const = 0;
    virtual std::chrono::milliseconds sendTimeout() const = 0;
    virtual const QSet<QString> &importantStateEvents() const = 0;
    virtual const QSet<QString> &roomPreviewLastEvents() const = 0;
    virtual bool isCompanyOwner() const = 0;
    // Once disposed, the host sends nothing again.
    virtual bool isStopped() const = 0;

    // Account state.
    virtual const QMap<QString, BasicEvent> &accountData() const = 0;
    virtual std::optional<PushRuleSet> pushRules() const = 0;

    // The account's rooms.
    virtual std::shared_ptr<Room> getRoomById(const QString &roomId) const = 0;
    // Takes the room out of the room list.
    virtual void removeRoom(const QString &roomId) = 0;

    // The server and the store.
    virtual MatrixApi &api() = 0;
    virtual RoomStore &roomStore() = 0;
    virtual QString generateUniqueTransactionId() = 0;
    // The server's "/versions" answer, cached.
    virtual QCoro::Task<VersionsResponse> getVersionsCached() = 0;
    // The user's profile, from the store while it is younger than maxCacheAge.
    virtual QCoro::Task<StoredProfile>
    fetchProfile(QString userId, std::chrono::milliseconds maxCacheAge = std::chrono::days(1)) = 0;
    // Timeout in milliseconds.
    virtual QCoro::Task<void> setTyping(QString userId, QString roomId, bool isTyping,
                                        std::optional<qint64> timeout = std::nullopt) = 0;
    // Runs the slash command the text names in the room; gives the command's result, or none
    // when no command applies.
    virtual QCoro::Task<std::optional<QString>>
    parseAndRunCommand(std::shared_ptr<Room> room, QString text,
                       std::optional<QString> editEventId = std::nullopt,
                       std::optional<Event> inReplyTo = std::nullopt) = 0;
    // Processes the update as a sync answer.
    virtual QCoro::Task<void> handleSync(SyncUpdate update, std::optional<Direction> direction = {},
                                         StoreTransaction *transaction = nullptr) = 0;

    // End-to-end encryption. The operations below run only while it is enabled.
    virtual bool encryptionEnabled() const = 0;
    virtual QCoro::Task<Event> decryptRoomEvent(Event event) = 0;
    virtual QCoro::Task<QJsonObject> encryptGroupMessagePayload(QString roomId, QJsonObject content,
                                                                QString type) = 0;
    virtual QCoro::Task<void> requestSessionKey(QString roomId, QString sessionId,
                                                QString senderKey) = 0;

    // Media. The upload refuses bytes over the server's limit with FileTooLargeException and
    // gives the mxc URI; the limit is none when the server names none.
    virtual QCoro::Task<QString> uploadContentChecked(QByteArray bytes, QString filename,
                                                      QString contentType) = 0;
    virtual QCoro::Task<std::optional<qint64>> mediaUploadLimit() = 0;
    // The costly computations, where the account runs them.
    virtual QCoro::Task<QByteArray> shrinkImage(ShrinkImageArgs args) = 0;
    virtual QCoro::Task<std::optional<ImageMetadata>> calcImageMetadata(QByteArray bytes) = 0;
    virtual QCoro::Task<EncryptedFileBlob> encryptFile(QByteArray bytes) = 0;
    // The account's file cache, by URI ("mxc://..." or "cache://<txid>/file"). Storing
    // keeps an existing file; deleting a missing one does nothing.
    virtual QCoro::Task<void> storeCachedFile(QString uri, QByteArray bytes) = 0;
    virtual QCoro::Task<std::optional<QByteArray>> cachedFile(QString uri) = 0;
    virtual QCoro::Task<void> deleteCachedFile(QString uri) = 0;

    // The streams rooms publish to and timelines follow.
    CachedStreamController<RoomStateUpdate> onRoomStateEvent;
    CachedStreamController<Event> onTimelineEvent;
    CachedStreamController<Event> onHistoryEvent;
    CachedStreamController<SyncUpdate> onSync;
    // Transaction ids of local echoes whose send was cancelled.
    CachedStreamController<QString> onSendCancelled;
};

} // namespace zv
