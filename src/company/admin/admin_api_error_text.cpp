#include "company/admin/admin_api_error_text.h"

#include "company/api/company_api.h"

#include <QCoreApplication>

namespace zv {

namespace {
// Without the server's retry_after the wait is an hour.
constexpr qint64 defaultRetryAfterSeconds = 3600;

const CompanyApiError *companyErrorOf(const std::exception_ptr &error, CompanyApiError &held) {
    try {
        if (error) {
            std::rethrow_exception(error);
        }
    } catch (const CompanyApiError &e) {
        held = e;
        return &held;
    } catch (...) {
    }
    return nullptr;
}
} // namespace

bool isCompanyRateLimit(const std::exception_ptr &error) {
    CompanyApiError held = CompanyApiError::unavailable();
    const CompanyApiError *company = companyErrorOf(error, held);
    return company && company->status() == 429;
}

QString adminApiErrorText(const std::exception_ptr &error) {
    CompanyApiError held = CompanyApiError::unavailable();
    const CompanyApiError *company = companyErrorOf(error, held);
    if (company && company->status() == 429) {
        const qint64 seconds = company->retryAfter().value_or(defaultRetryAfterSeconds);
        const qint64 minutes = (std::max<qint64>(seconds, 0) + 59) / 60;
        return qtTrId("adminTryAgainInMinutes").arg(minutes);
    }
    return qtTrId("signInCannotConnect");
}

} // namespace zv
