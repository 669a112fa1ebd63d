#pragma once

#include "store/sqlite_connection.h"

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QVariant>
#include <qcorotask.h>

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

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
    QList<SqlOperation> takeOperations() { return std::exchange(operations_, {}); }

private:
    QList<SqlOperation> operations_;
};

namespace detail {

// Where the database thread hands a finished piece of work back: an object of the awaiting
// thread, to which it posts the resumption. Every result so comes through that thread's event
// queue in the order the work finished, which is the order it was handed over. (Awaiting a
// QFuture would go on at once when it has finished already, ahead of earlier results still
// queued: a close could end before a write handed over before it, and the write then resume on
// a store that is gone.)
class WorkCompletion : public QObject {
public:
    // Made in the awaiting thread; the last owner may be the database thread, so it goes
    // through that thread's event queue.
    static std::shared_ptr<WorkCompletion> make() {
        return std::shared_ptr<WorkCompletion>(new WorkCompletion,
                                               [](WorkCompletion *c) { c->deleteLater(); });
    }

    // Called on the database thread once the work is done.
    static void post(const std::shared_ptr<WorkCompletion> &completion) {
        QMetaObject::invokeMethod(
            completion.get(),
            [completion] {
                if (completion->awaiting_) {
                    std::exchange(completion->awaiting_, {}).resume();
                }
            },
            Qt::QueuedConnection);
    }

    // Holds no reference of its own: GCC 12 destroys a temporary of a co_await expression
    // twice, so the awaiting coroutine keeps the completion.
    struct Awaiter {
        WorkCompletion *completion;
        bool await_ready() const noexcept { return false; }
        // The posted resumption runs on this thread's event loop, so never before this.
        void await_suspend(std::coroutine_handle<> awaiting) { completion->awaiting_ = awaiting; }
        void await_resume() const noexcept {}
    };

private:
    WorkCompletion() = default;
    std::coroutine_handle<> awaiting_;
};

} // namespace detail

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
    // rethrows its failure) on the awaiting thread. Work runs, and its results
    // arrive, in the order in which it was handed over.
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

    void post(std::function<void(SqliteConnection &)> work);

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
    const auto completion = detail::WorkCompletion::make();
    post([outcome, shared, completion](SqliteConnection &connection) {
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
        detail::WorkCompletion::post(completion);
    });
    detail::WorkCompletion::Awaiter awaiter{completion.get()};
    co_await awaiter;
    if (outcome->error) {
        std::rethrow_exception(outcome->error);
    }
    if constexpr (!std::is_void_v<R>) {
        co_return std::move(*outcome->value);
    }
}

} // namespace zv
