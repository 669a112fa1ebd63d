#include "api/stream_delivery_queue.h"

#include <QMetaObject>

#include <memory>
#include <utility>

namespace zv {

StreamDeliveryQueue &StreamDeliveryQueue::current() {
    thread_local std::unique_ptr<StreamDeliveryQueue> queue(new StreamDeliveryQueue);
    return *queue;
}

void StreamDeliveryQueue::post(std::function<void()> delivery) {
    waiting_.push_back(std::move(delivery));
    if (scheduled_) {
        return;
    }
    scheduled_ = true;
    QMetaObject::invokeMethod(
        this, [this] { runWaiting(); }, Qt::QueuedConnection);
}

void StreamDeliveryQueue::runWaiting() {
    scheduled_ = false;
    // What is added meanwhile waits for the next queued call, behind whatever the thread
    // was given since; a listener that opens a nested event loop may run the rest from there,
    // still from the front.
    for (auto left = waiting_.size(); left > 0 && !waiting_.empty(); --left) {
        std::function<void()> delivery = std::move(waiting_.front());
        waiting_.pop_front();
        delivery();
    }
}

} // namespace zv
