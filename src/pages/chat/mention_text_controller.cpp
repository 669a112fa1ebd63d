/*
 * Keeps mention ranges attached to a text that changes as a whole. Each new text is compared with
 * the old one to find the single span that differs, and the ranges are moved, kept or dropped by
 * where they lie to it. The ranges stay sorted by start, which the replacement by placeholders
 * relies on. When saved mentions are restored, the text must be set first, because they are
 * checked against it.
 */
#include "pages/chat/mention_text_controller.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace zv {

MentionTextController::MentionTextController(QObject *parent)
    : QObject(parent) {}

void MentionTextController::setValue(const QString &text, int selectionStart, int selectionEnd) {
    const int length = int(text.size());
    // Positions past the end are cut to the length: in a text of 5, a selection of 2 to 9 becomes
    // 2 to 5.
    const int start = selectionStart < 0 ? length : std::min(selectionStart, length);
    const int end = selectionEnd < 0 ? start : std::min(selectionEnd, length);
    if (text != text_) {
        const int oldLength = int(text_.size());
        const int shorter = std::min(oldLength, length);
        // p is the length of the common beginning; oe and ne are where the common ending starts in
        // the old and the new text. From "Hi @Ann" to "Hi, @Ann" gives p = 2, oe = 2, ne = 3, so
        // the mention at 3 to 7 moves to 4 to 8.
        int p = 0;
        while (p < shorter && text_[p] == text[p]) {
            ++p;
        }
        int oe = oldLength;
        int ne = length;
        // The bound p keeps the ending from overlapping the beginning; from "aa" to "aaa" the same
        // letters would otherwise count twice.
        while (p < oe && p < ne && text_[oe - 1] == text[ne - 1]) {
            --oe;
            --ne;
        }
        QList<MentionRange> kept;
        for (const MentionRange &range : std::as_const(ranges_)) {
            // A range behind the change shifts by the difference in length and one before it
            // stays. One that the change reaches into is dropped, as its text is no longer what
            // was chosen.
            if (range.start >= oe) {
                kept.append({range.start + ne - oe, range.end + ne - oe, range.mxid});
            } else if (range.end <= p) {
                kept.append(range);
            }
        }
        ranges_ = std::move(kept);
    } else if (start == selectionStart_ && end == selectionEnd_) {
        // Nothing changed, so no signal goes out.
        return;
    }
    text_ = text;
    selectionStart_ = start;
    selectionEnd_ = end;
    emit changed();
}

void MentionTextController::addMention(int start, int end, const QString &mxid) {
    if (start < 0 || end <= start || end > text_.size() || mxid.isEmpty()) {
        return;
    }
    ranges_.append({start, end, mxid});
    std::stable_sort(
        ranges_.begin(), ranges_.end(),
        [](const MentionRange &a, const MentionRange &b) { return a.start < b.start; });
    emit changed();
}

QString MentionTextController::mentionsJson() const {
    QJsonArray list;
    for (const MentionRange &range : ranges_) {
        list.append(QJsonObject{{QStringLiteral("start"), range.start},
                                {QStringLiteral("end"), range.end},
                                {QStringLiteral("mxid"), range.mxid}});
    }
    return QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact));
}

bool MentionTextController::restoreMentions(const QString &json) {
    QList<MentionRange> restored;
    const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8());
    // For anything but a list, array() is empty and the loop does not run, so this alone makes the
    // result false.
    bool valid = document.isArray();
    for (const QJsonValue &value : document.array()) {
        const QJsonObject object = value.toObject();
        const QJsonValue start = object.value(QStringLiteral("start"));
        const QJsonValue end = object.value(QStringLiteral("end"));
        const QJsonValue mxid = object.value(QStringLiteral("mxid"));
        // JSON numbers are doubles: 3 passes this comparison and 3.5 does not.
        const bool integers = start.isDouble() && end.isDouble() &&
                              start.toDouble() == double(start.toInteger()) &&
                              end.toDouble() == double(end.toInteger());
        // A range outside the text would link characters the user never chose.
        if (!value.isObject() || !integers || !mxid.isString() || start.toInteger() < 0 ||
            end.toInteger() <= start.toInteger() || end.toInteger() > text_.size()) {
            valid = false;
            break;
        }
        restored.append({int(start.toInteger()), int(end.toInteger()), mxid.toString()});
    }
    // One bad entry discards the whole list, including the good entries before it.
    ranges_ = valid ? restored : QList<MentionRange>();
    emit changed();
    return valid;
}

std::pair<QString, QMap<QString, MentionCaptureRoom::Mention>>
MentionTextController::textWithPlaceholders(int start, int end, qint64 stampMicros) const {
    QString text = text_.mid(start, end - start);
    QMap<QString, MentionCaptureRoom::Mention> table;
    // Every index has as many digits as the last one, so that no placeholder begins another
    // ("_1" would begin "_10") and the capture room replaces each one whole.
    const int width = int(QString::number(std::max<qsizetype>(ranges_.size() - 1, 0)).size());
    // Going from the last range to the first keeps the offsets of those still to come valid, since
    // a placeholder differs in length from the text it replaces.
    for (qsizetype i = ranges_.size() - 1; i >= 0; --i) {
        const MentionRange &range = ranges_[i];
        // A mention that the edge of the span cuts stays plain text.
        if (range.start < start || range.end > end) {
            continue;
        }
        const QString placeholder = QStringLiteral("@kivo%1_%2")
                                        .arg(stampMicros)
                                        .arg(qlonglong(i), width, 10, QLatin1Char('0'));
        table.insert(placeholder, {text_.mid(range.start, range.end - range.start), range.mxid});
        text.replace(range.start - start, range.end - range.start, placeholder);
    }
    return {text, table};
}

} // namespace zv
