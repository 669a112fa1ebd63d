#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace zv {

class Client;

// The top and bottom colour of a name's gradient.
struct AvatarColors {
    Q_GADGET
    QML_VALUE_TYPE(avatarColors)
    Q_PROPERTY(QColor top MEMBER top)
    Q_PROPERTY(QColor bottom MEMBER bottom)

public:
    QColor top;
    QColor bottom;
};

// The letters and colours that stand for a user or a room without a picture; the same name
// gives the same letters and colours on every page and every device.
class Avatar : public QObject {
    Q_OBJECT
    // Avatar is the view that draws it.
    QML_NAMED_ELEMENT(AvatarHelper)
    QML_UNCREATABLE("The avatar helper belongs to the root view")

public:
    using QObject::QObject;

    static QString initialsOf(const std::optional<QString> &name);

    // For views.
    Q_INVOKABLE QString initials(const QString &name) const { return initialsOf(name); }
    Q_INVOKABLE zv::AvatarColors colors(const QString &name) const;
    // The image source of the picture at `uri` as a thumbnail of `pixels` x `pixels` cut to
    // `shape` ("circle" or "roundedSquare"; a "image://mxc/" address, so the image cache keys
    // it by uri, size and shape); empty for anything that is no media address.
    Q_INVOKABLE QString pictureSource(const QString &uri, int pixels,
                                      const QString &shape = QStringLiteral("circle")) const;
    // The corner radius of an avatar of `size` in `shape`.
    Q_INVOKABLE qreal cornerRadius(const QString &shape, qreal size) const;

    // The account whose pictures and presences avatars show; the root view gives the
    // active one and tells of every change.
    void setClientSource(std::function<std::shared_ptr<Client>()> source);
    std::shared_ptr<Client> client() const { return clientSource_ ? clientSource_() : nullptr; }

signals:
    void clientChanged();

private:
    std::function<std::shared_ptr<Client>()> clientSource_;
};

// 32-bit FNV-1a over the name's code points.
quint32 avatarNameHash(const QString &name);
// The (top, bottom) colour pair of the name.
std::pair<QColor, QColor> avatarColorsFor(const std::optional<QString> &name);

} // namespace zv
