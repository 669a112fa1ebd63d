#pragma once

#include <QList>
#include <QObject>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace zv {

// What an entry of the composer's attach menu does.
namespace AttachAction {
Q_NAMESPACE
QML_ELEMENT

// An int underneath: a view may hand in any number, which matches no entry.
enum Value : int { reportCase, media, file, poll, camera, location };
Q_ENUM_NS(Value)

} // namespace AttachAction

// "report_case", "media", "file", "poll", "camera" or "location".
QString attachActionName(AttachAction::Value action);

struct AttachMenuEntry {
    Q_GADGET
    QML_VALUE_TYPE(attachMenuEntry)
    Q_PROPERTY(zv::AttachAction::Value action MEMBER action)
    Q_PROPERTY(QString label MEMBER label)
    // The name of its Material icon.
    Q_PROPERTY(QString icon MEMBER icon)
    // The view key of its row ("composer_attach_" + the action's name).
    Q_PROPERTY(QString key READ key)

public:
    AttachAction::Value action = AttachAction::media;
    QString label;
    QString icon;

    QString key() const { return QStringLiteral("composer_attach_") + attachActionName(action); }
    bool operator==(const AttachMenuEntry &) const = default;
};

// The attach menu's entries in their order: "Report a case" first where a case may be
// reported from the room, then photo or video, a camera photo where the app offers one, file,
// the location, and a poll where the room allows one.
QList<AttachMenuEntry> attachMenuEntries(bool canReportCase, bool canSendPoll,
                                         bool offersCamera = false);

// The camera a photo is taken with, from the cameras' positions (QCameraDevice::Position:
// 1 the back, 2 the front, 0 unknown): the first rear one, else the first; -1 without any.
int rearCameraIndex(const QList<int> &positions);

// Where the floating attach menu goes in the window, given the attach button's rectangle.
struct AttachMenuPlacement {
    Q_GADGET
    QML_VALUE_TYPE(attachMenuPlacement)
    Q_PROPERTY(qreal x MEMBER x)
    Q_PROPERTY(qreal width MEMBER width)
    Q_PROPERTY(qreal bottom MEMBER bottom)
    Q_PROPERTY(qreal maximumHeight MEMBER maximumHeight)

public:
    qreal x = 0;
    qreal width = 0;
    // The menu's bottom edge; it grows upwards from there.
    qreal bottom = 0;
    qreal maximumHeight = 0;
};
AttachMenuPlacement attachMenuPlacement(QSizeF window, QRectF button);

} // namespace zv
