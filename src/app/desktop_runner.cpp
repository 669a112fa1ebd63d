#include "app/desktop_runner.h"

#include "app/app_presence.h"

#include <QCloseEvent>
#include <QUrl>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace zv {

namespace {

bool runsAsAdministrator() {
#ifdef Q_OS_UNIX
    return geteuid() == 0;
#else
    return false;
#endif
}

} // namespace

DesktopRunner::DesktopRunner(QStringList launchLinks, std::unique_ptr<RunnerTray> tray,
                             Actions actions, QObject *parent)
    : QObject(parent)
    , launchLinks_(std::move(launchLinks))
    , tray_(std::move(tray))
    , actions_(std::move(actions)) {
    showTray();
}

DesktopRunner::~DesktopRunner() = default;

void DesktopRunner::setPresence(AppPresence *presence) {
    presence_ = presence;
}

QString DesktopRunner::unreadLabel() const {
    return labels_.value(QStringLiteral("unread")).toString();
}

void DesktopRunner::showTray() {
    if (!tray_ || exitPrepared_) {
        return;
    }
    // Until the app sends its labels, the runner's own in the platform's language.
    const QString open = labels_.value(QStringLiteral("open"), qtTrId("runnerMenuOpen")).toString();
    const QString quit = labels_.value(QStringLiteral("quit"), qtTrId("runnerMenuQuit")).toString();
    tray_->show(open, quit, unreadLabel(), count_);
}

QCoro::Task<QVariant> DesktopRunner::invokeMethod(QString method, QVariant arguments) {
    if (method == QLatin1String("setUnreadCount")) {
        const QVariantMap map = arguments.toMap();
        count_ = map.value(QStringLiteral("count")).toInt();
        const QVariant labels = map.value(QStringLiteral("labels"));
        if (labels.typeId() == QMetaType::QVariantMap) {
            labels_ = labels.toMap();
        }
        showTray();
        co_return QVariant();
    }
    if (method == QLatin1String("setMenuLabels")) {
        labels_ = arguments.toMap();
        showTray();
        co_return QVariant();
    }
    if (method == QLatin1String("getState")) {
        co_return QVariantMap{
            {QStringLiteral("elevated"), runsAsAdministrator()},
            // Qt's window takes dropped files: the chat page's drop area.
            {QStringLiteral("dropTarget"), true},
            {QStringLiteral("menuBarVisible"), tray_ && tray_->available()},
        };
    }
    if (method == QLatin1String("showWindow")) {
        if (actions_.showWindow) {
            actions_.showWindow();
        }
        co_return QVariant();
    }
    if (method == QLatin1String("takeLinks")) {
        QVariantList links;
        for (const QString &link : std::as_const(launchLinks_)) {
            links.append(link);
        }
        launchLinks_.clear();
        co_return links;
    }
    if (method == QLatin1String("prepareExit")) {
        exitPrepared_ = true;
        if (tray_) {
            tray_->hide();
        }
        co_return QVariant();
    }
    throw MissingRunnerHandlerException(QStringLiteral("The runner has no method ") + method);
}

WindowCloseAction DesktopRunner::closeAction() const {
    return tray_ && tray_->available() && !exitPrepared_ ? WindowCloseAction::hideToTray
                                                         : WindowCloseAction::quit;
}

void DesktopRunner::openLinks(const QStringList &links) {
    if (!presence_) {
        launchLinks_.append(links);
        return;
    }
    for (const QString &link : links) {
        presence_->onRunnerCall(QStringLiteral("openLink"), link);
    }
    if (actions_.showWindow) {
        actions_.showWindow();
    }
}

void DesktopRunner::onWindowHidden(bool hidden) {
    if (presence_) {
        presence_->onRunnerCall(QStringLiteral("windowHidden"), hidden);
    }
}

MainWindowCloseGuard::MainWindowCloseGuard(QWindow &window, DesktopRunner &runner,
                                           std::function<void()> quit)
    : QObject(&window)
    , window_(&window)
    , runner_(&runner)
    , quit_(std::move(quit)) {
    window.installEventFilter(this);
}

MainWindowCloseGuard *MainWindowCloseGuard::install(QWindow &window, DesktopRunner &runner,
                                                    std::function<void()> quit) {
    if (auto *guard =
            window.findChild<MainWindowCloseGuard *>(QString(), Qt::FindDirectChildrenOnly)) {
        return guard;
    }
    return new MainWindowCloseGuard(window, runner, std::move(quit));
}

bool MainWindowCloseGuard::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() != QEvent::Close || watched != window_) {
        return QObject::eventFilter(watched, event);
    }
    // The window is never destroyed by its close: it is hidden, or the app ends.
    event->ignore();
    if (runner_ && runner_->closeAction() == WindowCloseAction::hideToTray) {
        window_->hide();
        return true;
    }
    if (!quitting_) {
        quitting_ = true;
        if (quit_) {
            quit_();
        }
    }
    return true;
}

QStringList launchLinksOfArguments(const QStringList &arguments) {
    QStringList links;
    for (const QString &argument : arguments) {
        if (!argument.isEmpty() && !argument.startsWith(QLatin1Char('-'))) {
            links.append(argument);
        }
    }
    return links;
}

} // namespace zv
