#pragma once

#include "api/exception.h"

#include <QString>
#include <qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>

namespace zv {

class Clock;
class Client;
class HttpClient;

// A crypto-identity step that cannot go on in the account's current state; the job retries.
class CryptoIdentityStateError : public Exception {
public:
    using Exception::Exception;
};

// The company server's side of an identity reset: it gives the password the homeserver
// takes for the interactive authentication of new cross-signing keys.
class EscrowClient {
public:
    using TokenProvider = std::function<QCoro::Task<QString>()>;

    static constexpr std::chrono::seconds timeout{20};

    EscrowClient(QString baseUrl, std::shared_ptr<HttpClient> http, std::shared_ptr<Clock> clock,
                 TokenProvider tokenProvider);

    const QString &baseUrl() const { return baseUrl_; }

    // Fails with "UIA unavailable" unless the server gives a non-empty password.
    QCoro::Task<QString> fetchResetPassword();

private:
    QString baseUrl_;
    std::shared_ptr<HttpClient> http_;
    std::shared_ptr<Clock> clock_;
    TokenProvider tokenProvider_;
};

// The escrow client of the account at the company service's address; the OpenID token
// is asked of the account's homeserver.
std::shared_ptr<EscrowClient> makeEscrowClient(Client &client, const QString &baseUrl);

} // namespace zv
