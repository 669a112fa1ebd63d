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
    , databaseKeyFailure_(databaseKeyFailure)
    , strings_(new AppStrings(l10nForLocale(platformLocale), this)) {
    if (qGuiApp) {
        connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
                &StartupErrorApp::handleApplicationStateChanged);
    }
}

QString StartupErrorApp::icon() const {
    return databaseKeyFailure_ ? QStringLiteral("lock") : QStringLiteral("error");
}

QString StartupErrorApp::title() const {
    return l10n().text(L10nKey::startupErrorTitle);
}

QString StartupErrorApp::advice() const {
    return l10n().text(databaseKeyFailure_ ? L10nKey::startupErrorUnlockAdvice
                                           : L10nKey::startupErrorAdvice);
}

QString StartupErrorApp::tryAgainLabel() const {
    return l10n().text(L10nKey::tryAgain);
}

QString StartupErrorApp::copyErrorDetailsLabel() const {
    return l10n().text(L10nKey::copyErrorDetails);
}

void StartupErrorApp::setRetrying(bool retrying) {
    if (retrying_ != retrying) {
        retrying_ = retrying;
        emit retryingChanged();
    }
}

QCoro::Task<void> StartupErrorApp::runRetry() {
    if (retrying_) {
        co_return;
    }
    setRetrying(true);
    // A successful retry replaces this screen, which may be gone when the action returns.
    QPointer<StartupErrorApp> self(this);
    std::function<QCoro::Task<void>()> action = retry_;
    try {
        co_await action();
    } catch (...) {
        if (self) {
            self->setRetrying(false);
        }
        throw;
    }
    if (self) {
        self->setRetrying(false);
    }
}

QString StartupErrorApp::errorReport() const {
    return buildStartupErrorReport(error_, stackTrace_, Logger::instance().entries,
                                   reportPlatformName, readAppVersion());
}

QCoro::Task<void> StartupErrorApp::copyReport() {
    QGuiApplication::clipboard()->setText(errorReport());
    emit messageShown(l10n().text(L10nKey::errorDetailsCopied), messageDurationMs);
    co_return;
}

void StartupErrorApp::retry() {
    runGuarded(runRetry());
}

void StartupErrorApp::copyErrorDetails() {
    runGuarded(copyReport());
}

void StartupErrorApp::handleApplicationStateChanged(Qt::ApplicationState state) {
    if (state == Qt::ApplicationActive && databaseKeyFailure_) {
        retry();
    }
}

} // namespace zv
