#include "company/http/company_only_http_client.h"

#include "company/http/company_server_only_exception.h"

namespace zv {

namespace {

bool isRedirectStatus(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool sameOrigin(const QUrl &a, const QUrl &b) {
    const auto defaultPort = [](const QUrl &url) {
        return url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80;
    };
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
           a.host(QUrl::FullyEncoded).compare(b.host(QUrl::FullyEncoded), Qt::CaseInsensitive) ==
               0 &&
           a.port(defaultPort(a)) == b.port(defaultPort(b));
}

} // namespace

CompanyOnlyHttpClient::CompanyOnlyHttpClient(std::shared_ptr<HttpClient> inner,
                                             CompanyHostRule rule)
    : inner_(std::move(inner))
    , rule_(std::move(rule)) {}

QCoro::Task<HttpResponse> CompanyOnlyHttpClient::send(HttpRequest request) {
    // The send may outlive this wrapper; it keeps its own references.
    const std::shared_ptr<HttpClient> inner = inner_;
    const CompanyHostRule rule = rule_;

    ensureCompanyUrl(request.url, rule);

    QByteArray method = request.method;
    QUrl url = request.url;
    HttpHeaders headers = request.headers;
    // Kept whole so that a 307 or 308 can send it again.
    const QByteArray body = std::move(request.body);
    bool sendBody = true;

    for (int hop = 0;; ++hop) {
        ensureCompanyUrl(url, rule);

        HttpRequest hopRequest;
        hopRequest.method = method;
        hopRequest.url = url;
        hopRequest.headers = headers;
        hopRequest.followRedirects = false;
        hopRequest.abortTrigger = request.abortTrigger;
        if (sendBody) {
            hopRequest.body = body;
            hopRequest.contentLength = request.contentLength;
        } else {
            hopRequest.contentLength = 0;
        }

        HttpResponse response = co_await inner->send(std::move(hopRequest));
        const std::optional<QByteArray> location = response.headers.value("location");
        if (!request.followRedirects || !isRedirectStatus(response.statusCode) || !location) {
            co_return response;
        }

        const QUrl next = url.resolved(QUrl::fromEncoded(*location));
        // A foreign target is refused even when the limit is reached as well.
        ensureCompanyUrl(next, rule);
        if (hop >= redirectLimit) {
            throw CompanyServerOnlyException::tooManyRedirects(url);
        }
        if (!sameOrigin(url, next)) {
            // Stays removed for the rest of the chain, also back on the first origin.
            headers.remove("authorization");
            headers.remove("cookie");
            headers.remove("host");
        }
        const int status = response.statusCode;
        if ((status == 303 && method != "HEAD") ||
            ((status == 301 || status == 302) && method == "POST")) {
            headers.remove("content-type");
            headers.remove("content-length");
            method = "GET";
            sendBody = false;
        }
        url = next;
    }
}

} // namespace zv
