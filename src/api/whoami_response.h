#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace zv {

// The owner of an access token.
struct WhoamiResponse {
    std::optional<QString> deviceId;
    std::optional<bool> isGuest;
    QString userId;

    static WhoamiResponse fromJson(const QJsonObject &json);
    QJsonObject toJson() const;

    bool operator==(const WhoamiResponse &) const = default;
};

} // namespace zv
