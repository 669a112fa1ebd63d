#pragma once

#include "api/clock.h"
#include "pages/admin/employee_row.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <qcorotask.h>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>

namespace zv {

class AdminConsoleModel;
struct Employee;

struct EmployeesPageEnvironment {
    // Goes to a location of the app's router.
    std::function<void(const QString &)> go;
    std::shared_ptr<Clock> clock = Clock::system();
};

// The employees page: the last search answer, each record as the area's model now holds it,
// deactivated ones only with the switch on. Typing searches 300 ms after the last key; only
// the newest search's answer is taken.
class EmployeesPageController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the app for its page")
    Q_PROPERTY(bool allowed READ allowed NOTIFY changed)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY changed)
    Q_PROPERTY(
        bool includeDeactivated READ includeDeactivated WRITE setIncludeDeactivated NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    // The last failure's text, "" for none.
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(QList<zv::EmployeeRow> rows READ rows NOTIFY changed)

public:
    static constexpr std::chrono::milliseconds debounce{300};

    EmployeesPageController(AdminConsoleModel *model, EmployeesPageEnvironment environment,
                            QObject *parent = nullptr);
    ~EmployeesPageController() override;

    bool allowed() const;
    QString query() const { return query_; }
    void setQuery(const QString &query);
    bool includeDeactivated() const { return includeDeactivated_; }
    void setIncludeDeactivated(bool include);
    bool loading() const { return loading_; }
    QString errorText() const;
    QList<EmployeeRow> rows() const;

    // Loads at once with the text and the switch (the first load, "Try again", a pull).
    Q_INVOKABLE void load();
    QCoro::Task<void> loadTask();
    // After an add-employee dialog closed, whether or not it made an account: the area's
    // list and the page's own load again.
    Q_INVOKABLE void reloadAfterAdding();
    Q_INVOKABLE void open(const QString &userId);
    // The page goes: no timer, no more updates.
    Q_INVOKABLE void dispose();

signals:
    void changed();

private:
    QPointer<AdminConsoleModel> model_;
    EmployeesPageEnvironment env_;
    QString query_;
    bool includeDeactivated_ = false;
    bool loading_ = false;
    std::exception_ptr error_;
    QList<Employee> found_;
    int request_ = 0;
    bool disposed_ = false;
    std::shared_ptr<void> debounceTimer_;
};

} // namespace zv
