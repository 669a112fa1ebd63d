#pragma once

#include "api/http_client.h"

#include <memory>

class QNetworkAccessManager;

namespace zv {

// The platform HTTP client: sends each request once over a network access manager
// made by createNetworkAccessManager(), so the process-wide connection guard applies.
// Never follows redirects itself; callers that want them follow them. HTTP error
// statuses are responses; only transport failures raise HttpException.
class NetworkHttpClient : public HttpClient {
public:
    NetworkHttpClient();
    ~NetworkHttpClient() override;
    NetworkHttpClient(const NetworkHttpClient &) = delete;
    NetworkHttpClient &operator=(const NetworkHttpClient &) = delete;

    QCoro::Task<HttpResponse> send(HttpRequest request) override;

private:
    std::unique_ptr<QNetworkAccessManager> manager_;
};

} // namespace zv
