#pragma once

#include <QString>
#include <qcorotask.h>

#include <memory>

namespace zv {

class Client;

// Where the sign-in pages take their client from and hand the signed-in client to: the
// multi-account controller (ClientsController::loginClient and addClient) and the router
// (AppRouter::go).
class SignInTarget {
public:
    virtual ~SignInTarget() = default;

    // The client to sign in with; fails with AccountLimitReachedException (declared with
    // ClientsController) when three accounts are signed in.
    virtual QCoro::Task<std::shared_ptr<Client>> loginClient() = 0;
    // Adds the signed-in client and makes it active; for a user already signed in, drops
    // the new session and gives the existing client.
    virtual QCoro::Task<std::shared_ptr<Client>> addClient(std::shared_ptr<Client> client) = 0;
    virtual void goToRoute(const QString &path) = 0;
    // A new account signed in as the user (not one already signed in): the app may ask for
    // what the account still lacks, such as the name coworkers see.
    virtual void onSignedIn(std::shared_ptr<Client> /*client*/, QString /*userId*/) {}
};

} // namespace zv
