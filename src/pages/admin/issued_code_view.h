#pragma once

#include "company/admin/admin_records.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <qcorotask.h>

#include <functional>
#include <memory>

namespace zv {

class CompanyApi;

// A sign-in ID and code shown once, after a new account was made or a new code issued:
// "Copy" puts both on the clipboard. A new account can be deleted again at once (given the
// company API and the account's user id); a new code of an existing account cannot.
class IssuedCodeView : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made with the code it shows")
    Q_PROPERTY(QString loginId READ loginId CONSTANT)
    Q_PROPERTY(QString code READ code CONSTANT)
    Q_PROPERTY(QStringList chips READ chips CONSTANT)
    Q_PROPERTY(bool canDelete READ canDelete CONSTANT)
    Q_PROPERTY(bool deleting READ deleting NOTIFY changed)

public:
    IssuedCodeView(IssuedLoginCode code, std::shared_ptr<CompanyApi> api,
                   QObject *parent = nullptr);

    // Where "Copy" puts the ID and code.
    std::function<void(const QString &)> clipboard;

    QString loginId() const { return code_.loginId; }
    QString code() const { return code_.code; }
    // "Admin" first, then the roles held in the order developer, case reporter, sign-in
    // approver.
    QStringList chips() const;
    bool canDelete() const;
    bool deleting() const { return deleting_; }

    Q_INVOKABLE void copy() const;
    // After the user confirmed: deactivates the new account. Ignored while it runs.
    Q_INVOKABLE void deleteAccount();
    QCoro::Task<void> deleteAccountTask();

signals:
    void changed();
    // The account is deactivated; the view closes.
    void deleted();
    void errorReported(const QString &text);

private:
    IssuedLoginCode code_;
    std::shared_ptr<CompanyApi> api_;
    bool deleting_ = false;
};

} // namespace zv
