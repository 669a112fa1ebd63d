/*
 * Asks the company server who has a typed username and reads the answer into a result, nullopt for
 * an unknown name, or a typed error. lookupContactByUsername checks the text, gets a token and
 * passes both to lookupContactByLoginId, which parses the text and lets lookUp send the POST and
 * judge the reply. The text is parsed in both entry points because the second can also be called
 * directly with a token.
 */
#include "company/contacts/contact_lookup.h"

#include "client/client.h"
#include "company/api/company_json.h"
#include "company/api/company_openid.h"
#include "company/contacts/contact_profiles.h"
#include "company/signin/company_auth_api.h"

namespace zv {
namespace {

constexpr qint64 defaultRetryAfterSeconds = 3600;

SignInServiceError unavailable() {
    return SignInServiceError(SignInServiceErrorKind::unavailable);
}

QCoro::Task<std::optional<ContactLookupResult>> lookUp(LookupEndpoint endpoint, QString username,
                                                       QString token) {
    QJsonObject body{{QStringLiteral("login_id"), username},
                     {QStringLiteral("openid_token"), token}};
    const QUrl url = companyEndpointUrl(endpoint.baseUrl, QStringLiteral("lookup"));
    const HttpResponse response = co_await postCompanyJson(endpoint.http, endpoint.clock, url,
                                                           std::move(body), companyRequestTimeout);
    const std::optional<QJsonObject> answer = companyJsonObject(response);
    // Checked before the status: a 404 without a readable JSON object throws unavailable instead
    // of passing for an unknown username.
    if (!answer) {
        throw unavailable();
    }
    const QJsonValue error = answer->value(QStringLiteral("error"));
    if (response.statusCode == 404 && error == QJsonValue(QStringLiteral("not_found"))) {
        co_return std::nullopt;
    }
    if (response.statusCode == 400 && error == QJsonValue(QStringLiteral("invalid_id"))) {
        throw ContactLookupError(ContactLookupErrorKind::invalidId);
    }
    // The server's retry_after is used when it is an integer, else the wait is 3600 seconds, one
    // hour.
    if (response.statusCode == 429) {
        throw SignInServiceError(SignInServiceErrorKind::rateLimited,
                                 jsonInteger(answer->value(QStringLiteral("retry_after")))
                                     .value_or(defaultRetryAfterSeconds));
    }
    const QJsonValue userId = answer->value(QStringLiteral("user_id"));
    const QJsonValue displayName = answer->value(QStringLiteral("displayname"));
    // The id needs a leading "@" and a ":" somewhere: "@anna:example.org" passes, "anna" makes the
    // whole answer unavailable.
    if (response.statusCode != 200 || !userId.isString() ||
        !userId.toString().startsWith(QLatin1Char('@')) ||
        !userId.toString().contains(QLatin1Char(':')) || !displayName.isString()) {
        throw unavailable();
    }
    ContactLookupResult result{userId.toString(), displayName.toString(), std::nullopt};
    const QJsonValue avatar = answer->value(QStringLiteral("avatar_url"));
    // An avatar with another scheme is dropped and the result is still returned.
    if (avatar.isString() && avatar.toString().startsWith(QLatin1String("mxc://"))) {
        result.avatarUrl = avatar.toString();
    }
    co_return result;
}

} // namespace

ContactLookupError::ContactLookupError(ContactLookupErrorKind kind)
    : Exception(kind == ContactLookupErrorKind::invalidInput
                    ? QStringLiteral("Contact lookup: no username")
                    : QStringLiteral("Contact lookup: invalid id"))
    , kind_(kind) {}

QCoro::Task<std::optional<ContactLookupResult>>
lookupContactByLoginId(LookupEndpoint endpoint, QString text, QString token) {
    const std::optional<QString> username = parseUserSearchInput(text);
    if (!username) {
        throw ContactLookupError(ContactLookupErrorKind::invalidInput);
    }
    // The two known error types pass through unchanged; anything else thrown on the way becomes
    // unavailable, so callers have two types to handle.
    try {
        co_return co_await lookUp(std::move(endpoint), *username, std::move(token));
    } catch (const ContactLookupError &) {
        throw;
    } catch (const SignInServiceError &) {
        throw;
    } catch (...) {
        throw unavailable();
    }
}

QCoro::Task<std::optional<ContactLookupResult>> lookupContactByUsername(Client &client,
                                                                        QString text) {
    // Stands before the token request, so text without a username costs no token, and outside the
    // try, which would turn invalidInput into unavailable.
    if (!parseUserSearchInput(text)) {
        throw ContactLookupError(ContactLookupErrorKind::invalidInput);
    }
    LookupEndpoint endpoint{companyServiceUrl(), client.httpClient, client.sharedClock()};
    QString token;
    try {
        token = co_await freshCompanyOpenIdToken(client);
    } catch (...) {
        throw unavailable();
    }
    co_return co_await lookupContactByLoginId(std::move(endpoint), std::move(text),
                                              std::move(token));
}

} // namespace zv
