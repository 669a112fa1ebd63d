#pragma once

#include "api/matrix_event.h"
#include "api/room_summary.h"
#include "api/sync_update.h"
#include "client/cached_stream_controller.h"
#include "room/event.h"
#include "room/once_future.h"
#include "room/push_rule_state.h"
#include "room/room_member.h"

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>

namespace zv {

class Client;

QString toText(Membership membership);
std::optional<Membership> membershipFromText(const QString &text);

// One entry of a room's "m.tag" account data.
struct Tag {
    std::optional<double> order;
    QJsonObject content;

    QJsonObject toJson() const;
};

// One Matrix room as one client knows it.
class Room {
public:
    // Creators outrank every power level in the room versions that privilege them.
    static constexpr qint64 creatorPowerLevel = 9'007'199'254'740'991;

    Room(Client *client, QString id, Membership membership = Membership::join,
         int notificationCount = 0, int highlightCount = 0,
         std::optional<QString> prevBatch = std::nullopt, RoomSummary summary = {},
         std::optional<Event> lastEvent = std::nullopt);
    Room(const Room &) = delete;
    Room &operator=(const Room &) = delete;

    // Fails with a FormatException for a damaged record.
    static std::shared_ptr<Room> fromJson(const QJsonObject &json, Client *client);
    QJsonObject toJson() const;

    // State.
    const RoomEvent *stateEvent(const QString &type, const QString &stateKey = {}) const;
    void storeStateEvent(const RoomEvent &event);
    QString name() const;
    QString canonicalAlias() const;
    std::optional<QString> encryptionAlgorithm() const;
    QDateTime latestEventTime() const;

    // Account data.
    QMap<QString, Tag> tags() const;
    bool isFavourite() const { return tags().contains(QStringLiteral("m.favourite")); }
    bool isLowPriority() const { return tags().contains(QStringLiteral("m.lowpriority")); }
    bool isMarkedUnread() const;
    // The level as the account's current push rules give it (room_notification_level.cpp).
    PushRuleState pushRuleState() const;
    // Changes the rules on the server, one request after the other; the new level
    // shows once sync brings the changed rules back.
    QCoro::Task<void> setPushRuleState(PushRuleState newState);
    std::optional<QString> directChatPartnerId();

    // Power levels.
    QSet<QString> creators() const;
    qint64 powerLevelOf(const QString &userId) const;
    bool canDo(const QString &userId,
               const QString &notificationKey = QStringLiteral("room")) const;

    // Members.
    QList<RoomMember> members(const QSet<Membership> &filter = {
                                  Membership::join, Membership::invite, Membership::knock}) const;
    // The member held in the state, else a placeholder without content while the
    // member is looked up in the background.
    RoomMember memberOrPlaceholder(const QString &userId);
    // The member from the state, the store or the server; one lookup per user and
    // flags at a time.
    QCoro::Task<std::optional<RoomMember>> requestMember(QString userId, bool ignoreErrors = false,
                                                         bool requestProfile = true);
    bool participantListComplete() const;

    // Company rules.
    bool isServiceRoom() const;
    bool isHiddenServiceRoom() const;

    // Processes the update as a sync answer, inside one store transaction.
    QCoro::Task<void> applySyntheticSyncUpdate(SyncUpdate update);
    // Asks the server for the newest preview event of a joined room.
    QCoro::Task<std::optional<Event>>
    refreshLastEvent(std::chrono::milliseconds timeout = std::chrono::seconds(30));

    // Loads the stored state of the types that are not preloaded and clears partial.
    QCoro::Task<void> loadRemainingStates();

    QString id;
    Membership membership;
    int notificationCount;
    int highlightCount;
    std::optional<QString> prevBatch;
    RoomSummary summary;
    QMap<QString, QMap<QString, RoomEvent>> states;
    QMap<QString, BasicEvent> ephemerals;
    QMap<QString, BasicEvent> roomAccountData;
    QStringList sendingTransactionIds;
    bool partial = true;
    CachedStreamController<QString> onUpdate;
    CachedStreamController<QString> onSessionKeyReceived;
    std::optional<QString> directChatPartnerCache;
    std::optional<Event> lastEvent;
    Client *client;
    QHash<QString, std::shared_ptr<OnceFuture<std::optional<RoomMember>>>> memberRequests;

private:
    QCoro::Task<std::optional<RoomMember>> lookUpMember(QString userId);
};

} // namespace zv
