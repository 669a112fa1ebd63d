#pragma once

#include "api/clock.h"
#include "app/startup_services.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <qcorotask.h>

#include <chrono>
#include <functional>
#include <optional>

namespace zv {

// The macOS runner's answer about the login item and the menu-bar icon.
struct MacAppState {
    bool openAtLogin = false;
    bool menuBarVisible = false;
    bool loginSupported = false;
    bool loginNeedsApproval = false;

    // Each field is true only when the answer holds exactly true under its name.
    static MacAppState fromReply(const QVariant &reply);
    bool operator==(const MacAppState &) const = default;
};

// The application's side of the channel to the desktop runner: the unread total and the
// labels of the runner's menu go out, hidden windows and opened links come in.
class AppPresence : public QObject {
    Q_OBJECT

public:
    static inline const QString channelName = QStringLiteral("com.zavivari/app_presence");
    static constexpr std::chrono::seconds prepareExitLimit{2};

    // Without a runner every call is a no-op that logs at debug level.
    explicit AppPresence(RunnerChannel *runner, QObject *parent = nullptr);

    // Remembers the total and sends it with the menu labels.
    void setUnreadCount(int total);
    int unreadCount() const { return unreadCount_; }
    // The app's strings are known from now on (again after a language switch): sends the
    // labels in the current language.
    void setMenuLabels();
    // "open", "quit" and "unread" in the current language; none until the strings are known.
    std::optional<QVariantMap> menuLabels() const;
    void showWindow();
    QCoro::Task<void> prepareExit();
    // The links the application was started with; empty when the runner cannot tell.
    QCoro::Task<QStringList> takeLaunchLinks();

    QCoro::Task<MacAppState> readMacAppState();
    QCoro::Task<MacAppState> setMacMenuBarVisible(bool visible);
    QCoro::Task<MacAppState> setMacOpenAtLogin(bool open);

    // A call of the runner: "windowHidden" and "openLink"; any other is answered with nothing.
    QVariant onRunnerCall(const QString &method, const QVariant &argument);

signals:
    void windowHidden(bool hidden);
    void linkOpened(const QString &link);

private:
    // Sends the call; the runner's refusal or its missing handler only logs.
    QCoro::Task<void> invokeAppPresence(QString method, QVariant argument = {});
    QCoro::Task<MacAppState> invokeMacPresence(QString method, QVariant argument = {});

    RunnerChannel *runner_;
    bool labelsKnown_ = false;
    int unreadCount_ = 0;
};

// How the application ends itself: the runner gets at most 2 s to take the app out of the
// notification area, then the process exits with code 0.
QCoro::Task<void> quitApp(AppPresence &presence, Clock &clock, std::function<void(int)> exit);

} // namespace zv
