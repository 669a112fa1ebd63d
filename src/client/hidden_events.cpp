/*
 * Keeps the ids of hidden events per room and synchronises them through the client's account data.
 * Incoming account data goes through reload(), and local hides go through hide() and write(); both
 * paths merge into the known ids and end in apply(), which replaces the list and set forms
 * together and emits changed(). The lists keep the order needed for the size limit, and the sets
 * serve quick lookups.
 */
#include "client/hidden_events.h"

#include "api/async.h"
#include "api/exception.h"
#include "client/client.h"

#include <QJsonArray>
#include <QPointer>

namespace zv {

// The constructor makes the client the parent, so a later call finds the same object here and it
// is destroyed with the client.
HiddenEvents &HiddenEvents::of(Client &client) {
    if (auto *existing = client.findChild<HiddenEvents *>(QString(), Qt::FindDirectChildrenOnly)) {
        return *existing;
    }
    return *new HiddenEvents(client);
}

HiddenEvents::HiddenEvents(Client &client)
    : QObject(&client)
    , client_(client) {
    // Another device's hide arrives as account data.
    accountDataSubscription_ = client.onAccountData.listen(this, [this](const BasicEvent &event) {
        if (event.type == hiddenEventsAccountDataType) {
            reload();
        }
    });
    // Picks up account data the client already holds, for which no further event may come.
    reload();
}

bool HiddenEvents::isHidden(const QString &roomId, const QString &eventId) const {
    const auto found = sets_.constFind(roomId);
    return found != sets_.constEnd() && found->contains(eventId);
}

std::function<bool(const QString &, const QString &)> HiddenEvents::hiddenTest() {
    const QPointer<HiddenEvents> self(this);
    return [self](const QString &roomId, const QString &eventId) {
        return self && self->isHidden(roomId, eventId);
    };
}

void HiddenEvents::reload() {
    const auto entry = client_.accountData().constFind(hiddenEventsAccountDataType);
    if (entry == client_.accountData().constEnd()) {
        return;
    }
    if (lastContent_ && *lastContent_ == entry->content) {
        return;
    }
    lastContent_ = entry->content;
    // The stored ids go first and the local ones after them, so ids known only here survive and,
    // being last, are the last to fall to the size limit.
    apply(merge(fromContent(entry->content), ids_));
}

void HiddenEvents::apply(IdMap merged) {
    QHash<QString, QSet<QString>> newSets;
    for (auto it = merged.cbegin(); it != merged.cend(); ++it) {
        newSets.insert(it.key(), QSet<QString>(it->cbegin(), it->cend()));
    }
    QStringList changedRooms;
    for (auto it = newSets.cbegin(); it != newSets.cend(); ++it) {
        // A room not known before compares as an empty set, so a new room without ids is not
        // reported.
        if (sets_.value(it.key()) != *it) {
            changedRooms.append(it.key());
        }
    }
    for (auto it = sets_.cbegin(); it != sets_.cend(); ++it) {
        if (!newSets.contains(it.key()) && !it->isEmpty()) {
            changedRooms.append(it.key());
        }
    }
    // Both forms are in place before the signal, so a slot that calls isHidden() gets the new
    // answer.
    ids_ = std::move(merged);
    sets_ = std::move(newSets);
    if (!changedRooms.isEmpty()) {
        emit changed(changedRooms);
    }
}

QCoro::Task<void> HiddenEvents::hide(QString roomId, QStringList eventIds) {
    // The new write receives the previous one to wait for and then becomes lastWrite_ itself,
    // which forms a chain in call order.
    const std::shared_ptr<SharedOperation> step = SharedOperation::start(
        write(QPointer<HiddenEvents>(this), lastWrite_, std::move(roomId), std::move(eventIds)));
    lastWrite_ = step;
    co_await step->wait();
}

QCoro::Task<void> HiddenEvents::write(QPointer<HiddenEvents> self,
                                      std::shared_ptr<SharedOperation> previous, QString roomId,
                                      QStringList eventIds) {
    if (previous) {
        try {
            co_await previous->wait();
        } catch (...) {
            // Reported to the caller of that write.
        }
    }
    if (!self) {
        throw Exception(QStringLiteral("The account went before the events were hidden"));
    }
    // Setting account data replaces the whole content, so the newest known state is merged in
    // first; otherwise ids from another device could be overwritten.
    self->reload();
    const std::optional<QString> userId = self->client_.userID();
    if (!userId) {
        throw Exception(QStringLiteral("Events can only be hidden while signed in"));
    }
    IdMap addition;
    addition.insert(roomId, eventIds);
    const IdMap merged = merge(self->ids_, addition);
    co_await self->client_.setAccountData(*userId, hiddenEventsAccountDataType, toContent(merged));
    if (self) {
        // Merged again because ids_ may have changed while the request was under way. When the
        // request fails this is not reached, and the local state stays as it was.
        self->apply(merge(self->ids_, merged));
    }
}

HiddenEvents::IdMap HiddenEvents::merge(const IdMap &first, const IdMap &second) {
    IdMap result;
    const auto add = [&result](const IdMap &from) {
        for (auto it = from.cbegin(); it != from.cend(); ++it) {
            QStringList &ids = result[it.key()];
            QSet<QString> present(ids.cbegin(), ids.cend());
            for (const QString &id : *it) {
                if (!present.contains(id)) {
                    present.insert(id);
                    ids.append(id);
                }
            }
        }
    };
    add(first);
    add(second);
    for (QStringList &ids : result) {
        // Drops from the front: 2001 ids become mid(1), which loses the first and keeps the last
        // 2000.
        if (ids.size() > maxIdsPerRoom) {
            ids = ids.mid(ids.size() - maxIdsPerRoom);
        }
    }
    return result;
}

// Tolerates foreign content: a room whose value is not an array is skipped, and ids that are not
// strings are left out.
HiddenEvents::IdMap HiddenEvents::fromContent(const QJsonObject &content) {
    IdMap ids;
    for (auto it = content.constBegin(); it != content.constEnd(); ++it) {
        if (!it->isArray()) {
            continue;
        }
        QStringList room;
        for (const QJsonValue &id : it->toArray()) {
            if (id.isString()) {
                room.append(id.toString());
            }
        }
        ids.insert(it.key(), room);
    }
    return ids;
}

QJsonObject HiddenEvents::toContent(const IdMap &ids) {
    QJsonObject content;
    for (auto it = ids.cbegin(); it != ids.cend(); ++it) {
        content.insert(it.key(), QJsonArray::fromStringList(*it));
    }
    return content;
}

} // namespace zv
