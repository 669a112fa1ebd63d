/*
 * Holds the text formats that notifications depend on: the payload, action ids, the response as a
 * map, tags, numeric ids, in-app locations and picture file names. The functions keep no state, so
 * equal input gives equal output, and parse/write, toMap/fromMap and the two action lookups are
 * pairs that must change together.
 */
#include "app/notification_payload.h"

#include "app/app_router.h"
#include "client/media_cache.h"

#include <QStringList>
#include <QUrl>

#include <array>

namespace zv {

namespace {

// Read in both directions, so a new action needs one row here; without it notificationActionId
// returns an empty string.
constexpr std::array<std::pair<NotificationAction, const char *>, 6> actionIds{{
    {NotificationAction::markAsRead, "markAsRead"},
    {NotificationAction::reply, "reply"},
    {NotificationAction::mute, "mute"},
    {NotificationAction::open, "open"},
    {NotificationAction::enterCall, "enterCall"},
    {NotificationAction::declineCall, "declineCall"},
}};

// Percent-encoding leaves only ASCII, so Latin-1 loses nothing. An "&" becomes "%26" and cannot
// start another query parameter.
QString encoded(const QString &part) {
    return QString::fromLatin1(QUrl::toPercentEncoding(part));
}

// Undoes the invalid QVariant that toMap writes for an absent value.
std::optional<QString> optionalText(const QVariant &value) {
    return value.isValid() && !value.isNull() ? std::optional(value.toString()) : std::nullopt;
}

} // namespace

// Empty parts are kept: "a||c" gives a room id that is set but empty, whereas "a|c" leaves all
// three unset.
NotificationPayload NotificationPayload::parse(const QString &text) {
    const QStringList parts = text.split(QLatin1Char('|'));
    if (parts.size() != 3) {
        return {};
    }
    return {parts[0], parts[1], parts[2]};
}

// The parts are joined without escaping, so none may contain "|"; a fourth part would make parse
// return an empty payload.
QString NotificationPayload::write(const QString &clientName, const QString &roomId,
                                   const QString &eventId) {
    return clientName + QLatin1Char('|') + roomId + QLatin1Char('|') + eventId;
}

QString notificationActionId(NotificationAction action) {
    for (const auto &[value, id] : actionIds) {
        if (value == action) {
            return QString::fromLatin1(id);
        }
    }
    return {};
}

std::optional<NotificationAction> notificationActionOf(const QString &id) {
    for (const auto &[value, name] : actionIds) {
        if (id == QLatin1String(name)) {
            return value;
        }
    }
    return std::nullopt;
}

// The type travels as a name and absent optionals as invalid values, so the map holds only plain
// variant types.
QVariantMap NotificationResponse::toMap() const {
    return {
        {QStringLiteral("type"), type == NotificationResponseType::selectedNotification
                                     ? QStringLiteral("selectedNotification")
                                     : QStringLiteral("selectedNotificationAction")},
        {QStringLiteral("id"), id},
        {QStringLiteral("actionId"), actionId ? QVariant(*actionId) : QVariant()},
        {QStringLiteral("input"), input ? QVariant(*input) : QVariant()},
        {QStringLiteral("payload"), payload},
        {QStringLiteral("data"), data},
    };
}

// Tolerates incomplete maps: a missing or unknown type reads as selectedNotification, and a
// missing id as 0.
NotificationResponse NotificationResponse::fromMap(const QVariantMap &map) {
    NotificationResponse response;
    response.type =
        map.value(QStringLiteral("type")).toString() == QLatin1String("selectedNotificationAction")
            ? NotificationResponseType::selectedNotificationAction
            : NotificationResponseType::selectedNotification;
    response.id = map.value(QStringLiteral("id")).toInt();
    response.actionId = optionalText(map.value(QStringLiteral("actionId")));
    response.input = optionalText(map.value(QStringLiteral("input")));
    response.payload = map.value(QStringLiteral("payload")).toString();
    response.data = map.value(QStringLiteral("data")).toMap();
    return response;
}

QString chatNotificationTag(const QString &clientName, const QString &roomId) {
    return clientName + QLatin1Char('_') + roomId;
}

// XORs first and multiplies second, as FNV-1a requires, with unsigned overflow wrapping at 32
// bits. It takes whole UTF-16 units, so text beyond Latin-1 hashes differently from a bytewise
// FNV-1a. "a" gives 0xE40C292C.
quint32 fnv1a32(const QString &text) {
    quint32 hash = 0x811C9DC5u;
    for (const QChar unit : text) {
        hash ^= unit.unicode();
        hash *= 16777619u;
    }
    return hash;
}

// Clearing the top bit keeps the int non-negative: 0xE40C292C becomes 0x640C292C.
int notificationIdOf(const QString &text) {
    return int(fnv1a32(text) & 0x7FFFFFFFu);
}

QString notificationChatLocation(const QString &clientName, const QString &roomId,
                                 const std::optional<QString> &eventId) {
    // "&event=" can be appended directly because the location already carries the client as its
    // first query parameter.
    QString location = clientLocation(QStringLiteral("/rooms/") + roomId, clientName);
    if (eventId) {
        location += QStringLiteral("&event=") + encoded(*eventId);
    }
    return location;
}

QString notificationChatsLocation(const QString &clientName) {
    return clientLocation(QStringLiteral("/rooms"), clientName);
}

QString avatarNotificationPictureName(const QString &avatarUri) {
    return QStringLiteral("notification_") + mediaCacheFileName(avatarUri) + QStringLiteral(".png");
}

// Hashing keeps characters of the room name out of the file name: "a" gives
// "notification_letters_3826002220.png".
QString lettersNotificationPictureName(const QString &roomName) {
    return QStringLiteral("notification_letters_") + QString::number(fnv1a32(roomName)) +
           QStringLiteral(".png");
}

} // namespace zv
