#pragma once

#include "api/clock.h"
#include "api/http_client.h"

#include <chrono>
#include <memory>

namespace zv {

// Gives every request at most a fixed time; a request that runs longer is
// aborted and fails with HttpTimeoutException.
class FixedTimeoutHttpClient : public HttpClient {
public:
    FixedTimeoutHttpClient(std::shared_ptr<HttpClient> inner, std::chrono::milliseconds timeout,
                           std::shared_ptr<Clock> clock = Clock::system());

    QCoro::Task<HttpResponse> send(HttpRequest request) override;

    const std::shared_ptr<HttpClient> &inner() const { return inner_; }
    std::chrono::milliseconds timeout() const { return timeout_; }

private:
    std::shared_ptr<HttpClient> inner_;
    std::chrono::milliseconds timeout_;
    std::shared_ptr<Clock> clock_;
};

} // namespace zv
