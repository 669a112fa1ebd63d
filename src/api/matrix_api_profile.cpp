#include "api/matrix_api.h"

namespace zv {

namespace {

ProfileInformation profileAnswer(const QJsonObject &answer) {
    return ProfileInformation::fromJson(answer);
}

constexpr Endpoint<ProfileInformation> getUserProfileEndpoint{
    RequestType::GET, "_matrix/client/v3/profile/{userId}", Authorization::whenPresent,
    &profileAnswer};

} // namespace

QCoro::Task<ProfileInformation> MatrixApi::getUserProfile(QString userId,
                                                          std::optional<AbortTrigger> abort) {
    return call(getUserProfileEndpoint, {userId}, {}, std::nullopt, std::move(abort));
}

} // namespace zv
