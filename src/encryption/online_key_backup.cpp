#include "encryption/online_key_backup.h"

#include "api/json_text.h"
#include "api/logger.h"
#include "api/matrix_names.h"
#include "api/time_slice.h"
#include "client/client.h"
#include "encryption/encryption.h"
#include "encryption/pk_encryption.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtConcurrent>
#include <qcorofuture.h>

#include <variant>

namespace zv {

namespace {

QJsonObject claimedKeysJson(const QMap<QString, QString> &keys) {
    QJsonObject json;
    for (auto it = keys.constBegin(); it != keys.constEnd(); ++it) {
        json.insert(it.key(), it.value());
    }
    return json;
}

} // namespace

QJsonObject generateBackupUploadKeys(const GenerateUploadKeysArgs &args) {
    try {
        KeyBackupData data;
        for (const QJsonValue &value : args.sessions) {
            const QJsonObject entry = value.toObject();
            InboundGroupSessionRecord record;
            try {
                record = InboundGroupSessionRecord::fromStored(
                    StoredInboundGroupSession::fromJson(
                        entry.value(QStringLiteral("session")).toObject()),
                    args.pickleKey, args.userId);
            } catch (const std::exception &) {
                continue;
            }
            if (!record.usable()) {
                continue;
            }
            const QStringList chain = record.forwardingChain();
            const QJsonObject payload{
                {QStringLiteral("algorithm"), algorithm::megolm},
                {QStringLiteral("forwarding_curve25519_key_chain"),
                 QJsonArray::fromStringList(chain)},
                {QStringLiteral("sender_key"), record.senderKey},
                {QStringLiteral("sender_claimed_keys"), claimedKeysJson(record.senderClaimedKeys)},
                {QStringLiteral("session_key"),
                 record.session->exportAt(record.firstKnownIndex())}};
            KeyBackupSessionData session;
            session.firstMessageIndex = record.firstKnownIndex();
            session.forwardedCount = chain.size();
            session.isVerified = entry.value(QStringLiteral("is_verified")).toBool();
            session.sessionData =
                pkEncryptToPublicKey(args.backupPublicKey, QString::fromUtf8(encodeJson(payload)));
            data.rooms[record.roomId].sessions.insert(record.sessionId, session);
        }
        return data.toJson();
    } catch (const std::exception &e) {
        Logger::instance().error(QStringLiteral("[Key Manager] Error generating payload"), e);
        throw;
    }
}

OnlineKeyBackup::OnlineKeyBackup(Encryption &encryption)
    : encryption_(encryption) {}

QCoro::Task<bool> OnlineKeyBackup::isBackupUsable() {
    SecretStorage &ssss = encryption_.ssss();
    if (!ssss.isSecret(secretName::megolmBackup)) {
        co_return false;
    }
    co_return (co_await ssss.getCached(secretName::megolmBackup)).has_value();
}

QCoro::Task<std::optional<QString>> OnlineKeyBackup::usablePublicKey(QString privateKey, bool fresh,
                                                                     QString *version) {
    const KeyBackupVersionInfo info =
        co_await encryption_.keyManager().getRoomKeysBackupInfo(!fresh);
    const QString publicKey = pkPublicKeyFromPrivateKey(privateKey);
    if (info.algorithm != BackupAlgorithm::mMegolmBackupV1Curve25519AesSha2 ||
        info.authData.value(QStringLiteral("public_key")).toString() != publicKey) {
        co_return std::nullopt;
    }
    if (version) {
        *version = info.version;
    }
    co_return publicKey;
}

QCoro::Task<void> OnlineKeyBackup::loadSingleKey(QString roomId, QString sessionId) {
    const KeyBackupVersionInfo info = co_await encryption_.keyManager().getRoomKeysBackupInfo();
    const KeyBackupSessionData session =
        co_await encryption_.client().getRoomKeyBySessionId(roomId, sessionId, info.version);
    KeyBackupData keys;
    keys.rooms[roomId].sessions.insert(sessionId, session);
    co_await restoreFromBackup(std::move(keys));
}

QCoro::Task<void> OnlineKeyBackup::loadAllKeys() {
    const KeyBackupVersionInfo info = co_await encryption_.keyManager().getRoomKeysBackupInfo();
    KeyBackupData keys = co_await encryption_.client().getRoomKeys(info.version);
    co_await restoreFromBackup(std::move(keys));
}

QCoro::Task<void> OnlineKeyBackup::restoreFromBackup(KeyBackupData keys) {
    if (!co_await isBackupUsable()) {
        co_return;
    }
    const std::optional<QString> privateKey =
        co_await encryption_.ssss().getCached(secretName::megolmBackup);
    if (!privateKey) {
        co_return;
    }
    const std::weak_ptr<int> alive = lifetime_;
    const std::optional<QString> publicKey = co_await usablePublicKey(*privateKey, false, nullptr);
    if (!publicKey || alive.expired()) {
        co_return;
    }
    struct Wanted {
        QString roomId;
        QString sessionId;
        QJsonObject sessionData;
    };
    QList<Wanted> wanted;
    // A backup of tens of thousands of sessions, most of them here already: the walk pauses
    // now and then, so the UI thread is never held for long.
    TimeSlice slice;
    for (auto room = keys.rooms.constBegin(); room != keys.rooms.constEnd(); ++room) {
        const auto &sessions = room->sessions;
        for (auto it = sessions.constBegin(); it != sessions.constEnd(); ++it) {
            if (slice.due()) {
                co_await slice.pause();
                if (alive.expired()) {
                    co_return;
                }
            }
            if (!encryption_.keyManager().holdsAtLeast(room.key(), it.key(), it->firstMessageIndex,
                                                       it->forwardedCount)) {
                wanted.append(Wanted{room.key(), it.key(), it->sessionData});
            }
        }
    }
    // The decrypted record, or the reason it did not decrypt.
    using Decrypted = std::variant<QJsonObject, QString>;
    ClientDatabase &database = encryption_.client().database();
    for (qsizetype start = 0; start < wanted.size(); start += restoreChunkSize) {
        const QList<Wanted> chunk = wanted.mid(start, restoreChunkSize);
        const QString key = *privateKey;
        auto decryptChunk = [chunk, key]() {
            QList<Decrypted> results;
            results.reserve(chunk.size());
            for (const Wanted &entry : chunk) {
                try {
                    results.append(QJsonDocument::fromJson(
                                       pkDecryptWithPrivateKey(key, entry.sessionData).toUtf8())
                                       .object());
                } catch (const std::exception &e) {
                    results.append(QString::fromUtf8(e.what()));
                }
            }
            return results;
        };
        QFuture<QList<Decrypted>> decrypting = QtConcurrent::run(std::move(decryptChunk));
        const QList<Decrypted> results = co_await decrypting;
        if (alive.expired()) {
            co_return;
        }
        // One read for the chunk: each session below then finds what the store holds of it
        // without a query of its own.
        QStringList ids;
        for (const Wanted &entry : chunk) {
            ids.append(entry.sessionId);
        }
        co_await database.inboundGroupSessionBox().getAll(
            ids, [](const QString &, const std::exception &) {});
        if (alive.expired()) {
            co_return;
        }
        for (qsizetype i = 0; i < chunk.size(); ++i) {
            if (const QString *error = std::get_if<QString>(&results[i])) {
                Logger::instance().error(QStringLiteral("[Vodozemac] Error decrypting room key"),
                                         *error);
                continue;
            }
            QJsonObject decrypted = std::get<QJsonObject>(results[i]);
            const QJsonValue senderKey = decrypted.value(QStringLiteral("sender_key"));
            if (!senderKey.isString()) {
                continue;
            }
            const QString &roomId = chunk[i].roomId;
            const QString &sessionId = chunk[i].sessionId;
            decrypted.insert(QStringLiteral("session_id"), sessionId);
            decrypted.insert(QStringLiteral("room_id"), roomId);
            InboundGroupSessionOptions options;
            options.forwarded = true;
            options.uploaded = true;
            const QJsonObject claimed =
                decrypted.value(QStringLiteral("sender_claimed_keys")).toObject();
            for (auto key = claimed.constBegin(); key != claimed.constEnd(); ++key) {
                if (key->isString()) {
                    options.senderClaimedKeys.insert(key.key(), key->toString());
                }
            }
            co_await encryption_.keyManager().setInboundGroupSession(
                roomId, sessionId, senderKey.toString(), decrypted, options);
            if (alive.expired()) {
                co_return;
            }
        }
    }
}

QCoro::Task<void> OnlineKeyBackup::uploadBackupKeys(bool skipIfRunning) {
    if (!encryption_.client().userID()) {
        co_return;
    }
    const std::weak_ptr<int> alive = lifetime_;
    if (running_ && !running_->done()) {
        if (skipIfRunning) {
            co_return;
        }
        const std::shared_ptr<SharedOperation> earlier = running_;
        co_await earlier->wait();
        if (alive.expired()) {
            co_return;
        }
    }
    std::shared_ptr<SharedOperation> run = SharedOperation::start(uploadRun());
    running_ = run;
    co_await run->wait();
}

QCoro::Task<void> OnlineKeyBackup::uploadRun() {
    const std::weak_ptr<int> alive = lifetime_;
    lastRunFailure_ = nullptr;
    try {
        if (!co_await isBackupUsable() || alive.expired()) {
            co_return;
        }
        ClientDatabase &database = encryption_.client().database();
        QStringList ids = co_await database.inboundGroupSessionsUploadQueueBox().getAllKeys();
        if (alive.expired() || ids.isEmpty()) {
            co_return;
        }
        ids = ids.mid(0, maxSessionsPerUpload);
        const QList<std::optional<QJsonObject>> stored =
            co_await database.inboundGroupSessionBox().getAll(ids);
        const std::optional<QString> privateKey =
            co_await encryption_.ssss().getCached(secretName::megolmBackup);
        if (alive.expired() || !privateKey) {
            co_return;
        }
        QString version;
        const std::optional<QString> publicKey =
            co_await usablePublicKey(*privateKey, true, &version);
        if (alive.expired() || !publicKey) {
            co_return;
        }
        GenerateUploadKeysArgs args;
        args.backupPublicKey = *publicKey;
        args.userId = encryption_.client().userID().value_or(QString());
        args.pickleKey = encryption_.pickleKey();
        QStringList uploaded;
        for (qsizetype i = 0; i < ids.size(); ++i) {
            if (!stored[i]) {
                continue;
            }
            const auto device = encryption_.deviceByCurve25519Key(
                stored[i]->value(QStringLiteral("sender_key")).toString());
            args.sessions.append(QJsonObject{
                {QStringLiteral("session"), *stored[i]},
                {QStringLiteral("is_verified"), device != nullptr && device->isVerified()}});
            uploaded.append(ids[i]);
        }
        if (uploaded.isEmpty()) {
            co_return;
        }
        const std::shared_ptr<NativeImplementations> native =
            encryption_.client().options().nativeImplementations;
        QJsonObject payload;
        if (native && native->computations().generateUploadKeys) {
            payload = co_await native->generateUploadKeys(std::move(args));
        } else {
            // Not configured: still off the UI thread.
            QFuture<QJsonObject> future = QtConcurrent::run(generateBackupUploadKeys, args);
            payload = co_await future;
        }
        if (alive.expired()) {
            co_return;
        }
        Logger::instance().info(
            QStringLiteral("[Key Manager] Uploading %1 room keys...").arg(uploaded.size()));
        KeyBackupData keys = KeyBackupData::fromJson(payload);
        co_await encryption_.client().putRoomKeys(version, std::move(keys));
        if (alive.expired()) {
            co_return;
        }
        for (const QString &sessionId : std::as_const(uploaded)) {
            co_await database.inboundGroupSessionsUploadQueueBox().deleteKey(sessionId);
        }
    } catch (const std::exception &e) {
        Logger::instance().error(QStringLiteral("[Key Manager] Error uploading room keys"), e);
        if (!alive.expired()) {
            lastRunFailure_ = std::current_exception();
        }
    }
}

QCoro::Task<void> OnlineKeyBackup::uploadAllPending() {
    const std::weak_ptr<int> alive = lifetime_;
    Box<QString> &queue = encryption_.client().database().inboundGroupSessionsUploadQueueBox();
    qsizetype left = (co_await queue.getAllKeys()).size();
    while (left > 0 && !alive.expired()) {
        co_await uploadBackupKeys(false);
        if (alive.expired()) {
            co_return;
        }
        if (lastRunFailure_) {
            std::rethrow_exception(lastRunFailure_);
        }
        const qsizetype now = (co_await queue.getAllKeys()).size();
        if (now >= left) {
            // Not usable here, or the server's version is not ours: nothing can go.
            co_return;
        }
        left = now;
    }
}

QCoro::Task<bool> OnlineKeyBackup::backupKeyValidator(QString secret) {
    try {
        const std::optional<QString> publicKey = co_await usablePublicKey(secret, true, nullptr);
        co_return publicKey.has_value();
    } catch (const std::exception &) {
        co_return false;
    }
}

void OnlineKeyBackup::startAutoUploadKeys() {
    syncSubscription_ = encryption_.client().onSync.listen(
        &encryption_.client(), [this](const SyncUpdate &) { runDetached(uploadBackupKeys(true)); });
}

void OnlineKeyBackup::dispose() {
    syncSubscription_.cancel();
    lifetime_.reset();
}

} // namespace zv
