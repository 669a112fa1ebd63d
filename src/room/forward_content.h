#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace zv {

struct Event;

// The content key naming who first wrote a forwarded message.
inline constexpr const char *forwardMarkerKey = "com.zavivari.forward";

// Who a forwarded message comes from: a name that is never empty, and a user id when known.
struct ForwardOrigin {
    QString name;
    std::optional<QString> userId;

    bool operator==(const ForwardOrigin &) const = default;
};

// A forward as the Telegram bridge writes it: the inner message's content (its text, its HTML
// where the body has text, else the file name) and where it came from.
struct TelegramForward {
    QJsonObject content;
    ForwardOrigin origin;
};
// None when the content is not such a forward.
std::optional<TelegramForward> forwardContentFor(const QJsonObject &content);

// The origin the marker names, else that of a Telegram forward; none for other messages.
std::optional<ForwardOrigin> forwardOriginOf(const Event &event);

// What forwarding the event sends: its content (the inner message of a Telegram forward)
// with a marker naming the first author, the event's own sender when it was no forward.
QJsonObject buildForwardContent(const Event &event);

// One message to forward: the content with its marker, sent as the forwarded event's type.
struct ForwardItem {
    QJsonObject content;
    QString type;

    static ForwardItem fromEvent(const Event &event);
    bool operator==(const ForwardItem &) const = default;
};

} // namespace zv
