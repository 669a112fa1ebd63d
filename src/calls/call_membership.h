#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <chrono>
#include <optional>

namespace zv {

class Client;
class Room;
class RoomEvent;

// The focus a membership connects through.
struct CallFocus {
    QString type;
    QString focusSelection;

    static CallFocus fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    bool operator==(const CallFocus &) const = default;
};

// One LiveKit service a member would use.
struct LiveKitFocus {
    QString type;
    QString livekitServiceUrl;
    QString livekitAlias;

    static LiveKitFocus fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    bool operator==(const LiveKitFocus &) const = default;
};

enum class CallIntent { voice, video };
QString callIntentName(CallIntent intent);

// One device's call membership: the content of its "org.matrix.msc3401.call.member" state
// event and the event's sender. Other MatrixRTC clients write into the same rooms, so reading
// is lenient; writing always gives the full set of fields.
struct CallMembership {
    std::optional<QString> callSessionId;
    QString application;
    QString callId;
    std::optional<QString> deviceId;
    std::optional<QDateTime> createdAt;
    std::chrono::milliseconds expires{0};
    QList<LiveKitFocus> fociPreferred;
    std::optional<CallFocus> focusActive;
    CallIntent intent = CallIntent::video;
    std::optional<QString> membershipId;
    QString scope = QStringLiteral("m.room");
    QString sender;

    // Fails with a FormatException when "created_at" is out of range or "foci_preferred" is
    // not a list of objects.
    static CallMembership fromJson(const QJsonObject &content, const QString &sender);
    QJsonObject toJson() const;

    // Whether the state entry is a membership that has not expired by `now`: a full event
    // with a content, a "livekit" active focus, and (created at, else the event's origin
    // time) plus expires after now.
    static bool isCurrent(const RoomEvent &entry, const QDateTime &now);
    // This device's own: sent by the own user with the own device id, or the membership id
    // "<own user id>:<own device id>".
    bool isOwnDevice(const std::optional<QString> &userId,
                     const std::optional<QString> &ownDeviceId) const;
    bool isOwnDevice(const Client &client) const;
};

// A participant's identity "<user id>:<device id>", split at the last colon.
QString callParticipantIdentity(const QString &userId, const QString &deviceId);
std::pair<QString, QString> splitCallParticipantIdentity(const QString &identity);

// The own state key: "_" + user id + "_" + device id + "_m.call".
QString callMembershipStateKey(const QString &userId, const QString &deviceId);
QString callMembershipStateKey(const Client &client);

// The room's current memberships in the state map's order; entries that fail to parse are
// left out.
QList<CallMembership> getCallMemberships(const Room &room, const QDateTime &now);
// A current membership of another device than this one.
bool hasActiveCallMembership(const Room &room, const Client &client, const QDateTime &now);
// The state under the own key, parsed; none when absent, empty or unreadable.
std::optional<CallMembership> ownCallMembership(const Room &room, const Client &client);

} // namespace zv
