#pragma once

#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace zv {

// A signed key object of the keys endpoints. It keeps the object it was read from
// and writes its fields over a copy of it, so keys it does not model survive into
// the signed text.
class MatrixSignableKey {
public:
    virtual ~MatrixSignableKey() = default;

    QString userId;
    // Key id (such as "ed25519:" + device id) to key.
    QMap<QString, QString> keys;
    // User id to key id to signature; entries that are not texts are dropped on reading.
    QMap<QString, QMap<QString, QString>> signatures;
    std::optional<QJsonObject> unsignedData;
    QJsonObject sourceJson;

    static MatrixSignableKey fromJson(const QJsonObject &json);
    virtual QJsonObject toJson() const;

    // The written object without the flags only this device keeps.
    QJsonObject copyJsonWithoutLocalFlags() const;
    // The canonical JSON that signatures of this key are made over.
    QByteArray signingText() const;

protected:
    // Reads the fields; derived records read their own keys first, then call this.
    void readJson(const QJsonObject &json);
};

class DeviceKeysRecord : public MatrixSignableKey {
public:
    QString deviceId;
    QStringList algorithms;

    static DeviceKeysRecord fromJson(const QJsonObject &json);
    QJsonObject toJson() const override;

protected:
    void readJson(const QJsonObject &json);
};

class CrossSigningKeyRecord : public MatrixSignableKey {
public:
    // Such as "master", "self_signing", "user_signing".
    QStringList usage;

    static CrossSigningKeyRecord fromJson(const QJsonObject &json);
    QJsonObject toJson() const override;

protected:
    void readJson(const QJsonObject &json);
};

} // namespace zv
