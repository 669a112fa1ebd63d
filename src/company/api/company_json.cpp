#include "company/api/company_json.h"

#include "api/async.h"
#include "api/json_text.h"
#include "api/matrix_exception.h"

#include <cmath>

namespace zv {

QUrl companyEndpointUrl(const QString &baseUrl, const QString &path) {
    QString base = baseUrl;
    while (base.endsWith(QLatin1Char('/'))) {
        base.chop(1);
    }
    return QUrl(base + QLatin1Char('/') + path);
}

QCoro::Task<HttpResponse> postCompanyJson(std::shared_ptr<HttpClient> http,
                                          std::shared_ptr<Clock> clock, QUrl url, QJsonObject body,
                                          std::chrono::milliseconds timeout) {
    HttpRequest request;
    request.method = "POST";
    request.url = std::move(url);
    request.headers.set("Content-Type", "application/json");
    request.body = encodeJson(body);
    const AbortTrigger abort;
    request.abortTrigger = abort;
    QCoro::Task<HttpResponse> sending = http->send(std::move(request));
    co_return co_await withTimeout(std::move(sending), *clock, timeout,
                                   QStringLiteral("The company server did not answer in time"),
                                   abort);
}

std::optional<QJsonObject> companyJsonObject(const HttpResponse &response) {
    try {
        const QJsonValue value = decodeJson(decodeResponseText(response));
        if (value.isObject()) {
            return value.toObject();
        }
    } catch (const Exception &) {
    }
    return std::nullopt;
}

std::optional<qint64> jsonInteger(const QJsonValue &value) {
    if (!value.isDouble()) {
        return std::nullopt;
    }
    const double number = value.toDouble();
    if (!std::isfinite(number) || std::trunc(number) != number || std::fabs(number) > 9.0e15) {
        return std::nullopt;
    }
    return static_cast<qint64>(number);
}

std::optional<QString> jsonNonEmptyText(const QJsonValue &value) {
    if (!value.isString() || value.toString().isEmpty()) {
        return std::nullopt;
    }
    return value.toString();
}

} // namespace zv
