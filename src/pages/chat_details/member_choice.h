#pragma once

#include "api/async.h"
#include "app/page_state.h"
#include "pages/chat_details/member_row.h"
#include "room/room_member.h"

#include <QList>
#include <QString>
#include <qcorosignal.h>
#include <qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace zv {

// A choice of one member that a page asks its view for; answered once, with a user id or
// with nothing (cancelled, or the page went).
struct PendingMemberChoice {
    std::optional<QString> answer;
    bool done = false;
    detail::CompletionSignal signal;

    void finish(std::optional<QString> userId) {
        if (done) {
            return;
        }
        answer = std::move(userId);
        done = true;
        emit signal.completed();
    }
};

// The answer once it is given; the choice keeps itself alive while it is awaited.
inline QCoro::Task<std::optional<QString>> answerOf(std::shared_ptr<PendingMemberChoice> pending) {
    if (!pending->done) {
        co_await qCoro(&pending->signal, &detail::CompletionSignal::completed);
    }
    co_return pending->answer;
}

// How a page shows its view's member-picker sheet: the title and the members' rows.
using ShowMemberPickerSheet =
    std::function<void(const QString &title, const QList<MemberRowItem> &members)>;

// The group pages' member picker: dismisses the choice `open` holds, keeps a new one there for
// the view's answer (answerMemberPicker) and shows the sheet. Gives the member chosen, or
// nothing when the sheet is dismissed or replaced, when the answer names none of the members,
// or when `page` has ended by then.
QCoro::Task<std::optional<RoomMember>> showMemberPicker(std::shared_ptr<PendingMemberChoice> &open,
                                                        PageState::Ticket page,
                                                        const ShowMemberPickerSheet &show,
                                                        QList<RoomMember> members,
                                                        const QString &title);
// The view's answer to the choice `open` holds: a user id, or "" or nothing to dismiss it.
void answerMemberPicker(std::shared_ptr<PendingMemberChoice> &open, std::optional<QString> userId);

} // namespace zv
