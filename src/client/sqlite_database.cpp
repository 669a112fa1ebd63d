#include "client/sqlite_database.h"

#include <QFutureInterface>
#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <QtConcurrent>

#include <algorithm>

namespace zv {

void WriteBatch::execute(QString sql, QList<QVariant> args) {
    operations_.append(SqlOperation{std::move(sql), std::move(args)});
}

namespace {

// Encodes the JSON arguments of a large batch on the thread pool, one chunk
// ahead of the statements that bind them: for a big sync answer the encoding
// is as much work as the statements.
class JsonEncoder {
public:
    explicit JsonEncoder(QList<SqlOperation> &operations)
        : operations_(operations.data())
        , size_(operations.size()) {
        if (size_ >= minimumBatch) {
            startNext();
        } else {
            encodedUpTo_ = size_;
        }
    }
    JsonEncoder(const JsonEncoder &) = delete;
    JsonEncoder &operator=(const JsonEncoder &) = delete;
    ~JsonEncoder() { stop(); }

    // Waits until operation index is encoded and has the next chunk started.
    void reach(qsizetype index) {
        if (index < encodedUpTo_) {
            return;
        }
        running_.waitForFinished();
        encodedUpTo_ = startedUpTo_;
        startNext();
    }

    // Lets the running chunk end: the operations must outlive it.
    void stop() { running_.waitForFinished(); }

private:
    static constexpr qsizetype minimumBatch = 256;
    static constexpr qsizetype chunk = 2048;

    void startNext() {
        if (startedUpTo_ >= size_) {
            return;
        }
        const qsizetype end = std::min(startedUpTo_ + chunk, size_);
        running_ = QtConcurrent::map(
            operations_ + startedUpTo_, operations_ + end,
            [](SqlOperation &operation) { SqliteConnection::encodeJsonArguments(operation.args); });
        startedUpTo_ = end;
    }

    SqlOperation *operations_;
    qsizetype size_;
    qsizetype startedUpTo_ = 0;
    qsizetype encodedUpTo_ = 0;
    QFuture<void> running_;
};

} // namespace

SqliteDatabase::SqliteDatabase()
    : connection_(std::make_unique<SqliteConnection>())
    , thread_(std::make_unique<QThread>())
    , context_(new QObject) {
    thread_->setObjectName(QStringLiteral("sqlite"));
    context_->moveToThread(thread_.get());
    QObject::connect(thread_.get(), &QThread::finished, context_, &QObject::deleteLater);
    thread_->start();
}

SqliteDatabase::~SqliteDatabase() {
    // Queued after everything handed over before, so pending work still runs.
    QThread *thread = thread_.get();
    SqliteConnection *connection = connection_.get();
    QMetaObject::invokeMethod(
        context_,
        [thread, connection] {
            connection->close();
            thread->quit();
        },
        Qt::QueuedConnection);
    thread_->wait();
}

QFuture<void> SqliteDatabase::post(std::function<void(SqliteConnection &)> work) {
    QFutureInterface<void> promise;
    promise.reportStarted();
    QFuture<void> future = promise.future();
    SqliteConnection *connection = connection_.get();
    QMetaObject::invokeMethod(
        context_,
        [connection, work = std::move(work), promise]() mutable {
            work(*connection);
            promise.reportFinished();
        },
        Qt::QueuedConnection);
    return future;
}

// These hand their lambda to run() from a plain function: GCC 12 mishandles
// a lambda in a coroutine that init-captures the coroutine's own parameters.
QCoro::Task<void> SqliteDatabase::execute(QString sql, QList<QVariant> args) {
    return run([sql = std::move(sql), args = std::move(args)](SqliteConnection &connection) {
        connection.execute(sql, args);
    });
}

QCoro::Task<QList<SqlRow>> SqliteDatabase::query(QString sql, QList<QVariant> args) {
    return run([sql = std::move(sql), args = std::move(args)](SqliteConnection &connection) {
        return connection.query(sql, args);
    });
}

QCoro::Task<void> SqliteDatabase::commit(WriteBatch batch) {
    return run([batch = std::move(batch)](SqliteConnection &connection) mutable {
        if (batch.isEmpty()) {
            return;
        }
        JsonEncoder encoder(batch.operations());
        connection.execute(QStringLiteral("BEGIN IMMEDIATE"));
        try {
            for (qsizetype i = 0; i < batch.size(); ++i) {
                encoder.reach(i);
                SqlOperation &operation = batch.operations()[i];
                connection.execute(operation.sql, operation.args);
                // Its encoded text is done with: a large batch never holds all of it at once.
                operation.args.clear();
            }
            connection.execute(QStringLiteral("COMMIT"));
        } catch (...) {
            encoder.stop();
            try {
                connection.execute(QStringLiteral("ROLLBACK"));
            } catch (...) {
                // SQLite may have rolled back already; the first failure is the one to report.
            }
            throw;
        }
    });
}

QCoro::Task<void> SqliteDatabase::close() {
    return run([](SqliteConnection &connection) { connection.close(); });
}

} // namespace zv
