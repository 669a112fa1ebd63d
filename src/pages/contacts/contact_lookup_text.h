#pragma once

#include <QString>

#include <exception>

namespace zv {

// The user text for a failed contact lookup or add, in the app's language.
QString contactLookupErrorText(const std::exception_ptr &error);

} // namespace zv
