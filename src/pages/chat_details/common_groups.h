#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <qcorotask.h>

#include <functional>
#include <memory>
#include <vector>

namespace zv {

class Client;
class Room;

// A joined group that can be one in common with somebody: not a space, a direct chat, a
// service room, Saved Messages, a closed announcements room or a bridged chat.
bool isCommonGroupCandidate(Room &room);

// Who has been found not to be a member of which room, for the life of the process; an entry
// goes with its room.
class NotInGroupCache {
public:
    static NotInGroupCache &instance();
    bool lists(const Room &room, const QString &userId);
    void add(const std::shared_ptr<Room> &room, const QString &userId);
    void clear() { entries_.clear(); }

private:
    struct Entry {
        std::weak_ptr<Room> room;
        const Room *key = nullptr;
        QSet<QString> userIds;
    };
    void prune();
    std::vector<Entry> entries_;
};

// The groups the user shares with the account, sorted by name: first what the stored member
// state says (a stored membership decides), then, one room at a time, the rooms whose member
// list is incomplete and have not said no before. `found` is told the groups found so far;
// `shown` stops the walk when it turns false.
QCoro::Task<QList<std::shared_ptr<Room>>>
loadCommonGroups(std::shared_ptr<Client> client, QString userId,
                 std::function<void(const QList<std::shared_ptr<Room>> &)> found,
                 std::function<bool()> shown);

} // namespace zv
