/*
 * Hooks an observer onto a database's connection and gathers what it reports in a list guarded by
 * a mutex. Only statements run after attach() are seen; the readers work on copies of the list,
 * and clear() empties it while the observer stays in place, so a test can measure one step at a
 * time.
 */
#pragma once

#include "store/sqlite_database.h"
#include "support/coro.h"

#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QString>

#include <memory>
#include <utility>

namespace zv::testing {

// Records every statement a database runs, with its number of parameters.
class SqliteStatementLog {
public:
    struct Entry {
        QString sql;
        int parameterCount;
    };

    void attach(SqliteDatabase &database) {
        // The observer holds its own reference to the state, so it stays valid even if it outlives
        // this log object.
        auto state = state_;
        await(database.run([state](SqliteConnection &connection) {
            connection.setStatementObserver([state](const QString &sql, int parameterCount) {
                QMutexLocker lock(&state->mutex);
                state->entries.append(Entry{sql, parameterCount});
            });
        }));
    }

    QList<Entry> entries() const {
        QMutexLocker lock(&state_->mutex);
        return state_->entries;
    }

    // The parameter counts of the statements that start with prefix.
    QList<int> parameterCounts(const QString &prefix) const {
        QList<int> counts;
        // entries() returns a copy, so the lock is not held during the loop.
        for (const Entry &entry : entries()) {
            if (entry.sql.startsWith(prefix)) {
                counts.append(entry.parameterCount);
            }
        }
        return counts;
    }

    qsizetype size() const { return entries().size(); }

    void clear() {
        QMutexLocker lock(&state_->mutex);
        state_->entries.clear();
    }

private:
    struct State {
        QMutex mutex;
        QList<Entry> entries;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

} // namespace zv::testing
