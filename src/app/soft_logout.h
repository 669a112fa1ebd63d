#pragma once

#include "api/exception.h"

#include <qcorotask.h>

#include <exception>
#include <functional>

namespace zv {

class Client;

// A session refresh failed in a way that does not end the session: the client keeps it and
// refreshes again later.
class SessionKeptError : public Exception {
public:
    explicit SessionKeptError(std::exception_ptr cause);
    const std::exception_ptr &cause() const { return cause_; }

private:
    std::exception_ptr cause_;
};

// The soft-logout handler of every account: refreshes the access token. Only a refusal that
// says the session is gone (unknown token, forbidden, deactivated) ends it.
QCoro::Task<void> refreshSessionAfterSoftLogout(Client &client);
// The same over any refresh action.
QCoro::Task<void> refreshSessionAfterSoftLogout(std::function<QCoro::Task<void>()> refresh);

} // namespace zv
