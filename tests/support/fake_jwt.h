#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace zv::testing {

// The secret the fake company server signs login tokens with and the fake homeserver
// checks them with, unless a test sets another.
QByteArray defaultJwtSecret();

// A compact HS256 JSON Web Token with the claims "sub" (the user id), "iat" and "exp".
QString signTestJwt(const QByteArray &secret, const QString &subject, qint64 lifetimeSecs = 3600);

// The claims of a token whose signature matches and that has not expired; none otherwise.
std::optional<QJsonObject> verifyTestJwt(const QByteArray &secret, const QString &token);

} // namespace zv::testing
