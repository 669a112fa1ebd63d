#include "company/signin/thai_mobile_number.h"
#include "pages/admin/admin_forms.h"
#include "support/language_scope.h"

#include <gtest/gtest.h>

namespace zv {
namespace {

TEST(SplitReportReason, WordsAndQuote) {
    struct Case {
        const char *reason;
        const char *words;
        const char *quote;
    };
    const Case cases[] = {
        {"Rude\n> first line\n> second line", "Rude", "first line\nsecond line"},
        {"> quoted\nmy note", "> quoted\nmy note", ""},
        {"> only\n>tight", "", "only\ntight"},
        {"", "", ""},
        {"  just words  ", "just words", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reason);
        const ReportReasonParts parts = splitReportReason(QString::fromUtf8(c.reason));
        EXPECT_EQ(parts.words, QString::fromUtf8(c.words));
        EXPECT_EQ(parts.quote, QString::fromUtf8(c.quote));
    }
}

TEST(EmployeeForm, UsernamesAndPhoneNumbers) {
    EXPECT_TRUE(isValidEmployeeUsername(QStringLiteral("john.doe")));
    EXPECT_TRUE(isValidEmployeeUsername(QString()));
    for (const char *bad : {"John", "12345", "a b"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(isValidEmployeeUsername(QString::fromUtf8(bad)));
    }
    for (const char *phone : {"+66 81-234-5678", "66812345678", "812345678"}) {
        SCOPED_TRACE(phone);
        EXPECT_EQ(normalizeThaiMobileNumber(QString::fromUtf8(phone)),
                  std::optional<QString>(QStringLiteral("0812345678")));
    }
    EXPECT_FALSE(normalizeThaiMobileNumber(QStringLiteral("021234567")));
}

TEST(AdminRoutes, IdsAreEncoded) {
    EXPECT_EQ(adminEmployeeRoute(QStringLiteral("@a?b&c#d/e:localhost")),
              QStringLiteral("/rooms/settings/admin/employees/%40a%3Fb%26c%23d%2Fe%3Alocalhost"));
    EXPECT_EQ(reportedMessageRoute(QStringLiteral("!r/x:localhost"), QStringLiteral("$e&v#1")),
              QStringLiteral("/rooms/%21r%2Fx%3Alocalhost?event=%24e%26v%231"));
}

TEST(AdminCredentials, CopiedText) {
    const testing::LanguageScope english(Language::english);
    EXPECT_EQ(loginCredentialsText(QStringLiteral("A1234"), QStringLiteral("abc")),
              QStringLiteral("ID: A1234\nCode: abc"));
    const testing::LanguageScope thai(Language::thai);
    EXPECT_EQ(loginCredentialsText(QStringLiteral("A1234"), QStringLiteral("abc")),
              QStringLiteral("ไอดี: A1234\nรหัส: abc"));
}

} // namespace
} // namespace zv
