/*
 * Converts the authorisation server's metadata between JSON and typed fields, and turns an OpenID
 * Connect error answer into an exception. Reading goes through small helpers that come in a
 * required and an optional form: the required ones fail on a missing key, the optional ones yield
 * an empty optional. Writing mirrors this, so an unset optional leaves no key behind, while
 * required fields are written even when empty. Action names pass through one table in both
 * directions.
 */
#include "api/oidc_auth_metadata.h"

#include "api/format_exception.h"
#include "api/json_fields.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

#include <array>
#include <utility>

namespace zv {

namespace {

// Both conversions below search this table, so a new action needs its entry here and a larger
// array size. The order matters at the end: accountManagementActionText() falls back to the last
// entry, which has to stay orgMatrixProfile to agree with the fallback of
// accountManagementActionFromText().
constexpr std::array<std::pair<AccountManagementAction, const char *>, 6> actionTexts{{
    {AccountManagementAction::orgMatrixAccountDeactivate, "org.matrix.account_deactivate"},
    {AccountManagementAction::orgMatrixCrossSigningReset, "org.matrix.cross_signing_reset"},
    {AccountManagementAction::orgMatrixDeviceDelete, "org.matrix.device_delete"},
    {AccountManagementAction::orgMatrixDeviceView, "org.matrix.device_view"},
    {AccountManagementAction::orgMatrixDevicesList, "org.matrix.devices_list"},
    {AccountManagementAction::orgMatrixProfile, "org.matrix.profile"},
}};

// The key serves only to name the culprit in the error message. Strict mode keeps QUrl from
// repairing malformed text, and an empty text fails too, since QUrl counts an empty URL as
// invalid.
QUrl parseUri(const QString &text, const QString &key) {
    QUrl url(text, QUrl::StrictMode);
    if (!url.isValid()) {
        throw FormatException(QStringLiteral("\"") + key + QStringLiteral("\" is not a URI: ") +
                              text);
    }
    return url;
}

QUrl requireUri(const QJsonObject &json, const QString &key) {
    return parseUri(requireField<QString>(json, key), key);
}

std::optional<QUrl> optionalUri(const QJsonObject &json, const QString &key) {
    const auto text = optionalField<QString>(json, key);
    return text ? std::optional(parseUri(*text, key)) : std::nullopt;
}

// Only an absent key is reported as missing; an explicit null goes on to listOf() with the key.
// optionalTexts() differs here and takes null as absent.
QStringList requireTexts(const QJsonObject &json, const QString &key) {
    const QJsonValue value = json.value(key);
    if (value.isUndefined()) {
        throwMissingField(key);
    }
    return listOf<QString>(value, key);
}

// An empty list is not the same as an absent one: [] gives a set optional holding no texts, and
// insertTextsIfSet() writes it back as [].
std::optional<QStringList> optionalTexts(const QJsonObject &json, const QString &key) {
    const QJsonValue value = json.value(key);
    if (value.isUndefined() || value.isNull()) {
        return std::nullopt;
    }
    return listOf<QString>(value, key);
}

void insertUriIfSet(QJsonObject &json, const QString &key, const std::optional<QUrl> &url) {
    if (url) {
        json.insert(key, url->toString());
    }
}

void insertTextsIfSet(QJsonObject &json, const QString &key,
                      const std::optional<QStringList> &texts) {
    if (texts) {
        json.insert(key, QJsonArray::fromStringList(*texts));
    }
}

} // namespace

QString accountManagementActionText(AccountManagementAction action) {
    for (const auto &[value, text] : actionTexts) {
        if (value == action) {
            return QString::fromLatin1(text);
        }
    }
    // Reached only for a value outside the table.
    return QString::fromLatin1(actionTexts.back().second);
}

// The match is exact and case-sensitive. The fallback does not keep the unknown text, so a list of
// "org.matrix.device_view" and "x" reads as orgMatrixDeviceView and orgMatrixProfile, and toJson()
// then writes "org.matrix.profile" in place of "x".
AccountManagementAction accountManagementActionFromText(const QString &text) {
    for (const auto &[value, known] : actionTexts) {
        if (text == QLatin1String(known)) {
            return value;
        }
    }
    return AccountManagementAction::orgMatrixProfile;
}

// The first field that fails ends the reading with an exception, so a caller never gets partly
// filled metadata. With several bad fields, the order of the reads decides which one is reported.
OidcAuthMetadata OidcAuthMetadata::fromJson(const QJsonObject &json) {
    OidcAuthMetadata metadata;
    if (const auto actions =
            optionalTexts(json, QStringLiteral("account_management_actions_supported"))) {
        QList<AccountManagementAction> read;
        for (const QString &text : *actions) {
            read.append(accountManagementActionFromText(text));
        }
        // Set even when the list is empty, so that an empty list survives a round trip instead of
        // turning into an absent key.
        metadata.accountManagementActionsSupported = read;
    }
    metadata.accountManagementUri = optionalUri(json, QStringLiteral("account_management_uri"));
    metadata.authorizationEndpoint = requireUri(json, QStringLiteral("authorization_endpoint"));
    metadata.codeChallengeMethodsSupported =
        requireTexts(json, QStringLiteral("code_challenge_methods_supported"));
    metadata.deviceAuthorizationEndpoint =
        optionalUri(json, QStringLiteral("device_authorization_endpoint"));
    metadata.grantTypesSupported = requireTexts(json, QStringLiteral("grant_types_supported"));
    metadata.issuer = requireUri(json, QStringLiteral("issuer"));
    metadata.promptValuesSupported = optionalTexts(json, QStringLiteral("prompt_values_supported"));
    metadata.registrationEndpoint = requireUri(json, QStringLiteral("registration_endpoint"));
    metadata.responseModesSupported =
        requireTexts(json, QStringLiteral("response_modes_supported"));
    metadata.responseTypesSupported =
        requireTexts(json, QStringLiteral("response_types_supported"));
    metadata.revocationEndpoint = requireUri(json, QStringLiteral("revocation_endpoint"));
    metadata.tokenEndpoint = requireUri(json, QStringLiteral("token_endpoint"));
    return metadata;
}

QJsonObject OidcAuthMetadata::toJson() const {
    QJsonObject json;
    if (accountManagementActionsSupported) {
        QJsonArray actions;
        for (AccountManagementAction action : *accountManagementActionsSupported) {
            actions.append(accountManagementActionText(action));
        }
        json.insert(QStringLiteral("account_management_actions_supported"), actions);
    }
    insertUriIfSet(json, QStringLiteral("account_management_uri"), accountManagementUri);
    json.insert(QStringLiteral("authorization_endpoint"), authorizationEndpoint.toString());
    json.insert(QStringLiteral("code_challenge_methods_supported"),
                QJsonArray::fromStringList(codeChallengeMethodsSupported));
    insertUriIfSet(json, QStringLiteral("device_authorization_endpoint"),
                   deviceAuthorizationEndpoint);
    json.insert(QStringLiteral("grant_types_supported"),
                QJsonArray::fromStringList(grantTypesSupported));
    json.insert(QStringLiteral("issuer"), issuer.toString());
    insertTextsIfSet(json, QStringLiteral("prompt_values_supported"), promptValuesSupported);
    json.insert(QStringLiteral("registration_endpoint"), registrationEndpoint.toString());
    json.insert(QStringLiteral("response_modes_supported"),
                QJsonArray::fromStringList(responseModesSupported));
    json.insert(QStringLiteral("response_types_supported"),
                QJsonArray::fromStringList(responseTypesSupported));
    json.insert(QStringLiteral("revocation_endpoint"), revocationEndpoint.toString());
    json.insert(QStringLiteral("token_endpoint"), tokenEndpoint.toString());
    return json;
}

// The base class is initialised first and builds its message from a copy of the text; only then is
// the parameter moved into the member. Moving it any earlier would leave the message without the
// error code.
OidcError::OidcError(QString error)
    : Exception(QStringLiteral("OpenID Connect error: ") + error)
    , error_(std::move(error)) {}

// The status code is not judged here, only quoted when the body is unusable, so the caller decides
// beforehand that the response is an error.
OidcError OidcError::fromResponse(const HttpResponse &response) {
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(response.body, &parseError);
    // Valid JSON is not enough: an array such as [] parses without error but is refused here as
    // well.
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        throw FormatException(
            QStringLiteral("The OpenID Connect error answer is not a JSON object (status %1)")
                .arg(response.statusCode));
    }
    const QJsonObject json = document.object();
    OidcError error(requireField<QString>(json, QStringLiteral("error")));
    // The description is not kept; the call is made for its type check, so a mistyped value fails
    // the reading just as a mistyped "error" does.
    optionalField<QString>(json, QStringLiteral("error_description"));
    return error;
}

} // namespace zv
