#pragma once

#include "api/clock.h"
#include "api/exception.h"
#include "client/client_database.h"
#include "client/credential_store.h"
#include "client/plain_notifier.h"
#include "store/sqlite_database.h"

#include <QString>
#include <qcorotask.h>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace zv {

// A failure about the database key: never a sign of a damaged file, and
// never worth a retry.
class DatabaseKeyError : public Exception {
public:
    using Exception::Exception;
};

// The credential store failed while reading the database password.
class DatabaseKeyUnreadableError : public DatabaseKeyError {
public:
    explicit DatabaseKeyUnreadableError(QString credentialStoreError);
    const QString &credentialStoreError() const { return credentialStoreError_; }

private:
    QString credentialStoreError_;
};

// No password can be kept in the credential store. The account's database
// is then not opened at all rather than used unencrypted.
class DatabaseEncryptionUnavailableError : public DatabaseKeyError {
public:
    explicit DatabaseEncryptionUnavailableError(QString credentialStoreError);
    const QString &credentialStoreError() const { return credentialStoreError_; }

private:
    QString credentialStoreError_;
};

// An encrypted database file exists but the credential store has no
// password for it; the file is kept as it is.
class DatabaseKeyMissingError : public DatabaseKeyError {
public:
    explicit DatabaseKeyMissingError(const QString &path);
};

// The stored password does not open the existing encrypted file; the file is
// kept as it is.
class DatabaseKeyRejectedError : public DatabaseKeyError {
public:
    DatabaseKeyRejectedError(const QString &path, const QString &sqliteError);
};

// The key does not open the file's first page: a wrong key or a damaged page, which
// SQLCipher cannot tell apart; openClientDatabase tells them apart.
class FirstPageRejectedError : public SqliteException {
public:
    using SqliteException::SqliteException;
};

// The database file is damaged: the opening sets it aside and starts a fresh one.
class DamagedDatabaseError : public Exception {
public:
    DamagedDatabaseError(const QString &path, const QString &reason);
};

// Encrypting a plain database failed; the plain file is kept.
class DatabaseEncryptionMigrationError : public Exception {
public:
    using Exception::Exception;
};

// What opening an account's database needs from the platform and the shell.
struct ClientDatabaseEnvironment {
    std::shared_ptr<CredentialStore> credentialStore;
    std::shared_ptr<PlainNotifier> notifier;
    std::shared_ptr<Clock> clock = Clock::system();
    // None where the platform has no such directory.
    std::optional<QString> supportDirectory;
    // The user's own cache location, which holds the download cache.
    std::optional<QString> cacheDirectory;
    // The app setting noEncryptionWarningShown. Unset, the warning is shown
    // every time.
    std::function<bool()> noEncryptionWarningShown;
    std::function<QCoro::Task<void>()> setNoEncryptionWarningShown;

    // The platform's directories, with the given services.
    static ClientDatabaseEnvironment platform(std::shared_ptr<CredentialStore> credentialStore,
                                              std::shared_ptr<PlainNotifier> notifier);
};

// The credential-store entry of the database password.
inline const QString databasePasswordKey = QStringLiteral("database_password");
inline const QString fileCacheDirectoryName = QStringLiteral("zavivari_download_cache");

// Opens the account's encrypted database: one retry after a second, and a
// damaged file set aside before a third try.
QCoro::Task<std::unique_ptr<ClientDatabase>>
openClientDatabase(QString accountName, ClientDatabaseEnvironment environment);

QString databaseFilePath(const QString &accountName, const ClientDatabaseEnvironment &environment);

// The stored password, or a new one stored first. With createWhenMissing
// off, none when nothing is stored.
QCoro::Task<std::optional<QString>>
getDatabasePassword(const ClientDatabaseEnvironment &environment, bool createWhenMissing = true);

QCoro::Task<std::optional<QString>>
getFileCacheDirectory(const ClientDatabaseEnvironment &environment, SqliteDatabase &database);

bool isDamagedDatabaseError(const std::exception_ptr &error);

// Renames the file and its companions with a ".broken-" suffix.
QCoro::Task<void> setAsideDamagedDatabase(QString path, SqliteDatabase &database, qint64 nowMs);

// Encrypts a plain database file in place: the encrypted copy replaces the
// plain file only once it has been checked.
QCoro::Task<void> migratePlainDatabaseToEncrypted(QString path, QString password,
                                                  SqliteDatabase &database);

// Keys the open connection, checks its pages and sets its options; before any other
// statement. A damaged page fails it with DamagedDatabaseError.
QCoro::Task<void> configureDatabaseConnection(QString password, SqliteDatabase &database);

QCoro::Task<void> notifyDatabaseInitError(std::exception_ptr error,
                                          const ClientDatabaseEnvironment &environment);
QCoro::Task<void> warnEncryptionUnsupportedOnce(QString errorText,
                                                const ClientDatabaseEnvironment &environment);

} // namespace zv
