#pragma once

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
};

} // namespace zv
