#include "company/cases/case_records.h"

#include "api/json_reads.h"
#include "api/matrix_id.h"
#include "api/matrix_names.h"
#include "client/client.h"
#include "company/company_roles.h"
#include "room/room.h"
#include "room/room_kinds.h"
#include "room/timeline_display.h"

namespace zv {
namespace {

// The farthest a date reaches from the epoch either way.
constexpr qint64 maxDateMs = 8'640'000'000'000'000;

std::optional<QDateTime> timeOf(const QJsonObject &content, const QString &key) {
    const std::optional<qint64> ms = tryGetValue<qint64>(content, key, TypeMismatchPolicy::silent);
    if (!ms || *ms > maxDateMs || *ms < -maxDateMs) {
        return std::nullopt;
    }
    return QDateTime::fromMSecsSinceEpoch(*ms, Qt::UTC);
}

std::optional<QString> textOf(const QJsonObject &content, const QString &key) {
    return tryGetValue<QString>(content, key, TypeMismatchPolicy::silent);
}

const Client *clientOf(const Room &room) {
    return dynamic_cast<const Client *>(room.host());
}

std::optional<QString> ownUserIdOf(const Room &room) {
    return room.host() ? room.host()->userID() : std::nullopt;
}

} // namespace

QString casePriorityName(CasePriority priority) {
    return priority == CasePriority::critical ? QStringLiteral("critical")
                                              : QStringLiteral("normal");
}

CasePriority casePriorityOf(const QJsonValue &value) {
    return value.toString() == QLatin1String("critical") ? CasePriority::critical
                                                         : CasePriority::normal;
}

CaseStatus caseStatusOf(const QJsonObject &caseState) {
    const QJsonValue status = caseState.value(QStringLiteral("status"));
    if (status == QJsonValue(QStringLiteral("claimed"))) {
        return CaseStatus::claimed;
    }
    if (status == QJsonValue(QStringLiteral("closed"))) {
        return CaseStatus::closed;
    }
    return CaseStatus::open;
}

QJsonObject caseMessageContent(const QString &text, CasePriority priority) {
    const QString trimmed = text.trimmed();
    const QString emoji =
        priority == CasePriority::critical ? QStringLiteral("🚨") : QStringLiteral("🔴");
    return {
        {QStringLiteral("msgtype"), msgType::companyCase},
        {QStringLiteral("body"), QString(emoji + QLatin1Char(' ') + trimmed)},
        {msgType::companyCase, QJsonObject{{QStringLiteral("priority"), casePriorityName(priority)},
                                           {QStringLiteral("text"), trimmed}}},
    };
}

std::optional<QJsonObject> caseStateOf(const Room &room, const QString &caseEventId) {
    const RoomEvent *state = room.stateEvent(msgType::companyCase, caseEventId);
    const std::optional<QString> bot = caseBotUserId(room);
    if (!state || !bot || state->sender() != *bot) {
        return std::nullopt;
    }
    return state->content();
}

CaseInfo CaseInfo::fromEvent(const Event &caseEvent) {
    std::optional<QJsonObject> state;
    if (caseEvent.room) {
        state = caseStateOf(*caseEvent.room, caseEvent.eventId);
    }
    return fromContent(state, caseEvent.content, caseEvent.originServerTs);
}

CaseInfo CaseInfo::fromContent(const std::optional<QJsonObject> &caseState,
                               const QJsonObject &messageContent, const QDateTime &messageTime) {
    CaseInfo info;
    const QJsonObject state = caseState.value_or(QJsonObject());
    info.number = tryGetValue<qint64>(state, QStringLiteral("number"), TypeMismatchPolicy::silent);
    const QJsonValue priority = state.contains(QStringLiteral("priority"))
                                    ? state.value(QStringLiteral("priority"))
                                    : messageContent.value(msgType::companyCase)
                                          .toObject()
                                          .value(QStringLiteral("priority"));
    info.priority = casePriorityOf(priority);
    info.status = caseStatusOf(state);
    info.createdAt = timeOf(state, QStringLiteral("created_at")).value_or(messageTime);
    info.claimedBy = textOf(state, QStringLiteral("claimed_by"));
    info.claimedAt = timeOf(state, QStringLiteral("claimed_at"));
    info.closedBy = textOf(state, QStringLiteral("closed_by"));
    return info;
}

CaseInfo CaseInfo::withStatus(CaseStatus newStatus, const QString &userId,
                              const QDateTime &time) const {
    CaseInfo copy = *this;
    copy.status = newStatus;
    if (newStatus == CaseStatus::claimed) {
        copy.claimedBy = userId;
        copy.claimedAt = time;
    } else if (newStatus == CaseStatus::closed) {
        copy.closedBy = userId;
    }
    return copy;
}

bool CaseInfo::mayClose(qint64 ownPowerLevel, const QString &reporter,
                        const QString &ownUserId) const {
    if (status != CaseStatus::claimed || ownUserId.isEmpty()) {
        return false;
    }
    return claimedBy == ownUserId || reporter == ownUserId || ownPowerLevel > 99;
}

bool mayReportCase(const Room &room) {
    if (!isDevelopersRoom(room)) {
        return false;
    }
    const std::optional<QString> own = ownUserIdOf(room);
    if (!own) {
        return false;
    }
    if (room.ownPowerLevel() >= 100) {
        return true;
    }
    const Client *client = clientOf(room);
    if (!client) {
        return false;
    }
    const CompanyRoles roles = CompanyRoles::ofClient(*client);
    return roles.caseReporters.contains(*own) || roles.developers.contains(*own);
}

bool mayClaimCase(const Event &caseEvent, const CaseInfo &info) {
    if (!caseEvent.room || !isSent(caseEvent.status) || info.status != CaseStatus::open) {
        return false;
    }
    const Client *client = clientOf(*caseEvent.room);
    return client && isCompanyDeveloper(*client) &&
           caseEvent.room->hasPowerFor(caseEventType::claim);
}

bool mayCloseCase(const Event &caseEvent, const CaseInfo &info) {
    if (!caseEvent.room) {
        return false;
    }
    const Room &room = *caseEvent.room;
    return info.mayClose(room.ownPowerLevel(), caseEvent.sender,
                         ownUserIdOf(room).value_or(QString())) &&
           room.hasPowerFor(caseEventType::close);
}

QString caseDisplayNameOf(const Room &room, const std::optional<QString> &userId) {
    if (!userId) {
        return {};
    }
    if (const RoomEvent *member = room.stateEvent(eventType::roomMember, *userId)) {
        const QJsonValue name = member->content().value(QStringLiteral("displayname"));
        if (name.isString() && !name.toString().isEmpty()) {
            return name.toString();
        }
    }
    const std::optional<QString> localpart = matrixIdLocalpart(*userId);
    return localpart && !localpart->isEmpty() ? *localpart : *userId;
}

QString formatCaseElapsed(const CaseInfo &info, const QDateTime &now) {
    const QDateTime end = info.claimedAt.value_or(now);
    const qint64 seconds = std::max<qint64>(0, info.createdAt.secsTo(end));
    return QStringLiteral("%1:%2")
        .arg(seconds / 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

} // namespace zv
