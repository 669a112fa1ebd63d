#pragma once

#include "company/api/company_api.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace zv {

// The one model the administration pages share for one visit of the area, made for the
// company API of the active account and fixed to it for its life. A disposed model
// notifies nobody: answers that arrive after the visit change fields but wake no page.
class AdminConsoleModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the administration area's gate")
    Q_PROPERTY(bool whoamiKnown READ whoamiKnown NOTIFY changed)
    Q_PROPERTY(bool isAdmin READ isAdmin NOTIFY changed)
    Q_PROPERTY(bool isApprover READ isApprover NOTIFY changed)

public:
    explicit AdminConsoleModel(std::shared_ptr<CompanyApi> companyApi, QObject *parent = nullptr);

    const std::shared_ptr<CompanyApi> &companyApi() const { return companyApi_; }
    const std::optional<CompanyWhoami> &whoami() const { return whoami_; }
    void setWhoami(std::optional<CompanyWhoami> whoami);
    bool whoamiKnown() const { return whoami_.has_value(); }
    bool isAdmin() const { return whoami_ && whoami_->isAdmin; }
    bool isApprover() const { return whoami_ && whoami_->isApprover; }

    bool disposed() const { return disposed_; }
    void dispose();

signals:
    void changed();

private:
    void notify();

    std::shared_ptr<CompanyApi> companyApi_;
    std::optional<CompanyWhoami> whoami_;
    bool disposed_ = false;
};

} // namespace zv
