#pragma once

#include "api/exception.h"

namespace zv {

// A JSON record that cannot be read: a required key is missing, a strictly read
// key holds another type, or a value is out of its range.
class FormatException : public Exception {
public:
    using Exception::Exception;
};

} // namespace zv
