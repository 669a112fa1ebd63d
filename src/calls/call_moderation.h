#pragma once

#include "api/clock.h"
#include "api/exception.h"
#include "calls/call_view_state.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace zv {

class Client;
class Room;

// What a call moderator asks the company server to do; the name is sent as the action.
enum class CallModerationAction { mute, remove };
enum class CallModerationFailure { invalidOpenid, noCall, notAllowed, unavailable };

class CallModerationError : public Exception {
public:
    explicit CallModerationError(CallModerationFailure failure);
    CallModerationFailure failure() const { return failure_; }

private:
    CallModerationFailure failure_;
};

QString callModerationActionName(CallModerationAction action);
// "<action>/<user id>", or "<action>/*" for everyone.
QString moderationPendingKey(CallModerationAction action, const std::optional<QString> &userId);
// The line the participants sheet shows for a failure.
QString callModerationFailureText(CallModerationFailure failure);

// A group room where the own power level is at least 50.
bool canModerateCall(Room &room);
// As above, for another user whose power level is below the own.
bool canModerateCallParticipant(Room &room, const QString &userId);

// Posts the action to the company server's "/calls/moderate" with a fresh OpenID token and
// answers the affected count; fails only with a CallModerationError.
QCoro::Task<int> moderateCall(QPointer<Client> client, QString baseUrl, QString roomId,
                              CallModerationAction action, std::optional<QString> userId);

// The participants sheet's order: the own user, then raised hands, then by name (code units).
QList<CallParticipantRow> sortedCallParticipantRows(QList<CallParticipantRow> rows,
                                                    const QString &ownUserId);
// The joined people of the room who can be rung: not the own user, no bots, not already in
// the call, in the member list's order, at most maxRingable.
inline constexpr int maxRingableCallMembers = 50;
QStringList ringableCallMembers(Room &room, const QList<CallParticipantRow> &rows);

// The question asked before mute everyone and before a removal; muting one person asks
// nothing.
struct CallModerationConfirmation {
    QString title;
    QString okLabel;
    bool destructive = false;
};
std::optional<CallModerationConfirmation>
callModerationConfirmation(CallModerationAction action, const std::optional<QString> &userId);

class CallModerationState;
// Asks where the action needs it (the answer true for OK), then runs it.
QCoro::Task<void>
runCallModerationAction(QPointer<CallModerationState> state, CallModerationAction action,
                        std::optional<QString> userId,
                        std::function<QCoro::Task<bool>(CallModerationConfirmation)> confirm);

// The participants sheet's state of one call: the actions that run, the people being rung
// and the last failure. Made and disposed of with its call controller.
class CallModerationState : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds ringingMark{30000};

    using RingAction = std::function<QCoro::Task<void>(QString userId)>;
    using ModerateAction =
        std::function<QCoro::Task<int>(CallModerationAction, std::optional<QString> userId)>;

    CallModerationState(RingAction ring, ModerateAction moderate, std::shared_ptr<Clock> clock,
                        QObject *parent = nullptr);
    ~CallModerationState() override;

    // Never fails; a second run of an action still running is dropped.
    QCoro::Task<void> run(CallModerationAction action, std::optional<QString> userId);
    QCoro::Task<void> ringMember(QString userId);

    bool isRinging(const QString &userId) const { return ringing_.contains(userId); }
    bool isPending(CallModerationAction action, const std::optional<QString> &userId) const {
        return pending_.contains(moderationPendingKey(action, userId));
    }
    const QSet<QString> &pending() const { return pending_; }
    std::optional<CallModerationFailure> lastFailure() const { return lastFailure_; }
    // The sheet's error line, empty without a failure.
    QString failureText() const;
    bool disposed() const { return disposed_; }
    void dispose();

signals:
    void changed();

private:
    void notify();

    RingAction ring_;
    ModerateAction moderate_;
    std::shared_ptr<Clock> clock_;
    QHash<QString, std::shared_ptr<void>> ringing_;
    QSet<QString> pending_;
    std::optional<CallModerationFailure> lastFailure_;
    bool disposed_ = false;
    std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
};

} // namespace zv
