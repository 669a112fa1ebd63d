/*
 * Runs the one-time work after sign-in and then moves on to the next location. Device naming and
 * the decryption retry are detached, so navigation does not wait for them.
 */
#include "pages/post_sign_in/post_sign_in_landing_controller.h"

#include "api/async.h"
#include "client/client.h"

namespace zv {

namespace {

// Both hold the client, which the sign-out of the account may drop meanwhile.
QCoro::Task<void> nameDevice(std::shared_ptr<Client> client, QString defaultName, QString name) {
    co_await client->nameDeviceAfterLogin(std::move(defaultName), std::move(name));
}

QCoro::Task<void> retryDecryptLastEvents(std::shared_ptr<Client> client) {
    co_await client->retryDecryptLastEvents();
}

} // namespace

PostSignInLandingController::PostSignInLandingController(PostSignInLandingEnvironment environment,
                                                         QObject *parent)
    : QObject(parent)
    , environment_(std::move(environment)) {}

void PostSignInLandingController::start() {
    if (started_) {
        return;
    }
    // Set before the signal, so a start() called from a slot of startedChanged returns at once.
    started_ = true;
    emit startedChanged();
    // Without an active client the account work is skipped, but the navigation below still
    // happens.
    if (const std::shared_ptr<Client> client =
            environment_.activeClient ? environment_.activeClient() : nullptr) {
        // Called before the two background tasks are started.
        if (environment_.ensureCryptoIdentity) {
            environment_.ensureCryptoIdentity(*client);
        }
        runDetached(nameDevice(client, environment_.defaultDeviceName, environment_.deviceName));
        runDetached(retryDecryptLastEvents(client));
    }
    if (environment_.go) {
        environment_.go(nextLocation);
    }
}

} // namespace zv
