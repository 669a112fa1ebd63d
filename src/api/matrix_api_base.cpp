#include "api/matrix_api_base.h"

#include "api/exception.h"
#include "api/json_text.h"
#include "api/matrix_exception.h"

namespace zv {

QByteArray requestTypeName(RequestType type) {
    switch (type) {
    case RequestType::GET:
        return "GET";
    case RequestType::POST:
        return "POST";
    case RequestType::PUT:
        return "PUT";
    case RequestType::DELETE:
        return "DELETE";
    }
    return "GET";
}

QString encodeUriComponent(const QString &text) {
    return QString::fromLatin1(QUrl::toPercentEncoding(text, "!*'()"));
}

QString expandPath(const char *pattern, const QStringList &parameters) {
    const QString source = QString::fromLatin1(pattern);
    QString path;
    qsizetype next = 0;
    qsizetype position = 0;
    while (position < source.size()) {
        const qsizetype open = source.indexOf(QLatin1Char('{'), position);
        if (open < 0) {
            path += QStringView(source).mid(position);
            break;
        }
        const qsizetype close = source.indexOf(QLatin1Char('}'), open);
        Q_ASSERT(close > open);
        path += QStringView(source).mid(position, open - position);
        Q_ASSERT_X(next < parameters.size(), "expandPath", pattern);
        const QString parameter = parameters.value(next++);
        if (parameter == QLatin1String(".") || parameter == QLatin1String("..")) {
            throw Exception(QStringLiteral("Invalid path parameter \"") + parameter +
                            QStringLiteral("\" for ") + source);
        }
        path += encodeUriComponent(parameter);
        position = close + 1;
    }
    Q_ASSERT_X(next == parameters.size(), "expandPath", pattern);
    return path;
}

QJsonObject wholeAnswer(const QJsonObject &answer) {
    return answer;
}

QJsonObject requireJsonObject(const QJsonValue &value) {
    if (!value.isObject()) {
        throw FormatException(QStringLiteral("Expected a JSON object"));
    }
    return value.toObject();
}

MatrixApiBase::MatrixApiBase(std::shared_ptr<HttpClient> httpClient, std::optional<QUrl> homeserver,
                             std::optional<QString> bearerToken)
    : httpClient(std::move(httpClient))
    , homeserver(std::move(homeserver))
    , bearerToken(std::move(bearerToken)) {}

QUrl MatrixApiBase::resolve(const QString &encodedPath, const QueryParameters &query) const {
    if (!homeserver) {
        throw Exception(QStringLiteral("No homeserver specified."));
    }
    QUrl reference;
    reference.setPath(encodedPath, QUrl::TolerantMode);
    if (!query.isEmpty()) {
        reference.setQuery(QString::fromLatin1(query.formEncoded()), QUrl::TolerantMode);
    }
    return homeserver->resolved(reference);
}

HttpRequest MatrixApiBase::buildEndpointRequest(RequestType method, const QString &encodedPath,
                                                Authorization authorization,
                                                const QueryParameters &query,
                                                const std::optional<QJsonObject> &body) const {
    HttpRequest request;
    request.method = requestTypeName(method);
    request.url = resolve(encodedPath, query);
    switch (authorization) {
    case Authorization::required:
        if (!bearerToken) {
            throw Exception(QStringLiteral("No access token specified."));
        }
        request.headers.set("authorization", "Bearer " + bearerToken->toUtf8());
        break;
    case Authorization::whenPresent:
        if (bearerToken) {
            request.headers.set("authorization", "Bearer " + bearerToken->toUtf8());
        }
        break;
    case Authorization::never:
        break;
    }
    if (body) {
        request.headers.set("content-type", "application/json");
        request.body = encodeJson(*body);
    }
    return request;
}

QCoro::Task<QJsonValue> MatrixApiBase::sendEndpointRequest(HttpRequest request) {
    // Held here so that the client outlives a request its owner gave up on.
    const std::shared_ptr<HttpClient> client = httpClient;
    Q_ASSERT(client);
    const HttpResponse response = co_await client->send(std::move(request));
    if (response.statusCode != 200) {
        throwMatrixErrorResponse(response.body, response.statusCode);
    }
    co_return decodeJson(decodeUtf8Strict(response.body));
}

} // namespace zv
