#pragma once

#include "company/admin/admin_records.h"
#include "pages/admin/admin_console_model.h"
#include "pages/admin/issued_code_view.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace zv {

class CompanyApi;

// The form of the two add-employee dialogs: "Add by phone" creates an account that signs in
// by phone, "New account" one with a sign-in ID and a code. Nothing is sent while a field is
// invalid; a refusal stays in the form with what was typed.
class NewEmployeeForm : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the app for its dialog")
    Q_PROPERTY(bool byPhone READ byPhone CONSTANT)
    // Only the owner makes administrators; for anybody else the switch is not offered.
    Q_PROPERTY(bool adminOffered READ adminOffered CONSTANT)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY changed)
    Q_PROPERTY(QString phone READ phone WRITE setPhone NOTIFY changed)
    Q_PROPERTY(QString userName READ userName WRITE setUserName NOTIFY changed)
    Q_PROPERTY(bool admin READ admin WRITE setAdmin NOTIFY changed)
    // 0 general, 1 case reporter, 2 developer.
    Q_PROPERTY(int team READ team WRITE setTeam NOTIFY changed)
    Q_PROPERTY(bool loginApprover READ loginApprover WRITE setLoginApprover NOTIFY changed)
    // Each field's error after a submit, "" while valid.
    Q_PROPERTY(QString nameError READ nameError NOTIFY changed)
    Q_PROPERTY(QString phoneError READ phoneError NOTIFY changed)
    Q_PROPERTY(QString userNameError READ userNameError NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    // The last attempt's failure, "" for none.
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    // The ID and code of the account "New account" made, shown once; none before.
    Q_PROPERTY(zv::IssuedCodeView *issuedCode READ issuedCode NOTIFY changed)

public:
    enum class Kind { byPhone, loginId };

    NewEmployeeForm(Kind kind, std::shared_ptr<CompanyApi> api, bool viewerIsOwner,
                    QObject *parent = nullptr);

    // Where "Copy" puts an issued ID and code.
    std::function<void(const QString &)> clipboard;

    bool byPhone() const { return kind_ == Kind::byPhone; }
    bool adminOffered() const { return kind_ == Kind::loginId && viewerIsOwner_; }
    QString name() const { return name_; }
    void setName(const QString &name);
    QString phone() const { return phone_; }
    void setPhone(const QString &phone);
    QString userName() const { return userName_; }
    void setUserName(const QString &userName);
    bool admin() const { return admin_; }
    void setAdmin(bool admin);
    int team() const { return static_cast<int>(employeeTeamOf(roles_)); }
    void setTeam(int team);
    bool loginApprover() const { return roles_.contains(EmployeeRole::loginApprover); }
    void setLoginApprover(bool on);
    QSet<EmployeeRole> roles() const { return roles_; }
    QString nameError() const;
    QString phoneError() const;
    QString userNameError() const;
    bool busy() const { return busy_; }
    QString errorText() const;
    IssuedCodeView *issuedCode() const { return issuedCode_; }

    // Sends the form; ignored while busy. Ends with created or issued, or the error shown.
    Q_INVOKABLE void submit();
    QCoro::Task<void> submitTask();
    // "Copy" of the ID-and-code dialog.
    Q_INVOKABLE void copyCredentials(const QString &loginId, const QString &code) const;

signals:
    void changed();
    // "Add by phone" made the account.
    void created(const QString &userId);
    // "New account" made the account; its ID and code are shown once, with the chips of
    // issuedCodeChips.
    void issued(const QString &userId, const QString &loginId, const QString &code,
                const QStringList &chips);

private:
    bool valid() const;

    Kind kind_;
    std::shared_ptr<CompanyApi> api_;
    bool viewerIsOwner_ = false;
    QString name_;
    QString phone_;
    QString userName_;
    bool admin_ = false;
    QSet<EmployeeRole> roles_;
    bool checked_ = false;
    bool busy_ = false;
    std::exception_ptr error_;
    IssuedCodeView *issuedCode_ = nullptr;
};

// The chips of an issued code: "Admin" first, then the roles held in the order developer,
// case reporter, sign-in approver.
QStringList issuedCodeChips(bool admin, const QSet<EmployeeRole> &roles);

} // namespace zv
