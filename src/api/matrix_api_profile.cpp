#include "api/matrix_api.h"

namespace zv {

namespace {

constexpr Endpoint<QJsonObject> getUserProfileEndpoint{RequestType::GET,
                                                       "_matrix/client/v3/profile/{userId}",
                                                       Authorization::whenPresent, &wholeAnswer};

} // namespace

QCoro::Task<QJsonObject> MatrixApi::getUserProfile(QString userId) {
    return call(getUserProfileEndpoint, {userId});
}

} // namespace zv
