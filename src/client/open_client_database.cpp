/*
 * Opens an account's encrypted database, and creates, converts, checks or replaces its file as
 * needed. openClientDatabase runs createClientDatabase through constructDatabaseWithRetry: inspect
 * the file, get the key, encrypt a plain file, open, configure, record the key check. Two groups
 * of failures must stay apart: a DatabaseKeyError ends the work and leaves the file in place,
 * while damage still found on the retry gets the file renamed and a new one made. File access and
 * SQL go through SqliteDatabase::run, and one SqliteDatabase serves all the tries.
 */
#include "client/open_client_database.h"

#include "api/logger.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QStandardPaths>

#include <array>
#include <filesystem>
#include <sqlcipher/sqlite3.h>
#include <system_error>
#include <utility>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace zv {

namespace {

using namespace std::chrono_literals;

// The start of the header of every plain SQLite file.
const QByteArray plainSqliteHeader = QByteArrayLiteral("SQLite format 3");

// Written out rather than left to the library's defaults, so that a file made
// by this build opens in any other SQLCipher build with the same settings
// (these are the SQLCipher 3 defaults; version 4 changed them).
constexpr int cipherPageSize = 4096;
constexpr int cipherKdfIterations = 64000;

// The empty suffix stands for the database file itself, so one loop covers it and the files SQLite
// keeps beside it. They have to move or go together: SQLite could apply a leftover "-journal" or
// "-wal" to a new file of the same name.
const QStringList companionSuffixes{QString(), QStringLiteral("-journal"), QStringLiteral("-wal"),
                                    QStringLiteral("-shm")};

// An empty file counts as missing. "encrypted" only means that the plain header is absent, so a
// file with a ruined start lands there too, and damageSign has to tell the two apart later.
enum class DatabaseFileState { missing, plain, encrypted };

constexpr QFileDevice::Permissions ownerOnly =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

// Makes the directory (with its missing parents) and lets only this user into it. False when
// it cannot be had so: another user's directory, a link, a file system without modes.
bool makeOwnerOnlyDirectory(const QString &directory) {
    // The mode is given at creation, so a new directory is not open to others even for a moment.
    // Missing parents are made first, with their usual modes.
    if (!QFileInfo(directory).isDir()) {
        QDir().mkpath(QFileInfo(directory).absolutePath());
        QDir().mkdir(directory, ownerOnly);
    }
    // Neither call above has its result looked at; a directory that could not be made shows up
    // here.
    const QFileInfo info(directory);
    if (!info.isDir()) {
        throw Exception(QStringLiteral("Unable to create the directory %1").arg(directory));
    }
    // isDir follows links, so a link to a directory gets past the test above and is turned down
    // here.
    if (info.isSymLink()) {
        return false;
    }
#ifdef Q_OS_UNIX
    // The mode alone is not enough: a directory that belongs to another user could be opened up
    // again by that user.
    if (info.ownerId() != ::getuid()) {
        return false;
    }
#endif
    constexpr QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                                QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                                QFileDevice::WriteOther | QFileDevice::ExeOther;
    // Modes are changed only when needed: 0755 lets group and others read and enter, so it becomes
    // 0700, while 0700 is left alone.
    if ((info.permissions() & others) && !QFile::setPermissions(directory, ownerOnly)) {
        return false;
    }
    // Read afresh from the disk, because a file system without modes may accept the change and
    // still report the old bits.
    return !(QFileInfo(directory).permissions() & others);
}

DatabaseFileState inspectDatabaseFile(const QString &path) {
    QFile file(path);
    // An empty file holds nothing that a key would be needed for, and SQLite treats it as a new
    // database, so a new key may be made for it.
    if (!file.exists() || file.size() == 0) {
        return DatabaseFileState::missing;
    }
    // A file that cannot be read must not be classed by guesswork: the wrong state would decide
    // about making a key or converting the file.
    if (!file.open(QIODevice::ReadOnly)) {
        throw Exception(QStringLiteral("Unable to read the database file %1: %2")
                            .arg(path, file.errorString()));
    }
    // SQLCipher starts an encrypted file with a random salt, where a plain one has this 15-byte
    // text.
    return file.read(plainSqliteHeader.size()) == plainSqliteHeader ? DatabaseFileState::plain
                                                                    : DatabaseFileState::encrypted;
}

int cipherMajorVersion(SqliteConnection &connection, QString *versionText = nullptr) {
    const QList<SqlRow> rows = connection.query(QStringLiteral("PRAGMA cipher_version;"));
    if (rows.isEmpty()) {
        throw Exception(
            QStringLiteral("SQLCipher library is not available, please check your dependencies!"));
    }
    const QString version = rows.first().value(0).toString();
    if (versionText) {
        *versionText = version;
    }
    // A version text starting "4.5" gives 4. Text without a leading number gives 0 and so takes
    // the path of the versions before 4.
    return version.section(QLatin1Char('.'), 0, 0).toInt();
}

void applyCipherSettings(SqliteConnection &connection, int cipherMajor,
                         const QString &schema = QString()) {
    const QString prefix = schema.isEmpty() ? QString() : schema + QLatin1Char('.');
    connection.execute(
        QStringLiteral("PRAGMA %1cipher_page_size = %2").arg(prefix).arg(cipherPageSize));
    connection.execute(
        QStringLiteral("PRAGMA %1kdf_iter = %2").arg(prefix).arg(cipherKdfIterations));
    // Version 4 moved to SHA-512 for both, so SHA-1 has to be asked for. Earlier versions use
    // SHA-1 anyway.
    if (cipherMajor >= 4) {
        connection.execute(
            QStringLiteral("PRAGMA %1cipher_hmac_algorithm = HMAC_SHA1").arg(prefix));
        connection.execute(
            QStringLiteral("PRAGMA %1cipher_kdf_algorithm = PBKDF2_HMAC_SHA1").arg(prefix));
    }
}

// Gives the client's rows in key order, so that the migration can compare the lists from the plain
// and the encrypted file directly.
QList<SqlRow> readClientRecord(SqliteConnection &connection) {
    const QList<SqlRow> tables = connection.query(
        QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name = ?"),
        {QStringLiteral("box_client")});
    // Selecting from a missing table would throw. A database without the table gives an empty
    // list, and so must its copy.
    if (tables.isEmpty()) {
        return {};
    }
    return connection.query(QStringLiteral("SELECT k, v FROM box_client ORDER BY k"));
}

// Uses the platform's own form of a path, wide characters on Windows and encoded bytes elsewhere,
// so that names beyond ASCII reach the same file that Qt opens.
std::filesystem::path toFileSystemPath(const QString &path) {
#ifdef Q_OS_WIN
    return std::filesystem::path(path.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

void removeDatabaseFiles(const QString &path) {
    for (const QString &suffix : companionSuffixes) {
        const QString file = path + suffix;
        // QFile::remove also gives false for a file that is not there, so existence is tested
        // first and only a file that stays behind is an error.
        if (QFileInfo::exists(file) && !QFile::remove(file)) {
            throw Exception(QStringLiteral("Unable to remove %1").arg(file));
        }
    }
}

// For clean-up while another failure waits to be rethrown: an exception from here would hide that
// one.
void removeDatabaseFilesQuietly(const QString &path) {
    for (const QString &suffix : companionSuffixes) {
        QFile::remove(path + suffix);
    }
}

// Rethrowing is the way to see the type behind an exception_ptr. The handler also takes the types
// derived from DatabaseKeyError, such as those for a missing or rejected key.
bool isDatabaseKeyError(const std::exception_ptr &error) {
    try {
        std::rethrow_exception(error);
    } catch (const DatabaseKeyError &) {
        return true;
    } catch (...) {
        return false;
    }
}

bool isNotADatabase(const SqliteException &e) {
    // Extended result codes keep the primary code in their low eight bits, so the rest is masked
    // off before comparing.
    return (e.resultCode() & 0xff) == SQLITE_NOTADB;
}

// SQLCipher cannot tell a wrong key from a damaged first page: both fail that page's HMAC,
// and a file overwritten whole looks like a file under another key. What tells them apart
// is kept outside the file: a record next to it of the key it was last opened with (an HMAC
// of a fixed text under the key, which gives nothing away about a random 256-bit key). It
// stays next to the file when the file is copied elsewhere, so a store from another
// installation meets a key that is not its own and is kept.
QString keyCheckPath(const QString &path) {
    return path + QStringLiteral(".key-check");
}

QByteArray keyCheckOf(const QString &password) {
    return QMessageAuthenticationCode::hash(QByteArrayLiteral("ZaviVari database key check"),
                                            password.toUtf8(), QCryptographicHash::Sha256)
        .toHex();
}

std::optional<QByteArray> readKeyCheck(const QString &path) {
    QFile file(keyCheckPath(path));
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    // Drops the line feed that recordKeyCheck adds; the hex digits contain no white space that
    // could be lost with it.
    return file.readAll().trimmed();
}

// An aid for telling damage later, never a reason to fail the open.
void recordKeyCheck(const QString &path, const QString &password) {
    const QByteArray check = keyCheckOf(password);
    // A matching record is not written again on each start. A missing one gives none, which equals
    // no check, so it is written.
    if (readKeyCheck(path) == check) {
        return;
    }
    QSaveFile file(keyCheckPath(path));
    // QSaveFile puts the new text in place only on commit, so a failed write leaves the earlier
    // record whole.
    if (!file.open(QIODevice::WriteOnly) || file.write(check + '\n') < 0 || !file.commit()) {
        Logger::instance().warning(QStringLiteral("Unable to record the database key check"),
                                   file.errorString());
    }
}

// The rule for an encrypted file whose first page the stored key does not open: it is
// damaged when its size is no whole number of pages, or when the record next to it says the
// stored key is the one it was last opened with; otherwise it is taken to be under another
// key and kept as it is (so is a store of an older build that has no record yet). Gives why
// it is damaged, or none.
std::optional<QString> damageSign(const QString &path, const QString &password) {
    // SQLite writes whole pages only, and every file of this program has pages of this size.
    const qint64 size = QFileInfo(path).size();
    // 8192 bytes are two whole pages and pass on to the next test; 10000 bytes leave 1808 over and
    // count as damaged.
    if (size < cipherPageSize || size % cipherPageSize != 0) {
        return QStringLiteral("its size of %1 bytes is no whole number of %2-byte pages")
            .arg(size)
            .arg(cipherPageSize);
    }
    // Without a record the left side is none and never equal, so the answer falls through to "not
    // known to be damaged" and the file is kept.
    if (readKeyCheck(path) == keyCheckOf(password)) {
        return QStringLiteral("the stored key is the key it was last opened with");
    }
    return std::nullopt;
}

// Eight 32-bit words make 32 bytes, or 256 bits, which Base64 turns into 44 characters including
// one "=" at the end. The words come from the system's generator, not from a seeded one.
QString newDatabasePassword() {
    std::array<quint32, 8> words{};
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    const QByteArray bytes(reinterpret_cast<const char *>(words.data()),
                           qsizetype(words.size() * sizeof(quint32)));
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding));
}

// One full attempt at opening. The parameters are references, so the caller must keep them alive
// until the task ends; openClientDatabase holds them in its own frame while it awaits.
QCoro::Task<std::unique_ptr<ClientDatabase>>
createClientDatabase(const QString &accountName, const ClientDatabaseEnvironment &environment,
                     const std::shared_ptr<SqliteDatabase> &database) {
    const QString path = databaseFilePath(accountName, environment);
    const QString directory = QFileInfo(path).absolutePath();
    const auto inspect = [path, directory](SqliteConnection &) {
        // The braces fix the order from left to right: the directory is there before the file in
        // it is inspected.
        return std::pair{makeOwnerOnlyDirectory(directory), inspectDatabaseFile(path)};
    };
    const auto [ownerOnlyFolder, state] = co_await database->run(inspect);
    if (!ownerOnlyFolder) {
        // The file is encrypted either way; refusing to open it would lock the user out.
        Logger::instance().warning(
            QStringLiteral("The database directory %1 cannot be kept to this user alone")
                .arg(directory));
    }
    // A new key may be made only when no encrypted file exists. For an existing one it could open
    // nothing, and it would hide the fact that the real key is gone.
    const std::optional<QString> password =
        co_await getDatabasePassword(environment, state != DatabaseFileState::encrypted);
    if (!password) {
        throw DatabaseKeyMissingError(path);
    }
    const std::optional<QString> fileCacheDirectory =
        co_await getFileCacheDirectory(environment, *database);
    // Done before this connection opens the path, since the conversion replaces the file by a
    // rename. Afterwards the path holds a file under this key.
    if (state == DatabaseFileState::plain) {
        co_await migratePlainDatabaseToEncrypted(path, *password, *database);
    }

    // Both failures are carried out of their handlers in variables, because co_await is not
    // allowed inside a catch block.
    std::exception_ptr failure;
    std::optional<QString> keyFailure;
    try {
        const auto open = [path](SqliteConnection &connection) { connection.open(path); };
        co_await database->run(open);
        try {
            co_await configureDatabaseConnection(*password, *database);
        } catch (const FirstPageRejectedError &e) {
            // Only a file that was already encrypted raises the question of a wrong key. A file
            // just created or converted was written with this very key, so its failure is passed
            // on unchanged.
            if (state != DatabaseFileState::encrypted) {
                throw;
            }
            keyFailure = e.message();
        }
        if (!keyFailure) {
            auto clientDatabase = std::make_unique<ClientDatabase>(
                accountName, database, fileCacheDirectory, ClientDatabase::defaultMaxFileSize);
            co_await clientDatabase->open();
            // Recorded only after the pages were checked and the client database opened, so the
            // record always names a key that worked on this file.
            const auto record = [path, password = *password](SqliteConnection &) {
                recordKeyCheck(path, password);
            };
            co_await database->run(record);
            // Success leaves from inside the try, past the close below: the returned object goes
            // on using the connection.
            co_return clientDatabase;
        }
        const auto judge = [path, password = *password](SqliteConnection &) {
            return damageSign(path, password);
        };
        // Judged from the file's size and the record beside it, both of which can be read although
        // the pages cannot.
        const std::optional<QString> damage = co_await database->run(judge);
        if (damage) {
            throw DamagedDatabaseError(path, *damage + QStringLiteral(" (") + *keyFailure +
                                                 QStringLiteral(")"));
        }
        // An existing file is kept rather than thrown away over its key.
        throw DatabaseKeyRejectedError(path, *keyFailure);
    } catch (...) {
        failure = std::current_exception();
    }
    // The next try, or setting the file aside, starts from a closed file.
    co_await database->close();
    std::rethrow_exception(failure);
}

// Calls create up to three times: at once, after one second, and after the file was set aside. The
// third failure goes straight to the caller. The steps come in as functions, so the order of tries
// is kept here apart from what opening a database means.
QCoro::Task<std::unique_ptr<ClientDatabase>>
constructDatabaseWithRetry(std::function<QCoro::Task<std::unique_ptr<ClientDatabase>>()> create,
                           std::function<QCoro::Task<void>()> setAside,
                           std::function<QCoro::Task<void>(std::exception_ptr)> onFirstFailure,
                           Clock &clock) {
    std::exception_ptr failure;
    try {
        co_return co_await create();
    } catch (...) {
        failure = std::current_exception();
    }
    Logger::instance().wtf(QStringLiteral("Unable to construct database!"), failure);
    // The user is told of the first failure only, and before the key test, so that key errors are
    // reported as well.
    co_await onFirstFailure(failure);
    // A key error ends it here: neither waiting nor a new file would bring the right key back.
    if (isDatabaseKeyError(failure)) {
        std::rethrow_exception(failure);
    }

    // Other failures may pass by themselves, such as a file that is locked for the moment, so
    // nothing is moved before a second try.
    co_await clock.sleep(1s);
    try {
        co_return co_await create();
    } catch (...) {
        failure = std::current_exception();
    }
    // Tested again because the second try may fail differently from the first, and a key error
    // must not reach the step that moves the file.
    if (isDatabaseKeyError(failure)) {
        std::rethrow_exception(failure);
    }
    Logger::instance().wtf(QStringLiteral("Unable to construct database on retry!"), failure);
    // Only damage leads further. A full disk, for example, would otherwise cost the user a good
    // database.
    if (!isDamagedDatabaseError(failure)) {
        std::rethrow_exception(failure);
    }

    Logger::instance().wtf(QStringLiteral("The database file is damaged. Setting it aside..."));
    // If the file cannot be renamed this throws, and create does not run a third time on top of
    // it.
    co_await setAside();
    co_return co_await create();
}

} // namespace

// The store exists but reading it failed, so a key may well be in it. The base class is
// initialised before the member, so the text is copied into the message before it is moved.
DatabaseKeyUnreadableError::DatabaseKeyUnreadableError(QString credentialStoreError)
    : DatabaseKeyError(QStringLiteral("Database key unavailable: ") + credentialStoreError)
    , credentialStoreError_(std::move(credentialStoreError)) {}

// Covers both a platform without a credential store and a store that did not keep a new key. In
// either case no database is opened.
DatabaseEncryptionUnavailableError::DatabaseEncryptionUnavailableError(QString credentialStoreError)
    : DatabaseKeyError(QStringLiteral("The database key cannot be kept in the credential store, "
                                      "and the database is never used unencrypted: ") +
                       credentialStoreError)
    , credentialStoreError_(std::move(credentialStoreError)) {}

// The store answered, but without a key, while an encrypted file exists.
DatabaseKeyMissingError::DatabaseKeyMissingError(const QString &path)
    : DatabaseKeyError(QStringLiteral("The credential store holds no key for the encrypted "
                                      "database %1; the file was left as it is.")
                           .arg(path)) {}

// Used when damageSign found nothing that speaks for damage, so the file may be whole under
// another key.
DatabaseKeyRejectedError::DatabaseKeyRejectedError(const QString &path, const QString &sqliteError)
    : DatabaseKeyError(QStringLiteral("The stored key does not open the encrypted database %1 "
                                      "(%2); the file was left as it is.")
                           .arg(path, sqliteError)) {}

// Derived from Exception and not from DatabaseKeyError: that is what lets
// constructDatabaseWithRetry go on to set the file aside.
DamagedDatabaseError::DamagedDatabaseError(const QString &path, const QString &reason)
    : Exception(QStringLiteral("The database file %1 is damaged: %2").arg(path, reason)) {}

ClientDatabaseEnvironment
ClientDatabaseEnvironment::platform(std::shared_ptr<CredentialStore> credentialStore,
                                    std::shared_ptr<PlainNotifier> notifier) {
    ClientDatabaseEnvironment environment;
    environment.credentialStore = std::move(credentialStore);
    environment.notifier = std::move(notifier);
    const QString support = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // Without this directory databaseFilePath throws, so no database can be opened. A missing
    // cache directory only turns file caching off.
    if (!support.isEmpty()) {
        environment.supportDirectory = support;
    }
    // The user's own cache location: a fixed folder of the shared temporary directory could
    // be made first, or pointed elsewhere, by another local user.
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (!cache.isEmpty()) {
        environment.cacheDirectory = cache;
    }
    // Until the app hands in its setting: once per process.
    static bool warningShown = false;
    // The flag is static, so the lambdas capture nothing and all environments made here share it.
    environment.noEncryptionWarningShown = [] { return warningShown; };
    environment.setNoEncryptionWarningShown = []() -> QCoro::Task<void> {
        warningShown = true;
        co_return;
    };
    return environment;
}

QCoro::Task<std::unique_ptr<ClientDatabase>>
openClientDatabase(QString accountName, ClientDatabaseEnvironment environment) {
    auto database = std::make_shared<SqliteDatabase>();
    // The lambdas capture by reference, which holds because this coroutine's frame keeps the name,
    // the environment and the database until the await ends. createClientDatabase closes the
    // shared database after a failure, so the next try can open it again and the file can be
    // renamed. The clock and the credential store are used without a null test and must be set.
    co_return co_await constructDatabaseWithRetry(
        [&]() { return createClientDatabase(accountName, environment, database); },
        [&]() -> QCoro::Task<void> {
            co_await setAsideDamagedDatabase(databaseFilePath(accountName, environment), *database,
                                             environment.clock->nowMs());
        },
        [&](std::exception_ptr error) { return notifyDatabaseInitError(error, environment); },
        *environment.clock);
}

// The account "alice" gives "alice.sqlite" in the support directory. This only builds the path;
// createClientDatabase makes the directory.
QString databaseFilePath(const QString &accountName, const ClientDatabaseEnvironment &environment) {
    if (!environment.supportDirectory || environment.supportDirectory->isEmpty()) {
        throw Exception(QStringLiteral("Unable to get application support directory"));
    }
    return QDir(*environment.supportDirectory).filePath(accountName + QStringLiteral(".sqlite"));
}

// Gives the stored key or a new one. None has one meaning: the store works, holds no key, and the
// caller did not allow a new one. Every other way of not having a key is an exception.
QCoro::Task<std::optional<QString>>
getDatabasePassword(const ClientDatabaseEnvironment &environment, bool createWhenMissing) {
    CredentialStore &store = *environment.credentialStore;
    std::optional<QString> stored;
    std::exception_ptr failure;
    try {
        stored = co_await store.read(databasePasswordKey);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        const QString errorText = exceptionText(failure);
        try {
            // Tells the two read failures apart. With no store at all the code goes on to the
            // user's warning below; any other failure throws from the handler, because the key may
            // still be there and could be readable at the next start.
            std::rethrow_exception(failure);
        } catch (const CredentialStoreNotAvailableException &) {
            Logger::instance().warning(
                QStringLiteral("Database encryption is not supported on this platform"), errorText);
        } catch (...) {
            Logger::instance().error(QStringLiteral("Unable to read database key"), errorText);
            throw DatabaseKeyUnreadableError(errorText);
        }
        co_await warnEncryptionUnsupportedOnce(errorText, environment);
        throw DatabaseEncryptionUnavailableError(errorText);
    }
    if (stored) {
        co_return stored;
    }
    if (!createWhenMissing) {
        co_return std::nullopt;
    }

    std::optional<QString> readBack;
    try {
        // The key is read back before it is used, and the value read is the one returned. A store
        // that reports success but keeps nothing would otherwise leave a database that no later
        // start can open.
        co_await store.write(databasePasswordKey, newDatabasePassword());
        readBack = co_await store.read(databasePasswordKey);
        if (!readBack) {
            throw CredentialStoreNotAvailableException(
                QStringLiteral("The credential store did not keep the database key"));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        co_return readBack;
    }

    const QString errorText = exceptionText(failure);
    // Clears whatever the failed write left, so that the next start does not find a half-kept
    // entry and take it for the key.
    try {
        co_await store.remove(databasePasswordKey);
    } catch (...) {
        // Nothing was made with the entry; a failure to remove it changes nothing.
    }
    // The type of failure decides only what is logged; both kinds end in the same warning and the
    // same exception.
    bool notAvailable = false;
    try {
        std::rethrow_exception(failure);
    } catch (const CredentialStoreNotAvailableException &) {
        notAvailable = true;
    } catch (...) {
    }
    if (notAvailable) {
        Logger::instance().warning(
            QStringLiteral("Database encryption is not supported on this platform"), errorText);
    } else {
        Logger::instance().warning(QStringLiteral("Unable to init database encryption"), errorText);
    }
    co_await warnEncryptionUnsupportedOnce(errorText, environment);
    throw DatabaseEncryptionUnavailableError(errorText);
}

QCoro::Task<std::optional<QString>>
getFileCacheDirectory(const ClientDatabaseEnvironment &environment, SqliteDatabase &database) {
    // None is an ordinary answer: MediaCache then stores nothing, and the database opens all the
    // same.
    if (!environment.cacheDirectory || environment.cacheDirectory->isEmpty()) {
        Logger::instance().warning(
            QStringLiteral("No cache directory for file cache available on this platform."));
        co_return std::nullopt;
    }
    const QString directory = QDir(*environment.cacheDirectory).filePath(fileCacheDirectoryName);
    const auto create = [directory](SqliteConnection &) {
        return makeOwnerOnlyDirectory(directory);
    };
    // Stricter than for the database directory, which is used with a warning because its file is
    // encrypted. MediaCache writes the bytes as it gets them, so a directory open to others is not
    // used.
    if (!co_await database.run(create)) {
        Logger::instance().warning(
            QStringLiteral("Not caching files: the directory %1 cannot be kept to this user alone")
                .arg(directory));
        co_return std::nullopt;
    }
    co_return directory;
}

// Decides whether a file may be set aside, so anything not recognised as damage gives false. Key
// errors are caught first and never count as damage.
bool isDamagedDatabaseError(const std::exception_ptr &error) {
    if (!error) {
        return false;
    }
    try {
        std::rethrow_exception(error);
    } catch (const DatabaseKeyError &) {
        return false;
    } catch (const DamagedDatabaseError &) {
        return true;
    } catch (const SqliteException &e) {
        // For example the extended code 267 (SQLITE_CORRUPT_VTAB) masks to 11, which is
        // SQLITE_CORRUPT.
        const int primary = e.resultCode() & 0xff;
        return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
    } catch (...) {
        // Other exception types may carry SQLite's message without its code, so the text is
        // searched in lower case for the two messages that mean damage.
        const QString text = exceptionText(std::current_exception()).toLower();
        return text.contains(QStringLiteral("file is not a database")) ||
               text.contains(QStringLiteral("database disk image is malformed"));
    }
}

// Renames instead of deleting, so the data is still there for a rescue. With the time 1000,
// "a.sqlite-wal" becomes "a.sqlite-wal.broken-1000". The database must be closed by then, as
// createClientDatabase leaves it after a failure.
QCoro::Task<void> setAsideDamagedDatabase(QString path, SqliteDatabase &database, qint64 nowMs) {
    const QString suffix = QStringLiteral(".broken-") + QString::number(nowMs);
    const auto rename = [path, suffix](SqliteConnection &) {
        for (const QString &companion : companionSuffixes) {
            const QString file = path + companion;
            if (QFileInfo::exists(file) && !QFile::rename(file, file + suffix)) {
                throw Exception(QStringLiteral("Unable to set aside %1").arg(file));
            }
        }
    };
    co_await database.run(rename);
}

// Builds an encrypted copy, checks it, and only then puts it in the plain file's place. Until that
// rename the plain file is only read, so a failure at any earlier step loses nothing.
QCoro::Task<void> migratePlainDatabaseToEncrypted(QString path, QString password,
                                                  SqliteDatabase &database) {
    const auto inspect = [path](SqliteConnection &) { return inspectDatabaseFile(path); };
    const DatabaseFileState state = co_await database.run(inspect);
    // Makes the call harmless for a missing or already encrypted file.
    if (state != DatabaseFileState::plain) {
        co_return;
    }
    Logger::instance().debug(
        QStringLiteral("Warning: Found unencrypted sqlite database. Encrypting using SQLCipher."));
    // In the same directory as the original, so the final rename stays within one file system.
    const QString copyPath = path + QStringLiteral(".encrypted");

    std::exception_ptr failure;
    try {
        // The work uses connections of its own; the shared database only lends its run method and
        // need not be open.
        const auto exportCopy = [path, copyPath, password](SqliteConnection &) {
            // Left by an interrupted earlier run.
            removeDatabaseFiles(copyPath);
            SqliteConnection plain;
            plain.open(path);
            const int cipherMajor = cipherMajorVersion(plain);
            // Taken before the export, as the measure that the finished copy is held against.
            const QList<SqlRow> record = readClientRecord(plain);
            plain.execute(QStringLiteral("ATTACH DATABASE ? AS encrypted KEY ?"),
                          {copyPath, password});
            // Has to come between attaching and exporting: the export writes the first pages, and
            // by then the settings must stand.
            applyCipherSettings(plain, cipherMajor, QStringLiteral("encrypted"));
            plain.query(QStringLiteral("SELECT sqlcipher_export('encrypted');"));
            // Detaching and closing let go of the copy before the next step opens it from the
            // disk.
            plain.execute(QStringLiteral("DETACH DATABASE encrypted;"));
            plain.close();
            return record;
        };
        const QList<SqlRow> plainRecord = co_await database.run(exportCopy);

        Logger::instance().debug(
            QStringLiteral("Migrated data to temporary database. Checking integrity."));
        const auto check = [copyPath, password, plainRecord](SqliteConnection &) {
            // A fresh connection opens the copy just as a later start will, which proves that the
            // key and settings work on the file alone.
            SqliteConnection copy;
            copy.open(copyPath);
            const int cipherMajor = cipherMajorVersion(copy);
            copy.setKey(password);
            applyCipherSettings(copy, cipherMajor);
            const QList<SqlRow> check = copy.query(QStringLiteral("PRAGMA integrity_check"));
            // An intact file gives a single row "ok"; otherwise the rows describe the problems
            // found.
            if (check.size() != 1 || check.first().value(0).toString() != QStringLiteral("ok")) {
                throw DatabaseEncryptionMigrationError(
                    QStringLiteral("The encrypted copy of the database is not intact"));
            }
            // The integrity check looks at structure only, so an empty copy would pass it.
            // Comparing the client rows shows that the data came along.
            if (readClientRecord(copy) != plainRecord) {
                throw DatabaseEncryptionMigrationError(QStringLiteral(
                    "The encrypted copy of the database does not hold the client record"));
            }
            copy.close();
        };
        co_await database.run(check);

        Logger::instance().debug(
            QStringLiteral("New file encrypted. Deleting plain text database."));
        const auto replace = [path, copyPath](SqliteConnection &) {
            // One rename: the path holds either the whole plain file or the
            // whole encrypted one, whatever happens in between.
            std::error_code error;
            // Replaces an existing target, which QFile::rename refuses to do; removing the plain
            // file first would leave a moment without any database.
            std::filesystem::rename(toFileSystemPath(copyPath), toFileSystemPath(path), error);
            if (error) {
                throw DatabaseEncryptionMigrationError(
                    QStringLiteral("Unable to put the encrypted database in place: %1")
                        .arg(QString::fromStdString(error.message())));
            }
        };
        co_await database.run(replace);
    } catch (...) {
        failure = std::current_exception();
    }
    // Cleaned up outside the handler, where awaiting is allowed, and with the quiet variant so
    // that the first failure is the one reported.
    if (failure) {
        const auto removeCopy = [copyPath](SqliteConnection &) {
            removeDatabaseFilesQuietly(copyPath);
        };
        co_await database.run(removeCopy);
        std::rethrow_exception(failure);
    }
    Logger::instance().debug(QStringLiteral("Migration done."));
}

// Expects an open connection on which nothing has read a page yet. The order matters: key, cipher
// settings, first read, page check, and only then the statements that may rewrite the file.
QCoro::Task<void> configureDatabaseConnection(QString password, SqliteDatabase &database) {
    const auto [cipherMajor, cipherVersion] = co_await database.run([](SqliteConnection &c) {
        QString version;
        const int major = cipherMajorVersion(c, &version);
        return std::pair{major, version};
    });
    Logger::instance().debug(
        QStringLiteral(
            "PRAGMA supported by bundled SQLite. Encryption supported. SQLCipher version: ") +
        cipherVersion + QStringLiteral("."));

    // Key, settings and first read share one run, so no other work on the connection can come
    // between them. The captured copy is named anew because a structured binding could not be
    // captured directly before C++20.
    const auto keyAndReadAutoVacuum = [password, cipherMajor = cipherMajor](SqliteConnection &c) {
        c.setKey(password);
        applyCipherSettings(c, cipherMajor);
        try {
            // The first read of the first page.
            return c.query(QStringLiteral("PRAGMA auto_vacuum")).value(0).value(0).toInt();
        } catch (const SqliteException &e) {
            // Only "not a database" raises the question of key or damage. Other errors, such as a
            // locked file, go on unchanged.
            if (isNotADatabase(e)) {
                throw FirstPageRejectedError(e.resultCode(), e.message());
            }
            throw;
        }
    };
    const int autoVacuum = co_await database.run(keyAndReadAutoVacuum);
    // A damaged page found now sets the file aside before anything is built on it; found by a
    // later read, it would fail that read (a sync, the room list) on every start instead. The
    // check reads every page once, a small price next to an account that no longer starts.
    const auto checkPages = [](SqliteConnection &c) {
        // quick_check leaves out the comparison of indexes with their tables, which makes it
        // cheaper than the integrity_check used after a conversion.
        const QList<SqlRow> rows = c.query(QStringLiteral("PRAGMA quick_check"));
        const QString first = rows.value(0).value(0).toString();
        if (rows.size() != 1 || first != QStringLiteral("ok")) {
            // Keeps the first two lines of the report, so that a badly damaged file does not fill
            // the message.
            throw DamagedDatabaseError(c.path(), first.section(QLatin1Char('\n'), 0, 1));
        }
    };
    co_await database.run(checkPages);
    if (autoVacuum == 2) {
        co_await database.execute(QStringLiteral("PRAGMA incremental_vacuum"));
    } else {
        Logger::instance().info(QStringLiteral("Switching database to incremental auto_vacuum..."));
        co_await database.run([](SqliteConnection &c) {
            c.execute(QStringLiteral("PRAGMA auto_vacuum = 2"));
            // On an existing file the switch from no auto-vacuum takes effect only with a VACUUM,
            // which rewrites the file. Later starts then read 2 and take the short branch.
            c.execute(QStringLiteral("VACUUM"));
        });
    }
    // Waits up to five seconds for a lock held by another connection instead of failing at once.
    co_await database.execute(QStringLiteral("PRAGMA busy_timeout = 5000"));
    // Every page read from disk is decrypted again: a page cache large enough
    // for a big sync transaction saves most of that work (64 MiB).
    co_await database.execute(QStringLiteral("PRAGMA cache_size = -65536"));
}

QCoro::Task<void> notifyDatabaseInitError(std::exception_ptr error,
                                          const ClientDatabaseEnvironment &environment) {
    // A notification that fails is logged and goes no further, so constructDatabaseWithRetry
    // continues with the database error itself. A missing notifier takes the same path.
    try {
        const QString title = qtTrId("initErrorTitle");
        if (!environment.notifier) {
            throw Exception(QStringLiteral("No notifier"));
        }
        co_await environment.notifier->showPlainNotification(title, exceptionText(error));
    } catch (const std::exception &e) {
        Logger::instance().error(QStringLiteral("Unable to send error notification"), e);
    }
}

QCoro::Task<void> warnEncryptionUnsupportedOnce(QString errorText,
                                                const ClientDatabaseEnvironment &environment) {
    // Without a function to ask, the warning counts as not yet shown.
    if (environment.noEncryptionWarningShown && environment.noEncryptionWarningShown()) {
        co_return;
    }
    try {
        const QString title = qtTrId("databaseEncryptionUnsupported");
        if (!environment.notifier) {
            throw Exception(QStringLiteral("No notifier"));
        }
        co_await environment.notifier->showPlainNotification(title, errorText);
    } catch (const std::exception &e) {
        Logger::instance().error(QStringLiteral("Unable to send error notification"), e);
    }
    // Marked after the attempt even when the notification failed, so the user is not asked to read
    // it again and a broken notifier is not tried each time. This stands outside the try: a
    // failure to keep the flag reaches the caller.
    if (environment.setNoEncryptionWarningShown) {
        co_await environment.setNoEncryptionWarningShown();
    }
}

} // namespace zv
