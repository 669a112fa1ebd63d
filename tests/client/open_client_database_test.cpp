/*
 * Checks how the client database is opened: creating an encrypted store, converting an unencrypted
 * one, and what happens when the key, the credential store or the file itself is bad. An
 * Installation holds all that survives a restart of the app, so calling open() on it again acts as
 * the next start. Most tests prepare its files or credentials, open, and then compare error type,
 * file bytes, folder listing, notifications and recorded waits. The rule behind most of them is
 * that a damaged file is moved aside and replaced, while a file that may only lack its right key
 * is left untouched.
 */
#include "client/in_memory_credential_store.h"
#include "client/open_client_database.h"
#include "client/recording_plain_notifier.h"
#include "store/sqlite_connection.h"
#include "support/coro.h"
#include "support/language_scope.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace zv {
namespace {

using namespace std::chrono_literals;
using testing::await;

// The length is given because the closing zero byte belongs to the header of a plain SQLite file.
// An encrypted store must not begin with these 16 bytes.
const QByteArray plainHeader("SQLite format 3\0", 16);
const QString notSupportedTitle =
    QStringLiteral("Database encryption is not supported on this platform");
const QString initErrorTitle = QStringLiteral("An error occured while init the app");
// Has to stay the password that the stored fixture file was written with. If it changes, the file
// must be written again by the disabled test below.
const QString fixturePassword = QStringLiteral("c3NlzpRrOkw0rVTzDU0mYCvnRm8oKFPng4SmSQ6miJg=");
// The fixed time makes the names of files set aside predictable, here ending in
// ".broken-1700000000000".
constexpr qint64 startMs = 1'700'000'000'000;

// Waits take no time; the test reads what was waited for.
class InstantClock : public Clock {
public:
    // Does not advance with the sleeps, so every time stamp taken during a test is startMs.
    QDateTime now() const override { return QDateTime::fromMSecsSinceEpoch(startMs); }
    QCoro::Task<void> sleep(std::chrono::milliseconds duration) override {
        sleeps.append(duration);
        co_return;
    }
    // Runs the callback on a later turn of the event loop, whatever the duration. The timer holds
    // only a weak reference, so a caller that drops the returned handle cancels the callback.
    std::shared_ptr<void> callAfter(std::chrono::milliseconds duration,
                                    std::function<void()> callback) override {
        sleeps.append(duration);
        auto handle = std::make_shared<int>(0);
        QTimer::singleShot(0, [weak = std::weak_ptr<int>(handle), callback = std::move(callback)] {
            if (weak.lock()) {
                callback();
            }
        });
        return handle;
    }
    QList<std::chrono::milliseconds> sleeps;
};

// One installation of the app: its directories, credential store,
// notifications and settings flag.
struct Installation {
    // Only the support folder is made in advance. The cache folder "tmp" does not exist yet, so
    // opening has to create it.
    Installation() { QDir(dir.path()).mkpath(QStringLiteral("support")); }

    // Every call builds a new environment around the same store, notifier, clock and flag, which
    // lets a second open see what the first one left. The two functions capture this object, so it
    // must outlive the environment.
    ClientDatabaseEnvironment environment() {
        ClientDatabaseEnvironment environment;
        environment.credentialStore = store;
        environment.notifier = notifier;
        environment.clock = clock;
        environment.supportDirectory = supportDirectory();
        environment.cacheDirectory = QDir(dir.path()).filePath(QStringLiteral("tmp"));
        environment.noEncryptionWarningShown = [this] { return warningShown; };
        environment.setNoEncryptionWarningShown = [this]() -> QCoro::Task<void> {
            warningShown = true;
            co_return;
        };
        return environment;
    }

    std::unique_ptr<ClientDatabase> open() {
        return await(openClientDatabase(QStringLiteral("alice"), environment()));
    }

    // The failure of an open that must fail.
    std::exception_ptr openFailure() {
        try {
            open();
        } catch (...) {
            return std::current_exception();
        }
        return {};
    }

    QString supportDirectory() const {
        return QDir(dir.path()).filePath(QStringLiteral("support"));
    }
    QString path() const {
        return QDir(supportDirectory()).filePath(QStringLiteral("alice.sqlite"));
    }

    // Lists folders as well as files, since one test puts a folder in the way, and sorts by name
    // so that the result can be compared with a fixed list.
    QStringList files() const {
        return QDir(supportDirectory())
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
    }

    QStringList titles() const {
        QStringList result;
        for (const auto &notification : notifier->notifications) {
            result.append(notification.title);
        }
        return result;
    }

    // A store as an unencrypted build left it.
    void writePlainStore(const QString &version) {
        // Opened without a key, so the file on disk is a plain SQLite database.
        SqliteConnection plain;
        plain.open(path());
        // Creates all known tables, though only three get rows, so that the file looks like a
        // complete store.
        for (const QString &name : ClientDatabase::knownBoxNames()) {
            plain.execute(
                QStringLiteral("CREATE TABLE %1 (k TEXT PRIMARY KEY NOT NULL, v TEXT)").arg(name));
        }
        const auto put = [&](const QString &table, const QString &key, const QString &value) {
            plain.execute(QStringLiteral("INSERT INTO %1 (k, v) VALUES (?, ?)").arg(table),
                          {key, value});
        };
        // The stored version decides whether opening has to migrate. Tests pass "7" to get a
        // migration.
        put(QStringLiteral("box_client"), QStringLiteral("version"), version);
        put(QStringLiteral("box_client"), QStringLiteral("user_id"),
            QStringLiteral("@alice:company.example"));
        put(QStringLiteral("box_client"), QStringLiteral("token"), QStringLiteral("token1"));
        put(QStringLiteral("box_rooms"), QStringLiteral("!room:company.example"),
            QStringLiteral("{\"id\":\"!room:company.example\"}"));
        // Marked as not uploaded, so the migration is expected to put this session into the upload
        // queue.
        put(QStringLiteral("box_inbound_group_session"), QStringLiteral("session1"),
            QStringLiteral("{\"room_id\":\"!room:company.example\",\"uploaded\":false}"));
        plain.close();
    }

    // Deleted with everything in it when the installation goes out of scope. The tests declare
    // their database after the installation, so the database is destroyed before its folder.
    QTemporaryDir dir;
    std::shared_ptr<InMemoryCredentialStore> store = std::make_shared<InMemoryCredentialStore>();
    std::shared_ptr<RecordingPlainNotifier> notifier = std::make_shared<RecordingPlainNotifier>();
    std::shared_ptr<InstantClock> clock = std::make_shared<InstantClock>();
    bool warningShown = false;
};

// Gives an empty array for a missing file, so comparisons of before and after also work where
// there was no database.
QByteArray bytesOf(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return file.readAll();
}

// An exception pointer can be examined only by rethrowing it. Classes derived from Error match
// too, and the pointer must not be null, which is why callers assert it first.
template <typename Error>
bool is(const std::exception_ptr &error) {
    try {
        std::rethrow_exception(error);
    } catch (const Error &) {
        return true;
    } catch (...) {
        return false;
    }
}

TEST(OpenClientDatabaseTest, FirstStartCreatesAnEncryptedStoreThatReopens) {
    Installation installation;
    auto database = installation.open();

    const QString password = installation.store->entries().value(databasePasswordKey);
    // 32 bytes make ten groups of three and a rest of two. In base64 that is eleven groups of
    // four, so 44 characters with a single "=" at the end.
    EXPECT_EQ(password.size(), 44);
    EXPECT_TRUE(password.endsWith(QLatin1Char('=')));
    EXPECT_EQ(QByteArray::fromBase64(password.toLatin1(), QByteArray::Base64UrlEncoding).size(),
              32);
    const QByteArray file = bytesOf(installation.path());
    // Checked first because an empty or missing file would also pass the header check on the next
    // line.
    EXPECT_FALSE(file.isEmpty());
    EXPECT_FALSE(file.startsWith(plainHeader));
    EXPECT_EQ(await(database->clientBox().get(QStringLiteral("version"))),
              QString::number(ClientDatabase::version));
    // In SQLite 2 means incremental auto-vacuum. The mode has to be chosen before the first table
    // is created, so it is checked on a new store.
    EXPECT_EQ(await(database->database().query(QStringLiteral("PRAGMA auto_vacuum")))
                  .value(0)
                  .value(0)
                  .toInt(),
              2);
    const QString fileCache =
        QDir(installation.dir.path()).filePath(QStringLiteral("tmp/zavivari_download_cache"));
    EXPECT_EQ(database->fileCacheDirectory(), fileCache);
    EXPECT_TRUE(QFileInfo(fileCache).isDir());

    await(database->insertClient({.homeserverUrl = QStringLiteral("https://matrix.company.example"),
                                  .token = QStringLiteral("token1"),
                                  .userId = QStringLiteral("@alice:company.example"),
                                  .deviceId = QStringLiteral("DEVICE"),
                                  .prevBatch = QStringLiteral("s1")}));
    await(database->roomsBox().put(QStringLiteral("!room:company.example"),
                                   QJsonObject{{"id", "!room:company.example"}}));
    // Closes and destroys the first connection, so the second open can only find what reached the
    // file.
    await(database->close());
    database.reset();

    auto reopened = installation.open();
    // Holds just the five fields that were given. Fields left unset must not appear in the record
    // at all.
    const QMap<QString, QString> record{{"homeserver_url", "https://matrix.company.example"},
                                        {"token", "token1"},
                                        {"user_id", "@alice:company.example"},
                                        {"device_id", "DEVICE"},
                                        {"prev_batch", "s1"}};
    EXPECT_EQ(await(reopened->getClient()), record);
    EXPECT_EQ(await(reopened->roomsBox().get(QStringLiteral("!room:company.example"))),
              (QJsonObject{{"id", "!room:company.example"}}));
    // The second start has to use the stored password. A newly generated one could not open the
    // existing file.
    EXPECT_EQ(installation.store->entries().value(databasePasswordKey), password);
    EXPECT_TRUE(installation.notifier->notifications.isEmpty());
    // No recorded wait means that neither open went through the path that pauses after an error.
    EXPECT_TRUE(installation.clock->sleeps.isEmpty());
    EXPECT_EQ(installation.files(), (QStringList{QStringLiteral("alice.sqlite"),
                                                 QStringLiteral("alice.sqlite.key-check")}));
    // The record of the key tells only whether a key is the same one.
    const QByteArray keyCheck = bytesOf(installation.path() + QStringLiteral(".key-check"));
    EXPECT_FALSE(keyCheck.isEmpty());
    EXPECT_FALSE(keyCheck.contains(password.toLatin1()));
}

TEST(OpenClientDatabaseTest, PlainStoreIsEncryptedAndMigrated) {
    Installation installation;
    // A version older than the current one, so this open has to encrypt the file and migrate its
    // contents as well.
    installation.writePlainStore(QStringLiteral("7"));

    auto database = installation.open();

    EXPECT_FALSE(bytesOf(installation.path()).startsWith(plainHeader));
    // No temporary copy and no plain leftover may remain beside the encrypted store.
    EXPECT_EQ(installation.files(), (QStringList{QStringLiteral("alice.sqlite"),
                                                 QStringLiteral("alice.sqlite.key-check")}));
    EXPECT_EQ(await(database->clientBox().get(QStringLiteral("version"))),
              QString::number(ClientDatabase::version));
    // Built by the migration from the session row that was not uploaded: the session id becomes
    // the key and the room id the value.
    EXPECT_EQ(await(database->inboundGroupSessionsUploadQueueBox().get(QStringLiteral("session1"))),
              QStringLiteral("!room:company.example"));
    // The migration empties the stored rooms, while the account record checked below has to
    // survive.
    EXPECT_TRUE(await(database->roomsBox().getAllKeys()).isEmpty());
    const QMap<QString, QString> record{{"token", "token1"}, {"user_id", "@alice:company.example"}};
    EXPECT_EQ(await(database->getClient()), record);
    EXPECT_TRUE(installation.notifier->notifications.isEmpty());
}

TEST(OpenClientDatabaseTest, FailedEncryptionKeepsThePlainFile) {
    Installation installation;
    installation.writePlainStore(QStringLiteral("7"));
    const QByteArray plain = bytesOf(installation.path());
    // Something the copy cannot be written over.
    QDir().mkpath(installation.path() + QStringLiteral(".encrypted"));

    const std::exception_ptr failure = installation.openFailure();
    ASSERT_TRUE(failure);
    // If this failure counted as damage, a good plain file would be set aside and replaced by an
    // empty store.
    EXPECT_FALSE(isDamagedDatabaseError(failure));
    EXPECT_EQ(bytesOf(installation.path()), plain);
    EXPECT_EQ(installation.files(), (QStringList{QStringLiteral("alice.sqlite"),
                                                 QStringLiteral("alice.sqlite.encrypted")}));
    EXPECT_EQ(installation.titles(), QStringList{initErrorTitle});
    // One wait of a second is requested on this path. InstantClock only records it, so the test
    // does not slow down.
    EXPECT_EQ(installation.clock->sleeps, (QList<std::chrono::milliseconds>{1s}));

    // Once the obstacle is gone, the next start converts the same file.
    QDir(installation.path() + QStringLiteral(".encrypted")).removeRecursively();
    auto database = installation.open();
    EXPECT_EQ(await(database->clientBox().get(QStringLiteral("user_id"))),
              QStringLiteral("@alice:company.example"));
}

TEST(OpenClientDatabaseTest, CredentialStoreFailuresNeverOpenTheDatabaseInClear) {
    using Failure = InMemoryCredentialStore::Failure;
    // The first three settings choose the faults of the credential store. The flag unreadable
    // selects which error type is expected, and titles lists the notifications in the order they
    // appear.
    struct Case {
        const char *name;
        Failure read;
        Failure write;
        bool dropWrites;
        bool unreadable;
        QStringList titles;
    };
    // In the first three cases no password can be kept, so the user is told that encryption is not
    // supported. In the last one a password may exist but cannot be read, so only the general
    // error is shown.
    const std::vector<Case> cases{
        {"no credential store on the platform",
         Failure::notAvailable,
         Failure::none,
         false,
         false,
         {notSupportedTitle, initErrorTitle}},
        {"the password cannot be written",
         Failure::none,
         Failure::error,
         false,
         false,
         {notSupportedTitle, initErrorTitle}},
        {"the written password is not kept",
         Failure::none,
         Failure::none,
         true,
         false,
         {notSupportedTitle, initErrorTitle}},
        {"the password cannot be read",
         Failure::error,
         Failure::none,
         false,
         true,
         {initErrorTitle}},
    };
    for (const Case &c : cases) {
        // Each fault is tried with and without an existing plain file, because that file must be
        // neither converted nor opened as it is.
        for (const bool plainFileExists : {false, true}) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(plainFileExists ? "with a plain database" : "without a database");
            Installation installation;
            if (plainFileExists) {
                installation.writePlainStore(QStringLiteral("24"));
            }
            const QByteArray before = bytesOf(installation.path());
            installation.store->setReadFailure(c.read);
            installation.store->setWriteFailure(c.write);
            installation.store->setDropWrites(c.dropWrites);

            const std::exception_ptr failure = installation.openFailure();
            ASSERT_TRUE(failure);
            if (c.unreadable) {
                EXPECT_TRUE(is<DatabaseKeyUnreadableError>(failure));
            } else {
                EXPECT_TRUE(is<DatabaseEncryptionUnavailableError>(failure));
            }
            EXPECT_EQ(installation.titles(), c.titles);
            // A password that could not be confirmed must not stay behind in the store.
            EXPECT_FALSE(installation.store->entries().contains(databasePasswordKey));
            // Both sides are empty if there was no file, and so the folder listing below is needed
            // to show that none was created.
            EXPECT_EQ(bytesOf(installation.path()), before);
            EXPECT_EQ(installation.files(), plainFileExists
                                                ? QStringList{QStringLiteral("alice.sqlite")}
                                                : QStringList{});
            // These failures end without the pause that a failed conversion takes.
            EXPECT_TRUE(installation.clock->sleeps.isEmpty());
        }
    }
}

TEST(OpenClientDatabaseTest, EncryptionWarningIsShownOnceInTheAppLanguage) {
    Installation installation;
    // The language applies as long as this object lives, so it has to stay in scope for both
    // opens.
    const testing::LanguageScope thai(Language::thai);
    installation.store->setReadFailure(InMemoryCredentialStore::Failure::notAvailable);
    EXPECT_TRUE(installation.openFailure());
    // The flag set by the first open is kept in the installation, so this one adds only the
    // general error: two titles from the first start and one from the second.
    EXPECT_TRUE(installation.openFailure());
    const QStringList thaiTitles{QStringLiteral("แพลตฟอร์มนี้ไม่รองรับการเข้ารหัสฐานข้อมูล"),
                                 QStringLiteral("เกิดข้อผิดพลาดขณะเริ่มแอป"),
                                 QStringLiteral("เกิดข้อผิดพลาดขณะเริ่มแอป")};
    EXPECT_EQ(installation.titles(), thaiTitles);
    EXPECT_TRUE(installation.warningShown);
}

TEST(OpenClientDatabaseTest, WrongOrMissingKeyKeepsTheEncryptedFile) {
    struct Case {
        const char *name;
        // Applied after a good store has been written and closed, so the file is intact and only
        // the credentials are wrong.
        std::function<void(InMemoryCredentialStore &)> changeStore;
        std::function<bool(const std::exception_ptr &)> expectedError;
    };
    const std::vector<Case> cases{
        {"another key",
         [](InMemoryCredentialStore &store) {
             store.setEntry(databasePasswordKey,
                            QStringLiteral("b3RoZXIta2V5LW9mLWFub3RoZXItaW5zdGFsbGF0aW9u"));
         },
         is<DatabaseKeyRejectedError>},
        {"no key", [](InMemoryCredentialStore &store) { await(store.remove(databasePasswordKey)); },
         is<DatabaseKeyMissingError>},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Installation installation;
        auto database = installation.open();
        await(database->clientBox().put(QStringLiteral("user_id"),
                                        QStringLiteral("@alice:company.example")));
        await(database->close());
        database.reset();
        // Taken after the close, when nothing more is written, and before the key is changed.
        const QByteArray before = bytesOf(installation.path());
        const QStringList filesBefore = installation.files();
        c.changeStore(*installation.store);
        const auto storeBefore = installation.store->entries();

        const std::exception_ptr failure = installation.openFailure();
        ASSERT_TRUE(failure);
        EXPECT_TRUE(c.expectedError(failure)) << qPrintable(exceptionText(failure));
        // A wrong key must not pass for damage, or an intact store would be moved aside and its
        // data lost to the user.
        EXPECT_FALSE(isDamagedDatabaseError(failure));
        EXPECT_EQ(bytesOf(installation.path()), before);
        EXPECT_EQ(installation.files(), filesBefore);
        // With the key missing, open must not generate a new one, because the existing file could
        // not be read with it.
        EXPECT_EQ(installation.store->entries(), storeBefore);
        EXPECT_EQ(installation.titles(), QStringList{initErrorTitle});
        // The notification carries the text of the same error that the caller receives.
        EXPECT_EQ(installation.notifier->notifications.value(0).body, exceptionText(failure));
        EXPECT_TRUE(installation.clock->sleeps.isEmpty());
    }
}

TEST(OpenClientDatabaseTest, DamagedFileIsSetAsideAndAFreshStoreCreated) {
    Installation installation;
    // 16 bytes of header and 4080 of filler make 4096 bytes, which look like a plain database at
    // first but cannot be read as one.
    const QByteArray damaged = plainHeader + QByteArray(4080, '\x5a');
    const QByteArray wal = QByteArray(64, '\x33');
    // Also places a companion file next to the database. It belongs to the old file, so it has to
    // move away with it and must not meet the new store.
    for (const auto &[path, content] :
         {std::pair{installation.path(), damaged},
          std::pair{QString(installation.path() + QStringLiteral("-shm")), wal}}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    auto database = installation.open();

    const QString suffix = QStringLiteral(".broken-%1").arg(startMs);
    // Sorted by name, where "-" comes before ".", so the "-shm" file precedes the database that
    // was set aside.
    EXPECT_EQ(installation.files(), (QStringList{QStringLiteral("alice.sqlite"),
                                                 QStringLiteral("alice.sqlite-shm") + suffix,
                                                 QStringLiteral("alice.sqlite") + suffix,
                                                 QStringLiteral("alice.sqlite.key-check")}));
    // Setting aside means renaming and not repairing: the old bytes must still be there in full.
    EXPECT_EQ(bytesOf(installation.path() + suffix), damaged);
    EXPECT_EQ(bytesOf(installation.path() + QStringLiteral("-shm") + suffix), wal);
    EXPECT_FALSE(bytesOf(installation.path()).startsWith(plainHeader));
    EXPECT_EQ(await(database->clientBox().get(QStringLiteral("version"))),
              QString::number(ClientDatabase::version));
    EXPECT_EQ(installation.titles(), QStringList{initErrorTitle});
    EXPECT_EQ(installation.clock->sleeps, (QList<std::chrono::milliseconds>{1s}));
}

// Bytes from a generator seeded per case, so that a failure repeats.
QByteArray randomBytes(qsizetype size, quint32 seed) {
    QRandomGenerator generator(seed);
    // Left uninitialized because the loop below fills every byte.
    QByteArray bytes(size, Qt::Uninitialized);
    for (char &byte : bytes) {
        // The upper bound is excluded, so the values run from 0 to 255.
        byte = char(generator.bounded(256));
    }
    return bytes;
}

// Returns nothing because GoogleTest's ASSERT macros leave the function with a plain return. A
// failure therefore ends this helper but not the calling test.
void writeBytes(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

TEST(OpenClientDatabaseTest, DamageIsSetAsideWhileAWrongKeyKeepsTheFile) {
    // The page size that the cases reckon with when they aim at one page or cut a file inside one.
    constexpr qsizetype page = 4096;
    const QString otherKey = QStringLiteral("b3RoZXIta2V5LW9mLWFub3RoZXItaW5zdGFsbGF0aW9u");
    struct Case {
        const char *name;
        std::function<QByteArray(QByteArray)> damage;
        // The record of the key the file was last opened with is gone, as for a store
        // written by an older build.
        bool withoutKeyRecord;
        bool otherKeyStored;
        // The expected outcome: true for a fresh store with the old file renamed, false for a
        // rejected key with every file left as it was.
        bool setAside;
    };
    // Keeps the length, so only the contents tell the file from a good one.
    const auto randomWhole = [](QByteArray file) { return randomBytes(file.size(), 1); };
    const auto intact = [](QByteArray file) { return file; };
    // The key record is what separates damage from a wrong key when the bytes cannot be decrypted.
    // Two cases without it are still set aside, and both cut the file to a length that is not a
    // whole number of pages: 1000 bytes, or 100 bytes short of the end.
    const std::vector<Case> cases{
        {"random bytes over the whole file", randomWhole, false, false, true},
        {"cut to half", [](QByteArray file) { return file.left(file.size() / 2); }, false, false,
         true},
        {"cut to less than one page", [](QByteArray file) { return file.left(1000); }, false, false,
         true},
        {"cut to less than one page, no key record",
         [](QByteArray file) { return file.left(1000); }, true, false, true},
        {"cut off inside a page", [](QByteArray file) { return file.left(file.size() - 100); },
         true, false, true},
        {"a damaged page in the middle",
         [](QByteArray file) {
             // The division drops the remainder, so the result is the start of a page. A file of
             // 81920 bytes has 20 pages, which gives 10 * 4096 = 40960.
             const qsizetype middle = (file.size() / page / 2) * page;
             return file.replace(middle, page, randomBytes(page, 2));
         },
         false, false, true},
        {"a damaged first page",
         [](QByteArray file) { return file.replace(0, page, randomBytes(page, 3)); }, false, false,
         true},
        {"a wrong key", intact, false, true, false},
        {"a wrong key, no key record", intact, true, true, false},
        // Nothing tells this from a file under another key: it is kept.
        {"random bytes over the whole file, no key record", randomWhole, true, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Installation installation;
        auto database = installation.open();
        await(database->clientBox().put(QStringLiteral("user_id"),
                                        QStringLiteral("@alice:company.example")));
        // Enough rows for pages well past the first.
        const QJsonObject row{{"body", QString(QLatin1Char('x')).repeated(400)}};
        // Writes all rows in one transaction. Each put is given the transaction so that it takes
        // part in it.
        await(database->transaction([&](StoreTransaction &t) -> QCoro::Task<void> {
            for (int i = 0; i < 60; ++i) {
                co_await database->eventsBox().put(
                    QStringLiteral("!room:company.example|$%1").arg(i), row, &t);
            }
        }));
        await(database->close());
        database.reset();
        // Guards the cases themselves: with more than eight pages the middle one is not the first,
        // and half a file still holds several pages.
        ASSERT_GT(bytesOf(installation.path()).size(), 8 * page);

        const QByteArray damaged = c.damage(bytesOf(installation.path()));
        // Written only after the database is closed, so no connection can put good pages back over
        // the damage.
        writeBytes(installation.path(), damaged);
        if (c.setAside) {
            // Not hot (its header is zeroed), so SQLite leaves it where it is.
            writeBytes(installation.path() + QStringLiteral("-journal"), QByteArray(512, 0));
        }
        if (c.withoutKeyRecord) {
            QFile::remove(installation.path() + QStringLiteral(".key-check"));
        }
        if (c.otherKeyStored) {
            installation.store->setEntry(databasePasswordKey, otherKey);
        }
        // Listed after all the preparations, so a difference later can only come from the open
        // under test.
        const QStringList filesBefore = installation.files();
        const auto storeBefore = installation.store->entries();

        if (c.setAside) {
            std::unique_ptr<ClientDatabase> fresh;
            // Catches the error so that one failing case is reported under its name and the
            // remaining cases still run.
            try {
                fresh = installation.open();
            } catch (const std::exception &e) {
                ADD_FAILURE() << "not set aside: " << qPrintable(exceptionText(e));
                continue;
            }
            const QString suffix = QStringLiteral(".broken-%1").arg(startMs);
            QStringList expectedFiles{
                QStringLiteral("alice.sqlite"), QStringLiteral("alice.sqlite-journal") + suffix,
                QStringLiteral("alice.sqlite") + suffix, QStringLiteral("alice.sqlite.key-check")};
            // Joined into one string, so a mismatch prints both listings in full.
            EXPECT_EQ(installation.files().join(u' ').toStdString(),
                      expectedFiles.join(u' ').toStdString());
            EXPECT_EQ(bytesOf(installation.path() + suffix), damaged);
            EXPECT_EQ(bytesOf(installation.path() + QStringLiteral("-journal") + suffix),
                      QByteArray(512, 0));
            EXPECT_EQ(await(fresh->clientBox().get(QStringLiteral("version"))),
                      QString::number(ClientDatabase::version));
            // The old store held a user id. Its absence shows that this is a new store and not the
            // old file opened again.
            EXPECT_EQ(await(fresh->clientBox().get(QStringLiteral("user_id"))), std::nullopt);
            EXPECT_EQ(installation.titles(), QStringList{initErrorTitle});
            EXPECT_EQ(installation.clock->sleeps, (QList<std::chrono::milliseconds>{1s}));
            await(fresh->close());
        } else {
            const std::exception_ptr failure = installation.openFailure();
            ASSERT_TRUE(failure);
            // Only the key is blamed here, even for random bytes, because without a key record the
            // two cannot be told apart.
            EXPECT_TRUE(is<DatabaseKeyRejectedError>(failure))
                << qPrintable(exceptionText(failure));
            EXPECT_FALSE(isDamagedDatabaseError(failure));
            EXPECT_EQ(bytesOf(installation.path()), damaged);
            EXPECT_EQ(installation.files().join(u' ').toStdString(),
                      filesBefore.join(u' ').toStdString());
            EXPECT_EQ(installation.titles(), QStringList{initErrorTitle});
            EXPECT_TRUE(installation.clock->sleeps.isEmpty());
        }
        // Holds for both outcomes: the fresh store goes on with the password already stored, and a
        // rejected password is not replaced.
        EXPECT_EQ(installation.store->entries(), storeBefore);
    }
}

TEST(OpenClientDatabaseTest, DamagedErrorsAreToldFromOthers) {
    struct Case {
        const char *name;
        std::exception_ptr error;
        bool damaged;
    };
    // SQLite keeps the primary code in the low byte of an extended one: 267 is 256 + 11, and 11
    // means corrupt. A code outranks the text, so busy (5) is no damage despite its message.
    // Without a code the text decides, in upper or lower case. A rejected key is never damage,
    // although its text would match.
    const std::vector<Case> cases{
        {"corrupt, extended code", std::make_exception_ptr(SqliteException(267, "x")), true},
        {"not a database", std::make_exception_ptr(SqliteException(26, "x")), true},
        {"busy", std::make_exception_ptr(SqliteException(5, "file is not a database")), false},
        {"text without a code",
         std::make_exception_ptr(Exception(QStringLiteral("Oops: File Is Not A Database"))), true},
        {"malformed text",
         std::make_exception_ptr(Exception(QStringLiteral("database disk image is malformed"))),
         true},
        {"other text", std::make_exception_ptr(Exception(QStringLiteral("disk full"))), false},
        {"a rejected key",
         std::make_exception_ptr(DatabaseKeyRejectedError(
             QStringLiteral("a.sqlite"), QStringLiteral("file is not a database"))),
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isDamagedDatabaseError(c.error), c.damaged);
    }
}

// Found through the source folder given by the build, so the test does not depend on the working
// directory.
const QString fixtureFile = QStringLiteral(ZV_SOURCE_DIR "/tests/client/data/store_v24.sqlite");
// Used both to write the fixture and to check it, so a change here also needs the file to be
// written again.
const QMap<QString, QString> fixtureRecord{{"homeserver_url", "https://matrix.company.example"},
                                           {"token", "fixture-token"},
                                           {"user_id", "@fixture:company.example"},
                                           {"device_id", "FIXTUREDEV"},
                                           {"prev_batch", "s42_fixture"}};

TEST(OpenClientDatabaseTest, StoredFileOpensWithItsKey) {
    Installation installation;
    // Opens a copy, because opening may write to the file and the one in the source tree must stay
    // as it is.
    ASSERT_TRUE(QFile::copy(fixtureFile, installation.path()));
    // Has to be stored before the open, since an encrypted file without a stored key is refused.
    installation.store->setEntry(databasePasswordKey, fixturePassword);

    auto database = installation.open();

    EXPECT_EQ(await(database->getClient()), fixtureRecord);
    EXPECT_EQ(await(database->clientBox().get(QStringLiteral("version"))),
              QString::number(ClientDatabase::version));
    EXPECT_EQ(await(database->roomsBox().get(QStringLiteral("!room:company.example"))),
              (QJsonObject{{"id", "!room:company.example"}}));
    EXPECT_TRUE(installation.notifier->notifications.isEmpty());
}

// Writes the file above; run by hand with --gtest_also_run_disabled_tests.
TEST(OpenClientDatabaseTest, DISABLED_WriteStoredFileFixture) {
    Installation installation;
    // Sets the fixed password first, so that open uses it and does not generate one that nobody
    // would know later.
    installation.store->setEntry(databasePasswordKey, fixturePassword);
    auto database = installation.open();
    await(database->insertClient({.homeserverUrl = fixtureRecord["homeserver_url"],
                                  .token = fixtureRecord["token"],
                                  .userId = fixtureRecord["user_id"],
                                  .deviceId = fixtureRecord["device_id"],
                                  .prevBatch = fixtureRecord["prev_batch"]}));
    await(database->roomsBox().put(QStringLiteral("!room:company.example"),
                                   QJsonObject{{"id", "!room:company.example"}}));
    // Closed before the copy is made, so that the file on disk is complete.
    await(database->close());
    // QFile::copy does not overwrite an existing file, so the old fixture has to go first.
    QFile::remove(fixtureFile);
    ASSERT_TRUE(QFile::copy(installation.path(), fixtureFile));
}

// The same as mode 0700: read, write and enter for the owner and nothing for others.
constexpr QFileDevice::Permissions ownerOnly =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
// The same as mode 0757, which lets the group read and everyone else write as well.
constexpr QFileDevice::Permissions openToAll = ownerOnly | QFileDevice::ReadGroup |
                                               QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                               QFileDevice::WriteOther | QFileDevice::ExeOther;

// The mode bits of a file, without what Qt adds about the current user.
QFileDevice::Permissions modeOf(const QString &path) {
    // Qt reports the rights of the current user in separate flags. They are masked out, as they
    // would make the comparison with ownerOnly fail.
    return QFileInfo(path).permissions() &
           ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
}

TEST(OpenClientDatabaseTest, TheDatabaseFolderAndTheDownloadCacheAreTheUsersOnly) {
    Installation installation;
    auto database = installation.open();
    await(database->roomsBox().put(QStringLiteral("!room:company.example"),
                                   QJsonObject{{"id", "!room:company.example"}}));
    await(database->close());
    database.reset();
    const QString fileCache =
        QDir(installation.dir.path()).filePath(QStringLiteral("tmp/zavivari_download_cache"));
    EXPECT_EQ(modeOf(installation.supportDirectory()), ownerOnly);
    EXPECT_EQ(modeOf(fileCache), ownerOnly);

    // Folders an earlier build left open to others are closed, and what they hold still reads.
    ASSERT_TRUE(QFile::setPermissions(installation.supportDirectory(), openToAll));
    // Loosens both folders after the store is closed, so the next open has existing folders to
    // tighten and none to create.
    ASSERT_TRUE(QFile::setPermissions(fileCache, openToAll));
    auto reopened = installation.open();
    EXPECT_EQ(await(reopened->roomsBox().get(QStringLiteral("!room:company.example"))),
              (QJsonObject{{"id", "!room:company.example"}}));
    // A cache folder with wrong permissions is corrected and used again, not given up.
    EXPECT_EQ(reopened->fileCacheDirectory(), fileCache);
    EXPECT_EQ(modeOf(installation.supportDirectory()), ownerOnly);
    EXPECT_EQ(modeOf(fileCache), ownerOnly);
}

TEST(OpenClientDatabaseTest, ADownloadCacheThatIsALinkIsNotUsed) {
    Installation installation;
    QTemporaryDir elsewhere;
    // The parent folder has to exist before the link can be created in it.
    QDir(installation.dir.path()).mkpath(QStringLiteral("tmp"));
    const QString fileCache =
        QDir(installation.dir.path()).filePath(QStringLiteral("tmp/zavivari_download_cache"));
    ASSERT_TRUE(QFile::link(elsewhere.path(), fileCache));
    // Kept to show later that opening did not change the permissions of the folder behind the
    // link.
    const QFileDevice::Permissions before = modeOf(elsewhere.path());

    auto database = installation.open();
    // The database itself still opens. Only the download cache is switched off.
    EXPECT_EQ(database->fileCacheDirectory(), std::nullopt);
    EXPECT_EQ(modeOf(elsewhere.path()), before);
}

TEST(OpenClientDatabaseTest, ThePlatformsDownloadCacheIsInTheUsersCacheLocation) {
    // Null is enough for the credential store and the notifier, because only the folders of the
    // environment are looked at.
    const ClientDatabaseEnvironment environment =
        ClientDatabaseEnvironment::platform(nullptr, nullptr);
    ASSERT_TRUE(environment.cacheDirectory);
    EXPECT_EQ(*environment.cacheDirectory,
              QStandardPaths::writableLocation(QStandardPaths::CacheLocation));
    // Compares resolved paths, so a cache folder that reaches the shared temporary folder through
    // a link would be noticed too.
    EXPECT_NE(QDir(*environment.cacheDirectory).canonicalPath(),
              QDir(QDir::tempPath()).canonicalPath());
}

} // namespace
} // namespace zv
