#include "pages/chat/report_case_form.h"

#include "api/async.h"
#include "api/exception.h"
#include "api/logger.h"
#include "api/matrix_exception.h"
#include "app/exception_to_user_text.h"
#include "client/client.h"
#include "pages/chat/send_file_dialog.h"
#include "room/room.h"

#include <QPointer>
#include <QUrl>
#include <QtConcurrent>
#include <qcorofuture.h>

namespace zv {

ReportCaseForm::ReportCaseForm(std::shared_ptr<Client> client, std::shared_ptr<Room> room,
                               QObject *parent)
    : QObject(parent)
    , client_(std::move(client))
    , room_(std::move(room))
    , attachments_([client = client_] { return client->generateUniqueTransactionId(); }, this) {
    connect(&attachments_, &CaseAttachments::changed, this, &ReportCaseForm::changed);
    connect(&attachments_, &CaseAttachments::hasTextChanged, this, &ReportCaseForm::changed);
}

void ReportCaseForm::setCritical(bool critical) {
    const CasePriority priority = critical ? CasePriority::critical : CasePriority::normal;
    if (locked() || priority == priority_) {
        return;
    }
    priority_ = priority;
    emit changed();
}

QString ReportCaseForm::sendLabel() const {
    return locked() && !sending_ ? qtTrId("reportCaseRetry") : qtTrId("chatSend");
}

QString ReportCaseForm::progressText() const {
    if (!caseEventId_ || attachments_.count() == 0) {
        return {};
    }
    const auto &all = attachments_.all();
    const auto sent = std::count_if(all.begin(), all.end(),
                                    [](const CaseAttachment &entry) { return entry.sent; });
    return qtTrId("reportCaseFilesSent").arg(sent).arg(all.size());
}

qreal ReportCaseForm::progress() const {
    const auto &all = attachments_.all();
    if (all.isEmpty()) {
        return 0;
    }
    const auto sent = std::count_if(all.begin(), all.end(),
                                    [](const CaseAttachment &entry) { return entry.sent; });
    return qreal(sent) / qreal(all.size());
}

void ReportCaseForm::setDescription(const QString &text) {
    if (locked()) {
        return;
    }
    description_ = text;
    attachments_.descriptionChanged(text);
}

void ReportCaseForm::addFiles(const QStringList &pathsOrUrls) {
    QList<PickedFile> files;
    for (const QString &entry : pathsOrUrls) {
        const QUrl url(entry);
        files.append(PickedFile::fromPath(url.isLocalFile() ? url.toLocalFile() : entry));
    }
    addPickedFiles(files);
}

void ReportCaseForm::addPickedFiles(const QList<PickedFile> &files) {
    if (!locked()) {
        attachments_.add(files);
    }
}

void ReportCaseForm::send() {
    runDetached(sendNow());
}

QCoro::Task<void> ReportCaseForm::sendNow() {
    if (sending_ || !client_ || !room_ || !mayReportCase(*room_) ||
        description_.trimmed().isEmpty()) {
        co_return;
    }
    const QPointer<ReportCaseForm> self(this);
    const std::shared_ptr<Client> client = client_;
    const std::shared_ptr<Room> room = room_;
    sending_ = true;
    errorText_.clear();
    if (!caseTxid_) {
        // From here on the description, the priority and the files stay as they are: every
        // retry repeats the same case message.
        caseTxid_ = client->generateUniqueTransactionId();
        attachments_.setSending(true);
    }
    emit changed();
    try {
        if (!caseEventId_) {
            SendEventOptions options;
            options.txid = caseTxid_;
            QJsonObject content = caseMessageContent(description_, priority_);
            const std::optional<QString> id =
                co_await room->sendEvent(std::move(content), std::move(options));
            if (!self) {
                co_return;
            }
            if (!id) {
                throw Exception(QStringLiteral("Case was not sent"));
            }
            caseEventId_ = id;
            emit changed();
        }
        const QString caseEventId = *caseEventId_;
        if (!reportWritten_) {
            QJsonObject report{{QStringLiteral("priority"), casePriorityName(priority_)}};
            co_await client->setRoomStateWithKey(room->id(), caseEventType::report, caseEventId,
                                                 std::move(report));
            if (!self) {
                co_return;
            }
            reportWritten_ = true;
        }
        QList<CaseAttachment> unsent;
        for (const CaseAttachment &entry : attachments_.all()) {
            if (!entry.sent) {
                unsent.append(entry);
            }
        }
        if (!unsent.isEmpty()) {
            const qint64 limit = co_await client->maxUploadSize();
            if (!self) {
                co_return;
            }
            for (const CaseAttachment &entry : std::as_const(unsent)) {
                attachments_.markPending(entry.id);
                std::exception_ptr failure;
                try {
                    const qint64 size = pickedFileSize(entry.file);
                    if (size > limit) {
                        throw FileTooLargeException(size, limit);
                    }
                    auto prepare = [picked = entry.file] { return prepareFileForSending(picked); };
                    std::optional<MatrixFile> prepared =
                        co_await QtConcurrent::run(std::move(prepare));
                    if (!self) {
                        co_return;
                    }
                    if (!prepared) {
                        throw Exception(QStringLiteral("The file is gone"));
                    }
                    SendFileOptions options;
                    options.txid = entry.id;
                    options.threadRootEventId = caseEventId;
                    options.extraContent = QJsonObject{{caseAttachmentKey, true}};
                    options.shrinkImageMaxDimension = sentImageMaxDimension;
                    const std::optional<QString> id =
                        co_await room->sendFileEvent(std::move(*prepared), std::move(options));
                    if (!self) {
                        co_return;
                    }
                    if (!id) {
                        throw Exception(QStringLiteral("Attachment was not sent"));
                    }
                    attachments_.markSent(entry.id);
                } catch (...) {
                    failure = std::current_exception();
                }
                if (failure) {
                    Logger::instance().warning(QStringLiteral("Unable to send case attachment"),
                                               failure);
                    attachments_.markFailed(entry.id, exceptionToUserText(failure));
                }
            }
        }
        const auto &all = attachments_.all();
        if (std::all_of(all.begin(), all.end(),
                        [](const CaseAttachment &entry) { return entry.sent; })) {
            sending_ = false;
            emit changed();
            emit finished(caseEventId);
            co_return;
        }
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        if (!self) {
            co_return;
        }
        Logger::instance().warning(QStringLiteral("Unable to report case"), failure);
        errorText_ = exceptionToUserText(failure);
    }
    if (self) {
        sending_ = false;
        emit changed();
    }
}

} // namespace zv
