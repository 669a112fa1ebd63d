#pragma once

#include <QJsonObject>

#include <optional>

namespace zv {

// The media repository's limits; no upload size means no limit.
struct MediaConfig {
    std::optional<qint64> uploadSize; // bytes

    static MediaConfig fromJson(const QJsonObject &json);
    QJsonObject toJson() const;

    bool operator==(const MediaConfig &other) const = default;
};

} // namespace zv
