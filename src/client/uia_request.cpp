/*
 * Takes one authenticated call through its states. run sets loading, awaits the subclass's runCall
 * and turns its return or exception into done, fail or waitForUser; from waitForUser the next run
 * goes back to loading. State changes go through setState, which tells the callback and, at done
 * or fail, emits the signal that finished waits for. run and cancel store error_ before they set
 * fail, so that whoever is woken finds it.
 */
#include "client/uia_request.h"

#include "api/exception.h"
#include "api/matrix_exception.h"

#include <qcorosignal.h>

#include <algorithm>

namespace zv {

// Example: with A completed, the flows [A, B], [A, C], [A, B, D] and [D, E] give B and C: the
// third repeats B and the fourth does not start with A. The order within the completed part does
// not matter, and a flow with no stage left adds nothing.
QStringList uiaNextStages(const QList<AuthenticationFlow> &flows, const QStringList &completed) {
    QStringList next;
    for (const AuthenticationFlow &flow : flows) {
        if (flow.stages.size() < completed.size()) {
            continue;
        }
        const QStringList done = flow.stages.mid(0, completed.size());
        const bool follows =
            std::all_of(completed.begin(), completed.end(),
                        [&](const QString &stage) { return done.contains(stage); });
        if (follows && flow.stages.size() > completed.size() &&
            !next.contains(flow.stages.at(completed.size()))) {
            next.append(flow.stages.at(completed.size()));
        }
    }
    return next;
}

UiaRequest::UiaRequest(UpdateCallback onUpdate)
    : onUpdate_(std::move(onUpdate)) {}

// A repeated state is not reported. As a request starts in loading, the first run's loading does
// not reach the callback; one after waitForUser does.
void UiaRequest::setState(UiaRequestState state) {
    // done and fail are final: a call that ends after a cancel changes nothing.
    if (state == state_ || state_ == UiaRequestState::done || state_ == UiaRequestState::fail) {
        return;
    }
    state_ = state;
    if (onUpdate_) {
        onUpdate_(state);
    }
    if (state == UiaRequestState::done || state == UiaRequestState::fail) {
        emit ended_.completed();
    }
}

void UiaRequest::cancel(std::exception_ptr error) {
    if (state_ == UiaRequestState::done || state_ == UiaRequestState::fail) {
        return;
    }
    error_ = error
                 ? error
                 : std::make_exception_ptr(Exception(QStringLiteral("Request has been canceled")));
    setState(UiaRequestState::fail);
}

QCoro::Task<void> UiaRequest::run(std::shared_ptr<const UiaAuthData> auth) {
    // The caller may drop its last reference while the call runs.
    const std::shared_ptr<UiaRequest> self = shared_from_this();
    if (state_ == UiaRequestState::done || state_ == UiaRequestState::fail) {
        co_return;
    }
    setState(UiaRequestState::loading);
    std::optional<QJsonObject> authJson;
    if (auth) {
        authJson = auth->toJson();
    }
    try {
        co_await runCall(std::move(authJson));
        setState(UiaRequestState::done);
    } catch (const MatrixException &e) {
        // A session in the error marks it as a challenge to answer; without one it is an ordinary
        // failure.
        const std::optional<QString> challengeSession = e.session();
        if (!challengeSession) {
            error_ = std::current_exception();
            setState(UiaRequestState::fail);
        } else {
            // The first challenge's session stays for the whole request.
            if (!session_) {
                session_ = challengeSession;
            }
            params_ = e.authenticationParams().value_or(QJsonObject());
            nextStages_ =
                uiaNextStages(e.authenticationFlows().value_or(QList<AuthenticationFlow>()),
                              e.completedAuthenticationFlows());
            // With no stage to offer, waiting for the user would never end, so the request fails
            // with the challenge as its error.
            if (nextStages_.isEmpty()) {
                error_ = std::current_exception();
                setState(UiaRequestState::fail);
            }
        }
    } catch (const std::exception &) {
        error_ = std::current_exception();
        setState(UiaRequestState::fail);
    } catch (...) {
        error_ = std::make_exception_ptr(Exception(QStringLiteral("Unknown failure")));
        setState(UiaRequestState::fail);
    }
    // Still loading here means a challenge with stages to complete. A cancel during the call has
    // left fail, which must stay.
    if (state_ == UiaRequestState::loading) {
        setState(UiaRequestState::waitForUser);
    }
}

QCoro::Task<void> UiaRequest::finished() {
    const std::shared_ptr<UiaRequest> self = shared_from_this();
    // The signal is not emitted again for a request that has ended, so waiting for it then would
    // hang.
    if (state_ != UiaRequestState::done && state_ != UiaRequestState::fail) {
        co_await qCoro(&ended_, &detail::CompletionSignal::completed);
    }
    if (state_ == UiaRequestState::fail && error_) {
        std::rethrow_exception(error_);
    }
}

} // namespace zv
