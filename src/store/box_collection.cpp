#include "store/box_collection.h"

#include "api/exception.h"

#include <QMetaObject>
#include <QRegularExpression>

#include <utility>

namespace zv {

namespace {

// Box names become table names in SQL text, where they cannot be bound.
bool isPlainIdentifier(const QString &name) {
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return identifier.match(name).hasMatch();
}

} // namespace

BoxCollection::BoxCollection(QString name, QStringList knownBoxNames,
                             std::shared_ptr<SqliteDatabase> database)
    : name_(std::move(name))
    , knownBoxNames_(std::move(knownBoxNames))
    , database_(std::move(database)) {
    for (const QString &boxName : std::as_const(knownBoxNames_)) {
        if (!isPlainIdentifier(boxName)) {
            throw Exception(QStringLiteral("Invalid box name: \"%1\"").arg(boxName));
        }
    }
}

QCoro::Task<void> BoxCollection::open() {
    ensureOpen();
    WriteBatch batch;
    for (const QString &boxName : std::as_const(knownBoxNames_)) {
        batch.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (k TEXT PRIMARY KEY NOT NULL, "
                                     "v TEXT)")
                          .arg(boxName));
        batch.execute(QStringLiteral("DROP INDEX IF EXISTS k_index"));
    }
    co_await database_->commit(std::move(batch));
}

void BoxCollection::ensureOpen() const {
    if (closed_) {
        throw Exception(QStringLiteral("The database of %1 is closed.").arg(name_));
    }
}

bool BoxCollection::TurnAwaiter::await_ready() noexcept {
    if (collection_->transactionRunning_) {
        return false;
    }
    collection_->transactionRunning_ = true;
    return true;
}

void BoxCollection::TurnAwaiter::await_suspend(std::coroutine_handle<> waiter) {
    collection_->waiters_.push_back(waiter);
}

void BoxCollection::TurnAwaiter::await_resume() const {
    collection_->ensureOpen();
}

void BoxCollection::releaseTurn() {
    if (closed_) {
        // Nothing runs on a closed store. Whoever still waits for a turn fails now, inside
        // close(): the owner may destroy the collection as soon as close() returns, and a
        // turn handed over through the event loop would then never arrive.
        transactionRunning_ = false;
        const std::deque<std::coroutine_handle<>> waiting = std::exchange(waiters_, {});
        for (const std::coroutine_handle<> waiter : waiting) {
            waiter.resume();
        }
        return;
    }
    if (waiters_.empty()) {
        transactionRunning_ = false;
        return;
    }
    // The turn passes straight to the longest waiter; it resumes from the
    // event loop rather than inside the finishing transaction.
    const std::coroutine_handle<> next = waiters_.front();
    waiters_.pop_front();
    QMetaObject::invokeMethod(
        &resumeContext_, [next] { next.resume(); }, Qt::QueuedConnection);
}

QCoro::Task<void>
BoxCollection::runTransaction(std::function<QCoro::Task<void>(StoreTransaction &)> action,
                              StoreTransaction *running) {
    if (running) {
        if (running->collection() != this) {
            throw Exception(QStringLiteral("The transaction belongs to another database."));
        }
        running->ensureRunning();
        co_await action(*running);
        co_return;
    }
    ensureOpen();
    co_await TurnAwaiter(this);
    StoreTransaction transaction(this);
    std::exception_ptr failure;
    try {
        co_await action(transaction);
        co_await database_->commit(transaction.takeBatch());
        // Committed: what a large transaction wrote is in the table, not needed in memory.
        transaction.shrinkCaches();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        transaction.rollBackCaches();
    }
    releaseTurn();
    if (failure) {
        std::rethrow_exception(failure);
    }
}

QCoro::Task<void> BoxCollection::clear(StoreTransaction *running) {
    co_await transaction(
        [this](StoreTransaction &t) -> QCoro::Task<void> {
            for (const QString &boxName : std::as_const(knownBoxNames_)) {
                t.execute(QStringLiteral("DELETE FROM %1").arg(boxName));
            }
            co_return;
        },
        running);
}

QCoro::Task<void> BoxCollection::close() {
    if (closed_) {
        co_return;
    }
    co_await transaction([this](StoreTransaction &) -> QCoro::Task<void> {
        closed_ = true;
        co_await database_->close();
    });
}

} // namespace zv
