#pragma once

#include <QString>

#include <exception>

namespace zv {

// The user's text for a failure of the company administration API or the sign-in service:
// the server's reason by its error code, "Owners and admins only" for 403, for 429 the wait
// in whole minutes (the server's retry_after, an hour without one), else the connection text.
QString adminApiErrorText(const std::exception_ptr &error);

// Whether the failure is the company server's 429 refusal.
bool isCompanyRateLimit(const std::exception_ptr &error);

} // namespace zv
