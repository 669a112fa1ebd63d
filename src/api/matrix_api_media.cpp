#include "api/matrix_api.h"

namespace zv {

namespace {

constexpr Endpoint<MediaConfig> authenticatedMediaConfigEndpoint{
    RequestType::GET, "_matrix/client/v1/media/config", Authorization::required,
    &MediaConfig::fromJson};
constexpr Endpoint<MediaConfig> legacyMediaConfigEndpoint{
    RequestType::GET, "_matrix/media/v3/config", Authorization::required, &MediaConfig::fromJson};

} // namespace

QCoro::Task<MediaConfig> MatrixApi::getAuthenticatedMediaConfig() {
    return call(authenticatedMediaConfigEndpoint, {});
}

QCoro::Task<MediaConfig> MatrixApi::getLegacyMediaConfig() {
    return call(legacyMediaConfigEndpoint, {});
}

} // namespace zv
