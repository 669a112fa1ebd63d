#pragma once

#include "api/exception.h"

namespace zv {

// An event for an encrypted room that no encryption manager could encrypt. It is never
// sent in the clear instead, and trying again does not help.
class EncryptionUnavailableException : public Exception {
public:
    using Exception::Exception;
};

} // namespace zv
