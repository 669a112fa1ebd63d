#pragma once

#include "api/exception.h"

#include <QString>

#include <exception>
#include <optional>

namespace zv {

enum class LoginState { loggedIn, loggedOut, softLoggedOut };
enum class SessionClearReason { initFailed, logout, softLogoutRefreshFailed, unknownToken };
enum class InitState { initializing, migratingDatabase, settingUpEncryption, finished, error };
enum class ShareKeysWith { all, crossVerifiedIfEnabled, crossVerified, directlyVerifiedOnly };
enum class KeyVerificationMethod { emoji, numbers, qrScan, qrShow };
enum class SyncStatus { waitingForResponse, processing, cleaningUp, finished, error };

// Log texts print a value as its enumeration's name, a dot and the value's name.
QString toText(LoginState value);
QString toText(SessionClearReason value);
QString toText(InitState value);
QString toText(SyncStatus value);

// A failure reported on a client stream rather than thrown.
struct ClientErrorEvent {
    std::exception_ptr exception;

    QString text() const { return exceptionText(exception); }
};

struct SyncStatusUpdate {
    SyncStatus status = SyncStatus::waitingForResponse;
    std::optional<ClientErrorEvent> error;
    std::optional<double> progress;
};

// The sync request failed for any reason other than a Matrix error answer.
class SyncConnectionException : public Exception {
public:
    SyncConnectionException(QString message = QStringLiteral("Could not connect to the server"))
        : Exception(std::move(message)) {}
};

// The session cannot be renewed at all: no refresh token is kept, or the homeserver offers
// no token refresh. Trying again would never help; the session ends as a soft logout.
class SessionRefreshUnavailableException : public Exception {
public:
    using Exception::Exception;
};

// Wrong use of Client::init.
class ClientInitPreconditionError : public Exception {
public:
    using Exception::Exception;
    QString toString() const override {
        return QStringLiteral("Client Init Precondition Error: ") + message();
    }
};

// Client::init failed for another reason; the session was cleared.
class ClientInitException : public Exception {
public:
    explicit ClientInitException(std::exception_ptr cause)
        : Exception(exceptionText(cause))
        , cause_(std::move(cause)) {}
    const std::exception_ptr &cause() const { return cause_; }

private:
    std::exception_ptr cause_;
};

} // namespace zv
