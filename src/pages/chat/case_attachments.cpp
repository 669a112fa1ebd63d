#include "pages/chat/case_attachments.h"

#include "pages/chat/send_file_dialog.h"

#include <QClipboard>
#include <QGuiApplication>

namespace zv {

CaseAttachment caseAttachmentOf(QString id, PickedFile file) {
    CaseAttachment entry;
    entry.id = std::move(id);
    entry.path = file.path;
    entry.fileName = fileNameOfPath(file.path.isEmpty() ? file.name : file.path);
    PickedFile named = file;
    named.name = entry.fileName;
    entry.kind = pickedFileKind(named);
    entry.file = std::move(file);
    return entry;
}

CaseAttachments::CaseAttachments(std::function<QString()> newId, QObject *parent)
    : QObject(parent)
    , newId_(std::move(newId)) {}

QString CaseAttachment::chipLabel() const {
    return failed ? fileName + QStringLiteral(" · ") + qtTrId("caseAttachmentFailed") : fileName;
}

QList<CaseAttachment> CaseAttachments::ofKind(bool media) const {
    QList<CaseAttachment> list;
    for (qsizetype i = 0; i < entries_.size(); ++i) {
        if (entries_[i].photoOrVideo() == media) {
            CaseAttachment entry = entries_[i];
            entry.index = int(i);
            list.append(std::move(entry));
        }
    }
    return list;
}

void CaseAttachments::add(const QList<PickedFile> &files) {
    if (files.isEmpty()) {
        return;
    }
    for (const PickedFile &file : files) {
        entries_.append(caseAttachmentOf(newId_(), file));
    }
    emit changed();
}

void CaseAttachments::remove(const QString &id) {
    if (sending_) {
        return;
    }
    const qsizetype before = entries_.size();
    entries_.removeIf([&](const CaseAttachment &entry) { return entry.id == id; });
    if (entries_.size() != before) {
        emit changed();
    }
}

void CaseAttachments::descriptionChanged(const QString &text) {
    const bool hasText = !text.trimmed().isEmpty();
    if (hasText != hasText_) {
        hasText_ = hasText;
        emit hasTextChanged();
    }
}

bool CaseAttachments::paste() {
    return pasteFrom(QGuiApplication::clipboard()->mimeData());
}

bool CaseAttachments::pasteFrom(const QMimeData *data) {
    if (sending_ || !data) {
        return false;
    }
    QList<PickedFile> files;
    for (const PickedFile &file : readClipboardForPaste(data).files) {
        // Only files on disk: the case sends them from their paths.
        if (!file.path.isEmpty()) {
            files.append(file);
        }
    }
    if (files.isEmpty()) {
        return false;
    }
    add(files);
    return true;
}

void CaseAttachments::setSending(bool sending) {
    if (sending != sending_) {
        sending_ = sending;
        emit changed();
    }
}

CaseAttachment *CaseAttachments::find(const QString &id) {
    for (CaseAttachment &entry : entries_) {
        if (entry.id == id) {
            return &entry;
        }
    }
    return nullptr;
}

void CaseAttachments::markSent(const QString &id) {
    if (CaseAttachment *entry = find(id)) {
        entry->sent = true;
        entry->failed = false;
        entry->failureText.clear();
        emit changed();
    }
}

void CaseAttachments::markPending(const QString &id) {
    if (CaseAttachment *entry = find(id); entry && entry->failed) {
        entry->failed = false;
        entry->failureText.clear();
        emit changed();
    }
}

void CaseAttachments::markFailed(const QString &id, const QString &reason) {
    if (CaseAttachment *entry = find(id)) {
        entry->failed = true;
        entry->failureText = reason;
        entry->sent = false;
        emit changed();
    }
}

} // namespace zv
