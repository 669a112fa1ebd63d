#include "pages/admin/sign_in_requests_page_controller.h"

#include "api/format_exception.h"
#include "api/logger.h"
#include "company/api/company_api.h"
#include "pages/admin/admin_console_model.h"
#include "pages/admin/employee_row.h"
#include "services/format_time_ago.h"

#include <QCoroTask>

namespace zv {

SignInRequestsPageController::SignInRequestsPageController(
    SignInRequestsPageEnvironment environment, QObject *parent)
    : QObject(parent)
    , env_(std::move(environment))
    , model_(env_.api)
    , now_(env_.clock->now()) {
    connect(&model_, &SignInRequestsModel::changed, this, [this] {
        emit changed();
        updateTimers();
    });
    if (env_.console) {
        connect(env_.console, &AdminConsoleModel::changed, this, [this] {
            if (!disposed_) {
                emit changed();
            }
        });
    }
}

SignInRequestsPageController::~SignInRequestsPageController() {
    *alive_ = false;
    dispose();
}

void SignInRequestsPageController::dispose() {
    disposed_ = true;
    reloadTimer_.reset();
    tickTimer_.reset();
    model_.dispose();
}

QString SignInRequestsPageController::title() const {
    return qtTrId("signInRequestsTitle");
}

QString SignInRequestsPageController::errorText() const {
    const std::exception_ptr &error = model_.lastError();
    if (!error) {
        return {};
    }
    try {
        std::rethrow_exception(error);
    } catch (const CompanyApiError &e) {
        return e.error() == QLatin1String("forbidden") ? qtTrId("signInRequestsForbidden")
                                                       : qtTrId("signInCannotConnect");
    } catch (...) {
        return qtTrId("signInCannotConnect");
    }
}

bool SignInRequestsPageController::empty() const {
    return !model_.loading() && !model_.lastError() &&
           (!model_.overview() || model_.overview()->pending.isEmpty());
}

QString SignInRequestsPageController::emptyText() const {
    return qtTrId("signInRequestsNone");
}

QString SignInRequestsPageController::recentHeading() const {
    return qtTrId("signInRequestsRecent");
}

QString SignInRequestsPageController::approveLabel() const {
    return qtTrId("loginApprovalApprove");
}

QString SignInRequestsPageController::denyLabel() const {
    return qtTrId("loginApprovalDeny");
}

QList<SignInRequestRow> SignInRequestsPageController::pending() const {
    QList<SignInRequestRow> rows;
    if (!model_.overview()) {
        return rows;
    }
    for (const PendingSignInRequest &request : model_.overview()->pending) {
        const int left = request.secondsLeft(now_);
        SignInRequestRow row;
        row.requestId = request.requestId;
        row.displayName = request.displayName;
        row.initial = nameInitial(request.displayName);
        row.phoneMasked = request.phoneMasked;
        row.deviceName = request.deviceName;
        row.ip = request.ip;
        row.timeAgo = formatTimeAgo(request.createdAt, now_);
        row.countdown = left > 0 ? formatCountdown(left, false) : qtTrId("signInRequestExpired");
        row.canAct = request.canDecide && !deciding(request.requestId) && left > 0;
        rows.append(row);
    }
    return rows;
}

bool SignInRequestsPageController::deciding(const QString &requestId) const {
    return env_.console ? env_.console->decidingRequestIds().contains(requestId)
                        : model_.isBusy(requestId);
}

QString SignInRequestsPageController::nameOf(const std::optional<QString> &userId) const {
    if (!userId) {
        return {};
    }
    return model_.employeeName(*userId).value_or(*userId);
}

QList<SignInDecisionRow> SignInRequestsPageController::recent() const {
    QList<SignInDecisionRow> rows;
    if (!model_.overview()) {
        return rows;
    }
    for (const SignInDecision &decision : model_.overview()->recent) {
        QString status;
        switch (decision.decision) {
        case LoginApprovalStatus::approved:
            status = qtTrId("loginApprovalApprovedBy").arg(nameOf(decision.decidedBy));
            break;
        case LoginApprovalStatus::denied:
            status = qtTrId("loginApprovalDeniedBy").arg(nameOf(decision.decidedBy));
            break;
        case LoginApprovalStatus::expired:
        case LoginApprovalStatus::pending:
            status = qtTrId("signInRequestExpired");
            break;
        }
        QStringList lines{status};
        if (decision.decidedAt) {
            lines.append(formatTimeAgo(*decision.decidedAt, now_));
        }
        rows.append({decision.displayName, nameInitial(decision.displayName),
                     lines.join(QLatin1Char('\n'))});
    }
    return rows;
}

void SignInRequestsPageController::setShown(bool shown) {
    if (shown_ == shown) {
        return;
    }
    shown_ = shown;
    if (shown_) {
        now_ = env_.clock->now();
        refresh();
    }
    updateTimers();
}

void SignInRequestsPageController::onLifecycleChanged(Qt::ApplicationState state) {
    const bool wasResumed = !lifecycle_ || *lifecycle_ == Qt::ApplicationActive;
    lifecycle_ = state;
    const bool resumed = state == Qt::ApplicationActive;
    if (resumed && !wasResumed && shown_) {
        now_ = env_.clock->now();
        refresh();
    }
    updateTimers();
}

void SignInRequestsPageController::refresh() {
    if (disposed_) {
        return;
    }
    QCoro::connect(model_.refresh(), this, [] {});
}

bool SignInRequestsPageController::anySecondsLeft(const QDateTime &now) const {
    if (!model_.overview()) {
        return false;
    }
    for (const PendingSignInRequest &request : model_.overview()->pending) {
        if (request.secondsLeft(now) > 0) {
            return true;
        }
    }
    return false;
}

void SignInRequestsPageController::updateTimers() {
    const bool resumed = !lifecycle_ || *lifecycle_ == Qt::ApplicationActive;
    if (disposed_ || !shown_ || !resumed) {
        reloadTimer_.reset();
        tickTimer_.reset();
        return;
    }
    if (!reloadTimer_) {
        armReload();
    }
    if (anySecondsLeft(env_.clock->now())) {
        if (!tickTimer_) {
            armTick();
        }
    } else {
        tickTimer_.reset();
    }
}

void SignInRequestsPageController::armReload() {
    const std::weak_ptr<bool> alive = alive_;
    reloadTimer_ = env_.clock->callAfter(reloadInterval, [this, alive] {
        if (alive.expired()) {
            return;
        }
        reloadTimer_.reset();
        refresh();
        updateTimers();
    });
}

void SignInRequestsPageController::armTick() {
    const std::weak_ptr<bool> alive = alive_;
    tickTimer_ = env_.clock->callAfter(tickInterval, [this, alive] {
        if (alive.expired()) {
            return;
        }
        tickTimer_.reset();
        now_ = env_.clock->now();
        emit changed();
        updateTimers();
    });
}

void SignInRequestsPageController::approve(const QString &requestId) {
    QCoro::connect(decide(requestId, ApprovalDecision::approve), this, [] {});
}

void SignInRequestsPageController::deny(const QString &requestId) {
    QCoro::connect(decide(requestId, ApprovalDecision::deny), this, [] {});
}

QCoro::Task<void> SignInRequestsPageController::decide(QString requestId,
                                                       ApprovalDecision decision) {
    const std::shared_ptr<bool> alive = alive_;
    const QPointer<AdminConsoleModel> console = env_.console;
    if (disposed_ || deciding(requestId)) {
        co_return;
    }
    if (console) {
        console->setDeciding(requestId, true);
    }
    std::optional<QString> failure;
    try {
        co_await model_.decide(requestId, decision);
    } catch (const SignInServiceError &error) {
        failure = error.kind() == SignInServiceErrorKind::rateLimited
                      ? qtTrId("loginApprovalTryAgainIn")
                            .arg(QString::number(error.retryAfter().value_or(60)))
                      : qtTrId("signInCannotConnect");
    } catch (const std::exception &e) {
        Logger::instance().warning(QStringLiteral("Unable to decide sign-in request"), e);
        failure = qtTrId("signInCannotConnect");
    }
    if (console) {
        console->setDeciding(requestId, false);
    }
    if (*alive && failure && !disposed_) {
        emit errorReported(*failure);
    }
}

} // namespace zv
