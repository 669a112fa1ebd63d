#pragma once

#include "api/http_client.h"
#include "company/http/company_host_rule.h"

#include <memory>

namespace zv {

// Wraps the HTTP client every company and Matrix request goes through: refuses any
// address off the company rule before sending, follows redirects itself (each target
// checked against the same rule) and strips credentials when a redirect leaves the origin.
class CompanyOnlyHttpClient : public HttpClient {
public:
    static constexpr int redirectLimit = 5;

    explicit CompanyOnlyHttpClient(std::shared_ptr<HttpClient> inner,
                                   CompanyHostRule rule = CompanyHostRule::builtIn());

    QCoro::Task<HttpResponse> send(HttpRequest request) override;

private:
    std::shared_ptr<HttpClient> inner_;
    CompanyHostRule rule_;
};

} // namespace zv
