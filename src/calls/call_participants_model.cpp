#include "calls/call_participants_model.h"

#include "api/async.h"
#include "calls/group_call_controller.h"
#include "client/client.h"
#include "room/event_texts.h"
#include "room/room.h"

namespace zv {

CallParticipantsModel::CallParticipantsModel(QObject *parent)
    : QObject(parent) {}

CallParticipantsModel::~CallParticipantsModel() {
    disposing_ = true;
    answer_.cancel();
}

void CallParticipantsModel::setController(GroupCallController *controller) {
    if (controller_ == controller) {
        return;
    }
    controller_ = controller;
    reconnect();
    if (controller_ && controller_->room()) {
        // The members outside the call come from the joined members: the rows are made again
        // once they have been loaded.
        const std::shared_ptr<Room> room = controller_->room();
        const QPointer<CallParticipantsModel> self(this);
        const QPointer<GroupCallController> loadedFor(controller_);
        runDetached([](std::shared_ptr<Room> room, QPointer<CallParticipantsModel> self,
                       QPointer<GroupCallController> loadedFor) -> QCoro::Task<void> {
            const QSet<Membership> joined{Membership::join};
            try {
                co_await room->loadMembers(joined);
            } catch (const std::exception &) {
                // The rows show the members known so far.
            }
            if (self && !self->disposing_ && loadedFor && self->controller_ == loadedFor) {
                self->rebuild();
            }
        }(room, self, loadedFor));
    }
    rebuild();
}

void CallParticipantsModel::setUserId(const QString &userId) {
    if (userId_ != userId) {
        userId_ = userId;
        rebuild();
    }
}

void CallParticipantsModel::reconnect() {
    for (const QMetaObject::Connection &connection : std::as_const(connections_)) {
        disconnect(connection);
    }
    connections_.clear();
    if (!controller_) {
        return;
    }
    connections_.append(
        connect(controller_, &GroupCallController::changed, this, &CallParticipantsModel::rebuild));
    connections_.append(connect(&controller_->moderation(), &CallModerationState::changed, this,
                                &CallParticipantsModel::rebuild));
    if (const std::shared_ptr<Room> room = controller_->room()) {
        if (Client *client = Client::of(*room)) {
            connections_.append(connect(client, &QObject::destroyed, this, [this] {
                controller_ = nullptr;
                rebuild();
            }));
        }
    }
}

void CallParticipantsModel::rebuild() {
    people_.clear();
    notInCall_.clear();
    const std::shared_ptr<Room> room = controller_ ? controller_->room() : nullptr;
    if (room) {
        const QString own = room->host() ? room->host()->userID().value_or(QString()) : QString();
        const QList<CallParticipantRow> rows = controller_->participantRows();
        const CallModerationState &moderation = controller_->moderation();
        for (const CallParticipantRow &row : rows) {
            if (!showAll() && row.userId != userId_) {
                continue;
            }
            CallPersonRow person;
            person.userId = row.userId;
            person.name = row.displayName;
            if (row.userId == own) {
                person.name += QStringLiteral(" · ") + qtTrId("eventOwnUser");
            }
            person.avatarUrl =
                room->memberOrPlaceholder(row.userId).avatarUrl().value_or(QUrl()).toString();
            person.microphoneOn = row.microphoneOn;
            person.cameraOn = row.cameraOn;
            person.sharingScreen = row.sharingScreen;
            person.handRaised = row.handRaised;
            person.speaking = row.speaking;
            person.moderatable = canModerateCallParticipant(*room, row.userId);
            person.pending = moderation.isPending(CallModerationAction::mute, row.userId) ||
                             moderation.isPending(CallModerationAction::remove, row.userId);
            people_.append(person);
        }
        if (showAll() && isGroupCallRoom(*room)) {
            for (const QString &userId : ringableCallMembers(*room, rows)) {
                const RoomMember member = room->memberOrPlaceholder(userId);
                notInCall_.append({userId, displayName(member),
                                   member.avatarUrl().value_or(QUrl()).toString(),
                                   moderation.isRinging(userId)});
            }
        }
    }
    emit changed();
}

QString CallParticipantsModel::title() const {
    //% "In the call"
    QString text = qtTrId("callInTheCall");
    if (showAll()) {
        text += QStringLiteral(" · ") + QString::number(people_.size());
    }
    return text;
}

bool CallParticipantsModel::canModerate() const {
    return controller_ && controller_->room() && canModerateCall(*controller_->room());
}

bool CallParticipantsModel::muteEveryonePending() const {
    return controller_ &&
           controller_->moderation().isPending(CallModerationAction::mute, std::nullopt);
}

QString CallParticipantsModel::failureText() const {
    return controller_ ? controller_->moderation().failureText() : QString();
}

QString CallParticipantsModel::notInCallTitle() const {
    if (notInCall_.isEmpty()) {
        return {};
    }
    //% "Not in the call"
    return qtTrId("callNotInTheCall") + QStringLiteral(" · ") + QString::number(notInCall_.size());
}

bool CallParticipantsModel::personActions() const {
    return !showAll() && controller_ && controller_->room() &&
           canModerateCallParticipant(*controller_->room(), userId_);
}

bool CallParticipantsModel::personMuteOffered() const {
    return personActions() && !people_.isEmpty() && people_.first().microphoneOn;
}

bool CallParticipantsModel::personMutePending() const {
    return controller_ && !showAll() &&
           controller_->moderation().isPending(CallModerationAction::mute, userId_);
}

bool CallParticipantsModel::personRemovePending() const {
    return controller_ && !showAll() &&
           controller_->moderation().isPending(CallModerationAction::remove, userId_);
}

void CallParticipantsModel::mute(const QString &userId) {
    runDetached(runAction(CallModerationAction::mute, userId));
}

void CallParticipantsModel::remove(const QString &userId) {
    runDetached(runAction(CallModerationAction::remove, userId));
}

void CallParticipantsModel::muteEveryone() {
    runDetached(runAction(CallModerationAction::mute, std::nullopt));
}

void CallParticipantsModel::ring(const QString &userId) {
    if (controller_) {
        runDetached(controller_->moderation().ringMember(userId));
    }
}

void CallParticipantsModel::confirm(bool ok) {
    if (answer_.open()) {
        answer_.answer(ok);
    }
}

QCoro::Task<void> CallParticipantsModel::runAction(CallModerationAction action,
                                                   std::optional<QString> userId) {
    if (!controller_ || !controller_->room() || !canModerateCall(*controller_->room())) {
        co_return;
    }
    const QPointer<CallParticipantsModel> self(this);
    const QPointer<CallModerationState> state(&controller_->moderation());
    std::function<QCoro::Task<bool>(CallModerationConfirmation)> confirmation =
        [self](CallModerationConfirmation question) { return ask(self, std::move(question)); };
    co_await runCallModerationAction(state, action, std::move(userId), std::move(confirmation));
}

QCoro::Task<bool> CallParticipantsModel::ask(QPointer<CallParticipantsModel> self,
                                             CallModerationConfirmation question) {
    if (!self) {
        co_return false;
    }
    self->question_ = std::move(question);
    // The wait opens the question; the view learns of it right after.
    QCoro::Task<std::optional<bool>> waiting = self->answer_.wait();
    emit self->changed();
    const std::optional<bool> ok = co_await std::move(waiting);
    if (self && !self->disposing_) {
        self->question_.reset();
        emit self->changed();
    }
    co_return ok.value_or(false) && self && !self->disposing_;
}

} // namespace zv
