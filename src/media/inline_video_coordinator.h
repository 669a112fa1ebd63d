#pragma once

#include "api/async.h"

#include <QSet>
#include <QString>
#include <qcorotask.h>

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
    // The tile's turn has come (after enqueue): it opens its player.
    virtual void startPlayback() {}
};

// The application's one keeper of inline video playback: at most one tile plays, and
// while a full-screen media view is open none does. Tiles that may play wait in a queue in
// the order they asked; the first one starts when no tile plays.
class InlineVideoCoordinator {
public:
    // Undoes one pause; only its first call counts.
    using Release = std::function<void()>;

    InlineVideoCoordinator();
    ~InlineVideoCoordinator();
    InlineVideoCoordinator(const InlineVideoCoordinator &) = delete;
    InlineVideoCoordinator &operator=(const InlineVideoCoordinator &) = delete;

    static InlineVideoCoordinator &instance();

    // The tile may play: it joins the queue unless it is playing or queued already.
    void enqueue(InlineVideoTile &tile);
    // The tile may no longer play: it leaves the queue, and stops when it is playing.
    void dequeue(InlineVideoTile &tile);
    // The tile's video failed: its key never plays inline again while the app runs.
    void markStopped(InlineVideoTile &tile, const QString &key);
    bool isStopped(const QString &key) const { return stoppedKeys_.contains(key); }
    bool isQueued(const InlineVideoTile &tile) const;

    void registerTile(InlineVideoTile &tile);
    // The tile is no longer shown; a playing tile is stopped.
    void unregister(InlineVideoTile &tile);
    // The tile asks to play: false while paused. The tile playing before is stopped.
    bool requestPlayback(InlineVideoTile &tile);
    // The tile stopped playing by itself.
    void playbackEnded(InlineVideoTile &tile);

    // A full-screen view opens: the playing tile stops and no tile plays until every
    // pause is released; then the first queued tile starts.
    [[nodiscard]] Release pauseInline();

    // A tile's player exists until the returned hold is dropped, which the tile does once the
    // player object is gone, not when it is merely told to stop.
    [[nodiscard]] std::shared_ptr<void> holdPlayer();
    // No tile's player exists.
    bool idle() const { return shared_->openPlayers == 0; }
    // Completes at once when idle, else when the last tile's player is gone: a full-window
    // player opens only after the chat's has closed.
    QCoro::Task<void> waitUntilIdle();

    bool paused() const { return shared_->pauseCount > 0; }
    int pauseCount() const { return shared_->pauseCount; }
    InlineVideoTile *currentTile() const { return current_; }
    int registeredCount() const { return int(tiles_.size()); }

private:
    struct Shared {
        int pauseCount = 0;
        InlineVideoCoordinator *owner = nullptr;
        int openPlayers = 0;
        // Emits once, when the players open since the last idle moment are all gone; each
        // busy spell has its own, so no waiter sees two emissions.
        std::shared_ptr<detail::CompletionSignal> closed;
    };

    void stopCurrent();
    void pump();

    std::vector<InlineVideoTile *> tiles_;
    std::vector<InlineVideoTile *> queue_;
    QSet<QString> stoppedKeys_;
    InlineVideoTile *current_ = nullptr;
    bool pumping_ = false;
    bool pumpAgain_ = false;
    // Shared with the release functions, which may outlive a coordinator of a test.
    std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
};

} // namespace zv
