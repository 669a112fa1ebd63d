#pragma once

#include "room/image_pack.h"

#include <QList>
#include <QString>

#include <memory>
#include <utility>

namespace zv {

class Client;
class Room;

using ImagePackList = QList<std::pair<QString, ImagePack>>;

// The joined room whose canonical alias is "#announcements:" + the own server; none
// without a user id, without such a room, or when the user is not in it.
std::shared_ptr<Room> companyAnnouncementsRoom(const Client &client);

// The room's own packs for the usage, then the company's: each company image whose address
// the list does not hold yet, under its pack's name ("-company" appended while the name is
// taken); a company pack with nothing new is left out.
ImagePackList imagePacksWithCompanyPacks(const Client &client, Room &room, ImagePackUsage usage);

// The same merge on given lists.
ImagePackList mergeCompanyPacks(ImagePackList own, const ImagePackList &company);

} // namespace zv
