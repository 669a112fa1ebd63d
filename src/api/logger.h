#pragma once

#include <QList>
#include <QString>

#include <exception>
#include <functional>
#include <optional>

namespace zv {

// Most severe first; the position is what the rules compare.
enum class LogLevel { wtf, error, warning, info, debug, verbose };

QString logLevelName(LogLevel level);

// The error or extra object a caller attaches to an entry, kept as its text.
struct LogObject {
    LogObject() = default;
    LogObject(const QString &text)
        : text(text) {}
    LogObject(const char *text)
        : text(QString::fromUtf8(text)) {}
    LogObject(const std::exception &e);
    LogObject(const std::exception_ptr &e);

    std::optional<QString> text;
};

struct LogEvent {
    QString message;
    std::optional<QString> error;
    std::optional<QString> stackTrace;
    LogLevel level = LogLevel::info;

    QString text() const;
};

// The process' logger. Each thread that logs has its own instance, so no
// locking is needed; the UI thread's instance is the one the app reports from.
class Logger {
public:
    static constexpr int keptEntriesLimit = 2000;

    static Logger &instance();

    LogLevel level = LogLevel::info;
    QList<LogEvent> entries;
    std::function<void(const LogEvent &)> listener;
    // Where console lines go; standard output unless replaced (tests capture it).
    std::function<void(const QString &)> console;

    void wtf(const QString &message, const LogObject &error = {}, const LogObject &stackTrace = {});
    void error(const QString &message, const LogObject &error = {},
               const LogObject &stackTrace = {});
    void warning(const QString &message, const LogObject &error = {},
                 const LogObject &stackTrace = {});
    void info(const QString &message, const LogObject &error = {});
    void debug(const QString &message, const LogObject &error = {},
               const LogObject &stackTrace = {});
    void verbose(const QString &message, const LogObject &error = {},
                 const LogObject &stackTrace = {});

    void add(const LogEvent &event);
    void printEntry(const LogEvent &event);
    void initAppLogging();
    void keepAppEntry(const LogEvent &event);

private:
    Logger();
    void log(LogLevel level, const QString &message, const LogObject &error,
             const LogObject &stackTrace);
    void trimToLimit();
};

// The source position of the caller two frames up in a stack trace text.
QString callerPositionOfStackTrace(const QString &stackTrace);

} // namespace zv
