#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace zv {

class Room;
struct Event;

// State event types of cases in the developers room. The case bot keeps the case itself under
// msgType::companyCase ("com.zavivari.case"), keyed by the case message's event id.
namespace caseEventType {
inline const QString report = QStringLiteral("com.zavivari.case.report");
inline const QString claim = QStringLiteral("com.zavivari.case.claim");
inline const QString close = QStringLiteral("com.zavivari.case.close");
} // namespace caseEventType

// Marks a file message sent with a case in the case's thread.
inline const QString caseAttachmentKey = QStringLiteral("com.zavivari.case.attachment");

enum class CasePriority { normal, critical };
enum class CaseStatus { open, claimed, closed };

// "normal" or "critical", as written and read under "priority".
QString casePriorityName(CasePriority priority);
// "critical" is critical; any other value, or none, is normal.
CasePriority casePriorityOf(const QJsonValue &value);
// "claimed" and "closed" exactly; anything else, or none, is open.
CaseStatus caseStatusOf(const QJsonObject &caseState);

// The content of a case message: the priority's emoji and the trimmed text as body, and the
// priority and text under "com.zavivari.case".
QJsonObject caseMessageContent(const QString &text, CasePriority priority);

// The case bot's state of the case in the room, or none when there is none or another user
// wrote it.
std::optional<QJsonObject> caseStateOf(const Room &room, const QString &caseEventId);

// The current state of one case, from its message and the case bot's state.
struct CaseInfo {
    std::optional<qint64> number;
    CasePriority priority = CasePriority::normal;
    CaseStatus status = CaseStatus::open;
    QDateTime createdAt;
    std::optional<QString> claimedBy;
    std::optional<QDateTime> claimedAt;
    std::optional<QString> closedBy;

    // From the case message and its room's case state. A time that is no integer, or lies
    // beyond what a date can hold, reads as missing: the message's time for the creation, no
    // time for the claim.
    static CaseInfo fromEvent(const Event &caseEvent);
    static CaseInfo fromContent(const std::optional<QJsonObject> &caseState,
                                const QJsonObject &messageContent, const QDateTime &messageTime);

    // A copy that shows `userId`'s claim or close at `time` until the bot's state arrives.
    CaseInfo withStatus(CaseStatus newStatus, const QString &userId, const QDateTime &time) const;

    // The claimer of a claimed case, its reporter and room administrators may close it.
    bool mayClose(qint64 ownPowerLevel, const QString &reporter, const QString &ownUserId) const;

    bool operator==(const CaseInfo &) const = default;
};

// Who may act on cases, by the room, the company roles and the room's power levels.
// Report: only in the developers room, as a room administrator, a case reporter or a developer.
bool mayReportCase(const Room &room);
// Claim from a card: a sent case message of an open case, as a developer allowed to write the
// claim request.
bool mayClaimCase(const Event &caseEvent, const CaseInfo &info);
// Close from a card: see CaseInfo::mayClose, and allowed to write the close request.
bool mayCloseCase(const Event &caseEvent, const CaseInfo &info);

// How cards and the ring dialog name a user: the display name of the user's membership in
// the room, else the id's localpart, else the id; "" for none.
QString caseDisplayNameOf(const Room &room, const std::optional<QString> &userId);

// "mm:ss" from the case's creation to its claim, else to now; minutes are not limited.
QString formatCaseElapsed(const CaseInfo &info, const QDateTime &now);

} // namespace zv
