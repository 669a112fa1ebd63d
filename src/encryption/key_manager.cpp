/*
 * Turns incoming room keys into inbound Megolm sessions, keeps them in memory and in the client's
 * database, and decrypts room events with them. Keys enter through handleToDeviceEvent, pass the
 * checks for direct or forwarded keys, and end in setInboundGroupSession, which decides whether a
 * copy replaces the one already held. decryptRoomEventSync works on the in-memory map alone, while
 * decryptRoomEvent first pulls a missing session from the store. Replay records collect in memory
 * and are flushed in batches by detached writes, which waitForPendingWrites can await. Coroutines
 * that may outlive the manager take a weak copy of lifetime_ before suspending and stop once it
 * has expired.
 */
#include "encryption/key_manager.h"

#include "api/async.h"
#include "api/json_fields.h"
#include "api/json_reads.h"
#include "api/json_text.h"
#include "api/logger.h"
#include "api/matrix_names.h"
#include "client/client.h"
#include "encryption/encryption.h"
#include "encryption/olm_error.h"
#include "encryption/pickle_key.h"
#include "encryption/room_encrypted_content.h"
#include "room/room.h"

#include <QJsonArray>
#include <QTimer>

namespace zv {

namespace {

// An extra key beside the fields of StoredInboundGroupSession: storeRecord adds it to the row and
// loadInboundGroupSession reads it back, since toJson and fromJson do not handle it.
const QString senderUserIdKey = QStringLiteral("sender_user_id");

// The maps and the key content are stored as JSON text inside string fields, so a row holds JSON
// within JSON; objectOfText is the way back.
QString jsonText(const QJsonValue &value) {
    return QString::fromUtf8(encodeJson(value));
}

QJsonObject textMapJson(const QMap<QString, QString> &map) {
    QJsonObject json;
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        json.insert(it.key(), *it);
    }
    return json;
}

// Values that are not strings are dropped one by one, so a malformed entry costs only itself and
// not the rest of the map.
QMap<QString, QString> textMapOf(const QJsonObject &json) {
    QMap<QString, QString> map;
    for (auto it = json.constBegin(); it != json.constEnd(); ++it) {
        if (it->isString()) {
            map.insert(it.key(), it->toString());
        }
    }
    return map;
}

// The nesting is user id, then device id, then message index, as in {"@u:x": {"DEV": 3}}.
QJsonObject allowedJson(const QMap<QString, QMap<QString, int>> &map) {
    QJsonObject json;
    for (auto user = map.constBegin(); user != map.constEnd(); ++user) {
        QJsonObject devices;
        for (auto device = user->constBegin(); device != user->constEnd(); ++device) {
            devices.insert(device.key(), *device);
        }
        json.insert(user.key(), devices);
    }
    return json;
}

// The outer entry is created only when a device with a numeric index turns up, so a user whose
// value is no object, or holds no numbers, leaves no trace in the result.
QMap<QString, QMap<QString, int>> allowedOf(const QJsonObject &json) {
    QMap<QString, QMap<QString, int>> map;
    for (auto user = json.constBegin(); user != json.constEnd(); ++user) {
        const QJsonObject devices = user->toObject();
        for (auto device = devices.constBegin(); device != devices.constEnd(); ++device) {
            if (device->isDouble()) {
                map[user.key()].insert(device.key(), device->toInt());
            }
        }
    }
    return map;
}

// Empty text is answered before the decoder sees it, and a JSON value that is not an object also
// becomes an empty object, so callers can read fields without checking.
QJsonObject objectOfText(const QString &text) {
    if (text.isEmpty()) {
        return {};
    }
    const QJsonValue value = decodeJson(text);
    return value.toObject();
}

// The attached room wins over the event's own id field. The result is empty when neither is known,
// and decryption then finds no session under that id.
QString roomIdOf(const Event &event) {
    if (event.room) {
        return event.room->id();
    }
    return event.roomId.value_or(QString());
}

// Detached store work: a failure is only logged, as for runDetached.
QCoro::Task<void> logged(QCoro::Task<void> task) {
    // The task was taken by value, so it lives in this coroutine's frame until it ends. Catching
    // here matters because nobody awaiting a detached write is obliged to handle its exception.
    try {
        co_await std::move(task);
    } catch (const std::exception &e) {
        Logger::instance().error(QStringLiteral("Error thrown in root zone"), e);
    }
}

// The decryption failure the caller sees, with whether asking other devices could help.
struct GroupDecryptFailure {
    QString message;
    // True when the session is missing or could not decrypt the message, because another copy may
    // start at an earlier index. False for failures that a different copy of the key would not
    // change.
    bool canRequest = false;
};

} // namespace

// Only the uploaded flag may be absent. The nested JSON stays as text here and is parsed later by
// InboundGroupSessionRecord::fromStored.
StoredInboundGroupSession StoredInboundGroupSession::fromJson(const QJsonObject &json) {
    StoredInboundGroupSession stored;
    stored.roomId = requireField<QString>(json, QStringLiteral("room_id"));
    stored.sessionId = requireField<QString>(json, QStringLiteral("session_id"));
    stored.pickle = requireField<QString>(json, QStringLiteral("pickle"));
    stored.content = requireField<QString>(json, QStringLiteral("content"));
    stored.indexes = requireField<QString>(json, QStringLiteral("indexes"));
    stored.allowedAtIndex = requireField<QString>(json, QStringLiteral("allowed_at_index"));
    stored.uploaded = optionalField<bool>(json, QStringLiteral("uploaded"));
    stored.senderKey = requireField<QString>(json, QStringLiteral("sender_key"));
    stored.senderClaimedKeys = requireField<QString>(json, QStringLiteral("sender_claimed_keys"));
    return stored;
}

// An unset uploaded flag is left out instead of being written as false, which matches the optional
// read in fromJson.
QJsonObject StoredInboundGroupSession::toJson() const {
    QJsonObject json{
        {QStringLiteral("room_id"), roomId},  {QStringLiteral("session_id"), sessionId},
        {QStringLiteral("pickle"), pickle},   {QStringLiteral("content"), content},
        {QStringLiteral("indexes"), indexes}, {QStringLiteral("allowed_at_index"), allowedAtIndex}};
    if (uploaded) {
        json.insert(QStringLiteral("uploaded"), *uploaded);
    }
    json.insert(QStringLiteral("sender_key"), senderKey);
    json.insert(QStringLiteral("sender_claimed_keys"), senderClaimedKeys);
    return json;
}

// Entries that are not strings are skipped, so the length that mayAccept and holdsAtLeast compare
// counts only real keys.
QStringList InboundGroupSessionRecord::forwardingChain() const {
    QStringList chain;
    for (const QJsonValue &key :
         content.value(QStringLiteral("forwarding_curve25519_key_chain")).toArray()) {
        if (key.isString()) {
            chain.append(key.toString());
        }
    }
    return chain;
}

std::optional<QString> InboundGroupSessionRecord::senderClaimedEd25519Key() const {
    const auto key = senderClaimedKeys.constFind(algorithm::ed25519);
    if (key == senderClaimedKeys.constEnd()) {
        return std::nullopt;
    }
    return *key;
}

// Rebuilds the live record from a row. Throws OlmError when neither pickle key opens the session;
// oldKey may be null, and otherwise tells the caller that the row should be written again under
// the current key.
InboundGroupSessionRecord
InboundGroupSessionRecord::fromStored(const StoredInboundGroupSession &stored,
                                      const QByteArray &pickleKey, const QString &userId,
                                      bool *oldKey) {
    InboundGroupSessionRecord record;
    record.content = objectOfText(stored.content);
    record.indexes = textMapOf(objectOfText(stored.indexes));
    record.allowedAtIndex = allowedOf(objectOfText(stored.allowedAtIndex));
    record.roomId = stored.roomId;
    record.sessionId = stored.sessionId;
    record.senderKey = stored.senderKey;
    record.uploaded = stored.uploaded.value_or(false);
    record.senderClaimedKeys = textMapOf(objectOfText(stored.senderClaimedKeys));
    // Rows without claimed keys of their own fall back to the key content: first the whole
    // sender_claimed_keys object, and only if that is no object the single
    // sender_claimed_ed25519_key string.
    if (record.senderClaimedKeys.isEmpty()) {
        const QJsonValue claimed = record.content.value(QStringLiteral("sender_claimed_keys"));
        const QJsonValue ed = record.content.value(QStringLiteral("sender_claimed_ed25519_key"));
        if (claimed.isObject()) {
            record.senderClaimedKeys = textMapOf(claimed.toObject());
        } else if (ed.isString()) {
            record.senderClaimedKeys.insert(algorithm::ed25519, ed.toString());
        }
    }
    // Cleared before the first attempt, so the caller's variable is defined even when unpickling
    // throws.
    if (oldKey) {
        *oldKey = false;
    }
    try {
        record.session = std::make_shared<InboundGroupSession>(
            InboundGroupSession::unpickle(pickleKey, stored.pickle));
    } catch (const OlmError &) {
        Logger::instance().debug(
            QStringLiteral("Unable to unpickle inboundGroupSession. Try LibOlm format."));
        // The second attempt uses a key derived from the user id. Success is reported through
        // oldKey, which makes loadInboundGroupSession store the session again with the current
        // pickle key.
        try {
            record.session = std::make_shared<InboundGroupSession>(
                InboundGroupSession::unpickle(pickleKeyFromUserId(userId), stored.pickle));
            if (oldKey) {
                *oldKey = true;
            }
        } catch (const OlmError &e) {
            Logger::instance().error(
                QStringLiteral("[Vodozemac] Unable to unpickle inboundGroupSession"), e);
            // Passed on so that no record without a session leaves this method;
            // loadInboundGroupSession catches it and answers null.
            throw;
        }
    }
    return record;
}

// The inverse of fromStored, except that senderUserId is not part of the result and has to be
// added by storeRecord.
StoredInboundGroupSession InboundGroupSessionRecord::toStored(const QByteArray &pickleKey) const {
    StoredInboundGroupSession stored;
    stored.roomId = roomId;
    stored.sessionId = sessionId;
    stored.pickle = session ? session->pickle(pickleKey) : QString();
    stored.content = jsonText(content);
    stored.indexes = jsonText(textMapJson(indexes));
    stored.allowedAtIndex = jsonText(allowedJson(allowedAtIndex));
    // Only true is written. An absent flag reads back as false through value_or in fromStored, so
    // nothing is lost.
    if (uploaded) {
        stored.uploaded = true;
    }
    stored.senderKey = senderKey;
    stored.senderClaimedKeys = jsonText(textMapJson(senderClaimedKeys));
    return stored;
}

// Both callbacks registered here hold a plain this pointer, so the manager must still exist
// whenever the secret storage calls them.
KeyManager::KeyManager(Encryption &encryption)
    : encryption_(encryption) {
    SecretStorage &ssss = encryption_.ssss();
    // A backup key must be that of the current backup version.
    ssss.registerValidator(secretName::megolmBackup, [this](QString secret) {
        return encryption_.onlineKeyBackup().backupKeyValidator(std::move(secret));
    });
    ssss.registerCacheCallback(secretName::megolmBackup,
                               [this](const QString &secret) { onBackupKeyCached(secret); });
}

// Answers from the cached copy while it is younger than backupInfoLifetime, otherwise asks the
// server. If the request throws, the cache keeps its previous value and time stamp, since both are
// assigned only after the answer.
QCoro::Task<KeyBackupVersionInfo> KeyManager::getRoomKeysBackupInfo(bool useCache) {
    Client &client = encryption_.client();
    const QDateTime now = client.clock().now();
    if (useCache && backupInfo_ &&
        backupInfo_->second.msecsTo(now) <
            std::chrono::duration_cast<std::chrono::milliseconds>(backupInfoLifetime).count()) {
        // A copy: co_return would move out of the member otherwise.
        KeyBackupVersionInfo cached = backupInfo_->first;
        co_return cached;
    }
    KeyBackupVersionInfo info = co_await client.getRoomKeysVersionCurrent();
    // The time is read again after the reply, so a slow request does not eat into the lifetime of
    // the cached copy.
    backupInfo_ = std::make_pair(info, client.clock().now());
    co_return info;
}

// A newly cached backup key may open sessions that were out of reach before. The record of
// automatic requests is cleared first, then the rooms whose preview is still undecrypted are asked
// for again; the secret itself is not needed here.
void KeyManager::onBackupKeyCached(const QString &) {
    if (hooks_.clearAutoRequests) {
        hooks_.clearAutoRequests();
    }
    if (!hooks_.maybeAutoRequest) {
        return;
    }
    for (const auto &room : encryption_.client().rooms) {
        // can_request_session is the mark decryptRoomEventSync leaves in the content of a failed
        // event. Previews without it are skipped, as are rooms that have no last event.
        if (!room->lastEvent() || room->lastEvent()->type != eventType::roomEncrypted ||
            room->lastEvent()->content.value(QStringLiteral("can_request_session")) !=
                QJsonValue(true)) {
            continue;
        }
        const auto sessionId =
            tryGetValue<QString>(room->lastEvent()->content, QStringLiteral("session_id"));
        const auto senderKey =
            tryGetValue<QString>(room->lastEvent()->content, QStringLiteral("sender_key"));
        if (sessionId && senderKey) {
            hooks_.maybeAutoRequest(room->id(), *sessionId, *senderKey);
        }
    }
}

KeyManager::~KeyManager() = default;

// Replacing the token expires the weak copies taken so far, so coroutines that check them stop at
// their next check. Work started after this call takes the new token and runs normally.
void KeyManager::dispose() {
    lifetime_ = std::make_shared<int>(0);
}

// Looks in memory only and may return a record that is not usable(), so callers check that
// themselves. Null means no match; loadInboundGroupSession is the variant that also asks the
// store.
std::shared_ptr<InboundGroupSessionRecord>
KeyManager::getInboundGroupSession(const QString &roomId, const QString &sessionId) const {
    const auto room = inbound_.constFind(roomId);
    if (room == inbound_.constEnd()) {
        return nullptr;
    }
    const auto record = room->value(sessionId);
    // A record with an empty session id is accepted under the key it was filed with, whereas one
    // that names a different session is treated as absent.
    if (record && (record->sessionId == sessionId || record->sessionId.isEmpty())) {
        return record;
    }
    return nullptr;
}

// Tells whether an offered copy would bring nothing new. Holding index 5 when 8 is offered gives
// true, and when 3 is offered gives false. At equal indexes a directly received copy is enough,
// and a forwarded one is enough if its chain is no longer than the offered one: 1 hop held against
// 2 offered gives true.
bool KeyManager::holdsAtLeast(const QString &roomId, const QString &sessionId, qint64 firstIndex,
                              qint64 forwardedCount) const {
    const auto held = getInboundGroupSession(roomId, sessionId);
    if (!held || !held->usable() || held->sessionId != sessionId) {
        return false;
    }
    const qint64 index = held->firstKnownIndex();
    if (index != firstIndex) {
        return index < firstIndex;
    }
    return !held->forwarded() || held->forwardingChain().size() <= forwardedCount;
}

// Lists the sessions loaded so far; those that are only in the store do not appear until something
// loads them.
QList<std::shared_ptr<InboundGroupSessionRecord>>
KeyManager::inboundGroupSessionsOf(const QString &roomId) const {
    QList<std::shared_ptr<InboundGroupSessionRecord>> result;
    for (const auto &record : inbound_.value(roomId)) {
        if (record->usable()) {
            result.append(record);
        }
    }
    return result;
}

// Returns the session from memory or, failing that, from the store, and keeps what it loads. Null
// covers a missing user id, an absent or unreadable row, a row of another room and an unusable
// session.
QCoro::Task<std::shared_ptr<InboundGroupSessionRecord>>
KeyManager::loadInboundGroupSession(QString roomId, QString sessionId) {
    // An entry in memory settles the matter even when it is unusable: the store is not asked, and
    // the caller gets null.
    if (inbound_.value(roomId).contains(sessionId)) {
        auto record = getInboundGroupSession(roomId, sessionId);
        co_return record && record->usable() ? record
                                             : std::shared_ptr<InboundGroupSessionRecord>();
    }
    const QString userId = encryption_.ownUserId();
    if (userId.isEmpty()) {
        co_return std::shared_ptr<InboundGroupSessionRecord>();
    }
    // Taken before the wait, because the manager may be disposed of while the store is read;
    // members must not be touched afterwards without checking it.
    const std::weak_ptr<int> alive = lifetime_;
    ClientDatabase &database = encryption_.client().database();
    const std::optional<QJsonObject> json =
        co_await database.inboundGroupSessionBox().get(sessionId);
    if (!json || alive.expired()) {
        co_return std::shared_ptr<InboundGroupSessionRecord>();
    }
    std::shared_ptr<InboundGroupSessionRecord> record;
    bool oldKey = false;
    try {
        const StoredInboundGroupSession stored = StoredInboundGroupSession::fromJson(*json);
        // Session ids are unique keys of the store; a session filed under another room never
        // decrypts this room's events.
        if (stored.roomId != roomId) {
            co_return std::shared_ptr<InboundGroupSessionRecord>();
        }
        record = std::make_shared<InboundGroupSessionRecord>(InboundGroupSessionRecord::fromStored(
            stored, encryption_.pickleKey(), userId, &oldKey));
        // Rows written without a known sender lack this key, and the field then becomes an empty
        // string, which senderOwnsSession treats as unknown.
        record->senderUserId = json->value(senderUserIdKey).toString();
    } catch (const std::exception &e) {
        Logger::instance().error(
            QStringLiteral("[KeyManager] Unable to load inbound group session"), e);
        co_return std::shared_ptr<InboundGroupSessionRecord>();
    }
    // Another load may have filled the slot while this one waited for the store.
    if (const auto raced = getInboundGroupSession(roomId, sessionId)) {
        co_return raced->usable() ? raced : std::shared_ptr<InboundGroupSessionRecord>();
    }
    // The slot is keyed by the requested id, so a row that names another session must not be filed
    // under it.
    if (!record->usable() || record->sessionId.isEmpty() || record->sessionId != sessionId) {
        co_return std::shared_ptr<InboundGroupSessionRecord>();
    }
    inbound_[roomId].insert(sessionId, record);
    // A session opened with the old key is written back under the current one, detached so that
    // the caller does not wait. storeRecord also puts it in the upload queue again.
    if (oldKey) {
        startWrite(storeRecord(record));
    }
    co_return record;
}

// Decides whether a fresh copy may replace the held one; without a usable old copy anything is
// accepted. With an old copy at index 4, a direct copy at 2 is accepted and one at 6 refused. At
// equal indexes only a shorter chain wins, so 1 hop beats 2, while an exact duplicate is refused
// and causes no write.
bool KeyManager::mayAccept(const InboundGroupSessionRecord *old,
                           const InboundGroupSessionRecord &fresh) const {
    if (!old || !old->usable()) {
        return true;
    }
    // A copy that passed through other devices never replaces one its sender gave us.
    if (fresh.forwarded() && !old->forwarded()) {
        return false;
    }
    const std::uint32_t oldIndex = old->firstKnownIndex();
    const std::uint32_t newIndex = fresh.firstKnownIndex();
    // The ratchet only moves forward, so a copy starting later can read fewer messages. Taking it
    // would lose the messages between the two indexes.
    if (newIndex > oldIndex) {
        return false;
    }
    if (newIndex == oldIndex && fresh.forwardingChain().size() >= old->forwardingChain().size()) {
        return false;
    }
    return true;
}

// Checks a key, compares it with the copy already held, and keeps it in memory and in the store. A
// rejected key ends in a plain return and not in an exception, so awaiting this does not tell the
// caller whether the key was kept.
QCoro::Task<void> KeyManager::setInboundGroupSession(QString roomId, QString sessionId,
                                                     QString senderKey, QJsonObject content,
                                                     InboundGroupSessionOptions options) {
    const QString userId = encryption_.ownUserId();
    if (userId.isEmpty()) {
        co_return;
    }
    // A claimed ed25519 key given by the caller stays as it is. Otherwise it is filled in from the
    // known device with this curve25519 key, or from our own fingerprint key when we are the
    // sender; if neither fits, it stays missing.
    if (!options.senderClaimedKeys.contains(algorithm::ed25519)) {
        if (const auto device = encryption_.deviceByCurve25519Key(senderKey)) {
            if (const auto ed = device->ed25519Key()) {
                options.senderClaimedKeys.insert(algorithm::ed25519, *ed);
            }
        } else if (senderKey == encryption_.identityKey()) {
            if (const auto ed = encryption_.fingerprintKey()) {
                options.senderClaimedKeys.insert(algorithm::ed25519, *ed);
            }
        }
    }
    if (content.value(QStringLiteral("algorithm")).toString() != algorithm::megolm) {
        co_return;
    }
    auto record = std::make_shared<InboundGroupSessionRecord>();
    try {
        const QString key = content.value(QStringLiteral("session_key")).toString();
        // The two key formats are not interchangeable: a forwarded key is in the export format,
        // while a direct one is the signed session key of an m.room_key.
        record->session = std::make_shared<InboundGroupSession>(
            options.forwarded ? InboundGroupSession::import(key)
                              : InboundGroupSession::create(key));
    } catch (const std::exception &e) {
        Logger::instance().error(
            QStringLiteral("[Vodozemac] Could not create new InboundGroupSession"), e);
        co_return;
    }
    // The key must make the session it claims to be.
    if (record->session->sessionId() != sessionId) {
        Logger::instance().error(
            QStringLiteral("[Vodozemac] Could not create new InboundGroupSession"),
            QStringLiteral("the session key is of another session"));
        co_return;
    }
    record->content = content;
    record->allowedAtIndex = options.allowedAtIndex;
    record->roomId = roomId;
    record->sessionId = sessionId;
    record->senderKey = senderKey;
    record->senderClaimedKeys = options.senderClaimedKeys;
    record->uploaded = options.uploaded;
    record->senderUserId = options.senderUserId;
    // The copy to beat may be only in the store (after a restart): judged against memory
    // alone, any copy would replace it and take its replay record with it.
    const std::weak_ptr<int> alive = lifetime_;
    // May also bring the stored copy into memory as a side effect, so even a refused key leaves
    // the older session ready for use.
    std::shared_ptr<InboundGroupSessionRecord> old =
        co_await loadInboundGroupSession(roomId, sessionId);
    if (alive.expired()) {
        co_return;
    }
    // Another copy may have been kept while the store was read.
    if (const auto held = getInboundGroupSession(roomId, sessionId); held && held->usable()) {
        old = held;
    }
    // Nothing suspends between this check and the insertion into inbound_ below, so no other
    // coroutine can change the held copy after it has been judged.
    if (!mayAccept(old.get(), *record)) {
        co_return;
    }
    if (old) {
        // The replay record stays with the session, whichever copy holds its key.
        record->indexes = old->indexes;
        // Entries of the new copy win and the old ones fill the gaps: old {A: 3, B: 5} with new
        // {A: 1} gives {A: 1, B: 5} for that user.
        for (auto user = old->allowedAtIndex.constBegin(); user != old->allowedAtIndex.constEnd();
             ++user) {
            for (auto device = user->constBegin(); device != user->constEnd(); ++device) {
                if (!record->allowedAtIndex.value(user.key()).contains(device.key())) {
                    record->allowedAtIndex[user.key()].insert(device.key(), *device);
                }
            }
        }
        // Forwarded keys arrive without a sender user id, so one learned from an earlier copy is
        // carried over instead of being lost.
        if (record->senderUserId.isEmpty()) {
            record->senderUserId = old->senderUserId;
        }
    }
    // In memory before it is stored, so that events can be decrypted with it while the write is
    // still under way.
    inbound_[roomId].insert(sessionId, record);

    Client &client = encryption_.client();
    // Without a login or with encryption disabled the session stays in memory only: nothing is
    // stored, and the preview is not tried again.
    if (!client.isLogged() || !encryption_.olmManager().enabled()) {
        co_return;
    }
    co_await storeRecord(record);
    if (alive.expired()) {
        co_return;
    }
    // storeRecord queues what it stores for upload, so a session that is already in the backup has
    // to be taken out of the queue afterwards; in the other order it would stay queued.
    if (options.uploaded && client.isLogged()) {
        co_await client.database().inboundGroupSessionsUploadQueueBox().deleteKey(sessionId);
        if (alive.expired()) {
            co_return;
        }
    }
    if (const auto room = client.getRoomById(roomId)) {
        // Re-trying the preview writes the room inside a transaction of its own, which must wait
        // for the sync transaction this key may have arrived in.
        startWrite(refreshLastEvent(roomId, sessionId));
        room->onSessionKeyReceived.add(sessionId);
    }
}

// Writes the full row and queues the session for the key backup. The row is built before the first
// suspension, so it is a snapshot of the record at that point; index changes made later reach the
// store through flushIndexes.
QCoro::Task<void> KeyManager::storeRecord(std::shared_ptr<InboundGroupSessionRecord> record) {
    ClientDatabase &database = encryption_.client().database();
    QJsonObject json = record->toStored(encryption_.pickleKey()).toJson();
    if (!record->senderUserId.isEmpty()) {
        json.insert(senderUserIdKey, record->senderUserId);
    }
    const QString sessionId = record->sessionId;
    const QString roomId = record->roomId;
    // Plain writes: a room key usually arrives inside the sync's transaction, which a
    // transaction of our own would wait for until the sync is over.
    co_await database.inboundGroupSessionBox().put(sessionId, json);
    // Comes second so that a failed write of the session leaves no queue entry pointing at it. The
    // queue maps the session id to its room id.
    co_await database.inboundGroupSessionsUploadQueueBox().put(sessionId, roomId);
}

// Queues the stored sessions again whatever their uploaded flag says. Only the room id is read
// from each row, so no session needs to be unpickled, and an id that is already queued is simply
// written again.
QCoro::Task<void> KeyManager::markInboundGroupSessionsAsNeedingUpload() {
    ClientDatabase &database = encryption_.client().database();
    const BoxEntries<QJsonObject> stored = co_await database.inboundGroupSessionBox().getAllValues(
        [](const QString &sessionId, const std::exception &e) {
            Logger::instance().warning(
                QStringLiteral("[KeyManager] Unreadable stored session ") + sessionId, e);
        });
    for (const auto &[sessionId, json] : stored) {
        const QString roomId = json.value(QStringLiteral("room_id")).toString();
        co_await database.inboundGroupSessionsUploadQueueBox().put(sessionId, roomId);
    }
}

// Merges the given indexes into the record and the stored row, replacing the value of a device
// that is already listed. The session must be in memory already, since this does not load it.
QCoro::Task<void>
KeyManager::updateAllowedAtIndex(QString roomId, QString sessionId,
                                 QMap<QString, QMap<QString, int>> allowedAtIndex) {
    const auto record = getInboundGroupSession(roomId, sessionId);
    if (!record) {
        Logger::instance().warning(QStringLiteral("Tried to update inbound group session as "
                                                  "uploaded which wasnt found in the database!"));
        co_return;
    }
    for (auto user = allowedAtIndex.constBegin(); user != allowedAtIndex.constEnd(); ++user) {
        for (auto device = user->constBegin(); device != user->constEnd(); ++device) {
            record->allowedAtIndex[user.key()].insert(device.key(), *device);
        }
    }
    ClientDatabase &database = encryption_.client().database();
    const std::optional<QJsonObject> stored =
        co_await database.inboundGroupSessionBox().get(sessionId);
    // The record in memory has been updated by now and stays so even when there is no row to
    // change.
    if (!stored) {
        Logger::instance().warning(QStringLiteral("Tried to update inbound group session as "
                                                  "uploaded which wasnt found in the database!"));
        co_return;
    }
    QJsonObject json = *stored;
    // Only this field of the row is replaced, which spares a new pickle and a new upload. It is
    // taken from the record after the read, so a merge made by another call in the meantime is
    // included.
    json.insert(QStringLiteral("allowed_at_index"), jsonText(allowedJson(record->allowedAtIndex)));
    co_await database.inboundGroupSessionBox().put(sessionId, json);
}

// Tries the room's preview again once its key has arrived. It acts only if the last event is still
// encrypted and belongs to this very session; otherwise the key has no bearing on the preview.
QCoro::Task<void> KeyManager::refreshLastEvent(QString roomId, QString sessionId) {
    Client &client = encryption_.client();
    const auto room = client.getRoomById(roomId);
    if (!room || !room->lastEvent() || room->lastEvent()->type != eventType::roomEncrypted ||
        room->lastEvent()->content.value(QStringLiteral("session_id")).toString() != sessionId) {
        co_return;
    }
    Event decrypted = decryptRoomEventSync(*room->lastEvent());
    // Still encrypted means that decryption failed again, so the old preview stays and no update
    // is sent out.
    if (decrypted.type == eventType::roomEncrypted) {
        co_return;
    }
    room->setLastEvent(decrypted);
    SyncUpdate update;
    RoomsUpdate rooms;
    // The update carries an empty entry for this room, filed under the list that matches the
    // membership. Anything besides join, invite and knock goes under leave.
    switch (room->membership()) {
    case Membership::join:
        rooms.join = QMap<QString, JoinedRoomUpdate>{{roomId, JoinedRoomUpdate{}}};
        break;
    case Membership::invite:
        rooms.invite = QMap<QString, InvitedRoomUpdate>{{roomId, InvitedRoomUpdate{}}};
        break;
    case Membership::knock:
        rooms.knock = QMap<QString, KnockRoomUpdate>{{roomId, KnockRoomUpdate{}}};
        break;
    default:
        rooms.leave = QMap<QString, LeftRoomUpdate>{{roomId, LeftRoomUpdate{}}};
        break;
    }
    update.rooms = rooms;
    co_await room->applySyntheticSyncUpdate(update);
    // Comes last, so that listeners find the new last event set and the update applied.
    room->onUpdate.add(roomId);
}

// Sends each key event to its handler. Other types are ignored, and a key request is dropped when
// no hook has been set for it.
QCoro::Task<void> KeyManager::handleToDeviceEvent(ToDeviceEvent event) {
    if (event.type == eventType::roomKey) {
        co_await handleRoomKey(std::move(event));
    } else if (event.type == eventType::forwardedRoomKey) {
        co_await handleForwardedRoomKey(std::move(event));
    } else if (event.type == eventType::roomKeyRequest) {
        if (hooks_.handleRoomKeyRequest) {
            co_await hooks_.handleRoomKeyRequest(std::move(event));
        }
    }
}

// Accepts a key straight from the device that made the session. The sender key is taken from the
// encrypted envelope and not from the content, which the sender could fill with any value.
QCoro::Task<void> KeyManager::handleRoomKey(ToDeviceEvent event) {
    const QJsonValue sessionIdValue = event.content.value(QStringLiteral("session_id"));
    Logger::instance().verbose(QStringLiteral("[KeyManager] Received room key with session ") +
                               sessionIdValue.toString());
    if (!event.encryptedContent) {
        Logger::instance().verbose(QStringLiteral("[KeyManager] not encrypted, ignoring..."));
        co_return;
    }
    const QJsonValue roomIdValue = event.content.value(QStringLiteral("room_id"));
    if (!roomIdValue.isString() || !sessionIdValue.isString()) {
        Logger::instance().warning(
            QStringLiteral("Either room_id or session_id are not the expected type or missing"));
        co_return;
    }
    Logger::instance().verbose(QStringLiteral("[KeyManager] Keeping room key"));
    InboundGroupSessionOptions options;
    // Olm decryption made sure the envelope came from a device of this user with this key.
    options.senderUserId = event.sender;
    const QString senderKey =
        event.encryptedContent->value(QStringLiteral("sender_key")).toString();
    co_await setInboundGroupSession(roomIdValue.toString(), sessionIdValue.toString(), senderKey,
                                    event.content, options);
}

// Accepts a session copy passed on by another device. The forwarder must be a known device of the
// event's sender and must be entitled to forward this key; only then is the chain extended and the
// key handed to setInboundGroupSession.
QCoro::Task<void> KeyManager::handleForwardedRoomKey(ToDeviceEvent event) {
    if (!event.encryptedContent) {
        // Only the type and sender: the content would be key material.
        Logger::instance().warning(
            QStringLiteral("Ignoring an unencrypted forwarded key from a to device message from ") +
            event.sender);
        co_return;
    }
    QJsonObject content = event.content;
    const QJsonValue roomIdValue = content.value(QStringLiteral("room_id"));
    const QJsonValue sessionIdValue = content.value(QStringLiteral("session_id"));
    if (!roomIdValue.isString() || !sessionIdValue.isString()) {
        Logger::instance().warning(
            QStringLiteral("Either room_id or session_id are not the expected type or missing"));
        co_return;
    }
    const QString roomId = roomIdValue.toString();
    const QString sessionId = sessionIdValue.toString();
    const QString forwarderKey =
        event.encryptedContent->value(QStringLiteral("sender_key")).toString();
    const std::shared_ptr<DeviceKeys> forwarder = encryption_.deviceOf(event.sender, forwarderKey);
    if (!forwarder) {
        co_return;
    }
    // This is the forwarder's statement of who made the session, in contrast to forwarderKey,
    // which comes from the envelope.
    const QString originalSenderKey = content.value(QStringLiteral("sender_key")).toString();

    // Our own verified devices may forward any key; anyone else only the answer to our own
    // request, and only from the device that made the session.
    const bool ownTrusted = forwarder->userId() == encryption_.ownUserId() &&
                            forwarder->isVerified() && !forwarder->isBlocked() &&
                            forwarder->hasValidSelfSignature();
    bool answersRequest = false;
    if (hooks_.outgoingRequestDevices) {
        if (const auto asked = hooks_.outgoingRequestDevices(roomId, sessionId)) {
            for (const auto &device : *asked) {
                if (device->userId() == forwarder->userId() &&
                    device->deviceId == forwarder->deviceId) {
                    // Being asked is not enough: the answering device must also hold the key the
                    // session was made with. If devices A and B were asked and B made the session,
                    // B's answer counts here and A's does not.
                    answersRequest = forwarderKey == originalSenderKey;
                    break;
                }
            }
        }
    }
    if (!ownTrusted && !answersRequest) {
        Logger::instance().warning(
            QStringLiteral("[KeyManager] Refusing a forwarded room key from ") + event.sender +
            u':' + forwarder->deviceId);
        co_return;
    }

    QJsonArray chain = content.value(QStringLiteral("forwarding_curve25519_key_chain")).toArray();
    // The sender's list does not yet contain the sender itself. A chain [K1] arriving from K2 is
    // kept as [K1, K2], so the copy counts as two hops when it is compared with others.
    chain.append(forwarderKey);
    content.insert(QStringLiteral("forwarding_curve25519_key_chain"), chain);
    const QJsonValue claimed = content.value(QStringLiteral("sender_claimed_ed25519_key"));
    if (!claimed.isString()) {
        Logger::instance().warning(QStringLiteral("sender_claimed_ed255519_key has wrong type"));
        co_return;
    }
    InboundGroupSessionOptions options;
    // Makes setInboundGroupSession import the key from the export format. senderUserId stays unset
    // because event.sender is the forwarder and not necessarily the session's owner.
    options.forwarded = true;
    options.senderClaimedKeys.insert(algorithm::ed25519, claimed.toString());
    const std::weak_ptr<int> alive = lifetime_;
    co_await setInboundGroupSession(roomId, sessionId, originalSenderKey, content, options);
    if (alive.expired()) {
        co_return;
    }
    // Only answers to our own request are reported; a key taken solely because it came from our
    // own verified device ends here.
    if (answersRequest && hooks_.forwardedKeyAccepted) {
        co_await hooks_.forwardedKeyAccepted(roomId, sessionId, forwarder);
    }
}

// Decrypts without suspending, using only sessions in memory. Events that are not encrypted, are
// redacted or carry no Megolm ciphertext come back unchanged. A failure caught here is not thrown:
// it becomes an event that is still of the encrypted type, with the reason in its body.
Event KeyManager::decryptRoomEventSync(const Event &event) {
    if (event.type != eventType::roomEncrypted || event.isRedacted()) {
        return event;
    }
    const RoomEncryptedContent encrypted = RoomEncryptedContent::fromJson(event.content);
    if (!encrypted.ciphertextMegolm) {
        return event;
    }
    const QString roomId = roomIdOf(event);
    bool canRequest = false;
    QJsonObject decryptedContent;
    QString decryptedType;
    std::optional<GroupDecryptFailure> failure;
    try {
        if (encrypted.algorithm != algorithm::megolm) {
            throw DecryptError(unknownAlgorithmText);
        }
        if (!encrypted.sessionId) {
            throw DecryptError(missingKeyText);
        }
        const auto record = getInboundGroupSession(roomId, *encrypted.sessionId);
        if (!record || !record->usable()) {
            canRequest = true;
            throw DecryptError(missingKeyText);
        }
        // Set before the call because decrypt may throw for an index earlier than the first known
        // one, which another copy could cover. It is reset once decryption succeeds, as the later
        // checks do not depend on which copy is held.
        canRequest = true;
        const GroupDecryptResult result =
            record->session->decrypt(encrypted.ciphertextMegolm->toLatin1());
        canRequest = false;

        // Guards against replay by tying each ratchet index to one event. Index 7 is kept as
        // "key-7" with a value like "$abc|1000". Decrypting the same event again matches and
        // passes, while a different event at index 7 is refused.
        const QString indexKey = QStringLiteral("key-") + QString::number(result.messageIndex);
        const QString indexValue =
            event.eventId + u'|' + QString::number(event.originServerTs.toMSecsSinceEpoch());
        const auto seen = record->indexes.constFind(indexKey);
        if (seen != record->indexes.constEnd() && *seen != indexValue) {
            Logger::instance().error(
                QStringLiteral("[Decrypt] Could not decrypt due to a corrupted session."));
            throw DecryptError(corruptedText);
        }
        // Only a new index is recorded and marked for writing, so reading the same history again
        // causes no store traffic.
        if (seen == record->indexes.constEnd()) {
            record->indexes.insert(indexKey, indexValue);
            scheduleIndexFlush(roomId + u'|' + record->sessionId);
        }

        const QJsonObject payload = decodeJsonObject(QString::fromUtf8(result.plaintext));
        // A session belongs to one room and one sender: a payload made for another room, or a
        // session whose device is not one of the event sender's, does not speak for this event.
        if (payload.value(QStringLiteral("room_id")).toString() != roomId) {
            throw DecryptError(QStringLiteral("The message was encrypted for another room."));
        }
        if (!senderOwnsSession(event.sender, *record)) {
            throw DecryptError(
                QStringLiteral("The session's sender is not a device of the event's sender."));
        }
        const QJsonValue type = payload.value(QStringLiteral("type"));
        const QJsonValue content = payload.value(QStringLiteral("content"));
        if (!type.isString() || !content.isObject()) {
            throw DecryptError(QStringLiteral("Decrypted message has no type or content"));
        }
        decryptedType = type.toString();
        decryptedContent = content.toObject();
    } catch (const std::exception &e) {
        Logger::instance().debug(QStringLiteral("Could not decrypt event"), e);
        failure = GroupDecryptFailure{exceptionText(e), canRequest};
        // The project's own exceptions carry a bare message, which is preferred because it is
        // compared with missingKeyText below.
        if (const auto *known = dynamic_cast<const Exception *>(&e)) {
            failure->message = known->message();
        }
    }

    if (failure) {
        // If the failing event used the session we currently send with, that session is given up
        // through the hook. A missing key is exempt, since it says nothing about the state of the
        // session.
        if (failure->message != missingKeyText && encrypted.sessionId && hooks_.outboundSessionId &&
            hooks_.discardOutboundSession &&
            hooks_.outboundSessionId(roomId) == *encrypted.sessionId) {
            hooks_.discardOutboundSession(roomId);
        }
        // The original content is kept here because the session_id and sender_key in it are needed
        // later to request the key and to match it on arrival. In the other case only the message
        // remains, so neither the request mark nor the ciphertext is carried along.
        if (failure->canRequest) {
            decryptedContent = event.content;
            decryptedContent.insert(QStringLiteral("body"), failure->message);
            decryptedContent.insert(QStringLiteral("msgtype"), msgType::badEncrypted);
            decryptedContent.insert(QStringLiteral("can_request_session"), true);
        } else {
            decryptedContent = {{QStringLiteral("msgtype"), msgType::badEncrypted},
                                {QStringLiteral("body"), failure->message}};
        }
        decryptedType = eventType::roomEncrypted;
    }
    // The relation is read from the unencrypted part of the event and replaces one in the payload.
    // It is copied for failed events too, so they keep their place in a thread or reply.
    const QJsonValue relation = event.content.value(contentKey::relatesTo);
    if (!relation.isUndefined()) {
        decryptedContent.insert(contentKey::relatesTo, relation);
    }
    Event result(decryptedContent, decryptedType, event.eventId, event.sender, event.originServerTs,
                 event.room, event.status, event.unsignedData, event.stateKey, std::nullopt,
                 static_cast<const MatrixEvent &>(event));
    result.roomId = event.roomId;
    // An event that knows its room only through the room object gets the id filled in, so the
    // result can be matched to its room either way.
    if (!result.roomId && !roomId.isEmpty()) {
        result.roomId = roomId;
    }
    return result;
}

// Ties a session to the event's sender so that a user cannot speak through someone else's session.
// A known device of the sender with this key settles it, and our own identity key counts for our
// own events even without a device entry.
bool KeyManager::senderOwnsSession(const QString &sender,
                                   const InboundGroupSessionRecord &record) const {
    if (encryption_.deviceOf(sender, record.senderKey)) {
        return true;
    }
    if (sender == encryption_.ownUserId() && record.senderKey == encryption_.identityKey()) {
        return true;
    }
    // A device that has since left its user's list still owns what it sent before, but a key
    // that now names a device of someone else does not.
    return !record.senderUserId.isEmpty() && record.senderUserId == sender &&
           !encryption_.deviceByCurve25519Key(record.senderKey);
}

// The variant that may wait for the store: it loads a missing session, decrypts, and asks for the
// key if that could help. An exception along the way is logged and the event is returned as it
// came.
QCoro::Task<Event> KeyManager::decryptRoomEvent(Event event) {
    if (event.type != eventType::roomEncrypted || event.isRedacted()) {
        co_return event;
    }
    try {
        const QString roomId = roomIdOf(event);
        const QJsonValue sessionId = event.content.value(QStringLiteral("session_id"));
        if (sessionId.isString()) {
            const auto record = getInboundGroupSession(roomId, sessionId.toString());
            if (!record || !record->usable()) {
                const std::weak_ptr<int> alive = lifetime_;
                co_await loadInboundGroupSession(roomId, sessionId.toString());
                // The manager is gone or disposed of, so its sessions and hooks must not be used
                // any more; the caller gets the event still encrypted.
                if (alive.expired()) {
                    co_return event;
                }
            }
        }
        Event result = decryptRoomEventSync(event);
        // The flag is present only for failures that another copy of the key could cure, so
        // refused replays or payloads for another room do not trigger a request.
        if (result.type == eventType::roomEncrypted &&
            result.content.value(QStringLiteral("can_request_session")).toBool() &&
            sessionId.isString() && hooks_.maybeAutoRequest) {
            hooks_.maybeAutoRequest(roomId, sessionId.toString(),
                                    result.content.value(QStringLiteral("sender_key")).toString());
        }
        co_return result;
    } catch (const std::exception &e) {
        Logger::instance().error(QStringLiteral("[Decrypt] Could not decrpyt event"), e);
    }
    co_return event;
}

// Starts a detached write and keeps its handle so that it can be awaited later. Finished ones are
// removed first, which keeps the list from growing with each write.
void KeyManager::startWrite(QCoro::Task<void> task) {
    pendingWrites_.removeIf([](const std::shared_ptr<SharedOperation> &op) { return op->done(); });
    pendingWrites_.append(SharedOperation::start(logged(std::move(task))));
}

// Waits for the writes known at this moment, including replay records that were still waiting for
// their timer. Writes started during the wait are not covered.
QCoro::Task<void> KeyManager::waitForPendingWrites() {
    if (!dirtyIndexes_.isEmpty()) {
        startWrite(flushIndexes());
    }
    // A copy, because startWrite may change the member list while this coroutine is suspended in
    // the loop.
    const QList<std::shared_ptr<SharedOperation>> pending = pendingWrites_;
    for (const auto &operation : pending) {
        co_await operation->wait();
    }
}

// Marks a session, given as room id and session id joined by a bar, as having unsaved indexes. If
// 200 events of one session are decrypted in a row, the set holds one key and one timer is
// started.
void KeyManager::scheduleIndexFlush(const QString &key) {
    dirtyIndexes_.insert(key);
    if (flushScheduled_) {
        return;
    }
    flushScheduled_ = true;
    const std::weak_ptr<int> alive = lifetime_;
    // One write per session for a whole batch of decryptions: rewriting the full map after
    // every event would make reading a long history quadratic.
    QTimer::singleShot(0, [this, alive] {
        if (!alive.expired()) {
            startWrite(flushIndexes());
        }
    });
}

QCoro::Task<void> KeyManager::flushIndexes() {
    // Reset before the first wait, so that indexes recorded while this flush is writing can
    // schedule another one.
    flushScheduled_ = false;
    // The set is taken over whole and left empty, so a session that becomes dirty during the loop
    // is not lost but goes to the next flush.
    const QSet<QString> dirty = std::exchange(dirtyIndexes_, {});
    const std::weak_ptr<int> alive = lifetime_;
    for (const QString &key : dirty) {
        // The split is at the first bar: "!r:x|abc" gives the room "!r:x" and the session "abc".
        // Any further bar would belong to the session id.
        const QString roomId = key.section(u'|', 0, 0);
        const QString sessionId = key.section(u'|', 1);
        const auto record = getInboundGroupSession(roomId, sessionId);
        if (!record) {
            continue;
        }
        // Taken before the read suspends. An index added after this point marks the session dirty
        // again and is written by a later flush.
        const QString indexes = jsonText(textMapJson(record->indexes));
        try {
            ClientDatabase &database = encryption_.client().database();
            const std::optional<QJsonObject> stored =
                co_await database.inboundGroupSessionBox().get(sessionId);
            if (alive.expired()) {
                co_return;
            }
            if (!stored) {
                Logger::instance().warning(
                    QStringLiteral("Tried to update inbound group session indexes of a session "
                                   "which was not found in the database!"));
                continue;
            }
            QJsonObject json = *stored;
            // Only the indexes are replaced in the row just read, so the pickle and the other
            // fields keep their stored values.
            json.insert(QStringLiteral("indexes"), indexes);
            co_await database.inboundGroupSessionBox().put(sessionId, json);
            if (alive.expired()) {
                co_return;
            }
        } catch (const std::exception &e) {
            // A failure concerns this session only and the loop goes on. The key is not marked
            // dirty again, but the record still has its indexes in memory, and the next new one
            // causes the full map to be written.
            Logger::instance().error(QStringLiteral("Ignoring error for updating indexes"), e);
        }
    }
}

} // namespace zv
