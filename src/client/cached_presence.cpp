/*
 * Turns presence reports into CachedPresence records and moves those records to and from JSON.
 * Both factories that take a server report convert its relative age into an absolute time, using
 * the caller's clock reading, so a kept record does not go stale. fromJson reads the fields toJson
 * writes, and an absent optional stays absent both ways.
 */
#include "client/cached_presence.h"

#include "api/format_exception.h"
#include "api/json_fields.h"

namespace zv {

namespace {
// Farthest distance from the epoch, in either direction, that fromJson accepts; the bound itself
// still passes.
constexpr qint64 maxTimeMs = 8'640'000'000'000'000;
}

CachedPresence CachedPresence::fromPresenceEvent(const PresenceEvent &event, const QDateTime &now) {
    CachedPresence presence;
    presence.presence = event.presence.presence;
    // An age of 60000 with `now` at 12:00:00 gives 11:59:00. Without an age the time stays empty,
    // meaning unknown rather than just now.
    if (event.presence.lastActiveAgo) {
        presence.lastActiveTimestamp = now.addMSecs(-*event.presence.lastActiveAgo);
    }
    presence.statusMsg = event.presence.statusMsg;
    presence.currentlyActive = event.presence.currentlyActive;
    presence.userid = event.sender;
    return presence;
}

CachedPresence CachedPresence::fromPresenceStatusResponse(const PresenceStatusResponse &response,
                                                          const QString &userId,
                                                          const QDateTime &now) {
    CachedPresence presence;
    presence.presence = response.presence;
    if (response.lastActiveAgo) {
        presence.lastActiveTimestamp = now.addMSecs(-*response.lastActiveAgo);
    }
    presence.statusMsg = response.statusMsg;
    presence.currentlyActive = response.currentlyActive;
    presence.userid = userId;
    return presence;
}

CachedPresence CachedPresence::neverSeen(const QString &userId) {
    CachedPresence presence;
    presence.userid = userId;
    return presence;
}

CachedPresence CachedPresence::fromJson(const QJsonObject &json) {
    CachedPresence presence;
    const QString name = requireField<QString>(json, QStringLiteral("presence"));
    const auto type = presenceTypeFromName(name);
    // An unknown name fails the whole record instead of passing for offline.
    if (!type) {
        throw FormatException(QStringLiteral("Unknown presence \"%1\"").arg(name));
    }
    presence.presence = *type;
    if (const auto ms = optionalField<qint64>(json, QStringLiteral("last_active_timestamp"))) {
        if (*ms < -maxTimeMs || *ms > maxTimeMs) {
            throw FormatException(QStringLiteral("last_active_timestamp out of range"));
        }
        // Changes only the time zone shown; the instant, and so what toJson writes, stays the
        // same.
        presence.lastActiveTimestamp = QDateTime::fromMSecsSinceEpoch(*ms).toLocalTime();
    }
    presence.statusMsg = optionalField<QString>(json, QStringLiteral("status_msg"));
    presence.currentlyActive = optionalField<bool>(json, QStringLiteral("currently_active"));
    presence.userid = requireField<QString>(json, QStringLiteral("user_id"));
    return presence;
}

QJsonObject CachedPresence::toJson() const {
    QJsonObject json{{QStringLiteral("user_id"), userid},
                     {QStringLiteral("presence"), presenceTypeName(presence)}};
    if (lastActiveTimestamp) {
        // A double holds integers exactly up to 2^53, about 9.007e15, which is above maxTimeMs, so
        // accepted times survive a round trip.
        json.insert(QStringLiteral("last_active_timestamp"),
                    double(lastActiveTimestamp->toMSecsSinceEpoch()));
    }
    if (statusMsg) {
        json.insert(QStringLiteral("status_msg"), *statusMsg);
    }
    if (currentlyActive) {
        json.insert(QStringLiteral("currently_active"), *currentlyActive);
    }
    return json;
}

} // namespace zv
