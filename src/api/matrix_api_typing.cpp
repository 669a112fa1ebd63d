#include "api/matrix_api.h"

namespace zv {

namespace {

constexpr Endpoint<void> setTypingEndpoint{RequestType::PUT,
                                           "_matrix/client/v3/rooms/{roomId}/typing/{userId}"};

} // namespace

QCoro::Task<void> MatrixApi::setTyping(QString userId, QString roomId, bool typing,
                                       std::optional<qint64> timeout) {
    QJsonObject body;
    if (timeout) {
        body.insert(QStringLiteral("timeout"), *timeout);
    }
    body.insert(QStringLiteral("typing"), typing);
    QStringList path{roomId, userId};
    co_await call(setTypingEndpoint, std::move(path), QueryParameters(), std::move(body));
}

} // namespace zv
