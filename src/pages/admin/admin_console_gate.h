#pragma once

#include "app/page_state.h"
#include "pages/admin/admin_console_model.h"

#include <QtQml/qqmlregistration.h>
#include <qcorotask.h>

#include <functional>
#include <memory>

namespace zv {

class Client;

// Around every administration page: holds the area's model for the company API of the
// active account. Another company API (another account, or a renewed access token)
// disposes the old model, makes a new one and asks the company server who the viewer is;
// the same company API changes nothing.
class AdminConsoleGate : public zv::PageState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the administration area")
    Q_PROPERTY(zv::AdminConsoleModel *model READ model NOTIFY modelChanged)
    Q_PROPERTY(zv::AdminConsoleGate::Access access READ access NOTIFY accessChanged)
    // The view's states: asking who the viewer is, the question failed, the area is open.
    Q_PROPERTY(bool checking READ checking NOTIFY accessChanged)
    Q_PROPERTY(bool failed READ failed NOTIFY accessChanged)
    Q_PROPERTY(bool granted READ granted NOTIFY accessChanged)
    // The counts of the company API: pending sign-in requests and open reports.
    Q_PROPERTY(int pendingSignInCount READ pendingSignInCount NOTIFY countsChanged)
    Q_PROPERTY(int openReportCount READ openReportCount NOTIFY countsChanged)

public:
    enum class Access { checking, failed, denied, granted };
    Q_ENUM(Access)

    using CompanyApiOf = std::function<std::shared_ptr<CompanyApi>(Client &)>;

    explicit AdminConsoleGate(CompanyApiOf companyApiOf = &CompanyApi::of,
                              QObject *parent = nullptr);
    ~AdminConsoleGate() override;

    AdminConsoleModel *model() const { return model_.get(); }
    Access access() const { return access_; }
    bool checking() const { return access_ == Access::checking; }
    bool failed() const { return access_ == Access::failed; }
    bool granted() const { return access_ == Access::granted; }
    int pendingSignInCount() const;
    int openReportCount() const;

    // The gate's surroundings changed: it reads the active account's company API again.
    void dependenciesChanged(const std::shared_ptr<Client> &activeClient);
    // The "Try again" of a failed check asks the server again, forced.
    Q_INVOKABLE void retry();
    // The retries of the home page's error panels.
    Q_INVOKABLE void reloadSignInRequests();
    Q_INVOKABLE void reloadEmployees();

signals:
    void modelChanged();
    void accessChanged();
    void countsChanged();

protected:
    void release() override;

private:
    void loadWhoami(bool force);
    QCoro::Task<void> loadWhoamiTask(bool force);
    void setAccess(Access access);

    CompanyApiOf companyApiOf_;
    std::unique_ptr<AdminConsoleModel> model_;
    Access access_ = Access::checking;
    QMetaObject::Connection countsConnection_;
};

} // namespace zv
