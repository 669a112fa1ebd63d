#pragma once

#include "api/async.h"

#include <QString>
#include <qcorosignal.h>
#include <qcorotask.h>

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

} // namespace zv
