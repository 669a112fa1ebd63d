#include "api/matrix_api.h"

namespace zv {

namespace {

constexpr Endpoint<QJsonObject> getUserProfileEndpoint{RequestType::GET,
                                                       "_matrix/client/v3/profile/{userId}",
                                                       Authorization::whenPresent, &wholeAnswer};

} // namespace

QCoro::Task<QJsonObject> MatrixApi::getUserProfile(QString userId,
                                                   std::optional<AbortTrigger> abort) {
    return call(getUserProfileEndpoint, {userId}, {}, std::nullopt, std::move(abort));
}

} // namespace zv
