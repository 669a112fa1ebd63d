#pragma once

#include "client/cached_stream_controller.h"

#include <QObject>

#include <functional>

namespace zv {

// Where the company key service stands in restoring an account's old message keys.
enum class KeyEscrowRestoreState { idle, waiting, restoring, restored, declined, failed };

// What the loading-old-messages banner reads of an account's key-escrow service.
class KeyEscrowProgress {
public:
    virtual ~KeyEscrowProgress() = default;
    virtual bool needsUnlock() const = 0;
    virtual KeyEscrowRestoreState restoreState() const = 0;
    // Calls back whenever the service's state changes, until the subscription goes.
    virtual Subscription listen(std::function<void()> onChange) = 0;
};

// Whether old messages are still being unlocked or restored.
bool isKeyRestoreInProgress(bool needsUnlock, KeyEscrowRestoreState state);

// The loading-old-messages banner: visible while the service restores keys.
class KeyRestoreBannerState : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool visible READ visible NOTIFY visibleChanged)

public:
    // Not owning; without a service the banner shows nothing.
    explicit KeyRestoreBannerState(KeyEscrowProgress *service, QObject *parent = nullptr);

    bool visible() const { return visible_; }

signals:
    void visibleChanged();

private:
    void update();

    KeyEscrowProgress *service_;
    Subscription subscription_;
    bool visible_ = false;
};

} // namespace zv
