#pragma once

#include "api/exception.h"

namespace zv {

// A failure reported by the Olm library (bad key, bad message, bad pickle, ...).
class OlmError : public Exception {
public:
    using Exception::Exception;
};

} // namespace zv
