#pragma once

#include "api/async.h"

#include <qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace zv {

// One run of an asynchronous action at a time: callers during a run share its
// result (or its failure); the first call after the end starts a new run.
template <typename T>
class OnceFuture {
public:
    bool running() const { return bool(state_->current); }

    QCoro::Task<T> run(std::function<QCoro::Task<T>()> action) {
        std::shared_ptr<Run> current = state_->current;
        if (!current) {
            current = std::make_shared<Run>();
            state_->current = current;
            current->operation =
                SharedOperation::start(execute(std::move(action), current, state_));
        }
        const std::shared_ptr<SharedOperation> operation = current->operation;
        co_await operation->wait();
        // Each caller gets its own copy: QCoro's co_return moves from an lvalue.
        T result = *current->result;
        co_return result;
    }

    void reset() { state_->current.reset(); }

private:
    struct Run {
        std::optional<T> result;
        std::shared_ptr<SharedOperation> operation;
    };
    struct State {
        std::shared_ptr<Run> current;
    };

    static QCoro::Task<void> execute(std::function<QCoro::Task<T>()> action,
                                     std::shared_ptr<Run> current, std::weak_ptr<State> weak) {
        std::exception_ptr failure;
        try {
            current->result.emplace(co_await action());
        } catch (...) {
            failure = std::current_exception();
        }
        if (auto state = weak.lock(); state && state->current == current) {
            state->current.reset();
        }
        if (failure) {
            std::rethrow_exception(failure);
        }
    }

    std::shared_ptr<State> state_ = std::make_shared<State>();
};

} // namespace zv
