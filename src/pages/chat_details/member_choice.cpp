#include "pages/chat_details/member_choice.h"

namespace zv {

namespace {

QCoro::Task<std::optional<RoomMember>> chosenMember(std::shared_ptr<PendingMemberChoice> pending,
                                                    PageState::Ticket page,
                                                    QList<RoomMember> members) {
    const std::optional<QString> answer = co_await answerOf(std::move(pending));
    if (!page || !answer || answer->isEmpty()) {
        co_return std::nullopt;
    }
    for (const RoomMember &member : members) {
        if (member.userId() == *answer) {
            co_return member;
        }
    }
    co_return std::nullopt;
}

} // namespace

QCoro::Task<std::optional<RoomMember>> showMemberPicker(std::shared_ptr<PendingMemberChoice> &open,
                                                        PageState::Ticket page,
                                                        const ShowMemberPickerSheet &show,
                                                        QList<RoomMember> members,
                                                        const QString &title) {
    answerMemberPicker(open, std::nullopt);
    auto pending = std::make_shared<PendingMemberChoice>();
    open = pending;
    show(title, memberRowItemsOf(members));
    return chosenMember(std::move(pending), std::move(page), std::move(members));
}

void answerMemberPicker(std::shared_ptr<PendingMemberChoice> &open, std::optional<QString> userId) {
    if (open) {
        std::exchange(open, {})->finish(std::move(userId));
    }
}

} // namespace zv
