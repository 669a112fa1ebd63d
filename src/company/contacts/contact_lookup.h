#pragma once

#include "api/clock.h"
#include "api/exception.h"
#include "api/http_client.h"

#include <QString>
#include <qcorotask.h>

#include <memory>
#include <optional>

namespace zv {

class Client;

// The colleague the company server found for a username.
struct ContactLookupResult {
    QString userId;
    QString displayName;
    // Only an "mxc://" address.
    std::optional<QString> avatarUrl;

    bool operator==(const ContactLookupResult &) const = default;
};

enum class ContactLookupErrorKind { invalidInput, invalidId };

// A lookup refused before it was sent (no username in the text) or by the server ("invalid_id").
// Other failures are SignInServiceError rateLimited or unavailable.
class ContactLookupError : public Exception {
public:
    explicit ContactLookupError(ContactLookupErrorKind kind);
    ContactLookupErrorKind kind() const { return kind_; }

private:
    ContactLookupErrorKind kind_;
};

// Where a lookup goes: the company service address, the company-only HTTP stack.
struct LookupEndpoint {
    QString baseUrl;
    std::shared_ptr<HttpClient> http;
    std::shared_ptr<Clock> clock;
};

// "<base>/lookup" with the username the text names ({"login_id", "openid_token"}); none when
// no one has the username.
QCoro::Task<std::optional<ContactLookupResult>> lookupContactByLoginId(LookupEndpoint endpoint,
                                                                       QString text, QString token);
// The same with a fresh OpenID token of the client's user.
QCoro::Task<std::optional<ContactLookupResult>> lookupContactByUsername(Client &client,
                                                                        QString text);

} // namespace zv
