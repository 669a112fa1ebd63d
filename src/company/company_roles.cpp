#include "company/company_roles.h"

#include "api/matrix_names.h"
#include "client/client.h"
#include "room/room.h"
#include "room/timeline_display.h"

#include <QHash>
#include <QJsonArray>

namespace zv {
namespace {

QSet<QString> userIdsOf(const QJsonValue &value) {
    QSet<QString> ids;
    if (!value.isArray()) {
        return ids;
    }
    for (const QJsonValue &entry : value.toArray()) {
        if (entry.isString()) {
            ids.insert(entry.toString());
        }
    }
    return ids;
}

// The roles read from each roles event, by its id: the state changes rarely, and the badge
// asks for every sender drawn. A newer roles event has a new id, so a change is read anew.
// Only the UI thread asks.
QHash<QString, CompanyRoles> &cache() {
    static QHash<QString, CompanyRoles> entries;
    return entries;
}

} // namespace

CompanyRoles CompanyRoles::fromContent(const QJsonObject &content) {
    return {userIdsOf(content.value(QStringLiteral("developer"))),
            userIdsOf(content.value(QStringLiteral("case_reporter")))};
}

CompanyRoles CompanyRoles::ofClient(const Client &client) {
    for (const auto &room : client.rooms) {
        if (!isAnnouncementsRoom(*room)) {
            continue;
        }
        const RoomEvent *state = room->stateEvent(eventType::companyRoles);
        if (!state) {
            return {};
        }
        const Event *full = state->full();
        if (!full || full->eventId.isEmpty()) {
            return fromContent(state->content());
        }
        auto &entries = cache();
        if (const auto found = entries.constFind(full->eventId); found != entries.cend()) {
            return *found;
        }
        // Old roles events are never asked for again once replaced; a few accounts' worth is
        // all that is ever live.
        if (entries.size() >= 16) {
            entries.clear();
        }
        return *entries.insert(full->eventId, fromContent(state->content()));
    }
    return {};
}

bool isCompanyDeveloper(const Client &client) {
    const std::optional<QString> &userId = client.userID();
    return userId && CompanyRoles::ofClient(client).isDeveloper(*userId);
}

} // namespace zv
