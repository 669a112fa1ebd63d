#pragma once

#include "api/presence_event.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace zv {

// The answer of the presence endpoint for one user.
struct PresenceStatusResponse {
    std::optional<bool> currentlyActive;
    std::optional<qint64> lastActiveAgo;
    PresenceType presence = PresenceType::offline;
    std::optional<QString> statusMsg;

    // Fails with a FormatException for a "presence" that names no PresenceType or a
    // wrongly typed optional field.
    static PresenceStatusResponse fromJson(const QJsonObject &json);
    QJsonObject toJson() const;

    bool operator==(const PresenceStatusResponse &) const = default;
};

} // namespace zv
