/*
 * Gathers the statements of one transaction and remembers which cache entries it touched. Once
 * takeBatch() or rollBackCaches() has set finished_, execute() and touch() throw. rollBackCaches()
 * makes the touched caches forget what was written, shrinkCaches() has them trim themselves, and
 * both empty the touched list.
 */
#include "store/store_transaction.h"

#include "api/exception.h"

#include <algorithm>

namespace zv {

void StoreTransaction::execute(QString sql, QList<QVariant> args) {
    ensureRunning();
    batch_.execute(std::move(sql), std::move(args));
}

void StoreTransaction::touch(const std::shared_ptr<BoxCacheBase> &cache,
                             std::optional<QString> key) {
    ensureRunning();
    touched_.push_back(Touched{cache, std::move(key)});
}

void StoreTransaction::ensureRunning() const {
    if (finished_) {
        // A write here would be lost without a trace.
        throw Exception(QStringLiteral("The transaction has already ended."));
    }
}

// Ends the transaction as it hands over the statements, so none can be added after the batch has
// left.
WriteBatch StoreTransaction::takeBatch() {
    finished_ = true;
    return std::exchange(batch_, {});
}

void StoreTransaction::rollBackCaches() {
    finished_ = true;
    for (const Touched &touched : touched_) {
        // The reference is weak: a cache already destroyed is skipped.
        if (const auto cache = touched.cache.lock()) {
            if (touched.key) {
                cache->forget(*touched.key);
            } else {
                cache->forgetAll();
            }
        }
    }
    touched_.clear();
}

void StoreTransaction::shrinkCaches() {
    std::vector<std::shared_ptr<BoxCacheBase>> caches;
    for (const Touched &touched : touched_) {
        // Three touches of one cache still shrink it once.
        if (auto cache = touched.cache.lock();
            cache && std::find(caches.cbegin(), caches.cend(), cache) == caches.cend()) {
            caches.push_back(std::move(cache));
        }
    }
    touched_.clear();
    for (const auto &cache : caches) {
        cache->shrinkToLimit();
    }
}

} // namespace zv
