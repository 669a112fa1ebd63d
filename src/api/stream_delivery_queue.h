#pragma once

#include <QObject>

#include <deque>
#include <functional>

namespace zv {

// The deliveries of every stream to the listeners on one thread, in the order the values
// were added. A large sync answer adds tens of thousands of values to streams with several
// listeners each: rather than one queued call per value and listener, the waiting deliveries
// run from one queued call, in order, and each value is handed to its listeners there.
class StreamDeliveryQueue : public QObject {
public:
    // The queue of the calling thread, made on first use.
    static StreamDeliveryQueue &current();

    // Runs delivery later on this thread, after every delivery posted before it and never
    // inside this call.
    void post(std::function<void()> delivery);

private:
    StreamDeliveryQueue() = default;
    void runWaiting();

    std::deque<std::function<void()>> waiting_;
    bool scheduled_ = false;
};

} // namespace zv
