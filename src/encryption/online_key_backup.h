#pragma once

#include "api/async.h"
#include "api/cached_stream_controller.h"
#include "api/key_backup_data.h"
#include "client/native_implementations.h"

#include <QJsonObject>
#include <QString>
#include <qcorotask.h>

#include <memory>

namespace zv {

class Encryption;

// The payload of one backup upload: each stored session ({"session": the stored record,
// "is_verified"}) encrypted to the backup's public key. Sessions that do not unpickle are
// left out. Safe on any thread; this is the client's native generateUploadKeys.
QJsonObject generateBackupUploadKeys(const GenerateUploadKeysArgs &args);

// The online key backup of the account's room keys (m.megolm_backup.v1.curve25519-aes-sha2):
// every room key goes to the server after the sync it arrived in, and comes back from there
// when it is missing here. The backup's private key is the secret m.megolm_backup.v1.
class OnlineKeyBackup {
public:
    static constexpr int maxSessionsPerUpload = 50;

    explicit OnlineKeyBackup(Encryption &encryption);

    // The backup is set up for the account and its key is cached here.
    QCoro::Task<bool> isBackupUsable();
    // One session from the backup; the server's refusal (such as M_NOT_FOUND) is passed on.
    QCoro::Task<void> loadSingleKey(QString roomId, QString sessionId);
    // Every backed-up session of the current version.
    QCoro::Task<void> loadAllKeys();
    // Nothing unless the backup is usable and the version's public key is that of the
    // cached private key. A session that does not decrypt is skipped, and so is one this
    // device already holds as well as the backup says it has it. The sessions are decrypted
    // on the thread pool, restoreChunkSize at a time, so a large backup never holds up the
    // event loop.
    static constexpr qsizetype restoreChunkSize = 100;
    QCoro::Task<void> restoreFromBackup(KeyBackupData keys);
    // Uploads up to maxSessionsPerUpload queued sessions. One run at a time: with
    // skipIfRunning a call during a run returns at once, else it waits for it first.
    // Failures are logged; the sessions stay queued for the next run.
    QCoro::Task<void> uploadBackupKeys(bool skipIfRunning = false);
    // Runs uploads until the queue is empty or a run sends nothing more; fails when a run
    // failed (the session must not end with room keys the backup lacks).
    QCoro::Task<void> uploadAllPending();
    // A candidate private key (base64) of the current backup version.
    QCoro::Task<bool> backupKeyValidator(QString secret);
    // One upload after every processed sync.
    void startAutoUploadKeys();
    void dispose();

private:
    QCoro::Task<void> uploadRun();
    QCoro::Task<std::optional<QString>> usablePublicKey(QString privateKey, bool fresh,
                                                        QString *version);

    Encryption &encryption_;
    std::shared_ptr<SharedOperation> running_;
    // The failure of the last run; none when it succeeded or had nothing to do.
    std::exception_ptr lastRunFailure_;
    Subscription syncSubscription_;
    std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
};

} // namespace zv
