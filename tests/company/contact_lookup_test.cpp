#include "api/matrix_permalink.h"
#include "company/api/company_openid.h"
#include "company/contacts/contact_lookup.h"
#include "company/signin/company_auth_api.h"
#include "support/fake_company_server.h"
#include "support/signed_in_client_fixture.h"

#include <gtest/gtest.h>

namespace zv {
namespace {

using namespace testing;

class ContactLookupTest : public SignedInClientFixture {
protected:
    void SetUp() override {
        SignedInClientFixture::SetUp();
        company.setOpenIdVerifier(
            [this](const QString &token) { return homeserver.openIdUserId(token); });
        company.serveContacts();
        company.addColleague("alice.b", "@alice.b:localhost", "Alice B", "mxc://localhost/alice");
        const QString base = company.baseUrl().toString() + "//";
        setCompanyServiceUrlSource([base] { return base; });
    }

    void TearDown() override {
        setCompanyServiceUrlSource({});
        SignedInClientFixture::TearDown();
    }

    std::optional<ContactLookupResult> lookUp(const QString &text) {
        return await(lookupContactByUsername(*client, text));
    }

    FakeCompanyServer company;
};

TEST_F(ContactLookupTest, AUsernameAUserIdAndAProfileLinkSendTheSameLoginId) {
    const ContactLookupResult alice{"@alice.b:localhost", "Alice B", "mxc://localhost/alice"};
    const QString link = matrixPermalinkHost().toUpper() + "/u/alice.b";
    for (const QString &typed :
         {QString("@Alice.B"), QString("alice.b"), QString("@alice.b:other.server"), link}) {
        SCOPED_TRACE(typed.toStdString());
        EXPECT_EQ(lookUp(typed), alice);
        EXPECT_EQ(company.lastRequest("lookup").json().value("login_id"), "alice.b");
        EXPECT_EQ(company.lastRequest("lookup").path, company.basePath() + "/lookup");
    }
    EXPECT_EQ(lookUp("nobody"), std::nullopt);
}

TEST_F(ContactLookupTest, TextThatIsNoUsernameFailsWithoutARequest) {
    for (const QString &typed :
         {QString("123456"), QString("a"), QString(65, QChar('a')), QString("   ")}) {
        SCOPED_TRACE(typed.toStdString());
        try {
            lookUp(typed);
            ADD_FAILURE() << "no failure";
        } catch (const ContactLookupError &e) {
            EXPECT_EQ(e.kind(), ContactLookupErrorKind::invalidInput);
        }
    }
    EXPECT_EQ(company.requestCount("lookup"), 0);
}

TEST_F(ContactLookupTest, TheServersAnswersBecomeResultsOrErrors) {
    struct Case {
        const char *name;
        ScriptedResponse answer;
        std::optional<SignInServiceErrorKind> kind;
        std::optional<qint64> retryAfter;
        bool invalidId;
    };
    const std::optional<SignInServiceErrorKind> rateLimited = SignInServiceErrorKind::rateLimited;
    const std::optional<SignInServiceErrorKind> unavailable = SignInServiceErrorKind::unavailable;
    const std::optional<SignInServiceErrorKind> none;
    const QList<Case> cases{
        {"429 with retry_after", ScriptedResponse::json(QJsonObject{{"retry_after", 30}}, 429),
         rateLimited, 30, false},
        {"429 without it", ScriptedResponse::json(QJsonObject{}, 429), rateLimited, 3600, false},
        {"user id without @",
         ScriptedResponse::json(QJsonObject{{"user_id", "bob:localhost"}, {"displayname", ""}}),
         unavailable, std::nullopt, false},
        {"user id without :",
         ScriptedResponse::json(QJsonObject{{"user_id", "@bob"}, {"displayname", ""}}), unavailable,
         std::nullopt, false},
        {"404 of another error", ScriptedResponse::json(QJsonObject{{"error", "gone"}}, 404),
         unavailable, std::nullopt, false},
        {"a missing endpoint", ScriptedResponse::matrixError(404, "M_UNRECOGNIZED", "no"),
         unavailable, std::nullopt, false},
        {"500", ScriptedResponse::json(QJsonObject{}, 500), unavailable, std::nullopt, false},
        {"no JSON", ScriptedResponse::raw("oops", "text/plain"), unavailable, std::nullopt, false},
        {"invalid id", ScriptedResponse::json(QJsonObject{{"error", "invalid_id"}}, 400), none,
         std::nullopt, true},
        {"a web avatar",
         ScriptedResponse::json(QJsonObject{{"user_id", "@bob:localhost"},
                                            {"displayname", "Bob"},
                                            {"avatar_url", "https://example.com/a.png"}}),
         none, std::nullopt, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        company.enqueue("lookup", c.answer);
        try {
            const std::optional<ContactLookupResult> result = lookUp("bob");
            EXPECT_FALSE(c.kind || c.invalidId) << "no failure";
            ASSERT_TRUE(result);
            EXPECT_EQ(result->userId, "@bob:localhost");
            EXPECT_EQ(result->avatarUrl, std::nullopt);
        } catch (const SignInServiceError &e) {
            EXPECT_EQ(std::optional(e.kind()), c.kind);
            EXPECT_EQ(e.retryAfter(), c.retryAfter);
        } catch (const ContactLookupError &e) {
            EXPECT_TRUE(c.invalidId);
            EXPECT_EQ(e.kind(), ContactLookupErrorKind::invalidId);
        }
    }
}

} // namespace
} // namespace zv
