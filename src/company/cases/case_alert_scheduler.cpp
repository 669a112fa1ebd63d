#include "company/cases/case_alert_scheduler.h"

#include <algorithm>

namespace zv {

CaseAlertScheduler::CaseAlertScheduler(Callbacks callbacks)
    : callbacks_(std::move(callbacks)) {}

bool CaseAlertScheduler::holds(const CaseAlert &alert) const {
    const auto found = pending_.constFind(alert.key());
    return found != pending_.cend() && *found == alert;
}

bool CaseAlertScheduler::isPending(const CaseAlert &alert) const {
    return holds(alert);
}

void CaseAlertScheduler::dropTimers(const QString &key) {
    reAlertTimers_.remove(key);
    escalationTimers_.remove(key);
}

void CaseAlertScheduler::upsert(const QString &roomId, const QString &caseEventId,
                                const QDateTime &caseCreated, bool developer, bool ownReport,
                                int level, const std::optional<QDateTime> &start,
                                CaseStatus status) {
    if (status != CaseStatus::open || !developer || ownReport) {
        remove(roomId, caseEventId);
        return;
    }
    if (level != 1 && level != 2) {
        return;
    }
    CaseAlert alert{roomId, caseEventId, level, start.value_or(callbacks_.now()), caseCreated};
    const QString key = alert.key();
    if (const auto existing = pending_.constFind(key); existing != pending_.cend()) {
        if (existing->level >= level) {
            return;
        }
        const CaseAlert old = *existing;
        pending_.remove(key);
        dropTimers(key);
        callbacks_.onRemoved(old);
    }
    pending_.insert(key, alert);
    const qint64 untilEscalation = callbacks_.now().msecsTo(
        alert.start.addMSecs(std::chrono::milliseconds(ringDeferral).count()));
    if (level == 2 && untilEscalation > 0) {
        escalationTimers_.insert(key,
                                 callbacks_.startTimer(std::chrono::milliseconds(untilEscalation),
                                                       [this, alert] { onEscalation(alert); }));
    }
    callbacks_.onAdded(alert);
    if (holds(alert)) {
        scheduleReAlert(alert);
    }
}

void CaseAlertScheduler::scheduleReAlert(const CaseAlert &alert) {
    reAlertTimers_.insert(alert.key(), callbacks_.startTimer(reAlertInterval, [this, alert] {
        if (!holds(alert)) {
            return;
        }
        reAlertTimers_.remove(alert.key());
        if (alert.start.msecsTo(callbacks_.now()) >=
            std::chrono::milliseconds(ringDeferral).count()) {
            escalationTimers_.remove(alert.key());
        }
        callbacks_.onReAlert(alert);
        if (holds(alert)) {
            scheduleReAlert(alert);
        }
    }));
}

void CaseAlertScheduler::onEscalation(const CaseAlert &alert) {
    escalationTimers_.remove(alert.key());
    if (!holds(alert) || !callbacks_.shouldDeferRing(alert)) {
        return;
    }
    reAlertTimers_.remove(alert.key());
    callbacks_.onReAlert(alert);
    if (holds(alert)) {
        scheduleReAlert(alert);
    }
}

void CaseAlertScheduler::snooze(const CaseAlert &alert) {
    if (holds(alert)) {
        reAlertTimers_.remove(alert.key());
        scheduleReAlert(alert);
    }
}

void CaseAlertScheduler::remove(const QString &roomId, const QString &caseEventId) {
    const QString key = roomId + QLatin1Char('/') + caseEventId;
    const std::optional<CaseAlert> alert =
        pending_.contains(key) ? std::optional<CaseAlert>(pending_.take(key)) : std::nullopt;
    dropTimers(key);
    if (alert) {
        callbacks_.onRemoved(*alert);
    }
}

void CaseAlertScheduler::clear() {
    const QList<CaseAlert> all = pending_.values();
    for (const CaseAlert &alert : all) {
        remove(alert.roomId, alert.caseEventId);
    }
}

int CaseAlertScheduler::effectiveLevel(const CaseAlert &alert) const {
    if (alert.level == 2 &&
        alert.start.msecsTo(callbacks_.now()) < std::chrono::milliseconds(ringDeferral).count() &&
        callbacks_.shouldDeferRing(alert)) {
        return 1;
    }
    return alert.level;
}

std::optional<CaseAlert> CaseAlertScheduler::topAlert() const {
    if (pending_.isEmpty()) {
        return std::nullopt;
    }
    // QMap iterates by key, so the key order breaks every remaining tie.
    return *std::min_element(pending_.cbegin(), pending_.cend(),
                             [](const CaseAlert &a, const CaseAlert &b) {
                                 if (a.level != b.level) {
                                     return a.level > b.level;
                                 }
                                 return a.caseCreated < b.caseCreated;
                             });
}

} // namespace zv
