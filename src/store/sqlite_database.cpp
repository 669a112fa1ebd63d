#include "store/sqlite_database.h"

#include <QMetaObject>
#include <QObject>
#include <QThread>

#include <openssl/crypto.h>

namespace zv {

void WriteBatch::execute(QString sql, QList<QVariant> args) {
    operations_.append(SqlOperation{std::move(sql), std::move(args)});
}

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
            // SQLCipher's random bytes give this thread OpenSSL generators of its own, which
            // OpenSSL would free only at thread exit. Qt threads are detached: wait() returns
            // before that exit, and a process ending right then loses them. Freed here, they
            // are gone before wait() returns.
            OPENSSL_thread_stop();
            thread->quit();
        },
        Qt::QueuedConnection);
    thread_->wait();
}

void SqliteDatabase::post(std::function<void(SqliteConnection &)> work) {
    SqliteConnection *connection = connection_.get();
    QMetaObject::invokeMethod(
        context_, [connection, work = std::move(work)] { work(*connection); },
        Qt::QueuedConnection);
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
        // The batch is freed here as it is written, not by the thread that awaits the
        // commit: a large sync's batch holds every row it stores.
        QList<SqlOperation> operations = batch.takeOperations();
        connection.execute(QStringLiteral("BEGIN IMMEDIATE"));
        try {
            for (SqlOperation &operation : operations) {
                connection.execute(operation.sql, operation.args);
                operation = SqlOperation();
            }
            operations.clear();
            connection.execute(QStringLiteral("COMMIT"));
        } catch (...) {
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
