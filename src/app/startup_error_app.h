#pragma once

#include "api/logger.h"
#include "services/l10n.h"

#include <QList>
#include <QLocale>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <qcorotask.h>

#include <functional>

namespace zv {

// The plain-text report of a failed start: version, platform, error, stack trace and the
// newest 200 log entries, oldest first.
QString buildStartupErrorReport(const QString &error, const QString &stackTrace,
                                const QList<LogEvent> &logEntries, const QString &platformName,
                                const QString &appVersion);

// The running package's version, or "Unknown".
QString readAppVersion();

// The name the error reports give the platform.
inline const QString reportPlatformName = QStringLiteral("windows");

// What the start-failure screen shows and does, in the language of the platform's locale.
class StartupErrorApp : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The start-failure screen is made by the app's start")
    Q_PROPERTY(bool databaseKeyFailure READ databaseKeyFailure CONSTANT)
    Q_PROPERTY(bool retrying READ retrying NOTIFY retryingChanged)
    // The name of its Material icon: "lock" for a database key failure, else "error".
    Q_PROPERTY(QString icon READ icon CONSTANT)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString advice READ advice CONSTANT)
    Q_PROPERTY(QString tryAgainLabel READ tryAgainLabel CONSTANT)
    Q_PROPERTY(QString copyErrorDetailsLabel READ copyErrorDetailsLabel CONSTANT)

public:
    static constexpr int recentLogLines = 200;
    static constexpr int messageDurationMs = 4000;

    StartupErrorApp(QString error, QString stackTrace, std::function<QCoro::Task<void>()> retry,
                    bool databaseKeyFailure, const QLocale &platformLocale = QLocale::system(),
                    QObject *parent = nullptr);

    bool databaseKeyFailure() const { return databaseKeyFailure_; }
    bool retrying() const { return retrying_; }
    // "lock" or "error".
    QString icon() const;
    QString title() const;
    QString advice() const;
    QString tryAgainLabel() const;
    QString copyErrorDetailsLabel() const;

    // Runs the retry unless one is running; a failure of the retry action goes on.
    QCoro::Task<void> runRetry();
    // Puts the error report on the clipboard and shows the confirmation.
    QCoro::Task<void> copyReport();
    QString errorReport() const;

    Q_INVOKABLE void retry();
    Q_INVOKABLE void copyErrorDetails();
    // Coming back to the app retries by itself when the credential store was locked.
    void handleApplicationStateChanged(Qt::ApplicationState state);

signals:
    void retryingChanged();
    // A message bar with the text, shown for the duration.
    void messageShown(const QString &text, int durationMs);

private:
    void setRetrying(bool retrying);

    QString error_;
    QString stackTrace_;
    std::function<QCoro::Task<void>()> retry_;
    bool databaseKeyFailure_;
    bool retrying_ = false;
};

} // namespace zv
