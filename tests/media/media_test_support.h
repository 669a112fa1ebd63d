#pragma once

#include "api/async.h"

#include <QString>
#include <qcorotask.h>

#include <exception>
#include <memory>
#include <optional>

namespace zv::testing {

// The outcome of a task the test starts without waiting for it.
template <typename T>
struct Outcome {
    std::optional<T> value;
    std::exception_ptr failure;
    bool done = false;

    QString failureText() const {
        try {
            if (failure) {
                std::rethrow_exception(failure);
            }
        } catch (const std::exception &e) {
            return QString::fromUtf8(e.what());
        }
        return {};
    }
};

template <typename T>
QCoro::Task<void> collectInto(QCoro::Task<T> task, std::shared_ptr<Outcome<T>> outcome) {
    try {
        outcome->value = co_await std::move(task);
    } catch (...) {
        outcome->failure = std::current_exception();
    }
    outcome->done = true;
}

template <typename T>
std::shared_ptr<Outcome<T>> start(QCoro::Task<T> task) {
    auto outcome = std::make_shared<Outcome<T>>();
    runDetached(collectInto(std::move(task), outcome));
    return outcome;
}

} // namespace zv::testing
