#pragma once

#include "api/matrix_event.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace zv {

enum class PresenceType { offline, online, unavailable };

QString presenceTypeName(PresenceType type);
std::optional<PresenceType> presenceTypeFromName(const QString &name);

struct PresenceContent {
    PresenceType presence = PresenceType::offline;
    std::optional<qint64> lastActiveAgo;
    std::optional<QString> statusMsg;
    std::optional<bool> currentlyActive;

    // An unknown or missing "presence" reads as offline.
    static PresenceContent fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
};

// A user's presence from sync; keeps the raw content next to the typed one.
struct PresenceEvent : BasicEventWithSender {
    PresenceContent presence;

    PresenceEvent() = default;
    PresenceEvent(QString sender, PresenceContent presence);

    static PresenceEvent fromJson(const QJsonObject &json);
};

} // namespace zv
