#include "app/error_reporter.h"

#include "api/http_client.h"
#include "api/logger.h"
#include "app/startup_error_app.h"
#include "company/http/company_server_only_exception.h"

#include <QClipboard>
#include <QGuiApplication>

#include <typeinfo>

namespace zv {

namespace {

// Only these exact types: a subclass such as a timeout is worth reporting.
bool isExpectedNetworkFailure(const std::exception_ptr &error) {
    try {
        std::rethrow_exception(error);
    } catch (const HttpException &e) {
        return typeid(e) == typeid(HttpException) ||
               typeid(e) == typeid(CompanyServerOnlyException);
    } catch (...) {
        return false;
    }
}

} // namespace

ErrorReporter::ErrorReporter(DialogHost &host, QString label)
    : host_(host)
    , label_(std::move(label)) {}

QString ErrorReporter::detailsText(const QString &errorText, const QString &stackTrace) {
    return QStringList{QStringLiteral("ZaviVari: ") + readAppVersion(),
                       QStringLiteral("Platform: ") + reportPlatformName,
                       errorText + QLatin1Char('\n') + stackTrace}
        .join(QLatin1Char('\n'));
}

QCoro::Task<void> ErrorReporter::onError(std::exception_ptr error, QString stackTrace) {
    if (!error || isExpectedNetworkFailure(error)) {
        co_return;
    }
    Logger::instance().error(label_, error, stackTrace);
    const QString errorText = exceptionText(error);
    if (!host_.isMounted()) {
        qDebug("Exception caught, but no shown view context is left to display a dialog to the "
               "user: %s",
               qPrintable(errorText + QLatin1Char('\n') + stackTrace));
        co_return;
    }
    AlertDialog::Options options;
    options.title = qtTrId("somethingWentWrong");
    options.cancelLabel = qtTrId("close");
    options.okLabel = qtTrId("copyDetails");
    options.onOkKeepOpen = [errorText, stackTrace] {
        QGuiApplication::clipboard()->setText(detailsText(errorText, stackTrace));
    };
    try {
        co_await showOkCancelAlertDialog(host_, std::move(options));
    } catch (...) {
        Logger::instance().warning(QStringLiteral("Unable to show the error dialog"),
                                   std::current_exception());
    }
}

} // namespace zv
