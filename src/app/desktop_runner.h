#pragma once

#include "app/startup_services.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QWindow>

#include <functional>
#include <memory>

namespace zv {

class AppPresence;

// What closing the app's window does. While the tray shows the app, the window goes to the
// tray: the accounts keep syncing, notifications and the unread count go on, and the tray's
// "Open" brings the window back. Without a tray (none in the session, or the exit already
// under way) closing quits the app as the tray's "Quit" does.
enum class WindowCloseAction { hideToTray, quit };

// What the runner shows in the notification area: the labels of its menu and the unread
// total. Without a notification area nothing is shown.
class RunnerTray {
public:
    virtual ~RunnerTray() = default;
    // `unread` is the label of the unread line, empty before the app's strings are known.
    virtual void show(const QString &openLabel, const QString &quitLabel, const QString &unread,
                      int count) = 0;
    virtual void hide() = 0;
    virtual bool available() const = 0;
};

// The desktop runner inside the app's own process: it answers the runner channel, keeps the
// tray, holds the links the app was started with and hands on links a second start passes.
class DesktopRunner : public QObject, public RunnerChannel {
    Q_OBJECT

public:
    struct Actions {
        // Brings the app's window to the front.
        std::function<void()> showWindow;
    };

    DesktopRunner(QStringList launchLinks, std::unique_ptr<RunnerTray> tray, Actions actions,
                  QObject *parent = nullptr);
    ~DesktopRunner() override;

    // Where the runner's own calls go; links that arrive before are kept for "takeLinks".
    void setPresence(AppPresence *presence);

    QCoro::Task<QVariant> invokeMethod(QString method, QVariant arguments = {}) override;

    // Links of a later start: each goes to the app as "openLink", and the window comes up.
    void openLinks(const QStringList &links);
    // The window was hidden (minimised or to the tray) or shown again: "windowHidden".
    void onWindowHidden(bool hidden);

    int unreadCount() const { return count_; }
    // The menu's labels as the app last sent them; empty before.
    const QVariantMap &labels() const { return labels_; }
    // The unread line of the menu, empty before the app's strings are known.
    QString unreadLabel() const;
    bool exitPrepared() const { return exitPrepared_; }
    WindowCloseAction closeAction() const;

private:
    void showTray();

    QStringList launchLinks_;
    std::unique_ptr<RunnerTray> tray_;
    Actions actions_;
    QPointer<AppPresence> presence_;
    int count_ = 0;
    QVariantMap labels_;
    bool exitPrepared_ = false;
};

// Takes the close of the app's main window (the window manager's close button, Alt+F4) and
// does what the runner's closeAction says: hides the window, or quits once through `quit`.
// It is a child of the window and ends with it.
class MainWindowCloseGuard : public QObject {
    Q_OBJECT

public:
    MainWindowCloseGuard(QWindow &window, DesktopRunner &runner, std::function<void()> quit);

    // The guard of that window, installing one when it has none yet.
    static MainWindowCloseGuard *install(QWindow &window, DesktopRunner &runner,
                                         std::function<void()> quit);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWindow> window_;
    QPointer<DesktopRunner> runner_;
    std::function<void()> quit_;
    bool quitting_ = false;
};

// The links among the command line's arguments (the program name left out): every argument
// that is no option.
QStringList launchLinksOfArguments(const QStringList &arguments);

} // namespace zv
