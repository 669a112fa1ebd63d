#pragma once

#include "store/sqlite_database.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace zv {

class BoxCollection;

// What a box keeps in memory, as a transaction sees it: entries a failed
// transaction wrote must be forgotten so that the cache never holds what
// the table does not.
class BoxCacheBase {
public:
    virtual ~BoxCacheBase() = default;
    virtual void forget(const QString &key) = 0;
    virtual void forgetAll() = 0;
    // After a commit: a cache grown past its limit forgets everything, the table has it.
    virtual void shrinkToLimit() = 0;
};

// The handle of one running transaction of a BoxCollection. Writes given it
// go into its batch and reach the table when the transaction commits; pass
// it on to run nested work inside the same transaction.
class StoreTransaction {
public:
    explicit StoreTransaction(const BoxCollection *collection)
        : collection_(collection) {}
    StoreTransaction(const StoreTransaction &) = delete;
    StoreTransaction &operator=(const StoreTransaction &) = delete;

    const BoxCollection *collection() const { return collection_; }
    bool isFinished() const { return finished_; }

    // Adds a statement to the batch.
    void execute(QString sql, QList<QVariant> args = {});

    // Records that the cache holds an entry for key (or, without a key, a
    // state of the whole box) written by this transaction.
    void touch(const std::shared_ptr<BoxCacheBase> &cache, std::optional<QString> key);

private:
    friend class BoxCollection;

    struct Touched {
        std::weak_ptr<BoxCacheBase> cache;
        std::optional<QString> key;
    };

    void ensureRunning() const;
    WriteBatch takeBatch();
    void rollBackCaches();
    void shrinkCaches();

    const BoxCollection *collection_;
    WriteBatch batch_;
    std::vector<Touched> touched_;
    bool finished_ = false;
};

} // namespace zv
