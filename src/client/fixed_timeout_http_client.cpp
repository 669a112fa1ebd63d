#include "client/fixed_timeout_http_client.h"

#include "api/async.h"

namespace zv {

FixedTimeoutHttpClient::FixedTimeoutHttpClient(std::shared_ptr<HttpClient> inner,
                                               std::chrono::milliseconds timeout,
                                               std::shared_ptr<Clock> clock)
    : inner_(std::move(inner))
    , timeout_(timeout)
    , clock_(std::move(clock)) {}

QCoro::Task<HttpResponse> FixedTimeoutHttpClient::send(HttpRequest request) {
    if (!request.abortTrigger) {
        request.abortTrigger = AbortTrigger();
    }
    const AbortTrigger trigger = *request.abortTrigger;
    const QUrl url = request.url;
    // Keep the inner client alive for a request that outlives the wait.
    auto inner = inner_;
    auto clock = clock_;
    try {
        co_return co_await withTimeout(inner->send(std::move(request)), *clock, timeout_,
                                       QStringLiteral("Request timed out"));
    } catch (const TimeoutException &) {
        AbortTrigger(trigger).abort();
        throw HttpTimeoutException(QStringLiteral("Request timed out"), url);
    }
}

} // namespace zv
