#include "support/event_json.h"

namespace zv::testing {

QJsonObject roomEventJson(const QString &type, const QString &eventId, const QString &sender,
                          qint64 originServerTs, const QJsonObject &content,
                          const std::optional<QString> &stateKey, const QJsonObject &unsignedData) {
    QJsonObject event{{QStringLiteral("type"), type},
                      {QStringLiteral("event_id"), eventId},
                      {QStringLiteral("sender"), sender},
                      {QStringLiteral("origin_server_ts"), originServerTs},
                      {QStringLiteral("content"), content}};
    if (stateKey) {
        event.insert(QStringLiteral("state_key"), *stateKey);
    }
    if (!unsignedData.isEmpty()) {
        event.insert(QStringLiteral("unsigned"), unsignedData);
    }
    return event;
}

QJsonObject textContent(const QString &body, const QString &msgtype) {
    return QJsonObject{{QStringLiteral("msgtype"), msgtype}, {QStringLiteral("body"), body}};
}

QJsonObject messageJson(const QString &eventId, const QString &sender, qint64 originServerTs,
                        const QString &body, const QJsonObject &unsignedData) {
    return roomEventJson(QStringLiteral("m.room.message"), eventId, sender, originServerTs,
                         textContent(body), std::nullopt, unsignedData);
}

QJsonObject redactionJson(const QString &eventId, const QString &sender, qint64 originServerTs,
                          const QString &redacts) {
    QJsonObject event =
        roomEventJson(QStringLiteral("m.room.redaction"), eventId, sender, originServerTs,
                      QJsonObject{{QStringLiteral("redacts"), redacts}});
    event.insert(QStringLiteral("redacts"), redacts);
    return event;
}

QJsonObject strippedStateJson(const QString &type, const QString &stateKey,
                              const QJsonObject &content, const QString &sender) {
    return QJsonObject{{QStringLiteral("type"), type},
                       {QStringLiteral("state_key"), stateKey},
                       {QStringLiteral("sender"), sender},
                       {QStringLiteral("content"), content}};
}

QJsonObject memberContent(const QString &membership, const QString &displayName,
                          const QString &avatarUrl, bool isDirect) {
    QJsonObject content{{QStringLiteral("membership"), membership}};
    if (!displayName.isEmpty()) {
        content.insert(QStringLiteral("displayname"), displayName);
    }
    if (!avatarUrl.isEmpty()) {
        content.insert(QStringLiteral("avatar_url"), avatarUrl);
    }
    if (isDirect) {
        content.insert(QStringLiteral("is_direct"), true);
    }
    return content;
}

QJsonObject basicEventJson(const QString &type, const QJsonObject &content, const QString &sender) {
    QJsonObject event{{QStringLiteral("type"), type}, {QStringLiteral("content"), content}};
    if (!sender.isEmpty()) {
        event.insert(QStringLiteral("sender"), sender);
    }
    return event;
}

QJsonObject eventList(const QJsonArray &events) {
    return QJsonObject{{QStringLiteral("events"), events}};
}

QJsonObject roomsSection(const QJsonObject &join, const QJsonObject &invite,
                         const QJsonObject &leave) {
    QJsonObject rooms;
    if (!join.isEmpty()) {
        rooms.insert(QStringLiteral("join"), join);
    }
    if (!invite.isEmpty()) {
        rooms.insert(QStringLiteral("invite"), invite);
    }
    if (!leave.isEmpty()) {
        rooms.insert(QStringLiteral("leave"), leave);
    }
    return rooms;
}

QJsonObject olmPlaintext(const QString &type, const QJsonObject &content, const OlmParty &sender,
                         const OlmParty &recipient) {
    return QJsonObject{
        {QStringLiteral("type"), type},
        {QStringLiteral("content"), content},
        {QStringLiteral("sender"), sender.userId},
        {QStringLiteral("keys"), QJsonObject{{QStringLiteral("ed25519"), sender.ed25519}}},
        {QStringLiteral("recipient"), recipient.userId},
        {QStringLiteral("recipient_keys"),
         QJsonObject{{QStringLiteral("ed25519"), recipient.ed25519}}}};
}

} // namespace zv::testing
