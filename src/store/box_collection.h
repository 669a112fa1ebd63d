#pragma once

#include "store/sqlite_database.h"
#include "store/store_transaction.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <qcorotask.h>

#include <coroutine>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

namespace zv {

// The key-value layer over one SQLite database: a fixed set of boxes, one
// table of text keys and text values each, and transactions that commit all
// of their writes in one SQLite transaction.
class BoxCollection {
public:
    BoxCollection(QString name, QStringList knownBoxNames,
                  std::shared_ptr<SqliteDatabase> database);
    BoxCollection(const BoxCollection &) = delete;
    BoxCollection &operator=(const BoxCollection &) = delete;

    // Creates the tables that do not exist yet.
    QCoro::Task<void> open();

    const QString &name() const { return name_; }
    const QStringList &knownBoxNames() const { return knownBoxNames_; }
    bool isKnownBoxName(const QString &boxName) const { return knownBoxNames_.contains(boxName); }
    SqliteDatabase &database() const { return *database_; }
    bool isClosed() const { return closed_; }
    void ensureOpen() const;

    // Runs action(transaction) as one transaction and gives its result once
    // the batch is committed. With running set, the action joins that
    // transaction at once instead; otherwise it waits until no other
    // transaction of this collection runs. Writes made without a
    // transaction go straight to the database, even while one runs.
    template <typename Action>
    auto transaction(Action action, StoreTransaction *running = nullptr)
        -> QCoro::Task<typename std::invoke_result_t<Action &, StoreTransaction &>::value_type>;

    // Deletes every row of every known box, in one transaction. Box caches
    // are the caller's to empty.
    QCoro::Task<void> clear(StoreTransaction *running = nullptr);
    // Waits for a running transaction, then closes the database. Transactions still
    // waiting for their turn fail before it returns, and so does everything begun later.
    // Closing again does nothing.
    QCoro::Task<void> close();

private:
    class TurnAwaiter {
    public:
        explicit TurnAwaiter(BoxCollection *collection)
            : collection_(collection) {}
        bool await_ready() noexcept;
        void await_suspend(std::coroutine_handle<> waiter);
        // Fails when the collection was closed while waiting.
        void await_resume() const;

    private:
        BoxCollection *collection_;
    };

    QCoro::Task<void> runTransaction(std::function<QCoro::Task<void>(StoreTransaction &)> action,
                                     StoreTransaction *running);
    void releaseTurn();

    QString name_;
    QStringList knownBoxNames_;
    std::shared_ptr<SqliteDatabase> database_;
    bool closed_ = false;
    bool transactionRunning_ = false;
    std::deque<std::coroutine_handle<>> waiters_;
    QObject resumeContext_;
};

template <typename Action>
auto BoxCollection::transaction(Action action, StoreTransaction *running)
    -> QCoro::Task<typename std::invoke_result_t<Action &, StoreTransaction &>::value_type> {
    using R = typename std::invoke_result_t<Action &, StoreTransaction &>::value_type;
    if constexpr (std::is_void_v<R>) {
        co_await runTransaction(
            [&action](StoreTransaction &t) -> QCoro::Task<void> { co_await action(t); }, running);
    } else {
        std::optional<R> result;
        co_await runTransaction(
            [&action, &result](StoreTransaction &t) -> QCoro::Task<void> {
                result.emplace(co_await action(t));
            },
            running);
        co_return std::move(*result);
    }
}

} // namespace zv
