#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <qcorotask.h>

#include <functional>
#include <memory>

namespace zv {

class Client;
class Room;

// A joined group that can be one in common with somebody: not a space, a direct chat, a
// service room, Saved Messages, a closed announcements room or a bridged chat.
bool isCommonGroupCandidate(Room &room);

// Who has been found not to be a member of which room, for the life of the process; an entry
// goes with its room. Looked up by the room's address, so a look costs the same however many
// rooms are listed.
class NotInGroupCache {
public:
    static NotInGroupCache &instance();
    bool lists(const Room &room, const QString &userId);
    void add(const std::shared_ptr<Room> &room, const QString &userId);
    void clear() { entries_.clear(); }

private:
    struct Entry {
        std::weak_ptr<Room> room;
        QSet<QString> userIds;
    };
    void prune();
    QHash<const Room *, Entry> entries_;
    // The size after the last pruning: the entries of gone rooms are dropped once it doubles.
    qsizetype prunedSize_ = 0;
};

// The groups the user shares with the account, sorted by name: first what the stored member
// state says (a stored membership decides), then, one room at a time, the rooms whose member
// list is incomplete and have not said no before. A room whose whole member list lacks the
// user is remembered as one without them, as a room that said no is. `found` is told the groups
// found so far; `shown` stops the walk when it turns false.
QCoro::Task<QList<std::shared_ptr<Room>>>
loadCommonGroups(std::shared_ptr<Client> client, QString userId,
                 std::function<void(const QList<std::shared_ptr<Room>> &)> found,
                 std::function<bool()> shown);

} // namespace zv
