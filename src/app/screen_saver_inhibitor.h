#pragma once

#include <QDBusConnection>
#include <QString>

#include <functional>
#include <memory>

namespace zv {

// Keeps the desktop's screen awake through org.freedesktop.ScreenSaver: Inhibit, and
// UnInhibit with its cookie once the hold is let go (also when the cookie comes after).
// Without a screen saver on the bus, holding does nothing.
class ScreenSaverInhibitor {
public:
    explicit ScreenSaverInhibitor(QDBusConnection bus);

    // The returned action ends the hold; only its first call counts.
    std::function<void()> inhibit(const QString &reason) const;
    // Inhibit calls still waiting for their answer.
    int pendingCalls() const { return *pending_; }

private:
    QDBusConnection bus_;
    std::shared_ptr<int> pending_ = std::make_shared<int>(0);
};

} // namespace zv
