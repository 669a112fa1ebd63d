#pragma once

#include "api/sync_update.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace zv {
class Client;
}

namespace zv::testing {

class FakeHomeserver;
class SyncFixtureBuilder;

// One room's section of a sync answer. Made by SyncFixtureBuilder::joined/invited/left;
// every call returns the builder so a room reads as one chain:
//
//   sync.joined(dev).name("Developers").member(alice).member(bob, "join", "Bob")
//       .message(bob, "hi").receipt(sync.lastEventId(dev), alice).typing({bob});
//
// Event ids and timestamps are made up in order (each event one second after the previous
// one of the whole builder) unless given. For an invited room, state goes into
// "invite_state" as stripped events and timeline, ephemeral and account data are ignored.
class RoomSyncBuilder {
public:
    enum class Section { Join, Invite, Leave };

    RoomSyncBuilder(SyncFixtureBuilder &owner, QString roomId, Section section);

    const QString &roomId() const { return roomId_; }
    Section section() const { return section_; }

    // State ("state" of a joined or left room, "invite_state" of an invite). An empty
    // sender is the builder's own user.
    RoomSyncBuilder &state(const QString &type, const QString &stateKey, const QJsonObject &content,
                           const QString &sender = {});
    // "m.room.create"; `roomType` e.g. "m.space".
    RoomSyncBuilder &create(const QString &creator = {}, const QString &roomType = {});
    RoomSyncBuilder &name(const QString &name);
    RoomSyncBuilder &topic(const QString &topic);
    RoomSyncBuilder &avatar(const QString &mxcUrl);
    RoomSyncBuilder &encrypted();
    RoomSyncBuilder &canonicalAlias(const QString &alias);
    // "m.room.member" with the user as state key, sent by the user (by `sender` if given).
    RoomSyncBuilder &member(const QString &userId,
                            const QString &membership = QStringLiteral("join"),
                            const QString &displayName = {}, const QString &avatarUrl = {},
                            bool isDirect = false, const QString &sender = {});

    // Timeline events (joined and left rooms).
    RoomSyncBuilder &event(const QString &type, const QString &sender, const QJsonObject &content,
                           std::optional<qint64> originServerTs = std::nullopt,
                           const QString &eventId = {});
    // A state event inside the timeline.
    RoomSyncBuilder &timelineState(const QString &type, const QString &stateKey,
                                   const QJsonObject &content, const QString &sender = {},
                                   std::optional<qint64> originServerTs = std::nullopt);
    // "m.room.message" with msgtype "m.text" (or `msgtype`) and the body.
    RoomSyncBuilder &message(const QString &sender, const QString &body,
                             std::optional<qint64> originServerTs = std::nullopt,
                             const QString &msgtype = QStringLiteral("m.text"));
    // Any event object as is, appended to the timeline, or to the state.
    RoomSyncBuilder &rawTimelineEvent(const QJsonObject &event);
    RoomSyncBuilder &rawState(const QJsonObject &event);
    RoomSyncBuilder &limited(const QString &prevBatch = QStringLiteral("prev"));

    // Ephemeral events (joined rooms). Receipts of one update are merged into one m.receipt.
    RoomSyncBuilder &receipt(const QString &eventId, const QString &userId,
                             std::optional<qint64> ts = std::nullopt,
                             const QString &receiptType = QStringLiteral("m.read"),
                             std::optional<QString> threadId = std::nullopt);
    // The users typing now (an empty list ends all typing).
    RoomSyncBuilder &typing(const QStringList &userIds);

    // Room account data. Tags of one update are merged into one "m.tag".
    RoomSyncBuilder &tag(const QString &tag, std::optional<double> order = std::nullopt);
    // An "m.tag" event with no tags (clears them).
    RoomSyncBuilder &noTags();
    RoomSyncBuilder &markedUnread(bool unread = true);
    RoomSyncBuilder &roomAccountData(const QString &type, const QJsonObject &content);

    RoomSyncBuilder &unreadCounts(int notificationCount, int highlightCount = 0);
    RoomSyncBuilder &summary(const QStringList &heroes, std::optional<int> joinedMemberCount = {},
                             std::optional<int> invitedMemberCount = {});

    // The id of the last event (timeline or state) added to this room; empty when none.
    const QString &lastEventId() const { return lastEventId_; }
    qint64 lastTimestamp() const { return lastTimestamp_; }

    QJsonObject toJson() const;

private:
    QJsonObject fullEvent(const QString &type, const QString &sender, const QJsonObject &content,
                          std::optional<QString> stateKey, std::optional<qint64> ts,
                          const QString &eventId);

    SyncFixtureBuilder &owner_;
    QString roomId_;
    Section section_;
    QJsonArray state_;
    QJsonArray timeline_;
    std::optional<QString> prevBatch_;
    QJsonObject receipts_;
    std::optional<QStringList> typing_;
    std::optional<QJsonObject> tags_;
    QMap<QString, QJsonObject> accountData_;
    std::optional<QJsonObject> unreadCounts_;
    std::optional<QJsonObject> summary_;
    QString lastEventId_;
    qint64 lastTimestamp_ = 0;
};

// Builds sync answers for tests: rooms (joined, invited, left) with their state, members,
// timeline, receipts, typing, tags and counts, and global account data ("m.direct" built up
// room by room). The same builder can make several answers in a row: take() gives the JSON
// and starts the next answer empty, keeping event ids and time moving forward.
//
// Hand the answer to a client directly (applyTo, the sync processing in one store
// transaction, no server needed) or queue it on the fake homeserver (pushTo) so a
// running sync loop receives it.
class SyncFixtureBuilder {
public:
    explicit SyncFixtureBuilder(QString ownUserId = QStringLiteral("@alice:localhost"),
                                qint64 startTimestampMs = 1'700'000'000'000);

    const QString &ownUserId() const { return ownUserId_; }

    // The room's section, made on first use. A room id without "!" gets "!" and
    // ":<server of the own user>" added ("dev" -> "!dev:localhost").
    RoomSyncBuilder &joined(const QString &roomId);
    // Adds the own user's stripped "invite" member event sent by `inviter`.
    RoomSyncBuilder &invited(const QString &roomId, const QString &inviter, bool isDirect = false);
    RoomSyncBuilder &left(const QString &roomId);
    QString roomIdFor(const QString &roomIdOrLocalpart) const;
    QString userIdFor(const QString &userIdOrLocalpart) const;

    // The last event id of a room of this answer.
    QString lastEventId(const QString &roomId) const;

    SyncFixtureBuilder &accountData(const QString &type, const QJsonObject &content);
    // Adds the room to the user's "m.direct" entry; the whole map so far goes out with
    // every answer that marks a direct chat (m.direct replaces, it does not merge).
    SyncFixtureBuilder &direct(const QString &userId, const QString &roomId);
    SyncFixtureBuilder &presence(const QString &userId, const QString &presence,
                                 std::optional<qint64> lastActiveAgoMs = std::nullopt);
    // A to-device event as the server hands it over, e.g. an Olm message to the own device.
    SyncFixtureBuilder &toDevice(const QJsonObject &event);
    SyncFixtureBuilder &nextBatch(const QString &token);

    QJsonObject toJson() const;
    SyncUpdate build() const { return SyncUpdate::fromJson(toJson()); }
    // The answer so far; the builder then starts the next one empty.
    QJsonObject take();
    SyncUpdate takeUpdate() { return SyncUpdate::fromJson(take()); }
    void clear();

    // Runs the answer through the client's sync processing in one store transaction
    // (as the sync loop does), then starts the next answer empty.
    void applyTo(Client &client);
    // Queues the answer as the own user's next sync answer, then starts the next one empty.
    void pushTo(FakeHomeserver &homeserver);

    // Used by the room builders.
    QString newEventId(const QString &roomId);
    qint64 nextTimestamp();
    void noteTimestamp(qint64 ts);

private:
    QString ownUserId_;
    QString serverName_;
    qint64 now_;
    int eventCounter_ = 0;
    int batchCounter_ = 0;
    std::optional<QString> nextBatch_;
    // Pointer-stable: callers keep references to room builders while adding others.
    QMap<QString, std::shared_ptr<RoomSyncBuilder>> rooms_;
    QList<QString> roomOrder_;
    QMap<QString, QJsonObject> accountData_;
    QMap<QString, QStringList> direct_;
    bool directChanged_ = false;
    QJsonArray presence_;
    QJsonArray toDevice_;
};

} // namespace zv::testing
