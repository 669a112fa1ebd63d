#include "pages/admin/new_employee_form.h"

#include "api/async.h"
#include "company/admin/admin_api_error_text.h"
#include "company/api/company_api.h"
#include "company/signin/thai_mobile_number.h"
#include "pages/admin/admin_forms.h"
#include "pages/admin/employee_row.h"
#include "pages/admin/issued_code_view.h"

#include <QPointer>

namespace zv {

NewEmployeeForm::NewEmployeeForm(Kind kind, std::shared_ptr<CompanyApi> api, bool viewerIsOwner,
                                 QObject *parent)
    : QObject(parent)
    , kind_(kind)
    , api_(std::move(api))
    , viewerIsOwner_(viewerIsOwner) {}

void NewEmployeeForm::setName(const QString &name) {
    if (name != name_) {
        name_ = name;
        emit changed();
    }
}

void NewEmployeeForm::setPhone(const QString &phone) {
    if (phone != phone_) {
        phone_ = phone;
        emit changed();
    }
}

void NewEmployeeForm::setUserName(const QString &userName) {
    if (userName != userName_) {
        userName_ = userName;
        emit changed();
    }
}

void NewEmployeeForm::setAdmin(bool admin) {
    const bool value = admin && adminOffered();
    if (value != admin_) {
        admin_ = value;
        emit changed();
    }
}

void NewEmployeeForm::setTeam(int team) {
    if (team < 0 || team > static_cast<int>(EmployeeTeam::developer)) {
        return;
    }
    roles_ = withEmployeeTeam(roles_, static_cast<EmployeeTeam>(team));
    emit changed();
}

void NewEmployeeForm::setLoginApprover(bool on) {
    if (on) {
        roles_.insert(EmployeeRole::loginApprover);
    } else {
        roles_.remove(EmployeeRole::loginApprover);
    }
    emit changed();
}

QString NewEmployeeForm::nameError() const {
    if (!checked_ || kind_ != Kind::byPhone || !name_.trimmed().isEmpty()) {
        return {};
    }
    return qtTrId("adminInvalidInput");
}

QString NewEmployeeForm::phoneError() const {
    if (!checked_ || kind_ != Kind::byPhone || normalizeThaiMobileNumber(phone_)) {
        return {};
    }
    return qtTrId("adminInvalidMobileNumber");
}

QString NewEmployeeForm::userNameError() const {
    if (!checked_ || kind_ != Kind::byPhone || isValidEmployeeUsername(userName_.trimmed())) {
        return {};
    }
    return qtTrId("adminInvalidInput");
}

QString NewEmployeeForm::errorText() const {
    return error_ ? adminApiErrorText(error_) : QString();
}

bool NewEmployeeForm::valid() const {
    return nameError().isEmpty() && phoneError().isEmpty() && userNameError().isEmpty();
}

void NewEmployeeForm::submit() {
    runDetached(submitTask());
}

QCoro::Task<void> NewEmployeeForm::submitTask() {
    if (busy_) {
        co_return;
    }
    checked_ = true;
    if (!valid()) {
        emit changed();
        co_return;
    }
    QPointer<NewEmployeeForm> self(this);
    const std::shared_ptr<CompanyApi> api = api_;
    const Kind kind = kind_;
    const QString name = name_.trimmed();
    const QString phone = normalizeThaiMobileNumber(phone_).value_or(QString());
    const QString userName = userName_.trimmed();
    const QSet<EmployeeRole> roles = roles_;
    const bool admin = adminOffered() && admin_;
    busy_ = true;
    error_ = nullptr;
    emit changed();
    std::exception_ptr failure;
    std::optional<QString> userId;
    std::optional<IssuedLoginCode> code;
    try {
        if (kind == Kind::byPhone) {
            userId = co_await runCompanyCall(api->createEmployee(name, phone, roles, userName));
        } else {
            code = co_await runCompanyCall(api->generateLoginId(admin, name, roles));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    busy_ = false;
    error_ = failure;
    if (code) {
        issuedCode_ = new IssuedCodeView(*code, api_, this);
        issuedCode_->clipboard = clipboard;
    }
    emit changed();
    if (userId) {
        emit created(*userId);
    } else if (code) {
        emit issued(code->userId.value_or(QString()), code->loginId, code->code,
                    issuedCodeChips(code->admin, code->roles));
    }
}

void NewEmployeeForm::copyCredentials(const QString &loginId, const QString &code) const {
    if (clipboard) {
        clipboard(loginCredentialsText(loginId, code));
    }
}

QStringList issuedCodeChips(bool admin, const QSet<EmployeeRole> &roles) {
    QStringList chips;
    if (admin) {
        chips.append(qtTrId("adminAdmin"));
    }
    for (const EmployeeRole role :
         {EmployeeRole::developer, EmployeeRole::caseReporter, EmployeeRole::loginApprover}) {
        if (roles.contains(role)) {
            chips.append(employeeRoleLabel(role));
        }
    }
    return chips;
}

} // namespace zv
