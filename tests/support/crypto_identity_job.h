#pragma once

#include "company/crypto_identity/crypto_identity_coordinator.h"
#include "support/coro.h"
#include "support/fake_clock.h"

#include <vector>

namespace zv::testing {

// Ends the first run's wait for a sync update, which the test's quiet server does not send,
// on the fake clock. False when the job does not wait for one.
inline bool endFirstSyncUpdateWait(CryptoIdentityCoordinator &coordinator, Client &client,
                                   FakeClock &clock) {
    const std::shared_ptr<CryptoIdentityJob> job = coordinator.jobOf(cryptoAccountKey(client));
    if (!job || !job->waitingForSyncUpdate) {
        return false;
    }
    clock.advance(CryptoIdentityCoordinator::firstSyncUpdateTimeout);
    return true;
}

// Plays the identity job's waits on the fake clock: the first run's wait for a sync update
// and the lease's settling wait.
inline void advanceCryptoIdentityWaits(CryptoIdentityCoordinator &coordinator, Client &client,
                                       FakeClock &clock) {
    if (!endFirstSyncUpdateWait(coordinator, client, clock) && clock.sleepers() > 0) {
        clock.advance(CryptoIdentityCoordinator::leaseSettleTime);
    }
}

// Runs the account's automatic identity job, called `calls` times at once, to its end; its
// waits are played on the fake clock. False when it did not end in time.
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
            advanceCryptoIdentityWaits(coordinator, client, clock);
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
