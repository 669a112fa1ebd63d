/*
 * Reads signed key objects from JSON, writes them back and produces the text that their signatures
 * cover. The base readJson() keeps the whole source object, and toJson() lays the typed fields
 * over a copy of it, so fields unknown to this code survive the round trip. The device and
 * cross-signing records add their own fields around the base versions of both methods.
 */
#include "api/matrix_signable_key.h"

#include "api/canonical_json.h"
#include "api/json_fields.h"

namespace zv {

namespace {

// Lenient on purpose of form: entries of the wrong type are skipped one by one. From {"@a:ex.org":
// {"ed25519:X": "sig", "ed25519:Y": 5}, "@b:ex.org": 3} only the signature of X remains, and
// @b:ex.org gets no entry.
QMap<QString, QMap<QString, QString>> readSignatures(const QJsonObject &json) {
    QMap<QString, QMap<QString, QString>> result;
    const auto signatures = tryGetValue<QJsonObject>(json, QStringLiteral("signatures"));
    if (!signatures) {
        return result;
    }
    for (auto user = signatures->constBegin(); user != signatures->constEnd(); ++user) {
        if (!user.value().isObject()) {
            continue;
        }
        const QJsonObject byKey = user.value().toObject();
        for (auto key = byKey.constBegin(); key != byKey.constEnd(); ++key) {
            if (key.value().isString()) {
                result[user.key()].insert(key.key(), key.value().toString());
            }
        }
    }
    return result;
}

QJsonObject signaturesToJson(const QMap<QString, QMap<QString, QString>> &signatures) {
    QJsonObject json;
    for (auto it = signatures.constBegin(); it != signatures.constEnd(); ++it) {
        json.insert(it.key(), mapToJson(it.value()));
    }
    return json;
}

} // namespace

void MatrixSignableKey::readJson(const QJsonObject &json) {
    // Without this copy toJson() would lose unknown fields, and signingText() would no longer
    // match what was signed.
    sourceJson = json;
    userId = requireField<QString>(json, QStringLiteral("user_id"));
    keys = requireMap<QString>(json, QStringLiteral("keys"));
    signatures = readSignatures(json);
    unsignedData = tryGetValue<QJsonObject>(json, QStringLiteral("unsigned"));
}

MatrixSignableKey MatrixSignableKey::fromJson(const QJsonObject &json) {
    MatrixSignableKey key;
    key.readJson(json);
    return key;
}

QJsonObject MatrixSignableKey::toJson() const {
    QJsonObject json = sourceJson;
    json.insert(QStringLiteral("user_id"), userId);
    json.insert(QStringLiteral("keys"), mapToJson(keys));
    json.insert(QStringLiteral("signatures"), signaturesToJson(signatures));
    // With unsignedData empty, an "unsigned" from the source stays in the output, so clearing the
    // member does not remove it.
    if (unsignedData) {
        json.insert(QStringLiteral("unsigned"), *unsignedData);
    }
    return json;
}

// The flags may have come in with the source object. A further local flag must be removed here
// too, or it would enter the signed text.
QJsonObject MatrixSignableKey::copyJsonWithoutLocalFlags() const {
    QJsonObject json = toJson();
    json.remove(QStringLiteral("verified"));
    json.remove(QStringLiteral("blocked"));
    return json;
}

// Signatures do not cover themselves or "unsigned", so adding a signature leaves this text
// unchanged. The canonical form makes equal objects give equal bytes.
QByteArray MatrixSignableKey::signingText() const {
    QJsonObject json = copyJsonWithoutLocalFlags();
    json.remove(QStringLiteral("unsigned"));
    json.remove(QStringLiteral("signatures"));
    return canonicalJson(json);
}

void DeviceKeysRecord::readJson(const QJsonObject &json) {
    algorithms = tryGetList<QString>(json, QStringLiteral("algorithms")).value_or(QStringList());
    deviceId = requireField<QString>(json, QStringLiteral("device_id"));
    // The base call also fills sourceJson, which toJson() starts from.
    MatrixSignableKey::readJson(json);
}

DeviceKeysRecord DeviceKeysRecord::fromJson(const QJsonObject &json) {
    DeviceKeysRecord key;
    key.readJson(json);
    return key;
}

QJsonObject DeviceKeysRecord::toJson() const {
    QJsonObject json = MatrixSignableKey::toJson();
    // Written after the base fields, so a changed deviceId replaces the one in the source.
    json.insert(QStringLiteral("device_id"), deviceId);
    json.insert(QStringLiteral("algorithms"), QJsonArray::fromStringList(algorithms));
    return json;
}

void CrossSigningKeyRecord::readJson(const QJsonObject &json) {
    // A missing "usage" becomes an empty list.
    usage = tryGetList<QString>(json, QStringLiteral("usage")).value_or(QStringList());
    MatrixSignableKey::readJson(json);
}

CrossSigningKeyRecord CrossSigningKeyRecord::fromJson(const QJsonObject &json) {
    CrossSigningKeyRecord key;
    key.readJson(json);
    return key;
}

QJsonObject CrossSigningKeyRecord::toJson() const {
    QJsonObject json = MatrixSignableKey::toJson();
    json.insert(QStringLiteral("usage"), QJsonArray::fromStringList(usage));
    return json;
}

} // namespace zv
