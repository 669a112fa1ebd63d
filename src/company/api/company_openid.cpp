#include "company/api/company_openid.h"

#include "api/async.h"
#include "api/exception.h"
#include "client/client.h"
#include "company/api/company_json.h"
#include "company_profile.h"

namespace zv {
namespace {

std::function<QString()> &serviceUrlSource() {
    static std::function<QString()> source;
    return source;
}

} // namespace

QString companyServiceUrl() {
    const std::function<QString()> &source = serviceUrlSource();
    return source ? source() : QString::fromUtf8(profile::otpServiceUrl);
}

void setCompanyServiceUrlSource(std::function<QString()> source) {
    serviceUrlSource() = std::move(source);
}

QCoro::Task<QString> freshCompanyOpenIdToken(Client &client) {
    const std::optional<QString> userId = client.userID();
    if (!userId) {
        throw Exception(QStringLiteral("The account is not signed in"));
    }
    const AbortTrigger abort;
    std::shared_ptr<Clock> clock = client.sharedClock();
    QCoro::Task<OpenIdCredentials> request =
        client.requestOpenIdToken(*userId, QJsonObject(), abort);
    const auto limit = std::chrono::duration_cast<std::chrono::milliseconds>(companyRequestTimeout);
    const OpenIdCredentials credentials = co_await withTimeout(
        std::move(request), *clock, limit, QStringLiteral("OpenID token timed out"), abort);
    co_return credentials.accessToken;
}

} // namespace zv
