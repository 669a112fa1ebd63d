#include "pages/chat/company_packs.h"

#include "api/matrix_id.h"
#include "client/client.h"
#include "room/room.h"

#include <QSet>

namespace zv {

std::shared_ptr<Room> companyAnnouncementsRoom(const Client &client) {
    const std::optional<QString> own = client.userID();
    if (!own) {
        return nullptr;
    }
    const QString alias =
        QStringLiteral("#announcements:") + matrixIdServer(*own).value_or(QString());
    for (const std::shared_ptr<Room> &room : client.rooms) {
        if (!room) {
            continue;
        }
        const RoomEvent *state = room->stateEvent(QStringLiteral("m.room.canonical_alias"));
        const QJsonValue value =
            state ? state->content().value(QStringLiteral("alias")) : QJsonValue();
        if ((value.isString() ? value.toString() : QString()) == alias) {
            return room->membership() == Membership::join ? room : nullptr;
        }
    }
    return nullptr;
}

ImagePackList mergeCompanyPacks(ImagePackList own, const ImagePackList &company) {
    QSet<QString> seen;
    QSet<QString> names;
    for (const auto &[name, pack] : std::as_const(own)) {
        names.insert(name);
        for (const ImagePackImage &image : pack.images) {
            seen.insert(image.url.toString());
        }
    }
    for (const auto &[name, pack] : company) {
        ImagePack kept;
        kept.pack = pack.pack;
        for (auto it = pack.images.begin(); it != pack.images.end(); ++it) {
            const QString url = it->url.toString();
            if (!seen.contains(url)) {
                seen.insert(url);
                kept.images.insert(it.key(), *it);
            }
        }
        if (kept.images.isEmpty()) {
            continue;
        }
        QString keptName = name;
        while (names.contains(keptName)) {
            keptName += QStringLiteral("-company");
        }
        names.insert(keptName);
        own.append({keptName, kept});
    }
    return own;
}

ImagePackList imagePacksWithCompanyPacks(const Client &client, Room &room, ImagePackUsage usage) {
    ImagePackList own = room.imagePacks(usage);
    const std::shared_ptr<Room> company = companyAnnouncementsRoom(client);
    if (!company || company->id() == room.id()) {
        return own;
    }
    return mergeCompanyPacks(std::move(own), company->imagePacks(usage));
}

} // namespace zv
