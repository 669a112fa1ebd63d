#pragma once

#include "api/async.h"

#include <qcorotask.h>

#include <functional>
#include <memory>

namespace zv {

// One run at a time of a pass that is repeated while more was asked for during it: a request
// while a run is under way asks for one more pass and waits for that run to end.
class RepeatingRun {
public:
    // Starts a run, or asks the running one for another pass. `keepGoing` is asked after each
    // pass (the owner may be gone); the task ends with the run and fails with a failing pass.
    QCoro::Task<void> request(std::function<QCoro::Task<void>()> pass,
                              std::function<bool()> keepGoing) {
        const std::shared_ptr<State> state = state_;
        if (state->run) {
            state->rerun = true;
            const std::shared_ptr<SharedOperation> running = state->run;
            co_await running->wait();
            co_return;
        }
        const std::shared_ptr<SharedOperation> started =
            SharedOperation::start(loop(state, std::move(pass), std::move(keepGoing)));
        if (!started->done()) {
            state->run = started;
        }
        co_await started->wait();
    }

    bool running() const { return bool(state_->run); }

private:
    struct State {
        std::shared_ptr<SharedOperation> run;
        bool rerun = false;
    };

    static QCoro::Task<void> loop(std::shared_ptr<State> state,
                                  std::function<QCoro::Task<void>()> pass,
                                  std::function<bool()> keepGoing) {
        std::exception_ptr failure;
        try {
            do {
                state->rerun = false;
                co_await pass();
            } while (keepGoing() && state->rerun);
        } catch (...) {
            failure = std::current_exception();
        }
        state->run.reset();
        if (failure) {
            std::rethrow_exception(failure);
        }
    }

    std::shared_ptr<State> state_ = std::make_shared<State>();
};

} // namespace zv
