/*
 * Carries calls between the application and the desktop runner. Outgoing calls take two paths:
 * invokeAppPresence logs a refusal or a missing handler and swallows it, so the setters can start
 * it detached, while invokeMacPresence lets both reach the caller, who needs the returned state.
 * Calls coming in from the runner turn into signals. quitApp puts a time limit on the last
 * outgoing call before it ends the process.
 */
#include "app/app_presence.h"

#include "api/async.h"
#include "api/logger.h"

namespace zv {

namespace {

// The type check comes first because toBool alone would also accept a number such as 1 or a text
// such as "yes". A missing key gives an invalid QVariant and reads as false.
bool isExactlyTrue(const QVariant &value) {
    return value.typeId() == QMetaType::Bool && value.toBool();
}

} // namespace

MacAppState MacAppState::fromReply(const QVariant &reply) {
    const QVariantMap map = reply.toMap();
    MacAppState state;
    state.openAtLogin = isExactlyTrue(map.value(QStringLiteral("openAtLogin")));
    state.menuBarVisible = isExactlyTrue(map.value(QStringLiteral("menuBarVisible")));
    state.loginSupported = isExactlyTrue(map.value(QStringLiteral("loginSupported")));
    state.loginNeedsApproval = isExactlyTrue(map.value(QStringLiteral("loginNeedsApproval")));
    return state;
}

AppPresence::AppPresence(RunnerChannel *runner, QObject *parent)
    : QObject(parent)
    , runner_(runner) {}

std::optional<QVariantMap> AppPresence::menuLabels() const {
    if (!labelsKnown_) {
        return std::nullopt;
    }
    // The total is written into the unread text, so a map built at 3 unread is out of date at 4.
    // That is why setUnreadCount sends the labels along with the number.
    return QVariantMap{
        {QStringLiteral("open"), qtTrId("runnerMenuOpen")},
        {QStringLiteral("quit"), qtTrId("runnerMenuQuit")},
        {QStringLiteral("unread"), qtTrId("runnerMenuUnread").arg(unreadCount_)},
    };
}

void AppPresence::setUnreadCount(int total) {
    unreadCount_ = total;
    // menuLabels reads unreadCount_, so the member has to be set before this call. While the
    // strings are unknown, the "labels" key is still sent, with an invalid QVariant as its value.
    const std::optional<QVariantMap> labels = menuLabels();
    const QVariantMap argument{{QStringLiteral("count"), total},
                               {QStringLiteral("labels"), labels ? QVariant(*labels) : QVariant()}};
    runDetached(invokeAppPresence(QStringLiteral("setUnreadCount"), argument));
}

void AppPresence::setMenuLabels() {
    // Must be set before menuLabels is dereferenced below, which returns nothing while the flag is
    // false.
    labelsKnown_ = true;
    runDetached(invokeAppPresence(QStringLiteral("setMenuLabels"), *menuLabels()));
}

void AppPresence::showWindow() {
    runDetached(invokeAppPresence(QStringLiteral("showWindow")));
}

QCoro::Task<void> AppPresence::prepareExit() {
    co_await invokeAppPresence(QStringLiteral("prepareExit"));
}

// Method and argument are taken by value because the coroutine may still be suspended when a
// detached caller's locals are gone.
QCoro::Task<void> AppPresence::invokeAppPresence(QString method, QVariant argument) {
    try {
        // Thrown inside the try, so having no runner ends in the same debug entry as a runner
        // without a handler.
        if (!runner_) {
            throw MissingRunnerHandlerException(QStringLiteral("No runner channel ") + channelName);
        }
        co_await runner_->invokeMethod(method, argument);
    } catch (const RunnerChannelException &e) {
        Logger::instance().warning(QStringLiteral("Unable to update Mac app presence"), e);
    } catch (const MissingRunnerHandlerException &e) {
        Logger::instance().debug(QStringLiteral("Mac app presence unavailable"), e);
    }
}

QCoro::Task<QStringList> AppPresence::takeLaunchLinks() {
    QVariant reply;
    try {
        if (!runner_) {
            throw MissingRunnerHandlerException(QStringLiteral("No runner channel ") + channelName);
        }
        reply = co_await runner_->invokeMethod(QStringLiteral("takeLinks"));
    } catch (const RunnerChannelException &e) {
        Logger::instance().warning(
            QStringLiteral("Unable to read the links the app was opened with"), e);
        co_return QStringList();
    } catch (const MissingRunnerHandlerException &e) {
        Logger::instance().debug(QStringLiteral("Mac app presence unavailable"), e);
        co_return QStringList();
    }
    // An answer that is not a list leaves this empty. Entries of another type are dropped, not
    // converted: a text followed by the number 5 gives one link.
    QStringList links;
    const QVariantList items = reply.toList();
    for (const QVariant &item : items) {
        if (item.typeId() == QMetaType::QString) {
            links.append(item.toString());
        }
    }
    co_return links;
}

QCoro::Task<MacAppState> AppPresence::invokeMacPresence(QString method, QVariant argument) {
    if (!runner_) {
        throw MissingRunnerHandlerException(QStringLiteral("No runner channel ") + channelName);
    }
    const QVariant reply = co_await runner_->invokeMethod(method, argument);
    // Without this check an empty answer would become a state with all fields false, which a
    // caller could not tell from a real one.
    if (!reply.isValid() || reply.isNull()) {
        throw RunnerChannelException(QStringLiteral("NO_STATE"),
                                     QStringLiteral("The runner answered ") + method +
                                         QStringLiteral(" without a state"));
    }
    co_return MacAppState::fromReply(reply);
}

QCoro::Task<MacAppState> AppPresence::readMacAppState() {
    co_return co_await invokeMacPresence(QStringLiteral("getState"));
}

QCoro::Task<MacAppState> AppPresence::setMacMenuBarVisible(bool visible) {
    co_return co_await invokeMacPresence(QStringLiteral("setMenuBarVisible"), visible);
}

QCoro::Task<MacAppState> AppPresence::setMacOpenAtLogin(bool open) {
    co_return co_await invokeMacPresence(QStringLiteral("setOpenAtLogin"), open);
}

QVariant AppPresence::onRunnerCall(const QString &method, const QVariant &argument) {
    // Name and argument type must both fit: "windowHidden" with a text instead of a boolean emits
    // nothing.
    if (method == QLatin1String("windowHidden") && argument.typeId() == QMetaType::Bool) {
        emit windowHidden(argument.toBool());
    } else if (method == QLatin1String("openLink") && argument.typeId() == QMetaType::QString) {
        emit linkOpened(argument.toString());
    }
    return {};
}

QCoro::Task<void> quitApp(AppPresence &presence, Clock &clock, std::function<void(int)> exit) {
    try {
        QCoro::Task<void> prepared = presence.prepareExit();
        const QString message = QStringLiteral("The runner did not prepare the exit in time");
        co_await withTimeout(std::move(prepared), clock,
                             std::chrono::milliseconds(AppPresence::prepareExitLimit), message);
    } catch (...) {
        Logger::instance().warning(
            QStringLiteral("Unable to take the app out of the notification area"),
            std::current_exception());
    }
    // Placed after the catch-all, so the process also ends when the runner was too slow or the
    // call failed.
    exit(0);
}

} // namespace zv
