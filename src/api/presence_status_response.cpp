/*
 * Reads and writes the presence endpoint's answer. Reading is strict about the presence text: a
 * name that matches no PresenceType ends it with an exception, whereas PresenceContent reads such
 * a name as offline. Writing turns the enum back into its text.
 */
#include "api/presence_status_response.h"

#include "api/format_exception.h"
#include "api/json_fields.h"

namespace zv {

PresenceStatusResponse PresenceStatusResponse::fromJson(const QJsonObject &json) {
    PresenceStatusResponse response;
    response.currentlyActive = optionalField<bool>(json, QStringLiteral("currently_active"));
    response.lastActiveAgo = optionalField<qint64>(json, QStringLiteral("last_active_ago"));
    const QString presence = requireField<QString>(json, QStringLiteral("presence"));
    const auto type = presenceTypeFromName(presence);
    // The empty case has to leave here, because dereferencing an empty optional further down would
    // be undefined behaviour.
    if (!type) {
        throw FormatException(QStringLiteral("Unknown presence: ") + presence);
    }
    response.presence = *type;
    response.statusMsg = optionalField<QString>(json, QStringLiteral("status_msg"));
    return response;
}

QJsonObject PresenceStatusResponse::toJson() const {
    QJsonObject json;
    insertIfSet(json, QStringLiteral("currently_active"), currentlyActive);
    insertIfSet(json, QStringLiteral("last_active_ago"), lastActiveAgo);
    json.insert(QStringLiteral("presence"), presenceTypeName(presence));
    insertIfSet(json, QStringLiteral("status_msg"), statusMsg);
    return json;
}

} // namespace zv
