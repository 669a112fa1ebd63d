#pragma once

#include <QString>
#include <qcorotask.h>

#include <exception>
#include <memory>
#include <optional>

namespace zv::testing {

// What a caller of a send that runs in the background gets in the end.
struct SendOutcome {
    bool done = false;
    std::optional<QString> eventId;
    std::exception_ptr failure;
};

inline QCoro::Task<void> runSend(QCoro::Task<std::optional<QString>> send,
                                 std::shared_ptr<SendOutcome> outcome) {
    try {
        outcome->eventId = co_await std::move(send);
    } catch (...) {
        outcome->failure = std::current_exception();
    }
    outcome->done = true;
}

// Starts the send and hands back where its outcome arrives.
inline std::shared_ptr<SendOutcome> startSend(QCoro::Task<std::optional<QString>> send) {
    auto outcome = std::make_shared<SendOutcome>();
    runSend(std::move(send), outcome);
    return outcome;
}

} // namespace zv::testing
