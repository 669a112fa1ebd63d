/*
 * Stores one client's account record, rooms, events and encryption keys as boxes of key-value rows
 * over a single SQLite database. open() comes first: it opens the collection, compares the stored
 * version with the current one and migrates older data. Writes that belong together run in one
 * transaction, and several methods accept a running transaction so that a caller can join them to
 * its own. Boxes also cache rows in memory, so deleting rows behind their back calls for clearing
 * those caches too.
 */
#include "client/client_database.h"

#include "api/logger.h"
#include "api/matrix_names.h"
#include "store/tuple_key.h"

#include <QJsonDocument>

namespace zv {

namespace {

// The version sits in the same box as the account record, which is why getClient has to filter it
// out.
const QString versionKey = QStringLiteral("version");
const QString syncFilterIdKey = QStringLiteral("sync_filter_id");
const QString prevBatchKey = QStringLiteral("prev_batch");
// Entries under this prefix are found by their key alone, so clearCache can drop them without
// knowing their names.
const QString customCachePrefix = QStringLiteral("custom_cache_");

// A legacy device or cross-signing entry can be carried over when it names
// its id and its signed key content is a JSON object (stored as text or map).
bool isReadableLegacyKeyEntry(const QJsonObject &entry, const QString &idField) {
    // An entry without a usable id could not be filed, because the migrated lists use that id as
    // the key.
    const QJsonValue id = entry.value(idField);
    if (!id.isString() || id.toString().isEmpty()) {
        return false;
    }
    const QJsonValue content = entry.value(QStringLiteral("content"));
    if (content.isObject()) {
        return true;
    }
    if (content.isString()) {
        // Text that does not parse gives a null document, and an array gives a document that is
        // not an object, so both are refused here without a separate error check.
        return QJsonDocument::fromJson(content.toString().toUtf8()).isObject();
    }
    return false;
}

// value(0) gives an empty string for a key without parts, where at(0) would be out of range. In
// the legacy key boxes the first part is the user id.
QString firstKeyPart(const QString &key) {
    return TupleKey::fromString(key).parts.value(0);
}

} // namespace

// Handed to the collection when it is constructed, so a new box has to be listed here as well as
// declared as a member. The names for user device keys, their outdated flags and cross-signing
// keys have no member any more; they remain because migrateUserDeviceKeys still reads and clears
// them.
const QStringList &ClientDatabase::knownBoxNames() {
    static const QStringList names{
        QStringLiteral("box_client"),
        QStringLiteral("box_account_data"),
        QStringLiteral("box_rooms"),
        QStringLiteral("box_to_device_queue"),
        QStringLiteral("box_preload_room_states"),
        QStringLiteral("box_non_preload_room_states"),
        QStringLiteral("box_room_members"),
        QStringLiteral("box_room_account_data"),
        QStringLiteral("box_inbound_group_session"),
        QStringLiteral("box_inbound_group_sessions_upload_queue"),
        QStringLiteral("box_outbound_group_session"),
        QStringLiteral("box_olm_session"),
        QStringLiteral("box_user_device_keys"),
        QStringLiteral("box_user_device_keys_outdated"),
        QStringLiteral("box_cross_signing_keys"),
        QStringLiteral("box_ssss_cache"),
        QStringLiteral("box_presences"),
        QStringLiteral("box_timeline_fragments"),
        QStringLiteral("box_events"),
        QStringLiteral("box_seen_device_ids"),
        QStringLiteral("box_seen_device_keys"),
        QStringLiteral("box_user_profiles"),
        QStringLiteral("box_read_receipts"),
        QStringLiteral("box_device_keys_list"),
        QStringLiteral("box_last_sent_olm_messages"),
    };
    return names;
}

// Members are initialised in the order of their declaration, not of this list. The collection
// reads name_ and database_, and each box takes the collection, so the class has to declare them
// in that order. The collection uses the members because the parameters have already been moved
// from.
ClientDatabase::ClientDatabase(QString name, std::shared_ptr<SqliteDatabase> database,
                               std::optional<QString> fileCacheDirectory, qint64 maxFileSize)
    : name_(std::move(name))
    , database_(std::move(database))
    , fileCacheDirectory_(std::move(fileCacheDirectory))
    , maxFileSize_(maxFileSize)
    , collection_(name_, knownBoxNames(), database_)
    , client_(QStringLiteral("box_client"), collection_)
    , accountData_(QStringLiteral("box_account_data"), collection_)
    , rooms_(QStringLiteral("box_rooms"), collection_)
    , toDeviceQueue_(QStringLiteral("box_to_device_queue"), collection_)
    , preloadRoomStates_(QStringLiteral("box_preload_room_states"), collection_)
    , nonPreloadRoomStates_(QStringLiteral("box_non_preload_room_states"), collection_)
    , roomMembers_(QStringLiteral("box_room_members"), collection_)
    , roomAccountData_(QStringLiteral("box_room_account_data"), collection_)
    , inboundGroupSession_(QStringLiteral("box_inbound_group_session"), collection_)
    , inboundGroupSessionsUploadQueue_(QStringLiteral("box_inbound_group_sessions_upload_queue"),
                                       collection_)
    , outboundGroupSession_(QStringLiteral("box_outbound_group_session"), collection_)
    , olmSession_(QStringLiteral("box_olm_session"), collection_)
    , ssssCache_(QStringLiteral("box_ssss_cache"), collection_)
    , presences_(QStringLiteral("box_presences"), collection_)
    , timelineFragments_(QStringLiteral("box_timeline_fragments"), collection_)
    , events_(QStringLiteral("box_events"), collection_)
    , seenDeviceIds_(QStringLiteral("box_seen_device_ids"), collection_)
    , seenDeviceKeys_(QStringLiteral("box_seen_device_keys"), collection_)
    , userProfiles_(QStringLiteral("box_user_profiles"), collection_)
    , readReceipts_(QStringLiteral("box_read_receipts"), collection_)
    , deviceKeysList_(QStringLiteral("box_device_keys_list"), collection_)
    , lastSentOlmMessages_(QStringLiteral("box_last_sent_olm_messages"), collection_) {
    // An initial sync writes every room's events, timeline and states once; kept in memory
    // they would hold a large account's whole history long after it is stored.
    events_.setCacheLimit(eventCacheLimit);
    preloadRoomStates_.setCacheLimit(eventCacheLimit);
    nonPreloadRoomStates_.setCacheLimit(eventCacheLimit);
    roomMembers_.setCacheLimit(eventCacheLimit);
    rooms_.setCacheLimit(roomCacheLimit);
    timelineFragments_.setCacheLimit(roomCacheLimit);
}

// Has three outcomes. No version, or one that is not a number, gets the current version written.
// The same number changes nothing. Any other number is migrated.
QCoro::Task<void> ClientDatabase::open() {
    co_await collection_.open();
    const std::optional<QString> stored = co_await client_.get(versionKey);
    bool isNumber = false;
    // isNumber stays false when nothing is stored, because toInt is not called then; a new
    // database and an unparsable version therefore take the same branch.
    const int storedVersion = stored ? stored->toInt(&isNumber) : 0;
    if (!isNumber) {
        co_await client_.put(versionKey, QString::number(version));
    } else if (storedVersion != version) {
        co_await migrate(storedVersion);
    }
}

// Asks SQLite to give back the memory of this connection. The rows cached in the boxes are
// separate and stay.
QCoro::Task<void> ClientDatabase::releaseCachedPages() {
    co_await collection_.database().execute(QStringLiteral("PRAGMA shrink_memory"));
}

// Takes the store from oldVersion to the current version. Stored version 24 only moves power
// levels and keeps the cache. Version 11 converts the device keys and keeps the cache too. Version
// 7 fills the upload queue, converts the keys and then clears the cache. Version 15 matches none
// of the steps and only clears the cache.
QCoro::Task<void> ClientDatabase::migrate(int oldVersion) {
    Logger::instance().info(QStringLiteral("Migrate store database from version %1 to %2")
                                .arg(oldVersion)
                                .arg(version));
    if (oldVersion == 24) {
        // Power levels became preloaded: the rooms keep their cache and only those rows
        // change box, together with the version, so an interrupted run starts over.
        co_await transaction([this](StoreTransaction &t) -> QCoro::Task<void> {
            co_await movePreloadedStateType(eventType::roomPowerLevels, t);
            co_await client_.put(versionKey, QString::number(version), &t);
        });
        co_return;
    }
    // Group sessions that still need uploading are noted in a queue of session id to room id. The
    // sessions themselves stay in their box.
    if (oldVersion < 8) {
        const BoxEntries<QJsonObject> sessions = co_await inboundGroupSession_.getAllValues();
        QList<std::pair<QString, QString>> notUploaded;
        for (const auto &[sessionId, session] : sessions) {
            // A session without the flag counts as not uploaded, so it is queued rather than
            // forgotten.
            if (!session.value(QStringLiteral("uploaded")).toBool(false)) {
                notUploaded.append(
                    {sessionId, session.value(QStringLiteral("room_id")).toString()});
            }
        }
        Logger::instance().info(
            QStringLiteral("Move %1 inbound group sessions to upload to their own queue...")
                .arg(sessions.size()));
        // The queue is keyed by session id, so running this step again after an interruption
        // rewrites the same rows and adds no duplicates.
        co_await transaction([this, &notUploaded](StoreTransaction &t) -> QCoro::Task<void> {
            for (const auto &[sessionId, roomId] : std::as_const(notUploaded)) {
                co_await inboundGroupSessionsUploadQueue_.put(sessionId, roomId, &t);
            }
        });
    }
    if (oldVersion < 12) {
        co_await transaction([this](StoreTransaction &t) -> QCoro::Task<void> {
            co_await migrateUserDeviceKeys(t);
        });
        // If the run stops between the commit above and this write, the next start repeats the key
        // migration, which then finds the outdated box empty and returns at once.
        co_await client_.put(versionKey, QString::number(version));
        // Data from version 11 needs nothing further, so it leaves before the cache is cleared.
        // Lower versions go on.
        if (oldVersion == 11) {
            co_return;
        }
    }
    // Also removes the stored sync position. Were it kept, the next sync would bring only later
    // changes and the cleared rooms would stay incomplete.
    co_await clearCache();
    co_await client_.put(versionKey, QString::number(version));
}

// Moves the rows of one state type between the two state boxes under unchanged keys. Put and
// delete share the caller's transaction, so after a failure a row is not left in both boxes or in
// neither.
QCoro::Task<void> ClientDatabase::movePreloadedStateType(QString type,
                                                         StoreTransaction &transaction) {
    // The keys are collected up front, so deleting rows in the loop does not disturb the
    // iteration.
    const QStringList keys = co_await nonPreloadRoomStates_.getAllKeys();
    for (const QString &key : keys) {
        // The second part of a state key is the event type. value(1) yields an empty string for a
        // shorter key, which then simply does not match.
        if (TupleKey::fromString(key).parts.value(1) != type) {
            continue;
        }
        const std::optional<QJsonObject> value =
            co_await nonPreloadRoomStates_.get(key, skipUnreadable(QStringLiteral("state event")));
        if (!value) {
            // Kept where it is: an unreadable row is not dropped by a migration.
            continue;
        }
        co_await preloadRoomStates_.put(key, *value, &transaction);
        co_await nonPreloadRoomStates_.deleteKey(key, &transaction);
    }
}

// Turns three legacy boxes, with one row per device, per cross-signing key and per outdated flag,
// into one list per user. It reads everything and builds the lists in memory first, and only then
// clears the old boxes and writes the new rows, all in the caller's transaction.
QCoro::Task<void> ClientDatabase::migrateUserDeviceKeys(StoreTransaction &transaction) {
    Box<QJsonObject> legacyDeviceKeys(QStringLiteral("box_user_device_keys"), collection_);
    Box<bool> legacyOutdated(QStringLiteral("box_user_device_keys_outdated"), collection_);
    Box<QJsonObject> legacyCrossSigningKeys(QStringLiteral("box_cross_signing_keys"), collection_);

    const BoxEntries<bool> outdated = co_await legacyOutdated.getAllValues();
    // The outdated box decides which users get a list. When it is empty there is nothing to build,
    // and returning here leaves the other two legacy boxes uncleared.
    if (outdated.isEmpty()) {
        co_return;
    }
    const BoxEntries<QJsonObject> devices = co_await legacyDeviceKeys.getAllValues();
    const BoxEntries<QJsonObject> crossSigningKeys = co_await legacyCrossSigningKeys.getAllValues();

    // The last sent message moves to its own box under the same device key. This pass covers every
    // device row, including those that the checks below reject.
    for (const auto &[key, device] : devices) {
        const QJsonValue lastSent = device.value(QStringLiteral("last_sent_message"));
        if (lastSent.isString() && !lastSent.toString().isEmpty()) {
            co_await lastSentOlmMessages_.put(key, lastSent.toString(), &transaction);
        }
    }

    QList<std::pair<QString, QJsonObject>> lists;
    for (const auto &[userId, isOutdated] : outdated) {
        // Starts from the stored flag and can only change to true. A user stored as up to date
        // with three devices, one of them lacking a device id, ends with two devices and an
        // outdated list, which records that the list is incomplete.
        bool listOutdated = isOutdated;
        QJsonObject deviceKeys;
        for (const auto &[key, device] : devices) {
            // The rows of all users come in one collection, so each user's pass scans them all and
            // picks its own by the first key part. The work grows with users times rows, and it is
            // done once per migration.
            if (firstKeyPart(key) != userId) {
                continue;
            }
            if (!isReadableLegacyKeyEntry(device, QStringLiteral("device_id"))) {
                Logger::instance().warning(QStringLiteral("Skipping invalid user device key"), key);
                listOutdated = true;
                continue;
            }
            // The row is const here, so the field that now has its own box is removed from a copy.
            QJsonObject entry = device;
            entry.remove(QStringLiteral("last_sent_message"));
            // Filed under the device id from the row itself, not the one in the box key; if two
            // rows name the same id, the later one replaces the earlier.
            deviceKeys.insert(device.value(QStringLiteral("device_id")).toString(), entry);
        }
        QJsonObject crossSigning;
        for (const auto &[key, crossSigningKey] : crossSigningKeys) {
            if (firstKeyPart(key) != userId) {
                continue;
            }
            if (!isReadableLegacyKeyEntry(crossSigningKey, QStringLiteral("public_key"))) {
                Logger::instance().warning(QStringLiteral("Skipping invalid cross siging key"),
                                           key);
                listOutdated = true;
                continue;
            }
            // Cross-signing keys are filed by their public key in the same way. The entry is
            // stored whole, since it has no field to strip.
            crossSigning.insert(crossSigningKey.value(QStringLiteral("public_key")).toString(),
                                crossSigningKey);
        }
        QJsonObject list;
        list.insert(QStringLiteral("user_id"), userId);
        list.insert(QStringLiteral("outdated"), listOutdated);
        list.insert(QStringLiteral("device_keys"), deviceKeys);
        list.insert(QStringLiteral("cross_signing_keys"), crossSigning);
        lists.append({userId, list});
    }

    // Clearing comes after all reading, and in the same transaction as the writes below, so a
    // failure in between keeps the old rows.
    co_await legacyDeviceKeys.clear(&transaction);
    co_await legacyCrossSigningKeys.clear(&transaction);
    co_await legacyOutdated.clear(&transaction);

    for (const auto &[userId, list] : std::as_const(lists)) {
        Logger::instance().debug(QStringLiteral("Migrate user keys"), userId);
        co_await deviceKeysList_.put(userId, list, &transaction);
    }
}

// Writes the record like updateClient and in addition forgets the stored sync filter id, so a
// filter id from an earlier record does not carry over to the inserted one.
QCoro::Task<void> ClientDatabase::insertClient(StoredClientRecord record,
                                               StoreTransaction *running) {
    co_await transaction(
        [&](StoreTransaction &t) -> QCoro::Task<void> {
            co_await writeClientRecord(t, record);
            co_await client_.deleteKey(syncFilterIdKey, &t);
        },
        running);
}

// Replaces the stored record as a whole and keeps the sync filter id. Optional fields left unset
// are deleted, so the caller has to pass the full record and not just what changed.
QCoro::Task<void> ClientDatabase::updateClient(StoredClientRecord record,
                                               StoreTransaction *running) {
    co_await transaction(
        [&](StoreTransaction &t) -> QCoro::Task<void> { co_await writeClientRecord(t, record); },
        running);
}

// Server, token and user id are written unconditionally. The optional fields go through
// putOrDelete, so a record without a refresh token removes the one stored before, and a record
// without prevBatch removes the sync position.
QCoro::Task<void> ClientDatabase::writeClientRecord(StoreTransaction &transaction,
                                                    const StoredClientRecord &record) {
    std::optional<QString> expiresAt;
    if (record.tokenExpiresAt) {
        // The box holds strings, so the time is kept as milliseconds since the epoch in decimal:
        // five seconds after the epoch becomes "5000".
        expiresAt = QString::number(record.tokenExpiresAt->toMSecsSinceEpoch());
    }
    co_await client_.put(QStringLiteral("homeserver_url"), record.homeserverUrl, &transaction);
    co_await client_.put(QStringLiteral("token"), record.token, &transaction);
    co_await putOrDelete(QStringLiteral("token_expires_at"), expiresAt, transaction);
    co_await putOrDelete(QStringLiteral("refresh_token"), record.refreshToken, transaction);
    co_await putOrDelete(QStringLiteral("oidc_client_id"), record.oidcClientId, transaction);
    co_await client_.put(QStringLiteral("user_id"), record.userId, &transaction);
    co_await putOrDelete(QStringLiteral("device_id"), record.deviceId, transaction);
    co_await putOrDelete(QStringLiteral("device_name"), record.deviceName, transaction);
    co_await putOrDelete(prevBatchKey, record.prevBatch, transaction);
    co_await putOrDelete(QStringLiteral("olm_account"), record.olmAccount, transaction);
}

// Only an unset optional deletes the row; an empty string is a value and is stored.
QCoro::Task<void> ClientDatabase::putOrDelete(QString key, std::optional<QString> value,
                                              StoreTransaction &transaction) {
    if (value) {
        co_await client_.put(key, *value, &transaction);
    } else {
        co_await client_.deleteKey(key, &transaction);
    }
}

void ClientDatabase::warnUnreadable(const QString &what, const QString &key,
                                    const std::exception &error) {
    // The two-argument arg() fills both places in one pass, so a key that itself contains "%1" is
    // not expanded again.
    Logger::instance().warning(QStringLiteral("Skipping unreadable stored %1 %2").arg(what, key),
                               error);
}

// The returned handler owns its copy of what and does not capture the database object, so it stays
// valid after this call returns.
UnreadableValueHandler ClientDatabase::skipUnreadable(QString what) {
    return [what = std::move(what)](const QString &key, const std::exception &error) {
        warnUnreadable(what, key, error);
    };
}

// Returns the stored rows as a plain map, or nothing when no client is stored. open() writes the
// version even into a new database, so without the filter a store that has no account would look
// as if it had one.
QCoro::Task<std::optional<QMap<QString, QString>>> ClientDatabase::getClient() {
    const BoxEntries<QString> entries = co_await client_.getAllValues();
    QMap<QString, QString> record;
    for (const auto &[key, value] : entries) {
        if (key != versionKey) {
            record.insert(key, value);
        }
    }
    if (record.isEmpty()) {
        co_return std::nullopt;
    }
    co_return record;
}

// Drops what a new sync can deliver again, and the outbound group sessions. The login data, the
// inbound group and Olm sessions, the device key lists and the to-device queue are not touched, so
// the account stays logged in and can still decrypt.
QCoro::Task<void> ClientDatabase::clearCache(StoreTransaction *running) {
    co_await transaction(
        [this](StoreTransaction &t) -> QCoro::Task<void> {
            co_await rooms_.clear(&t);
            co_await accountData_.clear(&t);
            co_await roomAccountData_.clear(&t);
            co_await preloadRoomStates_.clear(&t);
            co_await nonPreloadRoomStates_.clear(&t);
            co_await roomMembers_.clear(&t);
            co_await events_.clear(&t);
            co_await timelineFragments_.clear(&t);
            co_await outboundGroupSession_.clear(&t);
            co_await presences_.clear(&t);
            co_await userProfiles_.clear(&t);
            co_await readReceipts_.clear(&t);
            // Has to go together with the rooms: without this position the next sync is a full one
            // and fills the boxes again.
            co_await client_.deleteKey(prevBatchKey, &t);
            const QStringList keys = co_await client_.getAllKeys();
            for (const QString &key : keys) {
                if (key.startsWith(customCachePrefix)) {
                    co_await client_.deleteKey(key, &t);
                }
            }
        },
        running);
}

// Affects memory only. Every box member has to appear here, because clear() deletes rows without
// going through the boxes; one left out would go on serving deleted rows.
void ClientDatabase::clearAllBoxCaches() {
    client_.clearCache();
    accountData_.clearCache();
    rooms_.clearCache();
    toDeviceQueue_.clearCache();
    preloadRoomStates_.clearCache();
    nonPreloadRoomStates_.clearCache();
    roomMembers_.clearCache();
    roomAccountData_.clearCache();
    inboundGroupSession_.clearCache();
    inboundGroupSessionsUploadQueue_.clearCache();
    outboundGroupSession_.clearCache();
    olmSession_.clearCache();
    ssssCache_.clearCache();
    presences_.clearCache();
    timelineFragments_.clearCache();
    events_.clearCache();
    seenDeviceIds_.clearCache();
    seenDeviceKeys_.clearCache();
    userProfiles_.clearCache();
    readReceipts_.clearCache();
    deviceKeysList_.clearCache();
    lastSentOlmMessages_.clearCache();
}

// Empties the whole collection, account record and keys included, whereas clearCache keeps those.
QCoro::Task<void> ClientDatabase::clear() {
    clearAllBoxCaches();
    co_await collection_.clear();
    // A read while the rows were being deleted may have cached some of them.
    clearAllBoxCaches();
}

// Closes the collection but leaves the values cached in the boxes as they are.
QCoro::Task<void> ClientDatabase::close() {
    co_await collection_.close();
}

} // namespace zv
