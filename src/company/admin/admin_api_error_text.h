#pragma once

#include <QString>

#include <exception>

namespace zv {

// The user's text for a failure of the company administration API: for a refusal with
// status 429 the wait in whole minutes (the server's retry_after, an hour without one).
QString adminApiErrorText(const std::exception_ptr &error);

// Whether the failure is the company server's 429 refusal.
bool isCompanyRateLimit(const std::exception_ptr &error);

} // namespace zv
