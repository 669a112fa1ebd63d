#include "media/inline_video_coordinator.h"

#include <algorithm>
#include <utility>

namespace zv {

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
    if (current_ == &tile) {
        stopCurrent();
    }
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
    }
}

InlineVideoCoordinator::Release InlineVideoCoordinator::pauseInline() {
    ++*pauseCount_;
    stopCurrent();
    auto released = std::make_shared<bool>(false);
    std::weak_ptr<int> count = pauseCount_;
    return [released, count] {
        if (*released) {
            return;
        }
        *released = true;
        if (auto held = count.lock(); held && *held > 0) {
            --*held;
        }
    };
}

void InlineVideoCoordinator::stopCurrent() {
    if (InlineVideoTile *playing = std::exchange(current_, nullptr)) {
        playing->stopPlayback();
    }
}

} // namespace zv
