#include "pages/admin/admin_console_gate.h"

#include "api/async.h"
#include "api/logger.h"
#include "client/client.h"

#include <QPointer>

namespace zv {

AdminConsoleGate::AdminConsoleGate(CompanyApiOf companyApiOf, QObject *parent)
    : PageState(parent)
    , companyApiOf_(std::move(companyApiOf)) {}

AdminConsoleGate::~AdminConsoleGate() {
    dispose();
}

void AdminConsoleGate::dependenciesChanged(const std::shared_ptr<Client> &activeClient) {
    if (disposed()) {
        return;
    }
    setActiveClient(activeClient);
    std::shared_ptr<CompanyApi> api = activeClient ? companyApiOf_(*activeClient) : nullptr;
    if (model_ && model_->companyApi() == api) {
        return;
    }
    if (model_) {
        model_->dispose();
        model_.reset();
    }
    disconnect(countsConnection_);
    if (api) {
        countsConnection_ =
            connect(api.get(), &CompanyApi::changed, this, &AdminConsoleGate::countsChanged);
        model_ = std::make_unique<AdminConsoleModel>(std::move(api));
    }
    emit modelChanged();
    emit countsChanged();
    if (model_) {
        loadWhoami(false);
    } else {
        setAccess(Access::denied);
    }
}

void AdminConsoleGate::retry() {
    if (model_ && !disposed()) {
        loadWhoami(true);
    }
}

int AdminConsoleGate::pendingSignInCount() const {
    return model_ ? model_->companyApi()->pendingSignInCount() : 0;
}

int AdminConsoleGate::openReportCount() const {
    return model_ ? model_->companyApi()->openReportCount() : 0;
}

void AdminConsoleGate::reloadSignInRequests() {
    if (model_ && !disposed()) {
        runDetached(model_->refreshSignInRequests(true));
    }
}

void AdminConsoleGate::reloadEmployees() {
    if (model_ && !disposed() && model_->isAdmin()) {
        runDetached(model_->reloadEmployees());
    }
}

void AdminConsoleGate::release() {
    disconnect(countsConnection_);
    if (model_) {
        model_->dispose();
    }
}

void AdminConsoleGate::loadWhoami(bool force) {
    setAccess(Access::checking);
    runDetached(loadWhoamiTask(force));
}

QCoro::Task<void> AdminConsoleGate::loadWhoamiTask(bool force) {
    QPointer<AdminConsoleGate> self(this);
    const Ticket ticket = this->ticket();
    // A guarded pointer: a model made after this one was dropped may take its address.
    QPointer<AdminConsoleModel> model = model_.get();
    std::shared_ptr<CompanyApi> api = model->companyApi();
    std::optional<CompanyWhoami> whoami;
    bool failed = false;
    try {
        whoami = co_await api->whoami(force);
    } catch (const std::exception &e) {
        Logger::instance().warning(QStringLiteral("Unable to ask who the administrator is"),
                                   exceptionText(e));
        failed = true;
    }
    // Only while the gate is shown with the same model.
    if (!self || !ticket || !model || self->model_.get() != model) {
        co_return;
    }
    if (failed) {
        self->setAccess(Access::failed);
        co_return;
    }
    model->setWhoami(whoami);
    self->setAccess(whoami && (whoami->isAdmin || whoami->isApprover) ? Access::granted
                                                                      : Access::denied);
    if (whoami && (whoami->isAdmin || whoami->isApprover)) {
        runDetached(model->refreshSignInRequests());
    }
    if (whoami && whoami->isAdmin) {
        runDetached(model->reloadEmployees());
    }
}

void AdminConsoleGate::setAccess(Access access) {
    if (access_ != access) {
        access_ = access;
        emit accessChanged();
    }
}

} // namespace zv
