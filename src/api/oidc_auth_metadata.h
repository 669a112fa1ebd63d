#pragma once

#include "api/exception.h"
#include "api/http_client.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace zv {

// What an account-management page of the authorisation server offers.
enum class AccountManagementAction {
    orgMatrixAccountDeactivate,
    orgMatrixCrossSigningReset,
    orgMatrixDeviceDelete,
    orgMatrixDeviceView,
    orgMatrixDevicesList,
    orgMatrixProfile,
};

QString accountManagementActionText(AccountManagementAction action);
// A text of no known action reads as orgMatrixProfile.
AccountManagementAction accountManagementActionFromText(const QString &text);

// The answer of GET "_matrix/client/v1/auth_metadata": where the OpenID Connect server of
// the homeserver has its endpoints.
struct OidcAuthMetadata {
    std::optional<QList<AccountManagementAction>> accountManagementActionsSupported;
    std::optional<QUrl> accountManagementUri;
    QUrl authorizationEndpoint;
    QStringList codeChallengeMethodsSupported;
    std::optional<QUrl> deviceAuthorizationEndpoint;
    QStringList grantTypesSupported;
    QUrl issuer;
    std::optional<QStringList> promptValuesSupported;
    QUrl registrationEndpoint;
    QStringList responseModesSupported;
    QStringList responseTypesSupported;
    QUrl revocationEndpoint;
    QUrl tokenEndpoint;

    // Fails with a FormatException when a required key is missing or a value is mistyped.
    static OidcAuthMetadata fromJson(const QJsonObject &json);
    QJsonObject toJson() const;

    bool operator==(const OidcAuthMetadata &) const = default;
};

// The error answer of an OpenID Connect token or revocation endpoint.
class OidcError : public Exception {
public:
    explicit OidcError(QString error);

    const QString &error() const { return error_; }

    // The body must be a JSON object with a text "error"; otherwise a FormatException.
    static OidcError fromResponse(const HttpResponse &response);

private:
    QString error_;
};

} // namespace zv
