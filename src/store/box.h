#pragma once

#include "api/exception.h"
#include "store/box_collection.h"
#include "store/store_transaction.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QLocale>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <qcorotask.h>

#include <concepts>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace zv {

// The value kinds a box can hold: list, map, string, integer, double and
// truth value.
template <typename V>
concept BoxValue =
    std::same_as<V, QJsonArray> || std::same_as<V, QJsonObject> || std::same_as<V, QString> ||
    std::same_as<V, qint64> || std::same_as<V, double> || std::same_as<V, bool>;

// Every row of a box, in the order the table gave them.
template <BoxValue V>
using BoxEntries = QList<std::pair<QString, V>>;

// Told of a stored value that does not decode, with its key; the read then leaves that value
// out, as if it were absent, instead of failing.
using UnreadableValueHandler = std::function<void(const QString &key, const std::exception &error)>;

namespace detail {

// The text a value is stored as, and back.
template <BoxValue V>
QString encodeBoxValue(const V &value) {
    if constexpr (std::same_as<V, QJsonArray> || std::same_as<V, QJsonObject>) {
        return QString::fromUtf8(QJsonDocument(value).toJson(QJsonDocument::Compact));
    } else if constexpr (std::same_as<V, QString>) {
        return value;
    } else if constexpr (std::same_as<V, qint64>) {
        return QString::number(value);
    } else if constexpr (std::same_as<V, double>) {
        return QString::number(value, 'g', QLocale::FloatingPointShortest);
    } else {
        return value ? QStringLiteral("true") : QStringLiteral("false");
    }
}

// The statement argument a value is written as. JSON goes as the container
// itself: the connection encodes it where the statement runs, off the thread
// that stores it.
template <BoxValue V>
QVariant boxArgument(const V &value) {
    if constexpr (std::same_as<V, QJsonArray> || std::same_as<V, QJsonObject>) {
        return QVariant(value);
    } else {
        return encodeBoxValue(value);
    }
}

QString sqliteTypeName(const QVariant &stored);
QJsonDocument parseStoredJson(const QString &text);

template <BoxValue V>
std::optional<V> decodeBoxValue(const QVariant &stored) {
    if (stored.isNull()) {
        return std::nullopt;
    }
    if (stored.metaType().id() != QMetaType::QString) {
        throw Exception(
            QStringLiteral("Wrong database type! Expected String but got one of type ") +
            sqliteTypeName(stored));
    }
    const QString text = stored.toString();
    if constexpr (std::same_as<V, QJsonArray>) {
        const QJsonDocument document = parseStoredJson(text);
        if (!document.isArray()) {
            throw Exception(QStringLiteral("Stored value is not a JSON list"));
        }
        return document.array();
    } else if constexpr (std::same_as<V, QJsonObject>) {
        const QJsonDocument document = parseStoredJson(text);
        if (!document.isObject()) {
            throw Exception(QStringLiteral("Stored value is not a JSON map"));
        }
        return document.object();
    } else if constexpr (std::same_as<V, QString>) {
        return text;
    } else if constexpr (std::same_as<V, qint64>) {
        bool ok = false;
        const qint64 number = text.toLongLong(&ok);
        if (!ok) {
            throw Exception(QStringLiteral("Stored value is not an integer: ") + text);
        }
        return number;
    } else if constexpr (std::same_as<V, double>) {
        bool ok = false;
        const double number = text.toDouble(&ok);
        if (!ok) {
            throw Exception(QStringLiteral("Stored value is not a number: ") + text);
        }
        return number;
    } else {
        return text == QStringLiteral("true");
    }
}

// The memory in front of one box's table.
template <BoxValue V>
class BoxCache final : public BoxCacheBase {
public:
    // A value, the known-absent mark (an empty optional), or what makes a present value
    // written by a running transaction; that one is made only once it is read.
    struct Slot {
        std::optional<V> value;
        std::function<V()> make;
    };

    // A value, the known-absent mark, or nothing known. A deferred value is made here.
    const std::optional<V> *find(const QString &key) {
        const auto it = values.find(key);
        if (it == values.end()) {
            return complete ? &absent : nullptr;
        }
        Slot &slot = it.value();
        if (slot.make) {
            slot.value = std::exchange(slot.make, {})();
        }
        return &slot.value;
    }

    void set(const QString &key, std::optional<V> value) {
        const bool present = value.has_value();
        values.insert(key, Slot{std::move(value), {}});
        noteKey(key, present);
    }

    // A present value that is made only if it is read.
    void setDeferred(const QString &key, std::function<V()> make) {
        values.insert(key, Slot{std::nullopt, std::move(make)});
        noteKey(key, true);
    }

    // A read must not overwrite what a write put there while it waited.
    void setIfUnknown(const QString &key, std::optional<V> value) {
        if (!knows(key)) {
            set(key, std::move(value));
        }
    }

    // Whether find() has an answer, without making a deferred value.
    bool knows(const QString &key) const { return complete || values.contains(key); }
    bool knownAbsent(const QString &key) const {
        const auto it = values.constFind(key);
        return it != values.constEnd() ? !isPresent(it.value()) : complete;
    }
    static bool isPresent(const Slot &slot) { return slot.value.has_value() || bool(slot.make); }

    qsizetype size() const { return values.size(); }

    void setKeys(QStringList list) {
        keySet = QSet<QString>(list.cbegin(), list.cend());
        keys = std::move(list);
    }

    // After the table was emptied: nothing is in it but what is written later.
    void markEmpty() {
        values.clear();
        keySet.clear();
        keys = QStringList();
        complete = true;
    }

    void forget(const QString &key) override {
        values.remove(key);
        dropDerived();
    }

    void forgetAll() override {
        values.clear();
        dropDerived();
    }

    void shrinkToLimit() override {
        if (limit && values.size() > *limit) {
            forgetAll();
        }
    }

    QHash<QString, Slot> values;
    std::optional<QStringList> keys;
    QSet<QString> keySet;
    // Whether every key without an entry in values is known to be absent.
    bool complete = false;
    // How many entries a commit leaves in memory; none: all of them.
    std::optional<qsizetype> limit;

private:
    void noteKey(const QString &key, bool present) {
        if (keys) {
            if (present && !keySet.contains(key)) {
                keySet.insert(key);
                keys->append(key);
            } else if (!present && keySet.remove(key)) {
                keys->removeOne(key);
            }
        }
    }

    void dropDerived() {
        keys.reset();
        keySet.clear();
        complete = false;
    }

    static inline const std::optional<V> absent;
};

} // namespace detail

// One table of a BoxCollection: text keys, values of kind V, and a cache
// that answers every key read or written before without a query.
template <BoxValue V>
class Box {
public:
    // Reads of more keys than this are split into several queries.
    static constexpr qsizetype maxKeysPerQuery = 800;

    Box(QString name, BoxCollection &collection)
        : name_(std::move(name))
        , deleteKeySql_(QStringLiteral("DELETE FROM %1 WHERE k = ?").arg(name_))
        , insertSql_(QStringLiteral("INSERT INTO %1 (k, v) VALUES (?, ?)").arg(name_))
        , collection_(&collection)
        , cache_(std::make_shared<detail::BoxCache<V>>()) {
        if (!collection.isKnownBoxName(name_)) {
            throw Exception(QStringLiteral("Box with name ") + name_ +
                            QStringLiteral(" is not in the known box names of this collection."));
        }
    }

    Box(const Box &) = delete;
    Box &operator=(const Box &) = delete;

    const QString &name() const { return name_; }

    static QString encodeValue(const V &value) { return detail::encodeBoxValue<V>(value); }
    static std::optional<V> decodeValue(const QVariant &stored) {
        return detail::decodeBoxValue<V>(stored);
    }

    QCoro::Task<void> put(QString key, V value, StoreTransaction *transaction = nullptr) {
        collection_->ensureOpen();
        QList<QVariant> row{key, detail::boxArgument(value)};
        if (transaction) {
            ensureOwn(*transaction);
            // Inside a transaction INSERT OR REPLACE makes SQLite keep a statement
            // journal for every statement, and SQLCipher encrypts each page written
            // to it: most of a large sync's commit. A delete and a plain insert leave
            // the same row and need no such journal.
            // The statements' texts are shared, not built for each of a large sync's rows.
            transaction->execute(deleteKeySql_, {key});
            transaction->execute(insertSql_, std::move(row));
            transaction->touch(cache_, key);
        } else {
            co_await collection_->database().execute(
                QStringLiteral("INSERT OR REPLACE INTO %1 (k, v) VALUES (?, ?)").arg(name_),
                std::move(row));
        }
        cache_->set(key, std::move(value));
    }

    // The write of put() inside a transaction, for a JSON value that costs to build: make runs
    // on the database thread when the statement does, and here only if the value is read
    // back before. The statement and the cache hold the one make, which may so run on both
    // threads at once: it must only read what it holds. A large sync defers tens of thousands
    // of writes, each holding its event until the commit; one copy of each is enough.
    void putDeferred(QString key, std::function<V()> make,
                     StoreTransaction &transaction) requires(std::same_as<V, QJsonArray> ||
                                                             std::same_as<V, QJsonObject>) {
        collection_->ensureOpen();
        ensureOwn(transaction);
        const auto shared = std::make_shared<const std::function<V()>>(std::move(make));
        transaction.execute(deleteKeySql_, {key});
        transaction.execute(
            insertSql_, {key, QVariant::fromValue(
                                  DeferredJson{std::make_shared<const std::function<QJsonValue()>>(
                                      [shared] { return QJsonValue((*shared)()); })})});
        transaction.touch(cache_, key);
        cache_->setDeferred(key, [shared] { return (*shared)(); });
    }

    // A value that does not decode fails the read unless onUnreadable is given; so for getAll
    // and getAllValues.
    QCoro::Task<std::optional<V>> get(QString key, UnreadableValueHandler onUnreadable = {}) {
        collection_->ensureOpen();
        if (const std::optional<V> *cached = cache_->find(key)) {
            co_return *cached;
        }
        const QList<QVariant> args{key};
        const QList<SqlRow> rows = co_await collection_->database().query(
            QStringLiteral("SELECT v FROM %1 WHERE k = ?").arg(name_), args);
        std::optional<V> value =
            rows.isEmpty() ? std::nullopt : decode(key, rows.first().value(0), onUnreadable);
        cache_->setIfUnknown(key, std::move(value));
        co_return *cache_->find(key);
    }

    QCoro::Task<QList<std::optional<V>>> getAll(QStringList keys,
                                                UnreadableValueHandler onUnreadable = {}) {
        collection_->ensureOpen();
        QStringList uncached;
        QSet<QString> seen;
        for (const QString &key : std::as_const(keys)) {
            if (!cache_->knows(key) && !seen.contains(key)) {
                seen.insert(key);
                uncached.append(key);
            }
        }
        QHash<QString, V> found;
        if (!uncached.isEmpty()) {
            found = co_await fetch(uncached, onUnreadable);
            for (const QString &key : std::as_const(uncached)) {
                // A key the table lacks is remembered as absent, so the next
                // get of it needs no query either.
                const auto it = found.constFind(key);
                cache_->setIfUnknown(key, it != found.constEnd() ? std::optional<V>(it.value())
                                                                 : std::nullopt);
            }
        }
        QList<std::optional<V>> result;
        result.reserve(keys.size());
        for (const QString &key : std::as_const(keys)) {
            if (const std::optional<V> *cached = cache_->find(key)) {
                result.append(*cached);
            } else if (const auto it = found.constFind(key); it != found.constEnd()) {
                result.append(it.value());
            } else {
                result.append(std::nullopt);
            }
        }
        co_return result;
    }

    QCoro::Task<QStringList> getAllKeys() {
        collection_->ensureOpen();
        if (cache_->keys) {
            co_return QStringList(*cache_->keys);
        }
        const QList<SqlRow> rows =
            co_await collection_->database().query(QStringLiteral("SELECT k FROM %1").arg(name_));
        if (cache_->keys) {
            co_return QStringList(*cache_->keys);
        }
        // Writes of a running transaction are in the cache but not yet in the
        // table; the key set follows the cache.
        QStringList keys;
        keys.reserve(rows.size());
        for (const SqlRow &row : rows) {
            const QString key = row.value(0).toString();
            if (!cache_->knownAbsent(key)) {
                keys.append(key);
            }
        }
        QSet<QString> listed(keys.cbegin(), keys.cend());
        for (auto it = cache_->values.cbegin(); it != cache_->values.cend(); ++it) {
            if (detail::BoxCache<V>::isPresent(it.value()) && !listed.contains(it.key())) {
                keys.append(it.key());
            }
        }
        cache_->setKeys(keys);
        co_return keys;
    }

    // Reads the table itself: sees committed rows only, and leaves the cache alone. The rows
    // are decoded where they are read, on the database thread, each row's text let go as soon
    // as its value is made: a large table's texts and values are never all in memory at
    // once, and the awaiting thread's heap holds only what its caller keeps.
    QCoro::Task<BoxEntries<V>> getAllValues(UnreadableValueHandler onUnreadable = {}) {
        collection_->ensureOpen();
        using Read = std::pair<BoxEntries<V>, QList<std::pair<QString, QString>>>;
        const auto readAll =
            [sql = QStringLiteral("SELECT k, v FROM %1").arg(name_)](SqliteConnection &connection) {
                QList<SqlRow> rows = connection.query(sql);
                Read values;
                values.first.reserve(rows.size());
                for (SqlRow &row : rows) {
                    QString key = row.value(0).toString();
                    try {
                        if (std::optional<V> value = decodeValue(row.value(1))) {
                            values.first.append({std::move(key), std::move(*value)});
                        }
                    } catch (const std::exception &e) {
                        values.second.append({std::move(key), QString::fromUtf8(e.what())});
                    }
                    row = SqlRow();
                }
                return values;
            };
        Read read = co_await collection_->database().run(readAll);
        for (const std::pair<QString, QString> &failed : std::as_const(read.second)) {
            const Exception error(failed.second);
            if (!onUnreadable) {
                throw error;
            }
            onUnreadable(failed.first, error);
        }
        co_return std::move(read.first);
    }

    QCoro::Task<void> deleteKey(QString key, StoreTransaction *transaction = nullptr) {
        collection_->ensureOpen();
        const QString sql = deleteKeySql_;
        if (transaction) {
            ensureOwn(*transaction);
            transaction->execute(sql, {key});
            transaction->touch(cache_, key);
        } else {
            const QList<QVariant> args{key};
            co_await collection_->database().execute(sql, args);
        }
        cache_->set(key, std::nullopt);
    }

    QCoro::Task<void> clear(StoreTransaction *transaction = nullptr) {
        collection_->ensureOpen();
        const QString sql = QStringLiteral("DELETE FROM %1").arg(name_);
        if (transaction) {
            ensureOwn(*transaction);
            transaction->execute(sql);
            transaction->touch(cache_, std::nullopt);
        } else {
            co_await collection_->database().execute(sql);
        }
        cache_->markEmpty();
    }

    // Forgets what is in memory; the table stays as it is.
    void clearCache() { cache_->forgetAll(); }
    // A box whose rows are many and seldom read again: once a commit leaves more than
    // this many entries in the cache, it is emptied.
    void setCacheLimit(qsizetype entries) { cache_->limit = entries; }
    // The keys the cache answers for, present or known absent.
    qsizetype cachedValueCount() const { return cache_->size(); }

private:
    void ensureOwn(const StoreTransaction &transaction) const {
        if (transaction.collection() != collection_) {
            throw Exception(QStringLiteral("The transaction belongs to another database."));
        }
    }

    static std::optional<V> decode(const QString &key, const QVariant &stored,
                                   const UnreadableValueHandler &onUnreadable) {
        if (!onUnreadable) {
            return decodeValue(stored);
        }
        try {
            return decodeValue(stored);
        } catch (const std::exception &e) {
            onUnreadable(key, e);
            return std::nullopt;
        }
    }

    QCoro::Task<QHash<QString, V>> fetch(QStringList keys, UnreadableValueHandler onUnreadable) {
        if (keys.size() > maxKeysPerQuery) {
            const qsizetype half = keys.size() / 2;
            QHash<QString, V> first = co_await fetch(keys.first(half), onUnreadable);
            const QHash<QString, V> second = co_await fetch(keys.sliced(half), onUnreadable);
            first.insert(second);
            co_return first;
        }
        QString placeholders;
        QList<QVariant> args;
        args.reserve(keys.size());
        for (const QString &key : std::as_const(keys)) {
            placeholders += placeholders.isEmpty() ? QStringLiteral("?") : QStringLiteral(",?");
            args.append(key);
        }
        const QList<SqlRow> rows = co_await collection_->database().query(
            QStringLiteral("SELECT k, v FROM %1 WHERE k IN (%2)").arg(name_, placeholders),
            std::move(args));
        QHash<QString, V> found;
        for (const SqlRow &row : rows) {
            const QString key = row.value(0).toString();
            if (std::optional<V> value = decode(key, row.value(1), onUnreadable)) {
                found.insert(key, std::move(*value));
            }
        }
        co_return found;
    }

    QString name_;
    QString deleteKeySql_;
    QString insertSql_;
    BoxCollection *collection_;
    std::shared_ptr<detail::BoxCache<V>> cache_;
};

} // namespace zv
