#pragma once

#include "api/async.h"
#include "api/key_backup_version_info.h"
#include "api/matrix_names.h"
#include "encryption/device_keys.h"
#include "encryption/inbound_group_session.h"
#include "encryption/to_device_event.h"
#include "room/event.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace zv {

class Encryption;
class Room;

// A room key as the database holds it (one row per session id).
struct StoredInboundGroupSession {
    QString roomId;
    QString sessionId;
    QString pickle;
    // JSON texts.
    QString content;
    QString indexes;
    QString allowedAtIndex;
    std::optional<bool> uploaded;
    QString senderKey;
    QString senderClaimedKeys;

    // Fails with a FormatException when a field is missing or of another type.
    static StoredInboundGroupSession fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
};

// A room key in memory: what decrypts one sender's messages in one room.
struct InboundGroupSessionRecord {
    // The m.room_key or m.forwarded_room_key content it came from.
    QJsonObject content;
    // "key-" + message index -> event id "|" origin_server_ts of the first event seen there.
    QMap<QString, QString> indexes;
    // User id -> curve25519 key -> first message index that device was given.
    QMap<QString, QMap<QString, int>> allowedAtIndex;
    // None when the stored session could not be restored; such a record is unusable.
    std::shared_ptr<InboundGroupSession> session;
    QString roomId;
    QString sessionId;
    // curve25519 identity key of the device that made the session.
    QString senderKey;
    QMap<QString, QString> senderClaimedKeys;
    bool uploaded = false;
    // The user whose device gave us the session directly; empty for other ways in.
    QString senderUserId;

    bool usable() const { return session != nullptr; }
    std::uint32_t firstKnownIndex() const { return session ? session->firstKnownIndex() : 0; }
    // "forwarding_curve25519_key_chain" of the content; empty for a key received directly.
    QStringList forwardingChain() const;
    bool forwarded() const { return !forwardingChain().isEmpty(); }
    std::optional<QString> senderClaimedEd25519Key() const;

    // Unpickles with the pickle key, else with the key older versions derived from the user
    // id (oldKey is then set so the caller can store it again). Fails with an OlmError when
    // neither fits.
    static InboundGroupSessionRecord fromStored(const StoredInboundGroupSession &stored,
                                                const QByteArray &pickleKey, const QString &userId,
                                                bool *oldKey = nullptr);
    StoredInboundGroupSession toStored(const QByteArray &pickleKey) const;
};

// How a room key reached us; decides which of two copies of a session is kept.
struct InboundGroupSessionOptions {
    bool forwarded = false;
    bool uploaded = false;
    QMap<QString, QString> senderClaimedKeys;
    QMap<QString, QMap<QString, int>> allowedAtIndex;
    // The user whose device sent the key over Olm, for a key received directly.
    QString senderUserId;
};

// The parts of room-key handling that live with outbound sessions and key requests. Each
// hook may be left empty; the key manager then skips that step.
struct KeyManagerHooks {
    // An incoming m.room_key_request (request or cancellation), already Olm-decrypted.
    std::function<QCoro::Task<void>(ToDeviceEvent)> handleRoomKeyRequest;
    // The devices our own open request for this session went to; none when we asked nobody.
    std::function<std::optional<QList<std::shared_ptr<DeviceKeys>>>(const QString &roomId,
                                                                    const QString &sessionId)>
        outgoingRequestDevices;
    // A forwarded key answering our request was kept: close the request and cancel it at the
    // other devices.
    std::function<QCoro::Task<void>(QString roomId, QString sessionId,
                                    std::shared_ptr<DeviceKeys> answeredBy)>
        forwardedKeyAccepted;
    // A session key is missing for an event (at most once per room and session is asked).
    std::function<void(const QString &roomId, const QString &sessionId, const QString &senderKey)>
        maybeAutoRequest;
    // The session id of the room's current outbound session, if any.
    std::function<std::optional<QString>(const QString &roomId)> outboundSessionId;
    // Throw the room's outbound session away, so that the next message starts a new one.
    std::function<void(const QString &roomId)> discardOutboundSession;
    // Forget which sessions were asked for automatically, so each may be asked for again.
    std::function<void()> clearAutoRequests;
};

// The Megolm room keys of one client: the inbound sessions in memory and in the store, the
// decryption of room events, and the intake of room keys.
class KeyManager {
public:
    static inline const QString missingKeyText =
        QStringLiteral("The sender has not sent us the session key.");
    static inline const QString corruptedText =
        QStringLiteral("The secure channel with the sender was corrupted.");
    static inline const QString unknownAlgorithmText =
        QStringLiteral("Unknown encryption algorithm.");

    explicit KeyManager(Encryption &encryption);
    ~KeyManager();

    KeyManagerHooks &hooks() { return hooks_; }

    // In memory only. A record whose session id is empty matches any id.
    std::shared_ptr<InboundGroupSessionRecord>
    getInboundGroupSession(const QString &roomId, const QString &sessionId) const;
    // Memory first, then the store; none when unknown or unusable.
    QCoro::Task<std::shared_ptr<InboundGroupSessionRecord>>
    loadInboundGroupSession(QString roomId, QString sessionId);
    // Keeps the better of this and an existing copy, held in memory or only in the store
    // (lower first index, then fewer forwarding hops; a forwarded copy never replaces one
    // received directly), stores it and re-tries the room's preview event. Completes when
    // stored.
    QCoro::Task<void> setInboundGroupSession(QString roomId, QString sessionId, QString senderKey,
                                             QJsonObject content,
                                             InboundGroupSessionOptions options = {});
    // A usable copy held in memory that a copy starting at firstIndex and passed on
    // forwardedCount times would not replace (setInboundGroupSession's rule).
    bool holdsAtLeast(const QString &roomId, const QString &sessionId, qint64 firstIndex,
                      qint64 forwardedCount) const;
    // Records where new devices were given a session (own outbound sessions).
    QCoro::Task<void> updateAllowedAtIndex(QString roomId, QString sessionId,
                                           QMap<QString, QMap<QString, int>> allowedAtIndex);
    // All usable sessions held in memory for a room.
    QList<std::shared_ptr<InboundGroupSessionRecord>>
    inboundGroupSessionsOf(const QString &roomId) const;

    // m.room_key, m.forwarded_room_key and m.room_key_request; other types are ignored.
    QCoro::Task<void> handleToDeviceEvent(ToDeviceEvent event);

    // The decrypted event, or an m.room.encrypted one with msgtype m.bad.encrypted and the
    // reason as body. Never throws. Uses sessions already in memory only.
    Event decryptRoomEventSync(const Event &event);
    // Loads the session from the store first and asks for a missing key.
    QCoro::Task<Event> decryptRoomEvent(Event event);

    // Writes pending replay-index changes now (they are otherwise written once the current
    // batch of decryptions is over).
    QCoro::Task<void> flushIndexes();
    // Completes when the store work started in the background (index writes, re-stored
    // pickles, preview refreshes) is over; the client waits for it before closing its store.
    QCoro::Task<void> waitForPendingWrites();

    // The current backup version; a copy fetched less than backupInfoLifetime ago serves
    // unless useCache is off.
    static constexpr std::chrono::minutes backupInfoLifetime{5};
    QCoro::Task<KeyBackupVersionInfo> getRoomKeysBackupInfo(bool useCache = true);
    // Queues every stored session for the next backup uploads (a new backup version).
    QCoro::Task<void> markInboundGroupSessionsAsNeedingUpload();

    // Run when the backup key (m.megolm_backup.v1) got cached: every room whose preview is
    // undecryptable asks for its key again.
    void onBackupKeyCached(const QString &secret);

    void dispose();

private:
    QCoro::Task<void> handleRoomKey(ToDeviceEvent event);
    QCoro::Task<void> handleForwardedRoomKey(ToDeviceEvent event);
    QCoro::Task<void> storeRecord(std::shared_ptr<InboundGroupSessionRecord> record);
    QCoro::Task<void> refreshLastEvent(QString roomId, QString sessionId);
    void scheduleIndexFlush(const QString &roomAndSessionId);
    void startWrite(QCoro::Task<void> task);
    bool senderOwnsSession(const QString &sender, const InboundGroupSessionRecord &record) const;
    bool mayAccept(const InboundGroupSessionRecord *old,
                   const InboundGroupSessionRecord &fresh) const;

    Encryption &encryption_;
    KeyManagerHooks hooks_;
    // Room id -> session id -> record.
    QHash<QString, QHash<QString, std::shared_ptr<InboundGroupSessionRecord>>> inbound_;
    QSet<QString> dirtyIndexes_;
    QList<std::shared_ptr<SharedOperation>> pendingWrites_;
    bool flushScheduled_ = false;
    std::optional<std::pair<KeyBackupVersionInfo, QDateTime>> backupInfo_;
    std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
};

} // namespace zv
