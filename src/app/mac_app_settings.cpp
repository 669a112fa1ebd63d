/*
 * Keeps the login-item and menu-bar switches in step with what AppPresence reports. Reads and
 * changes run as detached coroutines that store the returned MacAppState whole and emit changed(),
 * on which QML reads the properties again. While a change runs, busy_ disables both switches. A
 * failure lands in error_, which note() looks at before the state.
 */
#include "app/mac_app_settings.h"

#include "api/async.h"
#include "api/logger.h"

namespace zv {

MacAppSettings::MacAppSettings(AppPresence *presence, bool macOS, QObject *parent)
    : QObject(parent)
    , presence_(presence)
    , macOS_(macOS) {
    load();
}

bool MacAppSettings::platformIsMacOS() {
#ifdef Q_OS_MACOS
    return true;
#else
    return false;
#endif
}

// Gives one text at a time: a failure hides the hints drawn from state_, and a pending approval
// comes before missing support. Empty when there is nothing to tell.
QString MacAppSettings::note() const {
    if (error_ == Error::login) {
        return qtTrId("macLoginChangeFailed");
    }
    if (error_ == Error::menu) {
        return qtTrId("macMenuBarChangeFailed");
    }
    if (error_ == Error::read) {
        return qtTrId("macStateReadFailed");
    }
    if (state_ && state_->loginNeedsApproval) {
        return qtTrId("macLoginNeedsApproval");
    }
    if (state_ && !state_->loginSupported) {
        return qtTrId("macLoginUnsupported");
    }
    return {};
}

void MacAppSettings::load() {
    if (macOS_ && presence_) {
        runDetached(loadState());
    }
}

// A running change stores fresh state itself, so a read beside it is not needed.
void MacAppSettings::onResumed() {
    if (!busy_) {
        load();
    }
}

QCoro::Task<void> MacAppSettings::loadState() {
    // The object can be destroyed during the co_await, so members are touched afterwards only
    // while this pointer still holds.
    QPointer<MacAppSettings> self(this);
    QPointer<AppPresence> presence = presence_;
    try {
        const MacAppState state = co_await presence->readMacAppState();
        if (self) {
            state_ = state;
            error_.reset();
            emit changed();
        }
    } catch (...) {
        Logger::instance().warning(QStringLiteral("Unable to read the Mac app state"),
                                   std::current_exception());
        if (self) {
            // state_ keeps its last good value, so after a failed re-read the switches still work;
            // if nothing was ever loaded they stay disabled.
            error_ = Error::read;
            emit changed();
        }
    }
}

void MacAppSettings::setOpenAtLogin(bool open) {
    if (loginSwitchEnabled()) {
        runDetached(change(open, Error::login));
    }
}

void MacAppSettings::setMenuBarVisible(bool visible) {
    if (menuBarSwitchEnabled()) {
        runDetached(change(visible, Error::menu));
    }
}

QCoro::Task<void> MacAppSettings::change(bool value, Error kind) {
    QPointer<MacAppSettings> self(this);
    QPointer<AppPresence> presence = presence_;
    // Set before the first co_await, so a second toggle is already refused by the enabled checks.
    busy_ = true;
    error_.reset();
    emit changed();
    bool failed = false;
    try {
        MacAppState state;
        if (kind == Error::login) {
            state = co_await presence->setMacOpenAtLogin(value);
        } else {
            state = co_await presence->setMacMenuBarVisible(value);
        }
        if (self) {
            state_ = state;
        }
    } catch (...) {
        Logger::instance().warning(QStringLiteral("Unable to change the Mac app state"),
                                   std::current_exception());
        // C++ allows no co_await inside a handler, so the re-read below hangs on this flag.
        failed = true;
    }
    if (failed && self && presence) {
        // The switch shows what the runner holds now.
        try {
            const MacAppState state = co_await presence->readMacAppState();
            if (self) {
                state_ = state;
            }
        } catch (...) {
            Logger::instance().warning(QStringLiteral("Unable to read the Mac app state"),
                                       std::current_exception());
        }
    }
    if (self) {
        // The failed change is what the note reports, whether or not the re-read worked.
        if (failed) {
            error_ = kind;
        }
        busy_ = false;
        emit changed();
    }
}

} // namespace zv
