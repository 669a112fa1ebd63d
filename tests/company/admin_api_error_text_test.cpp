#include "company/admin/admin_api_error_text.h"
#include "company/api/company_api.h"
#include "company/signin/company_auth_api.h"
#include "services/l10n.h"

#include <gtest/gtest.h>

namespace zv {
namespace {

std::exception_ptr company(const QString &code, std::optional<int> status,
                           std::optional<qint64> retryAfter = std::nullopt) {
    return std::make_exception_ptr(CompanyApiError(code, status, retryAfter));
}

TEST(AdminApiErrorText, EachRowOfTheTable) {
    struct Case {
        const char *name;
        std::exception_ptr error;
        const char *english;
    };
    const Case cases[] = {
        {"phone taken", company("phone_taken", 409), "This number already has an account"},
        {"username taken", company("username_taken", 409), "Username taken"},
        {"invalid phone", company("invalid_phone", 400), "Invalid mobile number"},
        {"no phone", company("no_phone", 400), "Invalid mobile number"},
        {"invalid username", company("invalid_username", 400), "Invalid username"},
        {"deactivated 409", company("deactivated", 409), "Deactivated"},
        {"deactivated 400 falls through", company("deactivated", 400),
         "Cannot connect. Check your connection and try again."},
        {"deactivated 403 falls through", company("deactivated", 403), "Owners and admins only"},
        {"protected", company("protected_user", 403), "Only the owner can manage this account"},
        {"forbidden", company("forbidden", 403), "Owners and admins only"},
        {"429 without retry_after", company("rate_limited", 429), "Try again in 60 minutes"},
        {"429 61 s", company("rate_limited", 429, 61), "Try again in 2 minutes"},
        {"429 60 s", company("rate_limited", 429, 60), "Try again in 1 minutes"},
        {"sign-in rate limited",
         std::make_exception_ptr(SignInServiceError(SignInServiceErrorKind::rateLimited, 42)),
         "Try again in 42 s"},
        {"sign-in rate limited without seconds",
         std::make_exception_ptr(SignInServiceError(SignInServiceErrorKind::rateLimited)),
         "Try again in 60 s"},
        {"sign-in expired",
         std::make_exception_ptr(SignInServiceError(SignInServiceErrorKind::expired)),
         "Request expired"},
        {"server failure", company("internal", 500),
         "Cannot connect. Check your connection and try again."},
        {"anything else", std::make_exception_ptr(std::runtime_error("boom")),
         "Cannot connect. Check your connection and try again."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(adminApiErrorText(c.error), QString::fromUtf8(c.english));
    }
}

TEST(AdminApiErrorText, ThaiTexts) {
    L10n::instance().setLanguage(Language::thai);
    EXPECT_EQ(adminApiErrorText(company("invalid_username", 400)), QStringLiteral("ชื่อผู้ใช้ไม่ถูกต้อง"));
    EXPECT_EQ(adminApiErrorText(company("rate_limited", 429, 61)),
              QStringLiteral("ลองใหม่อีก 2 นาที"));
    L10n::instance().setLanguage(Language::english);
}

} // namespace
} // namespace zv
