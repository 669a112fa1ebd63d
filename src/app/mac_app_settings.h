#pragma once

#include "app/app_presence.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace zv {

// The state of the settings' "App on Mac" section: the login item and the menu-bar icon as
// the macOS runner tells them, and the note under the switches. Elsewhere it is not shown.
class MacAppSettings : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The section's state is made by the app")
    Q_PROPERTY(bool shown READ shown CONSTANT)
    Q_PROPERTY(bool openAtLogin READ openAtLogin NOTIFY changed)
    Q_PROPERTY(bool menuBarVisible READ menuBarVisible NOTIFY changed)
    Q_PROPERTY(bool loginSwitchEnabled READ loginSwitchEnabled NOTIFY changed)
    Q_PROPERTY(bool menuBarSwitchEnabled READ menuBarSwitchEnabled NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString note READ note NOTIFY changed)

public:
    enum class Error { read, login, menu };

    // `macOS` says whether the theme's platform is macOS; only then does it talk to the runner.
    MacAppSettings(AppPresence *presence, bool macOS, QObject *parent = nullptr);

    static bool platformIsMacOS();

    bool shown() const { return macOS_; }
    const std::optional<MacAppState> &state() const { return state_; }
    std::optional<Error> error() const { return error_; }
    bool busy() const { return busy_; }
    // False while not loaded.
    bool openAtLogin() const { return state_ && state_->openAtLogin; }
    // True while not loaded.
    bool menuBarVisible() const { return !state_ || state_->menuBarVisible; }
    bool loginSwitchEnabled() const { return state_ && !busy_ && state_->loginSupported; }
    bool menuBarSwitchEnabled() const { return state_ && !busy_; }
    QString note() const;

    // Reads the state again; also when the app comes back to the foreground, unless busy.
    Q_INVOKABLE void load();
    Q_INVOKABLE void onResumed();
    Q_INVOKABLE void setOpenAtLogin(bool open);
    Q_INVOKABLE void setMenuBarVisible(bool visible);

signals:
    void changed();

private:
    QCoro::Task<void> loadState();
    QCoro::Task<void> change(bool value, Error kind);

    QPointer<AppPresence> presence_;
    bool macOS_;
    std::optional<MacAppState> state_;
    std::optional<Error> error_;
    bool busy_ = false;
};

} // namespace zv
