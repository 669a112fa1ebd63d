#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <optional>

// The JSON of events and of the pieces of a sync answer as a homeserver lays them out: one
// builder per kind, shared by the fake servers, the sync fixture builder and the tests that
// need a single event.
namespace zv::testing {

// A room event: type, event id, sender, origin_server_ts and content; "state_key" for a state
// event and "unsigned" when it is not empty.
QJsonObject roomEventJson(const QString &type, const QString &eventId, const QString &sender,
                          qint64 originServerTs, const QJsonObject &content,
                          const std::optional<QString> &stateKey = std::nullopt,
                          const QJsonObject &unsignedData = {});

// The content of an "m.room.message" of the msgtype with the body.
QJsonObject textContent(const QString &body, const QString &msgtype = QStringLiteral("m.text"));

// An "m.room.message" with a text content.
QJsonObject messageJson(const QString &eventId, const QString &sender, qint64 originServerTs,
                        const QString &body, const QJsonObject &unsignedData = {});

// An "m.room.redaction" of the event: "redacts" at the top, as room versions up to 10 have
// it, and in the content, as later ones do.
QJsonObject redactionJson(const QString &eventId, const QString &sender, qint64 originServerTs,
                          const QString &redacts);

// A state event of an invite or a knock: no event id and no time.
QJsonObject strippedStateJson(const QString &type, const QString &stateKey,
                              const QJsonObject &content, const QString &sender);

// The content of an "m.room.member"; empty texts are left out.
QJsonObject memberContent(const QString &membership, const QString &displayName = {},
                          const QString &avatarUrl = {}, bool isDirect = false);

// An event of account data, of the ephemeral section or of another user's to-device message
// ("sender" when given).
QJsonObject basicEventJson(const QString &type, const QJsonObject &content,
                           const QString &sender = {});

// {"events": [...]}, the wrapper of every list of events in a sync answer.
QJsonObject eventList(const QJsonArray &events);

// The "rooms" object of a sync answer from its sections; empty sections are left out.
QJsonObject roomsSection(const QJsonObject &join, const QJsonObject &invite = {},
                         const QJsonObject &leave = {});

// One side of an Olm message: the user and the Ed25519 key of the device.
struct OlmParty {
    QString userId;
    QString ed25519;
};

// The plaintext an Olm message carries from one device to another.
QJsonObject olmPlaintext(const QString &type, const QJsonObject &content, const OlmParty &sender,
                         const OlmParty &recipient);

} // namespace zv::testing
