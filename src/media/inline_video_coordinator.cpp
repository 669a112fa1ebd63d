#include "media/inline_video_coordinator.h"

#include <algorithm>
#include <utility>

namespace zv {

InlineVideoCoordinator::InlineVideoCoordinator() {
    shared_->owner = this;
}

InlineVideoCoordinator::~InlineVideoCoordinator() {
    shared_->owner = nullptr;
}

InlineVideoCoordinator &InlineVideoCoordinator::instance() {
    static InlineVideoCoordinator coordinator;
    return coordinator;
}

void InlineVideoCoordinator::registerTile(InlineVideoTile &tile) {
    if (std::find(tiles_.begin(), tiles_.end(), &tile) == tiles_.end()) {
        tiles_.push_back(&tile);
    }
}

void InlineVideoCoordinator::unregister(InlineVideoTile &tile) {
    tiles_.erase(std::remove(tiles_.begin(), tiles_.end(), &tile), tiles_.end());
    dequeue(tile);
}

bool InlineVideoCoordinator::isQueued(const InlineVideoTile &tile) const {
    return std::find(queue_.begin(), queue_.end(), &tile) != queue_.end();
}

void InlineVideoCoordinator::enqueue(InlineVideoTile &tile) {
    if (current_ == &tile || isQueued(tile)) {
        return;
    }
    registerTile(tile);
    queue_.push_back(&tile);
    pump();
}

void InlineVideoCoordinator::dequeue(InlineVideoTile &tile) {
    queue_.erase(std::remove(queue_.begin(), queue_.end(), &tile), queue_.end());
    if (current_ == &tile) {
        stopCurrent();
        pump();
    }
}

void InlineVideoCoordinator::markStopped(InlineVideoTile &tile, const QString &key) {
    stoppedKeys_.insert(key);
    dequeue(tile);
}

void InlineVideoCoordinator::pump() {
    // A tile that starts may stop again at once (its file fails): the loop, not recursion,
    // hands the turn on.
    if (pumping_) {
        pumpAgain_ = true;
        return;
    }
    pumping_ = true;
    do {
        pumpAgain_ = false;
        if (!current_ && !paused() && !queue_.empty()) {
            current_ = queue_.front();
            queue_.erase(queue_.begin());
            current_->startPlayback();
        }
    } while (pumpAgain_);
    pumping_ = false;
}

bool InlineVideoCoordinator::requestPlayback(InlineVideoTile &tile) {
    if (paused()) {
        return false;
    }
    registerTile(tile);
    if (current_ != &tile) {
        stopCurrent();
        current_ = &tile;
    }
    return true;
}

void InlineVideoCoordinator::playbackEnded(InlineVideoTile &tile) {
    if (current_ == &tile) {
        current_ = nullptr;
        pump();
    }
}

InlineVideoCoordinator::Release InlineVideoCoordinator::pauseInline() {
    ++shared_->pauseCount;
    stopCurrent();
    auto released = std::make_shared<bool>(false);
    std::weak_ptr<Shared> weak = shared_;
    return [released, weak] {
        if (*released) {
            return;
        }
        *released = true;
        if (const std::shared_ptr<Shared> held = weak.lock(); held && held->pauseCount > 0) {
            --held->pauseCount;
            if (held->owner) {
                held->owner->pump();
            }
        }
    };
}

std::shared_ptr<void> InlineVideoCoordinator::holdPlayer() {
    if (shared_->openPlayers++ == 0) {
        shared_->closed = std::make_shared<detail::CompletionSignal>();
    }
    std::weak_ptr<Shared> weak = shared_;
    return std::shared_ptr<void>(nullptr, [weak](void *) {
        const std::shared_ptr<Shared> held = weak.lock();
        if (!held || held->openPlayers <= 0 || --held->openPlayers > 0) {
            return;
        }
        if (const std::shared_ptr<detail::CompletionSignal> closed =
                std::exchange(held->closed, nullptr)) {
            emit closed->completed();
        }
    });
}

QCoro::Task<void> InlineVideoCoordinator::waitUntilIdle() {
    // Held while suspended: a test's coordinator may go before its waiters.
    const std::shared_ptr<Shared> shared = shared_;
    while (shared->openPlayers > 0) {
        const std::shared_ptr<detail::CompletionSignal> closed = shared->closed;
        co_await qCoro(closed.get(), &detail::CompletionSignal::completed);
    }
}

void InlineVideoCoordinator::stopCurrent() {
    if (InlineVideoTile *playing = std::exchange(current_, nullptr)) {
        playing->stopPlayback();
    }
}

} // namespace zv
