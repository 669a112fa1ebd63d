#pragma once

#include <QJsonObject>
#include <QMap>
#include <QString>

#include <chrono>
#include <optional>

namespace zv {

// One Olm ciphertext for one recipient device.
struct OlmCiphertext {
    QString body;
    int type = 0;

    static OlmCiphertext fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
};

// The content of an m.room.encrypted event: Megolm carries its ciphertext as text, Olm as
// a map from recipient curve25519 key to ciphertext.
struct RoomEncryptedContent {
    QString algorithm;
    QString senderKey;
    std::optional<QString> deviceId;
    std::optional<QString> sessionId;
    std::optional<QString> ciphertextMegolm;
    std::optional<QMap<QString, OlmCiphertext>> ciphertextOlm;

    // Reads leniently: a field of another type counts as absent (and is logged).
    static RoomEncryptedContent fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
};

// The content of the m.room.encryption state event.
struct RoomEncryptionContent {
    static constexpr std::chrono::milliseconds defaultRotationPeriod{604'800'000};
    static constexpr int defaultRotationMessages = 100;

    QString algorithm;
    std::optional<qint64> rotationPeriodMs;
    std::optional<qint64> rotationPeriodMsgs;

    static RoomEncryptionContent fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    std::chrono::milliseconds effectiveRotationPeriod() const {
        return rotationPeriodMs ? std::chrono::milliseconds(*rotationPeriodMs)
                                : defaultRotationPeriod;
    }
    qint64 effectiveRotationMessages() const {
        return rotationPeriodMsgs.value_or(defaultRotationMessages);
    }
};

} // namespace zv
