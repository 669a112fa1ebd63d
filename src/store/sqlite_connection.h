#pragma once

#include "api/exception.h"

#include <QHash>
#include <QJsonValue>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

struct sqlite3;
struct sqlite3_stmt;

namespace zv {

// A failure reported by SQLite, carrying its extended result code.
class SqliteException : public Exception {
public:
    SqliteException(int resultCode, const QString &message);

    int resultCode() const { return resultCode_; }

private:
    int resultCode_;
};

// A statement argument whose JSON text is made where the statement runs, on the
// connection's thread: what the caller hands over is the data, not its serialised form.
// make must not touch anything the caller's thread may change meanwhile.
struct DeferredJson {
    // Shared: the statement's argument list is copied on its way.
    std::shared_ptr<const std::function<QJsonValue()>> make;
};

// One row of a query: TEXT as QString, INTEGER as qint64, REAL as double,
// BLOB as QByteArray and NULL as a null QVariant.
using SqlRow = QList<QVariant>;

// One SQLite (SQLCipher) connection. Blocking; it is only ever used on the
// thread of the SqliteDatabase that owns it, or by a test on its own thread.
class SqliteConnection {
public:
    // Sees every statement when it starts running, with its SQL text and its
    // number of parameters. Runs on the connection's thread.
    using StatementObserver = std::function<void(const QString &sql, int parameterCount)>;

    SqliteConnection() = default;
    ~SqliteConnection();
    SqliteConnection(const SqliteConnection &) = delete;
    SqliteConnection &operator=(const SqliteConnection &) = delete;

    // Opens (and creates when missing) the file at path.
    void open(const QString &path);
    void close();
    bool isOpen() const { return handle_ != nullptr; }
    const QString &path() const { return path_; }

    // Keys the connection with a passphrase (as PRAGMA key does with a text
    // literal), without putting the secret into SQL text.
    void setKey(const QString &passphrase);

    // Arguments bind by their type; a QJsonObject or QJsonArray binds as its
    // compact JSON text.
    void execute(const QString &sql, const QList<QVariant> &args = {});
    QList<SqlRow> query(const QString &sql, const QList<QVariant> &args = {});

    void setStatementObserver(StatementObserver observer);

    // The bytes the connection's page cache holds now.
    qint64 cachedPageBytes() const;

private:
    sqlite3_stmt *prepare(const QString &sql);
    void bind(sqlite3_stmt *statement, const QList<QVariant> &args);
    [[noreturn]] void fail(int resultCode) const;
    void finalizeStatements();
    void installObserver();

    sqlite3 *handle_ = nullptr;
    QString path_;
    struct PreparedStatement {
        sqlite3_stmt *statement;
        // The value of statementUses_ when it was last asked for.
        quint64 lastUse;
    };
    QHash<QString, PreparedStatement> statements_;
    quint64 statementUses_ = 0;
    StatementObserver observer_;
};

} // namespace zv

Q_DECLARE_METATYPE(zv::DeferredJson)
