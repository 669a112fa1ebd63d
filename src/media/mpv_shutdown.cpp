#include "media/mpv_shutdown.h"

#include "api/logger.h"

#include <condition_variable>
#include <mpv/client.h>
#include <mutex>
#include <system_error>
#include <thread>

namespace zv {

namespace {

struct Shutdowns {
    std::mutex mutex;
    std::condition_variable idle;
    int pending = 0;
    quint64 finished = 0;
    std::function<void()> beforeTerminate;
};

// Never destroyed: an end still running when the exit's wait gives up must find it.
Shutdowns &shutdowns() {
    static auto *state = new Shutdowns;
    return *state;
}

void terminate(mpv_handle *handle, const std::function<void()> &before) {
    if (before) {
        before();
    }
    mpv_terminate_destroy(handle);
    Shutdowns &state = shutdowns();
    {
        const std::lock_guard lock(state.mutex);
        --state.pending;
        ++state.finished;
    }
    state.idle.notify_all();
}

} // namespace

void MpvShutdown::terminateLater(mpv_handle *handle) {
    if (!handle) {
        return;
    }
    Shutdowns &state = shutdowns();
    std::function<void()> before;
    {
        const std::lock_guard lock(state.mutex);
        ++state.pending;
        before = state.beforeTerminate;
    }
    try {
        std::thread([handle, before] { terminate(handle, before); }).detach();
    } catch (const std::system_error &error) {
        // No thread to be had: the instance still has to end.
        Logger::instance().warning(QStringLiteral("No thread to end the player on"),
                                   QString::fromLocal8Bit(error.what()));
        terminate(handle, before);
    }
}

bool MpvShutdown::waitForPending(std::chrono::milliseconds limit) {
    Shutdowns &state = shutdowns();
    std::unique_lock lock(state.mutex);
    const bool done = state.idle.wait_for(lock, limit, [&state] { return state.pending == 0; });
    if (!done) {
        Logger::instance().warning(QStringLiteral("Players still ending at exit"),
                                   QString::number(state.pending));
    }
    return done;
}

int MpvShutdown::pendingCount() {
    Shutdowns &state = shutdowns();
    const std::lock_guard lock(state.mutex);
    return state.pending;
}

quint64 MpvShutdown::finishedCount() {
    Shutdowns &state = shutdowns();
    const std::lock_guard lock(state.mutex);
    return state.finished;
}

void MpvShutdown::setBeforeTerminate(std::function<void()> hook) {
    Shutdowns &state = shutdowns();
    const std::lock_guard lock(state.mutex);
    state.beforeTerminate = std::move(hook);
}

} // namespace zv
