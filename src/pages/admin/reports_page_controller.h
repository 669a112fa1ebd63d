#pragma once

#include "api/clock.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace zv {

class AdminConsoleModel;
struct CaseReportItem;

// One reported message as its card shows it.
struct ReportRow {
    Q_GADGET
    QML_VALUE_TYPE(reportRow)
    // A number for the view (exact up to 2^53).
    Q_PROPERTY(double reportId MEMBER reportId)
    // "Message from " and the sender, or "Reported messages" without one.
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString timeAgo MEMBER timeAgo)
    // The report's room name, else the joined room's name; empty when neither is known.
    Q_PROPERTY(QString roomName MEMBER roomName)
    Q_PROPERTY(QString quote MEMBER quote)
    Q_PROPERTY(QString words MEMBER words)
    Q_PROPERTY(QString reporterLine MEMBER reporterLine)
    // Only for a room the user has joined.
    Q_PROPERTY(bool canGoToChat MEMBER canGoToChat)
    Q_PROPERTY(bool handling MEMBER handling)

public:
    double reportId = 0;
    QString title;
    QString timeAgo;
    QString roomName;
    QString quote;
    QString words;
    QString reporterLine;
    bool canGoToChat = false;
    bool handling = false;

    bool operator==(const ReportRow &) const = default;
};

struct ReportsPageEnvironment {
    std::function<void(const QString &)> go;
    // The display name of a room the user has joined; none for another room.
    std::function<std::optional<QString>(const QString &roomId)> joinedRoomName;
    std::shared_ptr<Clock> clock = Clock::system();
};

// The administrators' reported messages: reloads when shown, opens a report's message in its
// chat, and takes a report off the list once handled.
class ReportsPageController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the app for its page")
    Q_PROPERTY(bool allowed READ allowed NOTIFY changed)
    // A progress bar while nothing is to show yet.
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(bool empty READ empty NOTIFY changed)
    Q_PROPERTY(QList<zv::ReportRow> rows READ rows NOTIFY changed)

public:
    ReportsPageController(AdminConsoleModel *model, ReportsPageEnvironment environment,
                          QObject *parent = nullptr);
    ~ReportsPageController() override;

    bool allowed() const;
    bool loading() const;
    QString errorText() const;
    bool empty() const;
    QList<ReportRow> rows() const;
    ReportRow rowOf(const CaseReportItem &report) const;

    Q_INVOKABLE void reload();
    Q_INVOKABLE void goToChat(double reportId);
    // After the user confirmed "Handled".
    Q_INVOKABLE void handle(double reportId);
    QCoro::Task<void> handleTask(qint64 reportId);
    Q_INVOKABLE void dispose();

signals:
    void changed();
    // A failed "Handled", for the message bar.
    void errorReported(const QString &text);

private:
    QPointer<AdminConsoleModel> model_;
    ReportsPageEnvironment env_;
    bool disposed_ = false;
};

} // namespace zv
