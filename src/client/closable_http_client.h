#pragma once

#include "api/http_client.h"

#include <map>
#include <memory>

namespace zv {

// Keeps track of the requests under way, so that a client that goes can end them: after
// close() nothing of its owner waits on the network any more.
class ClosableHttpClient : public HttpClient {
public:
    explicit ClosableHttpClient(std::shared_ptr<HttpClient> inner);

    // Fails with HttpException once closed.
    QCoro::Task<HttpResponse> send(HttpRequest request) override;

    // Aborts every request under way, so that each fails with HttpException, and refuses
    // every later one.
    void close();

private:
    struct State {
        bool closed = false;
        quint64 nextId = 0;
        std::map<quint64, AbortTrigger> running;
    };

    std::shared_ptr<HttpClient> inner_;
    // Shared with the requests, which may outlive this object.
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

} // namespace zv
