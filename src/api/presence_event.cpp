/*
 * Converts presence events and their content between JSON and typed values. The content reader is
 * lenient about the state, falling back to offline, whereas the event reader insists on a
 * "content" object. Names and enum values are tied together by one switch, which the reverse
 * lookup reuses.
 */
#include "api/presence_event.h"

#include "api/json_fields.h"
#include "api/json_reads.h"

namespace zv {

QString presenceTypeName(PresenceType type) {
    switch (type) {
    case PresenceType::offline:
        return QStringLiteral("offline");
    case PresenceType::online:
        return QStringLiteral("online");
    case PresenceType::unavailable:
        return QStringLiteral("unavailable");
    }
    return QStringLiteral("offline");
}

// Tries each listed type against presenceTypeName(), case-sensitively. A new type must be added to
// this list by hand, or its name will not be recognised.
std::optional<PresenceType> presenceTypeFromName(const QString &name) {
    for (const auto type :
         {PresenceType::offline, PresenceType::online, PresenceType::unavailable}) {
        if (presenceTypeName(type) == name) {
            return type;
        }
    }
    return std::nullopt;
}

PresenceContent PresenceContent::fromJson(const QJsonObject &json) {
    PresenceContent content;
    const auto name = tryGetValue<QString>(json, QStringLiteral("presence"));
    // A missing state becomes an empty name, which matches no type, so it ends as offline just
    // like an unknown name.
    content.presence =
        presenceTypeFromName(name.value_or(QString())).value_or(PresenceType::offline);
    content.lastActiveAgo = tryGetValue<qint64>(json, QStringLiteral("last_active_ago"));
    content.statusMsg = tryGetValue<QString>(json, QStringLiteral("status_msg"));
    content.currentlyActive = tryGetValue<bool>(json, QStringLiteral("currently_active"));
    return content;
}

QJsonObject PresenceContent::toJson() const {
    QJsonObject json;
    json.insert(QStringLiteral("presence"), presenceTypeName(presence));
    if (lastActiveAgo) {
        json.insert(QStringLiteral("last_active_ago"), *lastActiveAgo);
    }
    if (statusMsg) {
        json.insert(QStringLiteral("status_msg"), *statusMsg);
    }
    if (currentlyActive) {
        json.insert(QStringLiteral("currently_active"), *currentlyActive);
    }
    return json;
}

// The base is initialised before the member, so toJson() still sees the full content before it is
// moved away.
PresenceEvent::PresenceEvent(QString sender, PresenceContent presence)
    : BasicEventWithSender(QStringLiteral("m.presence"), presence.toJson(), std::move(sender))
    , presence(std::move(presence)) {}

PresenceEvent PresenceEvent::fromJson(const QJsonObject &json) {
    const EventJsonFields fields(json);
    PresenceEvent event;
    event.presence =
        PresenceContent::fromJson(requireField<QJsonObject>(json, QStringLiteral("content")));
    event.readBasicEventWithSender(fields);
    return event;
}

} // namespace zv
