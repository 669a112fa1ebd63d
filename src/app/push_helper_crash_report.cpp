/*
 * Takes a stored list of strings out of the settings and hands it to the error reporter, the first
 * string as the exception and all of them, joined by line breaks, as the second argument.
 */
#include "app/push_helper_crash_report.h"

#include "api/exception.h"
#include "api/logger.h"
#include "app/error_reporter.h"
#include "services/settings_store.h"

namespace zv {

namespace {

const QString crashReportKey = QStringLiteral("push_helper_crash_report");

} // namespace

QCoro::Task<void> showPushHelperCrashReport(SettingsStore &store, DialogHost &host) {
    const std::optional<QStringList> report = store.getStringList(crashReportKey);
    if (!report) {
        co_return;
    }
    // Taken from the store before it is shown, so that it is shown only once.
    try {
        co_await store.remove(crashReportKey);
    } catch (...) {
        // A failed removal is logged and the report still shown.
        Logger::instance().warning(
            QStringLiteral("Unable to remove the push helper's crash report"),
            std::current_exception());
    }
    ErrorReporter reporter(host, QStringLiteral("Push Helper has been crashed"));
    // For an empty list value(0) gives an empty string, where at(0) would be out of range.
    const std::exception_ptr error = std::make_exception_ptr(Exception(report->value(0)));
    co_await reporter.onError(error, report->join(QLatin1Char('\n')));
}

} // namespace zv
