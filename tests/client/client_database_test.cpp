/*
 * Checks what a client's store does to its SQLite file, by planting raw rows, opening the store on
 * them and reading the rows back. The fixture and the stores it opens share one database handle,
 * so each sees what the other wrote. Opening is the step that migrates, so rows have to be seeded
 * before openStore(). The tests go from stored schema versions, through one migration that is
 * interrupted and repeated, to writing, reading and clearing the client record.
 */
#include "client/client_database.h"
#include "client/open_client_database.h"
#include "store/sqlite_database.h"
#include "store/tuple_key.h"
#include "support/coro.h"
#include "support/test_json.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace zv {
namespace {

using testing::await;

// A keyed SQLCipher file holding the store's tables, to be filled row by row
// before the store opens it.
class ClientDatabaseTest : public ::testing::Test {
protected:
    // The order matters: the file is opened, then the key is applied, and only then are tables
    // made, because SQLCipher needs the key before the first access to the content. The table
    // names come from the store's own list, so a table added there exists here too.
    void SetUp() override {
        database = std::make_shared<SqliteDatabase>();
        const QString path = QDir(dir.path()).filePath(QStringLiteral("alice.sqlite"));
        await(database->run([path](SqliteConnection &c) { c.open(path); }));
        await(configureDatabaseConnection(QStringLiteral("a test key"), *database));
        await(database->run([](SqliteConnection &c) {
            for (const QString &name : ClientDatabase::knownBoxNames()) {
                c.execute(QStringLiteral("CREATE TABLE %1 (k TEXT PRIMARY KEY NOT NULL, v TEXT)")
                              .arg(name));
            }
        }));
    }

    // Writes one row behind the store's back and replaces a row with the same key, which lets a
    // test set the version again. The table name is put into the text because SQL parameters can
    // stand for values but not for names; key and value are bound.
    void seed(const QString &table, const QString &key, const QString &value) {
        const QList<QVariant> row{key, value};
        await(database->execute(
            QStringLiteral("INSERT OR REPLACE INTO %1 (k, v) VALUES (?, ?)").arg(table), row));
    }

    // Stores the object as compact JSON text through the overload above.
    void seed(const QString &table, const QString &key, const QJsonObject &value) {
        seed(table, key, QString::fromUtf8(QJsonDocument(value).toJson(QJsonDocument::Compact)));
    }

    // Returns no value when the key is absent, which keeps a missing row apart from one that holds
    // an empty text. The key is the primary key, so there is one row at most.
    std::optional<QString> row(const QString &table, const QString &key) {
        const QList<QVariant> args{key};
        const QList<SqlRow> rows =
            await(database->query(QStringLiteral("SELECT v FROM %1 WHERE k = ?").arg(table), args));
        if (rows.isEmpty()) {
            return std::nullopt;
        }
        return rows.first().value(0).toString();
    }

    qsizetype count(const QString &table) {
        return await(database->query(QStringLiteral("SELECT k FROM %1").arg(table))).size();
    }

    // Builds a new store on the shared database, much like a restart of the client. Migration runs
    // inside open(), so its failure comes out of this call and no store is returned.
    std::unique_ptr<ClientDatabase> openStore() {
        auto store =
            std::make_unique<ClientDatabase>(QStringLiteral("alice"), database, std::nullopt);
        await(store->open());
        return store;
    }

    // Declared before the database because members are destroyed in reverse order: the fixture
    // lets go of its handle before the directory with the file is removed.
    QTemporaryDir dir;
    std::shared_ptr<SqliteDatabase> database;
};

// Plants the same rows under different stored versions and checks which of three effects each
// version has: unsent sessions queued, device keys moved to their new form, cache cleared.
TEST_F(ClientDatabaseTest, OpeningWritesOrMigratesTheSchemaVersion) {
    struct Case {
        const char *name;
        // No value means no version row at all, which is how a new store looks.
        std::optional<QString> storedVersion;
        bool queuesUnuploadedSessions;
        bool migratesDeviceKeys;
        bool clearsCache;
    };
    // Clearing does not simply follow age. Version 11 keeps its cache and has its device keys
    // moved, 12 loses the cache, 24 keeps it, and 26, newer than the 25 that gets written, loses
    // it. A version that is no number is treated like a new store: nothing moves and nothing is
    // cleared.
    const std::vector<Case> cases{
        {"a new store", std::nullopt, false, false, false},
        {"the current version", QStringLiteral("25"), false, false, false},
        {"version 24", QStringLiteral("24"), false, false, false},
        {"a version that is not a number", QStringLiteral("abc"), false, false, false},
        {"version 7", QStringLiteral("7"), true, true, true},
        {"version 11", QStringLiteral("11"), false, true, false},
        {"version 12", QStringLiteral("12"), false, false, true},
        {"version 26", QStringLiteral("26"), false, false, true},
    };
    const QString box_client = QStringLiteral("box_client");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // All cases use one file, so it is emptied first; otherwise the 25 written by one case and
        // the rows it moved would still be there for the next.
        await(database->run([](SqliteConnection &connection) {
            for (const QString &name : ClientDatabase::knownBoxNames()) {
                connection.execute(QStringLiteral("DELETE FROM %1").arg(name));
            }
        }));
        // These rows are split by clearing: user_id has to survive it, while prev_batch and the
        // custom cache entry go with the cache.
        if (c.storedVersion) {
            seed(box_client, QStringLiteral("version"), *c.storedVersion);
            seed(box_client, QStringLiteral("user_id"), QStringLiteral("@alice:company.example"));
            seed(box_client, QStringLiteral("prev_batch"), QStringLiteral("s72594"));
            seed(box_client, QStringLiteral("custom_cache_versions"),
                 QStringLiteral("{\"saved_at\":1,\"content\":{}}"));
        }
        seed(QStringLiteral("box_rooms"), QStringLiteral("!room:company.example"),
             testing::jsonObject(R"({"id":"!room:company.example","membership":"join"})"));
        // This session and the next differ in "uploaded" alone, so the queue shows whether the
        // migration looks at that flag.
        seed(QStringLiteral("box_inbound_group_session"), QStringLiteral("session-new"),
             testing::jsonObject(R"({"room_id":"!room:company.example","uploaded":false})"));
        seed(QStringLiteral("box_inbound_group_session"), QStringLiteral("session-uploaded"),
             testing::jsonObject(R"({"room_id":"!room:company.example","uploaded":true})"));
        seed(QStringLiteral("box_user_device_keys_outdated"),
             QStringLiteral("@bob:company.example"), QStringLiteral("false"));
        // The last sent message sits inside the device row here; the migration has to lift it out
        // into a table of its own. The content is JSON kept as a string and must stay a string.
        seed(QStringLiteral("box_user_device_keys"), QStringLiteral("@bob:company.example|PHONE"),
             testing::jsonObject(
                 R"({"device_id":"PHONE","content":"{\"user_id\":\"@bob:company.example\"}",)"
                 R"("verified":true,"blocked":false,"last_active":5,)"
                 R"("last_sent_message":"{\"type\":\"m.dummy\"}"})"));
        // A row whose content is a number and which has no device id. It must not stop the
        // migration, and it does not appear in the migrated list.
        seed(QStringLiteral("box_user_device_keys"), QStringLiteral("@bob:company.example|BROKEN"),
             testing::jsonObject(R"({"content":7})"));
        seed(QStringLiteral("box_cross_signing_keys"),
             QStringLiteral("@bob:company.example|masterkey"),
             testing::jsonObject(
                 R"({"public_key":"masterkey","content":{"usage":["master"]},"verified":false})"));

        auto store = openStore();

        EXPECT_EQ(row(box_client, QStringLiteral("version")), QStringLiteral("25"));
        // The queue is keyed by session id and holds the room id as its value.
        EXPECT_EQ(row(QStringLiteral("box_inbound_group_sessions_upload_queue"),
                      QStringLiteral("session-new")),
                  c.queuesUnuploadedSessions
                      ? std::optional(QStringLiteral("!room:company.example"))
                      : std::nullopt);
        EXPECT_EQ(row(QStringLiteral("box_inbound_group_sessions_upload_queue"),
                      QStringLiteral("session-uploaded")),
                  std::nullopt);

        const std::optional<QString> list =
            row(QStringLiteral("box_device_keys_list"), QStringLiteral("@bob:company.example"));
        if (c.migratesDeviceKeys) {
            // Fatal, since the next check dereferences the value.
            ASSERT_TRUE(list);
            // Parsing first makes the comparison independent of key order. The expected list has
            // "outdated" as true although the seeded row says false, holds PHONE without its last
            // sent message, and has no trace of BROKEN.
            EXPECT_EQ(QJsonDocument::fromJson(list->toUtf8()).object(),
                      testing::jsonObject(
                          R"({"user_id":"@bob:company.example","outdated":true,)"
                          R"("device_keys":{"PHONE":{"device_id":"PHONE",)"
                          R"("content":"{\"user_id\":\"@bob:company.example\"}",)"
                          R"("verified":true,"blocked":false,"last_active":5}},)"
                          R"("cross_signing_keys":{"masterkey":{"public_key":"masterkey",)"
                          R"("content":{"usage":["master"]},"verified":false}}})"));
            EXPECT_EQ(row(QStringLiteral("box_last_sent_olm_messages"),
                          QStringLiteral("@bob:company.example|PHONE")),
                      QStringLiteral("{\"type\":\"m.dummy\"}"));
            // The old tables must end up empty, so even the row that could not be converted is
            // gone from them.
            EXPECT_EQ(count(QStringLiteral("box_user_device_keys")), 0);
            EXPECT_EQ(count(QStringLiteral("box_cross_signing_keys")), 0);
            EXPECT_EQ(count(QStringLiteral("box_user_device_keys_outdated")), 0);
        } else {
            // Without this migration both old device rows stay, also for versions 12 and 26:
            // clearing the cache leaves the device keys alone.
            EXPECT_EQ(list, std::nullopt);
            EXPECT_EQ(count(QStringLiteral("box_user_device_keys")), 2);
        }

        EXPECT_EQ(count(QStringLiteral("box_rooms")), c.clearsCache ? 0 : 1);
        if (c.storedVersion) {
            EXPECT_EQ(row(box_client, QStringLiteral("user_id")),
                      QStringLiteral("@alice:company.example"));
            EXPECT_EQ(row(box_client, QStringLiteral("prev_batch")).has_value(), !c.clearsCache);
            EXPECT_EQ(row(box_client, QStringLiteral("custom_cache_versions")).has_value(),
                      !c.clearsCache);
        }
    }
}

// Follows rows from one state table to another through four openings: one that fails at the end,
// one that succeeds, one with nothing left to do, and one that repeats the migration over its own
// outcome.
TEST_F(ClientDatabaseTest, PowerLevelsStoredByTheLastVersionBecomePreloadedAndNothingElseChanges) {
    const QString box_client = QStringLiteral("box_client");
    const QString preload = QStringLiteral("box_preload_room_states");
    const QString other = QStringLiteral("box_non_preload_room_states");
    // Keys join room id, event type and state key with bars. The state key is empty here, so the
    // text ends in a bar.
    const QString news = QStringLiteral("!news:company.example|m.room.power_levels|");
    const QString plans = QStringLiteral("!plans:company.example|m.room.power_levels|");
    const QString topic = QStringLiteral("!news:company.example|m.room.topic|");
    // This key names power levels like the two that move, but its value will not parse, so it has
    // to stay where it is.
    const QString broken = QStringLiteral("!old:company.example|m.room.power_levels|");
    const QString name = QStringLiteral("!news:company.example|m.room.name|");
    const QJsonObject newsLevels = testing::jsonObject(
        R"({"type":"m.room.power_levels","state_key":"","sender":"@dave:company.example",)"
        R"("event_id":"$levels","origin_server_ts":1,"content":{"users":{"@carol:company.example":50}}})");
    const QJsonObject plansLevels = testing::jsonObject(
        R"({"type":"m.room.power_levels","state_key":"","sender":"@alice:company.example",)"
        R"("event_id":"$plans","origin_server_ts":2,"content":{}})");
    const QJsonObject topicEvent = testing::jsonObject(
        R"({"type":"m.room.topic","state_key":"","sender":"@dave:company.example",)"
        R"("event_id":"$topic","origin_server_ts":3,"content":{"topic":"Weekly"}})");
    const QJsonObject nameEvent = testing::jsonObject(
        R"({"type":"m.room.name","state_key":"","sender":"@dave:company.example",)"
        R"("event_id":"$name","origin_server_ts":4,"content":{"name":"News"}})");
    // Version 24 is what makes opening move the power levels; with 25 the rows would be left in
    // place.
    seed(box_client, QStringLiteral("version"), QStringLiteral("24"));
    seed(box_client, QStringLiteral("prev_batch"), QStringLiteral("s72594"));
    seed(QStringLiteral("box_rooms"), QStringLiteral("!news:company.example"),
         testing::jsonObject(R"({"id":"!news:company.example","membership":"join"})"));
    seed(other, news, newsLevels);
    seed(other, plans, plansLevels);
    seed(other, topic, topicEvent);
    seed(other, broken, QStringLiteral("not json"));
    // Already in the target table before the move, so it shows that the migration adds to that
    // table and does not replace it.
    seed(preload, name, nameEvent);

    // Text that does not parse comes out as an empty object here, which is why the unreadable row
    // is compared through row() instead.
    const auto parsed = [&](const QString &table, const QString &key) {
        const std::optional<QString> text = row(table, key);
        return text ? std::optional(QJsonDocument::fromJson(text->toUtf8()).object())
                    : std::nullopt;
    };
    // The state expected after each successful opening, however often the migration has run.
    const auto expectMigrated = [&] {
        EXPECT_EQ(row(box_client, QStringLiteral("version")), QStringLiteral("25"));
        EXPECT_EQ(parsed(preload, news), newsLevels);
        EXPECT_EQ(parsed(preload, plans), plansLevels);
        EXPECT_EQ(parsed(preload, name), nameEvent);
        EXPECT_EQ(row(other, news), std::nullopt);
        EXPECT_EQ(row(other, plans), std::nullopt);
        EXPECT_EQ(parsed(other, topic), topicEvent);
        EXPECT_EQ(row(other, broken), QStringLiteral("not json")) << "an unreadable row is kept";
        // Starting from one preloaded row and four others, moving two gives 3 and 2. The counts
        // would reveal a row that was copied but not removed, or one added under an unexpected
        // key.
        EXPECT_EQ(count(preload), 3);
        EXPECT_EQ(count(other), 2);
        EXPECT_EQ(count(QStringLiteral("box_rooms")), 1) << "the cache is kept";
        EXPECT_EQ(row(box_client, QStringLiteral("prev_batch")), QStringLiteral("s72594"));
    };

    {
        SCOPED_TRACE("interrupted as the version is written, after the rows moved");
        // The trigger refuses just the row that holds the version, so the migration gets as far as
        // its last write and fails there, after its other work.
        await(database->run([](SqliteConnection &c) {
            c.execute(QStringLiteral("CREATE TRIGGER interrupt BEFORE INSERT ON box_client "
                                     "WHEN NEW.k = 'version' BEGIN SELECT RAISE(ABORT, 'gone'); "
                                     "END"));
        }));
        EXPECT_ANY_THROW(openStore());
        // The trigger is part of the file, so without dropping it each later opening that writes
        // the version would fail too.
        await(database->run(
            [](SqliteConnection &c) { c.execute(QStringLiteral("DROP TRIGGER interrupt")); }));
        // Everything must look as it did before the attempt: version 24, one preloaded row, four
        // others. This holds only if the moves and the version are written in one transaction;
        // taking the version out of it would break these checks.
        EXPECT_EQ(row(box_client, QStringLiteral("version")), QStringLiteral("24"));
        EXPECT_EQ(parsed(other, news), newsLevels);
        EXPECT_EQ(parsed(other, plans), plansLevels);
        EXPECT_EQ(count(preload), 1);
        EXPECT_EQ(count(other), 4);
    }
    {
        auto store = openStore();
        expectMigrated();
        // Reading through the store's own box shows that the moved row has the key and the format
        // the store looks for, which the raw checks cannot tell.
        const std::optional<QJsonObject> read = await(store->preloadRoomStatesBox().get(news));
        EXPECT_EQ(read, newsLevels);
    }
    {
        SCOPED_TRACE("opened again");
        auto store = openStore();
        expectMigrated();
    }
    {
        SCOPED_TRACE("run again over rows already moved, as if the version had not been written");
        // With the version set back, the migration runs on tables where the sole power level row
        // left to find is the unreadable one. It must neither fail on that nor lose the rows moved
        // earlier.
        seed(box_client, QStringLiteral("version"), QStringLiteral("24"));
        auto store = openStore();
        expectMigrated();
    }
}

TEST_F(ClientDatabaseTest, ClientRecordIsWrittenReadAndCleared) {
    auto store = openStore();
    // Without a client record there is no value, rather than an empty map.
    EXPECT_EQ(await(store->getClient()), std::nullopt);

    // These two rows show how an update treats what it is not given: the filter id, which is no
    // part of the call, is kept, while the refresh token left unset below is removed.
    await(store->clientBox().put(QStringLiteral("sync_filter_id"), QStringLiteral("filter1")));
    await(store->clientBox().put(QStringLiteral("refresh_token"), QStringLiteral("old refresh")));
    await(store->updateClient({.homeserverUrl = QStringLiteral("https://matrix.company.example"),
                               .token = QStringLiteral("token1"),
                               .tokenExpiresAt = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000),
                               .userId = QStringLiteral("@alice:company.example"),
                               .deviceId = QStringLiteral("DEVICE"),
                               .prevBatch = QStringLiteral("s1")}));
    // The expiry time is stored as text in milliseconds since the epoch. There is no refresh_token
    // entry, and fields that were not passed, such as the device name, have no entry either.
    const QMap<QString, QString> updated{
        {"homeserver_url", "https://matrix.company.example"},
        {"token", "token1"},
        {"token_expires_at", "1700000000000"},
        {"user_id", "@alice:company.example"},
        {"device_id", "DEVICE"},
        {"prev_batch", "s1"},
        {"sync_filter_id", "filter1"},
    };
    EXPECT_EQ(await(store->getClient()), updated);

    // Inserting starts the record afresh. The filter id, expiry time and prev_batch from before
    // must all be gone, unlike after the update above.
    await(store->insertClient({.homeserverUrl = QStringLiteral("https://matrix.company.example"),
                               .token = QStringLiteral("token2"),
                               .refreshToken = QStringLiteral("refresh2"),
                               .userId = QStringLiteral("@alice:company.example"),
                               .deviceId = QStringLiteral("DEVICE"),
                               .deviceName = QStringLiteral("Desk"),
                               .olmAccount = QStringLiteral("pickle")}));
    const QMap<QString, QString> inserted{
        {"homeserver_url", "https://matrix.company.example"},
        {"token", "token2"},
        {"refresh_token", "refresh2"},
        {"user_id", "@alice:company.example"},
        {"device_id", "DEVICE"},
        {"device_name", "Desk"},
        {"olm_account", "pickle"},
    };
    EXPECT_EQ(await(store->getClient()), inserted);

    // What clearCache keeps and what it drops.
    const TupleKey synced(QStringLiteral("!room:company.example"), QString());
    // One room has two timeline fragments, told apart by the second part of the key, and clearing
    // has to drop both.
    const TupleKey sending(QStringLiteral("!room:company.example"), QStringLiteral("SENDING"));
    await(store->timelineFragmentsBox().put(synced, QJsonArray{QStringLiteral("$synced")}));
    await(store->timelineFragmentsBox().put(sending, QJsonArray{QStringLiteral("$sending")}));
    EXPECT_EQ(count(QStringLiteral("box_timeline_fragments")), 2);
    await(store->eventsBox().put(
        TupleKey(QStringLiteral("!room:company.example"), QStringLiteral("$synced")),
        testing::jsonObject(R"({"event_id":"$synced"})")));
    // An Olm session is no cache and must outlive clearCache().
    await(store->olmSessionBox().put(QStringLiteral("curve"),
                                     testing::jsonObject(R"({"pickle":"p"})")));
    await(store->clientBox().put(QStringLiteral("prev_batch"), QStringLiteral("s2")));
    await(store->clientBox().put(QStringLiteral("custom_cache_a"), QStringLiteral("{}")));
    await(store->clientBox().put(QStringLiteral("custom_cache_b"), QStringLiteral("{}")));
    await(store->clearCache());
    // The record is compared whole, so this one check shows that prev_batch and both custom cache
    // rows went and that the token and the Olm account stayed.
    EXPECT_EQ(await(store->getClient()), inserted);
    EXPECT_EQ(count(QStringLiteral("box_timeline_fragments")), 0);
    EXPECT_EQ(count(QStringLiteral("box_events")), 0);
    // The count above looks at the table; this asks the box, which must not answer with a value it
    // was given before the clearing.
    EXPECT_EQ(await(store->timelineFragmentsBox().get(synced)), std::nullopt);
    EXPECT_TRUE(await(store->olmSessionBox().get(QStringLiteral("curve"))).has_value());

    // Unlike clearCache(), this empties each table in the store's list, the account and the
    // sessions included.
    await(store->clear());
    for (const QString &name : ClientDatabase::knownBoxNames()) {
        EXPECT_EQ(count(name), 0) << qPrintable(name);
    }
    EXPECT_EQ(await(store->clientBox().get(QStringLiteral("token"))), std::nullopt);

    // Closing comes last because the store cannot be read afterwards: the same call that gave a
    // record above now has to throw.
    await(store->close());
    EXPECT_THROW(await(store->getClient()), Exception);
}

} // namespace
} // namespace zv
