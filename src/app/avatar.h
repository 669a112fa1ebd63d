#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QVariantList>

#include <optional>
#include <utility>

namespace zv {

// The letters and colours that stand for a user or a room without a picture; the same name
// gives the same letters and colours on every page and every device.
class Avatar : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    static QString initialsOf(const std::optional<QString> &name);

    // For views.
    Q_INVOKABLE QString initials(const QString &name) const { return initialsOf(name); }
    // The top and bottom colour of the name's gradient.
    Q_INVOKABLE QVariantList colors(const QString &name) const;
};

// 32-bit FNV-1a over the name's code points.
quint32 avatarNameHash(const QString &name);
// The (top, bottom) colour pair of the name.
std::pair<QColor, QColor> avatarColorsFor(const std::optional<QString> &name);

} // namespace zv
