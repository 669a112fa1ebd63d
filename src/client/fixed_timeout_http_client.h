#pragma once

#include "api/clock.h"
#include "api/http_client.h"

#include <QHash>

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

    // For an owner that goes for good: aborts every request still under way (their answers
    // would find no one, and their connections are needed by others) and refuses later ones.
    void close();

    const std::shared_ptr<HttpClient> &inner() const { return inner_; }
    std::chrono::milliseconds timeout() const { return timeout_; }

private:
    std::shared_ptr<HttpClient> inner_;
    std::chrono::milliseconds timeout_;
    std::shared_ptr<Clock> clock_;
    // The abort triggers of the requests under way, by a number of their own.
    std::shared_ptr<QHash<quint64, AbortTrigger>> running_ =
        std::make_shared<QHash<quint64, AbortTrigger>>();
    quint64 nextRequest_ = 0;
    std::shared_ptr<bool> closed_ = std::make_shared<bool>(false);
};

} // namespace zv
