#include "company/company_roles.h"

#include "api/cached_stream_controller.h"
#include "api/matrix_names.h"
#include "client/client.h"
#include "room/room.h"
#include "room/timeline_display.h"

#include <QCache>
#include <QJsonArray>
#include <QObject>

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
// asks for every sender drawn. A newer roles event has a new id, so a change is read anew;
// the replaced one is asked for no more and is the first to go once the bound is reached.
// The content is kept with the roles, so an id seen again with other content is read anew.
// Only the UI thread asks.
struct ReadRoles {
    QJsonObject content;
    CompanyRoles roles;
};

QCache<QString, ReadRoles> &cache() {
    static QCache<QString, ReadRoles> entries(CompanyRoles::cacheBound);
    return entries;
}

// The announcements room of one client, kept as a child of the client.
class AnnouncementsRoomFinder : public QObject {
public:
    explicit AnnouncementsRoomFinder(Client &client)
        : QObject(&client)
        , client_(client) {
        setObjectName(QStringLiteral("announcementsRoomFinder"));
        subscription_ = client.onRoomStateEvent.listen(this, [this](const RoomStateUpdate &update) {
            const QString &type = update.event.type();
            if (type == eventType::roomCanonicalAlias ||
                (type == eventType::roomMember && client_.userID() &&
                 update.event.stateKey() == *client_.userID())) {
                found_ = false;
            }
        });
    }

    std::shared_ptr<Room> room() {
        std::shared_ptr<Room> room = room_.lock();
        if (found_ && roomCount_ == client_.rooms.size() && (!room || isAnnouncementsRoom(*room))) {
            return room;
        }
        room.reset();
        for (const auto &candidate : client_.rooms) {
            if (isAnnouncementsRoom(*candidate)) {
                room = candidate;
                break;
            }
        }
        room_ = room;
        roomCount_ = client_.rooms.size();
        found_ = true;
        return room;
    }

private:
    Client &client_;
    Subscription subscription_;
    std::weak_ptr<Room> room_;
    qsizetype roomCount_ = -1;
    bool found_ = false;
};

} // namespace

std::shared_ptr<Room> announcementsRoomOf(const Client &client) {
    // Only the UI thread asks; the finder is the client's own cache, not its state.
    auto &owner = const_cast<Client &>(client);
    auto *finder = dynamic_cast<AnnouncementsRoomFinder *>(owner.findChild<QObject *>(
        QStringLiteral("announcementsRoomFinder"), Qt::FindDirectChildrenOnly));
    if (!finder) {
        finder = new AnnouncementsRoomFinder(owner);
    }
    return finder->room();
}

CompanyRoles CompanyRoles::fromContent(const QJsonObject &content) {
    return {userIdsOf(content.value(QStringLiteral("developer"))),
            userIdsOf(content.value(QStringLiteral("case_reporter")))};
}

CompanyRoles CompanyRoles::ofClient(const Client &client) {
    const std::shared_ptr<Room> room = announcementsRoomOf(client);
    if (!room) {
        return {};
    }
    const RoomEvent *state = room->stateEvent(eventType::companyRoles);
    if (!state) {
        return {};
    }
    const Event *full = state->full();
    if (!full || full->eventId.isEmpty()) {
        return fromContent(state->content());
    }
    QCache<QString, ReadRoles> &entries = cache();
    if (const ReadRoles *found = entries.object(full->eventId);
        found && found->content == state->content()) {
        return found->roles;
    }
    CompanyRoles roles = fromContent(state->content());
    entries.insert(full->eventId, new ReadRoles{state->content(), roles});
    return roles;
}

qsizetype CompanyRoles::cachedRecordCount() {
    return cache().size();
}

bool isCompanyDeveloper(const Client &client) {
    const std::optional<QString> &userId = client.userID();
    return userId && CompanyRoles::ofClient(client).isDeveloper(*userId);
}

} // namespace zv
