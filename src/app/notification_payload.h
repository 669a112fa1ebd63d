#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

namespace zv {

// What every desktop notification carries: client name + "|" + room id + "|" + event id. Any
// other number of parts reads as an empty payload.
struct NotificationPayload {
    std::optional<QString> clientName;
    std::optional<QString> roomId;
    std::optional<QString> eventId;

    static NotificationPayload parse(const QString &text);
    static QString write(const QString &clientName, const QString &roomId, const QString &eventId);

    bool operator==(const NotificationPayload &) const = default;
};

// The action ids a notification may carry, in their order; declineCall comes only from call
// notifications.
enum class NotificationAction { markAsRead, reply, mute, open, enterCall, declineCall };
QString notificationActionId(NotificationAction action);
// None for an id that is not one of the actions.
std::optional<NotificationAction> notificationActionOf(const QString &id);

enum class NotificationResponseType { selectedNotification, selectedNotificationAction };

// A tap on a notification or on one of its actions, as the notification service hands it over.
struct NotificationResponse {
    NotificationResponseType type = NotificationResponseType::selectedNotification;
    int id = 0;
    std::optional<QString> actionId;
    std::optional<QString> input;
    QString payload;
    QVariantMap data;

    // The message a background worker hands the main one: "type", "id", "actionId", "input",
    // "payload" and "data".
    QVariantMap toMap() const;
    static NotificationResponse fromMap(const QVariantMap &map);
};

// The tag of a chat's notifications: client name + "_" + room id.
QString chatNotificationTag(const QString &clientName, const QString &roomId);
// The non-negative id a notification of the text gets; the same text always gives the same id,
// so a new notification replaces the one shown under it.
int notificationIdOf(const QString &text);

// "/rooms/<room id>?client=<client name>", the name encoded as a URI part (a default client
// name holds spaces and brackets), then "&event=<encoded id>" when given.
QString notificationChatLocation(const QString &clientName, const QString &roomId,
                                 const std::optional<QString> &eventId = std::nullopt);
// "/rooms?client=<encoded client name>".
QString notificationChatsLocation(const QString &clientName);

// The file names of notification pictures in the download cache. An avatar's is made by the
// cache's naming rule, as its URI comes from other people; a drawn one is named by the 32-bit
// FNV-1a hash of the room name's UTF-16 code units.
QString avatarNotificationPictureName(const QString &avatarUri);
QString lettersNotificationPictureName(const QString &roomName);
quint32 fnv1a32(const QString &text);

} // namespace zv
