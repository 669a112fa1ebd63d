/*
 * Turns a failure held as an exception pointer into text for the user, by rethrowing it and
 * catching it by type. A company API error is looked at first, by its code and then by its status;
 * a sign-in service error comes second. A null pointer and all other failures end in the
 * connection text.
 */
#include "company/admin/admin_api_error_text.h"

#include "company/api/company_api.h"
#include "company/signin/company_auth_api.h"

#include <QCoreApplication>

namespace zv {

namespace {
// Without the server's retry_after the wait is an hour.
constexpr qint64 defaultRetryAfterSeconds = 3600;

// The result points into held, the caller's own copy, so it is valid as long as held is. It is
// null for an empty pointer or an error of another type.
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
    if (const CompanyApiError *company = companyErrorOf(error, held)) {
        // Specific codes come before the general statuses: protected_user sent with 403 gets its
        // own text, not the one for 403. The code deactivated counts only with 409.
        const QString &code = company->error();
        if (code == QLatin1String("phone_taken")) {
            return qtTrId("adminPhoneTaken");
        }
        if (code == QLatin1String("username_taken")) {
            return qtTrId("adminUsernameTaken");
        }
        if (code == QLatin1String("invalid_phone") || code == QLatin1String("no_phone")) {
            return qtTrId("signInInvalidPhone");
        }
        if (code == QLatin1String("invalid_username")) {
            return qtTrId("adminInvalidUsername");
        }
        if (code == QLatin1String("deactivated") && company->status() == 409) {
            return qtTrId("adminDeactivated");
        }
        if (code == QLatin1String("protected_user")) {
            return qtTrId("adminProtectedUser");
        }
        if (company->status() == 403) {
            return qtTrId("adminOwnersAndAdminsOnly");
        }
        if (company->status() == 429) {
            const qint64 seconds = company->retryAfter().value_or(defaultRetryAfterSeconds);
            // Rounds up to whole minutes: 60 s gives 119 / 60 = 1, 61 s gives 120 / 60 = 2. A
            // negative wait counts as 0 and gives 0.
            const qint64 minutes = (std::max<qint64>(seconds, 0) + 59) / 60;
            return qtTrId("adminTryAgainInMinutes").arg(minutes);
        }
        return qtTrId("signInCannotConnect");
    }
    try {
        if (error) {
            std::rethrow_exception(error);
        }
    } catch (const SignInServiceError &signIn) {
        if (signIn.kind() == SignInServiceErrorKind::rateLimited) {
            // The number goes into the text as it is, without the conversion to minutes used
            // above.
            return qtTrId("loginApprovalTryAgainIn").arg(signIn.retryAfter().value_or(60));
        }
        if (signIn.kind() == SignInServiceErrorKind::expired) {
            return qtTrId("signInRequestExpired");
        }
    } catch (...) {
    }
    return qtTrId("signInCannotConnect");
}

} // namespace zv
