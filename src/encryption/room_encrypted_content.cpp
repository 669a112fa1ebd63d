/*
 * Converts the contents of encrypted events and of a room's encryption settings between JSON and
 * structs. Reading a whole content tolerates missing fields, while a single Olm ciphertext must be
 * complete or it is dropped from the map. The JSON type of "ciphertext" alone decides whether the
 * Megolm text or the Olm map is filled; the algorithm name is not consulted. Writing leaves out
 * optional fields that are unset.
 */
#include "encryption/room_encrypted_content.h"

#include "api/json_fields.h"
#include "api/json_reads.h"
#include "api/logger.h"

namespace zv {

OlmCiphertext OlmCiphertext::fromJson(const QJsonObject &json) {
    return {requireField<QString>(json, QStringLiteral("body")),
            requireField<int>(json, QStringLiteral("type"))};
}

QJsonObject OlmCiphertext::toJson() const {
    return {{QStringLiteral("body"), body}, {QStringLiteral("type"), type}};
}

RoomEncryptedContent RoomEncryptedContent::fromJson(const QJsonObject &json) {
    RoomEncryptedContent content;
    // A missing algorithm or sender key becomes an empty string, and toJson() writes both keys in
    // any case, so reading and writing back can add an empty "sender_key".
    content.algorithm = tryGetValue<QString>(json, QStringLiteral("algorithm")).value_or(QString());
    content.senderKey =
        tryGetValue<QString>(json, QStringLiteral("sender_key")).value_or(QString());
    content.deviceId = tryGetValue<QString>(json, QStringLiteral("device_id"));
    content.sessionId = tryGetValue<QString>(json, QStringLiteral("session_id"));
    const QJsonValue ciphertext = json.value(QStringLiteral("ciphertext"));
    // With neither a text nor an object both ciphertext fields stay unset. An empty object still
    // sets an empty Olm map, which toJson() writes back as {}.
    if (ciphertext.isString()) {
        content.ciphertextMegolm = ciphertext.toString();
    } else if (ciphertext.isObject()) {
        QMap<QString, OlmCiphertext> map;
        const QJsonObject object = ciphertext.toObject();
        for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
            // Caught per entry, so one malformed ciphertext does not cost the other recipients
            // theirs. A value that is no object turns into an empty one, which has no body or type
            // to read.
            try {
                map.insert(it.key(), OlmCiphertext::fromJson(it.value().toObject()));
            } catch (const std::exception &e) {
                Logger::instance().warning(QStringLiteral("Unable to read Olm ciphertext"), e);
            }
        }
        content.ciphertextOlm = std::move(map);
    }
    return content;
}

QJsonObject RoomEncryptedContent::toJson() const {
    QJsonObject json{{QStringLiteral("algorithm"), algorithm},
                     {QStringLiteral("sender_key"), senderKey}};
    if (deviceId) {
        json.insert(QStringLiteral("device_id"), *deviceId);
    }
    if (sessionId) {
        json.insert(QStringLiteral("session_id"), *sessionId);
    }
    if (ciphertextMegolm) {
        json.insert(QStringLiteral("ciphertext"), *ciphertextMegolm);
    }
    if (ciphertextOlm) {
        if (ciphertextMegolm) {
            Logger::instance().wtf(QStringLiteral(
                "ciphertextOlm and ciphertextMegolm are both set, which should never happen!"));
        }
        // Both forms share the key "ciphertext" and insert() replaces, so if both are set the Olm
        // map is what remains.
        QJsonObject map;
        for (auto it = ciphertextOlm->constBegin(); it != ciphertextOlm->constEnd(); ++it) {
            map.insert(it.key(), it->toJson());
        }
        json.insert(QStringLiteral("ciphertext"), map);
    }
    return json;
}

RoomEncryptionContent RoomEncryptionContent::fromJson(const QJsonObject &json) {
    RoomEncryptionContent content;
    content.algorithm = tryGetValue<QString>(json, QStringLiteral("algorithm")).value_or(QString());
    // Left unset when absent, so that the effective getters supply the defaults: 604'800'000 ms,
    // which is 7 days, and 100 messages. toJson() then does not write a default as if the room had
    // set it.
    content.rotationPeriodMs = tryGetValue<qint64>(json, QStringLiteral("rotation_period_ms"));
    content.rotationPeriodMsgs = tryGetValue<qint64>(json, QStringLiteral("rotation_period_msgs"));
    return content;
}

QJsonObject RoomEncryptionContent::toJson() const {
    QJsonObject json{{QStringLiteral("algorithm"), algorithm}};
    if (rotationPeriodMs) {
        json.insert(QStringLiteral("rotation_period_ms"), *rotationPeriodMs);
    }
    if (rotationPeriodMsgs) {
        json.insert(QStringLiteral("rotation_period_msgs"), *rotationPeriodMsgs);
    }
    return json;
}

} // namespace zv
