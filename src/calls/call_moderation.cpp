#include "calls/call_moderation.h"

#include "api/async.h"
#include "client/client.h"
#include "company/api/company_json.h"
#include "company/api/company_openid.h"
#include "room/room.h"
#include "room/room_kinds.h"
#include "room/room_member.h"

#include <QJsonObject>
#include <QPointer>

#include <algorithm>

namespace zv {

CallModerationError::CallModerationError(CallModerationFailure failure)
    : Exception(QStringLiteral("Call moderation failed"))
    , failure_(failure) {}

QString callModerationActionName(CallModerationAction action) {
    return action == CallModerationAction::mute ? QStringLiteral("mute") : QStringLiteral("remove");
}

QString moderationPendingKey(CallModerationAction action, const std::optional<QString> &userId) {
    return callModerationActionName(action) + QLatin1Char('/') +
           userId.value_or(QStringLiteral("*"));
}

QString callModerationFailureText(CallModerationFailure failure) {
    if (failure == CallModerationFailure::notAllowed) {
        //% "You don’t have permission"
        return qtTrId("callModerationNotAllowed");
    }
    //% "Couldn’t do it. Try again"
    return qtTrId("callModerationFailed");
}

bool canModerateCall(Room &room) {
    return !room.directChatPartnerId().has_value() && room.ownPowerLevel() >= 50;
}

bool canModerateCallParticipant(Room &room, const QString &userId) {
    const std::optional<QString> own = room.host()->userID();
    return canModerateCall(room) && (!own || userId != *own) &&
           room.ownPowerLevel() > room.powerLevelOf(userId);
}

QCoro::Task<int> moderateCall(QPointer<Client> client, QString baseUrl, QString roomId,
                              CallModerationAction action, std::optional<QString> userId) {
    HttpResponse response;
    try {
        if (!client || !client->userID()) {
            throw CallModerationError(CallModerationFailure::unavailable);
        }
        const QString token = co_await freshCompanyOpenIdToken(*client);
        if (!client) {
            throw CallModerationError(CallModerationFailure::unavailable);
        }
        QJsonObject body{{QStringLiteral("room_id"), roomId},
                         {QStringLiteral("openid_token"), token},
                         {QStringLiteral("device_id"), client->deviceID().value_or(QString())},
                         {QStringLiteral("action"), callModerationActionName(action)}};
        if (userId) {
            body.insert(QStringLiteral("user_id"), *userId);
        }
        const QUrl url = companyEndpointUrl(baseUrl, QStringLiteral("calls/moderate"));
        std::shared_ptr<HttpClient> http = client->httpClient;
        std::shared_ptr<Clock> clock = client->sharedClock();
        response = co_await postCompanyJson(std::move(http), std::move(clock), url, std::move(body),
                                            companyRequestTimeout);
    } catch (const CallModerationError &) {
        throw;
    } catch (const std::exception &) {
        throw CallModerationError(CallModerationFailure::unavailable);
    }
    switch (response.statusCode) {
    case 200:
        break;
    case 401:
        throw CallModerationError(CallModerationFailure::invalidOpenid);
    case 403:
        throw CallModerationError(CallModerationFailure::notAllowed);
    case 404:
        throw CallModerationError(CallModerationFailure::noCall);
    default:
        throw CallModerationError(CallModerationFailure::unavailable);
    }
    const std::optional<QJsonObject> answer = companyJsonObject(response);
    const std::optional<qint64> affected =
        answer ? jsonInteger(answer->value(QStringLiteral("affected"))) : std::nullopt;
    if (!affected) {
        throw CallModerationError(CallModerationFailure::unavailable);
    }
    co_return int(*affected);
}

QList<CallParticipantRow> sortedCallParticipantRows(QList<CallParticipantRow> rows,
                                                    const QString &ownUserId) {
    std::stable_sort(rows.begin(), rows.end(),
                     [&ownUserId](const CallParticipantRow &a, const CallParticipantRow &b) {
                         const bool aOwn = a.userId == ownUserId;
                         const bool bOwn = b.userId == ownUserId;
                         if (aOwn != bOwn) {
                             return aOwn;
                         }
                         if (a.handRaised != b.handRaised) {
                             return a.handRaised;
                         }
                         // By code unit, so case counts.
                         return QString::compare(a.displayName, b.displayName, Qt::CaseSensitive) <
                                0;
                     });
    return rows;
}

QStringList ringableCallMembers(Room &room, const QList<CallParticipantRow> &rows) {
    QSet<QString> inCall;
    for (const CallParticipantRow &row : rows) {
        inCall.insert(row.userId);
    }
    const QString own = room.host()->userID().value_or(QString());
    QStringList found;
    for (const RoomMember &member : room.members({Membership::join})) {
        const QString userId = member.userId();
        if (userId == own || !isPersonUser(userId) || inCall.contains(userId)) {
            continue;
        }
        found.append(userId);
        if (found.size() == maxRingableCallMembers) {
            break;
        }
    }
    return found;
}

std::optional<CallModerationConfirmation>
callModerationConfirmation(CallModerationAction action, const std::optional<QString> &userId) {
    if (action == CallModerationAction::remove) {
        //% "Remove from call"
        const QString text = qtTrId("callRemoveFromCall");
        return CallModerationConfirmation{text, text, true};
    }
    if (!userId) {
        //% "Mute everyone"
        const QString text = qtTrId("callMuteEveryone");
        return CallModerationConfirmation{text, text, false};
    }
    return std::nullopt;
}

QCoro::Task<void>
runCallModerationAction(QPointer<CallModerationState> state, CallModerationAction action,
                        std::optional<QString> userId,
                        std::function<QCoro::Task<bool>(CallModerationConfirmation)> confirm) {
    if (const std::optional<CallModerationConfirmation> question =
            callModerationConfirmation(action, userId)) {
        const bool ok = confirm ? co_await confirm(*question) : false;
        if (!ok) {
            co_return;
        }
    }
    if (state) {
        co_await state->run(action, std::move(userId));
    }
}

CallModerationState::CallModerationState(RingAction ring, ModerateAction moderate,
                                         std::shared_ptr<Clock> clock, QObject *parent)
    : QObject(parent)
    , ring_(std::move(ring))
    , moderate_(std::move(moderate))
    , clock_(std::move(clock)) {}

CallModerationState::~CallModerationState() {
    disposed_ = true;
    ringing_.clear();
}

void CallModerationState::notify() {
    if (!disposed_) {
        emit changed();
    }
}

QString CallModerationState::failureText() const {
    return lastFailure_ ? callModerationFailureText(*lastFailure_) : QString();
}

QCoro::Task<void> CallModerationState::run(CallModerationAction action,
                                           std::optional<QString> userId) {
    const QString key = moderationPendingKey(action, userId);
    if (disposed_ || pending_.contains(key)) {
        co_return;
    }
    const std::weak_ptr<int> alive = lifetime_;
    pending_.insert(key);
    lastFailure_.reset();
    notify();
    std::optional<CallModerationFailure> failure;
    try {
        ModerateAction moderate = moderate_;
        co_await moderate(action, userId);
    } catch (const CallModerationError &e) {
        failure = e.failure();
    } catch (const std::exception &) {
        failure = CallModerationFailure::unavailable;
    }
    if (alive.expired()) {
        co_return;
    }
    if (failure) {
        lastFailure_ = failure;
    }
    pending_.remove(key);
    notify();
}

QCoro::Task<void> CallModerationState::ringMember(QString userId) {
    if (disposed_ || ringing_.contains(userId)) {
        co_return;
    }
    const std::weak_ptr<int> alive = lifetime_;
    lastFailure_.reset();
    QPointer<CallModerationState> self(this);
    ringing_.insert(userId, clock_->callAfter(ringingMark, [self, userId] {
        if (self && self->ringing_.remove(userId)) {
            self->notify();
        }
    }));
    notify();
    bool failed = false;
    try {
        RingAction ring = ring_;
        co_await ring(userId);
    } catch (const std::exception &) {
        failed = true;
    }
    if (alive.expired()) {
        co_return;
    }
    if (failed) {
        ringing_.remove(userId);
        lastFailure_ = CallModerationFailure::unavailable;
    }
    notify();
}

void CallModerationState::dispose() {
    disposed_ = true;
    ringing_.clear();
    disconnect(this, &CallModerationState::changed, nullptr, nullptr);
}

} // namespace zv
