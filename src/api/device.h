#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace zv {

// One device of the account's device list.
struct Device {
    QString deviceId;
    std::optional<QString> displayName;
    std::optional<QString> lastSeenIp;
    std::optional<qint64> lastSeenTs; // milliseconds since the epoch

    static Device fromJson(const QJsonObject &json);
    QJsonObject toJson() const;

    bool operator==(const Device &other) const = default;
};

} // namespace zv
