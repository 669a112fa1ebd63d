#pragma once

#include "api/async.h"

#include <qcorosignal.h>
#include <qcorotask.h>

#include <memory>
#include <optional>
#include <utility>

namespace zv {

// A question a view answers: the model asks, the view shows it and answers once. A new question
// answers the open one with none; so does the model's end (call cancel() from its destructor),
// so no wait outlives it.
template <typename T>
class ViewAnswer {
public:
    ~ViewAnswer() { cancel(); }

    // The answer, or none when the question was cancelled or replaced.
    QCoro::Task<std::optional<T>> wait() {
        cancel();
        std::shared_ptr<State> state = std::make_shared<State>();
        state_ = state;
        if (!state->done) {
            co_await qCoro(&state->signal, &detail::CompletionSignal::completed);
        }
        co_return state->value;
    }
    bool open() const { return state_ && !state_->done; }
    void answer(T value) { settle(std::optional<T>(std::move(value))); }
    void cancel() { settle(std::nullopt); }

private:
    struct State {
        detail::CompletionSignal signal;
        std::optional<T> value;
        bool done = false;
    };
    void settle(std::optional<T> value) {
        const std::shared_ptr<State> state = std::exchange(state_, nullptr);
        if (state && !state->done) {
            state->value = std::move(value);
            state->done = true;
            emit state->signal.completed();
        }
    }

    std::shared_ptr<State> state_;
};

} // namespace zv
