/*
 * Keeps the approver's list up to date and sends decisions, emitting changed() as the state moves.
 * refresh() lets callers share one running load through inFlight_, and decide() ends in a forced
 * refresh when the server's list may differ from the one held. The coroutines copy alive_ before
 * they wait and check it before touching members again.
 */
#include "company/admin/sign_in_requests_model.h"

#include "company/api/company_api.h"

namespace zv {

SignInRequestsModel::SignInRequestsModel(std::shared_ptr<CompanyApi> api, QObject *parent)
    : QObject(parent)
    , api_(std::move(api)) {}

// Suspended coroutines hold their own share of the flag, so they can still read it once this
// object is gone.
SignInRequestsModel::~SignInRequestsModel() {
    *alive_ = false;
}

void SignInRequestsModel::dispose() {
    disposed_ = true;
}

std::optional<QString> SignInRequestsModel::employeeName(const QString &userId) const {
    const auto found = employeeNames_.constFind(userId);
    return found == employeeNames_.constEnd() ? std::nullopt : std::optional(*found);
}

QCoro::Task<void> SignInRequestsModel::refresh(bool force) {
    const std::shared_ptr<bool> alive = alive_;
    if (std::shared_ptr<SharedOperation> running = inFlight_) {
        try {
            co_await running->wait();
        } catch (...) {
            // Kept as the last error by the load.
        }
        if (!force || !*alive) {
            co_return;
        }
    }
    if (disposed_) {
        co_return;
    }
    // Read again after the wait: of several forced callers, the first to resume starts the new
    // load and the others can join it.
    std::shared_ptr<SharedOperation> operation = inFlight_;
    if (!operation) {
        operation = SharedOperation::start(load());
        // A load that ended without suspending has already cleared inFlight_; storing it would
        // make the next plain refresh wait on a finished load and fetch nothing.
        if (!operation->done()) {
            inFlight_ = operation;
        }
    }
    try {
        co_await operation->wait();
    } catch (...) {
    }
}

QCoro::Task<void> SignInRequestsModel::load() {
    const std::shared_ptr<bool> alive = alive_;
    loading_ = true;
    if (!disposed_) {
        emit changed();
    }
    std::optional<SignInRequestsOverview> loaded;
    std::exception_ptr failure;
    try {
        loaded = co_await api_->fetchSignInRequests();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive) {
        co_return;
    }
    if (loaded) {
        overview_ = std::move(loaded);
        lastError_ = nullptr;
    } else {
        lastError_ = failure;
    }
    loading_ = false;
    // Cleared before the signal, so a slot that calls refresh() starts a new load.
    inFlight_.reset();
    if (!disposed_) {
        emit changed();
    }
}

QCoro::Task<void> SignInRequestsModel::decide(QString requestId, ApprovalDecision decision) {
    if (busy_.contains(requestId)) {
        co_return;
    }
    const std::shared_ptr<bool> alive = alive_;
    busy_.insert(requestId);
    emit changed();
    // Held until the end, since co_await is not allowed in a catch handler and the busy mark must
    // go before the caller sees the error.
    std::exception_ptr failure;
    bool reload = false;
    try {
        co_await api_->decideSignInRequest(requestId, decision);
        reload = true;
    } catch (const SignInServiceError &error) {
        if (error.kind() == SignInServiceErrorKind::alreadyDecided ||
            error.kind() == SignInServiceErrorKind::expired) {
            reload = true;
        } else {
            failure = std::current_exception();
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (reload && *alive) {
        // Forced, because a load already running may have been answered before the decision.
        co_await refresh(true);
    }
    if (!*alive) {
        co_return;
    }
    busy_.remove(requestId);
    if (!disposed_) {
        emit changed();
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

} // namespace zv
