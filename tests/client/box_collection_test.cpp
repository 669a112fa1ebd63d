#include "client/open_client_database.h"
#include "store/box.h"
#include "store/box_collection.h"
#include "store/sqlite_database.h"
#include "support/coro.h"
#include "support/gate.h"
#include "support/sqlite_statement_log.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QTemporaryDir>
#include <QThread>

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace zv {
namespace {

using testing::await;

const QString boxA = QStringLiteral("box_a");
const QString boxB = QStringLiteral("box_b");

// A keyed SQLCipher file in a temporary directory with a collection of two boxes.
class StoreTest : public ::testing::Test {
protected:
    void SetUp() override { reopen(); }

    void reopen() {
        collection.reset();
        database = std::make_shared<SqliteDatabase>();
        const QString path = QDir(dir.path()).filePath(QStringLiteral("store.sqlite"));
        await(database->run([path](SqliteConnection &c) { c.open(path); }));
        await(configureDatabaseConnection(QStringLiteral("a test key"), *database));
        collection = std::make_unique<BoxCollection>(QStringLiteral("test"),
                                                     QStringList{boxA, boxB}, database);
        await(collection->open());
        log.attach(*database);
    }

    // What the table holds, read past every cache.
    QMap<QString, QString> rows(const QString &table) {
        QMap<QString, QString> result;
        const QList<SqlRow> found =
            await(database->query(QStringLiteral("SELECT k, v FROM %1").arg(table)));
        for (const SqlRow &row : found) {
            result.insert(row.value(0).toString(), row.value(1).toString());
        }
        return result;
    }

    qsizetype queriesOf(const QString &table) {
        return log.parameterCounts(QStringLiteral("SELECT v FROM ") + table).size() +
               log.parameterCounts(QStringLiteral("SELECT k, v FROM ") + table).size() +
               log.parameterCounts(QStringLiteral("SELECT k FROM ") + table).size();
    }

    QTemporaryDir dir;
    std::shared_ptr<SqliteDatabase> database;
    std::unique_ptr<BoxCollection> collection;
    testing::SqliteStatementLog log;
};

using Events = QStringList;

TEST_F(StoreTest, TransactionsCommitTogetherAndFailuresLeaveNothing) {
    struct Case {
        const char *name;
        std::function<QCoro::Task<void>(BoxCollection &, Box<QString> &, Events &)> run;
        std::optional<QString> error;
        Events events;
        QMap<QString, QString> rowsAfter;
        // Keys read through the box afterwards, and what it must give.
        QMap<QString, std::optional<QString>> readsAfter;
    };
    const QString fails = QStringLiteral("the action failed");
    const std::vector<Case> cases{
        {"two unrelated transactions run one after the other",
         [](BoxCollection &c, Box<QString> &box, Events &events) -> QCoro::Task<void> {
             auto first = c.transaction([&](StoreTransaction &t) -> QCoro::Task<void> {
                 events << QStringLiteral("first begins");
                 co_await box.put(QStringLiteral("a"), QStringLiteral("1"), &t);
                 // Suspends on the database, giving the second a chance to cut in.
                 co_await box.getAllValues();
                 events << QStringLiteral("first ends");
             });
             auto second = c.transaction([&](StoreTransaction &t) -> QCoro::Task<void> {
                 events << QStringLiteral("second begins");
                 const auto committed = co_await box.getAllValues();
                 events << QStringLiteral("second sees %1 row").arg(committed.size());
                 co_await box.put(QStringLiteral("b"), QStringLiteral("2"), &t);
             });
             co_await second;
             co_await first;
         },
         std::nullopt,
         {"first begins", "first ends", "second begins", "second sees 1 row"},
         {{"a", "1"}, {"b", "2"}},
         {{"a", "1"}, {"b", "2"}}},
        {"a nested transaction commits with the outer one",
         [](BoxCollection &c, Box<QString> &box, Events &events) -> QCoro::Task<void> {
             co_await c.transaction([&](StoreTransaction &outer) -> QCoro::Task<void> {
                 co_await box.put(QStringLiteral("a"), QStringLiteral("1"), &outer);
                 co_await c.transaction(
                     [&](StoreTransaction &inner) -> QCoro::Task<void> {
                         events << QStringLiteral("nested runs at once");
                         co_await box.put(QStringLiteral("b"), QStringLiteral("2"), &inner);
                     },
                     &outer);
                 const auto committed = co_await box.getAllValues();
                 events << QStringLiteral("table holds %1 rows").arg(committed.size());
                 const auto cached = co_await box.get(QStringLiteral("b"));
                 events << QStringLiteral("cache holds b = %1").arg(cached.value_or("none"));
             });
         },
         std::nullopt,
         {"nested runs at once", "table holds 0 rows", "cache holds b = 2"},
         {{"a", "1"}, {"b", "2"}},
         {{"a", "1"}, {"b", "2"}}},
        {"a failing action leaves no rows and no cached values",
         [fails](BoxCollection &c, Box<QString> &box, Events &) -> QCoro::Task<void> {
             co_await c.transaction([&](StoreTransaction &t) -> QCoro::Task<void> {
                 co_await box.put(QStringLiteral("a"), QStringLiteral("1"), &t);
                 co_await c.transaction(
                     [&](StoreTransaction &inner) -> QCoro::Task<void> {
                         co_await box.put(QStringLiteral("b"), QStringLiteral("2"), &inner);
                     },
                     &t);
                 co_await box.getAllKeys();
                 throw Exception(fails);
             });
         },
         fails,
         {},
         {},
         {{"a", std::nullopt}, {"b", std::nullopt}}},
        {"a failing commit leaves no rows and no cached values",
         [](BoxCollection &c, Box<QString> &box, Events &) -> QCoro::Task<void> {
             co_await c.transaction([&](StoreTransaction &t) -> QCoro::Task<void> {
                 co_await box.put(QStringLiteral("a"), QStringLiteral("1"), &t);
                 t.execute(QStringLiteral("INSERT INTO box_missing (k, v) VALUES (?, ?)"),
                           {QStringLiteral("x"), QStringLiteral("y")});
             });
         },
         QStringLiteral("no such table: box_missing (code 1)"),
         {},
         {},
         {{"a", std::nullopt}}},
        {"a failed transaction still lets the waiting one run",
         [fails](BoxCollection &c, Box<QString> &box, Events &events) -> QCoro::Task<void> {
             auto failing = c.transaction([&](StoreTransaction &t) -> QCoro::Task<void> {
                 co_await box.put(QStringLiteral("a"), QStringLiteral("1"), &t);
                 co_await box.getAllValues();
                 throw Exception(fails);
             });
             auto waiting = c.transaction([&](StoreTransaction &t) -> QCoro::Task<void> {
                 events << QStringLiteral("waiting one runs");
                 co_await box.put(QStringLiteral("b"), QStringLiteral("2"), &t);
             });
             co_await waiting;
             co_await failing;
         },
         fails,
         {"waiting one runs"},
         {{"b", "2"}},
         {{"a", std::nullopt}, {"b", "2"}}},
        {"a write without the handle goes straight to the table",
         [fails](BoxCollection &c, Box<QString> &box, Events &events) -> QCoro::Task<void> {
             co_await c.transaction([&](StoreTransaction &t) -> QCoro::Task<void> {
                 co_await box.put(QStringLiteral("a"), QStringLiteral("1"), &t);
                 co_await box.put(QStringLiteral("outside"), QStringLiteral("x"));
                 const auto committed = co_await box.getAllValues();
                 events << QStringLiteral("table holds %1 row").arg(committed.size());
                 throw Exception(fails);
             });
         },
         fails,
         {"table holds 1 row"},
         {{"outside", "x"}},
         {{"a", std::nullopt}, {"outside", "x"}}},
    };

    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        reopen();
        await(database->execute(QStringLiteral("DELETE FROM box_a")));
        Box<QString> box(boxA, *collection);
        Events events;
        std::optional<QString> error;
        try {
            await(c.run(*collection, box, events));
        } catch (const Exception &e) {
            error = e.message();
        }
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(events, c.events);
        EXPECT_EQ(rows(boxA), c.rowsAfter);
        for (auto it = c.readsAfter.cbegin(); it != c.readsAfter.cend(); ++it) {
            EXPECT_EQ(await(box.get(it.key())), it.value()) << qPrintable(it.key());
        }
        EXPECT_EQ(await(box.getAllKeys()), QStringList(c.rowsAfter.keys()));
        // Later reads come from the cache, which must stay whole.
        EXPECT_EQ(await(box.getAllKeys()), QStringList(c.rowsAfter.keys()));
        EXPECT_EQ(await(box.getAllKeys()), QStringList(c.rowsAfter.keys()));
    }
}

// Large enough that statements run while later values of the batch are still being encoded.
constexpr int largeCount = 3000;

QString largeKey(int i) {
    return QStringLiteral("k%1").arg(i, 5, 10, QLatin1Char('0'));
}

QJsonObject largeValue(int i, const QString &round) {
    return QJsonObject{
        {QStringLiteral("n"), i},
        {QStringLiteral("text"), QStringLiteral("\u00e9v\u00e9nement \"%1\"\n").arg(round)}};
}

// Writes every key in one transaction, then the first key again; with failHalfway a
// statement that fails sits in the middle of the batch.
QCoro::Task<void> writeLarge(BoxCollection &collection, QString round, bool failHalfway) {
    Box<QJsonObject> objects(boxA, collection);
    Box<QJsonArray> lists(boxB, collection);
    const QString failing = QStringLiteral("INSERT INTO box_missing (k, v) VALUES (?, ?)");
    const QList<QVariant> failingRow{QStringLiteral("x"), QStringLiteral("y")};
    const QJsonArray list{round, largeCount};
    const auto write = [&](StoreTransaction &t) -> QCoro::Task<void> {
        for (int i = 0; i < largeCount; ++i) {
            if (failHalfway && i == largeCount / 2) {
                t.execute(failing, failingRow);
            }
            co_await objects.put(largeKey(i), largeValue(i, round), &t);
        }
        co_await objects.put(largeKey(1), largeValue(-1, round), &t);
        co_await lists.put(QStringLiteral("list"), list, &t);
    };
    co_await collection.transaction(write);
}

TEST_F(StoreTest, LargeTransactionsReplaceWholeRowsOrLeaveThemAll) {
    const auto textOf = [](const QJsonObject &value) {
        return QString::fromUtf8(QJsonDocument(value).toJson(QJsonDocument::Compact));
    };
    Box<QJsonObject> committed(boxA, *collection);
    await(committed.put(largeKey(0), largeValue(0, QStringLiteral("committed before"))));
    await(writeLarge(*collection, QStringLiteral("first"), false));
    await(writeLarge(*collection, QStringLiteral("second"), false));

    QMap<QString, QString> expected;
    for (int i = 0; i < largeCount; ++i) {
        // A key written twice in one transaction keeps its last value.
        expected.insert(largeKey(i), textOf(largeValue(i == 1 ? -1 : i, QStringLiteral("second"))));
    }
    EXPECT_EQ(rows(boxA), expected);
    EXPECT_EQ(rows(boxB), (QMap<QString, QString>{
                              {QStringLiteral("list"), QStringLiteral("[\"second\",3000]")}}));

    EXPECT_THROW(await(writeLarge(*collection, QStringLiteral("failed"), true)), Exception);
    EXPECT_EQ(rows(boxA), expected);
    reopen();
    EXPECT_EQ(await(Box<QJsonObject>(boxA, *collection).get(largeKey(2))),
              largeValue(2, QStringLiteral("second")));
}

TEST_F(StoreTest, GetAllSplitsLargeReadsAndKeepsTheAskedOrder) {
    Box<QString> writer(boxA, *collection);
    QStringList keys;
    await(collection->transaction([&](StoreTransaction &t) -> QCoro::Task<void> {
        for (int i = 0; i < 1600; ++i) {
            const QString key = QStringLiteral("key%1").arg(i, 4, 10, QLatin1Char('0'));
            keys.prepend(key);
            co_await writer.put(key, QStringLiteral("value %1").arg(i), &t);
        }
    }));
    keys.insert(700, QStringLiteral("missing"));
    ASSERT_EQ(keys.size(), 1601);

    // A second box over the same table has a cache of its own, still empty.
    Box<QString> reader(boxA, *collection);
    log.clear();
    const QList<std::optional<QString>> values = await(reader.getAll(keys));
    const QString inQuery = QStringLiteral("SELECT k, v FROM box_a WHERE k IN");
    EXPECT_EQ(log.parameterCounts(inQuery), (QList<int>{800, 400, 401}));
    ASSERT_EQ(values.size(), 1601);
    for (qsizetype i = 0; i < keys.size(); ++i) {
        if (keys[i] == QStringLiteral("missing")) {
            EXPECT_EQ(values[i], std::nullopt);
        } else {
            EXPECT_EQ(values[i], QStringLiteral("value %1").arg(keys[i].mid(3).toInt()));
        }
    }

    // Every key is known now, a key without a row as absent (as get() does).
    log.clear();
    EXPECT_EQ(await(reader.getAll(keys)), values);
    EXPECT_EQ(log.size(), 0);

    log.clear();
    EXPECT_TRUE(await(reader.getAll({})).isEmpty());
    EXPECT_EQ(log.size(), 0);
}

TEST_F(StoreTest, ReadsAnswerFromTheCacheOnceAKeyIsKnown) {
    struct Case {
        const char *name;
        std::function<QCoro::Task<void>(Box<QString> &)> before;
        QString key;
        std::optional<QString> expected;
        qsizetype queries;
    };
    const std::vector<Case> cases{
        {"a missing key is queried once",
         [](Box<QString> &box) -> QCoro::Task<void> { co_await box.get(QStringLiteral("k")); },
         QStringLiteral("k"), std::nullopt, 0},
        {"an uncached key is queried", [](Box<QString> &) -> QCoro::Task<void> { co_return; },
         QStringLiteral("k"), std::nullopt, 1},
        {"a put makes a known-absent key readable",
         [](Box<QString> &box) -> QCoro::Task<void> {
             co_await box.get(QStringLiteral("k"));
             co_await box.put(QStringLiteral("k"), QStringLiteral("v"));
         },
         QStringLiteral("k"), QStringLiteral("v"), 0},
        {"a deleted key reads as none",
         [](Box<QString> &box) -> QCoro::Task<void> {
             co_await box.put(QStringLiteral("k"), QStringLiteral("v"));
             co_await box.deleteKey(QStringLiteral("k"));
         },
         QStringLiteral("k"), std::nullopt, 0},
        {"a cleared box reads as empty",
         [](Box<QString> &box) -> QCoro::Task<void> {
             co_await box.put(QStringLiteral("k"), QStringLiteral("v"));
             co_await box.clear();
         },
         QStringLiteral("k"), std::nullopt, 0},
        {"clearCache forgets without touching the table",
         [](Box<QString> &box) -> QCoro::Task<void> {
             co_await box.put(QStringLiteral("k"), QStringLiteral("v"));
             box.clearCache();
         },
         QStringLiteral("k"), QStringLiteral("v"), 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        await(database->execute(QStringLiteral("DELETE FROM box_a")));
        Box<QString> box(boxA, *collection);
        await(c.before(box));
        log.clear();
        EXPECT_EQ(await(box.get(c.key)), c.expected);
        EXPECT_EQ(queriesOf(boxA), c.queries);
    }
}

TEST_F(StoreTest, ACommitPastTheCacheLimitLeavesTheRowsInTheTableOnly) {
    struct Case {
        const char *name;
        std::optional<qsizetype> limit;
        int written;
        qsizetype cachedAfter;
    };
    const std::vector<Case> cases{
        {"a box without a limit keeps every write", std::nullopt, 5, 5},
        {"a commit up to the limit keeps its writes", 3, 3, 3},
        {"a commit past the limit empties the cache", 3, 4, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        await(database->execute(QStringLiteral("DELETE FROM box_a")));
        Box<QString> box(boxA, *collection);
        if (c.limit) {
            box.setCacheLimit(*c.limit);
        }
        QStringList readInside;
        await(collection->transaction([&](StoreTransaction &t) -> QCoro::Task<void> {
            for (int i = 0; i < c.written; ++i) {
                co_await box.put(QString::number(i), QStringLiteral("v%1").arg(i), &t);
            }
            // Until the commit the writes are only in memory.
            for (int i = 0; i < c.written; ++i) {
                readInside.append((co_await box.get(QString::number(i))).value_or(QString()));
            }
        }));
        QStringList expected;
        for (int i = 0; i < c.written; ++i) {
            expected.append(QStringLiteral("v%1").arg(i));
        }
        EXPECT_EQ(readInside, expected);
        EXPECT_EQ(box.cachedValueCount(), c.cachedAfter);
        EXPECT_EQ(rows(boxA).values(), expected);
        log.clear();
        QStringList readAfter;
        for (int i = 0; i < c.written; ++i) {
            readAfter.append(await(box.get(QString::number(i))).value_or(QString()));
        }
        EXPECT_EQ(readAfter, expected);
        EXPECT_EQ(queriesOf(boxA), c.written - c.cachedAfter);
    }
}

TEST_F(StoreTest, TableReadsInsideATransactionSeeOnlyCommittedRows) {
    Box<QString> box(boxA, *collection);
    qsizetype rowsInside = -1;
    QStringList keysInside;
    await(collection->transaction([&](StoreTransaction &t) -> QCoro::Task<void> {
        co_await box.put(QStringLiteral("new"), QStringLiteral("v"), &t);
        rowsInside = (co_await box.getAllValues()).size();
        keysInside = co_await box.getAllKeys();
    }));
    EXPECT_EQ(rowsInside, 0);
    // The key list follows the cache, which already holds the write.
    EXPECT_EQ(keysInside, QStringList{QStringLiteral("new")});
    const BoxEntries<QString> after = await(box.getAllValues());
    ASSERT_EQ(after.size(), 1);
    EXPECT_EQ(after.first(), std::pair(QStringLiteral("new"), QStringLiteral("v")));
}

TEST_F(StoreTest, DeferredWritesAreMadeWhereTheyAreWrittenOrWhenReadBack) {
    struct Case {
        const char *name;
        bool readInside;
        bool fails;
        // Where the value was made: "here" (this thread) and "there" (the database's).
        QStringList madeOn;
        std::optional<QJsonObject> readAfter;
    };
    const QJsonObject value{{QStringLiteral("body"), QStringLiteral("hello")}};
    const std::vector<Case> cases{
        {"made on the database thread only", false, false, {QStringLiteral("there")}, value},
        {"read back inside: made here too",
         true,
         false,
         {QStringLiteral("here"), QStringLiteral("there")},
         value},
        {"a failed transaction leaves nothing", true, true, {QStringLiteral("here")}, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        await(database->execute(QStringLiteral("DELETE FROM box_a")));
        Box<QJsonObject> box(boxA, *collection);
        QThread *here = QThread::currentThread();
        QMutex lock;
        QStringList madeOn;
        std::optional<QJsonObject> inside;
        QStringList keysInside;
        const auto write = [&](StoreTransaction &t) -> QCoro::Task<void> {
            box.putDeferred(
                QStringLiteral("k"),
                [&, value] {
                    const QMutexLocker locked(&lock);
                    madeOn.append(QThread::currentThread() == here ? QStringLiteral("here")
                                                                   : QStringLiteral("there"));
                    return value;
                },
                t);
            keysInside = co_await box.getAllKeys();
            if (c.readInside) {
                inside = co_await box.get(QStringLiteral("k"));
            }
            if (c.fails) {
                throw Exception(QStringLiteral("the action failed"));
            }
        };
        if (c.fails) {
            EXPECT_THROW(await(collection->transaction(write)), Exception);
        } else {
            await(collection->transaction(write));
        }
        EXPECT_EQ(keysInside, QStringList{QStringLiteral("k")});
        EXPECT_EQ(inside, c.readInside ? std::optional(value) : std::nullopt);
        EXPECT_EQ(madeOn, c.madeOn);
        EXPECT_EQ(await(box.get(QStringLiteral("k"))), c.readAfter);
        EXPECT_EQ(rows(boxA).value(QStringLiteral("k")),
                  c.readAfter ? QStringLiteral("{\"body\":\"hello\"}") : QString());
    }
}

// A large sync defers tens of thousands of writes: each holds what its make captured (an event)
// once until the commit, not once for the statement and again for the cache.
TEST_F(StoreTest, ADeferredWriteHoldsWhatItsMakeCapturedOnce) {
    Box<QJsonObject> box(boxA, *collection);
    const auto held = std::make_shared<QJsonObject>(
        QJsonObject{{QStringLiteral("body"), QStringLiteral("hello")}});
    long holdersInside = 0;
    await(collection->transaction([&](StoreTransaction &t) -> QCoro::Task<void> {
        box.putDeferred(
            QStringLiteral("k"), [held] { return *held; }, t);
        holdersInside = held.use_count() - 1;
        co_return;
    }));
    EXPECT_EQ(holdersInside, 1);
    EXPECT_EQ(rows(boxA).value(QStringLiteral("k")), QStringLiteral("{\"body\":\"hello\"}"));
    EXPECT_EQ(await(box.get(QStringLiteral("k"))), *held);
}

TEST_F(StoreTest, ValuesReadBackByTheirKind) {
    struct Case {
        const char *name;
        QString stored;
        std::function<void(BoxCollection &, const QString &)> check;
    };
    const std::vector<Case> cases{
        {"truth value true", QStringLiteral("true"),
         [](BoxCollection &c, const QString &k) {
             EXPECT_EQ(await(Box<bool>(boxA, c).get(k)), true);
         }},
        {"truth value false", QStringLiteral("false"),
         [](BoxCollection &c, const QString &k) {
             EXPECT_EQ(await(Box<bool>(boxA, c).get(k)), false);
         }},
        {"truth value of any other text", QStringLiteral("yes"),
         [](BoxCollection &c, const QString &k) {
             EXPECT_EQ(await(Box<bool>(boxA, c).get(k)), false);
         }},
        {"integer", QStringLiteral("-42"),
         [](BoxCollection &c, const QString &k) {
             EXPECT_EQ(await(Box<qint64>(boxA, c).get(k)), qint64(-42));
         }},
        {"double", QStringLiteral("0.25"),
         [](BoxCollection &c, const QString &k) {
             EXPECT_EQ(await(Box<double>(boxA, c).get(k)), 0.25);
         }},
        {"list", QStringLiteral("[\"$b\",\"$a\"]"),
         [](BoxCollection &c, const QString &k) {
             EXPECT_EQ(await(Box<QJsonArray>(boxA, c).get(k)),
                       (QJsonArray{QStringLiteral("$b"), QStringLiteral("$a")}));
         }},
        {"a map read twice is the stored map, whatever the first reader did with it",
         QStringLiteral("{\"body\":\"hi\"}"),
         [](BoxCollection &c, const QString &k) {
             Box<QJsonObject> box(boxA, c);
             QJsonObject first = *await(box.get(k));
             first.insert(QStringLiteral("body"), QStringLiteral("changed"));
             EXPECT_EQ(await(box.get(k))->value(QStringLiteral("body")).toString(),
                       QStringLiteral("hi"));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QList<QVariant> row{QStringLiteral("k"), c.stored};
        await(database->execute(QStringLiteral("INSERT OR REPLACE INTO box_a (k, v) VALUES (?, ?)"),
                                row));
        c.check(*collection, QStringLiteral("k"));
    }

    // A value written as the box writes it reads back the same.
    Box<double> doubles(boxB, *collection);
    await(doubles.put(QStringLiteral("d"), 1.0 / 3.0));
    doubles.clearCache();
    EXPECT_EQ(await(doubles.get(QStringLiteral("d"))), 1.0 / 3.0);
}

TEST_F(StoreTest, ForeignValuesAndNamesAreRefused) {
    // The v column has text affinity; only a blob stays something else.
    const QList<QVariant> row{QStringLiteral("k"), QByteArray("\x01\x02")};
    await(database->execute(QStringLiteral("INSERT INTO box_a (k, v) VALUES (?, ?)"), row));
    Box<QString> box(boxA, *collection);
    try {
        await(box.get(QStringLiteral("k")));
        ADD_FAILURE() << "no error";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral("Wrong database type! Expected String but got one of type Blob"));
    }

    try {
        Box<QString> unknown(QStringLiteral("box_unknown"), *collection);
        ADD_FAILURE() << "no error";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Box with name box_unknown is not in the known box "
                                              "names of this collection."));
    }

    // A key that looks like SQL is only ever a bound value.
    const QString hostile = QStringLiteral("x'); DROP TABLE box_a; --");
    await(box.put(hostile, QStringLiteral("v")));
    box.clearCache();
    EXPECT_EQ(await(box.get(hostile)), QStringLiteral("v"));
    EXPECT_THROW(BoxCollection(QStringLiteral("bad"), {QStringLiteral("box_a; DROP")}, database),
                 Exception);
}

TEST_F(StoreTest, AValueThatDoesNotDecodeIsLeftOutWhenTheReaderAsks) {
    for (const auto &[key, value] :
         {std::pair{QStringLiteral("good"), QVariant(QStringLiteral("{\"a\":1}"))},
          std::pair{QStringLiteral("cut"), QVariant(QStringLiteral("{\"a\":"))},
          std::pair{QStringLiteral("list"), QVariant(QStringLiteral("[1]"))},
          std::pair{QStringLiteral("blob"), QVariant(QByteArray("\x01", 1))}}) {
        await(database->execute(QStringLiteral("INSERT INTO box_a (k, v) VALUES (?, ?)"),
                                {key, value}));
    }
    const QStringList damaged{QStringLiteral("blob"), QStringLiteral("cut"),
                              QStringLiteral("list")};
    const QJsonObject good{{"a", 1}};
    QStringList reported;
    const UnreadableValueHandler report = [&](const QString &key, const std::exception &) {
        reported.append(key);
    };
    const auto sortedReports = [&] {
        QStringList keys = reported;
        keys.sort();
        reported.clear();
        return keys;
    };

    Box<QJsonObject> box(boxA, *collection);
    EXPECT_THROW(await(box.getAllValues()), Exception);
    const BoxEntries<QJsonObject> all = await(box.getAllValues(report));
    ASSERT_EQ(all.size(), 1);
    EXPECT_EQ(all.first().first, QStringLiteral("good"));
    EXPECT_EQ(sortedReports(), damaged);

    EXPECT_THROW(await(box.getAll(damaged)), Exception);
    const auto some = await(box.getAll(
        {QStringLiteral("cut"), QStringLiteral("good"), QStringLiteral("blob")}, report));
    EXPECT_EQ(some, (QList<std::optional<QJsonObject>>{std::nullopt, good, std::nullopt}));
    EXPECT_EQ(sortedReports(), (QStringList{QStringLiteral("blob"), QStringLiteral("cut")}));

    Box<QJsonObject> fresh(boxA, *collection);
    EXPECT_THROW(await(fresh.get(QStringLiteral("list"))), Exception);
    EXPECT_EQ(await(fresh.get(QStringLiteral("list"), report)), std::nullopt);
    EXPECT_EQ(sortedReports(), QStringList{QStringLiteral("list")});
    // What was left out reads as absent until it is written anew.
    EXPECT_EQ(await(fresh.get(QStringLiteral("list"))), std::nullopt);
    await(fresh.put(QStringLiteral("list"), good));
    EXPECT_EQ(await(fresh.get(QStringLiteral("list"))), good);
    EXPECT_EQ(rows(boxA).value(QStringLiteral("list")), QStringLiteral("{\"a\":1}"));
}

// A whole-table read gives every row in the table's order, and a row that does not decode
// reaches the reader's handler with the reason.
TEST_F(StoreTest, AWholeTableReadKeepsTheTableOrderAndTellsWhyARowIsLeftOut) {
    QStringList keys;
    for (int i = 0; i < 1'500; ++i) {
        // Not in key order: the table's order is the order of the writes.
        keys.append(QStringLiteral("key %1").arg((i * 7'919) % 1'500));
        await(database->execute(QStringLiteral("INSERT INTO box_a (k, v) VALUES (?, ?)"),
                                {keys.last(), QStringLiteral("{\"n\":%1}").arg(i)}));
    }
    await(database->execute(QStringLiteral("INSERT INTO box_a (k, v) VALUES (?, ?)"),
                            {QStringLiteral("cut"), QStringLiteral("{\"n\":")}));
    QStringList reasons;
    const UnreadableValueHandler report = [&](const QString &key, const std::exception &e) {
        reasons.append(key + QStringLiteral(": ") + QString::fromUtf8(e.what()));
    };

    const BoxEntries<QJsonObject> all =
        await(Box<QJsonObject>(boxA, *collection).getAllValues(report));

    ASSERT_EQ(all.size(), keys.size());
    for (qsizetype i = 0; i < all.size(); ++i) {
        ASSERT_EQ(all.at(i).first, keys.at(i));
        ASSERT_EQ(all.at(i).second, (QJsonObject{{"n", int(i)}}));
    }
    ASSERT_EQ(reasons.size(), 1);
    EXPECT_TRUE(reasons.first().startsWith(QStringLiteral("cut: Stored value is not valid JSON")))
        << reasons.first().toStdString();
    try {
        (void)await(Box<QJsonObject>(boxA, *collection).getAllValues());
        ADD_FAILURE() << "a row that does not decode fails a read without a handler";
    } catch (const Exception &e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Stored value is not valid JSON")))
            << e.message().toStdString();
    }
}

TEST_F(StoreTest, CloseWaitsForTheRunningTransaction) {
    Box<QString> box(boxA, *collection);
    Events events;
    auto running = collection->transaction([&](StoreTransaction &t) -> QCoro::Task<void> {
        co_await box.put(QStringLiteral("a"), QStringLiteral("1"), &t);
        co_await box.getAllValues();
        events << QStringLiteral("transaction ends");
    });
    const auto close = [&]() -> QCoro::Task<void> {
        co_await collection->close();
        events << QStringLiteral("closed");
    };
    await(close());
    await(std::move(running));
    EXPECT_EQ(events, (Events{"transaction ends", "closed"}));
    EXPECT_THROW(await(box.get(QStringLiteral("a"))), Exception);
}

TEST_F(StoreTest, TransactionsWaitingBehindCloseFailBeforeItReturns) {
    testing::Gate gate;
    auto running = collection->transaction(
        [&](StoreTransaction &) -> QCoro::Task<void> { co_await gate.wait(); });
    QCoro::Task<void> closing = collection->close();
    bool ran = false;
    auto waiting = collection->transaction([&](StoreTransaction &) -> QCoro::Task<void> {
        ran = true;
        co_return;
    });
    gate.open();
    await(std::move(closing));
    // Its owner may destroy the collection now: a waiter still waiting would never resume.
    ASSERT_TRUE(waiting.isReady());
    EXPECT_THROW(await(std::move(waiting)), Exception);
    EXPECT_FALSE(ran);
    await(std::move(running));
    EXPECT_THROW(
        await(collection->transaction([&](StoreTransaction &) -> QCoro::Task<void> { co_return; })),
        Exception);
}

} // namespace
} // namespace zv
