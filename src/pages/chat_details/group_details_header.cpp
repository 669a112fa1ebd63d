// The header of a room's information page: its photo and name, and the quick actions (add,
// mute or unmute, video call) with the "Muted until …" line.

#include "api/async.h"
#include "api/clock.h"
#include "api/logger.h"
#include "api/matrix_names.h"
#include "app/run_with_loading_dialog.h"
#include "calls/matrix_rtc_support.h"
#include "client/client.h"
#include "pages/chat/call_ring_mode.h"
#include "pages/chat/mute_duration.h"
#include "pages/chat_details/group_details_controller.h"
#include "pages/chat_details/group_operations.h"
#include "pages/chat_list/mute_label_source.h"
#include "room/push_rule_state.h"
#include "room/room.h"
#include "room/room_kinds.h"
#include "room/timed_mute.h"
#include "services/l10n.h"

#include <QPointer>

namespace zv {

void GroupDetailsController::refreshHeader() {
    if (muteLabel_) {
        muteLabel_->setRoom(room());
    }
    emit headerChanged();
}

bool GroupDetailsController::savedMessages() const {
    const std::shared_ptr<Room> current = room();
    return current && current->tags().contains(roomTag::savedMessages);
}

QString GroupDetailsController::headerTitle() const {
    const std::shared_ptr<Room> current = room();
    if (!current) {
        return {};
    }
    return savedMessages() ? qtTrId("chatListSavedMessages") : groupNameOrDefault(*current);
}

QString GroupDetailsController::avatarUrl() const {
    const std::shared_ptr<Room> current = room();
    if (!current) {
        return {};
    }
    const std::optional<QUrl> url = current->avatarUrl();
    return url ? url->toString() : QString();
}

bool GroupDetailsController::canChangeAvatar() const {
    const std::shared_ptr<Room> current = room();
    return current && !savedMessages() && !current->directChatPartnerId() &&
           current->hasPowerFor(eventType::roomAvatar);
}

bool GroupDetailsController::muted() const {
    const std::shared_ptr<Room> current = room();
    return current && current->pushRuleState() != PushRuleState::notify;
}

void GroupDetailsController::setStartCall(std::function<void(const QString &roomId)> startCall) {
    startCall_ = std::move(startCall);
    emit headerChanged();
}

bool GroupDetailsController::canCall() const {
    const std::shared_ptr<Room> current = room();
    return current && startCall_ && MatrixRtcSupport::of(*activeClient()).available() &&
           current->membership() == Membership::join && zv::canStartCall(*current);
}

void GroupDetailsController::muteOrUnmute() {
    runDetached(muteOrUnmuteTask());
}

QCoro::Task<void> GroupDetailsController::muteOrUnmuteTask() {
    const std::shared_ptr<Room> current = room();
    if (!current || !dialogs_ || !clock_) {
        co_return;
    }
    if (current->pushRuleState() == PushRuleState::notify) {
        emit muteOptionsRequested();
        co_return;
    }
    const Ticket ticket = this->ticket();
    const std::function<QCoro::Task<void>()> unmute = [current]() { return unmuteRoom(*current); };
    co_await runGroupUpdate(*dialogs_, *clock_, unmute);
    if (ticket) {
        refreshHeader();
    }
}

void GroupDetailsController::muteChosen(int duration) {
    runDetached([](GroupDetailsController *self, int chosen) -> QCoro::Task<void> {
        co_await self->muteChosenTask(chosen);
    }(this, duration));
}

QCoro::Task<bool> GroupDetailsController::muteChosenTask(int duration) {
    const std::shared_ptr<Room> current = room();
    if (!current || !dialogs_ || !clock_ || duration < MuteDuration::hour ||
        duration > MuteDuration::forever_) {
        co_return false;
    }
    const Ticket ticket = this->ticket();
    const std::optional<std::chrono::milliseconds> length =
        muteDurationLength(MuteDuration::Value(duration));
    const std::function<QCoro::Task<void>()> mute = [current, length]() {
        return muteRoomFor(*current, length);
    };
    const bool done = co_await runGroupUpdate(*dialogs_, *clock_, mute);
    if (ticket) {
        refreshHeader();
    }
    co_return done;
}

void GroupDetailsController::startCall() {
    runDetached(startCallTask());
}

QCoro::Task<void> GroupDetailsController::startCallTask() {
    const std::shared_ptr<Room> current = room();
    if (!current || !canCall() || ringChoiceOpen_ || (callActive_ && callActive_())) {
        co_return;
    }
    const Ticket ticket = this->ticket();
    int people = 0;
    try {
        people = co_await peopleToRingIn(current, activeClient().get());
    } catch (const std::exception &e) {
        Logger::instance().warning(QStringLiteral("Unable to load the members to call"), e.what());
        co_return;
    }
    if (!ticket) {
        co_return;
    }
    if (people >= 1) {
        ringChoiceOpen_ = true;
        emit ringChoiceRequested(people);
        co_return;
    }
    storeCallRingMode(current->id(), CallRingMode::quiet);
    startCall_(current->id());
}

void GroupDetailsController::ringChosen(bool ringEveryone) {
    const std::shared_ptr<Room> current = room();
    if (!ringChoiceOpen_) {
        return;
    }
    ringChoiceOpen_ = false;
    if (!current || !startCall_) {
        return;
    }
    storeCallRingMode(current->id(),
                      ringEveryone ? CallRingMode::ringEveryone : CallRingMode::quiet);
    startCall_(current->id());
}

void GroupDetailsController::ringDismissed() {
    ringChoiceOpen_ = false;
}

} // namespace zv
