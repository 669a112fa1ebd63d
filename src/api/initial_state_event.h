#pragma once

#include <QJsonObject>
#include <QString>

namespace zv {

// A state event handed to the server with a new room; the server gives it the empty
// state key.
struct InitialStateEvent {
    QString type;
    QJsonObject content;

    QJsonObject toJson() const;

    bool operator==(const InitialStateEvent &) const = default;
};

} // namespace zv
