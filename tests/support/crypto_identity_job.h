#pragma once

#include "company/crypto_identity/crypto_identity_coordinator.h"
#include "support/coro.h"
#include "support/fake_clock.h"

#include <vector>

namespace zv::testing {

// Runs the account's automatic identity job, called `calls` times at once, to its end; the
// lease's settling wait is played on the fake clock. False when it did not end in time.
inline bool runCryptoIdentityJob(CryptoIdentityCoordinator &coordinator, Client &client,
                                 FakeClock &clock, int calls = 1) {
    int done = 0;
    auto run = [](CryptoIdentityCoordinator &c, Client &cl, int &finished) -> QCoro::Task<void> {
        co_await c.ensureCryptoIdentity(cl);
        ++finished;
    };
    std::vector<QCoro::Task<void>> tasks;
    for (int i = 0; i < calls; ++i) {
        tasks.push_back(run(coordinator, client, done));
    }
    const bool finished = processEventsUntil(
        [&] {
            if (clock.sleepers() > 0) {
                clock.advance(CryptoIdentityCoordinator::leaseSettleTime);
            }
            return done == calls;
        },
        60000);
    if (finished) {
        for (QCoro::Task<void> &task : tasks) {
            await(std::move(task));
        }
    }
    return finished;
}

} // namespace zv::testing
