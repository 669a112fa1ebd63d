#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace zv {

// The "auth" object of a request retried under user-interactive authentication.
// A dummy stage or any stage without credentials is a plain UiaAuthData.
class UiaAuthData {
public:
    virtual ~UiaAuthData() = default;

    std::optional<QString> type; // the stage, such as "m.login.dummy"
    std::optional<QString> session;

    virtual QJsonObject toJson() const;
};

// The only identifier kind the client sends: its own user.
struct UiaUserIdentifier {
    QString user;

    QJsonObject toJson() const;
};

class UiaPasswordAuth : public UiaAuthData {
public:
    QString password;
    UiaUserIdentifier identifier;

    QJsonObject toJson() const override;
};

} // namespace zv
