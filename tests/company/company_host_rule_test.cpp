#include "company/http/company_host_rule.h"
#include "company/http/company_server_only_exception.h"
#include "company_profile.h"

#include <gtest/gtest.h>

namespace zv {
namespace {

const CompanyHostRule releaseRule{
    {"chat.company.test", "rtc.company.test", "turn.company.test", "push.company.test"}, false, {}};
const CompanyHostRule developmentRule{releaseRule.hosts, true, {}};

struct Case {
    const char *url;
    bool release;
    bool development;
};

TEST(CompanyHostRuleTest, AdmitsOnlyCompanyServers) {
    const Case cases[] = {
        {"https://chat.company.test/_matrix/client/v3/sync", true, true},
        {"https://push.company.test", true, true},
        {"HTTPS://CHAT.COMPANY.TEST/Path", true, true},
        {"https://Rtc.Company.Test:443/x?q=1#frag", true, true},
        {"http://chat.company.test/", false, false},
        {"https://user@chat.company.test/", false, false},
        {"https://user:secret@chat.company.test/", false, false},
        {"https://chat.company.test:8443/", false, false},
        {"https://chat.company.test:80/", false, false},
        {"https://other.test/", false, false},
        {"https://chat.company.test.other.test/", false, false},
        {"https://xchat.company.test/", false, false},
        {"wss://chat.company.test/", false, false},
        {"ftp://chat.company.test/", false, false},
        {"/relative/path", false, false},
        {"", false, false},
        // Loopback only in a development build, on any port, over http too.
        {"http://127.0.0.1:8008/_matrix", false, true},
        {"https://127.0.0.1/", false, true},
        {"http://127.45.6.7:1/", false, true},
        {"http://localhost:8009/company/v1", false, true},
        {"http://LOCALHOST/", false, true},
        {"http://[::1]:8080/", false, true},
        {"http://user@127.0.0.1:8008/", false, false},
        {"ws://127.0.0.1:8008/", false, false},
        {"http://128.0.0.1/", false, false},
        {"http://10.0.0.1/", false, false},
        {"http://localhost.other.test/", false, false},
        {"http://[::2]/", false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.url);
        const QUrl url(QString::fromUtf8(c.url));
        EXPECT_EQ(isCompanyUrl(url, releaseRule), c.release);
        EXPECT_EQ(isCompanyUrl(url, developmentRule), c.development);
    }
}

TEST(CompanyHostRuleTest, EnsureRaisesTheCompanyServersError) {
    const QUrl foreign(QStringLiteral("https://other.test/login"));
    try {
        ensureCompanyUrl(foreign, releaseRule);
        FAIL() << "expected a refusal";
    } catch (const HttpException &e) {
        EXPECT_NE(dynamic_cast<const CompanyServerOnlyException *>(&e), nullptr);
        EXPECT_EQ(e.message(), "ZaviVari only connects to company servers");
        EXPECT_EQ(e.url(), foreign);
    }
    EXPECT_NO_THROW(
        ensureCompanyUrl(QUrl(QStringLiteral("https://chat.company.test/")), releaseRule));
}

TEST(CompanyHostRuleTest, BuiltInRuleIsTheProfileAndAdmitsEveryBuiltInAddress) {
    const CompanyHostRule rule = CompanyHostRule::builtIn();
    EXPECT_EQ(rule.hosts.size(), 4);
    EXPECT_EQ(rule.allowLoopback, profile::allowLoopback);
    for (const char *address :
         {profile::homeserverUrl, profile::otpServiceUrl, profile::telegramBridgeUrl,
          profile::updateFeedUrl, profile::livekitServiceUrl, profile::mapServiceUrl}) {
        SCOPED_TRACE(address);
        EXPECT_TRUE(isCompanyUrl(QUrl(QString::fromUtf8(address))));
    }
    EXPECT_TRUE(isCompanyUrl(QUrl(QStringLiteral("https://") + profile::permalinkHost)));
    EXPECT_EQ(isCompanyUrl(QUrl(QStringLiteral("http://127.0.0.1:8008/"))), profile::allowLoopback);
    EXPECT_FALSE(isCompanyUrl(QUrl(QStringLiteral("https://other.test/"))));
}

} // namespace
} // namespace zv
