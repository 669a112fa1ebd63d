#pragma once

#include "client/sqlite_connection.h"

#include <QFuture>
#include <QList>
#include <QString>
#include <QVariant>
#include <qcorofuture.h>
#include <qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

class QObject;
class QThread;

namespace zv {

// One statement of a write batch.
struct SqlOperation {
    QString sql;
    QList<QVariant> args;
};

// Statements collected to be committed together in one SQLite transaction.
class WriteBatch {
public:
    void execute(QString sql, QList<QVariant> args = {});

    bool isEmpty() const { return operations_.isEmpty(); }
    qsizetype size() const { return operations_.size(); }
    const QList<SqlOperation> &operations() const { return operations_; }

private:
    QList<SqlOperation> operations_;
};

// An SQLite connection that lives on a thread of its own: every statement,
// and every file operation handed to run(), happens there, so the thread that
// awaits the results never waits on the disk.
class SqliteDatabase {
public:
    SqliteDatabase();
    ~SqliteDatabase();
    SqliteDatabase(const SqliteDatabase &) = delete;
    SqliteDatabase &operator=(const SqliteDatabase &) = delete;

    // Runs work(connection) on the database thread and gives its result (or
    // rethrows its failure) on the awaiting thread. Work runs in the order
    // in which it was handed over.
    template <typename Work>
    auto run(Work work) -> QCoro::Task<std::invoke_result_t<Work &, SqliteConnection &>>;

    QCoro::Task<void> execute(QString sql, QList<QVariant> args = {});
    QCoro::Task<QList<SqlRow>> query(QString sql, QList<QVariant> args = {});
    // All statements of the batch in one SQLite transaction; none of them
    // stays when one fails.
    QCoro::Task<void> commit(WriteBatch batch);
    QCoro::Task<void> close();

private:
    template <typename R>
    struct Outcome {
        std::optional<R> value;
        std::exception_ptr error;
    };

    QFuture<void> post(std::function<void(SqliteConnection &)> work);

    std::unique_ptr<SqliteConnection> connection_;
    std::unique_ptr<QThread> thread_;
    QObject *context_ = nullptr;
};

template <typename Work>
auto SqliteDatabase::run(Work work)
    -> QCoro::Task<std::invoke_result_t<Work &, SqliteConnection &>> {
    using R = std::invoke_result_t<Work &, SqliteConnection &>;
    using Stored = std::conditional_t<std::is_void_v<R>, bool, R>;
    auto outcome = std::make_shared<Outcome<Stored>>();
    auto shared = std::make_shared<Work>(std::move(work));
    QFuture<void> done = post([outcome, shared](SqliteConnection &connection) {
        try {
            if constexpr (std::is_void_v<R>) {
                (*shared)(connection);
                outcome->value.emplace(true);
            } else {
                outcome->value.emplace((*shared)(connection));
            }
        } catch (...) {
            outcome->error = std::current_exception();
        }
    });
    co_await done;
    if (outcome->error) {
        std::rethrow_exception(outcome->error);
    }
    if constexpr (!std::is_void_v<R>) {
        co_return std::move(*outcome->value);
    }
}

} // namespace zv
