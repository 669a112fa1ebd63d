#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace zv {

// One entry of the server's login flows.
struct LoginFlow {
    // Every key besides the two below.
    QJsonObject additionalProperties;
    std::optional<bool> getLoginToken;
    QString type;

    static LoginFlow fromJson(const QJsonObject &json);
    QJsonObject toJson() const;

    // Further keys take no part.
    bool operator==(const LoginFlow &other) const {
        return getLoginToken == other.getLoginToken && type == other.type;
    }
};

} // namespace zv
