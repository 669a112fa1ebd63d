/*
 * Puts the company-only client around the given transport, so each retry passes the address check
 * again, and repeats a send while the answer is 503, waiting longer before each new try.
 */
#include "company/http/retrying_matrix_http_client.h"

#include "company/http/company_only_http_client.h"

#include <cmath>

namespace zv {

RetryingMatrixHttpClient::RetryingMatrixHttpClient(std::shared_ptr<HttpClient> platform,
                                                   std::shared_ptr<Clock> clock,
                                                   CompanyHostRule rule)
    : inner_(std::make_shared<CompanyOnlyHttpClient>(std::move(platform), std::move(rule)))
    , clock_(std::move(clock)) {}

std::chrono::milliseconds RetryingMatrixHttpClient::retryDelay(int retry) {
    return std::chrono::milliseconds(std::llround(500.0 * std::pow(1.5, retry)));
}

// Takes its own references to the client and clock, so the loop does not read them from this
// object after a wait. The waits are 500, 750 and 1125 ms, so a lasting 503 comes back after the
// fourth send.
QCoro::Task<HttpResponse> RetryingMatrixHttpClient::send(HttpRequest request) {
    auto inner = inner_;
    auto clock = clock_;
    for (int retry = 0;; ++retry) {
        HttpRequest attempt = request;
        HttpResponse response = co_await inner->send(std::move(attempt));
        const bool aborted = request.abortTrigger && request.abortTrigger->aborted();
        if (response.statusCode != 503 || retry >= maxRetries || aborted) {
            co_return response;
        }
        co_await clock->sleep(retryDelay(retry));
    }
}

} // namespace zv
