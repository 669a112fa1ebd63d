#pragma once

#include <QString>

#include <optional>

namespace zv {

// The error codes the client knows; each value's name is its code text.
enum class MatrixError {
    M_UNKNOWN,
    M_UNKNOWN_TOKEN,
    M_NOT_FOUND,
    M_FORBIDDEN,
    M_LIMIT_EXCEEDED,
    M_USER_IN_USE,
    M_THREEPID_IN_USE,
    M_THREEPID_DENIED,
    M_THREEPID_NOT_FOUND,
    M_THREEPID_AUTH_FAILED,
    M_TOO_LARGE,
    M_MISSING_PARAM,
    M_UNSUPPORTED_ROOM_VERSION,
    M_UNRECOGNIZED,
    M_BAD_JSON,
    M_NOT_JSON,
    M_UNAUTHORIZED,
    M_USER_DEACTIVATED,
    M_INVALID_USERNAME,
    M_ROOM_IN_USE,
    M_INVALID_ROOM_STATE,
    M_SERVER_NOT_TRUSTED,
    M_INCOMPATIBLE_ROOM_VERSION,
    M_BAD_STATE,
    M_GUEST_ACCESS_FORBIDDEN,
    M_CAPTCHA_NEEDED,
    M_CAPTCHA_INVALID,
    M_INVALID_PARAM,
    M_EXCLUSIVE,
    M_RESOURCE_LIMIT_EXCEEDED,
    M_CANNOT_LEAVE_SERVER_NOTICE_ROOM,
};

inline constexpr int matrixErrorCount = 31;

QString matrixErrorName(MatrixError error);
std::optional<MatrixError> matrixErrorFromName(const QString &name);

} // namespace zv
