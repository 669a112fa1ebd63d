#pragma once

#include "company/cases/case_records.h"
#include "pages/chat/case_attachments.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <qcorotask.h>

#include <memory>
#include <optional>

namespace zv {

class Client;
class Room;

// The "Report a case" form of one room: a description, a priority and files. The first send
// fixes the case's transaction id and locks the form; a retry sends only what did not go out:
// the case message, its report state, then each file not yet sent, in the case's thread.
class ReportCaseForm : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the chat page")
    Q_PROPERTY(zv::CaseAttachments *attachments READ attachments CONSTANT)
    Q_PROPERTY(bool critical READ critical WRITE setCritical NOTIFY changed)
    Q_PROPERTY(bool locked READ locked NOTIFY changed)
    Q_PROPERTY(bool sending READ sending NOTIFY changed)
    Q_PROPERTY(bool canSend READ canSend NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(QString sendLabel READ sendLabel NOTIFY changed)
    // "Files sent: n/m" once the case message went out and files are attached; "" otherwise.
    Q_PROPERTY(QString progressText READ progressText NOTIFY changed)
    Q_PROPERTY(qreal progress READ progress NOTIFY changed)

public:
    ReportCaseForm(std::shared_ptr<Client> client, std::shared_ptr<Room> room,
                   QObject *parent = nullptr);

    CaseAttachments *attachments() { return &attachments_; }
    bool critical() const { return priority_ == CasePriority::critical; }
    void setCritical(bool critical);
    bool locked() const { return caseTxid_.has_value(); }
    bool sending() const { return sending_; }
    bool canSend() const { return attachments_.hasText() && !sending_; }
    QString errorText() const { return errorText_; }
    QString sendLabel() const;
    QString progressText() const;
    qreal progress() const;
    const std::optional<QString> &caseEventId() const { return caseEventId_; }

    Q_INVOKABLE void setDescription(const QString &text);
    // Adds picked files (local paths or file URLs) while the form is not locked.
    Q_INVOKABLE void addFiles(const QStringList &pathsOrUrls);
    void addPickedFiles(const QList<PickedFile> &files);
    Q_INVOKABLE void send();
    // The run of send, for callers that wait for it.
    QCoro::Task<void> sendNow();

signals:
    void changed();
    // Everything was sent: the form closes with the case's event id.
    void finished(const QString &caseEventId);

private:
    std::shared_ptr<Client> client_;
    std::shared_ptr<Room> room_;
    CaseAttachments attachments_;
    QString description_;
    CasePriority priority_ = CasePriority::normal;
    std::optional<QString> caseTxid_;
    std::optional<QString> caseEventId_;
    bool reportWritten_ = false;
    bool sending_ = false;
    QString errorText_;
};

} // namespace zv
