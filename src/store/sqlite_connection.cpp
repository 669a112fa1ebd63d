/*
 * Runs SQL on one SQLite handle and turns rows and arguments to and from QVariant. A call to
 * query() fetches a statement from a cache keyed by SQL text, binds the arguments, steps it to the
 * end and resets it for the next use; execute() takes the same path and drops the rows. SQLite
 * errors end in fail(), which reads the handle's last error and throws. The cached statements
 * belong to the handle, so close() finalizes them first, and open() closes an earlier handle
 * before it makes a new one.
 */
#include "store/sqlite_connection.h"

#include "api/json_text.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>

#include <sqlcipher/sqlite3.h>

namespace zv {

namespace {

// Prepared statements are kept for reuse; the multi-key reads make many
// distinct texts, so the set is dropped whenever it grows past this.
constexpr int preparedStatementLimit = 64;

// SQLite calls this from inside sqlite3_step() as a statement starts. The text comes from
// sqlite3_sql(), which keeps the placeholders, so bound values do not reach the observer.
int traceStatement(unsigned type, void *context, void *p, void *) {
    if (type == SQLITE_TRACE_STMT) {
        const auto *observer = static_cast<SqliteConnection::StatementObserver *>(context);
        auto *statement = static_cast<sqlite3_stmt *>(p);
        if (*observer) {
            (*observer)(QString::fromUtf8(sqlite3_sql(statement)),
                        sqlite3_bind_parameter_count(statement));
        }
    }
    return 0;
}

} // namespace

SqliteException::SqliteException(int resultCode, const QString &message)
    : Exception(message)
    , resultCode_(resultCode) {}

SqliteConnection::~SqliteConnection() {
    close();
}

void SqliteConnection::open(const QString &path) {
    // A failed open therefore leaves the connection closed, not on its former database.
    close();
    sqlite3 *handle = nullptr;
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &handle,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // SQLite usually hands out a handle even when opening fails. It holds the error text, so
    // message and code are read before it is closed; without a handle only the plain result code
    // is left.
    if (rc != SQLITE_OK) {
        const QString message = handle ? QString::fromUtf8(sqlite3_errmsg(handle))
                                       : QString::fromUtf8(sqlite3_errstr(rc));
        const int code = handle ? sqlite3_extended_errcode(handle) : rc;
        sqlite3_close_v2(handle);
        throw SqliteException(code, QStringLiteral("Unable to open database %1: %2 (code %3)")
                                        .arg(path, message)
                                        .arg(code));
    }
    handle_ = handle;
    path_ = path;
    sqlite3_extended_result_codes(handle_, 1);
    // Tracing is set per handle, so an observer given before open(), or kept from an earlier
    // handle, is attached here.
    installObserver();
}

void SqliteConnection::close() {
    if (!handle_) {
        return;
    }
    // With statements still alive, sqlite3_close_v2() would only mark the handle for closing and
    // keep the file open until the last one is finalized.
    finalizeStatements();
    sqlite3_close_v2(handle_);
    handle_ = nullptr;
}

// Needs an open handle and must come before the first statement that reads the database. Success
// does not prove the passphrase right: SQLCipher derives the key when it first needs a page, so a
// wrong one shows up as an error from a later statement.
void SqliteConnection::setKey(const QString &passphrase) {
    const QByteArray bytes = passphrase.toUtf8();
    const int rc = sqlite3_key(handle_, bytes.constData(), int(bytes.size()));
    if (rc != SQLITE_OK) {
        fail(rc);
    }
}

// Gives 0 when the connection is closed or SQLite cannot tell.
qint64 SqliteConnection::cachedPageBytes() const {
    int current = 0;
    int highest = 0;
    if (!handle_ || sqlite3_db_status(handle_, SQLITE_DBSTATUS_CACHE_USED, &current, &highest, 0) !=
                        SQLITE_OK) {
        return 0;
    }
    return current;
}

void SqliteConnection::execute(const QString &sql, const QList<QVariant> &args) {
    query(sql, args);
}

QList<SqlRow> SqliteConnection::query(const QString &sql, const QList<QVariant> &args) {
    if (!handle_) {
        throw Exception(QStringLiteral("The database connection is not open."));
    }
    sqlite3_stmt *statement = prepare(sql);
    bind(statement, args);
    QList<SqlRow> rows;
    for (;;) {
        const int rc = sqlite3_step(statement);
        if (rc == SQLITE_DONE) {
            break;
        }
        if (rc != SQLITE_ROW) {
            // The statement stays in the cache after a failure, so it is reset here too; binding
            // to one that is still mid-run would be refused as misuse.
            sqlite3_reset(statement);
            sqlite3_clear_bindings(statement);
            fail(rc);
        }
        // Counted after the step, since SQLite may recompile a cached statement there when the
        // schema has changed, which can alter the columns of a SELECT *.
        const int columns = sqlite3_column_count(statement);
        SqlRow row;
        row.reserve(columns);
        for (int i = 0; i < columns; ++i) {
            switch (sqlite3_column_type(statement, i)) {
            case SQLITE_INTEGER:
                row.append(qint64(sqlite3_column_int64(statement, i)));
                break;
            case SQLITE_FLOAT:
                row.append(sqlite3_column_double(statement, i));
                break;
            case SQLITE_TEXT:
                // The explicit byte count keeps text that contains NUL characters whole.
                row.append(QString::fromUtf8(
                    reinterpret_cast<const char *>(sqlite3_column_text(statement, i)),
                    sqlite3_column_bytes(statement, i)));
                break;
            case SQLITE_BLOB:
                row.append(QByteArray(static_cast<const char *>(sqlite3_column_blob(statement, i)),
                                      sqlite3_column_bytes(statement, i)));
                break;
            default:
                row.append(QVariant());
                break;
            }
        }
        rows.append(std::move(row));
    }
    sqlite3_reset(statement);
    // Resetting keeps the bindings, so without this a cached statement would hold on to its last
    // arguments, however large.
    sqlite3_clear_bindings(statement);
    return rows;
}

void SqliteConnection::setStatementObserver(StatementObserver observer) {
    observer_ = std::move(observer);
    installObserver();
}

// Returns a statement the cache owns: callers must not finalize it, and it may be gone after a
// later prepare(). The key is the exact text, so a difference in spacing makes a second entry.
sqlite3_stmt *SqliteConnection::prepare(const QString &sql) {
    ++statementUses_;
    if (const auto cached = statements_.find(sql); cached != statements_.end()) {
        cached->lastUse = statementUses_;
        return cached->statement;
    }
    // The least recently used statement makes room: dropping them all would
    // make a workload of many batched reads prepare every statement again.
    if (statements_.size() >= preparedStatementLimit) {
        // The smallest lastUse is the oldest. With 64 entries stamped 10 to 73, a new text gets
        // stamp 74 and the entry stamped 10 is finalized and removed.
        auto oldest = statements_.begin();
        for (auto it = statements_.begin(); it != statements_.end(); ++it) {
            if (it->lastUse < oldest->lastUse) {
                oldest = it;
            }
        }
        sqlite3_finalize(oldest->statement);
        statements_.erase(oldest);
    }
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt *statement = nullptr;
    const char *tail = nullptr;
    const int rc =
        sqlite3_prepare_v2(handle_, text.constData(), int(text.size()), &statement, &tail);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(statement);
        fail(rc);
    }
    // Text with only blanks or comments compiles without error but yields no statement.
    if (!statement) {
        throw Exception(QStringLiteral("Empty SQL statement"));
    }
    // SQLite compiles just the first statement and points tail at the rest. "SELECT 1; " passes,
    // as only a blank remains; "SELECT 1; SELECT 2" is refused instead of silently losing its
    // second half.
    if (tail && *tail != '\0' && !QByteArray(tail).trimmed().isEmpty()) {
        sqlite3_finalize(statement);
        throw Exception(QStringLiteral("Only one SQL statement at a time: ") + sql);
    }
    statements_.insert(sql, PreparedStatement{statement, statementUses_});
    return statement;
}

void SqliteConnection::bind(sqlite3_stmt *statement, const QList<QVariant> &args) {
    const int expected = sqlite3_bind_parameter_count(statement);
    // SQLite would read a parameter left unbound as NULL, so a wrong count is refused before
    // anything is bound.
    if (expected != args.size()) {
        throw Exception(QStringLiteral("The statement takes %1 arguments, %2 were given")
                            .arg(expected)
                            .arg(args.size()));
    }
    for (int i = 0; i < args.size(); ++i) {
        const QVariant &arg = args[i];
        // SQLite numbers parameters from 1: args[0] goes to index 1.
        const int index = i + 1;
        int rc = SQLITE_OK;
        // Tested ahead of the switch because a custom type gets its id at run time and cannot be a
        // case label. SQLITE_TRANSIENT, here and below, makes SQLite copy the bytes, as the local
        // buffer is gone before the statement runs.
        if (arg.metaType() == QMetaType::fromType<DeferredJson>()) {
            const QByteArray text = encodeJson((*arg.value<DeferredJson>().make)());
            rc = sqlite3_bind_text64(statement, index, text.constData(),
                                     sqlite3_uint64(text.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
        } else if (arg.isNull()) {
            rc = sqlite3_bind_null(statement, index);
        } else {
            switch (arg.metaType().id()) {
            case QMetaType::Bool:
            case QMetaType::Int:
            case QMetaType::LongLong:
            case QMetaType::UInt:
            case QMetaType::ULongLong:
                // A bool is stored as 0 or 1 and comes back from query() as a qint64.
                rc = sqlite3_bind_int64(statement, index, arg.toLongLong());
                break;
            case QMetaType::Double:
                rc = sqlite3_bind_double(statement, index, arg.toDouble());
                break;
            case QMetaType::QJsonObject:
            case QMetaType::QJsonArray: {
                const QByteArray text = encodeJson(arg.metaType().id() == QMetaType::QJsonObject
                                                       ? QJsonValue(arg.toJsonObject())
                                                       : QJsonValue(arg.toJsonArray()));
                rc =
                    sqlite3_bind_text64(statement, index, text.constData(),
                                        sqlite3_uint64(text.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
                break;
            }
            // Bytes bind as BLOB, which SQLite never treats as equal to TEXT, so a text key has to
            // be passed as a QString.
            case QMetaType::QByteArray: {
                const QByteArray bytes = arg.toByteArray();
                rc = sqlite3_bind_blob64(statement, index, bytes.constData(),
                                         sqlite3_uint64(bytes.size()), SQLITE_TRANSIENT);
                break;
            }
            default: {
                const QByteArray text = arg.toString().toUtf8();
                rc =
                    sqlite3_bind_text64(statement, index, text.constData(),
                                        sqlite3_uint64(text.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
                break;
            }
            }
        }
        if (rc != SQLITE_OK) {
            sqlite3_clear_bindings(statement);
            fail(rc);
        }
    }
}

// Reads the handle's most recent error, so it must be called before another SQLite call replaces
// that error.
void SqliteConnection::fail(int resultCode) const {
    const int code = handle_ ? sqlite3_extended_errcode(handle_) : resultCode;
    const QString message = handle_ ? QString::fromUtf8(sqlite3_errmsg(handle_))
                                    : QString::fromUtf8(sqlite3_errstr(resultCode));
    throw SqliteException(code, QStringLiteral("%1 (code %2)").arg(message).arg(code));
}

void SqliteConnection::finalizeStatements() {
    for (const PreparedStatement &prepared : std::as_const(statements_)) {
        sqlite3_finalize(prepared.statement);
    }
    statements_.clear();
}

// SQLite keeps the address of observer_, not a copy. That address stays valid because the class
// cannot be copied and a new observer is assigned into the same member.
void SqliteConnection::installObserver() {
    if (!handle_) {
        return;
    }
    if (observer_) {
        sqlite3_trace_v2(handle_, SQLITE_TRACE_STMT, traceStatement, &observer_);
    } else {
        sqlite3_trace_v2(handle_, 0, nullptr, nullptr);
    }
}

} // namespace zv
