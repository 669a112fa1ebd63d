#pragma once

#include "room/event.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <qcorotask.h>

#include <chrono>
#include <optional>

namespace zv {

class SettingsStore;

enum class CallDirection { incoming, outgoing, missed, declined };
QString callDirectionName(CallDirection direction);

// One row of a user's call log.
struct CallHistoryEntry {
    QString roomId;
    CallDirection direction = CallDirection::outgoing;
    bool video = false;
    QDateTime startedAt;
    std::chrono::seconds duration{0};

    // The room id, "/" and startedAt in milliseconds: two rows with one key are one call.
    QString key() const;
    QJsonObject toJson() const;
    // None unless all five keys are there with their types and a known direction.
    static std::optional<CallHistoryEntry> fromJson(const QJsonObject &json);
    bool operator==(const CallHistoryEntry &) const = default;
};

// A user's call log on this device: at most 200 rows, newest first, kept in the settings store
// under "zavivari.call_history." + user id. A stored row that cannot be read is left out; the
// others load.
class CallHistoryStore : public QObject {
    Q_OBJECT

public:
    static constexpr int maxRows = 200;

    CallHistoryStore(SettingsStore &store, QString userId, QObject *parent = nullptr);

    const QList<CallHistoryEntry> &entries() const { return rows_; }
    // Replaces the row of the same call; completes when written.
    QCoro::Task<void> add(CallHistoryEntry entry);
    QCoro::Task<void> clear();
    // Rebuilds the missed, declined and answered incoming rings of the last 7 days from one
    // room's events (their order as the timeline gives them). Rows are only added, or upgraded
    // from missed; running it again changes nothing. Completes when written.
    QCoro::Task<void> recoverFromEvents(QList<Event> events, QDateTime now);

signals:
    void changed();

private:
    // Puts the row in place of the one with its key, newest first, at most maxRows.
    void insert(CallHistoryEntry entry);
    QCoro::Task<void> write();
    QString storageKey() const;

    SettingsStore &store_;
    QString userId_;
    QList<CallHistoryEntry> rows_;
};

} // namespace zv
