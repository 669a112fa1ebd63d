#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace zv {

// The times and speeds the media views write, for QML.
class MediaTexts : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // "01:05", minutes not capped.
    Q_INVOKABLE QString minSec(double milliseconds) const;
    // "05:07", "1:02:03".
    Q_INVOKABLE QString mediaDuration(double milliseconds) const;
    // "1.25x", "2.0x".
    Q_INVOKABLE QString speed(double speed) const;
    // The call tile's direction arrow against the bubble's text colour.
    Q_INVOKABLE QColor callArrow(bool unanswered, const QColor &textColor) const;
};

} // namespace zv
