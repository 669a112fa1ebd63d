#pragma once

#include "api/matrix_event.h"
#include "api/presence_event.h"
#include "api/room_summary.h"

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace zv {

// Inside a room, an event that cannot be read is skipped with a warning naming
// the room; the rest of the room is kept. The since-token moves past the answer
// either way, so dropping the whole room would lose its other events for good.
// `roomId` only names the room in that warning.

struct TimelineUpdate {
    std::optional<QList<MatrixEvent>> events;
    std::optional<bool> limited;
    std::optional<QString> prevBatch;

    static TimelineUpdate fromJson(const QJsonObject &json, const QString &roomId = {});
    QJsonObject toJson() const;
};

struct JoinedRoomUpdate {
    std::optional<RoomSummary> summary;
    std::optional<QList<MatrixEvent>> state;
    std::optional<TimelineUpdate> timeline;
    std::optional<QList<BasicEvent>> ephemeral;
    std::optional<QList<BasicEvent>> accountData;
    std::optional<UnreadNotificationCounts> unreadNotifications;

    static JoinedRoomUpdate fromJson(const QJsonObject &json, const QString &roomId = {});
    QJsonObject toJson() const;
};

struct InvitedRoomUpdate {
    std::optional<QList<StrippedStateEvent>> inviteState;

    static InvitedRoomUpdate fromJson(const QJsonObject &json, const QString &roomId = {});
    QJsonObject toJson() const;
};

struct LeftRoomUpdate {
    std::optional<QList<MatrixEvent>> state;
    std::optional<TimelineUpdate> timeline;
    std::optional<QList<BasicEvent>> accountData;

    static LeftRoomUpdate fromJson(const QJsonObject &json, const QString &roomId = {});
    QJsonObject toJson() const;
};

struct KnockRoomUpdate {
    std::optional<QList<StrippedStateEvent>> knockState;

    static KnockRoomUpdate fromJson(const QJsonObject &json, const QString &roomId = {});
    QJsonObject toJson() const;
};

// Each map is keyed by room id. A room entry that is not an object is left out
// with a warning.
struct RoomsUpdate {
    std::optional<QMap<QString, JoinedRoomUpdate>> join;
    std::optional<QMap<QString, InvitedRoomUpdate>> invite;
    std::optional<QMap<QString, LeftRoomUpdate>> leave;
    std::optional<QMap<QString, KnockRoomUpdate>> knock;

    static RoomsUpdate fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
};

struct DeviceListsUpdate {
    QList<QString> changed;
    QList<QString> left;

    static DeviceListsUpdate fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
};

// The parsed answer of the sync endpoint.
struct SyncUpdate {
    QString nextBatch;
    std::optional<RoomsUpdate> rooms;
    std::optional<QList<PresenceEvent>> presence;
    std::optional<QList<BasicEvent>> accountData;
    std::optional<QList<BasicEventWithSender>> toDevice;
    std::optional<DeviceListsUpdate> deviceLists;
    std::optional<QMap<QString, int>> deviceOneTimeKeysCount;
    std::optional<QList<QString>> deviceUnusedFallbackKeyTypes;

    // An unreadable event in the top-level presence, account data or to-device
    // lists fails the whole answer with a FormatException.
    static SyncUpdate fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
};

// Whether the answer names any joined, invited, left or knocked room. One that does not
// leaves every room as it was, so a walk over all rooms has nothing new to find.
bool changesRooms(const SyncUpdate &update);
// The joined, invited, left and knocked rooms the answer names: the only rooms it changes.
QStringList changedRoomIds(const SyncUpdate &update);
// Whether the answer carries global account data of the type.
bool carriesAccountData(const SyncUpdate &update, const QString &type);
// Whether the answer carries updates a page may show: global account data, to-device events,
// or a joined, invited or left room. An idle long poll's answer carries none.
bool hasUpdates(const SyncUpdate &update);

} // namespace zv
