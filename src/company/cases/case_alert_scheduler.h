#pragma once

#include "company/cases/case_records.h"

#include <QDateTime>
#include <QMap>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace zv {

// One escalated case that waits for a developer: level 1 notifies, level 2 rings.
struct CaseAlert {
    QString roomId;
    QString caseEventId;
    int level = 1;
    QDateTime start;
    QDateTime caseCreated;

    QString key() const { return roomId + QLatin1Char('/') + caseEventId; }
    bool operator==(const CaseAlert &) const = default;
};

// The pending case alerts of one account and when each is shown again: every 60 s while it
// waits, and a ring held back for a busy developer once its first two minutes are over.
class CaseAlertScheduler {
public:
    static constexpr std::chrono::seconds reAlertInterval{60};
    static constexpr std::chrono::seconds ringDeferral{120};

    struct Callbacks {
        std::function<void(const CaseAlert &)> onAdded;
        std::function<void(const CaseAlert &)> onReAlert;
        std::function<void(const CaseAlert &)> onRemoved;
        std::function<QDateTime()> now;
        // Runs the action once after the duration unless the handle was dropped first.
        std::function<std::shared_ptr<void>(std::chrono::milliseconds, std::function<void()>)>
            startTimer;
        std::function<bool(const CaseAlert &)> shouldDeferRing;
    };

    explicit CaseAlertScheduler(Callbacks callbacks);
    CaseAlertScheduler(const CaseAlertScheduler &) = delete;
    CaseAlertScheduler &operator=(const CaseAlertScheduler &) = delete;

    void upsert(const QString &roomId, const QString &caseEventId, const QDateTime &caseCreated,
                bool developer, bool ownReport, int level, const std::optional<QDateTime> &start,
                CaseStatus status);
    void remove(const QString &roomId, const QString &caseEventId);
    void clear();
    // "Unavailable": the alert comes back after a full interval.
    void snooze(const CaseAlert &alert);

    // A held-back ring notifies during its first two minutes.
    int effectiveLevel(const CaseAlert &alert) const;
    // Rings before notices, then the oldest case, then by key.
    std::optional<CaseAlert> topAlert() const;

    bool isPending(const CaseAlert &alert) const;
    const QMap<QString, CaseAlert> &pending() const { return pending_; }

private:
    void scheduleReAlert(const CaseAlert &alert);
    void onEscalation(const CaseAlert &alert);
    void dropTimers(const QString &key);
    bool holds(const CaseAlert &alert) const;

    Callbacks callbacks_;
    QMap<QString, CaseAlert> pending_;
    QMap<QString, std::shared_ptr<void>> reAlertTimers_;
    QMap<QString, std::shared_ptr<void>> escalationTimers_;
};

} // namespace zv
