/*
 * Collects log entries per thread, formats them and prints the more severe ones in colour. Each
 * level method goes through log to add, which stores the entry, tells the listener and then prints
 * it. After initAppLogging the listener is keepAppEntry, which takes back entries less severe than
 * info and bounds the list.
 */
#include "api/logger.h"

#include "api/exception.h"

#include <cstdio>

namespace zv {

QString logLevelName(LogLevel level) {
    switch (level) {
    case LogLevel::wtf:
        return QStringLiteral("wtf");
    case LogLevel::error:
        return QStringLiteral("error");
    case LogLevel::warning:
        return QStringLiteral("warning");
    case LogLevel::info:
        return QStringLiteral("info");
    case LogLevel::debug:
        return QStringLiteral("debug");
    case LogLevel::verbose:
        return QStringLiteral("verbose");
    }
    return {};
}

LogObject::LogObject(const std::exception &e)
    : text(exceptionText(e)) {}

// A null exception pointer leaves the text unset, so the entry shows no error part.
LogObject::LogObject(const std::exception_ptr &e) {
    if (e) {
        text = exceptionText(e);
    }
}

// Message "Sync failed" with error "timeout" gives "Sync failed - timeout"; a stack trace follows
// on a new line.
QString LogEvent::text() const {
    QString result = message;
    if (error) {
        result += QStringLiteral(" - ") + *error;
    }
    if (stackTrace) {
        result += QLatin1Char('\n') + *stackTrace;
    }
    return result;
}

// The instance ends with its thread, so the reference must not outlive that thread or be handed to
// another.
Logger &Logger::instance() {
    thread_local Logger logger;
    return logger;
}

Logger::Logger()
    : console([](const QString &line) {
        const QByteArray bytes = line.toUtf8();
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
        std::fputc('\n', stdout);
        // Flushing makes each line appear at once, even when standard output is a buffered pipe.
        std::fflush(stdout);
    }) {}

void Logger::log(LogLevel level, const QString &message, const LogObject &error,
                 const LogObject &stackTrace) {
    add(LogEvent{message, error.text, stackTrace.text, level});
}

void Logger::wtf(const QString &m, const LogObject &e, const LogObject &s) {
    log(LogLevel::wtf, m, e, s);
}
void Logger::error(const QString &m, const LogObject &e, const LogObject &s) {
    log(LogLevel::error, m, e, s);
}
void Logger::warning(const QString &m, const LogObject &e, const LogObject &s) {
    log(LogLevel::warning, m, e, s);
}
void Logger::info(const QString &m, const LogObject &e) {
    log(LogLevel::info, m, e, {});
}
void Logger::debug(const QString &m, const LogObject &e, const LogObject &s) {
    log(LogLevel::debug, m, e, s);
}
void Logger::verbose(const QString &m, const LogObject &e, const LogObject &s) {
    log(LogLevel::verbose, m, e, s);
}

void Logger::add(const LogEvent &event) {
    // The entry must be stored before the listener runs, because keepAppEntry removes the last
    // entry to drop it.
    entries.append(event);
    if (listener) {
        listener(event);
    }
    // Lower values are more severe, so this prints wtf to info and skips debug and verbose.
    if (event.level <= LogLevel::info) {
        printEntry(event);
    }
}

void Logger::printEntry(const LogEvent &event) {
    QString text = event.text();
    QString colour;
    switch (event.level) {
    case LogLevel::wtf:
        text.prepend(QStringLiteral("!!!CRITICAL!!! "));
        colour = QStringLiteral("\x1b[31m");
        break;
    case LogLevel::error:
        colour = QStringLiteral("\x1b[31m");
        break;
    case LogLevel::warning:
        colour = QStringLiteral("\x1b[33m");
        break;
    case LogLevel::info:
        colour = QStringLiteral("\x1b[32m");
        break;
    default:
        return;
    }
    if (console) {
        console(QStringLiteral("[Matrix] ") + colour + text + QStringLiteral("\x1b[0m"));
    }
}

void Logger::trimToLimit() {
    // Drops the oldest entries first: with 2003 entries and a limit of 2000, the first three go.
    if (entries.size() > keptEntriesLimit) {
        entries.remove(0, entries.size() - keptEntriesLimit);
    }
}

// Replaces any earlier listener, then applies the same filter and limit to what was logged before
// the call.
void Logger::initAppLogging() {
    level = LogLevel::info;
    listener = [this](const LogEvent &event) { keepAppEntry(event); };
    entries.removeIf([](const LogEvent &e) { return e.level > LogLevel::info; });
    trimToLimit();
}

// Relies on add having just appended this very event; called on its own, it could remove an
// unrelated entry.
void Logger::keepAppEntry(const LogEvent &event) {
    if (event.level > LogLevel::info && !entries.isEmpty()) {
        entries.removeLast();
    }
    trimToLimit();
}

QString callerPositionOfStackTrace(const QString &stackTrace) {
    if (stackTrace.isEmpty()) {
        return QStringLiteral("(unknown position)");
    }
    const QStringList lines = stackTrace.split(QLatin1Char('\n'));
    // The third line is frame 2. "#2      main (a:1)" becomes "main (a:1)", as the marker is eight
    // characters long. Shorter traces give their first line.
    if (lines.size() >= 3) {
        QString line = lines[2];
        const qsizetype at = line.indexOf(QStringLiteral("#2      "));
        if (at >= 0) {
            line.remove(at, 8);
        }
        return line;
    }
    return lines.first();
}

} // namespace zv
