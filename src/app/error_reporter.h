#pragma once

#include "app/run_with_loading_dialog.h"
#include "services/l10n.h"

#include <QString>
#include <qcorotask.h>

#include <exception>
#include <functional>

namespace zv {

// Reports an unexpected error of a page: logs it under the label and shows a small dialog
// from which its details can be copied. Expected network failures are left alone.
class ErrorReporter {
public:
    // The host is asked on every report whether it is still shown.
    ErrorReporter(DialogHost &host, QString label);

    // Never throws.
    QCoro::Task<void> onError(std::exception_ptr error, QString stackTrace = {});

    // The text put on the clipboard for the error text and stack trace.
    static QString detailsText(const QString &errorText, const QString &stackTrace);

private:
    DialogHost &host_;
    QString label_;
};

} // namespace zv
