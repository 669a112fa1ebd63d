#include "pages/admin/reports_page_controller.h"

#include "api/async.h"
#include "company/admin/admin_api_error_text.h"
#include "pages/admin/admin_console_model.h"
#include "pages/admin/admin_forms.h"
#include "services/format_time_ago.h"

namespace zv {

ReportsPageController::ReportsPageController(AdminConsoleModel *model,
                                             ReportsPageEnvironment environment, QObject *parent)
    : QObject(parent)
    , model_(model)
    , env_(std::move(environment)) {
    if (model_) {
        connect(model_, &AdminConsoleModel::changed, this, &ReportsPageController::changed);
    }
}

ReportsPageController::~ReportsPageController() {
    dispose();
}

bool ReportsPageController::allowed() const {
    return model_ && model_->isAdmin();
}

bool ReportsPageController::loading() const {
    return model_ && (model_->reportsLoading() || !model_->reportsLoaded()) &&
           !model_->reportsError() && model_->reports().isEmpty();
}

QString ReportsPageController::errorText() const {
    return model_ && model_->reportsError() ? adminApiErrorText(model_->reportsError()) : QString();
}

bool ReportsPageController::empty() const {
    return model_ && model_->reportsLoaded() && !model_->reportsLoading() &&
           !model_->reportsError() && model_->reports().isEmpty();
}

ReportRow ReportsPageController::rowOf(const CaseReportItem &report) const {
    ReportRow row;
    row.reportId = double(report.reportId);
    row.title = report.senderName.isEmpty()
                    ? qtTrId("adminReportedMessages")
                    : qtTrId("adminReportMessageFrom").arg(report.senderName);
    row.timeAgo = formatTimeAgo(report.receivedAt, env_.clock->now());
    const std::optional<QString> joinedName =
        env_.joinedRoomName ? env_.joinedRoomName(report.roomId) : std::nullopt;
    row.roomName = report.roomName.value_or(joinedName.value_or(QString()));
    const ReportReasonParts parts = splitReportReason(report.reason);
    row.quote = parts.quote;
    row.words = parts.words;
    row.reporterLine = qtTrId("adminReportedBy").arg(report.reporterName);
    row.canGoToChat = joinedName.has_value();
    row.handling = model_ && model_->handlingReportIds().contains(report.reportId);
    return row;
}

QList<ReportRow> ReportsPageController::rows() const {
    QList<ReportRow> rows;
    if (!model_) {
        return rows;
    }
    for (const CaseReportItem &report : model_->reports()) {
        rows.append(rowOf(report));
    }
    return rows;
}

void ReportsPageController::reload() {
    if (!disposed_ && allowed()) {
        runDetached(model_->reloadReports());
    }
}

void ReportsPageController::goToChat(double id) {
    const auto reportId = qint64(id);
    if (disposed_ || !model_ || !env_.go) {
        return;
    }
    for (const CaseReportItem &report : model_->reports()) {
        if (report.reportId == reportId && env_.joinedRoomName &&
            env_.joinedRoomName(report.roomId)) {
            env_.go(reportedMessageRoute(report.roomId, report.eventId));
            return;
        }
    }
}

void ReportsPageController::handle(double reportId) {
    if (!disposed_ && allowed()) {
        runDetached(handleTask(qint64(reportId)));
    }
}

QCoro::Task<void> ReportsPageController::handleTask(qint64 reportId) {
    if (disposed_ || !model_) {
        co_return;
    }
    QPointer<ReportsPageController> self(this);
    QPointer<AdminConsoleModel> model = model_;
    std::exception_ptr failure;
    try {
        co_await model->handleReport(reportId);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && self && !self->disposed_) {
        emit self->errorReported(adminApiErrorText(failure));
    }
}

void ReportsPageController::dispose() {
    disposed_ = true;
}

} // namespace zv
