#pragma once

#include <QObject>
#include <QSet>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

namespace zv {

class Clock;

// The composer's emoji button. In the narrow layout a press toggles the emoji panel. In the
// wide layout (hover mode) the mouse pointer resting on the button or the floating panel
// opens it after a short wait and leaving closes it after a longer one, unless a press has
// pinned it; a second press, a tap outside or Escape closes it. The panel's visibility stays
// the page's own flag, reached through `Panel`.
class EmojiButtonState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of the chat page controller")
    Q_PROPERTY(bool hoverMode READ hoverMode WRITE setHoverMode NOTIFY changed)
    Q_PROPERTY(bool pinned READ pinned NOTIFY changed)
    Q_PROPERTY(bool openPending READ openPending NOTIFY changed)
    Q_PROPERTY(bool closePending READ closePending NOTIFY changed)

public:
    // Where the mouse pointer rests: on the button or on the floating panel.
    enum class Area { button, panel };
    Q_ENUM(Area)

    struct Panel {
        std::function<bool()> shown;
        std::function<void(bool)> setShown;
    };

    static constexpr int openDelayMs = 150;
    static constexpr int closeDelayMs = 300;

    EmojiButtonState(std::shared_ptr<Clock> clock, Panel panel, QObject *parent = nullptr);
    ~EmojiButtonState() override;

    bool hoverMode() const { return hoverMode_; }
    void setHoverMode(bool hoverMode);
    bool pinned() const { return pinned_; }
    bool openPending() const { return openTimer_ != nullptr; }
    bool closePending() const { return closeTimer_ != nullptr; }

    // A mouse pointer entered or left the button or the floating panel.
    Q_INVOKABLE void pointerEntered(zv::EmojiButtonState::Area area);
    Q_INVOKABLE void pointerLeft(zv::EmojiButtonState::Area area);
    Q_INVOKABLE void pressed();
    // A tap outside the button and the panel, or Escape while it is open.
    Q_INVOKABLE void close();
    // The page's panel flag may have changed (from here or from anywhere else).
    void panelFlagChanged();
    // The page goes: both timers, then the page's panel flag; nothing acts after it.
    void dispose();
    bool disposed() const { return disposed_; }

signals:
    void changed();

private:
    bool shown() const { return panel_.shown && panel_.shown(); }
    void setShown(bool shown);
    void cancelTimers();
    void setPinned(bool pinned);
    // Emits `changed` on leaving a scope when a property differs from its start.
    class ChangeNotice;
    int observed() const;

    std::shared_ptr<Clock> clock_;
    Panel panel_;
    bool disposed_ = false;
    bool hoverMode_ = false;
    bool pinned_ = false;
    bool lastShown_ = false;
    QSet<Area> hovered_;
    std::shared_ptr<void> openTimer_;
    std::shared_ptr<void> closeTimer_;
    // The timer that last fired, kept until the next one has fired: a timer is not destroyed
    // while it is calling.
    std::shared_ptr<void> spentTimer_;
};

} // namespace zv
