#pragma once

#include "room/mention_capture_room.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <utility>

namespace zv {

// One mention in the composer text: UTF-16 offsets, end exclusive.
struct MentionRange {
    int start = 0;
    int end = 0;
    QString mxid;
    bool operator==(const MentionRange &) const = default;
};

// The composer's text with its selection and the mentions placed in it. Every change of the
// text goes through setValue, which moves, keeps or drops the mention ranges so that they keep
// covering the text the user chose.
class MentionTextController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of the chat page controller")
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(int selectionStart READ selectionStart NOTIFY changed)
    Q_PROPERTY(int selectionEnd READ selectionEnd NOTIFY changed)
    Q_PROPERTY(int mentionCount READ mentionCount NOTIFY changed)

public:
    explicit MentionTextController(QObject *parent = nullptr);

    const QString &text() const { return text_; }
    int selectionStart() const { return selectionStart_; }
    int selectionEnd() const { return selectionEnd_; }
    int mentionCount() const { return int(ranges_.size()); }
    const QList<MentionRange> &ranges() const { return ranges_; }

    // A negative selection means "at the end of the text".
    Q_INVOKABLE void setValue(const QString &text, int selectionStart = -1, int selectionEnd = -1);
    // Places a mention over [start, end) of the current text.
    Q_INVOKABLE void addMention(int start, int end, const QString &mxid);

    QString mentionsJson() const;
    // Replaces every range by the ones in the JSON text; false (and no ranges) when the text is
    // not a list of objects with integer "start" and "end" inside the text and a text "mxid".
    bool restoreMentions(const QString &json);

    // The span [start, end) with every mention inside it replaced by a unique placeholder, and
    // what each placeholder stands for.
    std::pair<QString, QMap<QString, MentionCaptureRoom::Mention>>
    textWithPlaceholders(int start, int end, qint64 stampMicros) const;

signals:
    void changed();

private:
    QString text_;
    int selectionStart_ = 0;
    int selectionEnd_ = 0;
    QList<MentionRange> ranges_;
};

} // namespace zv
