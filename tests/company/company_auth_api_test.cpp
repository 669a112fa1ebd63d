#include "api/network_http_client.h"
#include "company/http/company_only_http_client.h"
#include "company/signin/company_auth_api.h"
#include "company/signin/qr_login_api.h"
#include "company/signin/thai_mobile_number.h"
#include "support/coro.h"
#include "support/fake_company_server.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace zv {
namespace {

using testing::await;
using testing::FakeCompanyServer;
using testing::ScriptedResponse;

std::shared_ptr<HttpClient> loopbackHttp() {
    return std::make_shared<CompanyOnlyHttpClient>(std::make_shared<NetworkHttpClient>(),
                                                   CompanyHostRule{{}, true, {}});
}

class CompanyAuthApiTest : public ::testing::Test {
protected:
    FakeCompanyServer company;
    CompanyAuthApi api{company.baseUrl().toString() + QStringLiteral("///"), loopbackHttp()};
};

TEST(ThaiMobileNumberTest, WrittenFormsNormaliseToTenDigits) {
    struct Case {
        const char *input;
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {"+66 81-234-5678", QStringLiteral("0812345678")},
        {"66812345678", QStringLiteral("0812345678")},
        {"812345678", QStringLiteral("0812345678")},
        {"081 234 5678", QStringLiteral("0812345678")},
        {"0912345678", QStringLiteral("0912345678")},
        {"0212345678", std::nullopt},
        {"0712345678", std::nullopt},
        {"081234567", std::nullopt},
        {"+44 7911 123456", std::nullopt},
        {"๐๘๑๒๓๔๕๖๗๘", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(normalizeThaiMobileNumber(QString::fromUtf8(c.input)), c.expected);
    }
    EXPECT_EQ(formatPhoneNumber(QStringLiteral("0812345678")), QStringLiteral("081-234-5678"));
    EXPECT_EQ(maskPhoneNumber(QStringLiteral("0812345678")), QStringLiteral("081-xxx-x678"));
}

TEST_F(CompanyAuthApiTest, CodeRequestSendsTheNormalisedNumberAndReadsDefaults) {
    company.enqueue(QStringLiteral("request"),
                    ScriptedResponse::json(QJsonObject{{"request_id", "r1"}}));
    const LoginCodeRequest request = await(api.requestLoginCode(
        QStringLiteral("+66 81-234-5678"), LoginCodeChannel::sms, QStringLiteral("Desk")));
    EXPECT_EQ(request, (LoginCodeRequest{QStringLiteral("r1"), 60, LoginCodeChannel::sms, 300,
                                         std::nullopt}));
    const auto sent = company.lastRequest(QStringLiteral("request"));
    EXPECT_EQ(sent.headers.value("Content-Type"), "application/json");
    EXPECT_EQ(sent.json(),
              (QJsonObject{{"phone", "0812345678"}, {"channel", "sms"}, {"device_name", "Desk"}}));
    // The base URL's trailing slashes leave one.
    EXPECT_EQ(sent.path, company.basePath() + QStringLiteral("/request"));
}

TEST_F(CompanyAuthApiTest, AnInvalidNumberFailsBeforeSending) {
    try {
        await(api.requestLoginCode(QStringLiteral("0212345678"), std::nullopt, {}));
        FAIL() << "no error";
    } catch (const SignInServiceError &e) {
        EXPECT_EQ(e.kind(), SignInServiceErrorKind::invalidPhone);
    }
    EXPECT_EQ(company.requestCount(), 0);
}

TEST_F(CompanyAuthApiTest, AnswersBecomeTheirErrorKinds) {
    using Kind = SignInServiceErrorKind;
    struct Case {
        const char *name;
        const char *endpoint;
        ScriptedResponse answer;
        std::optional<Kind> kind; // none: success
        std::optional<qint64> retryAfter = std::nullopt;
        std::optional<qint64> attemptsLeft = std::nullopt;
    };
    const auto json = [](QJsonObject object, int status) {
        return ScriptedResponse::json(object, status);
    };
    const Case cases[] = {
        {"not registered", "request",
         json({{"error", "invalid_phone"}, {"reason", "not_registered"}}, 400),
         Kind::notRegistered},
        {"invalid phone", "request", json({{"error", "invalid_phone"}}, 400), Kind::invalidPhone},
        {"rate limited", "request", json({{"error", "rate_limited"}, {"retry_after", 45}}, 429),
         Kind::rateLimited, 45},
        {"rate limited, unusable retry", "request",
         json({{"error", "rate_limited"}, {"retry_after", "soon"}}, 429), Kind::rateLimited, 60},
        {"sms failed", "request", json({{"error", "sms_failed"}}, 502), Kind::smsFailed},
        {"approval without poll token", "request",
         json({{"request_id", "r"}, {"channel", "approval"}}, 200), Kind::unavailable},
        {"negative resend", "request", json({{"request_id", "r"}, {"resend_after", -1}}, 200),
         Kind::unavailable},
        {"not an object", "request", ScriptedResponse::json(QJsonArray{1}), Kind::unavailable},
        {"html", "request", ScriptedResponse::raw("<html/>", "text/html", 500), Kind::unavailable},
        {"invalid code", "verify", json({{"error", "invalid_code"}, {"attempts_left", -2}}, 400),
         Kind::invalidCode, std::nullopt, 0},
        {"expired", "verify", json({{"error", "expired"}}, 410), Kind::expired},
        {"too many", "verify", json({{"error", "too_many_attempts"}}, 429), Kind::tooManyAttempts},
        {"grant without token", "verify", json({{"user_id", "@a:x"}}, 200), Kind::unavailable},
        {"grant", "verify", json({{"user_id", "@a:x"}, {"login_token", "t"}}, 200), std::nullopt},
        {"id code", "login/id", json({{"error", "invalid_code"}}, 400), Kind::invalidCode},
        {"id attempts", "login/id",
         json({{"error", "too_many_attempts"}, {"retry_after", 61}}, 429), Kind::tooManyAttempts,
         61},
        {"id rate", "login/id", json({{"error", "slow_down"}}, 429), Kind::rateLimited},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString endpoint = QString::fromLatin1(c.endpoint);
        company.enqueue(endpoint, c.answer);
        try {
            if (endpoint == QLatin1String("request")) {
                await(api.requestLoginCode(QStringLiteral("0812345678"), std::nullopt, {}));
            } else if (endpoint == QLatin1String("verify")) {
                const SignInGrant grant = await(api.verifyLoginCode("123456", {}, "r"));
                EXPECT_EQ(grant, (SignInGrant{"t", "@a:x"}));
            } else {
                await(api.loginWithIdCode(" abcd-efgh-jkmn ", {}, " qz-7k4q2m "));
                EXPECT_EQ(company.lastRequest(endpoint).json().value("login_id"), "qz-7k4q2m");
                EXPECT_EQ(company.lastRequest(endpoint).json().value("code"), "abcd-efgh-jkmn");
            }
            EXPECT_FALSE(c.kind) << "succeeded";
        } catch (const SignInServiceError &e) {
            ASSERT_TRUE(c.kind) << "failed with " << e.what();
            EXPECT_EQ(e.kind(), *c.kind);
            EXPECT_EQ(e.retryAfter(), c.retryAfter);
            EXPECT_EQ(e.attemptsLeft(), c.attemptsLeft);
        }
    }
}

TEST_F(CompanyAuthApiTest, ApprovalPollAnswers) {
    const LoginCodeRequest request{"r", 60, LoginCodeChannel::approval, 300, QStringLiteral("p")};
    struct Case {
        const char *name;
        ScriptedResponse answer;
        std::optional<LoginApprovalStatus> status; // none: unavailable
    };
    const Case cases[] = {
        {"pending", ScriptedResponse::json(QJsonObject{{"status", "pending"}}),
         LoginApprovalStatus::pending},
        {"denied", ScriptedResponse::json(QJsonObject{{"status", "denied"}}),
         LoginApprovalStatus::denied},
        {"gone", ScriptedResponse::json(QJsonObject{{"error", "expired"}}, 410),
         LoginApprovalStatus::expired},
        {"approved without token",
         ScriptedResponse::json(QJsonObject{{"status", "approved"}, {"user_id", "@a:x"}}),
         std::nullopt},
        {"unknown status", ScriptedResponse::json(QJsonObject{{"status", "maybe"}}), std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        company.enqueue(QStringLiteral("approval/poll"), c.answer);
        try {
            const ApprovalPollResult result = await(api.pollApproval(request));
            ASSERT_TRUE(c.status);
            EXPECT_EQ(result.status, *c.status);
        } catch (const SignInServiceError &e) {
            EXPECT_FALSE(c.status);
            EXPECT_EQ(e.kind(), SignInServiceErrorKind::unavailable);
        }
    }
    EXPECT_EQ(company.lastRequest(QStringLiteral("approval/poll")).json(),
              (QJsonObject{{"request_id", "r"}, {"poll_token", "p"}}));
}

TEST_F(CompanyAuthApiTest, QrEndpointsAndPayload) {
    QrLoginApi qr(company.baseUrl().toString() + QLatin1Char('/'), loopbackHttp());
    const QrLoginSession session = await(qr.create(QStringLiteral("Desk")));
    EXPECT_EQ(company.lastRequest(QStringLiteral("qr/create")).json(),
              (QJsonObject{{"device_name", "Desk"}}));
    EXPECT_EQ(await(qr.poll(session)).status, QrLoginStatus::pending);
    company.claimQrSession(session.sessionId);
    EXPECT_EQ(await(qr.poll(session)).status, QrLoginStatus::claimed);
    company.approveQrSession(session.sessionId, QStringLiteral("@a:localhost"));
    const QrLoginPollResult approved = await(qr.poll(session));
    EXPECT_EQ(approved.status, QrLoginStatus::approved);
    EXPECT_TRUE(approved.loginToken && !approved.loginToken->isEmpty());

    struct Case {
        int status;
        QrLoginErrorKind kind;
    };
    for (const Case c :
         {Case{409, QrLoginErrorKind::invalid}, Case{410, QrLoginErrorKind::expired},
          Case{429, QrLoginErrorKind::rateLimited}, Case{500, QrLoginErrorKind::unavailable}}) {
        SCOPED_TRACE(c.status);
        company.enqueue(QStringLiteral("qr/poll"), ScriptedResponse::json(QJsonObject(), c.status));
        try {
            await(qr.poll(session));
            ADD_FAILURE() << "no error";
        } catch (const QrLoginError &e) {
            EXPECT_EQ(e.kind(), c.kind);
        }
    }

    const QString payload = qrLoginPayload(QStringLiteral("s 1&x"), QStringLiteral("chat.example"));
    EXPECT_EQ(payload,
              QStringLiteral("com.zavivari.chat://qr-login?sid=s%201%26x&hs=chat.example"));
    const QUrl link(payload);
    EXPECT_EQ(link.scheme(), "com.zavivari.chat");
    EXPECT_EQ(link.host(), "qr-login");
}

} // namespace
} // namespace zv
