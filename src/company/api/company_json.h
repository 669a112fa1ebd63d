#pragma once

#include "api/clock.h"
#include "api/http_client.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QUrl>
#include <qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>

namespace zv {

// What the company server's endpoints share: the JSON POST, its address and its values.

inline constexpr std::chrono::seconds companyRequestTimeout{20};

// The base without its trailing "/"s, then "/", then the path.
QUrl companyEndpointUrl(const QString &baseUrl, const QString &path);

// POSTs the object as JSON; fails with TimeoutException after the timeout, or with the
// transport's failure.
QCoro::Task<HttpResponse> postCompanyJson(std::shared_ptr<HttpClient> http,
                                          std::shared_ptr<Clock> clock, QUrl url, QJsonObject body,
                                          std::chrono::milliseconds timeout);

// The body decoded by its charset and parsed; none unless it is a JSON object.
std::optional<QJsonObject> companyJsonObject(const HttpResponse &response);

// A JSON number with no fraction, else none.
std::optional<qint64> jsonInteger(const QJsonValue &value);
// A non-empty JSON text, else none.
std::optional<QString> jsonNonEmptyText(const QJsonValue &value);

} // namespace zv
