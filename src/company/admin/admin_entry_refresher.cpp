/*
 * Decides when the administration entry is refreshed and stores what comes back. The setters
 * change the conditions that active combines; a new route, lifecycle state or API that makes it
 * true starts a refresh at once, and schedule keeps a timer only while it holds. refresh asks for
 * the roles first and, for administrators and approvers, then for the sign-in requests.
 */
#include "company/admin/admin_entry_refresher.h"

namespace zv {

AdminEntryRefresher::AdminEntryRefresher(std::shared_ptr<CompanyApi> api,
                                         std::shared_ptr<Clock> clock, QObject *parent)
    : QObject(parent)
    , api_(std::move(api))
    , clock_(std::move(clock)) {
    if (api_) {
        countsConnection_ =
            connect(api_.get(), &CompanyApi::changed, this, &AdminEntryRefresher::changed);
    }
}

void AdminEntryRefresher::setApi(std::shared_ptr<CompanyApi> api) {
    if (api == api_) {
        schedule();
        return;
    }
    disconnect(countsConnection_);
    api_ = std::move(api);
    if (api_) {
        countsConnection_ =
            connect(api_.get(), &CompanyApi::changed, this, &AdminEntryRefresher::changed);
    }
    whoami_.reset();
    // A refresh still running for the former API returns without touching busy_, so it is cleared
    // here; otherwise start below would be turned away as busy.
    busy_ = false;
    emit changed();
    if (active()) {
        start();
    }
    schedule();
}

int AdminEntryRefresher::badgeCount() const {
    return api_ ? api_->pendingSignInCount() + api_->openReportCount() : 0;
}

AdminEntryRefresher::~AdminEntryRefresher() {
    *alive_ = false;
}

bool AdminEntryRefresher::active() const {
    // Until a first lifecycle state is reported, the app counts as being in front.
    const bool resumed = !lifecycle_ || *lifecycle_ == Qt::ApplicationActive;
    return api_ && enabled_ && routePath_ == settingsPath && resumed;
}

void AdminEntryRefresher::setEnabled(bool enabled) {
    enabled_ = enabled;
    schedule();
}

void AdminEntryRefresher::setRoutePath(const QString &path) {
    const bool was = active();
    routePath_ = path;
    if (!was && active()) {
        start();
    }
    schedule();
}

void AdminEntryRefresher::onLifecycleChanged(Qt::ApplicationState state) {
    const bool was = active();
    lifecycle_ = state;
    if (!was && active()) {
        start();
    }
    schedule();
}

void AdminEntryRefresher::start() {
    QCoro::connect(refresh(), this, [] {});
}

void AdminEntryRefresher::schedule() {
    if (!active()) {
        timer_.reset();
        return;
    }
    // A running timer is kept, so repeated calls do not push the next refresh further away.
    if (timer_) {
        return;
    }
    const std::weak_ptr<bool> alive = alive_;
    timer_ = clock_->callAfter(interval, [this, alive] {
        if (alive.expired()) {
            return;
        }
        timer_.reset();
        start();
        schedule();
    });
}

QCoro::Task<void> AdminEntryRefresher::refresh() {
    if (busy_ || !active()) {
        co_return;
    }
    const std::shared_ptr<bool> alive = alive_;
    const std::shared_ptr<CompanyApi> api = api_;
    busy_ = true;
    emit changed();
    // Starts from the roles already known: a lost connection keeps the entry as it was, while 401
    // or 403 takes the roles away.
    std::optional<CompanyWhoami> result = whoami_;
    try {
        result = co_await api->whoami();
    } catch (const CompanyApiError &error) {
        if (error.status() == 401 || error.status() == 403) {
            result.reset();
        }
    } catch (...) {
    }
    if (result && (result->isAdmin || result->isApprover)) {
        try {
            co_await runCompanyCall(api->fetchSignInRequests());
        } catch (...) {
            // The count stays as it was.
        }
    }
    // The alive flag is tested first because api_ may be read only while the object exists. An
    // answer for a replaced API is dropped, since whoami_ and busy_ now belong to the new one.
    if (!*alive || api != api_) {
        co_return;
    }
    whoami_ = result;
    busy_ = false;
    emit changed();
}

} // namespace zv
