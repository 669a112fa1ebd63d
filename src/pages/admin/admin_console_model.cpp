#include "pages/admin/admin_console_model.h"

namespace zv {

AdminConsoleModel::AdminConsoleModel(std::shared_ptr<CompanyApi> companyApi, QObject *parent)
    : QObject(parent)
    , companyApi_(std::move(companyApi)) {}

void AdminConsoleModel::setWhoami(std::optional<CompanyWhoami> whoami) {
    whoami_ = std::move(whoami);
    notify();
}

void AdminConsoleModel::dispose() {
    disposed_ = true;
}

void AdminConsoleModel::notify() {
    if (!disposed_) {
        emit changed();
    }
}

} // namespace zv
