#include "pages/chat/emoji_button_state.h"

#include "api/clock.h"

#include <chrono>

namespace zv {

class EmojiButtonState::ChangeNotice {
public:
    explicit ChangeNotice(EmojiButtonState &state)
        : state_(state)
        , before_(state.observed()) {}
    ~ChangeNotice() {
        if (state_.observed() != before_) {
            emit state_.changed();
        }
    }
    ChangeNotice(const ChangeNotice &) = delete;
    ChangeNotice &operator=(const ChangeNotice &) = delete;

private:
    EmojiButtonState &state_;
    int before_;
};

EmojiButtonState::EmojiButtonState(std::shared_ptr<Clock> clock, Panel panel, QObject *parent)
    : QObject(parent)
    , clock_(clock ? std::move(clock) : Clock::system())
    , panel_(std::move(panel))
    , lastShown_(shown()) {}

EmojiButtonState::~EmojiButtonState() = default;

void EmojiButtonState::setHoverMode(bool hoverMode) {
    if (hoverMode == hoverMode_) {
        return;
    }
    const ChangeNotice notice(*this);
    hoverMode_ = hoverMode;
    hovered_.clear();
    cancelTimers();
}

void EmojiButtonState::pointerEntered(Area area) {
    if (disposed_) {
        return;
    }
    const ChangeNotice notice(*this);
    if (!hoverMode_) {
        return;
    }
    hovered_.insert(area);
    closeTimer_.reset();
    if (shown() || openTimer_) {
        return;
    }
    openTimer_ = clock_->callAfter(std::chrono::milliseconds(openDelayMs), [this] {
        const ChangeNotice notice(*this);
        // The spent timer is dropped with the next start or cancel, not inside its own call.
        auto spent = std::move(openTimer_);
        if (hoverMode_ && !shown()) {
            setShown(true);
        }
        spentTimer_ = std::move(spent);
    });
}

void EmojiButtonState::pointerLeft(Area area) {
    if (disposed_) {
        return;
    }
    const ChangeNotice notice(*this);
    if (!hoverMode_) {
        return;
    }
    hovered_.remove(area);
    // Moving from the button onto the panel (or back) is no leaving.
    if (!hovered_.isEmpty()) {
        return;
    }
    openTimer_.reset();
    if (pinned_ || !shown() || closeTimer_) {
        return;
    }
    closeTimer_ = clock_->callAfter(std::chrono::milliseconds(closeDelayMs), [this] {
        const ChangeNotice notice(*this);
        auto spent = std::move(closeTimer_);
        close();
        spentTimer_ = std::move(spent);
    });
}

void EmojiButtonState::pressed() {
    if (disposed_) {
        return;
    }
    const ChangeNotice notice(*this);
    if (!hoverMode_) {
        setShown(!shown());
        return;
    }
    cancelTimers();
    if (pinned_) {
        close();
        return;
    }
    setPinned(true);
    setShown(true);
}

void EmojiButtonState::close() {
    const ChangeNotice notice(*this);
    cancelTimers();
    setPinned(false);
    setShown(false);
}

void EmojiButtonState::panelFlagChanged() {
    const ChangeNotice notice(*this);
    const bool now = shown();
    if (now == lastShown_) {
        return;
    }
    lastShown_ = now;
    if (!now) {
        // A closed panel is under no pointer; the button may still be.
        hovered_.remove(Area::panel);
        cancelTimers();
        setPinned(false);
    }
}

void EmojiButtonState::setShown(bool shown) {
    if (panel_.setShown && shown != this->shown()) {
        panel_.setShown(shown);
    }
    panelFlagChanged();
}

void EmojiButtonState::dispose() {
    if (disposed_) {
        return;
    }
    disposed_ = true;
    cancelTimers();
    panel_ = {};
    hovered_.clear();
}

void EmojiButtonState::cancelTimers() {
    openTimer_.reset();
    closeTimer_.reset();
}

void EmojiButtonState::setPinned(bool pinned) {
    pinned_ = pinned;
}

int EmojiButtonState::observed() const {
    return (hoverMode_ ? 1 : 0) | (pinned_ ? 2 : 0) | (openTimer_ ? 4 : 0) | (closeTimer_ ? 8 : 0);
}

} // namespace zv
