#include "encryption/check_member_keys_before_send.h"

#include "api/logger.h"
#include "client/client.h"
#include "encryption/encryption.h"
#include "room/room.h"

namespace zv {

namespace {

// The master keys of the other members that are neither verified nor trusted on first use.
QList<std::shared_ptr<CrossSigningKey>> unpinnedMasterKeys(const Encryption &encryption,
                                                           const QList<RoomMember> &members,
                                                           const QString &ownUserId) {
    QList<std::shared_ptr<CrossSigningKey>> unpinned;
    for (const RoomMember &member : members) {
        const QString userId = member.userId();
        if (userId == ownUserId) {
            continue;
        }
        const auto list = encryption.userDeviceKeys().constFind(userId);
        if (list == encryption.userDeviceKeys().constEnd()) {
            continue;
        }
        for (const std::shared_ptr<CrossSigningKey> &key : list->crossSigningKeys) {
            if (key->usage.contains(QStringLiteral("master")) && !key->tofu && !key->isVerified() &&
                !unpinned.contains(key)) {
                unpinned.append(key);
            }
        }
    }
    return unpinned;
}

} // namespace

QCoro::Task<bool> checkMemberKeysBeforeSend(std::shared_ptr<Room> room) {
    if (!room || !Client::of(*room) || !room->encryptionAlgorithm()) {
        co_return true;
    }
    QSet<Membership> present;
    present << Membership::join << Membership::invite << Membership::knock;
    const QList<RoomMember> members = co_await room->loadMembers(present);
    auto *encryption = dynamic_cast<Encryption *>(Client::of(*room)->encryption());
    if (!encryption) {
        co_return true;
    }
    // Collected first: storing one user's keys may run while the key lists change.
    const QList<std::shared_ptr<CrossSigningKey>> unpinned =
        unpinnedMasterKeys(*encryption, members, Client::of(*room)->userID().value_or(QString()));
    const QDateTime now = encryption->currentTime();
    for (const std::shared_ptr<CrossSigningKey> &key : unpinned) {
        co_await key->setTofu(now);
    }
    co_return true;
}

QCoro::Task<bool> pinUnverifiedIdentitiesBeforeSend(std::shared_ptr<Room> room) {
    try {
        co_return co_await checkMemberKeysBeforeSend(std::move(room));
    } catch (const std::exception &e) {
        Logger::instance().warning(QStringLiteral("Unable to check the members' identities"),
                                   e.what());
    }
    co_return false;
}

} // namespace zv
