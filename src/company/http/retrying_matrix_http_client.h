#pragma once

#include "api/clock.h"
#include "api/http_client.h"
#include "company/http/company_host_rule.h"

#include <chrono>
#include <memory>

namespace zv {

// The HTTP stack under every client: retries answers of status 503 a few times, over
// the company-only client, over the platform transport. Other statuses and failures to
// send come back at once.
class RetryingMatrixHttpClient : public HttpClient {
public:
    static constexpr int maxRetries = 3;

    RetryingMatrixHttpClient(std::shared_ptr<HttpClient> platform,
                             std::shared_ptr<Clock> clock = Clock::system(),
                             CompanyHostRule rule = CompanyHostRule::builtIn());

    // The wait before retry n, counting from 0: 500 ms × 1.5^n.
    static std::chrono::milliseconds retryDelay(int retry);

    QCoro::Task<HttpResponse> send(HttpRequest request) override;

private:
    std::shared_ptr<HttpClient> inner_;
    std::shared_ptr<Clock> clock_;
};

} // namespace zv
