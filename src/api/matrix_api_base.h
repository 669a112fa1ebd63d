#pragma once

#include "api/http_client.h"
#include "api/query_parameters.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <qcorotask.h>

#include <memory>
#include <optional>
#include <type_traits>

namespace zv {

enum class RequestType { GET, POST, PUT, DELETE };

QByteArray requestTypeName(RequestType type);

// Whether an endpoint carries "authorization: Bearer <token>".
enum class Authorization {
    // Sent always; without a token the call fails before anything is sent.
    required,
    // Sent when a token is set.
    whenPresent,
    never,
};

// One endpoint of the client-server API as one row: the method, the path with its
// "{name}" parameters (no leading "/"), the authorization it needs and how its result is
// read from the 200 answer. Queries and bodies come from the operation's arguments.
template <typename Result>
struct Endpoint {
    using Extract = Result (*)(const QJsonObject &);

    RequestType method;
    const char *path;
    Authorization authorization = Authorization::required;
    // Unused for Result = void: the answer is decoded and dropped.
    Extract result = nullptr;
};

// Percent-encoding of one URI component: UTF-8, with ASCII letters, digits and
// - _ . ! ~ * ' ( ) kept, every other byte as "%" and two upper-case hex digits.
QString encodeUriComponent(const QString &text);

// The path pattern with each "{name}" replaced by the next parameter, encoded as one
// component. A parameter "." or ".." is refused: as a path segment it would step to
// another endpoint when the address is resolved.
QString expandPath(const char *pattern, const QStringList &parameters);

// The result of endpoints that give the answer object as it is.
QJsonObject wholeAnswer(const QJsonObject &answer);

// The answer's object of an endpoint that names a result; a plain failure for any other
// JSON value.
QJsonObject requireJsonObject(const QJsonValue &value);

// What every request to the homeserver needs.
class MatrixApiBase {
public:
    explicit MatrixApiBase(std::shared_ptr<HttpClient> httpClient = nullptr,
                           std::optional<QUrl> homeserver = std::nullopt,
                           std::optional<QString> bearerToken = std::nullopt);
    virtual ~MatrixApiBase() = default;

    std::shared_ptr<HttpClient> httpClient;
    std::optional<QUrl> homeserver;
    std::optional<QString> bearerToken;

    // The encoded relative reference (path and query) resolved against the homeserver by
    // RFC 3986; fails with "No homeserver specified." without one.
    QUrl resolve(const QString &encodedPath, const QueryParameters &query = {}) const;

protected:
    // Runs one endpoint: builds and sends the request, accepts only status 200 (anything
    // else goes through throwMatrixErrorResponse) and reads the result from the answer,
    // which must be strict UTF-8 JSON even when the endpoint returns nothing. An abort
    // trigger lets the caller give the request up.
    template <typename Result>
    QCoro::Task<Result> call(Endpoint<Result> endpoint, QStringList pathParameters = {},
                             QueryParameters query = {},
                             std::optional<QJsonObject> body = std::nullopt,
                             std::optional<AbortTrigger> abort = std::nullopt);

    // The request of an endpoint; fails before anything is sent when the homeserver, or a
    // required token, is missing.
    HttpRequest buildEndpointRequest(RequestType method, const QString &encodedPath,
                                     Authorization authorization, const QueryParameters &query,
                                     const std::optional<QJsonObject> &body) const;

    // Sends an endpoint request; the decoded JSON of a 200 answer.
    QCoro::Task<QJsonValue> sendEndpointRequest(HttpRequest request);
};

template <typename Result>
QCoro::Task<Result> MatrixApiBase::call(Endpoint<Result> endpoint, QStringList pathParameters,
                                        QueryParameters query, std::optional<QJsonObject> body,
                                        std::optional<AbortTrigger> abort) {
    HttpRequest request =
        buildEndpointRequest(endpoint.method, expandPath(endpoint.path, pathParameters),
                             endpoint.authorization, query, body);
    request.abortTrigger = std::move(abort);
    const QJsonValue json = co_await sendEndpointRequest(std::move(request));
    if constexpr (std::is_void_v<Result>) {
        co_return;
    } else {
        co_return endpoint.result(requireJsonObject(json));
    }
}

} // namespace zv
