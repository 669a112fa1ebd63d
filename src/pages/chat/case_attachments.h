#pragma once

#include "pages/chat/send_file_rules.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>

class QMimeData;

namespace zv {

// One file attached to a case report, as its preview or chip shows it.
struct CaseAttachment {
    Q_GADGET
    QML_VALUE_TYPE(caseAttachment)
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(int index MEMBER index)
    Q_PROPERTY(QString path MEMBER path)
    Q_PROPERTY(QString fileName MEMBER fileName)
    Q_PROPERTY(QString kind MEMBER kind)
    Q_PROPERTY(bool image READ image)
    Q_PROPERTY(bool media READ photoOrVideo)
    Q_PROPERTY(QString chipLabel READ chipLabel)
    Q_PROPERTY(bool sent MEMBER sent)
    Q_PROPERTY(bool failed MEMBER failed)
    Q_PROPERTY(QString failureText MEMBER failureText)

public:
    QString id;
    // Its position in the whole list of the report's attachments, as the lists give it out.
    int index = -1;
    PickedFile file;
    QString path;
    // The name after the path's last slash or backslash.
    QString fileName;
    // The part before "/" of its MIME type ("image", "video", ...); "" when unknown.
    QString kind;
    bool sent = false;
    bool failed = false;
    // Why the last send failed (the error as the user reads it); "" when it did not fail.
    QString failureText;

    bool image() const { return kind == QLatin1String("image"); }
    // Shown among the photos and videos rather than the files.
    bool photoOrVideo() const { return image() || kind == QLatin1String("video"); }
    // The chip's text: the name, and " · Failed to send" after it when it failed.
    QString chipLabel() const;
    bool operator==(const CaseAttachment &) const = default;
};

CaseAttachment caseAttachmentOf(QString id, PickedFile file);

// The attachments of a case report while it is written and sent: kept in the order added,
// photos and videos shown as previews above the description and other files as chips under
// the attach button, removable until the case is being sent.
class CaseAttachments : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the case report dialog")
    // The photos and videos, and the other files, each in list order with its index in the
    // whole list.
    Q_PROPERTY(QList<zv::CaseAttachment> media READ media NOTIFY changed)
    Q_PROPERTY(QList<zv::CaseAttachment> files READ files NOTIFY changed)
    // A single photo or video is shown as wide as the form; several as a row of squares.
    Q_PROPERTY(bool singlePreview READ singlePreview NOTIFY changed)
    Q_PROPERTY(int count READ count NOTIFY changed)
    Q_PROPERTY(bool sending READ sending NOTIFY changed)
    // Tiles offer their remove button only while the case is not being sent.
    Q_PROPERTY(bool removable READ removable NOTIFY changed)
    Q_PROPERTY(bool hasText READ hasText NOTIFY hasTextChanged)

public:
    // `newId` gives each entry its own id (the client's unique transaction ids).
    explicit CaseAttachments(std::function<QString()> newId, QObject *parent = nullptr);

    const QList<CaseAttachment> &all() const { return entries_; }
    QList<CaseAttachment> media() const { return ofKind(true); }
    QList<CaseAttachment> files() const { return ofKind(false); }
    bool singlePreview() const { return media().size() == 1; }
    int count() const { return int(entries_.size()); }
    bool sending() const { return sending_; }
    bool removable() const { return !sending_; }
    bool hasText() const { return hasText_; }

    void add(const QList<PickedFile> &files);
    Q_INVOKABLE void remove(const QString &id);
    // The description's text changed; hasTextChanged only when it turns empty or not.
    Q_INVOKABLE void descriptionChanged(const QString &text);
    // The paste of the dialog: the clipboard's files become entries, unless the case is being
    // sent; false when it added none, so the field pastes text itself.
    Q_INVOKABLE bool paste();
    bool pasteFrom(const QMimeData *data);

    void setSending(bool sending);
    void markSent(const QString &id);
    void markFailed(const QString &id, const QString &reason = QString());
    // Tried again: no longer marked failed.
    void markPending(const QString &id);

signals:
    void changed();
    void hasTextChanged();

private:
    CaseAttachment *find(const QString &id);
    QList<CaseAttachment> ofKind(bool media) const;

    std::function<QString()> newId_;
    QList<CaseAttachment> entries_;
    bool sending_ = false;
    bool hasText_ = false;
};

} // namespace zv
