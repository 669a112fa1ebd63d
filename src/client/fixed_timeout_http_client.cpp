/*
 * Forwards requests to an inner client under a fixed time limit and turns a timeout into
 * HttpTimeoutException. Each request registers its abort trigger in a shared table under its own
 * number, and close() aborts whatever is registered there.
 */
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
    if (*closed_) {
        throw HttpException(QStringLiteral("The client was closed"), request.url);
    }
    if (!request.abortTrigger) {
        request.abortTrigger = AbortTrigger();
    }
    // The trigger and the address are copied now because the request is moved away below, yet both
    // are needed afterwards.
    const AbortTrigger trigger = *request.abortTrigger;
    const QUrl url = request.url;
    // Keep the inner client alive for a request that outlives the wait.
    auto inner = inner_;
    auto clock = clock_;
    // Holding the table itself lets the request remove its entry even after this object has gone.
    const auto running = running_;
    const quint64 number = nextRequest_++;
    running->insert(number, trigger);
    std::exception_ptr failure;
    try {
        HttpResponse response =
            co_await withTimeout(inner->send(std::move(request)), *clock, timeout_,
                                 QStringLiteral("Request timed out"), trigger);
        running->remove(number);
        co_return response;
    } catch (const TimeoutException &) {
        failure =
            std::make_exception_ptr(HttpTimeoutException(QStringLiteral("Request timed out"), url));
    } catch (...) {
        failure = std::current_exception();
    }
    running->remove(number);
    std::rethrow_exception(failure);
}

void FixedTimeoutHttpClient::close() {
    *closed_ = true;
    // Aborting resumes the requests' callers, which may send again (refused) or finish.
    const QList<AbortTrigger> triggers = running_->values();
    // Emptied before aborting, and the loop runs over a copy, so a request that resumes inside
    // abort() can call remove() without disturbing the loop.
    running_->clear();
    for (AbortTrigger trigger : triggers) {
        trigger.abort();
    }
}

} // namespace zv
