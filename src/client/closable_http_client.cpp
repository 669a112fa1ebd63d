/*
 * Passes requests to an inner client while keeping an abort trigger for each one in a shared map,
 * which close() uses to end them all. A request enters the map before it is sent and leaves it on
 * success and failure alike.
 */
#include "client/closable_http_client.h"

#include <exception>
#include <optional>
#include <utility>

namespace zv {

ClosableHttpClient::ClosableHttpClient(std::shared_ptr<HttpClient> inner)
    : inner_(std::move(inner)) {}

QCoro::Task<HttpResponse> ClosableHttpClient::send(HttpRequest request) {
    if (state_->closed) {
        throw HttpException(QStringLiteral("The client was closed"), request.url);
    }
    if (!request.abortTrigger) {
        request.abortTrigger = AbortTrigger();
    }
    // Local copies keep both objects alive if this client is destroyed while the request is
    // suspended.
    const auto state = state_;
    const auto inner = inner_;
    const quint64 id = state->nextId++;
    state->running.emplace(id, *request.abortTrigger);
    std::optional<HttpResponse> response;
    std::exception_ptr failure;
    try {
        response = co_await inner->send(std::move(request));
    } catch (...) {
        failure = std::current_exception();
    }
    // Does nothing when close() has already emptied the map.
    state->running.erase(id);
    if (failure) {
        std::rethrow_exception(failure);
    }
    co_return std::move(*response);
}

void ClosableHttpClient::close() {
    state_->closed = true;
    // Taken out first: an aborted request may end inside abort() and leave the list.
    const auto running = std::exchange(state_->running, {});
    for (auto [id, trigger] : running) {
        trigger.abort();
    }
}

} // namespace zv
