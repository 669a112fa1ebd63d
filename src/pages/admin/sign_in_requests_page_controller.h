#pragma once

#include "api/clock.h"
#include "company/admin/sign_in_requests_model.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace zv {

class AdminConsoleModel;
class CompanyApi;

// One pending request as its card shows it.
struct SignInRequestRow {
    Q_GADGET
    QML_VALUE_TYPE(signInRequestRow)
    Q_PROPERTY(QString requestId MEMBER requestId)
    Q_PROPERTY(QString displayName MEMBER displayName)
    Q_PROPERTY(QString initial MEMBER initial)
    Q_PROPERTY(QString phoneMasked MEMBER phoneMasked)
    Q_PROPERTY(QString deviceName MEMBER deviceName)
    Q_PROPERTY(QString ip MEMBER ip)
    Q_PROPERTY(QString timeAgo MEMBER timeAgo)
    // "4:59", or "Request expired" when no second is left.
    Q_PROPERTY(QString countdown MEMBER countdown)
    Q_PROPERTY(bool canAct MEMBER canAct)

public:
    QString requestId;
    QString displayName;
    QString initial;
    QString phoneMasked;
    QString deviceName;
    QString ip;
    QString timeAgo;
    QString countdown;
    bool canAct = false;

    bool operator==(const SignInRequestRow &) const = default;
};

// One recent decision: the colleague and, below, the outcome and when.
struct SignInDecisionRow {
    Q_GADGET
    QML_VALUE_TYPE(signInDecisionRow)
    Q_PROPERTY(QString displayName MEMBER displayName)
    Q_PROPERTY(QString initial MEMBER initial)
    Q_PROPERTY(QString subtitle MEMBER subtitle)

public:
    QString displayName;
    QString initial;
    QString subtitle;

    bool operator==(const SignInDecisionRow &) const = default;
};

struct SignInRequestsPageEnvironment {
    std::shared_ptr<CompanyApi> api;
    std::shared_ptr<Clock> clock = Clock::system();
    // The administration area's model: it holds the requests being decided, so that every
    // page of the area shows the same cards busy.
    QPointer<AdminConsoleModel> console;
};

// The approvers' page "Sign-in requests": the pending requests with their countdown, the
// recent decisions, and Approve and Deny. While the page is shown and the app is in front it
// reloads every 10 s and, while a request still has time, ticks every second.
class SignInRequestsPageController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the app for its page")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    // The last load's failure, "" for none.
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(bool empty READ empty NOTIFY changed)
    Q_PROPERTY(QString emptyText READ emptyText CONSTANT)
    Q_PROPERTY(QString recentHeading READ recentHeading CONSTANT)
    Q_PROPERTY(QList<zv::SignInRequestRow> pending READ pending NOTIFY changed)
    Q_PROPERTY(QList<zv::SignInDecisionRow> recent READ recent NOTIFY changed)
    Q_PROPERTY(QString approveLabel READ approveLabel CONSTANT)
    Q_PROPERTY(QString denyLabel READ denyLabel CONSTANT)

public:
    static constexpr std::chrono::seconds reloadInterval{10};
    static constexpr std::chrono::seconds tickInterval{1};

    explicit SignInRequestsPageController(SignInRequestsPageEnvironment environment,
                                          QObject *parent = nullptr);
    ~SignInRequestsPageController() override;

    SignInRequestsModel &model() { return model_; }
    QString title() const;
    bool loading() const { return model_.loading(); }
    QString errorText() const;
    bool empty() const;
    QString emptyText() const;
    QString recentHeading() const;
    QList<SignInRequestRow> pending() const;
    QList<SignInDecisionRow> recent() const;
    QString approveLabel() const;
    QString denyLabel() const;
    bool reloading() const { return reloadTimer_ != nullptr; }
    bool ticking() const { return tickTimer_ != nullptr; }

    // The page's route shows and its view is on screen.
    Q_INVOKABLE void setShown(bool shown);
    void onLifecycleChanged(Qt::ApplicationState state);
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void approve(const QString &requestId);
    Q_INVOKABLE void deny(const QString &requestId);
    QCoro::Task<void> decide(QString requestId, ApprovalDecision decision);
    // The page goes: no timers, no more updates.
    Q_INVOKABLE void dispose();

signals:
    void changed();
    // A short message for the user (a decision that failed).
    void errorReported(const QString &text);

private:
    void updateTimers();
    void armReload();
    void armTick();
    bool anySecondsLeft(const QDateTime &now) const;
    // A decision of the request runs.
    bool deciding(const QString &requestId) const;
    QString nameOf(const std::optional<QString> &userId) const;

    SignInRequestsPageEnvironment env_;
    SignInRequestsModel model_;
    QDateTime now_;
    bool shown_ = false;
    std::optional<Qt::ApplicationState> lifecycle_;
    bool disposed_ = false;
    std::shared_ptr<void> reloadTimer_;
    std::shared_ptr<void> tickTimer_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace zv
