#pragma once

#include "api/presence_event.h"
#include "api/presence_status_response.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace zv {

// What the client knows of one user's presence, in memory and in "box_presences".
struct CachedPresence {
    PresenceType presence = PresenceType::offline;
    std::optional<QDateTime> lastActiveTimestamp;
    std::optional<QString> statusMsg;
    std::optional<bool> currentlyActive;
    QString userid;

    // The last active time is `now` minus the event's age.
    static CachedPresence fromPresenceEvent(const PresenceEvent &event, const QDateTime &now);
    // The answer of the presence endpoint for the user; the last active time is `now`
    // minus the answer's age.
    static CachedPresence fromPresenceStatusResponse(const PresenceStatusResponse &response,
                                                     const QString &userId, const QDateTime &now);
    static CachedPresence neverSeen(const QString &userId);
    // Throws FormatException for a record that does not read.
    static CachedPresence fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
};

} // namespace zv
