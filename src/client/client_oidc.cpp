#include "api/format_exception.h"
#include "api/logger.h"
#include "api/oidc_auth_metadata.h"
#include "api/query_parameters.h"
#include "client/client.h"

#include <QJsonDocument>
#include <QJsonParseError>

namespace zv {

namespace {

HttpRequest formPost(const QUrl &url, const QueryParameters &fields) {
    HttpRequest request;
    request.method = "POST";
    request.url = url;
    request.headers.set("content-type", "application/x-www-form-urlencoded");
    request.body = fields.formEncoded();
    return request;
}

void warnUnexpectedStatus(int status, const QString &what) {
    Logger::instance().warning(QStringLiteral("Expected a status code of 200 but got ") +
                               QString::number(status) + QStringLiteral(" for ") + what +
                               QLatin1Char('.'));
}

} // namespace

QCoro::Task<OidcAuthMetadata> Client::getAuthMetadataCached() {
    co_return co_await cachedRequest<OidcAuthMetadata>(
        QStringLiteral("auth_metadata"), [this] { return getAuthMetadata(); },
        [](const OidcAuthMetadata &metadata) { return metadata.toJson(); },
        &OidcAuthMetadata::fromJson);
}

QCoro::Task<TokenRefreshResult> Client::refreshOidcToken(QString clientId, QString refreshToken) {
    const OidcAuthMetadata metadata = co_await getAuthMetadataCached();
    // The token endpoint authenticates the client by its id, never by the access token.
    HttpRequest request = formPost(metadata.tokenEndpoint,
                                   {{QStringLiteral("grant_type"), QStringLiteral("refresh_token")},
                                    {QStringLiteral("refresh_token"), refreshToken},
                                    {QStringLiteral("client_id"), clientId}});
    const HttpResponse response = co_await httpClient->send(std::move(request));
    if (response.statusCode > 399) {
        throw OidcError::fromResponse(response);
    }
    if (response.statusCode != 200) {
        warnUnexpectedStatus(response.statusCode, QStringLiteral("OIDC refresh"));
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(response.body, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        throw FormatException(QStringLiteral("The OIDC token answer is not a JSON object"));
    }
    co_return TokenRefreshResult::fromOidcTokenResponse(document.object());
}

QCoro::Task<void> Client::revokeOidcToken(QString clientId, QString accessToken) {
    const OidcAuthMetadata metadata = co_await getAuthMetadataCached();
    HttpRequest request = formPost(metadata.revocationEndpoint,
                                   {{QStringLiteral("token"), accessToken},
                                    {QStringLiteral("token_type"), QStringLiteral("access_token")},
                                    {QStringLiteral("client_id"), clientId}});
    const HttpResponse response = co_await httpClient->send(std::move(request));
    if (response.statusCode > 399) {
        throw OidcError::fromResponse(response);
    }
    if (response.statusCode != 200) {
        warnUnexpectedStatus(response.statusCode, QStringLiteral("revoke OIDC token"));
    }
}

} // namespace zv
