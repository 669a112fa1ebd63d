#include "calls/call_membership.h"

#include "api/format_exception.h"
#include "api/json_reads.h"
#include "api/matrix_event.h"
#include "api/matrix_names.h"
#include "client/client.h"
#include "room/event.h"
#include "room/room.h"

#include <QJsonArray>

namespace zv {

namespace {

const QString sessionIdKey = QStringLiteral("com.zavivari.call.session_id");

QString textOr(const QJsonObject &json, const QString &key, QString fallback = {}) {
    return tryGetValue<QString>(json, key).value_or(std::move(fallback));
}

// An integer written as a JSON number; none for a fraction or another type.
std::optional<qint64> integerOf(const QJsonObject &json, const QString &key) {
    const QJsonValue value = json.value(key);
    if (!value.isDouble()) {
        return std::nullopt;
    }
    const double number = value.toDouble();
    if (number != double(qint64(number))) {
        return std::nullopt;
    }
    return qint64(number);
}

} // namespace

CallFocus CallFocus::fromJson(const QJsonObject &json) {
    return CallFocus{textOr(json, QStringLiteral("type")),
                     textOr(json, QStringLiteral("focus_selection"))};
}

QJsonObject CallFocus::toJson() const {
    return QJsonObject{{QStringLiteral("type"), type},
                       {QStringLiteral("focus_selection"), focusSelection}};
}

LiveKitFocus LiveKitFocus::fromJson(const QJsonObject &json) {
    return LiveKitFocus{textOr(json, QStringLiteral("type")),
                        textOr(json, QStringLiteral("livekit_service_url")),
                        textOr(json, QStringLiteral("livekit_alias"))};
}

QJsonObject LiveKitFocus::toJson() const {
    return QJsonObject{{QStringLiteral("type"), type},
                       {QStringLiteral("livekit_service_url"), livekitServiceUrl},
                       {QStringLiteral("livekit_alias"), livekitAlias}};
}

QString callIntentName(CallIntent intent) {
    return intent == CallIntent::voice ? QStringLiteral("voice") : QStringLiteral("video");
}

CallMembership CallMembership::fromJson(const QJsonObject &content, const QString &sender) {
    CallMembership membership;
    membership.callSessionId = tryGetValue<QString>(content, sessionIdKey);
    membership.application = textOr(content, QStringLiteral("application"));
    membership.callId = textOr(content, QStringLiteral("call_id"));
    membership.deviceId = tryGetValue<QString>(content, QStringLiteral("device_id"));
    if (content.contains(QStringLiteral("created_at"))) {
        const std::optional<qint64> createdAt = integerOf(content, QStringLiteral("created_at"));
        if (createdAt) {
            if (std::abs(*createdAt) > MatrixEvent::maxMillisecondsSinceEpoch) {
                throw FormatException(QStringLiteral("created_at out of range"));
            }
            membership.createdAt = QDateTime::fromMSecsSinceEpoch(*createdAt, Qt::UTC);
        }
    }
    membership.expires =
        std::chrono::milliseconds(integerOf(content, QStringLiteral("expires")).value_or(0));
    const QJsonValue foci = content.value(QStringLiteral("foci_preferred"));
    if (!foci.isUndefined() && !foci.isNull()) {
        if (!foci.isArray()) {
            throw FormatException(QStringLiteral("foci_preferred is not a list"));
        }
        for (const QJsonValue &focus : foci.toArray()) {
            if (!focus.isObject()) {
                throw FormatException(QStringLiteral("foci_preferred holds a non-object"));
            }
            membership.fociPreferred.append(LiveKitFocus::fromJson(focus.toObject()));
        }
    }
    const QJsonValue active = content.value(QStringLiteral("focus_active"));
    if (active.isObject()) {
        membership.focusActive = CallFocus::fromJson(active.toObject());
    }
    membership.intent = textOr(content, QStringLiteral("m.call.intent")) == QLatin1String("voice")
                            ? CallIntent::voice
                            : CallIntent::video;
    membership.membershipId = tryGetValue<QString>(content, QStringLiteral("membershipID"));
    membership.scope = textOr(content, QStringLiteral("scope"), QStringLiteral("m.room"));
    membership.sender = sender;
    return membership;
}

QJsonObject CallMembership::toJson() const {
    QJsonObject json;
    if (callSessionId) {
        json.insert(sessionIdKey, *callSessionId);
    }
    json.insert(QStringLiteral("application"), application);
    json.insert(QStringLiteral("call_id"), callId);
    if (deviceId) {
        json.insert(QStringLiteral("device_id"), *deviceId);
    }
    json.insert(QStringLiteral("expires"), qint64(expires.count()));
    QJsonArray foci;
    for (const LiveKitFocus &focus : fociPreferred) {
        foci.append(focus.toJson());
    }
    json.insert(QStringLiteral("foci_preferred"), foci);
    if (focusActive) {
        json.insert(QStringLiteral("focus_active"), focusActive->toJson());
    }
    json.insert(QStringLiteral("m.call.intent"), callIntentName(intent));
    if (membershipId) {
        json.insert(QStringLiteral("membershipID"), *membershipId);
    }
    json.insert(QStringLiteral("scope"), scope);
    if (createdAt) {
        json.insert(QStringLiteral("created_at"), createdAt->toMSecsSinceEpoch());
    }
    return json;
}

bool CallMembership::isCurrent(const RoomEvent &entry, const QDateTime &now) {
    const Event *event = entry.full();
    if (!event || event->content.isEmpty()) {
        return false;
    }
    try {
        const CallMembership membership = fromJson(event->content, event->sender);
        if (!membership.focusActive || membership.focusActive->type != QLatin1String("livekit")) {
            return false;
        }
        const QDateTime start = membership.createdAt.value_or(event->originServerTs);
        return start.addMSecs(membership.expires.count()) > now;
    } catch (const std::exception &) {
        return false;
    }
}

bool CallMembership::isOwnDevice(const std::optional<QString> &userId,
                                 const std::optional<QString> &ownDeviceId) const {
    if (!userId || !ownDeviceId || sender != *userId) {
        return false;
    }
    return deviceId == *ownDeviceId ||
           membershipId == callParticipantIdentity(*userId, *ownDeviceId);
}

bool CallMembership::isOwnDevice(const Client &client) const {
    return isOwnDevice(client.userID(), client.deviceID());
}

QString callParticipantIdentity(const QString &userId, const QString &deviceId) {
    return userId + u':' + deviceId;
}

std::pair<QString, QString> splitCallParticipantIdentity(const QString &identity) {
    const qsizetype colon = identity.lastIndexOf(u':');
    if (colon < 0) {
        return {identity, QString()};
    }
    return {identity.left(colon), identity.mid(colon + 1)};
}

QString callMembershipStateKey(const QString &userId, const QString &deviceId) {
    return u'_' + userId + u'_' + deviceId + QStringLiteral("_m.call");
}

QString callMembershipStateKey(const Client &client) {
    return callMembershipStateKey(client.userID().value_or(QString()),
                                  client.deviceID().value_or(QString()));
}

QList<CallMembership> getCallMemberships(const Room &room, const QDateTime &now) {
    QList<CallMembership> memberships;
    const auto entries = room.states().value(eventType::callMember);
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        if (!CallMembership::isCurrent(*it, now)) {
            continue;
        }
        memberships.append(CallMembership::fromJson(it->content(), it->sender()));
    }
    return memberships;
}

bool hasActiveCallMembership(const Room &room, const Client &client, const QDateTime &now) {
    const QList<CallMembership> memberships = getCallMemberships(room, now);
    return std::any_of(memberships.cbegin(), memberships.cend(),
                       [&](const CallMembership &m) { return !m.isOwnDevice(client); });
}

std::optional<CallMembership> ownCallMembership(const Room &room, const Client &client) {
    const auto entries = room.states().value(eventType::callMember);
    const auto found = entries.constFind(callMembershipStateKey(client));
    if (found == entries.cend() || found->content().isEmpty()) {
        return std::nullopt;
    }
    try {
        return CallMembership::fromJson(found->content(), found->sender());
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

} // namespace zv
