#pragma once

#include <QtGlobal>

#include <chrono>
#include <functional>

struct mpv_handle;

namespace zv {

// The end of a libmpv instance. mpv_terminate_destroy joins the instance's threads, which can
// take long (a decoder or a read still finishing), so it never runs on the UI thread: every
// instance the app is done with ends on a thread of its own, and the app's exit waits for
// those still under way, for a bounded time.
class MpvShutdown {
public:
    // Ends the instance on another thread. Its wakeup callback must be taken away and its
    // render context freed before: nothing of the caller's may be reached afterwards.
    static void terminateLater(mpv_handle *handle);

    // Waits at most `limit` for the instances still ending; true when none is left.
    static bool waitForPending(std::chrono::milliseconds limit);

    // Instances handed over and not yet ended, and those ended so far.
    static int pendingCount();
    static quint64 finishedCount();

    // Runs on the ending thread before each end; tests hold an end with it. Empty for none.
    static void setBeforeTerminate(std::function<void()> hook);
};

} // namespace zv
