/*
 * Backs the screen shown in place of an app that could not start: its texts, a retry and an error
 * report for the clipboard. retry() and copyErrorDetails() start the coroutines runRetry() and
 * copyReport() through runGuarded(). retrying_ is true while the retry action runs, and a further
 * request in that time does nothing. After a database key failure, the app's return to the front
 * starts a retry as well.
 */
#include "app/startup_error_app.h"

#include "app/guarded_zone.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>

namespace zv {

QString buildStartupErrorReport(const QString &error, const QString &stackTrace,
                                const QList<LogEvent> &logEntries, const QString &platformName,
                                const QString &appVersion) {
    QStringList lines{
        QStringLiteral("ZaviVari: ") + appVersion,
        QStringLiteral("Platform: ") + platformName,
        QStringLiteral("The app could not start: ") + error,
        stackTrace,
        QStringLiteral("Recent logs:"),
    };
    // Keeps the newest entries. With a limit of 50, for example, 120 entries start at index 70,
    // while 30 entries give -20, which is raised to 0 so that all are listed.
    const qsizetype first =
        std::max<qsizetype>(0, logEntries.size() - StartupErrorApp::recentLogLines);
    for (qsizetype i = first; i < logEntries.size(); ++i) {
        const LogEvent &entry = logEntries.at(i);
        lines.append(QLatin1Char('[') + logLevelName(entry.level).toUpper() + QStringLiteral("] ") +
                     entry.text());
    }
    return lines.join(QLatin1Char('\n'));
}

QString readAppVersion() {
    const QString version = QCoreApplication::applicationVersion();
    return version.isEmpty() ? QStringLiteral("Unknown") : version;
}

StartupErrorApp::StartupErrorApp(QString error, QString stackTrace,
                                 std::function<QCoro::Task<void>()> retry, bool databaseKeyFailure,
                                 const QLocale &platformLocale, QObject *parent)
    : QObject(parent)
    , error_(std::move(error))
    , stackTrace_(std::move(stackTrace))
    , retry_(std::move(retry))
    , databaseKeyFailure_(databaseKeyFailure) {
    // Shown instead of the app, before its settings are read: the platform's language.
    L10n::instance().setLanguage(languageForLocale(platformLocale));
    // Null when no application object exists; there are no state changes to follow then.
    if (qGuiApp) {
        connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
                &StartupErrorApp::handleApplicationStateChanged);
    }
}

QString StartupErrorApp::icon() const {
    return databaseKeyFailure_ ? QStringLiteral("lock") : QStringLiteral("error");
}

QString StartupErrorApp::title() const {
    return qtTrId("startupErrorTitle");
}

QString StartupErrorApp::advice() const {
    return databaseKeyFailure_ ? qtTrId("startupErrorUnlockAdvice") : qtTrId("startupErrorAdvice");
}

QString StartupErrorApp::tryAgainLabel() const {
    return qtTrId("tryAgain");
}

QString StartupErrorApp::copyErrorDetailsLabel() const {
    return qtTrId("copyErrorDetails");
}

void StartupErrorApp::setRetrying(bool retrying) {
    if (retrying_ != retrying) {
        retrying_ = retrying;
        emit retryingChanged();
    }
}

QCoro::Task<void> StartupErrorApp::runRetry() {
    // The flag is tested and set with no suspension in between, so a press of the button and a
    // return to the front cannot start two actions at once.
    if (retrying_) {
        co_return;
    }
    setRetrying(true);
    // A successful retry replaces this screen, which may be gone when the action returns.
    QPointer<StartupErrorApp> self(this);
    // Copied into the coroutine so that the callable lives until its task ends, even if this
    // object and its retry_ are destroyed while it runs.
    std::function<QCoro::Task<void>()> action = retry_;
    try {
        co_await action();
    } catch (...) {
        if (self) {
            self->setRetrying(false);
        }
        // The flag is cleared first, so that the user can try again, and the failure then goes on
        // to whoever runs the task.
        throw;
    }
    if (self) {
        self->setRetrying(false);
    }
}

QString StartupErrorApp::errorReport() const {
    // The log is read when the report is made, so it also covers what was logged after the start
    // failed, such as during a retry.
    return buildStartupErrorReport(error_, stackTrace_, Logger::instance().entries,
                                   reportPlatformName, readAppVersion());
}

QCoro::Task<void> StartupErrorApp::copyReport() {
    QGuiApplication::clipboard()->setText(errorReport());
    emit messageShown(qtTrId("errorDetailsCopied"), messageDurationMs);
    // Nothing is awaited here; this statement is what makes the function a coroutine and so gives
    // it a task to return.
    co_return;
}

void StartupErrorApp::retry() {
    runGuarded(runRetry());
}

void StartupErrorApp::copyErrorDetails() {
    runGuarded(copyReport());
}

void StartupErrorApp::handleApplicationStateChanged(Qt::ApplicationState state) {
    // Other failures wait for the user to ask. If the app comes to the front while a retry is
    // running, runRetry() ignores the new request.
    if (state == Qt::ApplicationActive && databaseKeyFailure_) {
        retry();
    }
}

} // namespace zv
