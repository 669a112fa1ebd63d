// The direct chat's entries of a person's profile menu: muting or unmuting it and deleting it.

#include "api/async.h"
#include "api/clock.h"
#include "app/run_with_loading_dialog.h"
#include "client/client.h"
#include "pages/chat_details/group_operations.h"
#include "pages/chat_details/user_profile_controller.h"
#include "room/push_rule_state.h"
#include "room/room.h"
#include "room/timed_mute.h"
#include "services/l10n.h"

namespace zv {

namespace {

QCoro::Task<bool> unmuteChatOf(std::shared_ptr<Room> room) {
    co_await unmuteRoom(*room);
    co_return true;
}

QCoro::Task<bool> muteChatOf(std::shared_ptr<Room> room,
                             std::optional<std::chrono::milliseconds> duration) {
    co_await muteRoomFor(*room, duration);
    co_return true;
}

} // namespace

std::shared_ptr<Room> UserProfileController::directChat() const {
    const std::shared_ptr<Client> &client = activeClient();
    const QString id = roomId();
    if (!client || id.isEmpty()) {
        return nullptr;
    }
    return client->getRoomById(id);
}

bool UserProfileController::muted() const {
    const std::shared_ptr<Room> room = directChat();
    return room && room->pushRuleState() != PushRuleState::notify;
}

QCoro::Task<void> UserProfileController::muteOrUnmuteTask() {
    const std::shared_ptr<Room> room = directChat();
    if (!room) {
        co_return;
    }
    if (room->pushRuleState() == PushRuleState::notify) {
        emit muteOptionsRequested();
        co_return;
    }
    if (!dialogs_ || !clock_) {
        co_return;
    }
    const Ticket ticket = this->ticket();
    std::function<QCoro::Task<bool>()> unmute = [room] { return unmuteChatOf(room); };
    co_await runWithLoadingDialog<bool>(*dialogs_, *clock_, std::move(unmute));
    if (ticket) {
        emit changed();
    }
}

QCoro::Task<void> UserProfileController::deleteDirectChatTask() {
    const std::shared_ptr<Room> room = directChat();
    if (!room || !dialogs_ || !clock_) {
        co_return;
    }
    const Ticket ticket = this->ticket();
    const bool deleted = co_await leaveOrDeleteChatWithConfirm(*dialogs_, *clock_, room,
                                                               ChatLeaveKind::delete_, ticket);
    if (ticket && deleted) {
        emit locationRequested(QStringLiteral("/rooms"));
    }
}

void UserProfileController::muteChosen(MuteDuration::Value duration) {
    runDetached(muteChosenTask(duration));
}

QCoro::Task<void> UserProfileController::muteChosenTask(MuteDuration::Value duration) {
    const std::shared_ptr<Room> room = directChat();
    if (!room || !dialogs_ || !clock_) {
        co_return;
    }
    const Ticket ticket = this->ticket();
    const std::optional<std::chrono::milliseconds> length = muteDurationLength(duration);
    std::function<QCoro::Task<bool>()> mute = [room, length] { return muteChatOf(room, length); };
    co_await runWithLoadingDialog<bool>(*dialogs_, *clock_, std::move(mute));
    if (ticket) {
        emit changed();
    }
}

} // namespace zv
