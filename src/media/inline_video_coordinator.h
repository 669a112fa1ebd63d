#pragma once

#include <functional>
#include <memory>
#include <vector>

namespace zv {

// An inline video of a message as the coordinator sees it.
class InlineVideoTile {
public:
    virtual ~InlineVideoTile() = default;
    // Stops the tile's player; the tile guards against a second stop itself.
    virtual void stopPlayback() = 0;
};

// The application's one keeper of inline video playback: at most one tile plays, and
// while a full-screen media view is open none does.
class InlineVideoCoordinator {
public:
    // Undoes one pause; only its first call counts.
    using Release = std::function<void()>;

    static InlineVideoCoordinator &instance();

    void registerTile(InlineVideoTile &tile);
    // The tile is no longer shown; a playing tile is stopped.
    void unregister(InlineVideoTile &tile);
    // The tile asks to play: false while paused. The tile playing before is stopped.
    bool requestPlayback(InlineVideoTile &tile);
    // The tile stopped playing by itself.
    void playbackEnded(InlineVideoTile &tile);

    // A full-screen view opens: the playing tile stops and no tile plays until every
    // pause is released.
    [[nodiscard]] Release pauseInline();

    bool paused() const { return *pauseCount_ > 0; }
    int pauseCount() const { return *pauseCount_; }
    InlineVideoTile *currentTile() const { return current_; }
    int registeredCount() const { return int(tiles_.size()); }

private:
    void stopCurrent();

    std::vector<InlineVideoTile *> tiles_;
    InlineVideoTile *current_ = nullptr;
    // Shared with the release functions, which may outlive a coordinator of a test.
    std::shared_ptr<int> pauseCount_ = std::make_shared<int>(0);
};

} // namespace zv
