#pragma once

#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>

namespace zv {

class L10n;

// What an entry of the composer's attach menu does.
enum class AttachKind { reportCase, media, file, poll };

struct AttachMenuEntry {
    AttachKind kind = AttachKind::media;
    QString action; // "report_case", "media", "file", "poll"
    QString label;
    QString icon;
    bool operator==(const AttachMenuEntry &) const = default;
};

// The attach menu's entries in their order: "Report a case" first where a case may be
// reported from the room, then photo or video, file, and a poll where the room allows one.
QList<AttachMenuEntry> attachMenuEntries(const L10n &texts, bool canReportCase, bool canSendPoll);

QString attachActionName(AttachKind kind);
std::optional<AttachKind> attachKindFromName(const QString &name);

// Where the floating attach menu goes in the window, given the attach button's rectangle.
struct AttachMenuPlacement {
    qreal x = 0;
    qreal width = 0;
    // The menu's bottom edge; it grows upwards from there.
    qreal bottom = 0;
    qreal maximumHeight = 0;
};
AttachMenuPlacement attachMenuPlacement(QSizeF window, QRectF button);

} // namespace zv
