/*
 * Builds the filter from the inside out, as {"room": {"state": {...}}}; both outer objects are
 * written even when no state field is set.
 */
#include "api/sync_filter.h"

#include "api/json_fields.h"

#include <QJsonArray>

namespace zv {

QJsonObject StateFilter::toJson() const {
    QJsonObject json;
    // An empty list is written too, unlike an unset one.
    if (types) {
        json.insert(QStringLiteral("types"), QJsonArray::fromStringList(*types));
    }
    insertIfSet(json, QStringLiteral("lazy_load_members"), lazyLoadMembers);
    return json;
}

QJsonObject RoomFilter::toJson() const {
    return {{QStringLiteral("state"), state.toJson()}};
}

QJsonObject SyncFilter::toJson() const {
    return {{QStringLiteral("room"), room.toJson()}};
}

} // namespace zv
