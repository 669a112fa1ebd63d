#pragma once

#include "api/http_client.h"

#include <QList>
#include <QPointer>

#include <memory>

class QNetworkAccessManager;
class QNetworkReply;

namespace zv {

// The platform HTTP client: sends each request once over a network access manager
// made by createNetworkAccessManager(), so the process-wide connection guard applies.
// Never follows redirects itself; callers that want them follow them. HTTP error
// statuses are responses; only transport failures raise HttpException.
//
// All clients of one thread share that thread's manager (and so its connections).
// Qt's managers are not safe to destroy while their network thread still works on a
// request, so a manager lives as long as its thread; a client only aborts its own
// requests when it goes. A replaced connection guard gets a new manager from the
// next client on.
class NetworkHttpClient : public HttpClient {
public:
    NetworkHttpClient();
    ~NetworkHttpClient() override;
    NetworkHttpClient(const NetworkHttpClient &) = delete;
    NetworkHttpClient &operator=(const NetworkHttpClient &) = delete;

    QCoro::Task<HttpResponse> send(HttpRequest request) override;

private:
    QNetworkAccessManager *manager_;
    // Requests this client started that have not finished yet.
    std::shared_ptr<QList<QPointer<QNetworkReply>>> pending_ =
        std::make_shared<QList<QPointer<QNetworkReply>>>();
};

} // namespace zv
