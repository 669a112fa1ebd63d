#include "pages/admin/issued_code_view.h"

#include "api/async.h"
#include "company/admin/admin_api_error_text.h"
#include "company/api/company_api.h"
#include "pages/admin/admin_forms.h"
#include "pages/admin/new_employee_form.h"

#include <QPointer>

namespace zv {

IssuedCodeView::IssuedCodeView(IssuedLoginCode code, std::shared_ptr<CompanyApi> api,
                               QObject *parent)
    : QObject(parent)
    , code_(std::move(code))
    , api_(std::move(api)) {}

QStringList IssuedCodeView::chips() const {
    return issuedCodeChips(code_.admin, code_.roles);
}

bool IssuedCodeView::canDelete() const {
    return api_ && code_.userId && !code_.userId->isEmpty();
}

void IssuedCodeView::copy() const {
    if (clipboard) {
        clipboard(loginCredentialsText(code_.loginId, code_.code));
    }
}

void IssuedCodeView::deleteAccount() {
    runDetached(deleteAccountTask());
}

QCoro::Task<void> IssuedCodeView::deleteAccountTask() {
    if (deleting_ || !canDelete()) {
        co_return;
    }
    QPointer<IssuedCodeView> self(this);
    const std::shared_ptr<CompanyApi> api = api_;
    const QString userId = *code_.userId;
    deleting_ = true;
    emit changed();
    std::exception_ptr failure;
    try {
        co_await runCompanyCall(api->deactivateEmployee(userId));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    deleting_ = false;
    emit changed();
    if (failure) {
        emit errorReported(adminApiErrorText(failure));
    } else {
        emit deleted();
    }
}

} // namespace zv
