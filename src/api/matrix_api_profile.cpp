#include "api/matrix_api.h"

namespace zv {

namespace {

ProfileInformation profileAnswer(const QJsonObject &answer) {
    return ProfileInformation::fromJson(answer);
}

constexpr Endpoint<ProfileInformation> getUserProfileEndpoint{
    RequestType::GET, "_matrix/client/v3/profile/{userId}", Authorization::whenPresent,
    &profileAnswer};

UserDirectorySearchResponse directoryAnswer(const QJsonObject &answer) {
    return UserDirectorySearchResponse::fromJson(answer);
}

constexpr Endpoint<UserDirectorySearchResponse> searchUserDirectoryEndpoint{
    RequestType::POST, "_matrix/client/v3/user_directory/search", Authorization::required,
    &directoryAnswer};

} // namespace

QCoro::Task<ProfileInformation> MatrixApi::getUserProfile(QString userId,
                                                          std::optional<AbortTrigger> abort) {
    return call(getUserProfileEndpoint, {userId}, {}, std::nullopt, std::move(abort));
}

QCoro::Task<UserDirectorySearchResponse> MatrixApi::searchUserDirectory(QString searchTerm,
                                                                        int limit) {
    QJsonObject body{{QStringLiteral("limit"), limit},
                     {QStringLiteral("search_term"), std::move(searchTerm)}};
    return call(searchUserDirectoryEndpoint, {}, {}, std::move(body));
}

} // namespace zv
